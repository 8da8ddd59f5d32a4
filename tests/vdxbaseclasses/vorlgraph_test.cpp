// Framework pins connected to each other, directly and through filters that are no framework filters:
// the connection rules, the allocator chosen, and the attachment, flag and preroll count that travel.
#include "tests/vdxbaseclasses/frameworkfixture.h"

#include "tests/components/vdxframework/comtest.h"

namespace FrameworkTest {
namespace {

// Disconnect ends only the side it is called on, so both pins need the call to let go of each
// other.
void Unlink(IPin* pOutput, IPin* pInput)
{
    pInput->Disconnect();
    pOutput->Disconnect();
}

struct Framework
{
    Owned<CTestFilter> filter;
    Framework(int inputs, int outputs)
    {
        for (int i = 0; i < inputs; ++i)
            filter->AddInputPin();
        for (int i = 0; i < outputs; ++i)
            filter->AddOutputPin();
    }
};

TEST(Connection, AnInputPinConnectsBehindAFrameworkPinOnly)
{
    Framework source(0, 1);
    Framework sink(1, 0);
    Owned<CRelayFilter> foreignSource(false, 1);
    // No framework pin lies upstream of this relay, so the input refuses and must be left
    // unconnected.
    EXPECT_EQ(ConnectPins(foreignSource->Output(0), sink.filter->Input(0)), E_FAIL);
    EXPECT_FALSE(sink.filter->Input(0)->IsConnected());

    Owned<CRelayFilter> relay(true, 1);
    // The upstream side has to be connected first: the sink's input looks through the relay for a
    // framework pin at the moment it is connected.
    ASSERT_EQ(ConnectPins(source.filter->Output(0), relay->Input()), S_OK);
    EXPECT_EQ(ConnectPins(relay->Output(0), sink.filter->Input(0)), S_OK);
    // The framework output pin made its own allocator: the relay offered the platform's.
    ComRef<IVDxMemAllocator> framework;
    EXPECT_EQ(source.filter->Output(0)->Allocator()->QueryInterface(IID_IVDxMemAllocator, framework.OutVoid()), S_OK);
    EXPECT_EQ(source.filter->Output(0)->m_seenRequest.cbAlign, 1);
    Unlink(relay->Output(0), sink.filter->Input(0));
    Unlink(source.filter->Output(0), relay->Input());
}

TEST(Connection, AnInputPinBehindAnUnconnectedInputIsNotConnected)
{
    Framework sink(1, 0);
    Owned<CRelayFilter> relay(true, 1);
    // The search starts at the relay's input, which has no peer to go on to. That is told apart
    // from a chain that ends without a framework pin, which gives E_FAIL above.
    EXPECT_EQ(sink.filter->Input(0)->FindUpstreamVDxPin(relay->Input()), VFW_E_NOT_CONNECTED);
}

TEST(Connection, DirectConnectionCarriesAttachmentFlagAndMessages)
{
    CMessageWindow window;
    Framework source(0, 1);
    Framework sink(1, 0);
    // Only the sink gets a window, so each message counted below is the sink's.
    sink.filter->SetNotifyWindow(window.Handle());
    sink.filter->m_connectionMessage = CMessageWindow::kConnection;
    // Set before connecting, so the object the sink receives is one already in use at the source.
    source.filter->Output(0)->AttachmentMethod04(7);   // SetCode on the source's object
    ASSERT_EQ(ConnectPins(source.filter->Output(0), sink.filter->Input(0)), S_OK);
    EXPECT_EQ(sink.filter->Input(0)->Attachment(), source.filter->Output(0)->Attachment());
    EXPECT_TRUE(sink.filter->Input(0)->IsStreamEnabled());
    // The framework input pin's own allocator is a framework allocator: the output took it.
    EXPECT_EQ(source.filter->Output(0)->Allocator(), sink.filter->Input(0)->Allocator());
    auto messages = window.Take();
    ASSERT_EQ(messages.size(), 1u);   // NotifyAllocator
    // lParam is 1 when the connection is made and 0 when it is ended, as checked below.
    EXPECT_EQ(messages[0].lParam, 1);

    // The input drops attachment and allocator on its own Disconnect, before the output's side is
    // ended.
    EXPECT_EQ(sink.filter->Input(0)->Disconnect(), S_OK);
    EXPECT_EQ(sink.filter->Input(0)->Attachment(), nullptr);
    EXPECT_EQ(sink.filter->Input(0)->Allocator(), nullptr);
    messages = window.Take();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].lParam, 0);
    source.filter->Output(0)->Disconnect();
}

TEST(Connection, TheDownstreamPinIsNotifiedOfTheFrameworkAllocatorInsteadOfItsOwn)
{
    Framework source(0, 1);
    Owned<CRelayFilter> relay(true, 1);
    auto* relayInput = static_cast<CBaseInputPin*>(relay->GetPin(0));
    ComRef<IMemAllocator> own;
    // Asking now makes the pin create its own allocator, which gives something to compare with.
    // After the connection the same call returns the allocator the pin was notified of.
    ASSERT_EQ(relayInput->GetAllocator(own.Out()), S_OK);   // the platform's, before the connection
    ASSERT_EQ(ConnectPins(source.filter->Output(0), relay->Input()), S_OK);
    ComRef<IMemAllocator> notified;
    relayInput->GetAllocator(notified.Out());
    EXPECT_NE(notified.Get(), own.Get());
    EXPECT_EQ(notified.Get(), source.filter->Output(0)->Allocator());
    Unlink(source.filter->Output(0), relay->Input());
}

TEST(Connection, AFailingBufferDecisionFailsTheConnectionAndLeavesNoAllocator)
{
    Framework source(0, 1);
    Framework sink(1, 0);
    // The output's buffer decision fails late in the connection, so what was already set on both
    // pins has to be undone, and the decision's own code is returned.
    source.filter->Output(0)->m_decideResult = E_INVALIDARG;
    EXPECT_EQ(ConnectPins(source.filter->Output(0), sink.filter->Input(0)), E_INVALIDARG);
    EXPECT_EQ(source.filter->Output(0)->Allocator(), nullptr);
    EXPECT_FALSE(sink.filter->Input(0)->IsConnected());
}

// Source A → relay X (no framework filter) with two outputs → framework inputs B1 and B2.
struct SplitGraph
{
    Framework a{0, 1};
    Owned<CRelayFilter> x{true, 2};
    Framework b1{1, 0};
    Framework b2{1, 0};
    SplitGraph()
    {
        // A to X comes first: B1 and B2 accept X only when a framework pin is found behind it.
        EXPECT_EQ(ConnectPins(a.filter->Output(0), x->Input()), S_OK);
        EXPECT_EQ(ConnectPins(x->Output(0), b1.filter->Input(0)), S_OK);
        EXPECT_EQ(ConnectPins(x->Output(1), b2.filter->Input(0)), S_OK);
    }
    // The body runs before the members are destroyed, so all the pins are still there to be
    // disconnected; connected pins hold references on each other.
    ~SplitGraph()
    {
        Unlink(x->Output(0), b1.filter->Input(0));
        Unlink(x->Output(1), b2.filter->Input(0));
        Unlink(a.filter->Output(0), x->Input());
    }
};

TEST(PinFlow, PrerollCountsTravelUpstreamThroughAForeignFilterAndTheLargestWins)
{
    SplitGraph g;
    // B2 has not set a count yet, so 7 is the largest and reaches A through X.
    EXPECT_EQ(g.b1.filter->Input(0)->SetPreroll(7), S_OK);
    DWORD preroll = 0;
    g.a.filter->Output(0)->GetPreroll(&preroll);
    EXPECT_EQ(preroll, 7u);
    // Larger than a signed 32-bit number can hold, so a signed comparison would prefer 7.
    g.b2.filter->Input(0)->SetPreroll(4000000000u);
    g.b1.filter->Input(0)->SetPreroll(7);   // the last push is not the largest
    // Asks for a fresh comparison of all branches; the 7 pushed last must not replace the larger
    // count.
    EXPECT_EQ(g.a.filter->Output(0)->UpdatePreroll(), S_OK);
    g.a.filter->Output(0)->GetPreroll(&preroll);
    EXPECT_EQ(preroll, 4000000000u);
}

// Both branches share the source's very object, not copies of it, and X takes no part in passing
// on the flag.
TEST(PinFlow, AttachmentAndFlagTravelDownstreamToEveryBranch)
{
    SplitGraph g;
    EXPECT_EQ(g.b1.filter->Input(0)->Attachment(), g.a.filter->Output(0)->Attachment());
    EXPECT_EQ(g.b2.filter->Input(0)->Attachment(), g.a.filter->Output(0)->Attachment());
    EXPECT_EQ(g.a.filter->Output(0)->SetStreamEnabled(FALSE), S_OK);
    EXPECT_FALSE(g.b1.filter->Input(0)->IsStreamEnabled());
    EXPECT_FALSE(g.b2.filter->Input(0)->IsStreamEnabled());
    EXPECT_EQ(g.a.filter->Output(0)->SetStreamEnabled(TRUE), S_OK);
    EXPECT_TRUE(g.b2.filter->Input(0)->IsStreamEnabled());
}

// A leads through X to Y, whose two outputs go to the two inputs of B. Downstream the walk finds
// both inputs, in the order of Y's outputs; upstream from either it finds the single output of A.
TEST(PinFlow, TheWalkCollectsOnePinPerBranchThroughTwoForeignFilters)
{
    Framework a(0, 1);
    Owned<CRelayFilter> x(true, 1);
    Owned<CRelayFilter> y(true, 2);
    Framework b(2, 0);
    ASSERT_EQ(ConnectPins(a.filter->Output(0), x->Input()), S_OK);
    ASSERT_EQ(ConnectPins(x->Output(0), y->Input()), S_OK);
    ASSERT_EQ(ConnectPins(y->Output(0), b.filter->Input(0)), S_OK);
    ASSERT_EQ(ConnectPins(y->Output(1), b.filter->Input(1)), S_OK);
    CVorlInterfaceList found;
    EXPECT_EQ(CVorlBaseFilter::WalkConnectedVDxPins(PINDIR_OUTPUT, a.filter->Output(0), IID_IVDxPin, found), S_OK);
    ASSERT_EQ(found.Count(), 2u);
    EXPECT_EQ(found.At<IVDxPin>(0), static_cast<IVDxPin*>(b.filter->Input(0)));
    EXPECT_EQ(found.At<IVDxPin>(1), static_cast<IVDxPin*>(b.filter->Input(1)));
    // Emptied between walks, so that each count is of one walk only.
    found.Clear();
    EXPECT_EQ(CVorlBaseFilter::WalkConnectedVDxPins(PINDIR_INPUT, b.filter->Input(1), IID_IVDxPin, found), S_OK);
    ASSERT_EQ(found.Count(), 1u);
    EXPECT_EQ(found.At<IVDxPin>(0), static_cast<IVDxPin*>(a.filter->Output(0)));
    found.Clear();
    // The direction must be that of the starting pin; an output given with PINDIR_INPUT is refused
    // and the list stays empty.
    EXPECT_EQ(CVorlBaseFilter::WalkConnectedVDxPins(PINDIR_INPUT, a.filter->Output(0), IID_IVDxPin, found),
              E_INVALIDARG);
    EXPECT_EQ(found.Count(), 0u);
    Unlink(y->Output(0), b.filter->Input(0));
    Unlink(y->Output(1), b.filter->Input(1));
    Unlink(x->Output(0), y->Input());
    Unlink(a.filter->Output(0), x->Input());
}

TEST(PinFlow, ADisconnectedOutputForgetsItsPrerollWithoutTellingTheFilter)
{
    Framework a(1, 1);
    Framework b(1, 0);
    ASSERT_EQ(ConnectPins(a.filter->Output(0), b.filter->Input(0)), S_OK);
    b.filter->Input(0)->SetPreroll(500);
    DWORD preroll = 0;
    // The 500 went from B's input to A's output and through the filter on to A's input.
    a.filter->Input(0)->GetPreroll(&preroll);
    EXPECT_EQ(preroll, 500u);
    b.filter->Input(0)->Disconnect();
    EXPECT_EQ(a.filter->Output(0)->Disconnect(), S_OK);
    a.filter->Output(0)->GetPreroll(&preroll);
    EXPECT_EQ(preroll, 0u);
    // The output is back at 0, but the filter was not told, so its input keeps the 500 until the
    // next change is passed on.
    a.filter->Input(0)->GetPreroll(&preroll);
    EXPECT_EQ(preroll, 500u);
}

} // namespace
} // namespace FrameworkTest
