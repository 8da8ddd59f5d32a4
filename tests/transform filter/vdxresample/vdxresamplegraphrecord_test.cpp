// One record through the registered resample filter in a graph of the system's filter graph manager, from
// the framework's test source to its sink: for every input type the filter takes, on the wave audio kind
// and on the double-rate kind, both output widths, several ratios and both filter designs, what arrives is
// bit for bit what the resampling engine gives when fed the same blocks directly; the preroll, main and
// postroll counts, the preroll marks, the record, reference and sample times and the overrange marks are
// those the record's arithmetic gives. A filter that stops, pauses and starts again delivers the same.
#include "com/com/detail/resample.h"
#include "tests/components/vdxframework/comtest.h"
#include "tests/support/sampletype.h"
#include "tests/transform filter/vdxresample/resamplechain.h"
#include "tests/transform filter/vdxresample/resamplegraph.h"
#include "vdxtestfilters.h"

#include <boost/rational.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// Input samples per source sample; the record's preroll, main and postroll parts start a sample each.
constexpr size_t kBlockSamples = 48;
constexpr double kSampleTimeOrigin = 7.25;
constexpr double kNoOverrangeTest = 110.0;
constexpr LONG kUncapped = 1000000;

using Kind = TestSupport::SampleKind;

struct Design
{
    double attenuation;
    double passband;
};
constexpr Design kDefaultDesign{ 80.0, 0.9 };
constexpr Design kSharpDesign{ 140.0, 0.99 };

struct RecordCase
{
    const char* name;
    Kind kind;
    WORD inputTag;
    WORD inputBits;
    double inputRate;
    WORD outputBits;
    LONG decimation, interpolation;
    Design design;
    DWORD outputPreroll;      // asked by the sink
    size_t mainSamples;       // main input samples of the record
    LONG outputSampleCount;
    double overrangeLevel;    // percent
    void (*run)(const RecordCase& row, bool restarting);
};

void PrintTo(const RecordCase& row, std::ostream* out)
{
    *out << row.name;
}

// A tone whose envelope rises from a tenth to 0.9 of full scale (0.1 for floating point), so that a
// level between them is exceeded by the later output samples only.
template <class T>
std::vector<T> RampedTone(size_t count)
{
    const double fullScale = std::is_floating_point<T>::value ? 0.1 : 0.9 * std::pow(2.0, 8.0 * sizeof(T) - 1);
    std::vector<T> samples(count);
    for (size_t i = 0; i < count; ++i)
        samples[i] = static_cast<T>(fullScale * (0.1 + 0.9 * static_cast<double>(i) / static_cast<double>(count)) *
                                    std::sin(0.07 * static_cast<double>(i)));
    return samples;
}

struct Block
{
    size_t first, size;
};

// The record as the source sends it: inputPreroll samples marked preroll with negative record times, the
// main samples, inputPreroll samples marked preroll with positive record times; the first sample starts
// the record and is a discontinuity, the last ends it.
template <class TIn>
struct Record
{
    Record(const RecordCase& row, UINT inputPreroll) : preroll(inputPreroll)
    {
        const size_t parts[] = { inputPreroll, row.mainSamples, inputPreroll };
        size_t first = 0;
        for (int part = 0; part < 3; ++part) {
            for (size_t end = first + parts[part], size = 0; first < end; first += size) {
                size = std::min(kBlockSamples, end - first);
                blocks.push_back({ first, size });
                VdxTestScriptedSample sample{};
                sample.bytes = static_cast<long>(size * sizeof(TIn));
                sample.discontinuity = first == 0;
                sample.recordStart = first == 0;
                sample.preroll = part != 1;
                sample.recordTimeValid = TRUE;
                sample.recordTime = (static_cast<double>(first) - static_cast<double>(inputPreroll)) / row.inputRate;
                sample.sampleTime = kSampleTimeOrigin + static_cast<double>(first) / row.inputRate;
                sample.scale = 1.0;
                script.push_back(sample);
            }
        }
        script.back().recordEnd = TRUE;
        input = RampedTone<TIn>(first);
    }

    UINT preroll;
    std::vector<TIn> input;
    std::vector<Block> blocks;
    std::vector<VdxTestScriptedSample> script;
};

struct Delivery
{
    std::vector<VdxTestSampleRecord> samples;
    std::vector<BYTE> data;
};

// Waits for the end of the stream, stops the graph and takes what the sink recorded, emptying it.
Delivery Collect(ResampleTest::ResampleGraph& graph)
{
    Delivery delivery;
    EXPECT_EQ(graph.sinkControl->WaitForEndOfStream(10000), S_OK);
    HRESULT delivered = E_FAIL;
    EXPECT_EQ(graph.sourceControl->GetLastDeliveryResult(&delivered), S_OK);
    EXPECT_EQ(delivered, S_OK) << "the filter took every input sample";
    EXPECT_EQ(graph.control->Stop(), S_OK);
    long count = 0;
    EXPECT_EQ(graph.sinkControl->GetSampleCount(&count), S_OK);
    delivery.samples.resize(static_cast<size_t>(count));
    size_t bytes = 0;
    for (long i = 0; i < count; ++i) {
        EXPECT_EQ(graph.sinkControl->GetSample(i, &delivery.samples[static_cast<size_t>(i)]), S_OK);
        bytes += static_cast<size_t>(delivery.samples[static_cast<size_t>(i)].lActual);
    }
    delivery.data.resize(bytes);
    long copied = 0;
    EXPECT_EQ(graph.sinkControl->GetData(0, static_cast<long>(bytes), delivery.data.data(), &copied), S_OK);
    EXPECT_EQ(static_cast<size_t>(copied), bytes);
    EXPECT_EQ(graph.sinkControl->ClearRecords(), S_OK);
    return delivery;
}

boost::rational<int> Factor(const RecordCase& row)
{
    return boost::rational<int>(row.decimation, row.interpolation);
}

// Input samples per output sample, as the filter computes it from the reduced pair.
double DecimateFactor(const RecordCase& row)
{
    const boost::rational<int> factor = Factor(row);
    return static_cast<double>(factor.numerator()) / static_cast<double>(factor.denominator());
}

// Settings, source type and both connections; the sink's preroll request once connected.
HRESULT ConnectRow(ResampleTest::ResampleGraph& graph, const RecordCase& row, size_t inputBytesPerSample)
{
    EXPECT_EQ(graph.settings->SetDecimationFactor(row.decimation), S_OK);
    EXPECT_EQ(graph.settings->SetInterpolationFactor(row.interpolation), S_OK);
    EXPECT_EQ(graph.settings->SetOutputSampleCount(row.outputSampleCount), S_OK);
    EXPECT_EQ(graph.settings->SetAttenuation(row.design.attenuation), S_OK);
    EXPECT_EQ(graph.settings->SetPassband(row.design.passband), S_OK);
    EXPECT_EQ(graph.settings->SetOverrangeLevel(row.overrangeLevel), S_OK);
    CMediaType inputType, outputType;
    TestSupport::MakeSampleType(&inputType, row.kind, row.inputTag, row.inputBits, row.inputRate);
    TestSupport::MakeSampleType(&outputType, row.kind, WAVE_FORMAT_IEEE_FLOAT, row.outputBits,
                                row.inputRate / DecimateFactor(row));
    EXPECT_EQ(graph.sourceControl->SetMediaType(&inputType), S_OK);
    // The source sizes its buffers for its longest sample when it connects: one of a whole block.
    VdxTestScriptedSample longest{};
    longest.bytes = static_cast<long>(kBlockSamples * inputBytesPerSample);
    EXPECT_EQ(graph.sourceControl->SetScript(&longest, 1), S_OK);
    const HRESULT hr = graph.Connect(inputType, outputType);
    if (SUCCEEDED(hr) && row.outputPreroll > 0) {
        EXPECT_EQ(graph.sinkControl->SetPrerollRequest(row.outputPreroll), S_OK);
    }
    return hr;
}

// Output samples per output buffer: the size of the sink's allocator's buffers.
size_t OutputBufferSamples(ResampleTest::ResampleGraph& graph, size_t outputBytesPerSample)
{
    ComRef<IMemInputPin> pin = ComTest::Query<IMemInputPin>(FindPin(graph.sink.Get(), PINDIR_INPUT).Get(),
                                                            IID_IMemInputPin);
    ComRef<IMemAllocator> allocator;
    EXPECT_EQ(pin->GetAllocator(allocator.Out()), S_OK);
    ALLOCATOR_PROPERTIES properties{};
    EXPECT_EQ(allocator->GetProperties(&properties), S_OK);
    return static_cast<size_t>(properties.cbBuffer) / outputBytesPerSample;
}

// What the record must give, worked out from the settings, the preroll conversion and the engine fed
// directly with the record's blocks as the source sends them.
template <class TIn, class TOut>
struct Expectation
{
    Expectation(const RecordCase& row, const Record<TIn>& record, size_t outputBufferSamples)
        : d(DecimateFactor(row)), rate(row.inputRate), outputPreroll(row.outputPreroll)
    {
        const boost::rational<int> factor = Factor(row);
        CResample<TOut, TIn> engine(factor.denominator(), static_cast<double>(factor.numerator()),
                                    row.design.attenuation, row.design.passband);
        const int halfLength = engine.m_numFiltCoeff / 2;
        // The preroll asked of the source (the sink asks for its count, 0 too, once connected): the whole
        // input samples before the first wanted output, their excess over the exact count the start offset
        // of the engine.
        const double exact = static_cast<double>(row.outputPreroll) * d + static_cast<double>(halfLength);
        inputPreroll = static_cast<UINT>(std::ceil(exact));
        const double startOffset = static_cast<double>(inputPreroll) - exact;
        // The first postroll sample ends the main input and tells the main count.
        mainTotal = std::min<long long>(static_cast<long long>(static_cast<double>(row.mainSamples) / d + 0.5),
                                        row.outputSampleCount);

        engine.Reset(outputBufferSamples, static_cast<size_t>(row.outputSampleCount) + 2 * outputPreroll, startOffset);
        std::vector<TOut> buffer(outputBufferSamples);
        for (const Block& block : record.blocks) {
            const bool last = &block == &record.blocks.back();
            size_t index = 0;
            bool done = false;
            for (int pass = 0; !done && pass < 100000; ++pass) {
                const size_t n = engine.ResampleBlockwise(buffer.data(), buffer.size(),
                                                          record.input.data() + block.first, block.size, index, last,
                                                          done);
                output.insert(output.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
            }
        }
        EXPECT_GE(static_cast<long long>(output.size()), 2 * outputPreroll + mainTotal) << "the postroll input suffices";
    }

    // Seconds from the time origins to output sample n of the record.
    double Offset(long long n) const
    {
        const long long prerollDone = std::min<long long>(n, outputPreroll);
        const long long mainDone = std::min<long long>(std::max<long long>(n - outputPreroll, 0), mainTotal);
        const long long postrollDone = std::max<long long>(n - outputPreroll - mainTotal, 0);
        const double k = ((static_cast<double>(prerollDone) - static_cast<double>(outputPreroll)) +
                          static_cast<double>(mainDone)) +
                         static_cast<double>(postrollDone);
        return (static_cast<double>(inputPreroll) + d * k) / rate;
    }

    double d;
    double rate;
    UINT inputPreroll = 0;
    long long outputPreroll;
    long long mainTotal = 0;
    std::vector<TOut> output;
};

REFERENCE_TIME ReferenceTime(double offset)
{
    return 0 - static_cast<REFERENCE_TIME>(offset * -10000000.0);
}

template <class TIn, class TOut>
void CheckDelivery(const RecordCase& row, const Record<TIn>& record, const Expectation<TIn, TOut>& expected,
                   const Delivery& delivery)
{
    ASSERT_FALSE(delivery.samples.empty());
    const VdxTestSampleRecord& end = delivery.samples.back();
    EXPECT_EQ(end.lActual, 0);
    EXPECT_TRUE(end.bRecordEnd);
    const long long total = 2 * expected.outputPreroll + expected.mainTotal;
    ASSERT_EQ(delivery.data.size(), static_cast<size_t>(total) * sizeof(TOut));
    size_t differing = 0;
    for (long long i = 0; i < total; ++i)
        differing += std::memcmp(delivery.data.data() + i * sizeof(TOut), &expected.output[static_cast<size_t>(i)],
                                 sizeof(TOut)) != 0;
    EXPECT_EQ(differing, 0u);

    const double recordOrigin = record.script.front().recordTime;
    // Levels are relative to the output samples' range scale, the framework's 1.0 here.
    const double rangeScale = 1.0;
    const TOut upper = static_cast<TOut>(((1.0 / rangeScale) * 0.01) * row.overrangeLevel);
    long long n = 0;
    long marked = 0;
    const size_t dataSamples = delivery.samples.size() - 1;
    for (size_t s = 0; s < dataSamples; ++s) {
        const VdxTestSampleRecord& sample = delivery.samples[s];
        SCOPED_TRACE(testing::Message() << "output sample " << s << " from " << n);
        ASSERT_GT(sample.lActual, 0);
        EXPECT_FALSE(sample.bRecordEnd);
        EXPECT_EQ(sample.bRecordStart != FALSE, s == 0);
        EXPECT_EQ((sample.dwSampleFlags & AM_SAMPLE_DATADISCONTINUITY) != 0, s == 0);
        const long long count = sample.lActual / static_cast<long>(sizeof(TOut));
        // Preroll and postroll samples are marked, main samples not; none spans two parts.
        const bool inMain = n >= expected.outputPreroll && n < expected.outputPreroll + expected.mainTotal;
        EXPECT_EQ((sample.dwSampleFlags & AM_SAMPLE_PREROLL) != 0, !inMain);
        const long long partEnd = n < expected.outputPreroll ? expected.outputPreroll
                                  : inMain                  ? expected.outputPreroll + expected.mainTotal
                                                            : total;
        EXPECT_LE(n + count, partEnd);

        const double t0 = expected.Offset(n), t1 = expected.Offset(n + count);
        EXPECT_EQ(sample.dRecordTimeStart, t0 + recordOrigin);
        EXPECT_EQ(sample.dRecordTimeEnd, t1 + recordOrigin);
        EXPECT_EQ(sample.dSampleTimeStart, t0 + kSampleTimeOrigin);
        EXPECT_EQ(sample.dSampleTimeEnd, t1 + kSampleTimeOrigin);
        EXPECT_EQ(sample.tStart, ReferenceTime(t0));
        EXPECT_EQ(sample.tStop, ReferenceTime(t1));

        bool over = false;
        for (long long i = n; i < n + count && row.overrangeLevel < 100.000000001; ++i) {
            const TOut value = expected.output[static_cast<size_t>(i)];
            over = over || value >= upper || value < -upper;
        }
        EXPECT_EQ(sample.bOverrange != FALSE, over);
        marked += over;
        n += count;
    }
    const double tEnd = expected.Offset(total);
    EXPECT_EQ(end.dRecordTimeStart, tEnd + recordOrigin);
    EXPECT_EQ(end.dRecordTimeEnd, tEnd + recordOrigin);
    EXPECT_EQ(end.tStart, ReferenceTime(tEnd));
    EXPECT_EQ(end.tStop, ReferenceTime(tEnd));
    EXPECT_FALSE(end.bOverrange);
    if (row.overrangeLevel < 100.0) {
        EXPECT_GT(marked, 0) << "the level is exceeded";
        EXPECT_LT(static_cast<size_t>(marked), dataSamples) << "and not everywhere";
    }
}

template <class TIn, class TOut>
void RunRecord(const RecordCase& row, bool restarting)
{
    TestSupport::CComThreadScope com;
    ResampleTest::ResampleGraph graph;
    ASSERT_TRUE(graph.settings);
    ASSERT_EQ(ConnectRow(graph, row, sizeof(TIn)), S_OK);
    long notifications = 0;
    DWORD inputPreroll = 0;
    ASSERT_EQ(graph.sourceControl->GetPrerollNotifications(&notifications, &inputPreroll), S_OK);

    const Record<TIn> record(row, inputPreroll);
    const Expectation<TIn, TOut> expected(row, record, OutputBufferSamples(graph, sizeof(TOut)));
    EXPECT_EQ(inputPreroll, expected.inputPreroll) << "the preroll asked of the source";
    // The data first: it sets a sample count of its own, which the script then replaces.
    ASSERT_EQ(graph.sourceControl->SetStreamData(reinterpret_cast<const BYTE*>(record.input.data()),
                                                 static_cast<long>(record.input.size() * sizeof(TIn)),
                                                 static_cast<long>(kBlockSamples * sizeof(TIn))),
              S_OK);
    ASSERT_EQ(graph.sourceControl->SetScript(record.script.data(), static_cast<long>(record.script.size())), S_OK);

    ASSERT_EQ(graph.control->Run(), S_OK);
    const Delivery first = Collect(graph);
    CheckDelivery(row, record, expected, first);
    if (!restarting)
        return;
    // Paused first (the source starts streaming), then running; then stopped and run again.
    ASSERT_EQ(graph.control->Pause(), S_OK);
    ASSERT_EQ(graph.control->Run(), S_OK);
    const Delivery paused = Collect(graph);
    CheckDelivery(row, record, expected, paused);
    EXPECT_EQ(paused.data, first.data);
    ASSERT_EQ(graph.control->Run(), S_OK);
    const Delivery restarted = Collect(graph);
    CheckDelivery(row, record, expected, restarted);
    EXPECT_EQ(restarted.data, first.data);
}

// 64-bit integers are no input type of the filter: the source cannot connect.
void RunRefused(const RecordCase& row, bool)
{
    TestSupport::CComThreadScope com;
    ResampleTest::ResampleGraph graph;
    ASSERT_TRUE(graph.settings);
    EXPECT_TRUE(FAILED(ConnectRow(graph, row, sizeof(__int64))));
    ComRef<IPin> connected;
    EXPECT_EQ(FindPin(graph.resample.Get(), PINDIR_INPUT)->ConnectedTo(connected.Out()), VFW_E_NOT_CONNECTED);
}

#define ROW(name, kind, tag, inBits, TIn, rate, outBits, TOut, d, i, design, preroll, main, count, level) \
    RecordCase{ name, Kind::kind, tag, inBits, rate, outBits, d, i, design, preroll, main, count, level, \
                &RunRecord<TIn, TOut> }

const RecordCase kRows[] = {
    ROW("Pcm16WaveToFloatHalf", WaveAudio, WAVE_FORMAT_PCM, 16, short, 48000, 32, float, 2, 4, kDefaultDesign, 0, 300,
        kUncapped, kNoOverrangeTest),
    ROW("Pcm16DoubleRateToDouble147Over160Sharp", DoubleRate, WAVE_FORMAT_PCM, 16, short, 22050.5, 64, double, 147,
        160, kSharpDesign, 3, 100, kUncapped, kNoOverrangeTest),
    ROW("Integer8WaveToDoubleTwoThirds", WaveAudio, WAVE_FORMAT_VDX_INTEGER, 8, char, 48000, 64, double, 2, 3,
        kDefaultDesign, 16, 300, kUncapped, kNoOverrangeTest),
    ROW("Integer8DoubleRateToFloatQuarter", DoubleRate, WAVE_FORMAT_VDX_INTEGER, 8, char, 11025.25, 32, float, 8, 2,
        kDefaultDesign, 0, 600, kUncapped, kNoOverrangeTest),
    ROW("Integer16WaveToFloatQuarterSharp", WaveAudio, WAVE_FORMAT_VDX_INTEGER, 16, short, 48000, 32, float, 8, 2,
        kSharpDesign, 8, 100, kUncapped, kNoOverrangeTest),
    ROW("Integer16DoubleRateToDoubleHalfCapped", DoubleRate, WAVE_FORMAT_VDX_INTEGER, 16, short, 32000.5, 64, double,
        2, 4, kDefaultDesign, 5, 300, 250, kNoOverrangeTest),
    ROW("Integer32WaveToDouble147Over160Sharp", WaveAudio, WAVE_FORMAT_VDX_INTEGER, 32, int, 44100, 64, double, 147,
        160, kSharpDesign, 4, 100, kUncapped, kNoOverrangeTest),
    ROW("Integer32DoubleRateToFloat160Over147", DoubleRate, WAVE_FORMAT_VDX_INTEGER, 32, int, 44100.5, 32, float, 160,
        147, kDefaultDesign, 0, 300, kUncapped, kNoOverrangeTest),
    ROW("Float32DoubleRateToFloat160Over147Overrange", DoubleRate, WAVE_FORMAT_IEEE_FLOAT, 32, float, 44100.25, 32,
        float, 160, 147, kDefaultDesign, 10, 400, kUncapped, 8.0),
    ROW("Float32WaveToDoubleTwoThirdsOverrange", WaveAudio, WAVE_FORMAT_IEEE_FLOAT, 32, float, 48000, 64, double, 2, 3,
        kDefaultDesign, 0, 400, kUncapped, 8.0),
    ROW("Float64WaveToDouble160Over147Sharp", WaveAudio, WAVE_FORMAT_IEEE_FLOAT, 64, double, 48000, 64, double, 160,
        147, kSharpDesign, 0, 400, kUncapped, kNoOverrangeTest),
    ROW("Float64DoubleRateToFloatHalfSharp", DoubleRate, WAVE_FORMAT_IEEE_FLOAT, 64, double, 8000.5, 32, float, 2, 4,
        kSharpDesign, 2, 100, kUncapped, kNoOverrangeTest),
    RecordCase{ "Integer64WaveRefused", Kind::WaveAudio, WAVE_FORMAT_VDX_INTEGER, 64, 48000, 32, 2, 4, kDefaultDesign,
                0, 100, kUncapped, kNoOverrangeTest, &RunRefused },
};

class RecordInAGraph : public testing::TestWithParam<RecordCase> {};

TEST_P(RecordInAGraph, DeliversTheEnginesOutputWithTheRecordsCountsTimesAndMarks)
{
    GetParam().run(GetParam(), false);
}

INSTANTIATE_TEST_SUITE_P(InputTypesRatiosAndDesigns, RecordInAGraph, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<RecordCase>& info) { return std::string(info.param.name); });

// A record with a preroll and overrange marks, run, then paused and run, then stopped and run again.
TEST(RecordInAGraphRestarted, DeliversTheSameAfterPauseRunStopAndARestart)
{
    const RecordCase& row = kRows[8];
    ASSERT_STREQ(row.name, "Float32DoubleRateToFloat160Over147Overrange");
    row.run(row, true);
}

} // namespace
