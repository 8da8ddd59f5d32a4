/*
 * Puts a chain into one fixed state, streams a fixed sine through it and compares the output bit
 * for bit with that of a newly built chain. ExpectUsable runs RunNormalStream on the chain a case
 * has used and takes its reference from NormalResult, which sends the same stream through a chain
 * of its own. The comparison holds only because both go through the same steps in the same order:
 * stop, settings, disconnect, connect, start, send.
 */
#include "tests/transform filter/vdxresample/soak/soakchain.h"

#include "tests/support/sampletype.h"
#include "vdxbaseclasses/vorltransforminputpin.h"
#include "vdxbaseclasses/vorltransformoutputpin.h"

#include <cmath>
#include <cstring>

namespace Soak {
namespace {

constexpr int kNormalSamples = 600;
constexpr size_t kPerBuffer = ResampleTest::kInputBufferBytes / sizeof(short);

std::vector<short> NormalInput()
{
    std::vector<short> input(kNormalSamples);
    // The peak of 20000 stays inside the range of a short, so the cast cannot overflow.
    for (int i = 0; i < kNormalSamples; ++i)
        input[i] = static_cast<short>(20000.0 * std::sin(0.07 * i));
    return input;
}

// Only S_OK passes: S_FALSE counts as a failure here, unlike in SoakGraph::Step.
bool Step(HRESULT hr, const char* what, std::string* failure)
{
    if (hr == S_OK)
        return true;
    *failure = std::string(what) + " gave " + Hex(hr);
    return false;
}

} // namespace

void StopChain(ResampleTest::ResampleChain& chain)
{
    chain.source->Stop();
    chain.filter->Stop();
    chain.sink->Stop();
    chain.sink->Pin()->m_samples.clear();
    // A result that a case left in the sink must not carry over into the next stream.
    chain.sink->Pin()->m_result = S_OK;
}

bool RunNormalStream(ResampleTest::ResampleChain& chain, std::vector<double>* delivered, std::string* failure)
{
    StopChain(chain);
    // Written as decimation/interpolation, an old 3/5 becomes 5/5 and reduces to 1/1, then 1/2,
    // then 5/2. Without the third call the decimation would stay at 1.
    CVDxResample* filter = chain.filter.p;
    // The pair is kept reduced: whatever pair was there, 5, 2, 5 leaves 5/2.
    if (!Step(filter->SetDecimationFactor(5), "SetDecimationFactor", failure) ||
        !Step(filter->SetInterpolationFactor(2), "SetInterpolationFactor", failure) ||
        !Step(filter->SetDecimationFactor(5), "SetDecimationFactor", failure) ||
        !Step(filter->SetOutputSampleCount(1000000), "SetOutputSampleCount", failure) ||
        !Step(filter->SetAttenuation(80.0), "SetAttenuation", failure) ||
        !Step(filter->SetPassband(0.9), "SetPassband", failure) ||
        !Step(filter->SetOverrangeLevel(110.0), "SetOverrangeLevel", failure) ||
        !Step(filter->SetMediaSampleReductFactor(5), "SetMediaSampleReductFactor", failure) ||
        !Step(filter->SetMediaSampleCount(1), "SetMediaSampleCount", failure))
        return false;
    // Connected afresh with the normal types, whatever a case left.
    chain.source->Output(0)->Disconnect();
    filter->InputPin()->Disconnect();
    filter->OutputPin()->Disconnect();
    chain.sink->Pin()->Disconnect();
    // No preroll: the normal stream starts at the first input sample.
    if (!Step(static_cast<IVDxPin*>(chain.sink->Pin())->SetPreroll(0), "the preroll request", failure))
        return false;
    CMediaType outputType;
    // 19200 is 48000 * 2 / 5, the rate the 5/2 pair makes of 48000.
    TestSupport::MakeWaveType(&outputType, WAVE_FORMAT_IEEE_FLOAT, 32, 19200);
    if (!Step(chain.ConnectInput(), "the input connection", failure) ||
        !Step(chain.ConnectOutput(&outputType), "the output connection", failure) ||
        !Step(chain.Start(), "the start", failure))
        return false;
    const std::vector<short> input = NormalInput();
    for (size_t first = 0; first < input.size(); first += kPerBuffer) {
        // The last piece may be shorter: with 256 values per buffer, 600 would go as 256, 256 and
        // 88.
        const size_t size = std::min(kPerBuffer, input.size() - first);
        // The first sample starts a record: one that a case completed would otherwise swallow the stream.
        if (!Step(chain.Send(input.data() + first, size * sizeof(short), first == 0, first + size == input.size(),
                             first == 0),
                  "a sample of the stream", failure))
            return false;
    }
    // The values are copied out before StopChain, which clears the sink's samples.
    delivered->clear();
    for (const PrerollTest::OutputSample& sample : chain.sink->Pin()->m_samples)
        delivered->insert(delivered->end(), sample.data.begin(), sample.data.end());
    StopChain(chain);
    return true;
}

const std::vector<double>& NormalResult()
{
    // A failed run leaves the vector empty, and ExpectUsable counts an empty reference as a
    // failure.
    static const std::vector<double> result = [] {
        ResampleTest::ResampleChain chain;
        std::vector<double> delivered;
        std::string failure;
        RunNormalStream(chain, &delivered, &failure);
        return delivered;
    }();
    return result;
}

void ExpectUsable(Runner& runner, ResampleTest::ResampleChain& chain)
{
    std::vector<double> delivered;
    std::string failure;
    const bool ran = Guarded(runner, "the normal stream", [&] {
                         return RunNormalStream(chain, &delivered, &failure) ? S_OK : E_FAIL;
                     }) == S_OK;
    // After an exception the text is empty, and the case has two failures: "exception" from
    // Guarded and this one.
    if (!ran) {
        runner.Fail("unusable", "the normal stream after the case: " + failure);
        return;
    }
    const std::vector<double>& expected = NormalResult();
    // The sizes are compared first so that memcmp stays within both vectors. There is no
    // tolerance: even 0.0 against -0.0 differs.
    if (expected.empty() || delivered.size() != expected.size() ||
        std::memcmp(delivered.data(), expected.data(), expected.size() * sizeof(double)) != 0)
        runner.Fail("unusable", "the normal stream after the case gave " + std::to_string(delivered.size()) +
                                    " values unlike the " + std::to_string(expected.size()) + " of a new filter");
}

} // namespace Soak
