// CVorlTransformFilter with its pins, driven directly: pins made on first use, the hooks' defaults,
// Receive, Stop and Pause, buffer negotiation and the pins' own rules.
#include "tests/vdxbaseclasses/transformrig.h"

#include "tests/support/graphpins.h"

namespace TransformTest {
namespace {


// A transform that supplies only the one hook it must: every other hook is the default.
class CDefaultTransform final : public CVorlTransformFilter
{
public:
    CDefaultTransform() : CVorlTransformFilter(L"Default transform", nullptr, GUID_NULL) {}
    DECLARE_IUNKNOWN
    HRESULT CheckInputType(const CMediaType*) override { return S_OK; }
};

// A filter on the heap with one reference, released at the end of the scope.
struct DefaultFilter
{
    CDefaultTransform* p = new CDefaultTransform;
    // The new object carries no reference of its own. This AddRef makes the count 1, and the
    // Release in the destructor brings it back to 0 and deletes the filter.
    DefaultFilter() { static_cast<IBaseFilter*>(p)->AddRef(); }
    ~DefaultFilter() { static_cast<IBaseFilter*>(p)->Release(); }
    CDefaultTransform* operator->() const { return p; }
};

TEST(TransformPins, AreMadeOnFirstUseWithFixedNamesAndIds)
{
    DefaultFilter filter;
    // The count is 2 before any pin exists, so it cannot be used to tell whether the pins have
    // been made.
    EXPECT_EQ(filter->GetPinCount(), 2);
    EXPECT_EQ(filter->GetInputPin(0), nullptr) << "no pin before the first GetPin";
    // The output pin is asked for first on purpose: making the pins must not depend on starting
    // with index 0.
    CBasePin* pOutput = filter->GetPin(1);
    ASSERT_NE(pOutput, nullptr);
    EXPECT_EQ(pOutput, static_cast<CBasePin*>(filter->OutputPin()));
    EXPECT_EQ(filter->GetPin(0), static_cast<CBasePin*>(filter->InputPin()));
    EXPECT_EQ(filter->GetPin(0), filter->GetPin(0)) << "made once";
    EXPECT_EQ(filter->GetPin(2), nullptr);
    EXPECT_EQ(filter->GetPin(-1), nullptr);

    struct Case { int pin; const wchar_t* name; const wchar_t* id; PIN_DIRECTION direction; };
    // Ids count from one while indexes count from zero: index 0 has the id "1" and index 1 the id
    // "2".
    for (const Case& c : {Case{0, L"Input", L"1", PINDIR_INPUT}, Case{1, L"Output", L"2", PINDIR_OUTPUT}}) {
        PIN_INFO info{};
        ASSERT_EQ(filter->GetPin(c.pin)->QueryPinInfo(&info), S_OK);
        EXPECT_STREQ(info.achName, c.name);
        EXPECT_EQ(info.dir, c.direction);
        // QueryPinInfo returns the filter with a reference added. Without this Release the filter
        // would outlive its DefaultFilter.
        info.pFilter->Release();
        LPWSTR pId = nullptr;
        ASSERT_EQ(filter->GetPin(c.pin)->QueryId(&pId), S_OK);
        EXPECT_STREQ(pId, c.id);
        // QueryId allocates the string with the COM task allocator, and the caller has to free it.
        CoTaskMemFree(pId);
    }
}

// Pins down what a derived filter gets when it overrides nothing but CheckInputType. GetPin is not
// called here, so the stream calls at the end of the table run without any pins.
TEST(TransformHooks, DefaultsInSlotOrder)
{
    DefaultFilter filter;
    CMediaType mt;
    MakeDshowTestType(&mt, MEDIASUBTYPE_DshowTestB, kSourceFormatB);
    ALLOCATOR_PROPERTIES props = {3, 100, 4, 2};
    Quality quality{};
    ComRef<IMemAllocator> allocator = ComTest::CreateAllocator();
    struct Case { const char* hook; HRESULT actual; HRESULT expected; };
    // The hooks run while this array is initialised, from top to bottom, and the loop below merely
    // compares stored results. The order of the rows is therefore the order of the calls.
    const Case cases[] = {
        {"CheckOutputType", filter->CheckOutputType(&mt), S_FALSE},
        {"GetMediaType", filter->GetMediaType(0, &mt), E_UNEXPECTED},
        {"CheckTransform", filter->CheckTransform(&mt, &mt), S_OK},
        {"SetMediaType", filter->SetMediaType(PINDIR_INPUT, &mt), S_OK},
        {"Transform", filter->Transform(nullptr, nullptr), E_UNEXPECTED},
        {"DecideBufferSize", filter->DecideBufferSize(allocator.Get(), &props), S_OK},
        {"GetAllocatorRequirements", filter->GetAllocatorRequirements(&props), E_NOTIMPL},
        {"NotifyAllocator", filter->NotifyAllocator(allocator.Get(), FALSE), S_OK},
        {"StartStreaming", filter->StartStreaming(), S_OK},
        {"StopStreaming", filter->StopStreaming(), S_OK},
        {"AlterQuality", filter->AlterQuality(quality), S_FALSE},
        {"CheckConnect", filter->CheckConnect(PINDIR_OUTPUT, nullptr), S_OK},
        {"BreakConnect", filter->BreakConnect(PINDIR_INPUT), S_OK},
        {"CompleteConnect", filter->CompleteConnect(PINDIR_INPUT, nullptr), S_OK},
        {"EndOfStream without pins", filter->EndOfStream(), S_OK},
        {"BeginFlush without pins", filter->BeginFlush(), S_OK},
        {"EndFlush without pins", filter->EndFlush(), S_OK},
        {"NewSegment without pins", filter->NewSegment(0, 10, 1.0), S_OK},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.hook;
    // The default returns the size unchanged for either direction and does no range check, as the
    // -5 shows.
    EXPECT_EQ(filter->TranslateBufferSize(PINDIR_INPUT, 1234), 1234);
    EXPECT_EQ(filter->TranslateBufferSize(PINDIR_OUTPUT, -5), -5);
    ALLOCATOR_PROPERTIES untouched{};
    EXPECT_EQ(allocator->GetProperties(&untouched), S_OK);
    EXPECT_EQ(untouched.cbBuffer, 0) << "DecideBufferSize without negotiation leaves the allocator alone";
    // The same structure also went to GetAllocatorRequirements, so the 3 shows that neither hook
    // wrote a buffer count.
    EXPECT_EQ(props.cBuffers, 3);
}

// ---- Receive --------------------------------------------------------------------------------------

enum class Setup { Plain, OtherStream, TransformSFalse, TransformFails, OutputDisabled, Flushing, Stopped };

// One row for Receive: the condition to set up, the result the caller sees, and how many samples
// reached the sink and how many Transform calls were made. The two counts are separate because a
// sample can be delivered without being transformed.
struct ReceiveCase
{
    const char* name;
    Setup setup;
    HRESULT expected;
    long delivered;
    long transforms;
};

class TransformReceive : public ::testing::TestWithParam<ReceiveCase> {};

// Builds a running chain, changes one condition in it and sends a single sample to the input pin.
// The result, the sink's count and the transform's call count together tell a dropped sample from
// a refused one.
TEST_P(TransformReceive, DeliversWhatTheCaseSays)
{
    const ReceiveCase& c = GetParam();
    Rig rig;
    // The Stopped case needs no further setup: it is the rig as constructed, without the Pause.
    if (c.setup != Setup::Stopped) {
        ASSERT_EQ(rig.Pause(), S_OK);
    }
    ComRef<IMediaSample> sample = rig.MakeSample(4);
    switch (c.setup) {
    case Setup::OtherStream: {
        auto sample2 = ComTest::Query<IMediaSample2>(sample.Get(), IID_IMediaSample2);
        // The current record is read first, so that writing it back changes nothing but the stream
        // id.
        AM_SAMPLE2_PROPERTIES props{};
        ASSERT_EQ(sample2->GetProperties(sizeof(props), reinterpret_cast<BYTE*>(&props)), S_OK);
        // Any id other than AM_STREAM_MEDIA marks a sample that does not belong to the media
        // stream. Such a sample skips Transform and is passed to the sink.
        props.dwStreamId = AM_STREAM_CONTROL;
        // The record up to the stream id: the buffer fields behind it are the allocator's.
        ASSERT_EQ(sample2->SetProperties(offsetof(AM_SAMPLE2_PROPERTIES, pMediaType), reinterpret_cast<BYTE*>(&props)),
                  S_OK);
        break;
    }
    // In the DirectShow base class CTransformFilter, S_FALSE from Transform means that the sample
    // is not delivered. Here it is delivered, and Receive returns S_OK, so filters written for
    // that convention behave differently.
    case Setup::TransformSFalse: rig.transform->m_transform = S_FALSE; break;
    case Setup::TransformFails: rig.transform->m_transform = E_ABORT; break;
    // Disabled after Pause, so the chain is already streaming. Receive still reports S_OK, and
    // Transform is not called for a sample that would go nowhere.
    case Setup::OutputDisabled: rig.transform->OutputPin()->SetStreamEnabled(FALSE); break;
    // The flush enters at the transform's input pin, as it would from upstream, and stays open
    // while the sample is received.
    case Setup::Flushing: ASSERT_EQ(rig.transform->GetPin(0)->BeginFlush(), S_OK); break;
    default: break;
    }
    EXPECT_EQ(rig.input->Receive(sample.Get()), c.expected);
    EXPECT_EQ(rig.SinkSamples(), c.delivered);
    EXPECT_EQ(rig.transform->Count("Transform"), c.transforms);
    if (c.setup == Setup::Flushing) {
        // Closes the flush opened in the setup. The count of one begin at the sink is not affected
        // by this.
        rig.transform->GetPin(0)->EndFlush();
        EXPECT_EQ(rig.SinkCounts().beginFlush, 1) << "the flush itself went downstream";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TransformReceive, ::testing::Values(
    ReceiveCase{"a media sample is transformed and delivered", Setup::Plain, S_OK, 1, 1},
    ReceiveCase{"a sample of another stream is delivered as it is", Setup::OtherStream, S_OK, 1, 0},
    ReceiveCase{"S_FALSE of the transform still delivers", Setup::TransformSFalse, S_OK, 1, 1},
    ReceiveCase{"a failing transform delivers nothing", Setup::TransformFails, E_ABORT, 0, 1},
    ReceiveCase{"a disabled output drops the sample", Setup::OutputDisabled, S_OK, 0, 0},
    ReceiveCase{"a sample during a flush is dropped", Setup::Flushing, S_FALSE, 0, 0},
    ReceiveCase{"a sample while stopped is refused", Setup::Stopped, VFW_E_WRONG_STATE, 0, 0}),
    [](const ::testing::TestParamInfo<ReceiveCase>& info) {
        // GoogleTest accepts only letters, digits and underscores in these names. "a failing
        // transform delivers nothing" becomes "a_failing_transform_delivers_nothing". Names must
        // still be unique after the replacement.
        std::string name;
        for (const char* p = info.param.name; *p != '\0'; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST(TransformReceiveProperties, OutputSampleCarriesTheRecordedTimesFlagsAndFrameworkProperties)
{
    Rig rig;
    ASSERT_EQ(rig.Pause(), S_OK);
    // Sample number 7 with 24 bytes of data. The number determines the times, from 7 to 8 sample
    // durations, as well as the sequence number, overrange and scale expected below.
    ComRef<IMediaSample> sample = rig.MakeSample(7, 24);
    ASSERT_EQ(rig.input->Receive(sample.Get()), S_OK);
    VdxTestSampleRecord record{};
    ASSERT_EQ(rig.sinkControl->GetSample(0, &record), S_OK);
    EXPECT_EQ(record.tStart, 7 * kSampleDuration);
    EXPECT_EQ(record.tStop, 8 * kSampleDuration);
    // The mask limits the comparison to three flags, so other bits in the record do not fail the
    // test.
    EXPECT_EQ(record.dwSampleFlags & (AM_SAMPLE_TIMEVALID | AM_SAMPLE_STOPVALID | AM_SAMPLE_SPLICEPOINT),
              static_cast<DWORD>(AM_SAMPLE_TIMEVALID | AM_SAMPLE_STOPVALID | AM_SAMPLE_SPLICEPOINT));
    EXPECT_EQ(record.lActual, 24);
    EXPECT_TRUE(record.bPatternIntact);
    // The sink saw a sample with the framework's own interface, which the property values checked
    // next depend on.
    EXPECT_TRUE(record.bFrameworkSample);
    EXPECT_EQ(record.dwSequenceNumber, VdxTestSequenceNumber(7));
    EXPECT_EQ(record.bOverrange, VdxTestOverrange(7));
    EXPECT_EQ(record.dScale, VdxTestScale(7));
}

// Each check is made with more than one condition failing or with one removed, so the error code
// tells which step came first: the output's connection before the filter's state.
TEST(TransformStreamingCheck, StepsDecideInTheirOrder)
{
    // The last argument leaves the output unconnected, and the rig is not paused. Both conditions
    // would refuse the sample, and VFW_E_NOT_CONNECTED is the one reported.
    Rig unconnected(FALSE, TRUE, false);
    ComRef<IMediaSample> sample = unconnected.MakeSample(0);
    EXPECT_EQ(unconnected.input->Receive(sample.Get()), VFW_E_NOT_CONNECTED) << "stopped and output unconnected";
    EXPECT_EQ(unconnected.transform->GetPin(0)->EndOfStream(), VFW_E_NOT_CONNECTED);

    Rig rig;
    // With the output connected, the stopped state is the next obstacle. The end of stream is
    // refused and must not reach the sink.
    EXPECT_EQ(rig.transform->GetPin(0)->EndOfStream(), VFW_E_WRONG_STATE);
    EXPECT_EQ(rig.SinkCounts().endOfStream, 0);
    ASSERT_EQ(rig.Pause(), S_OK);
    // Switched off after Pause, while the filter is streaming. An end of stream still passes
    // through, so disabling the input is no way to block it.
    rig.transform->InputPin()->SetStreamEnabled(FALSE);
    EXPECT_EQ(rig.transform->InputPin()->CheckStreaming(), S_OK) << "the stream-enabled flag is not looked at";
    EXPECT_EQ(rig.transform->GetPin(0)->EndOfStream(), S_OK);
    EXPECT_EQ(rig.SinkCounts().endOfStream, 1);
}

// ---- Stop and Pause --------------------------------------------------------------------------------

TEST(TransformState, PauseStartsAndStopStopsStreamingOnce)
{
    Rig rig;
    ASSERT_EQ(rig.Pause(), S_OK);
    EXPECT_EQ(rig.transform->Count("StartStreaming"), 1);
    ASSERT_EQ(rig.transform->Run(0), S_OK);
    // Pause is reached from two sides: from Stopped it starts streaming, from Running it must not
    // start it again.
    ASSERT_EQ(rig.transform->Pause(), S_OK);
    EXPECT_EQ(rig.transform->Count("StartStreaming"), 1) << "not again from Running";
    ASSERT_EQ(rig.transform->Stop(), S_OK);
    EXPECT_EQ(rig.transform->Count("StopStreaming"), 1);
    ASSERT_EQ(rig.transform->Stop(), S_OK);
    EXPECT_EQ(rig.transform->Count("StopStreaming"), 1) << "Stop on a stopped filter does nothing";
}

TEST(TransformState, FailuresOfStartAndStopStreamingKeepTheState)
{
    Rig rig;
    // Makes the rig's StartStreaming hook fail. Pause has to return that same error and leave the
    // filter stopped, so the caller can simply try again, as happens below.
    rig.transform->m_startStreaming = E_ABORT;
    EXPECT_EQ(rig.transform->Pause(), E_ABORT);
    FILTER_STATE state{};
    rig.transform->GetState(0, &state);
    EXPECT_EQ(state, State_Stopped);
    rig.transform->m_startStreaming = S_OK;
    ASSERT_EQ(rig.transform->Pause(), S_OK);
    // The opposite direction: when StopStreaming fails, Stop returns the error and the filter
    // stays paused rather than ending up half stopped.
    rig.transform->m_stopStreaming = E_ABORT;
    EXPECT_EQ(rig.transform->Stop(), E_ABORT);
    rig.transform->GetState(0, &state);
    EXPECT_EQ(state, State_Paused);
    // Lets a later Stop of this filter succeed again.
    rig.transform->m_stopStreaming = S_OK;
}

TEST(TransformState, PauseWithoutInputSendsOneEndOfStreamPerStop)
{
    // The output needs a connected input to connect; the input is disconnected afterwards.
    Rig rig;
    // Both ends are disconnected, the source's and the transform's. The output's connection to the
    // sink stays, since the end of stream has to travel over it.
    ASSERT_EQ(rig.sourceOut->Disconnect(), S_OK);
    ASSERT_EQ(rig.transform->GetPin(0)->Disconnect(), S_OK);
    ASSERT_EQ(rig.sink->Pause(), S_OK);
    struct Step { const char* action; long endOfStreams; };
    // The numbers are running totals. Pause from Stopped sends the first one; Run, Pause from
    // Running and Stop leave it at 1; after that Stop the next Pause sends another, which makes 2.
    const Step steps[] = {{"Pause", 1}, {"Run", 1}, {"Pause", 1}, {"Stop", 1}, {"Pause", 2}};
    for (const Step& step : steps) {
        std::string action = step.action;
        const HRESULT hr = action == "Pause" ? rig.transform->Pause()
                           : action == "Run" ? rig.transform->Run(0)
                                             : rig.transform->Stop();
        EXPECT_EQ(hr, S_OK) << action;
        EXPECT_EQ(rig.SinkCounts().endOfStream, step.endOfStreams) << "after " << action;
    }
    // Without an input there is nothing to stream, so none of the three Pause calls reached
    // StartStreaming.
    EXPECT_EQ(rig.transform->Count("StartStreaming"), 0);
}

// ---- Buffer negotiation --------------------------------------------------------------------------

// An allocator that grants less than asked: one buffer fewer, or smaller buffers, or a smaller alignment.
class CStingyAllocator final : public IMemAllocator
{
public:
    // The index selects the property to cut: 0 the buffer count, 1 the buffer size, 2 the
    // alignment. A negative value grants the request in full.
    explicit CStingyAllocator(int field) : m_field(field) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        *ppv = riid == IID_IUnknown || riid == IID_IMemAllocator ? this : nullptr;
        return *ppv != nullptr ? S_OK : E_NOINTERFACE;
    }
    // Constant counts, because the allocator is a local variable of the test and must not delete
    // itself.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP SetProperties(ALLOCATOR_PROPERTIES* pRequest, ALLOCATOR_PROPERTIES* pActual) override
    {
        // The request is kept before anything is reduced, so a test can check what was asked
        // separately from what was granted.
        m_asked = *pRequest;
        *pActual = *pRequest;
        // The order here gives m_field its meaning. With field 0 and a request for 3 buffers, the
        // caller is granted 2.
        LONG* fields[] = {&pActual->cBuffers, &pActual->cbBuffer, &pActual->cbAlign};
        if (m_field >= 0)
            --*fields[m_field];
        // Success is reported even when less was granted, as IMemAllocator allows. The caller can
        // notice the difference only by comparing pActual with its request.
        return S_OK;
    }
    STDMETHODIMP GetProperties(ALLOCATOR_PROPERTIES*) override { return E_NOTIMPL; }
    STDMETHODIMP Commit() override { return S_OK; }
    STDMETHODIMP Decommit() override { return S_OK; }
    STDMETHODIMP GetBuffer(IMediaSample**, REFERENCE_TIME*, REFERENCE_TIME*, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP ReleaseBuffer(IMediaSample*) override { return S_OK; }

    ALLOCATOR_PROPERTIES m_asked{};

private:
    int m_field;
};

// Runs DecideBufferSize against an allocator that grants everything and three that each fall short
// in one property. A success code from SetProperties is not enough; every shortfall must end in
// E_FAIL.
TEST(TransformAllocator, DecideBufferSizeAsksForTheInputSizeAndRefusesLess)
{
    Rig rig(FALSE, TRUE, false);
    ALLOCATOR_PROPERTIES inputProps{};
    // The input's negotiated buffer size is the yardstick: each request starts with a size of 0,
    // and the allocator must be asked for this one.
    ASSERT_EQ(rig.transform->InputPin()->PeekAllocator()->GetProperties(&inputProps), S_OK);
    struct Case { const char* name; int stingyField; ALLOCATOR_PROPERTIES request; HRESULT expected; };
    const Case cases[] = {
        {"all granted", -1, {0, 0, 1, 0}, S_OK},
        {"one buffer fewer", 0, {3, 0, 1, 0}, E_FAIL},
        {"smaller buffers", 1, {1, 0, 1, 0}, E_FAIL},
        {"smaller alignment", 2, {1, 0, 8, 0}, E_FAIL},
    };
    for (const Case& c : cases) {
        CStingyAllocator allocator(c.stingyField);
        // A copy, because the callee gets a pointer it can write through, while the checks below
        // need the original numbers.
        ALLOCATOR_PROPERTIES request = c.request;
        EXPECT_EQ(rig.transform->DecideBufferSize(&allocator, &request), c.expected) << c.name;
        EXPECT_EQ(allocator.m_asked.cbBuffer, inputProps.cbBuffer) << c.name;
        // A count of 0 is raised to 1 before asking, and a larger count is kept: the first case
        // asks for 1 buffer, the second for 3.
        EXPECT_EQ(allocator.m_asked.cBuffers, std::max(1L, c.request.cBuffers)) << c.name;
    }
}

TEST(TransformAllocator, RequirementsComeFromDownstreamOnlyWhenNegotiating)
{
    Rig off(FALSE, FALSE);
    // Four distinct values, so that a write to the structure could be noticed afterwards.
    ALLOCATOR_PROPERTIES props = {5, 6, 7, 8};
    EXPECT_EQ(off.input->GetAllocatorRequirements(&props), E_NOTIMPL);
    Rig on(FALSE, TRUE);
    // The framework sink states no requirement of its own: the call's result comes back as it is.
    EXPECT_EQ(on.input->GetAllocatorRequirements(&props), E_NOTIMPL);
    EXPECT_EQ(props.cBuffers, 5) << "nothing written";
}

// The output's buffers must have the same size as the input's. An input allocator of another size
// therefore leads to a reconnection request on the output pin.
TEST(TransformAllocator, AMismatchingInputAllocatorAsksTheOutputToReconnect)
{
    Rig rig(FALSE, TRUE);
    ALLOCATOR_PROPERTIES output{};
    ASSERT_EQ(rig.transform->OutputPin()->PeekAllocator()->GetProperties(&output), S_OK);
    // Both allocators have one buffer, so the size is what separates them: equal to the output's
    // here, one byte more in the next line.
    ComRef<IMemAllocator> same = ComTest::CreateAllocator(1, output.cbBuffer);
    ComRef<IMemAllocator> other = ComTest::CreateAllocator(1, output.cbBuffer + 1);
    EXPECT_EQ(rig.transform->NotifyAllocator(same.Get(), FALSE), S_OK);
    // Outside a graph the reconnection request fails: that shows it was made.
    EXPECT_EQ(rig.transform->NotifyAllocator(other.Get(), FALSE), E_NOINTERFACE);
    // The failed request still counts as made, so the repeated mismatch returns S_OK without a
    // second attempt.
    EXPECT_EQ(rig.transform->NotifyAllocator(other.Get(), FALSE), S_OK) << "asked once";
    same->Decommit();
    other->Decommit();
}

// With shared types both connections have to use one media type. After one side completes, a
// difference makes the filter ask the opposite pin to reconnect; without sharing, the types may
// differ.
TEST(TransformConnection, SharedTypesThatDifferAskTheOtherPinToReconnect)
{
    Rig rig(TRUE, FALSE);
    EXPECT_EQ(rig.transform->CompleteConnect(PINDIR_INPUT, nullptr), S_OK) << "equal types";
    CMediaType other;
    MakeDshowTestType(&other, MEDIASUBTYPE_DshowTestA, kSourceFormatA);
    // Sets the type on the pin directly and bypasses a connection, which makes the two sides
    // differ while both stay connected.
    ASSERT_EQ(rig.transform->OutputPin()->SetMediaType(&other), S_OK);
    // The error is that of a reconnection request made outside a graph, so here it proves that the
    // request was made.
    EXPECT_EQ(rig.transform->CompleteConnect(PINDIR_INPUT, nullptr), E_NOINTERFACE) << "output asked to reconnect";
    EXPECT_EQ(rig.transform->CompleteConnect(PINDIR_OUTPUT, nullptr), E_NOINTERFACE) << "input asked to reconnect";
    // The same difference in types, but with sharing off: no request is made and the result is
    // S_OK.
    Rig unshared(FALSE, FALSE);
    ASSERT_EQ(unshared.transform->OutputPin()->SetMediaType(&other), S_OK);
    EXPECT_EQ(unshared.transform->CompleteConnect(PINDIR_INPUT, nullptr), S_OK);
}

// ---- The pins' own rules ----------------------------------------------------------------------------

TEST(TransformOutputPin, WaitsForTheInputAndPassesSeekingAndQualityUpstream)
{
    // The input pin stays unconnected for the whole test, and every result below follows from
    // that.
    DefaultFilter filter;
    CVorlTransformOutputPin* pOutput = static_cast<CVorlTransformOutputPin*>(filter->GetPin(1));
    ComRef<IBaseFilter> sink = MakeFilter(CreateVdxTestSink);
    EXPECT_EQ(pOutput->Connect(PinOf(sink.Get(), 0).Get(), nullptr), E_FAIL);
    CMediaType mt;
    // VFW_S_NO_MORE_ITEMS is a success code. A caller that tests with SUCCEEDED alone would take
    // the untouched type for a valid one.
    EXPECT_EQ(pOutput->GetMediaType(0, &mt), VFW_S_NO_MORE_ITEMS);
    // Asked directly, the check answers E_UNEXPECTED, whereas Connect above reports E_FAIL to its
    // caller.
    EXPECT_EQ(pOutput->CheckConnect(PinOf(sink.Get(), 0).Get()), E_UNEXPECTED);

    ComRef<IMediaSeeking> seeking;
    ComRef<IMediaPosition> position;
    ASSERT_EQ(static_cast<IPin*>(pOutput)->QueryInterface(IID_IMediaSeeking, seeking.OutVoid()), S_OK);
    ASSERT_EQ(static_cast<IPin*>(pOutput)->QueryInterface(IID_IMediaPosition, position.OutVoid()), S_OK);
    ComRef<IPin> back;
    // Asking the seeking interface for IPin succeeds, so its QueryInterface leads back to the pin,
    // as COM requires of interfaces of one object.
    EXPECT_EQ(seeking->QueryInterface(IID_IPin, back.OutVoid()), S_OK) << "the pass-through belongs to the pin";
    LONGLONG duration = 0;
    EXPECT_EQ(seeking->GetDuration(&duration), VFW_E_NOT_CONNECTED) << "passed upstream, where nothing is";
}

// The filter's AlterQuality hook decides where a quality message ends. The default hook answers
// S_FALSE, which leaves the message to the upstream pin.
TEST(TransformOutputPin, QualityGoesUpstreamOnlyWhenTheFilterLeavesIt)
{
    Rig rig;
    Quality quality{};
    auto control = ComTest::Query<IQualityControl>(static_cast<IPin*>(rig.transform->GetPin(1)), IID_IQualityControl);
    // The framework source's output pin answers E_NOTIMPL: that shows the message reached it.
    EXPECT_EQ(control->Notify(nullptr, quality), E_NOTIMPL);
    // From here on the hook gives a verdict of its own. Success and failure alike go back to the
    // sender unchanged, and the E_NOTIMPL from upstream no longer appears.
    rig.transform->m_alterQuality = S_OK;
    EXPECT_EQ(control->Notify(nullptr, quality), S_OK);
    rig.transform->m_alterQuality = E_ABORT;
    EXPECT_EQ(control->Notify(nullptr, quality), E_ABORT);
}

// A type is first put to the filter's input check and then to its transform check. SetMediaType
// must also report the filter's refusal, whatever state the filter is in.
TEST(TransformInputPin, TypeChecksGoThroughTheFilter)
{
    Rig rig;
    CMediaType mt;
    MakeDshowTestType(&mt, MEDIASUBTYPE_DshowTestB, kSourceFormatB);
    CVorlTransformInputPin* pInput = rig.transform->InputPin();
    struct Case { const char* name; HRESULT checkInput; HRESULT checkTransform; HRESULT expected; };
    // Every answer other than S_OK becomes S_FALSE: the hook's E_FAIL is not handed on, and its
    // S_FALSE does not count as acceptance.
    const Case cases[] = {
        {"accepted", S_OK, S_OK, S_OK},
        {"input type refused by a failure", E_FAIL, S_OK, S_FALSE},
        {"input type's other success", S_FALSE, S_OK, S_FALSE},
        {"transform refused", S_OK, E_FAIL, S_FALSE},
    };
    for (const Case& c : cases) {
        rig.transform->m_checkInputType = c.checkInput;
        rig.transform->m_checkTransform = c.checkTransform;
        EXPECT_EQ(pInput->CheckMediaType(&mt), c.expected) << c.name;
    }
    // m_checkTransform is not reset and keeps the E_FAIL of the last case. SetMediaType below
    // succeeds all the same.
    rig.transform->m_checkInputType = S_OK;
    ASSERT_EQ(rig.Pause(), S_OK);
    // Connecting the rig and the cases above have already recorded calls, so the counts below need
    // an empty list.
    rig.transform->m_calls.clear();
    EXPECT_EQ(pInput->SetMediaType(&mt), S_OK) << "not stopped: the pin keeps its type, the filter hears";
    EXPECT_EQ(rig.transform->Count("CheckInputType"), 1);
    EXPECT_EQ(rig.transform->Count("SetMediaType(in)"), 1);
    rig.transform->m_setInputType = VFW_E_TYPE_NOT_ACCEPTED;
    EXPECT_EQ(pInput->SetMediaType(&mt), VFW_E_TYPE_NOT_ACCEPTED) << "a type the filter cannot take is reported";
    ASSERT_EQ(rig.Stop(), S_OK);
    EXPECT_EQ(pInput->SetMediaType(&mt), VFW_E_TYPE_NOT_ACCEPTED) << "also while stopped";
}

// What the streaming thread hands the input pin reaches the filter with the streaming lock held, so
// that a stop or a pause, which take it, never run in the middle of it.
TEST(TransformInputPin, SamplesAndTheEndOfStreamReachTheFilterUnderTheStreamingLock)
{
    struct Case { const char* name; HRESULT (*call)(Rig&); const char* hook; };
    const Case cases[] = {
        {"a sample", [](Rig& r) { ComRef<IMediaSample> s = r.MakeSample(0); return r.input->Receive(s.Get()); },
         "Transform"},
        {"the end of stream", [](Rig& r) { return r.transform->GetPin(0)->EndOfStream(); }, "EndOfStream"},
    };
    for (const Case& c : cases) {
        Rig rig;
        ASSERT_EQ(rig.Pause(), S_OK) << c.name;
        EXPECT_EQ(c.call(rig), S_OK) << c.name;
        EXPECT_EQ(rig.transform->Count(c.hook), 1) << c.name;
        EXPECT_EQ(rig.transform->m_underStreamingLock, std::vector<std::string>{c.hook}) << c.name;
    }
}

// With the output unconnected there is nowhere to send a flush. That is no error: both calls
// return S_OK and the sink counts nothing.
TEST(TransformInputPin, FlushWithoutOutputIsNotPassedOn)
{
    Rig rig(FALSE, TRUE, false);
    EXPECT_EQ(rig.transform->GetPin(0)->BeginFlush(), S_OK);
    EXPECT_EQ(rig.transform->GetPin(0)->EndFlush(), S_OK);
    EXPECT_EQ(rig.SinkCounts().beginFlush, 0);
}

// Follows one number through a connection: 42 set on the source pin's object turns up in the
// object of the transform's output pin, although that pin itself is not connected.
TEST(TransformAttachment, TheOutputPinsObjectFollowsTheInputs)
{
    ComRef<IBaseFilter> source = MakeFilter(CreateVdxTestSource);
    auto sourcePin = ComTest::Query<IVDxPin>(PinOf(source.Get(), 0).Get(), IID_IVDxPin);
    ComRef<IUnknown> sourceObject;
    ASSERT_EQ(sourcePin->GetAttachment(sourceObject.Out()), S_OK);
    // The code must be set before Connect, because the content is taken over while the input
    // connects.
    ComTest::Query<IVDxObject>(sourceObject.Get(), IID_IVDxObject)->SetCode(42);
    DefaultFilter filter;
    CMediaType mt;
    MakeDshowTestType(&mt, MEDIASUBTYPE_DshowTestB, kSourceFormatB);
    ASSERT_EQ(PinOf(source.Get(), 0)->Connect(filter->GetPin(0), &mt), S_OK);
    ComRef<IUnknown> outputObject;
    ASSERT_EQ(filter->OutputPin()->GetAttachment(outputObject.Out()), S_OK);
    // Checked together with the 42 below: the content is passed along while each pin keeps a
    // separate object. A later change to one object is therefore not a change to the other.
    EXPECT_NE(outputObject.Get(), sourceObject.Get()) << "the output pin keeps its own object";
    LONG code = 0;
    ComTest::Query<IVDxObject>(outputObject.Get(), IID_IVDxObject)->GetCode(&code);
    EXPECT_EQ(code, 42);
    // Both ends are disconnected before the filters are released, because a connected pin holds a
    // reference to its peer.
    PinOf(source.Get(), 0)->Disconnect();
    filter->GetPin(0)->Disconnect();
}

} // namespace
} // namespace TransformTest
