// The registered resample filter in graphs of the system's filter graph manager, between the framework's
// test source and sink: the stream that the source's own thread pushes through it arrives bit for bit as
// the typed transform gives it, for every input type, both output widths and several ratios.
#include "tests/components/vdxframework/comtest.h"
#include "tests/support/sampletype.h"
#include "tests/transform filter/vdxresample/resamplechain.h"
#include "tests/transform filter/vdxresample/resamplegraph.h"
#include "tests/transform filter/vdxresample/resamplereference.h"
#include "vdxtestfilters.h"

#include <control.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr DWORD kInputRate = 48000;
// A multiple of every input sample size, so no buffer splits a sample: 256 bytes are 128 shorts or
// 32 doubles.
constexpr long kBytesPerInputSample = 256;

struct GraphCase
{
    // Also becomes the last part of the googletest name, so it must be unique within its suite and
    // made of letters, digits and underscores.
    const char* name;
    WORD inputTag;
    WORD inputBits;
    WORD outputBits;
    LONG decimation, interpolation;
    // The RunGraph instantiation for the row's sample types; the pointer lets rows of different
    // types share one table.
    void (*run)(const GraphCase& row);
};

// Googletest finds this by argument-dependent lookup and prints the name instead of the bytes of
// the struct.
void PrintTo(const GraphCase& row, std::ostream* out)
{
    *out << row.name;
}

// Returns void because the ASSERT macros leave the function with a plain return.
template <class TIn, class TOut>
void RunGraph(const GraphCase& row)
{
    // Declared before the graph, so it is destroyed after the graph's interfaces are released.
    TestSupport::CComThreadScope com;
    ResampleTest::ResampleGraph chain;
    ASSERT_TRUE(chain.settings);
    ASSERT_EQ(chain.settings->SetDecimationFactor(row.decimation), S_OK);
    ASSERT_EQ(chain.settings->SetInterpolationFactor(row.interpolation), S_OK);
    ASSERT_EQ(chain.settings->SetOutputSampleCount(ResampleTest::kOutputSampleCount), S_OK);

    CMediaType inputType;
    TestSupport::MakeWaveType(&inputType, row.inputTag, row.inputBits, kInputRate);
    // The rational reduces the pair, 7/7 to 1/1. The output rate below is then exact in integers
    // for the ratios used: 5/2 gives 48000 * 2 / 5 = 19200, 2/3 gives 72000 and 10/3 gives 14400.
    const boost::rational<int> factor(row.decimation, row.interpolation);
    CMediaType outputType;
    TestSupport::MakeWaveType(&outputType, WAVE_FORMAT_IEEE_FLOAT, row.outputBits,
                              static_cast<DWORD>(kInputRate * factor.denominator() / factor.numerator()));
    const std::vector<TIn> input = ResampleTest::Signal<TIn>();
    ASSERT_EQ(chain.sourceControl->SetMediaType(&inputType), S_OK);
    ASSERT_EQ(chain.sourceControl->SetStreamData(reinterpret_cast<const BYTE*>(input.data()),
                                                 static_cast<long>(input.size() * sizeof(TIn)), kBytesPerInputSample),
              S_OK);
    ASSERT_EQ(chain.Connect(inputType, outputType), S_OK);
    ASSERT_EQ(chain.control->Run(), S_OK);
    // The wait is bounded, so a stream that never ends fails the test instead of hanging it. The
    // graph is stopped before the sink's records are read.
    ASSERT_EQ(chain.sinkControl->WaitForEndOfStream(10000), S_OK);
    ASSERT_EQ(chain.control->Stop(), S_OK);

    long count = 0;
    ASSERT_EQ(chain.sinkControl->GetSampleCount(&count), S_OK);
    ASSERT_GT(count, 0);
    VdxTestSampleRecord first{};
    ASSERT_EQ(chain.sinkControl->GetSample(0, &first), S_OK);
    // The reference needs the buffer size the filter worked with; it is taken from the first
    // delivered sample, where 1024 bytes would mean 256 floats or 128 doubles.
    const UINT outputPerBuffer = static_cast<UINT>(first.lActual / sizeof(TOut));
    // Room for every sample at the first one's length; the resize below cuts it to what was really
    // copied.
    std::vector<TOut> delivered(static_cast<size_t>(count) * outputPerBuffer);
    long copied = 0;
    ASSERT_EQ(chain.sinkControl->GetData(0, static_cast<long>(delivered.size() * sizeof(TOut)),
                                         reinterpret_cast<BYTE*>(delivered.data()), &copied),
              S_OK);
    delivered.resize(static_cast<size_t>(copied) / sizeof(TOut));

    // Without a stream-end mark the source ends with an end of stream only: the buffer being filled
    // and what the filter still holds stay undelivered, so the delivered stream is a start of it.
    const std::vector<double> expected = ResampleTest::Reference<TIn, TOut>(
        input, kBytesPerInputSample / sizeof(TIn), factor, outputPerBuffer, 0.0);
    // Must be fatal: the loop below indexes the expected values by the delivered count.
    ASSERT_LE(delivered.size(), expected.size());
    // At least half the reference less two buffers must arrive: for 1000 expected values and
    // buffers of 100, at least 300. The buffers are added on the left because an unsigned
    // subtraction could wrap.
    EXPECT_GE(delivered.size() + 2 * outputPerBuffer, expected.size() / 2) << "most of the stream arrives";
    size_t differing = 0;
    for (size_t i = 0; i < delivered.size(); ++i) {
        // The reference holds doubles, and widening a float to double is exact, so comparing bytes
        // loses nothing. Unlike ==, it also tells 0.0 from -0.0.
        const double value = delivered[i];
        differing += std::memcmp(&value, &expected[i], sizeof(double)) != 0 ? 1 : 0;
    }
    // Counting first gives one failure with the extent of the difference instead of one for each
    // value.
    EXPECT_EQ(differing, 0u);
}

class ResampleInAGraph : public testing::TestWithParam<GraphCase> {};

TEST_P(ResampleInAGraph, PassesTheSourcesStreamAsTheTransformGivesIt)
{
    GetParam().run(GetParam());
}

// Bits and C++ type are given separately and nothing ties them together, so a row must pair them
// correctly, such as 16 with short, or the bytes are read with the wrong width.
#define GRAPH(name, tag, inBits, TIn, outBits, TOut, d, i) \
    GraphCase{ name, tag, inBits, outBits, d, i, &RunGraph<TIn, TOut> }

// The ratio stays at 5/2 here, so a failure of a single row points to its sample types.
INSTANTIATE_TEST_SUITE_P(Types, ResampleInAGraph, testing::Values(
    GRAPH("Pcm16ToFloat", WAVE_FORMAT_PCM, 16, short, 32, float, 5, 2),
    GRAPH("Pcm16ToDouble", WAVE_FORMAT_PCM, 16, short, 64, double, 5, 2),
    GRAPH("Integer8ToFloat", WAVE_FORMAT_VDX_INTEGER, 8, char, 32, float, 5, 2),
    GRAPH("Integer16ToDouble", WAVE_FORMAT_VDX_INTEGER, 16, short, 64, double, 5, 2),
    GRAPH("Integer32ToFloat", WAVE_FORMAT_VDX_INTEGER, 32, int, 32, float, 5, 2),
    GRAPH("Integer32ToDouble", WAVE_FORMAT_VDX_INTEGER, 32, int, 64, double, 5, 2),
    GRAPH("Float32ToFloat", WAVE_FORMAT_IEEE_FLOAT, 32, float, 32, float, 5, 2),
    GRAPH("Float32ToDouble", WAVE_FORMAT_IEEE_FLOAT, 32, float, 64, double, 5, 2),
    GRAPH("Float64ToFloat", WAVE_FORMAT_IEEE_FLOAT, 64, double, 32, float, 5, 2),
    GRAPH("Float64ToDouble", WAVE_FORMAT_IEEE_FLOAT, 64, double, 64, double, 5, 2)),
    [](const testing::TestParamInfo<GraphCase>& info) { return std::string(info.param.name); });

// One ratio raises the rate, one lowers it, and 7/7 reduces to 1, leaving the rate at 48000.
INSTANTIATE_TEST_SUITE_P(Ratios, ResampleInAGraph, testing::Values(
    GRAPH("Interpolating2Over3", WAVE_FORMAT_PCM, 16, short, 32, float, 2, 3),
    GRAPH("Decimating10Over3", WAVE_FORMAT_PCM, 16, short, 64, double, 10, 3),
    GRAPH("Equal", WAVE_FORMAT_IEEE_FLOAT, 32, float, 32, float, 7, 7)),
    [](const testing::TestParamInfo<GraphCase>& info) { return std::string(info.param.name); });

} // namespace
