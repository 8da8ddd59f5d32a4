// The framework output pin: its state, activation with and without a queue, delivery while disabled,
// flushes passed on once, and its IVDxPin methods.
#include "tests/vdxbaseclasses/frameworkfixture.h"

#include "tests/components/vdxframework/comtest.h"

namespace FrameworkTest {
namespace {

// A framework output pin connected to a framework input pin of another filter.
struct Link
{
    Owned<CTestFilter> source;
    Owned<CTestFilter> sink;
    CTestOutputPin* out;
    CTestInputPin* in;
    // The pins must exist before Output(0) and Input(0) can hand them out. A failed connection is
    // recorded by EXPECT_EQ, but the constructor still completes, so a test body runs on with
    // unconnected pins.
    Link()
    {
        source->AddOutputPin();
        sink->AddInputPin();
        out = source->Output(0);
        in = sink->Input(0);
        EXPECT_EQ(ConnectPins(out, in), S_OK);
    }
    // A DirectShow pin refuses Disconnect while its filter is active, so both filters stop first.
    // IPin::Disconnect clears one end of a connection, which is why both pins get the call.
    ~Link()
    {
        source->Stop();
        sink->Stop();
        in->Disconnect();
        out->Disconnect();
    }
};

TEST(OutputPin, ANewPinIsEnabledWithAnAttachmentAndNoPreroll)
{
    Owned<CTestFilter> filter;
    filter->AddOutputPin();
    CTestOutputPin* pin = filter->Output(0);
    EXPECT_TRUE(pin->IsStreamEnabled());
    EXPECT_NE(pin->Attachment(), nullptr);
    // Starts at 1 so that the 0 expected below has to come from GetPreroll.
    DWORD preroll = 1;
    pin->GetPreroll(&preroll);
    EXPECT_EQ(preroll, 0u);
    EXPECT_EQ(pin->SetAttachment(nullptr), E_POINTER);
    EXPECT_EQ(pin->Notify(nullptr, Quality{}), E_NOTIMPL);
    // Without a connection the two deliveries differ: end of stream reports success, a new segment
    // reports the missing connection.
    EXPECT_EQ(pin->DeliverEndOfStream(), S_OK);
    EXPECT_EQ(pin->DeliverNewSegment(0, 1, 1.0), VFW_E_NOT_CONNECTED);
    EXPECT_EQ(pin->SetStreamEnabled(FALSE), S_OK);   // unconnected: no walk
    BOOL enabled = TRUE;
    pin->GetStreamEnabled(&enabled);
    EXPECT_FALSE(enabled);
}

TEST(OutputPin, SetAttachmentCopiesTheContentIntoThePinsOwnObject)
{
    Owned<CTestFilter> filter;
    filter->AddOutputPin();
    CTestOutputPin* pin = filter->Output(0);
    // A borrowed pointer, kept to show below that SetAttachment does not swap the pin's object.
    IUnknown* own = pin->Attachment();
    ComRef<IVDxObject> other = ComTest::Create<IVDxObject>(CLSID_VDxPinAttachment, IID_IVDxObject);
    other->SetCode(99);
    EXPECT_EQ(pin->SetAttachment(other.Get()), S_OK);
    EXPECT_EQ(pin->Attachment(), own);
    LONG code = 0;
    // Slot 3 is the first one after IUnknown's three methods. The call overwrites own with a
    // counted reference, hence the Release that follows.
    EXPECT_EQ(ComTest::CallAt(static_cast<IVDxPin*>(pin), 3, &own), S_OK);   // GetAttachment
    own->Release();
    // The code is read through the pin, not through other: 99 here together with the unchanged
    // pointer above shows that the content was copied.
    pin->AttachmentMethod03(&code);
    EXPECT_EQ(code, 99);
    EXPECT_EQ(pin->SetAttachmentA(123), S_OK);
    LONG_PTR value = 0;
    pin->AttachmentMethod15(&value);
    EXPECT_EQ(value, 123);
}

TEST(OutputPin, ADisabledPinCommitsNothingAndDropsSamples)
{
    Link l;
    l.out->SetStreamEnabled(FALSE);
    EXPECT_FALSE(l.in->IsStreamEnabled());   // the flag travelled downstream
    l.sink->Pause();
    EXPECT_EQ(l.source->Pause(), S_OK);
    ComRef<IMediaSample> sample;
    EXPECT_EQ(l.out->GetDeliveryBuffer(sample.Out(), nullptr, nullptr, 0), VFW_E_NOT_COMMITTED);
    // The pin hands out no buffer while disabled, so a sample of an unrelated allocator is needed
    // to reach Deliver, which reports a dropped sample as S_OK.
    ComRef<IMemAllocator> other = ComTest::CreateAllocator(1, 8);
    ASSERT_EQ(other->GetBuffer(sample.Out(), nullptr, nullptr, 0), S_OK);
    EXPECT_EQ(l.out->Deliver(sample.Get()), S_OK);
}

TEST(OutputPin, AnEnabledPinCommitsAndDeliversWithAndWithoutAQueue)
{
    for (BOOL queue : {FALSE, TRUE}) {
        // A new pair for each round, so the choice about the queue is made before the filters are
        // paused.
        Link l;
        l.out->SetUseOutputQueue(queue);
        l.in->SetStreamEnabled(TRUE);
        ASSERT_EQ(l.sink->Pause(), S_OK);
        ASSERT_EQ(l.source->Pause(), S_OK);
        EXPECT_EQ(l.out->Queue() != nullptr, queue == TRUE);
        ComRef<IMediaSample> sample;
        ASSERT_EQ(l.out->GetDeliveryBuffer(sample.Out(), nullptr, nullptr, 0), S_OK);
        EXPECT_EQ(l.out->Deliver(sample.Get()), S_OK);
        EXPECT_EQ(l.source->Stop(), S_OK);
        // Holds in both rounds: with the queue in use, Stop has removed it.
        EXPECT_EQ(l.out->Queue(), nullptr);
    }
}

TEST(OutputPin, FlushesArePassedOnOnce)
{
    Link l;
    ASSERT_EQ(l.sink->Pause(), S_OK);
    l.in->SetStreamEnabled(TRUE);
    EXPECT_EQ(l.out->DeliverEndFlush(), S_OK);   // nothing to end
    EXPECT_EQ(l.out->DeliverBeginFlush(), S_OK);
    // S_FALSE is the sign of a pin in a flush, S_OK of one that is streaming. The downstream pin's
    // state therefore shows whether a begin reached it.
    EXPECT_EQ(l.in->CheckStreaming(), S_FALSE);
    // Ending the flush here bypasses the output pin, which still counts its own flush as open. Had
    // the second begin been passed on, CheckStreaming would be S_FALSE again.
    l.in->EndFlush();                            // the downstream pin leaves the flush on its own
    EXPECT_EQ(l.out->DeliverBeginFlush(), S_OK); // a second begin is not passed on
    EXPECT_EQ(l.in->CheckStreaming(), S_OK);
    EXPECT_EQ(l.out->DeliverEndFlush(), S_OK);
    EXPECT_EQ(l.out->DeliverBeginFlush(), S_OK); // after the end, the next begin is passed on
    EXPECT_EQ(l.in->CheckStreaming(), S_FALSE);
    l.out->DeliverEndFlush();
}

TEST(OutputPin, AReconnectIsRequestedOnceUntilTheNextConnect)
{
    Owned<CTestFilter> filter;
    filter->AddOutputPin();
    CTestOutputPin* pin = filter->Output(0);
    CMediaType mt;
    MakeTestType(&mt);
    EXPECT_EQ(pin->RequestReconnect(&mt), E_NOINTERFACE);   // outside a graph
    // The first request failed, yet it counts as made: the second returns S_OK without trying
    // again.
    EXPECT_EQ(pin->RequestReconnect(&mt), S_OK);
    Owned<CRelayFilter> foreign(false, 1);
    pin->Connect(foreign->Output(0), &mt);                  // refused (two outputs), but it re-arms
    EXPECT_EQ(pin->RequestReconnect(&mt), E_NOINTERFACE);
}

} // namespace
} // namespace FrameworkTest
