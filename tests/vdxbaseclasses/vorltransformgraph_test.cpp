// The framework test filters in real graphs of the system's filter graph manager: the transform filter
// between a framework source and sink, also behind and before a filter that is no framework filter.
#include "tests/components/vdxframework/comtest.h"
#include "tests/support/graphpins.h"
#include "vdxtestfilters.h"

#include <control.h>

#include <string>
#include <vector>

namespace {


// The numeric values index the class table in MakeFilter, so the first four must keep the order of
// that table; ForeignSource stays outside it and is handled before the lookup.
enum class Kind { Source, PassThrough, Sink, Relay, ForeignSource };

ComRef<IBaseFilter> MakeFilter(Kind kind)
{
    ComRef<IBaseFilter> filter;
    if (kind == Kind::ForeignSource) {
        // The stand-in's source, no framework filter, made from its library in this program.
        HRESULT hr = S_OK;
        CUnknown* pObject = CreateDshowTestSource(nullptr, &hr);
        // A CUnknown object starts with a count of zero. This reference takes it to 1, the query
        // to 2 and the release back to 1, held by filter; if the query failed, the release would
        // destroy the object instead of leaking it.
        pObject->NonDelegatingAddRef();
        pObject->NonDelegatingQueryInterface(IID_IBaseFilter, filter.OutVoid());
        pObject->NonDelegatingRelease();
        return filter;
    }
    // Indexed by the value of Kind: Sink is 2 and picks CLSID_VdxTestSink. A new kind needs its
    // entry at the matching place.
    const CLSID* classes[] = {&CLSID_VdxTestSource, &CLSID_VdxTestPassThrough, &CLSID_VdxTestSink,
                              &CLSID_VdxTestRelay};
    return ComTest::Create<IBaseFilter>(*classes[static_cast<int>(kind)], IID_IBaseFilter);
}

// A graph of the filters given, in that order, connected one after the other with the test type.
struct Chain
{
    // Only adds the filters to the graph and does not connect them, so that a test can prepare
    // pins, sink or source before it calls Connect.
    explicit Chain(const std::vector<Kind>& kinds)
    {
        graph = ComTest::Create<IGraphBuilder>(CLSID_FilterGraph, IID_IGraphBuilder);
        for (size_t i = 0; i < kinds.size(); ++i) {
            filters.push_back(MakeFilter(kinds[i]));
            // The index keeps the names distinct ("Filter 0", "Filter 1"); with a duplicate name
            // AddFilter would return VFW_S_DUPLICATE_NAME, not S_OK.
            EXPECT_EQ(graph->AddFilter(filters.back().Get(), (L"Filter " + std::to_wstring(i)).c_str()), S_OK);
        }
        for (size_t i = 0; i < kinds.size(); ++i) {
            // Of several filters of one kind the last one wins: in the chain with two transforms,
            // transform is the filter at index 3. A kind that does not occur leaves its reference
            // null, so a chain without a sink must not use sink.
            if (kinds[i] == Kind::Source)
                source = ComTest::Query<IVdxTestSource>(filters[i].Get(), IID_IVdxTestSource);
            if (kinds[i] == Kind::PassThrough)
                transform = ComTest::Query<IVdxTestTransform>(filters[i].Get(), IID_IVdxTestTransform);
            if (kinds[i] == Kind::Sink)
                sink = ComTest::Query<IVdxTestSink>(filters[i].Get(), IID_IVdxTestSink);
        }
        control = ComTest::Query<IMediaControl>(graph.Get(), IID_IMediaControl);
    }
    ~Chain()
    {
        // Streaming is stopped before the filters are taken out of the graph. An assertion that
        // ends a test early may leave the graph running, so this cannot be left to the test body.
        if (control.Get() != nullptr)
            control->Stop();
        for (ComRef<IBaseFilter>& filter : filters)
            graph->RemoveFilter(filter.Get());
    }

    // Connects every neighbouring pair; the first failure is returned.
    HRESULT Connect()
    {
        CMediaType mt;
        MakeDshowTestType(&mt, MEDIASUBTYPE_DshowTestB, kSourceFormatB);
        // Pairs are connected from the source downwards: three filters give (0,1) and then (1,2).
        // The expected preroll results depend on this order. Writing i + 1 < size, not i < size -
        // 1, also keeps an empty list from wrapping around.
        for (size_t i = 0; i + 1 < filters.size(); ++i) {
            HRESULT hr = graph->ConnectDirect(FindPin(filters[i].Get(), PINDIR_OUTPUT).Get(),
                                              FindPin(filters[i + 1].Get(), PINDIR_INPUT).Get(), &mt);
            if (FAILED(hr))
                return hr;
        }
        return S_OK;
    }

    // The returned pointer is borrowed: m_pins holds the reference for as long as the chain lives,
    // so callers must neither release it nor keep it longer.
    IVDxPin* VdxPin(size_t filter, PIN_DIRECTION direction)
    {
        m_pins.push_back(ComTest::Query<IVDxPin>(FindPin(filters[filter].Get(), direction).Get(), IID_IVDxPin));
        return m_pins.back().Get();
    }

    // Members are destroyed in reverse order of declaration: the pin references go first, then the
    // control and test interfaces, the filters, and the graph last.
    ComRef<IGraphBuilder> graph;
    std::vector<ComRef<IBaseFilter>> filters;
    ComRef<IVdxTestSource> source;
    ComRef<IVdxTestTransform> transform;
    ComRef<IVdxTestSink> sink;
    ComRef<IMediaControl> control;

private:
    std::vector<ComRef<IVDxPin>> m_pins;
};

// Reads the code from the object attached to the pin. Without an attachment the result stays -1,
// which cannot be mistaken for a code that a test has set.
LONG CodeOf(IVDxPin* pPin)
{
    ComRef<IUnknown> object;
    LONG code = -1;
    if (SUCCEEDED(pPin->GetAttachment(object.Out())))
        ComTest::Query<IVDxObject>(object.Get(), IID_IVDxObject)->GetCode(&code);
    return code;
}

struct Records
{
    std::vector<VdxTestSampleRecord> samples;
    VdxTestSinkCounts counts{};
};

// Called after the graph has stopped, because the count is read first and the records are then
// fetched one by one; samples arriving in between would be missed.
Records Collect(IVdxTestSink* pSink)
{
    Records records;
    long count = 0;
    pSink->GetSampleCount(&count);
    records.samples.resize(static_cast<size_t>(count));
    for (long i = 0; i < count; ++i)
        pSink->GetSample(i, &records.samples[static_cast<size_t>(i)]);
    pSink->GetCounts(&records.counts);
    return records;
}

// Samples 0 to count-1 of the source, each once, in order, with data, times and properties intact.
void ExpectStreamIntact(const Records& records, long count)
{
    // The loop below indexes the records, so a wrong count has to end the check here. The
    // assertion leaves only this helper; the calling test carries on.
    ASSERT_EQ(static_cast<long>(records.samples.size()), count);
    for (long i = 0; i < count; ++i) {
        const VdxTestSampleRecord& r = records.samples[static_cast<size_t>(i)];
        // Times follow from the index without gaps: sample 3 runs from 3 to 4 times
        // kSampleDuration. A lost, repeated or reordered sample therefore shows up as a wrong
        // time.
        EXPECT_EQ(r.tStart, i * kSampleDuration) << "sample " << i;
        EXPECT_EQ(r.tStop, (i + 1) * kSampleDuration) << "sample " << i;
        EXPECT_TRUE(r.bPatternIntact) << "sample " << i;
        EXPECT_EQ(r.lActual, 64) << "sample " << i;
        EXPECT_TRUE(r.bFrameworkSample) << "sample " << i;
        EXPECT_EQ(r.dwSequenceNumber, VdxTestSequenceNumber(i)) << "sample " << i;
        EXPECT_EQ(r.bOverrange, VdxTestOverrange(i)) << "sample " << i;
        EXPECT_EQ(r.dScale, VdxTestScale(i)) << "sample " << i;
        // Only the first sample may carry the discontinuity flag; on a later one it would mean
        // that the stream was reported as interrupted.
        EXPECT_EQ((r.dwSampleFlags & AM_SAMPLE_DATADISCONTINUITY) != 0, i == 0) << "sample " << i;
    }
    EXPECT_EQ(records.counts.endOfStream, 1);
    EXPECT_EQ(records.counts.lateSamples, 0);
}

class TransformGraph : public ::testing::Test
{
protected:
    // Runs after the test body has returned and its local chain is destroyed, so a reference still
    // held by a filter, pin or sample makes one of these checks fail.
    void TearDown() override
    {
        EXPECT_EQ(CanUnloadNow(L"vdxtestfilters.dll"), S_OK) << "no object of the test filters is left";
        EXPECT_EQ(CanUnloadNow(L"vdxframework.dll"), S_OK) << "no allocator, sample or attachment is left";
    }
};

struct ChainCase
{
    const char* name;
    std::vector<Kind> kinds;
    // An output pin pulls the preroll count when its own connection completes: behind a foreign filter
    // connected later, the sink's early request waits until the sink asks again.
    bool earlyPrerollArrives;
};

class TransformChains : public TransformGraph, public ::testing::WithParamInterface<ChainCase> {};

TEST_P(TransformChains, CarryAttachmentFlagPrerollAndSamples)
{
    Chain chain(GetParam().kinds);
    const size_t last = chain.filters.size() - 1;
    IVDxPin* pSourcePin = chain.VdxPin(0, PINDIR_OUTPUT);
    IVDxPin* pSinkPin = chain.VdxPin(last, PINDIR_INPUT);
    ComRef<IUnknown> sourceObject;
    ASSERT_EQ(pSourcePin->GetAttachment(sourceObject.Out()), S_OK);
    // Set before Connect, so that the sink can only have got the code through the connections. The
    // preroll request below is also made early, to test what connecting does with a request that
    // already exists.
    ComTest::Query<IVDxObject>(sourceObject.Get(), IID_IVDxObject)->SetCode(4711);
    ASSERT_EQ(chain.sink->SetPrerollRequest(777), S_OK);

    ASSERT_EQ(chain.Connect(), S_OK);
    EXPECT_EQ(CodeOf(pSinkPin), 4711) << "the attachment's content reached the sink";
    BOOL enabled = FALSE;
    pSinkPin->GetStreamEnabled(&enabled);
    EXPECT_TRUE(enabled);
    DWORD preroll = 0;
    pSourcePin->GetPreroll(&preroll);
    // Only the chain with the relay directly before the sink expects 0 here; the other chains
    // expect the 777 requested before the connection.
    EXPECT_EQ(preroll, GetParam().earlyPrerollArrives ? 777u : 0u) << "the sink's early preroll request";
    long notifications = 0;
    DWORD told = 0;
    chain.source->GetPrerollNotifications(&notifications, &told);
    EXPECT_GT(notifications, 0);
    EXPECT_EQ(told, preroll) << "the source filter was told of its pin's count";
    // A new request after the connection travels up at once.
    ASSERT_EQ(chain.sink->SetPrerollRequest(4000000000u), S_OK);
    pSourcePin->GetPreroll(&preroll);
    // The value is above 2147483647, the largest signed 32-bit number, so a count that went
    // through a signed comparison on its way up could show here. This request must arrive in every
    // chain, also where the early one did not.
    EXPECT_EQ(preroll, 4000000000u);
    chain.source->GetPrerollNotifications(&notifications, &told);
    EXPECT_EQ(told, 4000000000u);

    // The sink's pin offers the framework allocator, and the samples it gets are the framework's.
    auto memInput = ComTest::Query<IMemInputPin>(FindPin(chain.filters[last].Get(), PINDIR_INPUT).Get(),
                                                 IID_IMemInputPin);
    ComRef<IMemAllocator> allocator;
    ASSERT_EQ(memInput->GetAllocator(allocator.Out()), S_OK);
    ComRef<IVDxMemAllocator> framework;
    EXPECT_EQ(allocator->QueryInterface(IID_IVDxMemAllocator, framework.OutVoid()), S_OK);

    ASSERT_EQ(chain.control->Run(), S_OK);
    // The stream has to reach its end before Stop, which would otherwise cut it short and leave
    // fewer than ten samples.
    ASSERT_EQ(chain.sink->WaitForEndOfStream(10000), S_OK);
    ASSERT_EQ(chain.control->Stop(), S_OK);
    ExpectStreamIntact(Collect(chain.sink.Get()), 10);
    VdxTestTransformCounts counts{};
    chain.transform->GetCounts(&counts);
    // With two transforms these are the counts of the second one alone, so ten is right for every
    // chain.
    EXPECT_EQ(counts.transforms, 10);
    EXPECT_EQ(counts.startStreaming, 1);
    EXPECT_EQ(counts.stopStreaming, 1);
}

// The last argument names each instance after its case, as in
// Graphs/TransformChains.CarryAttachmentFlagPrerollAndSamples/Direct. The names must be unique and
// free of spaces.
INSTANTIATE_TEST_SUITE_P(Graphs, TransformChains, ::testing::Values(
    ChainCase{"Direct", {Kind::Source, Kind::PassThrough, Kind::Sink}, true},
    ChainCase{"ForeignFilterBeforeTheTransform", {Kind::Source, Kind::Relay, Kind::PassThrough, Kind::Sink}, true},
    ChainCase{"ForeignFilterAfterTheTransform", {Kind::Source, Kind::PassThrough, Kind::Relay, Kind::Sink}, false},
    ChainCase{"TwoTransforms", {Kind::Source, Kind::PassThrough, Kind::Relay, Kind::PassThrough, Kind::Sink}, true}),
    [](const ::testing::TestParamInfo<ChainCase>& info) { return std::string(info.param.name); });

TEST_F(TransformGraph, AnUpstreamWithoutFrameworkPinRefusesTheConnection)
{
    struct Case { const char* name; std::vector<Kind> kinds; };
    const Case cases[] = {
        {"foreign source", {Kind::ForeignSource, Kind::PassThrough}},
        {"foreign source behind a foreign relay", {Kind::ForeignSource, Kind::Relay, Kind::PassThrough}},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so that one graph is taken down before the next begins. These
        // chains have neither a framework source nor a sink, and only graph and filters are used.
        Chain chain(c.kinds);
        EXPECT_EQ(chain.Connect(), E_FAIL) << c.name;
        ComRef<IPin> connected;
        // A refused connection must leave the transform's input pin unconnected, not just report
        // the error.
        EXPECT_EQ(FindPin(chain.filters.back().Get(), PINDIR_INPUT)->ConnectedTo(connected.Out()), VFW_E_NOT_CONNECTED)
            << c.name;
    }
}

TEST_F(TransformGraph, PauseRunStopCyclesStartAFreshStreamEachTime)
{
    Chain chain({Kind::Source, Kind::PassThrough, Kind::Sink});
    ASSERT_EQ(chain.Connect(), S_OK);
    for (long cycle = 1; cycle <= 3; ++cycle) {
        // Without this the sink would still hold the ten samples of the previous cycle, and the
        // second cycle would count twenty.
        chain.sink->ClearRecords();
        ASSERT_EQ(chain.control->Pause(), S_OK);
        ASSERT_EQ(chain.control->Run(), S_OK);
        // Pausing a running graph is no new start: the stream must go on without losing or
        // repeating a sample. S_FALSE, a state change still under way, would fail the assertion as
        // well.
        ASSERT_EQ(chain.control->Pause(), S_OK);
        ASSERT_EQ(chain.control->Run(), S_OK);
        ASSERT_EQ(chain.sink->WaitForEndOfStream(10000), S_OK) << "cycle " << cycle;
        ASSERT_EQ(chain.control->Stop(), S_OK);
        ExpectStreamIntact(Collect(chain.sink.Get()), 10);
        VdxTestTransformCounts counts{};
        chain.transform->GetCounts(&counts);
        // The transform's counts are not cleared between cycles, so they grow with the cycle
        // number: after the third cycle both are 3, although each cycle pauses and runs twice.
        EXPECT_EQ(counts.startStreaming, cycle) << "once per start from Stopped";
        EXPECT_EQ(counts.stopStreaming, cycle);
    }
}

TEST_F(TransformGraph, AFlushMidStreamDropsWhatCameInsideItAndGoesOn)
{
    // Directly behind the source: a foreign filter in between would drop the flushed samples itself.
    Chain chain({Kind::Source, Kind::PassThrough, Kind::Sink});
    // Set before the graph runs, as the flush has to happen within the stream.
    ASSERT_EQ(chain.source->SetFlush(4, 3), S_OK);
    ASSERT_EQ(chain.Connect(), S_OK);
    ASSERT_EQ(chain.control->Run(), S_OK);
    ASSERT_EQ(chain.sink->WaitForEndOfStream(10000), S_OK);
    // The sink may see the end of the stream before the source has finished its sending, so the
    // source is awaited too before its last delivery result is read.
    ASSERT_EQ(chain.source->WaitForStreamSent(10000), S_OK);
    ASSERT_EQ(chain.control->Stop(), S_OK);
    Records records = Collect(chain.sink.Get());
    ExpectStreamIntact(records, 10);
    EXPECT_EQ(records.counts.beginFlush, 1);
    EXPECT_EQ(records.counts.endFlush, 1);
    // One segment opens the stream and one follows the flush; the latter starts at sample 5, as
    // the next check shows.
    EXPECT_EQ(records.counts.newSegment, 2);
    EXPECT_EQ(records.counts.segmentStart, 5 * kSampleDuration);
    VdxTestTransformCounts counts{};
    chain.transform->GetCounts(&counts);
    EXPECT_EQ(counts.transforms, 10) << "the flushed samples never reached the transform";
    // Starts as a failure, so that a getter that writes nothing cannot pass the check.
    HRESULT delivery = E_FAIL;
    chain.source->GetLastDeliveryResult(&delivery);
    EXPECT_EQ(delivery, S_OK);
}

} // namespace
