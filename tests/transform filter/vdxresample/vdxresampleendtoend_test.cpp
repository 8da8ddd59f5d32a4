// A stream through the resample filter, driven through its pins as a graph drives it: for every input
// type, both output widths and several ratios, what reaches the sink is bit for bit what the typed
// transform gives for the same input, settings and buffer size when driven directly.
#include "tests/support/comref.h"
#include "tests/support/sampletype.h"
#include "tests/transform filter/vdxresample/resamplechain.h"
#include "tests/transform filter/vdxresample/resamplereference.h"

#include "vdxbaseclasses/vorltransforminputpin.h"
#include "vdxbaseclasses/vorltransformoutputpin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

using ResampleTest::kInputBufferBytes;

using ResampleTest::kOutputSampleCount;

constexpr DWORD kInputRate = 48000;

struct StreamCase
{
    const char* name;
    WORD inputTag;
    WORD inputBits;
    WORD outputBits;
    LONG decimation, interpolation;
    void (*run)(const StreamCase& row);
};

void PrintTo(const StreamCase& row, std::ostream* out)
{
    *out << row.name;
}

// The input in the source's buffers, the first with a discontinuity and the last ending the stream.
template <class TIn>
void SendInBuffers(ResampleTest::ResampleChain& chain, const std::vector<TIn>& input)
{
    const size_t perBlock = kInputBufferBytes / sizeof(TIn);
    for (size_t first = 0; first < input.size(); first += perBlock) {
        const size_t size = std::min(perBlock, input.size() - first);
        EXPECT_EQ(chain.Send(input.data() + first, size * sizeof(TIn), first == 0, first + size == input.size()), S_OK);
    }
}

// A failed set-up ends the case at once: a filter left unconnected or stopped would refuse or hold
// every buffer sent to it.
template <class TIn, class TOut>
void RunAndCompare(const StreamCase& row)
{
    TestSupport::CComThreadScope com;
    ResampleTest::ResampleChain chain;
    ASSERT_EQ(chain.filter->SetDecimationFactor(row.decimation), S_OK);
    ASSERT_EQ(chain.filter->SetInterpolationFactor(row.interpolation), S_OK);
    ASSERT_EQ(chain.filter->SetOutputSampleCount(kOutputSampleCount), S_OK);
    CMediaType inputType;
    TestSupport::MakeWaveType(&inputType, row.inputTag, row.inputBits, kInputRate);
    ASSERT_EQ(chain.ConnectInput(inputType), S_OK);
    const boost::rational<int> factor(row.decimation, row.interpolation);
    const double outputRate = kInputRate * factor.denominator() / static_cast<double>(factor.numerator());
    CMediaType outputType;
    TestSupport::MakeWaveType(&outputType, WAVE_FORMAT_IEEE_FLOAT, row.outputBits, static_cast<DWORD>(outputRate));
    ASSERT_EQ(chain.ConnectOutput(&outputType), S_OK);
    ASSERT_EQ(chain.Start(), S_OK);

    const std::vector<TIn> input = ResampleTest::Signal<TIn>();
    SendInBuffers(chain, input);
    std::vector<double> delivered;
    for (const PrerollTest::OutputSample& sample : chain.sink->Pin()->m_samples)
        delivered.insert(delivered.end(), sample.data.begin(), sample.data.end());

    const std::vector<double> expected =
        ResampleTest::Reference<TIn, TOut>(input, kInputBufferBytes / sizeof(TIn), factor,
                                           chain.filter->OutputSamplesPerBuffer(), chain.filter->PrerollRemainder());
    EXPECT_GT(expected.size(), 0u);
    EXPECT_EQ(delivered.size(), expected.size());
    size_t differing = 0;
    for (size_t i = 0; i < std::min(delivered.size(), expected.size()); ++i)
        differing += std::memcmp(&delivered[i], &expected[i], sizeof(double)) != 0 ? 1 : 0;
    EXPECT_EQ(differing, 0u);
}

class EndToEnd : public testing::TestWithParam<StreamCase> {};

TEST_P(EndToEnd, DeliversWhatTheTransformGivesBitForBit)
{
    GetParam().run(GetParam());
}

#define STREAM(name, tag, inBits, TIn, outBits, TOut, d, i) \
    StreamCase{ name, tag, inBits, outBits, d, i, &RunAndCompare<TIn, TOut> }

INSTANTIATE_TEST_SUITE_P(Types, EndToEnd, testing::Values(
    STREAM("Pcm16ToFloat", WAVE_FORMAT_PCM, 16, short, 32, float, 5, 2),
    STREAM("Pcm16ToDouble", WAVE_FORMAT_PCM, 16, short, 64, double, 5, 2),
    STREAM("Integer8ToFloat", WAVE_FORMAT_VDX_INTEGER, 8, char, 32, float, 5, 2),
    STREAM("Integer8ToDouble", WAVE_FORMAT_VDX_INTEGER, 8, char, 64, double, 5, 2),
    STREAM("Integer16ToFloat", WAVE_FORMAT_VDX_INTEGER, 16, short, 32, float, 5, 2),
    STREAM("Integer16ToDouble", WAVE_FORMAT_VDX_INTEGER, 16, short, 64, double, 5, 2),
    STREAM("Integer32ToFloat", WAVE_FORMAT_VDX_INTEGER, 32, int, 32, float, 5, 2),
    STREAM("Integer32ToDouble", WAVE_FORMAT_VDX_INTEGER, 32, int, 64, double, 5, 2),
    STREAM("Float32ToFloat", WAVE_FORMAT_IEEE_FLOAT, 32, float, 32, float, 5, 2),
    STREAM("Float32ToDouble", WAVE_FORMAT_IEEE_FLOAT, 32, float, 64, double, 5, 2),
    STREAM("Float64ToFloat", WAVE_FORMAT_IEEE_FLOAT, 64, double, 32, float, 5, 2),
    STREAM("Float64ToDouble", WAVE_FORMAT_IEEE_FLOAT, 64, double, 64, double, 5, 2)),
    [](const testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Ratios, EndToEnd, testing::Values(
    STREAM("Interpolating2Over3", WAVE_FORMAT_PCM, 16, short, 32, float, 2, 3),
    STREAM("Decimating10Over3", WAVE_FORMAT_PCM, 16, short, 32, float, 10, 3),
    STREAM("Decimating3", WAVE_FORMAT_PCM, 16, short, 64, double, 6, 2),
    STREAM("Equal", WAVE_FORMAT_IEEE_FLOAT, 64, double, 64, double, 7, 7)),
    [](const testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

// Downstream asks for a preroll: the filter asks upstream for the converted count, the first output
// samples carry the preroll mark, and the engine stops at the output sample count plus preroll and
// postroll, all of it bit for bit the transform's output with the same start offset and limit.
TEST(EndToEndWithPreroll, MarksThePrerollAndStopsAtTheCountWithPrerollAndPostroll)
{
    constexpr LONG kCount = 100;
    constexpr DWORD kPreroll = 20;
    TestSupport::CComThreadScope com;
    ResampleTest::ResampleChain chain;
    ASSERT_EQ(chain.filter->SetDecimationFactor(5), S_OK);
    ASSERT_EQ(chain.filter->SetInterpolationFactor(2), S_OK);
    ASSERT_EQ(chain.filter->SetOutputSampleCount(kCount), S_OK);
    ASSERT_EQ(chain.ConnectInput(), S_OK);
    ASSERT_EQ(chain.ConnectOutput(), S_OK);
    ASSERT_EQ(static_cast<IVDxPin*>(chain.sink->Pin())->SetPreroll(kPreroll), S_OK);
    DWORD upstream = 0;
    ASSERT_EQ(static_cast<IVDxPin*>(chain.filter->InputPin())->GetPreroll(&upstream), S_OK);
    EXPECT_GT(upstream, 50u) << "20 output samples are 50 input samples and the filter's delay";
    ASSERT_EQ(chain.Start(), S_OK);

    const std::vector<short> input = ResampleTest::Signal<short>();
    SendInBuffers(chain, input);
    std::vector<double> delivered;
    size_t prerollValues = 0;
    for (const PrerollTest::OutputSample& sample : chain.sink->Pin()->m_samples) {
        delivered.insert(delivered.end(), sample.data.begin(), sample.data.end());
        if (sample.preroll && delivered.size() <= kPreroll)
            prerollValues += sample.data.size();
    }
    EXPECT_EQ(prerollValues, kPreroll);

    const std::vector<double> expected = ResampleTest::Reference<short, float>(
        input, kInputBufferBytes / sizeof(short), boost::rational<int>(5, 2), chain.filter->OutputSamplesPerBuffer(),
        chain.filter->PrerollRemainder(), kCount + 2 * kPreroll);
    ASSERT_EQ(expected.size(), kCount + 2 * kPreroll);
    EXPECT_EQ(delivered, expected);
}

// The stream of a chain with its filter set up as given, as the sink records it; nothing is sent when
// the set-up failed.
std::vector<PrerollTest::OutputSample> Stream(ResampleTest::ResampleChain& chain)
{
    HRESULT hr = chain.filter->SetOutputSampleCount(kOutputSampleCount);
    if (hr == S_OK)
        hr = chain.ConnectInput();
    if (hr == S_OK)
        hr = chain.ConnectOutput();
    if (hr == S_OK)
        hr = chain.Start();
    EXPECT_EQ(hr, S_OK) << "setting up the chain";
    if (hr != S_OK)
        return {};
    const std::vector<short> input = ResampleTest::Signal<short>();
    SendInBuffers(chain, input);
    return chain.sink->Pin()->m_samples;
}

// A new filter that loads what another saved streams as that one does: the same samples bit for bit and
// the same overrange marks, with a design, a ratio and a level that are none of the defaults.
TEST(EndToEndAfterLoad, ANewFilterLoadingWhatAnotherSavedStreamsAlike)
{
    TestSupport::CComThreadScope com;
    ResampleTest::ResampleChain saving;
    ResampleTest::ResampleChain loading;
    ASSERT_EQ(saving.filter->SetDecimationFactor(10), S_OK);
    ASSERT_EQ(saving.filter->SetInterpolationFactor(3), S_OK);
    ASSERT_EQ(saving.filter->SetAttenuation(100.0), S_OK);
    ASSERT_EQ(saving.filter->SetPassband(0.8), S_OK);
    ASSERT_EQ(saving.filter->SetOverrangeLevel(50.0), S_OK);
    ComRef<IStream> stream;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.Out()), S_OK);
    ASSERT_EQ(static_cast<IPersistStream*>(saving.filter.p)->Save(stream.Get(), TRUE), S_OK);
    const LARGE_INTEGER start{};
    ASSERT_EQ(stream->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
    ASSERT_EQ(static_cast<IPersistStream*>(loading.filter.p)->Load(stream.Get()), S_OK);

    const std::vector<PrerollTest::OutputSample> saved = Stream(saving);
    const std::vector<PrerollTest::OutputSample> loaded = Stream(loading);

    ASSERT_EQ(loaded.size(), saved.size());
    size_t marked = 0;
    for (size_t i = 0; i < saved.size(); ++i) {
        ASSERT_EQ(loaded[i].data.size(), saved[i].data.size()) << "sample " << i;
        EXPECT_EQ(std::memcmp(loaded[i].data.data(), saved[i].data.data(), saved[i].data.size() * sizeof(double)), 0)
            << "sample " << i;
        EXPECT_EQ(loaded[i].overrange, saved[i].overrange) << "sample " << i;
        marked += saved[i].overrange ? 1 : 0;
    }
    // The level decides something in this stream.
    EXPECT_GT(marked, 0u);
    EXPECT_LT(marked, saved.size());
}

} // namespace
