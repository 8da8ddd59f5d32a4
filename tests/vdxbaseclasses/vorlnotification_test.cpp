// The base filter's notification messages, received by a real window on a thread of its own.
#include "tests/vdxbaseclasses/frameworkfixture.h"

namespace FrameworkTest {
namespace {

using Messages = std::vector<ReceivedMessage>;

// Besides the contents, this checks that every message was handled on the window's own thread.
void ExpectMessages(const Messages& got, const std::vector<std::pair<UINT, LPARAM>>& expected,
                    DWORD windowThread, const char* name)
{
    // Must come first, since the loop uses one index for both lists. It leaves only this helper,
    // so the calling test goes on with its next case.
    ASSERT_EQ(got.size(), expected.size()) << name;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].message, expected[i].first) << name << " #" << i;
        EXPECT_EQ(got[i].lParam, expected[i].second) << name << " #" << i;
        EXPECT_EQ(got[i].wParam, 0u) << name << " #" << i;
        EXPECT_EQ(got[i].threadId, windowThread) << name << " #" << i;
    }
}

struct NotifyCase
{
    const char* name;
    int inputs;
    FILTER_STATE state;
    bool window;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*act)(CTestFilter&);
    std::vector<std::pair<UINT, LPARAM>> expected;
};

constexpr UINT S = CMessageWindow::kState;
constexpr UINT C = CMessageWindow::kConnection;
constexpr UINT D = CMessageWindow::kDataChange;

TEST(BaseFilterNotification, MessagesAreSentToTheWindowWhenWindowAndNumberAreSet)
{
    // A state message carries TRUE for stopped and FALSE otherwise. Setting a number already sends
    // one message, which is why the pause from stopped expects two. A pause from running adds
    // none, as the filter was not stopped before either. The rows that assign a member directly
    // avoid the setter's message, so only the event's own is expected.
    const NotifyCase cases[] = {
        {"state message while stopped", 1, State_Stopped, true,
         [](CTestFilter& f) { f.SetStateMessage(S); }, {{S, TRUE}}},
        {"state message while paused", 1, State_Paused, true,
         [](CTestFilter& f) { f.SetStateMessage(S); }, {{S, FALSE}}},
        {"state message without a window is kept for later", 1, State_Stopped, false,
         [](CTestFilter& f) { f.SetStateMessage(S); }, {}},
        {"state message number 0", 1, State_Stopped, true, [](CTestFilter& f) { f.SetStateMessage(0); }, {}},
        {"connection message with an unconnected pin 0", 1, State_Stopped, true,
         [](CTestFilter& f) { f.SetConnectionMessage(C); }, {{C, FALSE}}},
        {"connection message without pins", 0, State_Stopped, true,
         [](CTestFilter& f) { f.SetConnectionMessage(C); }, {}},
        {"data-change message", 1, State_Stopped, true, [](CTestFilter& f) { f.SetDataChangeMessage(D); }, {{D, 0}}},
        {"data-change message without pins", 0, State_Stopped, true,
         [](CTestFilter& f) { f.SetDataChangeMessage(D); }, {}},
        {"pause from stopped", 1, State_Stopped, true,
         [](CTestFilter& f) { f.SetStateMessage(S); f.Pause(); }, {{S, TRUE}, {S, 0}}},
        {"pause from running", 1, State_Running, true,
         [](CTestFilter& f) { f.SetStateMessage(S); f.Pause(); }, {{S, FALSE}}},
        {"stop", 1, State_Paused, true,
         [](CTestFilter& f) { f.SetStateMessage(S); f.Stop(); }, {{S, FALSE}, {S, TRUE}}},
        {"pin changed", 1, State_Stopped, true,
         [](CTestFilter& f) { f.SetDataChangeMessage(D); f.OnPinChanged(f.Input(0)); }, {{D, 0}, {D, 0}}},
        {"output preroll changed", 1, State_Stopped, true,
         [](CTestFilter& f) { f.m_dataChangeMessage = D; f.OnOutputPrerollChanged(nullptr, 0); }, {{D, 0}}},
        {"disconnecting an unconnected pin", 1, State_Stopped, true,
         [](CTestFilter& f) { f.m_connectionMessage = C; EXPECT_EQ(f.Input(0)->Disconnect(), S_FALSE); }, {{C, 0}}},
    };
    for (const NotifyCase& c : cases) {
        // Declared before the filter and so destroyed after it: the filter never outlives the
        // window it notifies.
        CMessageWindow window;
        ASSERT_NE(window.Handle(), nullptr);
        Owned<CTestFilter> filter;
        for (int i = 0; i < c.inputs; ++i)
            filter->AddInputPin();
        // State and window are set while no message number is, so they send nothing and the list
        // holds only what the action caused.
        filter->SetState(c.state);
        if (c.window)
            filter->SetNotifyWindow(window.Handle());
        c.act(*filter.p);
        ExpectMessages(window.Take(), c.expected, window.ThreadId(), c.name);
        // Comes after Take, so a message sent by this change is not compared.
        filter->SetState(State_Stopped);
    }
}

TEST(BaseFilterNotification, SettingTheWindowSendsTheStateMessageAtOnce)
{
    CMessageWindow window;
    Owned<CTestFilter> filter;
    // With no window yet, the number is only stored. Setting the window then sends the single
    // message expected, with TRUE because the filter is stopped.
    filter->SetStateMessage(S);
    filter->SetNotifyWindow(window.Handle());
    ExpectMessages(window.Take(), {{S, TRUE}}, window.ThreadId(), "window after number");
}

} // namespace
} // namespace FrameworkTest
