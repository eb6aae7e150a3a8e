// The window manager: the modal stack with its clocks, closing by name or id, deferred
// destruction, and message delivery.
#include <gtest/gtest.h>

#include "core/foundation/tclock.h"
#include "core/foundation/telapsedtime.h"
#include "core/script/tluamessagewrapper.h"
#include "core/script/tmessage.h"
#include "tests/support/guisupport.h"
#include "tests/support/logsupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Remembers the last suspension state it was told, which lets a test see whether covering a modal
// reaches the windows inside it.
class TSuspendProbe : public TWindow {
public:
    // The base method is not called, so the notice has no effect here beyond the flag.
    void SetAnimationSuspended(bool suspended) override { mSuspended = suspended; }
    bool mSuspended = false;
};

} // namespace

using WindowManagerTest = TGuiTest;

TEST_F(WindowManagerTest, PushingCoversTheOldTopAndPopModalsUntilUncoversIt)
{
    auto* probe = new TSuspendProbe();
    mScreen->AddChild(probe, true);
    // Pause returns whether the clock was already paused, and pauses it as a side effect. Checking
    // a running clock therefore stops it, and the Resume after it restores the state the push is
    // meant to change.
    EXPECT_FALSE(mScreen->GetClock()->Pause()); // it was running
    mScreen->GetClock()->Resume();

    TModalWindow* dialog = Push("dialog", {0, 0, 0, 0});
    EXPECT_EQ(mManager->GetTopModal(), dialog);
    EXPECT_EQ(dialog->GetParent(), mScreen);
    // A pushed modal becomes a child of the modal it covers and goes to the front of its child
    // list.
    EXPECT_EQ(mScreen->GetChildren().front(), dialog);
    EXPECT_EQ(dialog->GetRect(), TRect(0, 0, 1024, 768)); // 0 wide: the parent's size
    EXPECT_EQ(mManager->GetFocus(), dialog);
    EXPECT_TRUE(probe->mSuspended);
    EXPECT_TRUE(mScreen->GetClock()->Pause()); // already paused

    TModalWindow* second = Push("second", {10, 10, 50, 50});
    // The parent is the previous top and not the screen, so the stacked modals form a chain in the
    // window tree.
    EXPECT_EQ(second->GetParent(), dialog);
    // The named modal is popped as well: second and dialog both go, which leaves the screen on
    // top.
    mManager->PopModalsUntil("dialog");
    EXPECT_EQ(mManager->GetTopModal(), mScreen);
    EXPECT_EQ(mManager->GetFocus(), mScreen);
    EXPECT_FALSE(probe->mSuspended);
    EXPECT_FALSE(mScreen->GetClock()->Pause()); // resumed
}

TEST_F(WindowManagerTest, PopModalLeavesTheUncoveredClockPaused)
{
    Push("dialog", {0, 0, 100, 100});
    mManager->PopModal();
    EXPECT_EQ(mManager->GetTopModal(), mScreen);
    // True means that the clock was still paused. A plain PopModal does not restart the uncovered
    // modal's clock, whereas PopModalsUntil does.
    EXPECT_TRUE(mScreen->GetClock()->Pause());
}

TEST_F(WindowManagerTest, PopModalsUntilMatchesNamesAndIdTexts)
{
    struct TCase {
        const char* target; // "id:second" names the id text of the second modal
        size_t remaining;   // modals left on the stack, the screen included
    };
    // The stack starts with four entries: screen, first, second, third. Popping until "second"
    // removes third and second and leaves 2. A name that matches nothing, or an empty one, must
    // remove nothing, so 4 remain.
    const TCase cases[] = {{"third", 3}, {"second", 2}, {"id:second", 2}, {"first", 1}, {"nobody", 4}, {"", 4}};
    for (const TCase& c : cases) {
        Push("first", {0, 0, 10, 10});
        TModalWindow* second = Push("second", {0, 0, 10, 10});
        Push("third", {0, 0, 10, 10});
        const std::string target = c.target;
        // The id is known only once the modal exists, so the marker text in the table is exchanged
        // for it here.
        mManager->PopModalsUntil(target == "id:second" ? second->GetID() : TString(c.target));
        EXPECT_EQ(mManager->GetModals().size(), c.remaining) << c.target;
        // Pops whatever the case left above the screen, then destroys it, so the next case starts
        // with one entry again.
        while (mManager->GetTopModal() != mScreen)
            mManager->PopModal();
        mManager->DestroyPendingWindows();
    }
}

// A stacked modal destroyed like any window, queued or deleted at once, leaves the stack with
// the modals above it; the manager never calls into it again.
TEST_F(WindowManagerTest, AStackedModalThatIsDestroyedLeavesTheStackWithTheModalsAboveIt)
{
    for (const bool queued : {true, false}) {
        SCOPED_TRACE(queued ? "queued" : "deleted");
        TModalWindow* first = Push("first", {0, 0, 10, 10});
        TModalWindow* second = Push("second", {0, 0, 10, 10});
        // The handles expire with their windows, which lets the test ask about destruction without
        // touching a pointer that may be dead.
        auto firstAlive = first->GetAliveHandle();
        auto secondAlive = second->GetAliveHandle();
        if (queued)
            mManager->SafeDestroyWindow(first);
        else
            delete first;
        // The stack is correct at once, even if the window is merely queued. Second leaves too,
        // because it was pushed over first and is therefore its child.
        EXPECT_EQ(mManager->GetModals(), (std::list<TModalWindow*>{mScreen}));
        EXPECT_EQ(mManager->GetFocus(), mScreen);
        EXPECT_FALSE(mScreen->GetClock()->Pause()); // uncovered: running again
        mManager->DestroyPendingWindows();
        EXPECT_TRUE(firstAlive.expired());
        EXPECT_TRUE(secondAlive.expired());
        // One more round of updates and messages makes the manager walk its stack and queue after
        // the windows are gone.
        mManager->Update();
        mManager->ProcessMessages();
    }
}

TEST_F(WindowManagerTest, AWindowQueuedTwiceIsWarnedAboutAndDestroyedOnce)
{
    TProbeWindow* window = Make("twice", {0, 0, 10, 10});
    // The window is taken out of the tree first, so the manager's queue alone decides when it is
    // destroyed.
    mScreen->RemoveChild(window);
    auto alive = window->GetAliveHandle();
    TLogCapture log;
    mManager->SafeDestroyWindow(window);
    mManager->SafeDestroyWindow(window);
    EXPECT_EQ(log.Matching("Warning:: Calling SafeDestroyWindow twice on the same window[").size(), 1u);
    // Queuing leaves the window alive; it goes when the pending windows are destroyed, and the
    // double entry must not delete it twice.
    EXPECT_FALSE(alive.expired());
    mManager->DestroyPendingWindows();
    EXPECT_TRUE(alive.expired());
}

TEST_F(WindowManagerTest, MessagesToWindowsGoingAwayLoseTheirTarget)
{
    TModalWindow* dialog = Push("dialog", {0, 0, 100, 100});
    TProbeWindow* focus = Make("focus", {0, 0, 10, 10}, dialog);
    focus->mTakeMessages = true;
    // The dialog's focus window is where a message ends up when its target is gone, so it is set
    // to accept what it gets.
    dialog->SetFocusWindow(focus);
    TProbeWindow* doomed = Make("doomed", {0, 0, 10, 10}, dialog);
    TProbeWindow* child = Make("child", {0, 0, 5, 5}, doomed);
    // The two messages cover both orders: this one is queued while its target is in the tree, the
    // other after the target's parent has been queued for destruction.
    mManager->PostMessage(new TMessage(TMessage::kGeneric, "before", child));
    dialog->RemoveChild(doomed);
    mManager->SafeDestroyWindow(doomed);
    mManager->PostMessage(new TMessage(TMessage::kGeneric, "after", child));
    // Destroying before processing means that both messages would hold a dead pointer unless their
    // target had been dropped.
    mManager->DestroyPendingWindows();
    mJournal.clear();
    mManager->ProcessMessages();
    // Neither message is lost, and they keep the order in which they were posted. The number in a
    // journal entry is the message type, 0 for kGeneric.
    EXPECT_EQ(mJournal, (std::vector<std::string>{"focus:msg 0 before", "focus:msg 0 after"}));
}

TEST_F(WindowManagerTest, DeliveryClimbsToTheModalThenItsFocusWindowThenTheScript)
{
    TWindowScript* script = new TWindowScript();
    mManager->SetScript(script); // the task list owns it
    TModalWindow* dialog = Push("dialog", {0, 0, 100, 100});
    // None of the three probes is set to take messages, so each notes the offer and passes it on,
    // which makes the whole route visible.
    TProbeWindow* focus = Make("focus", {0, 0, 10, 10}, dialog);
    dialog->SetFocusWindow(focus);
    TProbeWindow* outer = Make("outer", {0, 0, 50, 50}, dialog);
    TProbeWindow* inner = Make("inner", {0, 0, 10, 10}, outer);
    mJournal.clear();
    mManager->PostMessage(new TMessage(TMessage::kUserMessageBase, "m", inner));
    mManager->ProcessMessages();
    // The climb runs from inner to outer to the dialog, which is no probe and leaves no entry, and
    // then to the dialog's focus window.
    EXPECT_EQ(mJournal, (std::vector<std::string>{"inner:msg 1000 m", "outer:msg 1000 m", "focus:msg 1000 m"}));
    // Not waiting for messages: the script keeps it for its message loop.
    script->DoLuaString("gQueued = #gMessageQueue .. ' ' .. gMessageQueue[1].name");
    EXPECT_EQ(script->GetGlobalString("gQueued"), "1 m");

    // Untargeted: from the manager's focus window, which is the dialog's focus window.
    mJournal.clear();
    mManager->PostMessage(new TMessage(TMessage::kGeneric, "u", nullptr));
    mManager->ProcessMessages();
    // The focus window appears twice: once as the starting point in place of a target, and once
    // more when the climb has reached the dialog and its focus window gets its turn.
    EXPECT_EQ(mJournal, (std::vector<std::string>{"focus:msg 0 u", "focus:msg 0 u"}));
}

TEST_F(WindowManagerTest, WithoutAScriptAnUnhandledMessageIsLoggedAndDropped)
{
    TLogCapture log;
    // With neither a target nor a script nobody accepts the message, so the manager has to log and
    // drop it.
    mManager->PostMessage(new TMessage(TMessage::kGeneric, "lost", nullptr));
    mManager->ProcessMessages();
    EXPECT_EQ(log.Matching("TWindowManager::OnScriptMessage dumps message[").size(), 1u);
    EXPECT_TRUE(log.Contains("without processing [no script]"));
}

TEST_F(WindowManagerTest, MessagesPostedDuringDeliveryArriveInTheSamePass)
{
    TProbeWindow* window = Make("w", {0, 0, 10, 10});
    window->mTakeMessages = true;
    // The second message is posted from inside the first one's delivery, so the pass has to go on
    // until the queue is empty and not stop at the messages it started with.
    window->mDuring = [&] { mManager->PostMessage(new TMessage(TMessage::kGeneric, "second", window)); };
    mManager->PostMessage(new TMessage(TMessage::kGeneric, "first", window));
    mManager->ProcessMessages();
    EXPECT_EQ(mJournal, (std::vector<std::string>{"w:msg 0 first", "w:msg 0 second"}));
    EXPECT_EQ(mManager->GetQueuedMessageCount(), 0u);
}

TEST_F(WindowManagerTest, QuitNowEndsThroughTheQuitLinkAndStopsThePass)
{
    TProbeWindow* window = Make("w", {0, 0, 10, 10});
    window->mTakeMessages = true;
    mManager->PostMessage(new TMessage(TMessage::kQuitNow, "", nullptr));
    mManager->PostMessage(new TMessage(TMessage::kGeneric, "late", window));
    // Update returns true once the quit message has been handled. The pass ends there, so the
    // message behind it stays in the queue and its window never sees it.
    EXPECT_TRUE(mManager->Update());
    EXPECT_EQ(mQuits, 1);
    EXPECT_TRUE(mJournal.empty());
    EXPECT_EQ(mManager->GetQueuedMessageCount(), 1u);
}

TEST_F(WindowManagerTest, ADestroyedModalPostsModalClosedWithItsIdText)
{
    TModalWindow* dialog = Push("dialog", {0, 0, 10, 10});
    // The id has to be read while the dialog exists, since the message is compared with it after
    // the destruction.
    const TString id = dialog->GetID();
    TProbeWindow* catcher = Make("catcher", {0, 0, 10, 10});
    catcher->mTakeMessages = true;
    mManager->PopModal();
    // The closing message reaches the top modal's focus window. It is set after the pop, when the
    // screen is on top again.
    mScreen->SetFocusWindow(catcher);
    mManager->DestroyPendingWindows();
    mManager->ProcessMessages();
    // The message comes from the destruction and not from the pop. Only the last entry is
    // compared, so earlier ones do not matter.
    EXPECT_EQ(mJournal.back(), std::string("catcher:msg 6 ") + id.CStr());
}

TEST_F(WindowManagerTest, CloseWindowMessagesPopByNameAndHttpNamesOpenOnlyWebAddresses)
{
    struct TCase {
        const char* name;
        const char* opened; // empty: nothing
    };
    const TCase cases[] = {
        {"http=https://example.org/a", "https://example.org/a"},
        {"http=http://example.org", "http://example.org"},
        {"http=", ""},
        {"http=file:///etc/passwd", ""},
        {"http=calc.exe", ""},
    };
    TModalWindow* dialog = Push("dialog", {0, 0, 10, 10});
    for (const TCase& c : cases) {
        mShellOpens.clear();
        // The message lives on the stack because it goes straight to OnMessage and not through the
        // manager's queue.
        TMessage message(TMessage::kGeneric, c.name, nullptr);
        EXPECT_TRUE(dialog->OnMessage(&message)) << c.name;
        // The first character tells whether an address is expected: an empty text stands for an
        // empty list, not for a list with one empty string.
        EXPECT_EQ(mShellOpens, *c.opened ? std::vector<std::string>{c.opened} : std::vector<std::string>{}) << c.name;
    }
    // A close message without a name is declined, so the dialog is still there for the named one
    // that follows.
    TMessage anonymous(TMessage::kCloseWindow, "", nullptr);
    EXPECT_FALSE(dialog->OnMessage(&anonymous));
    TMessage close(TMessage::kCloseWindow, "dialog", nullptr);
    EXPECT_TRUE(dialog->OnMessage(&close));
    EXPECT_EQ(mManager->GetTopModal(), mScreen);
}

TEST_F(WindowManagerTest, ClearModalsDestroysEveryModalTheScreenIncluded)
{
    TModalWindow* dialog = Push("dialog", {0, 0, 10, 10});
    auto screenAlive = mScreen->GetAliveHandle();
    auto dialogAlive = dialog->GetAliveHandle();
    auto* overlay = new TWindow();
    mManager->AddOverlayWindow(overlay);
    auto overlayAlive = overlay->GetAliveHandle();
    mManager->ClearModals();
    EXPECT_TRUE(screenAlive.expired());
    EXPECT_TRUE(dialogAlive.expired());
    EXPECT_TRUE(overlayAlive.expired());
    EXPECT_EQ(mManager->GetScreen(), nullptr);
    // A destroyed modal posts a closing message, yet none may be left in the queue once every
    // modal is gone.
    EXPECT_EQ(mManager->GetQueuedMessageCount(), 0u);
}

TEST_F(WindowManagerTest, TheScriptGetsTheWindowTypesAndTheTopModalOnlySwitch)
{
    TWindowScript* script = new TWindowScript();
    mManager->SetScript(script);
    EXPECT_EQ(script->FindWindowType("Window"), &TWindow::Create);
    EXPECT_NE(script->FindWindowType("Bitmap"), nullptr);
    // The script's parent stack holds the top modal, so new windows go there. Pushing the dialog
    // below replaces the screen in it.
    EXPECT_EQ(script->GetParentStack(), std::vector<TWindow*>{mScreen});
    EXPECT_TRUE(script->CallBoolFunction("SetTopModalOnly", true));
    EXPECT_TRUE(mManager->IsTopModalOnly());
    TModalWindow* dialog = Push("dialog", {0, 0, 10, 10});
    EXPECT_EQ(script->GetParentStack(), std::vector<TWindow*>{dialog});
    mManager->RunScriptWithParent(mScreen, "MakeDialog {}");
    // The given parent applies just while the text runs; afterwards the dialog is the parent
    // again.
    EXPECT_EQ(script->GetParentStack(), std::vector<TWindow*>{dialog});
}

TEST_F(WindowManagerTest, AnimationsRunInTheModalTaskListOnItsClock)
{
    struct TCounter : TWindow {
        // Returning true asks for another step. The first two calls return true and the third
        // false, which ends the animation.
        bool Animate() override { return ++mSteps < 3; }
        int mSteps = 0;
    };
    int32_t now = 1000;
    SetElapsedTimeSource([&] { return now; });
    auto* counter = new TCounter();
    mScreen->AddChild(counter, true);
    counter->StartAnimation(10);
    // Five rounds of 10 would allow five steps at an interval of 10, so stopping at 3 shows that
    // the false result was obeyed.
    for (int i = 0; i < 5; ++i) {
        now += 10;
        mManager->Update();
    }
    EXPECT_EQ(counter->mSteps, 3);
    EXPECT_EQ(counter->GetAnimation() != nullptr, true); // a new task after the old one ended
    // Outside a window tree there is no modal whose task list could run an animation, so the call
    // logs and returns null.
    TWindow detached;
    TLogCapture log;
    EXPECT_EQ(detached.GetAnimation(), nullptr);
    EXPECT_TRUE(log.Contains("[TWindow::GetAnimation]"));
    // The time source refers to the local variable now, so it has to be removed before the test
    // returns.
    SetElapsedTimeSource(nullptr);
}

TEST_F(WindowManagerTest, AModalsFocusWindowIsOfferedTheMessageALuaObjectCarries)
{
    TDescriptionState lua;
    // The message has to be on the Lua stack before the wrapper is made, because the wrapper takes
    // it from there.
    PushMessage(lua.State(), new TMessage(TMessage::kGeneric, "carried", nullptr));
    auto* wrapper = new TLuaMessageWrapper(lua.State());
    TModalWindow* dialog = Push("dialog", {0, 0, 100, 100});
    TProbeWindow* focus = Make("focus", {0, 0, 10, 10}, dialog);
    focus->mTakeMessages = true;
    dialog->SetFocusWindow(focus);
    TProbeWindow* sender = Make("sender", {0, 0, 10, 10}, dialog);
    // The wrapper gets a name of its own so that the journal tells the two apart: the target is
    // offered the wrapper, the dialog's focus window the message inside it.
    wrapper->SetName("wrapper");
    wrapper->SetTarget(sender);
    mJournal.clear();
    mManager->PostMessage(wrapper);
    mManager->ProcessMessages();
    EXPECT_EQ(mJournal, (std::vector<std::string>{"sender:msg 0 wrapper", "focus:msg 0 carried"}));
}
