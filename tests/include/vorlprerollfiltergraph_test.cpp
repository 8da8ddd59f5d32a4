// The preroll filter in graphs of the system's filter graph manager: the preroll test filter of the
// test DLL between the framework test source, which sends scripted records, and the framework test
// sink, which records every output sample; every graph leaves all three DLLs unloadable.
#include "tests/components/vdxframework/comtest.h"
#include "tests/support/graphpins.h"
#include "tests/support/sampletype.h"
#include "tests/support/watchdog.h"
#include "tests/include/prerolltestfilter.h"
#include "tests/include/prerolltestfilters/vdxprerolltestfilter.h"
#include "vdxtestfilters.h"

#include <control.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr DWORD kRate = 1000;
constexpr auto kWatchdogLimit = std::chrono::seconds(60);

long LiveTestObjects()
{
    const HMODULE module = GetModuleHandleW(L"vdxprerolltestfilter.dll");
    if (module == nullptr)
        return 0;
    auto function = reinterpret_cast<VdxPrerollTestLiveObjectsFunction>(
        reinterpret_cast<void*>(GetProcAddress(module, "VdxPrerollTestLiveObjects")));
    return function != nullptr ? function() : -1;
}

const WAVEFORMATEX* Wave(const AM_MEDIA_TYPE& mt)
{
    return reinterpret_cast<const WAVEFORMATEX*>(mt.pbFormat);
}

// A scripted input block: values first, first + 1, ... of 16-bit PCM.
struct Block
{
    short first;
    short count;
    VdxTestScriptedSample sample;
};

VdxTestScriptedSample Props(double recordTime, bool valid = true)
{
    VdxTestScriptedSample s = {};
    s.recordTimeValid = valid;
    s.recordTime = recordTime;
    s.scale = 1.0;
    return s;
}

// Source, preroll test filter and sink in one graph.
struct PrerollGraph
{
    PrerollGraph()
    {
        graph = ComTest::Create<IGraphBuilder>(CLSID_FilterGraph, IID_IGraphBuilder);
        source = ComTest::Create<IBaseFilter>(CLSID_VdxTestSource, IID_IBaseFilter);
        filter = ComTest::Create<IBaseFilter>(PrerollTest::CLSID_PrerollTestFilter, IID_IBaseFilter);
        sink = ComTest::Create<IBaseFilter>(CLSID_VdxTestSink, IID_IBaseFilter);
        EXPECT_EQ(graph->AddFilter(source.Get(), L"Source"), S_OK);
        EXPECT_EQ(graph->AddFilter(filter.Get(), L"Preroll"), S_OK);
        EXPECT_EQ(graph->AddFilter(sink.Get(), L"Sink"), S_OK);
        sourceControl = ComTest::Query<IVdxTestSource>(source.Get(), IID_IVdxTestSource);
        filterControl = ComTest::Query<IVdxPrerollTestFilter>(filter.Get(), IID_IVdxPrerollTestFilter);
        sinkControl = ComTest::Query<IVdxTestSink>(sink.Get(), IID_IVdxTestSink);
        control = ComTest::Query<IMediaControl>(graph.Get(), IID_IMediaControl);
    }
    ~PrerollGraph()
    {
        control->Stop();
        graph->RemoveFilter(source.Get());
        graph->RemoveFilter(filter.Get());
        graph->RemoveFilter(sink.Get());
    }

    HRESULT Connect(const CMediaType& input)
    {
        HRESULT hr = sourceControl->SetMediaType(&input);
        if (SUCCEEDED(hr))
            hr = graph->ConnectDirect(FindPin(source.Get(), PINDIR_OUTPUT).Get(),
                                      FindPin(filter.Get(), PINDIR_INPUT).Get(), &input);
        if (SUCCEEDED(hr))
            hr = graph->ConnectDirect(FindPin(filter.Get(), PINDIR_OUTPUT).Get(),
                                      FindPin(sink.Get(), PINDIR_INPUT).Get(), nullptr);
        return hr;
    }
    // The blocks as the source's next stream.
    void Script(const std::vector<Block>& blocks)
    {
        std::vector<short> values;
        std::vector<VdxTestScriptedSample> samples;
        for (const Block& b : blocks) {
            for (short v = 0; v < b.count; ++v)
                values.push_back(static_cast<short>(b.first + v));
            samples.push_back(b.sample);
            samples.back().bytes = b.count * static_cast<long>(sizeof(short));
        }
        ASSERT_EQ(sourceControl->SetStreamData(reinterpret_cast<const BYTE*>(values.data()),
                                               static_cast<long>(values.size() * sizeof(short)), 2), S_OK);
        ASSERT_EQ(sourceControl->SetScript(samples.data(), static_cast<long>(samples.size())), S_OK);
    }
    // Runs until the sink has the end of stream, stops, and gives what it recorded.
    std::vector<VdxTestSampleRecord> RunToEnd()
    {
        sinkControl->ClearRecords();
        EXPECT_EQ(control->Run(), S_OK);
        EXPECT_EQ(sinkControl->WaitForEndOfStream(10000), S_OK);
        EXPECT_EQ(sourceControl->WaitForStreamSent(10000), S_OK);
        EXPECT_EQ(control->Stop(), S_OK);
        long count = 0;
        sinkControl->GetSampleCount(&count);
        std::vector<VdxTestSampleRecord> records(static_cast<size_t>(count));
        for (long i = 0; i < count; ++i)
            sinkControl->GetSample(i, &records[static_cast<size_t>(i)]);
        HRESULT delivery = E_FAIL;
        sourceControl->GetLastDeliveryResult(&delivery);
        EXPECT_EQ(delivery, S_OK) << "every input sample was taken";
        return records;
    }
    // The 32-bit float values of the sink's samples, in order.
    std::vector<float> Values()
    {
        std::vector<float> values(4096);
        long copied = 0;
        sinkControl->GetData(0, static_cast<long>(values.size() * sizeof(float)),
                             reinterpret_cast<BYTE*>(values.data()), &copied);
        values.resize(static_cast<size_t>(copied) / sizeof(float));
        return values;
    }

    ComRef<IGraphBuilder> graph;
    ComRef<IBaseFilter> source, filter, sink;
    ComRef<IVdxTestSource> sourceControl;
    ComRef<IVdxPrerollTestFilter> filterControl;
    ComRef<IVdxTestSink> sinkControl;
    ComRef<IMediaControl> control;
};

class PrerollGraphTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        EXPECT_EQ(LiveTestObjects(), 0) << "no filter or transform of the test family is left";
        EXPECT_EQ(CanUnloadNow(L"vdxprerolltestfilter.dll"), S_OK);
        EXPECT_EQ(CanUnloadNow(L"vdxtestfilters.dll"), S_OK);
        EXPECT_EQ(CanUnloadNow(L"vdxframework.dll"), S_OK) << "no allocator, sample or attachment is left";
    }
};

// The time formulas: the offset of output position n of a record, and its reference time.
double Offset(UINT32 pIn, UINT32 pOut, double d, std::int64_t n)
{
    const double k = static_cast<double>(n) - static_cast<double>(pOut);
    return (static_cast<double>(pIn) + d * k) / kRate;
}
REFERENCE_TIME ReferenceTime(REFERENCE_TIME origin, double offset)
{
    return origin - static_cast<REFERENCE_TIME>(offset * -10000000.0);
}

} // namespace

namespace {

// One record for a downstream request of P_out: P_in = P_out K + L preroll input samples (when P_in is
// not 0), the main input in blocks, then P_in postroll input samples, preroll-marked with a positive
// record time (which ends the main input), and a last block with the record and stream end. With
// P_in = 0 the last main block carries both ends and sets the total from all input.
struct RecordCase
{
    const char* name;
    UINT32 k, l, pOut;
    bool fractional;
    double factor;
    long capacity;
    short mainInput, blockSize;
    std::int64_t total;   // main output samples, worked by hand
};

class PrerollRecords : public PrerollGraphTest, public ::testing::WithParamInterface<RecordCase> {};

// The record time of the record start: its input preroll comes before the record's time 0 (a
// preroll-marked sample with a positive record time would end the record's main input at once).
constexpr double kRecordOrigin = -0.125;
constexpr double kSampleOrigin = 2.5;

struct Chunk
{
    std::int64_t n;     // position in the record
    std::int64_t count;
    bool main;
};

TEST_P(PrerollRecords, DeliverEveryPartWithItsCountsTimesAndFlags)
{
    const RecordCase& c = GetParam();
    const UINT32 pIn = c.pOut * c.k + c.l;
    const double d = c.fractional ? c.factor : static_cast<double>(c.k);

    std::vector<Block> blocks;
    auto add = [&blocks](short first, short count, VdxTestScriptedSample s) {
        s.scale = 1.0 + static_cast<double>(blocks.size());
        blocks.push_back({first, count, s});
    };
    VdxTestScriptedSample start = Props(kRecordOrigin);
    start.recordStart = start.newTimeBase = start.discontinuity = TRUE;
    start.sampleTime = kSampleOrigin;
    start.preroll = pIn != 0;
    if (pIn != 0)
        add(0, static_cast<short>(pIn), start);
    const size_t firstMain = blocks.size();
    for (short at = 0; at < c.mainInput; at += c.blockSize) {
        VdxTestScriptedSample s = blocks.empty() ? start : Props((pIn + at) / double(kRate));
        s.overrange = blocks.size() == firstMain + 1;
        s.statusMark = blocks.size() == firstMain + 2;
        add(static_cast<short>(pIn + at), std::min<short>(c.blockSize, static_cast<short>(c.mainInput - at)), s);
    }
    const size_t totalBlock = blocks.size() - (pIn == 0 ? 1 : 0);
    if (pIn != 0) {
        VdxTestScriptedSample post = Props((pIn + c.mainInput) / double(kRate));
        post.preroll = TRUE;
        add(static_cast<short>(pIn + c.mainInput), static_cast<short>(pIn), post);
        add(static_cast<short>(2 * pIn + c.mainInput), 2, Props(1.0));
    }
    blocks.back().sample.recordEnd = blocks.back().sample.streamEnd = TRUE;
    const size_t overrangeBlock = firstMain + 1, statusBlock = firstMain + 2;

    // The parts, cut into chunks of the output capacity.
    std::vector<Chunk> chunks;
    std::int64_t n = 0;
    for (auto [part, main] : {std::pair<std::int64_t, bool>{c.pOut, false}, {c.total, true}, {c.pOut, false}})
        for (std::int64_t done = 0; done < part; done += std::min<std::int64_t>(c.capacity, part - done)) {
            chunks.push_back({n, std::min<std::int64_t>(c.capacity, part - done), main});
            n += chunks.back().count;
        }
    auto blockOf = [&blocks](std::int64_t index) {
        size_t b = 0;
        while (b + 1 < blocks.size() && blocks[b + 1].first <= index)
            ++b;
        return b;
    };
    // The input block in which each chunk fills: that of its last value, for a last main chunk shorter
    // than the capacity not before the total is known.
    std::vector<size_t> delivered;
    for (size_t m = 0; m < chunks.size(); ++m) {
        size_t b = blockOf((chunks[m].n + chunks[m].count - 1) * c.k + c.l);
        const bool lastMain = chunks[m].main && (m + 1 == chunks.size() || !chunks[m + 1].main);
        if (lastMain && c.total % c.capacity != 0)
            b = std::max(b, totalBlock);
        delivered.push_back(b);
    }

    PrerollGraph g;
    ASSERT_EQ(g.filterControl->SetShape(c.k, c.l), S_OK);
    ASSERT_EQ(g.filterControl->SetFractionalFactor(c.fractional, c.factor), S_OK);
    ASSERT_EQ(g.filterControl->SetCapacity(c.capacity), S_OK);
    CMediaType pcm;
    TestSupport::MakeWaveType(&pcm, WAVE_FORMAT_PCM, 16, kRate);
    ASSERT_EQ(g.Connect(pcm), S_OK);
    ASSERT_EQ(g.sinkControl->SetPrerollRequest(c.pOut), S_OK);
    long notifications = 0;
    DWORD upstream = 0;
    g.sourceControl->GetPrerollNotifications(&notifications, &upstream);
    EXPECT_EQ(upstream, pIn) << "the request in input samples reached the source";
    g.Script(blocks);

    const std::vector<VdxTestSampleRecord> out = g.RunToEnd();
    ASSERT_EQ(out.size(), chunks.size() + 1) << "one sample per chunk, then the end sample";
    std::vector<float> expectedValues;
    size_t obtained = 0;
    for (size_t m = 0; m < chunks.size(); ++m) {
        const Chunk& ch = chunks[m];
        const VdxTestSampleRecord& r = out[m];
        SCOPED_TRACE("output sample " + std::to_string(m));
        for (std::int64_t q = 0; q < ch.count; ++q)
            expectedValues.push_back(static_cast<float>((ch.n + q) * c.k + c.l));
        EXPECT_EQ(r.lActual, 4 * ch.count);
        EXPECT_EQ((r.dwSampleFlags & AM_SAMPLE_PREROLL) != 0, !ch.main);
        EXPECT_EQ((r.dwSampleFlags & AM_SAMPLE_DATADISCONTINUITY) != 0, m == 0);
        EXPECT_EQ(r.bRecordStart, m == 0);
        EXPECT_EQ(r.bNewTimeBase, m == 0);
        EXPECT_FALSE(r.bRecordEnd || r.bStreamEnd);
        EXPECT_EQ(r.bOverrange, delivered[m] >= overrangeBlock && (m == 0 || delivered[m - 1] < overrangeBlock));
        EXPECT_EQ(r.bStatusMark, delivered[m] >= statusBlock && (m == 0 || delivered[m - 1] < statusBlock));
        const double o0 = Offset(pIn, c.pOut, d, ch.n), o1 = Offset(pIn, c.pOut, d, ch.n + ch.count);
        EXPECT_EQ(r.tStart, ReferenceTime(0, o0));
        EXPECT_EQ(r.tStop, ReferenceTime(0, o1));
        EXPECT_TRUE(r.bRecordTimeValid);
        EXPECT_EQ(r.dRecordTimeStart, o0 + kRecordOrigin);
        EXPECT_EQ(r.dRecordTimeEnd, o1 + kRecordOrigin);
        EXPECT_EQ(r.dSampleTimeStart, o0 + kSampleOrigin);
        EXPECT_EQ(r.dSampleTimeEnd, o1 + kSampleOrigin);
        // Media time and scale stay those of the input sample in which the output sample was begun.
        if (m > 0)
            obtained = blockOf(ch.n * c.k + c.l) == delivered[m - 1] ? delivered[m - 1] : delivered[m - 1] + 1;
        EXPECT_EQ(r.hrMediaTime, S_OK);
        EXPECT_EQ(r.llMediaStart, static_cast<LONGLONG>(obtained));
        EXPECT_EQ(r.dScale, 1.0 + obtained);
    }
    EXPECT_EQ(g.Values(), expectedValues);
    const VdxTestSampleRecord& end = out.back();
    const double oEnd = Offset(pIn, c.pOut, d, 2 * c.pOut + c.total);
    EXPECT_EQ(end.lActual, 0);
    EXPECT_TRUE(end.bRecordEnd && end.bStreamEnd);
    EXPECT_FALSE(end.bRecordStart || end.bNewTimeBase || end.bOverrange || end.bStatusMark);
    EXPECT_EQ(end.dwSampleFlags & (AM_SAMPLE_PREROLL | AM_SAMPLE_DATADISCONTINUITY), 0u);
    EXPECT_EQ(end.tStart, ReferenceTime(0, oEnd));
    EXPECT_EQ(end.tStop, end.tStart);
    EXPECT_EQ(end.dRecordTimeStart, oEnd + kRecordOrigin);
    EXPECT_EQ(end.dRecordTimeEnd, oEnd + kRecordOrigin);
    EXPECT_EQ(end.llMediaStart, static_cast<LONGLONG>(blocks.size() - 1));
    long resets = 0;
    g.filterControl->GetResetCount(&resets);
    EXPECT_EQ(resets, 1) << "the record start's discontinuity";
}

INSTANTIATE_TEST_SUITE_P(Graphs, PrerollRecords, ::testing::Values(
    // Output j is input 2j + 1; 24 main inputs give 12 main samples.
    RecordCase{"NoPrerollRequested", 2, 1, 0, false, 0.0, 5, 24, 6, 12},
    RecordCase{"OneSamplePreroll", 2, 1, 1, false, 0.0, 5, 24, 6, 12},
    RecordCase{"SeveralSamplesPreroll", 2, 1, 3, false, 0.0, 2, 24, 6, 12},
    // Without input preroll the record end sets the total from all ten inputs: 10 / 4 on the integer
    // path, trunc(10 / 4.0 + 0.5) on the fractional one.
    RecordCase{"RecordEndSetsTheTotalOnTheIntegerPath", 4, 0, 0, false, 0.0, 8, 10, 5, 2},
    RecordCase{"RecordEndSetsTheTotalOnTheFractionalPath", 4, 0, 0, true, 4.0, 8, 10, 5, 3}),
    [](const ::testing::TestParamInfo<RecordCase>& info) { return std::string(info.param.name); });

} // namespace

namespace {

// What one output sample of a hand-worked stream must be.
struct Expected
{
    std::vector<float> values;
    bool preroll, discontinuity, recordStart, ends;
    std::int64_t n;          // position in the record
    LONGLONG mediaStart;     // the input sample in which it was begun
};

void ExpectSamples(const std::vector<VdxTestSampleRecord>& out, const std::vector<float>& values,
                   const std::vector<Expected>& expected, double recordOrigin, double sampleOrigin)
{
    ASSERT_EQ(out.size(), expected.size());
    std::vector<float> all;
    for (size_t m = 0; m < expected.size(); ++m) {
        const Expected& e = expected[m];
        const VdxTestSampleRecord& r = out[m];
        SCOPED_TRACE("output sample " + std::to_string(m));
        all.insert(all.end(), e.values.begin(), e.values.end());
        EXPECT_EQ(r.lActual, static_cast<long>(4 * e.values.size()));
        EXPECT_EQ((r.dwSampleFlags & AM_SAMPLE_PREROLL) != 0, e.preroll);
        EXPECT_EQ((r.dwSampleFlags & AM_SAMPLE_DATADISCONTINUITY) != 0, e.discontinuity);
        EXPECT_EQ(r.bRecordStart, e.recordStart);
        EXPECT_EQ(r.bRecordEnd, e.ends);
        EXPECT_EQ(r.bStreamEnd, e.ends);
        const double o0 = Offset(3, 1, 2.0, e.n);
        const double o1 = Offset(3, 1, 2.0, e.n + static_cast<std::int64_t>(e.values.size()));
        EXPECT_EQ(r.tStart, ReferenceTime(0, o0));
        EXPECT_EQ(r.tStop, ReferenceTime(0, o1));
        EXPECT_EQ(r.dRecordTimeStart, o0 + recordOrigin);
        EXPECT_EQ(r.dRecordTimeEnd, o1 + recordOrigin);
        EXPECT_EQ(r.dSampleTimeStart, o0 + sampleOrigin);
        EXPECT_EQ(r.llMediaStart, e.mediaStart);
    }
    EXPECT_EQ(values, all);
}

TEST_F(PrerollGraphTest, AStopMidRecordDropsTheUnfinishedSampleAndTheRecordGoesOnAfterTheRestart)
{
    // Output j is input 2j + 1 of the stream since the last discontinuity; P_out 1, P_in 3, chunks of 4.
    PrerollGraph g;
    ASSERT_EQ(g.filterControl->SetShape(2, 1), S_OK);
    ASSERT_EQ(g.filterControl->SetCapacity(4), S_OK);
    CMediaType pcm;
    TestSupport::MakeWaveType(&pcm, WAVE_FORMAT_PCM, 16, kRate);
    ASSERT_EQ(g.Connect(pcm), S_OK);
    ASSERT_EQ(g.sinkControl->SetPrerollRequest(1), S_OK);

    VdxTestScriptedSample start = Props(-0.003);
    start.recordStart = start.newTimeBase = start.discontinuity = start.preroll = TRUE;
    start.sampleTime = 2.5;
    g.Script({{0, 3, start}, {3, 6, Props(0.003)}, {9, 6, Props(0.009)}});
    std::vector<VdxTestSampleRecord> out = g.RunToEnd();
    // Outputs 5 and 6 (inputs 11 and 13) were still in the unfinished sample at the stop.
    ExpectSamples(out, g.Values(),
                  {{{1}, true, true, true, false, 0, 0}, {{3, 5, 7, 9}, false, false, false, false, 1, 1}}, -0.003, 2.5);

    // The record goes on behind a discontinuity: the transform starts again from input 15, the
    // counters stay, and the times are taken again from this sample.
    VdxTestScriptedSample resume = Props(0.015);
    resume.discontinuity = TRUE;
    resume.sampleTime = 7.0;
    VdxTestScriptedSample post = Props(0.027);
    post.preroll = TRUE;
    VdxTestScriptedSample last = Props(0.03);
    last.recordEnd = last.streamEnd = TRUE;
    g.Script({{15, 6, resume}, {21, 6, Props(0.021)}, {27, 3, post}, {30, 4, last}});
    out = g.RunToEnd();
    // 27 inputs less the input preroll: 12 main samples; 8 were counted before the last one began.
    ExpectSamples(out, g.Values(),
                  {{{16, 18, 20, 22}, false, true, false, false, 5, 0},
                   {{24, 26, 28, 30}, false, false, false, false, 9, 1},
                   {{32}, true, false, false, false, 13, 3},
                   {{}, false, false, false, true, 14, 3}},
                  0.015, 7.0);
    long resets = 0;
    g.filterControl->GetResetCount(&resets);
    EXPECT_EQ(resets, 2);
}

// A new input type: the output is reconnected at the new rate / 2, as 32-bit float for inputs of up to
// 4 bytes and 64-bit float for wider ones.
struct NewInputCase
{
    const char* name;
    WORD tag, bits;
    WORD outputBits;
};

void PrintTo(const NewInputCase& row, std::ostream* out)
{
    *out << row.name;
}

class PrerollNewInputType : public PrerollGraphTest, public ::testing::WithParamInterface<NewInputCase> {};

TEST_P(PrerollNewInputType, ReconnectsTheOutputWithTheMatchingType)
{
    const NewInputCase& c = GetParam();
    PrerollGraph g;
    ASSERT_EQ(g.filterControl->SetShape(2, 0), S_OK);
    CMediaType pcm;
    TestSupport::MakeWaveType(&pcm, WAVE_FORMAT_PCM, 16, kRate);
    ASSERT_EQ(g.Connect(pcm), S_OK);
    auto sinkPin = FindPin(g.sink.Get(), PINDIR_INPUT);
    AM_MEDIA_TYPE mt = {};
    ASSERT_EQ(sinkPin->ConnectionMediaType(&mt), S_OK);
    EXPECT_EQ(Wave(mt)->wFormatTag, WAVE_FORMAT_IEEE_FLOAT);
    EXPECT_EQ(Wave(mt)->wBitsPerSample, 32);
    EXPECT_EQ(Wave(mt)->nSamplesPerSec, kRate / 2);
    FreeMediaType(mt);

    CMediaType input;
    TestSupport::MakeWaveType(&input, c.tag, c.bits, 2 * kRate);
    ASSERT_EQ(g.sourceControl->SetMediaType(&input), S_OK);
    auto sourcePin = FindPin(g.source.Get(), PINDIR_OUTPUT);
    auto filterPin = FindPin(g.filter.Get(), PINDIR_INPUT);
    ASSERT_EQ(g.graph->Disconnect(sourcePin.Get()), S_OK);
    ASSERT_EQ(g.graph->Disconnect(filterPin.Get()), S_OK);
    ASSERT_EQ(g.graph->ConnectDirect(sourcePin.Get(), filterPin.Get(), &input), S_OK);
    // The graph may carry out the reconnection on a thread of its own: it is done when the rate is new.
    // However long a loaded machine takes, only a reconnection that never comes fails.
    DWORD rate = 0;
    WORD tag = 0, bits = 0;
    {
        TestSupport::CWatchdog watchdog(kWatchdogLimit, "the reconnection with the new input type");
        while (rate != kRate) {
            if (sinkPin->ConnectionMediaType(&mt) == S_OK) {
                rate = Wave(mt)->nSamplesPerSec;
                tag = Wave(mt)->wFormatTag;
                bits = Wave(mt)->wBitsPerSample;
                FreeMediaType(mt);
            }
            if (rate != kRate)
                Sleep(10);
        }
    }
    EXPECT_EQ(tag, WAVE_FORMAT_IEEE_FLOAT);
    EXPECT_EQ(bits, c.outputBits);

    // And the graph streams with it: a record of one input sample, whose end sets a total of 1 / 2 = 0
    // main samples, gives the end sample alone.
    VdxTestScriptedSample s = Props(0.0);
    s.recordStart = s.newTimeBase = s.discontinuity = s.recordEnd = s.streamEnd = TRUE;
    g.Script({{0, static_cast<short>(c.bits / 16), s}});
    const std::vector<VdxTestSampleRecord> out = g.RunToEnd();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].lActual, 0);
    EXPECT_TRUE(out[0].bRecordEnd && out[0].bStreamEnd);
}

INSTANTIATE_TEST_SUITE_P(Graphs, PrerollNewInputType, ::testing::Values(
    NewInputCase{"Float64GivesDouble", WAVE_FORMAT_IEEE_FLOAT, 64, 64},
    NewInputCase{"Float32GivesFloat", WAVE_FORMAT_IEEE_FLOAT, 32, 32},
    NewInputCase{"Integer32GivesFloat", WAVE_FORMAT_VDX_INTEGER, 32, 32}),
    [](const ::testing::TestParamInfo<NewInputCase>& info) { return std::string(info.param.name); });

} // namespace
