// A stream through the resample filter, driven through its pins as a graph drives it: for every input
// type, both output widths and several ratios, what reaches the sink is bit for bit what the typed
// transform gives for the same input, settings and buffer size when driven directly.
#include "tests/transform filter/vdxresample/resamplechain.h"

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

constexpr DWORD kInputRate = 48000;
constexpr int kInputSamples = 1500;
constexpr LONG kOutputSampleCount = 1000000;

// A tone near the top of the type's range (a tenth of full scale for floating point).
template <class T>
std::vector<T> Signal()
{
    const double fullScale = std::is_floating_point<T>::value ? 0.1 : 0.9 * std::pow(2.0, 8.0 * sizeof(T) - 1);
    std::vector<T> samples(kInputSamples);
    for (int i = 0; i < kInputSamples; ++i)
        samples[i] = static_cast<T>(fullScale * std::sin(0.05 * i) * std::cos(0.0013 * i));
    return samples;
}

// The typed transform driven directly: the same Init and Reset as the filter's start and first
// discontinuity, the input in the blocks the source sends, output blocks of one buffer's samples.
template <class TIn, class TOut>
std::vector<double> Reference(const std::vector<TIn>& input, boost::rational<int> factor, UINT outputPerBuffer,
                              double startOffset)
{
    CResampleTransForm<TIn, TOut> transform;
    EXPECT_EQ(transform.Init(factor, outputPerBuffer, kOutputSampleCount, 80.0, 0.9), S_OK);
    EXPECT_EQ(transform.Reset(startOffset), S_OK);
    const UINT perBlock = kInputBufferBytes / sizeof(TIn);
    std::vector<TOut> buffer(outputPerBuffer);
    std::vector<double> result;
    UINT produced = 0;
    for (size_t first = 0; first < input.size(); first += perBlock) {
        const UINT size = static_cast<UINT>(std::min<size_t>(perBlock, input.size() - first));
        const bool last = first + size == input.size();
        UINT index = 0;
        bool done = false;
        for (int pass = 0; !done && pass < 100000; ++pass) {
            EXPECT_EQ(transform.Transform(last, &done, input.data() + first, size, &index, buffer.data() + produced,
                                          outputPerBuffer - produced, &produced),
                      S_OK);
            if (produced == outputPerBuffer || (done && last)) {
                result.insert(result.end(), buffer.begin(), buffer.begin() + produced);
                produced = 0;
            }
        }
    }
    return result;
}

struct StreamCase
{
    const char* name;
    WORD inputTag;
    WORD inputBits;
    WORD outputBits;
    LONG decimation, interpolation;
    std::vector<double> (*run)(const StreamCase& row);
};

void PrintTo(const StreamCase& row, std::ostream* out)
{
    *out << row.name;
}

template <class TIn, class TOut>
std::vector<double> RunAndCompare(const StreamCase& row)
{
    TestSupport::CComThreadScope com;
    ResampleTest::ResampleChain chain;
    EXPECT_EQ(chain.filter->SetDecimationFactor(row.decimation), S_OK);
    EXPECT_EQ(chain.filter->SetInterpolationFactor(row.interpolation), S_OK);
    EXPECT_EQ(chain.filter->SetOutputSampleCount(kOutputSampleCount), S_OK);
    CMediaType inputType;
    ResampleTest::MakeWaveType(&inputType, row.inputTag, row.inputBits, kInputRate);
    EXPECT_EQ(chain.ConnectInput(inputType), S_OK);
    const boost::rational<int> factor(row.decimation, row.interpolation);
    const double outputRate = kInputRate * factor.denominator() / static_cast<double>(factor.numerator());
    CMediaType outputType;
    ResampleTest::MakeFloatType(&outputType, static_cast<DWORD>(outputRate), row.outputBits);
    EXPECT_EQ(chain.ConnectOutput(&outputType), S_OK);
    EXPECT_EQ(chain.Start(), S_OK);

    const std::vector<TIn> input = Signal<TIn>();
    const size_t perBlock = kInputBufferBytes / sizeof(TIn);
    for (size_t first = 0; first < input.size(); first += perBlock) {
        const size_t size = std::min(perBlock, input.size() - first);
        EXPECT_EQ(chain.Send(input.data() + first, size * sizeof(TIn), first == 0, first + size == input.size()), S_OK);
    }
    std::vector<double> delivered;
    for (const PrerollTest::OutputSample& sample : chain.sink->Pin()->m_samples)
        delivered.insert(delivered.end(), sample.data.begin(), sample.data.end());

    const std::vector<double> expected =
        Reference<TIn, TOut>(input, factor, chain.filter->OutputSamplesPerBuffer(), chain.filter->PrerollRemainder());
    EXPECT_GT(expected.size(), 0u);
    EXPECT_EQ(delivered.size(), expected.size());
    size_t differing = 0;
    for (size_t i = 0; i < std::min(delivered.size(), expected.size()); ++i)
        differing += std::memcmp(&delivered[i], &expected[i], sizeof(double)) != 0 ? 1 : 0;
    EXPECT_EQ(differing, 0u);
    return delivered;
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

} // namespace
