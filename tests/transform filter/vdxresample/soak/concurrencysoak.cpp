// Each case is one round on graph A while graph B streams on in parallel on a thread of its own.
// A steady round runs A to its end while two threads call every getter and the setters that leave
// the stream's output alone, and a third changes the preroll asked from downstream: A must deliver
// the values of a quiet run, none lost, none twice, none after the end (the times follow the preroll
// counts of the moment and are not compared). A wild round adds
// the other setters, Pause/Run/Stop cycles from another thread and flushes in the stream, then a
// steady run must again give the quiet result. Every value read back must be one that was written.
#include "tests/transform filter/vdxresample/soak/soakgraph.h"
#include "tests/transform filter/vdxresample/soak/soaktargets.h"
#include "tests/transform filter/vdxresample/soak/soakwatchdog.h"

#include <algorithm>
#include <cstring>

#include <atomic>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace Soak {
namespace {

// A run to its end takes well under a second; the bound only tells a hang from a slow machine.
constexpr DWORD kRunBoundMs = 10000;

struct Values
{
    std::vector<double> levels{ 110.0, 50.0, 200.0 };
    std::vector<LONG> outputCounts{ 1000000, 2000000 };
    std::vector<double> attenuations{ 80.0, 60.0, 100.0 };
    std::vector<double> passbands{ 0.9, 0.8 };
    // The pairs reduced from decimation 5 or 10 over interpolation 2 or 4.
    std::vector<LONG> decimationsRead{ 5, 10 };
    std::vector<LONG> interpolationsRead{ 1, 2, 4 };
    std::vector<ULONG> reducts{ 5, 4 };
    std::vector<ULONG> mediaCounts{ 1, 2 };
};

template <class T>
bool OneOf(const std::vector<T>& values, T value)
{
    for (const T& v : values)
        if (v == value)
            return true;
    return false;
}

// Failures seen by the helper threads, handed to the runner by the case's own thread.
class Findings
{
public:
    void Add(const char* kind, std::string what)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_items.emplace_back(kind, std::move(what));
    }
    void HandTo(Runner& runner)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto& [kind, what] : m_items)
            runner.Fail(kind, what);
        m_items.clear();
    }

private:
    std::mutex m_mutex;
    std::vector<std::pair<const char*, std::string>> m_items;
};

void Hammer(IVDxResample* f, std::uint64_t seed, bool wild, const std::atomic<bool>& stop, Findings& findings)
{
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    const Values v;
    Rng rng(seed);
    auto expectOk = [&](HRESULT hr, const char* what) {
        if (hr != S_OK)
            findings.Add("hresult", std::string(what) + " gave " + Hex(hr));
    };
    // A getter whose value must be one of those written.
    auto expectWritten = [&](auto getter, const auto& written, const char* what) {
        typename std::decay_t<decltype(written)>::value_type x{};
        expectOk((f->*getter)(&x), what);
        if (!OneOf(written, x))
            findings.Add("torn", std::string(what) + " gave a value never written: " + std::to_string(x));
    };
    while (!stop) {
        // The buffer settings (6 and on) only in a wild round: taken while stopped they reconnect the output.
        switch (rng.Below(wild ? 12 : 6)) {
        case 0: expectWritten(&IVDxResample::GetOverrangeLevel, v.levels, "GetOverrangeLevel"); break;
        case 1: expectOk(f->SetOverrangeLevel(v.levels[rng.Below(3)]), "SetOverrangeLevel"); break;
        case 2: expectWritten(&IVDxResample::GetOutputSampleCount, v.outputCounts, "GetOutputSampleCount"); break;
        case 3: expectOk(f->SetOutputSampleCount(v.outputCounts[rng.Below(2)]), "SetOutputSampleCount"); break;
        case 4: {
            LONG d = 0, i = 0;
            double a = 0, p = 0;
            ULONG r = 0, c = 0;
            expectOk(f->GetDecimationFactor(&d), "GetDecimationFactor");
            expectOk(f->GetInterpolationFactor(&i), "GetInterpolationFactor");
            expectOk(f->GetAttenuation(&a), "GetAttenuation");
            expectOk(f->GetPassband(&p), "GetPassband");
            expectOk(f->GetMediaSampleReductFactor(&r), "GetMediaSampleReductFactor");
            expectOk(f->GetMediaSampleCount(&c), "GetMediaSampleCount");
            if (!OneOf(v.decimationsRead, d) || !OneOf(v.interpolationsRead, i) || !OneOf(v.attenuations, a) || !OneOf(v.passbands, p) ||
                !OneOf(v.reducts, r) || !OneOf(v.mediaCounts, c))
                findings.Add("torn", "a setting never written was read back: " + std::to_string(d) + "/" +
                                         std::to_string(i) + " att " + std::to_string(a) + " pass " +
                                         std::to_string(p) + " reduct " + std::to_string(r) + " count " +
                                         std::to_string(c));
            break;
        }
        case 5: Sleep(0); break;
        case 6: {
            // Refused while streaming, taken while stopped: either way an HRESULT, never a hang.
            const HRESULT hr = rng.Chance(0.5) ? f->SetMediaSampleReductFactor(5) : f->SetMediaSampleCount(1);
            if (hr != S_OK && hr != static_cast<HRESULT>(0x80434343))
                findings.Add("hresult", "a stopped-only setter gave " + Hex(hr));
            break;
        }
        case 7: expectOk(f->SetAttenuation(v.attenuations[rng.Below(3)]), "SetAttenuation"); break;
        case 8: expectOk(f->SetPassband(v.passbands[rng.Below(2)]), "SetPassband"); break;
        case 9: expectOk(f->SetDecimationFactor(rng.Chance(0.5) ? 5 : 10), "SetDecimationFactor"); break;
        case 10: expectOk(f->SetInterpolationFactor(rng.Chance(0.5) ? 2 : 4), "SetInterpolationFactor"); break;
        default: {
            const HRESULT hr = rng.Chance(0.5) ? f->SetMediaSampleReductFactor(v.reducts[rng.Below(2)])
                                               : f->SetMediaSampleCount(v.mediaCounts[rng.Below(2)]);
            if (hr != S_OK && hr != static_cast<HRESULT>(0x80434343))
                findings.Add("hresult", "a stopped-only setter gave " + Hex(hr));
            break;
        }
        }
    }
    CoUninitialize();
}

void Prerolls(IVdxTestSink* sink, std::uint64_t seed, const std::atomic<bool>& stop, Findings& findings)
{
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    Rng rng(seed);
    // Even counts: at 5/2 their input preroll is whole, so the start offset of the stream stays 0 and
    // the values stay those of the quiet run (an odd count would shift them by half an input sample).
    static const DWORD counts[] = { 0, 2, 16, 64, 500 };
    while (!stop) {
        const HRESULT hr = sink->SetPrerollRequest(rng.Pick(counts));
        if (FAILED(hr))
            findings.Add("hresult", "a preroll request gave " + Hex(hr));
        Sleep(rng.Below(3));
    }
    CoUninitialize();
}

void States(IMediaControl* control, std::uint64_t seed, const std::atomic<bool>& stop)
{
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    Rng rng(seed);
    while (!stop) {
        switch (rng.Below(3)) {
        case 0: control->Run(); break;
        case 1: control->Pause(); break;
        default: control->Stop(); break;
        }
        Sleep(rng.Below(20));
    }
    control->Stop();
    CoUninitialize();
}

// The settings of the quiet run, as a new graph has them.
void Restore(IVDxResample* f)
{
    f->SetDecimationFactor(5);
    f->SetInterpolationFactor(2);
    f->SetAttenuation(80.0);
    f->SetPassband(0.9);
    f->SetOverrangeLevel(110.0);
    f->SetOutputSampleCount(1000000);
    f->SetMediaSampleReductFactor(5);
    f->SetMediaSampleCount(1);
}

// One run to the end, checked against the values of the quiet run: the same values in the same order.
// Only the tail may differ by less than an output buffer, as the preroll chunks cut the buffers at
// other places and the output buffer being filled when the end of stream comes is not delivered.
void CheckedRun(SoakGraph& g, const std::vector<float>& quiet, long bufferValues, const char* name,
                Findings& findings)
{
    const HRESULT hr = g.RunToEnd(kRunBoundMs);
    if (hr != S_OK) {
        if (hr == S_FALSE)
            Watchdog::ReportHangNow((std::string(name) + ": no end of stream within the bound; " + g.Describe()).c_str());
        findings.Add("hresult", std::string(name) + ": the run gave " + Hex(hr));
        return;
    }
    const std::vector<float> values = g.DeliveredData();
    VdxTestSinkCounts counts{};
    g.sink->GetCounts(&counts);
    const size_t common = std::min(values.size(), quiet.size());
    const long difference = static_cast<long>(values.size()) - static_cast<long>(quiet.size());
    if (std::memcmp(values.data(), quiet.data(), common * sizeof(float)) != 0 || difference <= -bufferValues ||
        difference >= bufferValues)
        findings.Add(difference < 0 ? "lost" : "twice", std::string(name) + ": " + std::to_string(values.size()) +
                                                            " values unlike the " + std::to_string(quiet.size()) +
                                                            " of a quiet run");
    if (counts.lateSamples != 0)
        findings.Add("late", std::string(name) + ": samples after the end of stream");
}

} // namespace

void RunConcurrencyTarget(Runner& runner)
{
    {
        SoakGraph a, b;
        if (!a.Ok() || !b.Ok()) {
            runner.Fail("hresult", "graph: " + a.Error() + b.Error());
            return;
        }
        a.RunToEnd(kRunBoundMs);
        const std::vector<float> quiet = a.DeliveredData();
        const long bufferValues = a.OutputBufferValues();
        if (quiet.empty() || bufferValues <= 0)
            runner.Fail("hresult", "the quiet run delivered nothing");
        Findings findings;
        std::atomic<bool> stopB{false};
        std::thread graphB([&] {
            CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            while (!stopB)
                CheckedRun(b, quiet, bufferValues, "graph B", findings);
            CoUninitialize();
        });
        while (runner.Next()) {
            // Two runs and a wild phase: more than the default bound of a case.
            runner.ExtendCase(4 * kRunBoundMs);
            Rng& rng = runner.Random();
            const bool wild = rng.Chance(0.3);
            std::atomic<bool> stop{false};
            std::vector<std::thread> helpers;
            helpers.emplace_back(Hammer, a.resample.Get(), rng.Next(), wild, std::cref(stop), std::ref(findings));
            helpers.emplace_back(Hammer, a.resample.Get(), rng.Next(), wild, std::cref(stop), std::ref(findings));
            helpers.emplace_back(Prerolls, a.sink.Get(), rng.Next(), std::cref(stop), std::ref(findings));
            if (wild) {
                a.source->SetFlush(static_cast<long>(rng.Below(kGraphInputSamples * 2 / kGraphBytesPerSample)),
                                   static_cast<long>(rng.Below(4)));
                helpers.emplace_back(States, a.control.Get(), rng.Next(), std::cref(stop));
                Sleep(50 + rng.Below(300));
            } else {
                CheckedRun(a, quiet, bufferValues, "graph A", findings);
            }
            stop = true;
            for (std::thread& t : helpers)
                t.join();
            if (wild) {
                a.control->Stop();
                a.source->SetFlush(-1, 0);
                a.sink->SetPrerollRequest(0);
                Restore(a.resample.Get());
                // A buffer setting taken while stopped asks the graph to reconnect the output; when a
                // state change on another thread starts the sink first, the graph cannot connect it
                // again and leaves it unconnected, as it would for any filter.
                if (a.ReconnectOutput())
                    runner.Note("output-left-unconnected-by-a-reconnect");
                CheckedRun(a, quiet, bufferValues, "graph A after a wild round", findings);
            }
            a.sink->SetPrerollRequest(0);
            findings.HandTo(runner);
        }
        stopB = true;
        runner.ExtendCase(kRunBoundMs * 2);
        graphB.join();
        findings.HandTo(runner);
    }
}

} // namespace Soak
