// Throughput of the resample filter in a graph of the system's filter graph manager against the
// resampling engine alone on the same input with the same block sizes, measured in the same run: input
// samples per second of each and their ratio, the fastest of several interleaved runs, with the spread of
// each side's runs, so that a round disturbed by other work shows as such. In the graph the framework's
// test source pushes one pre-filled 16-bit block again and again from its own thread (it writes each
// buffer of its allocator once) and the test sink only counts, so that the graph's figure is the
// filter's and the framework's cost. The DLLs of the build tree are registered for the run and
// unregistered after it.
#include "transform filter/vdxresample/ivdxresample.h"
#include "com/com/detail/resample.h"
#include "vdxtestfilters.h"

#include <control.h>
#include <dshow.h>
#include <mmreg.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

typedef HRESULT(STDAPICALLTYPE* ServerFunction)();

// The servers the graph needs, in the order they are registered.
const wchar_t* const kServers[] = { VDX_BENCH_FRAMEWORK_DLL, VDX_BENCH_TESTFILTERS_DLL, VDX_BENCH_RESAMPLE_DLL };

bool CallServers(const char* function)
{
    for (const wchar_t* path : kServers) {
        const HMODULE module = LoadLibraryW(path);
        const auto call = module != nullptr ? reinterpret_cast<ServerFunction>(
                                                  reinterpret_cast<void*>(GetProcAddress(module, function)))
                                            : nullptr;
        if (call == nullptr || FAILED(call())) {
            std::fprintf(stderr, "%s of %ls failed\n", function, path);
            return false;
        }
    }
    return true;
}

constexpr long kInputSamplesPerBuffer = 4096;
constexpr long kBytesPerInputSample = kInputSamplesPerBuffer * sizeof(short);
constexpr DWORD kInputRate = 48000;
constexpr LONG kOutputSampleLimit = 2147483647;

// The ratio is the filter's decimate factor: decimation over interpolation, input samples per output
// sample.
struct Case
{
    const char* name;
    LONG decimation, interpolation;
};

const Case kCases[] = { { "1/2", 1, 2 }, { "2/1", 2, 1 }, { "147/160", 147, 160 }, { "160/147", 160, 147 } };

template <class T>
T* Query(IUnknown* object, REFIID iid)
{
    T* result = nullptr;
    object->QueryInterface(iid, reinterpret_cast<void**>(&result));
    return result;
}

IPin* FindPin(IBaseFilter* filter, PIN_DIRECTION direction)
{
    IEnumPins* pins = nullptr;
    IPin* found = nullptr;
    if (FAILED(filter->EnumPins(&pins)))
        return nullptr;
    IPin* pin = nullptr;
    while (found == nullptr && pins->Next(1, &pin, nullptr) == S_OK) {
        PIN_DIRECTION pinDirection;
        if (SUCCEEDED(pin->QueryDirection(&pinDirection)) && pinDirection == direction)
            found = pin;
        else
            pin->Release();
    }
    pins->Release();
    return found;
}

void MakeType(AM_MEDIA_TYPE& type, WAVEFORMATEX& format, WORD tag, WORD bits, DWORD rate)
{
    format = WAVEFORMATEX{};
    format.wFormatTag = tag;
    format.nChannels = 1;
    format.nSamplesPerSec = rate;
    format.wBitsPerSample = bits;
    format.nBlockAlign = static_cast<WORD>(bits / 8);
    format.nAvgBytesPerSec = rate * format.nBlockAlign;
    type = AM_MEDIA_TYPE{};
    type.majortype = MEDIATYPE_Audio;
    type.subtype = tag == WAVE_FORMAT_PCM ? MEDIASUBTYPE_PCM : MEDIASUBTYPE_IEEE_FLOAT;
    type.bFixedSizeSamples = TRUE;
    type.lSampleSize = format.nBlockAlign;
    type.formattype = FORMAT_WaveFormatEx;
    type.cbFormat = sizeof(format);
    type.pbFormat = reinterpret_cast<BYTE*>(&format);
}

// One run of blocks input buffers through a new graph: the seconds from Run to the sink's end of stream,
// the output buffers that arrived and the output samples of one (0 when the graph failed).
struct GraphRun
{
    double seconds = 0.0;
    LONGLONG outputBuffers = 0;
    UINT outputPerBuffer = 0;
};

GraphRun RunGraph(const Case& c, const std::vector<short>& block, long blocks)
{
    GraphRun run;
    IGraphBuilder* graph = nullptr;
    IBaseFilter* filters[3] = {};
    const CLSID* classes[3] = { &CLSID_VdxTestSource, &CLSID_VDxResample, &CLSID_VdxTestSink };
    bool ok = SUCCEEDED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                         reinterpret_cast<void**>(&graph)));
    for (int i = 0; ok && i < 3; ++i)
        ok = SUCCEEDED(CoCreateInstance(*classes[i], nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                        reinterpret_cast<void**>(&filters[i]))) &&
             SUCCEEDED(graph->AddFilter(filters[i], nullptr));
    IVDxResample* settings = ok ? Query<IVDxResample>(filters[1], IID_IVDxResample) : nullptr;
    IVdxTestSource* source = ok ? Query<IVdxTestSource>(filters[0], IID_IVdxTestSource) : nullptr;
    IVdxTestSink* sink = ok ? Query<IVdxTestSink>(filters[2], IID_IVdxTestSink) : nullptr;
    IMediaControl* control = ok ? Query<IMediaControl>(graph, IID_IMediaControl) : nullptr;
    ok = settings != nullptr && source != nullptr && sink != nullptr && control != nullptr;

    AM_MEDIA_TYPE inputType, outputType;
    WAVEFORMATEX inputFormat, outputFormat;
    MakeType(inputType, inputFormat, WAVE_FORMAT_PCM, 16, kInputRate);
    MakeType(outputType, outputFormat, WAVE_FORMAT_IEEE_FLOAT, 64,
             static_cast<DWORD>(std::lround(kInputRate * double(c.interpolation) / c.decimation)));
    // The setters take factors above 1 only; the pair is stored reduced.
    ok = ok && SUCCEEDED(settings->SetDecimationFactor(2 * c.decimation)) &&
         SUCCEEDED(settings->SetInterpolationFactor(2 * c.interpolation)) &&
         SUCCEEDED(settings->SetOutputSampleCount(kOutputSampleLimit)) && SUCCEEDED(source->SetMediaType(&inputType)) &&
         SUCCEEDED(source->SetStreamData(reinterpret_cast<const BYTE*>(block.data()), kBytesPerInputSample,
                                         kBytesPerInputSample)) &&
         SUCCEEDED(source->SetRepeatedSample(blocks)) && SUCCEEDED(sink->SetCountOnly(TRUE));
    for (int i = 0; ok && i < 2; ++i) {
        IPin* out = FindPin(filters[i], PINDIR_OUTPUT);
        IPin* in = FindPin(filters[i + 1], PINDIR_INPUT);
        ok = out != nullptr && in != nullptr && SUCCEEDED(graph->ConnectDirect(out, in, i == 0 ? &inputType : &outputType));
        if (out != nullptr)
            out->Release();
        if (in != nullptr)
            in->Release();
    }
    if (ok) {
        const auto start = std::chrono::steady_clock::now();
        ok = SUCCEEDED(control->Run()) && sink->WaitForEndOfStream(600000) == S_OK;
        run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        LONGLONG bytes = 0;
        // Without a stream-end mark only full output buffers arrive.
        ok = ok && SUCCEEDED(sink->GetReceivedCount(&run.outputBuffers, &bytes)) && run.outputBuffers > 0 &&
             bytes % (run.outputBuffers * static_cast<LONGLONG>(sizeof(double))) == 0;
        if (ok)
            run.outputPerBuffer = static_cast<UINT>(bytes / run.outputBuffers / sizeof(double));
        control->Stop();
    }
    for (IUnknown* p : { static_cast<IUnknown*>(control), static_cast<IUnknown*>(sink),
                         static_cast<IUnknown*>(source), static_cast<IUnknown*>(settings) })
        if (p != nullptr)
            p->Release();
    for (IBaseFilter* filter : filters) {
        if (filter != nullptr) {
            graph->RemoveFilter(filter);
            filter->Release();
        }
    }
    if (graph != nullptr)
        graph->Release();
    if (!ok)
        run.outputPerBuffer = 0;
    return run;
}

// The engine alone, driven as the filter drives it: the same design, restart and output buffer size, the
// block given blocks times, each output buffer counted when full. The seconds, and the buffers counted.
struct EngineRun
{
    double seconds = 0.0;
    LONGLONG outputBuffers = 0;
};

EngineRun RunEngine(const Case& c, const std::vector<short>& block, long blocks, UINT outputPerBuffer)
{
    EngineRun run;
    std::vector<double> buffer(outputPerBuffer);
    // The design and the restart are timed as well: in the graph the filter does both when it starts.
    const auto start = std::chrono::steady_clock::now();
    CResample<double, short> engine(c.interpolation, static_cast<double>(c.decimation), 80.0, 0.9);
    engine.Reset(outputPerBuffer, kOutputSampleLimit, 0.0);
    size_t produced = 0;
    for (long b = 0; b < blocks; ++b) {
        size_t index = 0;
        bool done = false;
        while (!done) {
            produced += engine.ResampleBlockwise(buffer.data() + produced, outputPerBuffer - produced, block.data(),
                                                 block.size(), index, false, done);
            if (produced == outputPerBuffer) {
                ++run.outputBuffers;
                produced = 0;
            }
        }
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return run;
}

// The fastest of the runs: on a shared machine the others are slowed by what else runs.
double Fastest(const std::vector<double>& seconds)
{
    return *std::min_element(seconds.begin(), seconds.end());
}

// How much longer the median run took than the fastest, as a fraction. When it is small, most runs were
// as fast, so the fastest shows the undisturbed speed; when it is large, other work slowed most runs
// and may have slowed the fastest as well.
double Spread(std::vector<double> seconds)
{
    std::sort(seconds.begin(), seconds.end());
    return seconds[seconds.size() / 2] / seconds.front() - 1.0;
}

// One round: runs of the graph and the engine in turn, so that both meet the same load of the machine.
struct Round
{
    std::vector<double> graphSeconds, engineSeconds;
    bool sameOutput = true;

    bool Complete(int runs) const { return graphSeconds.size() == static_cast<size_t>(runs) && sameOutput; }
    double WorseSpread() const { return std::max(Spread(graphSeconds), Spread(engineSeconds)); }
};

Round RunRound(const Case& c, const std::vector<short>& block, long blocks, int runs)
{
    Round round;
    for (int r = 0; r < runs; ++r) {
        const GraphRun run = RunGraph(c, block, blocks);
        if (run.outputPerBuffer == 0)
            break;
        const EngineRun engine = RunEngine(c, block, blocks, run.outputPerBuffer);
        round.sameOutput = round.sameOutput && engine.outputBuffers == run.outputBuffers;
        round.graphSeconds.push_back(run.seconds);
        round.engineSeconds.push_back(engine.seconds);
    }
    return round;
}

// Rounds until both spreads are within the tolerance, at most maxRounds of them, counted in rounds: the
// steadiest complete round, or the first one in which the graph failed or the outputs differed.
Round SteadiestRound(const Case& c, const std::vector<short>& block, long blocks, int runs, int maxRounds,
                     double tolerance, int& rounds)
{
    Round steadiest;
    for (rounds = 1; rounds <= maxRounds; ++rounds) {
        Round round = RunRound(c, block, blocks, runs);
        if (!round.Complete(runs))
            return round;
        if (rounds == 1 || round.WorseSpread() < steadiest.WorseSpread())
            steadiest = std::move(round);
        if (steadiest.WorseSpread() <= tolerance)
            return steadiest;
    }
    rounds = maxRounds;
    return steadiest;
}

} // namespace

int main(int argc, char** argv)
{
    size_t samples = 16000000;
    int runs = 9;
    int maxRounds = 3;
    double tolerancePercent = 3.0;
    const char* only = nullptr;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--samples") == 0)
            samples = std::strtoull(argv[i + 1], nullptr, 10);
        else if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--rounds") == 0)
            maxRounds = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--tolerance") == 0)
            tolerancePercent = std::max(0.0, std::atof(argv[i + 1]));
        else if (std::strcmp(argv[i], "--ratio") == 0)
            only = argv[i + 1];
    }
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (!CallServers("DllRegisterServer"))
        return 1;
    const long blocks = static_cast<long>(std::max<size_t>(1, samples / kInputSamplesPerBuffer));
    std::vector<short> block(kInputSamplesPerBuffer);
    for (long i = 0; i < kInputSamplesPerBuffer; ++i)
        block[i] = static_cast<short>(20000.0 * std::sin(0.01 * static_cast<double>(i)));

    std::printf("short -> double, %ld input buffers of %ld samples, fastest of %d interleaved runs each\n", blocks,
                kInputSamplesPerBuffer, runs);
    std::printf("spread: how much longer a side's median run took than its fastest; while a spread exceeds %.1f %%\n"
                "the round is run again (at most %d rounds) and the steadiest is shown, marked \"unsteady\" when even\n"
                "its spread exceeds %.1f %%: then the speeds and their ratio mean little\n",
                tolerancePercent, maxRounds, tolerancePercent);
    std::printf("%-8s %17s %17s %8s %13s %13s %6s\n", "ratio", "graph Msamples/s", "engine Msamples/s", "ratio",
                "graph spread", "engine spread", "rounds");
    const double tolerance = tolerancePercent / 100.0;
    int failures = 0;
    for (const Case& c : kCases) {
        if (only != nullptr && std::strcmp(only, c.name) != 0)
            continue;
        int rounds = 0;
        const Round steadiest = SteadiestRound(c, block, blocks, runs, maxRounds, tolerance, rounds);
        if (!steadiest.Complete(runs)) {
            std::printf("%-8s %s\n", c.name,
                        steadiest.sameOutput ? "the graph did not run" : "the graph and the engine differ in output");
            ++failures;
            continue;
        }
        const double input = static_cast<double>(blocks) * kInputSamplesPerBuffer;
        const double graph = input / Fastest(steadiest.graphSeconds) / 1e6;
        const double engine = input / Fastest(steadiest.engineSeconds) / 1e6;
        std::printf("%-8s %17.2f %17.2f %8.3f %11.1f %% %11.1f %% %6d%s\n", c.name, graph, engine, graph / engine,
                    100.0 * Spread(steadiest.graphSeconds), 100.0 * Spread(steadiest.engineSeconds), rounds,
                    steadiest.WorseSpread() > tolerance ? "  unsteady" : "");
    }
    CallServers("DllUnregisterServer");
    CoUninitialize();
    return failures == 0 ? 0 : 1;
}
