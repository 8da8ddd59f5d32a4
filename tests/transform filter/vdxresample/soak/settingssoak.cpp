// Each case sets random values through every setter of IVDxResample, with getters between them,
// then pauses, runs, streams a little and stops. A setter that succeeds stores its value (the pair
// reduced), one that fails stores nothing; no call throws; the filter stays usable.
#include "tests/transform filter/vdxresample/soak/soakchain.h"
#include "tests/transform filter/vdxresample/soak/soaktargets.h"

#include "vdxbaseclasses/vorltransforminputpin.h"
#include "vdxbaseclasses/vorltransformoutputpin.h"

#include "tests/support/comerrorstate.h"
#include "tests/support/printers.h"

#include <boost/rational.hpp>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

namespace Soak {
namespace {

// 46341 is the smallest integer whose square, 2147488281, exceeds LONG_MAX, and 65536 squared is
// 2^32, which wraps to 0 in 32 bits. Both probe products computed in LONG.
LONG AnyLong(Rng& rng)
{
    static const LONG values[] = { 0, 1, 2, 3, 5, 7, 10, 100, 1000, -1, -2, LONG_MAX, LONG_MIN, 65536, 46341 };
    return rng.Chance(0.7) ? rng.Pick(values) : static_cast<LONG>(rng.Next());
}

// Limits come with close neighbours, such as 140.0 with 140.0001 and 20.0 with 19.99. The draws
// that miss the table are split evenly between a plain range and arbitrary doubles.
double AnySetting(Rng& rng)
{
    static const double values[] = { 0.0, 0.01, 0.5, 0.9, 0.99, 1.0, 20.0, 80.0, 140.0, 140.0001, 19.99, 100.0, 110.0,
                                     -1.0, 1e300, std::numeric_limits<double>::quiet_NaN(),
                                     std::numeric_limits<double>::infinity(), std::numeric_limits<double>::denorm_min() };
    return rng.Chance(0.6) ? rng.Pick(values) : (rng.Chance(0.5) ? 150.0 * rng.Uniform() : rng.AnyDouble());
}

// Holds the settings that have getters, so that one comparison after a setter also finds a change
// to a setting it should have left alone.
struct Snapshot
{
    LONG decimation = 0, interpolation = 0, outputCount = 0;
    double attenuation = 0, passband = 0, level = 0;
    ULONG reduct = 0, mediaCount = 0;
    // Doubles compare by their bits, so that a stored NaN equals itself.
    std::string Text() const
    {
        char text[200];
        // %g prints six significant digits, so two snapshots that compare unequal can still print
        // the same text in a failure message.
        snprintf(text, sizeof(text), "%ld/%ld count %ld att %g pass %g level %g reduct %lu media %lu", decimation,
                 interpolation, outputCount, attenuation, passband, level, reduct, mediaCount);
        return text;
    }
    // Comparing bits also makes 0.0 and -0.0 differ, so a setter that loses the sign of zero is
    // noticed.
    bool operator==(const Snapshot& o) const
    {
        return decimation == o.decimation && interpolation == o.interpolation && outputCount == o.outputCount &&
               std::memcmp(&attenuation, &o.attenuation, 8) == 0 && std::memcmp(&passband, &o.passband, 8) == 0 &&
               std::memcmp(&level, &o.level, 8) == 0 && reduct == o.reduct && mediaCount == o.mediaCount;
    }
};

// The getters run in the order listed, and the results are checked afterwards, so one failing
// getter does not keep the others from being called.
Snapshot Read(Runner& runner, IVDxResample* f)
{
    Snapshot s;
    const HRESULT results[] = {
        Guarded(runner, "GetDecimationFactor", [&] { return f->GetDecimationFactor(&s.decimation); }),
        Guarded(runner, "GetInterpolationFactor", [&] { return f->GetInterpolationFactor(&s.interpolation); }),
        Guarded(runner, "GetOutputSampleCount", [&] { return f->GetOutputSampleCount(&s.outputCount); }),
        Guarded(runner, "GetAttenuation", [&] { return f->GetAttenuation(&s.attenuation); }),
        Guarded(runner, "GetPassband", [&] { return f->GetPassband(&s.passband); }),
        Guarded(runner, "GetOverrangeLevel", [&] { return f->GetOverrangeLevel(&s.level); }),
        Guarded(runner, "GetMediaSampleReductFactor", [&] { return f->GetMediaSampleReductFactor(&s.reduct); }),
        Guarded(runner, "GetMediaSampleCount", [&] { return f->GetMediaSampleCount(&s.mediaCount); }),
    };
    for (HRESULT hr : results)
        if (hr != S_OK)
            runner.Fail("hresult", "a getter gave " + Hex(hr));
    return s;
}

} // namespace

// Each step reads the settings, predicts the effect of one random call and compares the prediction
// with a second reading. After these steps the same filter is connected and streamed with whatever
// values it ended up with.
void RunSettingsTarget(Runner& runner)
{
    while (runner.Next()) {
        // A new filter for every case, so that a case replays alone.
        ResampleTest::ResampleChain chain;
        CVDxResample* const f = chain.filter.p;
        Rng& rng = runner.Random();
        for (unsigned n = 1 + rng.Below(12); n > 0; --n) {
            // The prediction starts as the present state and is changed only on S_OK, so a refused
            // call is expected to leave everything as it was.
            Snapshot expected = Read(runner, f);
            HRESULT hr = S_OK;
            const LONG l = AnyLong(rng);
            const double d = AnySetting(rng);
            // Mostly 0 to 11; otherwise a signed value is converted, so -1 becomes 4294967295.
            const ULONG u = rng.Chance(0.7) ? static_cast<ULONG>(rng.Below(12)) : static_cast<ULONG>(AnyLong(rng));
            // Values 0 to 7 each choose a setter and 8 the null pointer calls.
            const unsigned which = rng.Below(9);
            // A setter's call, and the value it must have stored when it reports success.
            auto Set = [&](const char* what, auto call, auto& field, auto value) {
                // hr belongs to the enclosing step, so the failure message below can show what the
                // setter returned.
                hr = Guarded(runner, what, call);
                if (hr == S_OK)
                    field = value;
            };
            switch (which) {
            case 0: {
                hr = Guarded(runner, "SetDecimationFactor", [&] { return f->SetDecimationFactor(l); });
                // The filter keeps the pair reduced, so this setter can change both numbers:
                // setting 6 while the interpolation factor is 4 must give 3 and 2. The pair is
                // taken from the state before the call.
                const boost::rational<long long> pair(l, expected.interpolation);
                if (hr == S_OK) {
                    expected.decimation = static_cast<LONG>(pair.numerator());
                    expected.interpolation = static_cast<LONG>(pair.denominator());
                }
                break;
            }
            case 1: {
                hr = Guarded(runner, "SetInterpolationFactor", [&] { return f->SetInterpolationFactor(l); });
                // The pair is built before hr is examined, and a zero denominator would throw, so
                // a value that is not positive is replaced by 1. With a decimation factor of 6,
                // setting 4 gives 3 and 2.
                const boost::rational<long long> pair(expected.decimation, l > 0 ? l : 1);
                if (hr == S_OK) {
                    expected.decimation = static_cast<LONG>(pair.numerator());
                    expected.interpolation = static_cast<LONG>(pair.denominator());
                }
                break;
            }
            case 2: Set("SetOutputSampleCount", [&] { return f->SetOutputSampleCount(l); }, expected.outputCount, l); break;
            case 3: Set("SetAttenuation", [&] { return f->SetAttenuation(d); }, expected.attenuation, d); break;
            case 4: Set("SetPassband", [&] { return f->SetPassband(d); }, expected.passband, d); break;
            case 5: Set("SetOverrangeLevel", [&] { return f->SetOverrangeLevel(d); }, expected.level, d); break;
            case 6:
                Set("SetMediaSampleReductFactor", [&] { return f->SetMediaSampleReductFactor(u); }, expected.reduct, u);
                break;
            case 7: Set("SetMediaSampleCount", [&] { return f->SetMediaSampleCount(u); }, expected.mediaCount, u); break;
            // The prediction is left alone in this branch, so the comparison below also shows that
            // these calls changed no setting.
            default: {
                // Null pointers: refused, nothing written.
                const HRESULT results[] = { f->GetDecimationFactor(nullptr), f->GetAttenuation(nullptr),
                                            f->GetOverrangeLevel(nullptr), f->GetMediaSampleCount(nullptr) };
                for (HRESULT r : results)
                    if (SUCCEEDED(r))
                        runner.Fail("hresult", "a getter took a null pointer");
                break;
            }
            }
            // The error record is taken before the getters run again, so that its text belongs to
            // this step and not to a later call.
            const TestSupport::ErrorInfoRecord info = TestSupport::TakeErrorInfo();
            const Snapshot found = Read(runner, f);
            if (!(found == expected))
                runner.Fail("wrong", "setter " + std::to_string(which) + " gave " + Hex(hr) + ": expected " +
                                         expected.Text() + ", found " + found.Text() + "; " +
                                         TestSupport::Utf8(info.description.c_str()) + " " +
                                         TestSupport::Utf8(info.source.c_str()));
        }
        // Pause, run, a few samples, stop: whatever the settings, only HRESULTs.
        if (chain.source->Output(0)->IsConnected() == FALSE || rng.Chance(0.2)) {
            // In DirectShow, Disconnect resets only the pin it is called on, so both ends of both
            // links have to be disconnected before they can be joined again.
            chain.source->Output(0)->Disconnect();
            chain.filter->InputPin()->Disconnect();
            chain.filter->OutputPin()->Disconnect();
            chain.sink->Pin()->Disconnect();
            // The two connection results are not required to be S_OK, since random settings may
            // rule out a connection. Whether streaming is possible is decided by the start below.
            Guarded(runner, "Connect to the input", [&] { return chain.ConnectInput(); });
            Guarded(runner, "Connect from the output", [&] { return chain.ConnectOutput(); });
        }
        // Samples are sent only after a start that gave S_OK; any other HRESULT is accepted and
        // the case goes straight to the stop.
        if (Guarded(runner, "Pause", [&] { return chain.Start(); }) == S_OK) {
            Guarded(runner, "Run", [&] { return f->Run(0); });
            // Two bytes for each short, so the array is exactly as large as one input buffer.
            short data[ResampleTest::kInputBufferBytes / 2];
            for (short& v : data)
                v = static_cast<short>(rng.Next());
            // Sends none to seven buffers. n counts down, so n == 1 marks the last one, whose
            // first flag is then set for certain.
            for (unsigned n = rng.Below(8); n > 0; --n)
                Guarded(runner, "Receive", [&] { return chain.Send(data, sizeof(data), n == 1 || rng.Chance(0.1), rng.Chance(0.1)); });
            Guarded(runner, "Pause from Run", [&] { return f->Pause(); });
        }
        // This stands outside the branch, so the chain is stopped whether or not it started,
        // before the usability check uses it again.
        StopChain(chain);
        if (runner.CaseIndex() % 8 == 0)
            ExpectUsable(runner, chain);
    }
}

} // namespace Soak
