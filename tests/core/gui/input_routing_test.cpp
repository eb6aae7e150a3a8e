// Input routing through the window manager: hit boxes, focus on press, the window beneath,
// tracked windows, keys, hot keys and the kPressAnyKey messages.
#include <gtest/gtest.h>

#include "core/foundation/tkeycodes.h"
#include "core/script/tmessage.h"
#include "tests/support/guisupport.h"
#include "tests/support/logsupport.h"

using namespace LF50;
using namespace WispTest;

using InputRoutingTest = TGuiTest;

namespace {

// The messages the script has queued since the last call, as "type name;" each.
std::string TakeQueued(TWindowScript* script)
{
    // The queue is emptied in the same chunk that reads it, so a second call returns only what was
    // posted in between. One release that nobody handles reads "4 mouse:up;".
    script->DoLuaString(
        "gSeen = '' for _, m in ipairs(gMessageQueue) do gSeen = gSeen .. m.type .. ' ' .. m.name .. ';' "
        "end gMessageQueue = {}");
    return script->GetGlobalString("gSeen").CStr();
}

} // namespace

// The button is 20 pixels wide, from 100 to 120, and its hit box grows by 11 on either side.
// Columns 89 to 130 hit, which is 42 of them, while 88 and 131 miss. The rows follow the same
// numbers.
TEST_F(InputRoutingTest, SmallWindowsAreHitTested42PixelsWideAndHigh)
{
    TProbeWindow* button = Make("button", {100, 100, 120, 120});
    struct TCase {
        int32_t x, y;
        bool hit;
    };
    const TCase cases[] = {{90, 105, true},   {89, 105, true}, {88, 105, false}, {130, 105, true},
                           {131, 105, false}, {110, 89, true}, {110, 88, false}, {110, 130, true}};
    for (const TCase& c : cases)
        EXPECT_EQ(mScreen->ChildAtPoint(TPoint(c.x, c.y)) == button, c.hit) << c.x << "," << c.y;
    // A disabled window is passed over even at its centre, so the point falls through to the
    // screen behind it.
    button->ModifyFlags(TWindow::kFlagEnabled, false);
    EXPECT_EQ(mScreen->ChildAtPoint(TPoint(110, 110)), mScreen);
}

TEST_F(InputRoutingTest, AWindowUsedBeforeItsBaseInitIsReportedOnce)
{
    TProbeWindow* window = Make("early", {0, 0, 10, 10});
    // Make returns a window that is already initialised, so both flags are put back by hand to
    // imitate a class that skipped its base calls. Two lookups follow, and each message may appear
    // in the log once.
    window->ModifyFlags(TWindow::kFlagNeedsInit | TWindow::kFlagNeedsPostInit, true);
    TLogCapture log;
    window->ChildAtPoint(TPoint(1, 1));
    window->ChildAtPoint(TPoint(1, 1));
    EXPECT_EQ(log.Matching("being used before TWindow::Init() was called in the base class").size(), 1u);
    EXPECT_EQ(log.Matching("being used before TWindow::PostChildrenInit() was called").size(), 1u);
}

// Parent, "below" and "top" share the origin (100, 100), so the press at (120, 130) is (20, 30) in
// all three. "deep" starts 10 pixels further in and sees (10, 20). "top" was made last and lies in
// front, so it is asked first. Next come "below" with its child ahead of it, and the parent last.
TEST_F(InputRoutingTest, ADeclinedPressGoesToTheWindowBeneathBeforeTheParent)
{
    TProbeWindow* parent = Make("parent", {100, 100, 400, 400});
    TProbeWindow* below = Make("below", {0, 0, 200, 200}, parent);
    Make("deep", {10, 10, 60, 60}, below);
    Make("top", {0, 0, 100, 100}, parent);
    Event(kEventButtonDown, 120, 130);
    EXPECT_EQ(mJournal,
              (std::vector<std::string>{"top:down@20,30", "deep:down@10,20", "below:down@20,30", "parent:down@20,30"}));
    // The hover stays with the frontmost window under the pointer, even though that window
    // declined the press.
    EXPECT_EQ(mManager->GetHover(), parent->FindByName("top"));
}

// "part" does not accept the focus, so after it declines the press the search climbs to "field".
// Gaining the focus uses up the press, which is why "field" gets no down event the first time. On
// the second press the focus does not change and "field" receives it.
TEST_F(InputRoutingTest, APressMovesTheFocusToTheNearestFocusableWindowAndCountsAsHandled)
{
    TProbeWindow* field = Make("field", {0, 0, 200, 50});
    field->AllowFocus();
    TProbeWindow* part = Make("part", {0, 0, 100, 50}, field);
    Event(kEventButtonDown, 10, 10);
    EXPECT_EQ(mJournal, (std::vector<std::string>{"part:down@10,10", "field:focus"}));
    EXPECT_EQ(mManager->GetFocus(), field);
    mJournal.clear();
    Event(kEventButtonDown, 10, 10); // the focus stays: passed on as usual
    EXPECT_EQ(mJournal, (std::vector<std::string>{"part:down@10,10", "field:down@10,10"}));
    (void)part;
}

TEST_F(InputRoutingTest, KeysGoToTheFocusAndDeclinedPressesBecomePressAnyKey)
{
    TWindowScript* script = new TWindowScript();
    mManager->SetScript(script);
    TProbeWindow* field = Make("field", {0, 0, 10, 10});
    struct TCase {
        int32_t code;
        const char* name;
    };
    // Keys with a name are posted as "key:" and that name, while the others are posted as "raw:"
    // and the character itself. Escape belongs to the raw group and arrives as the character 0x1b.
    const TCase cases[] = {
        {kKeyEscape, "raw:\x1b"}, {kKeyF1, "key:F1"}, {kKeyUp, "key:Up"}, {'A', "raw:A"}, {kKeyDelete, "key:Delete"}};
    mManager->SetFocus(field);
    for (const TCase& c : cases) {
        Event(kEventKeyDown, 0, 0, c.code);
        EXPECT_EQ(TakeQueued(script), std::string("4 ") + c.name + ";") << c.name;
    }
    // Once the focused window takes the key, nothing may be left over to post.
    field->mTakeKeys = true;
    Event(kEventKeyDown, 0, 0, 'B');
    EXPECT_EQ(TakeQueued(script), "");

    mManager->SetFocus(nullptr); // no focus: the top modal gets it and nothing is posted
    Event(kEventKeyDown, 0, 0, 'C');
    EXPECT_EQ(TakeQueued(script), "");
}

TEST_F(InputRoutingTest, AnUnhandledReleasePostsMouseUp)
{
    TWindowScript* script = new TWindowScript();
    mManager->SetScript(script);
    TProbeWindow* window = Make("w", {0, 0, 100, 100});
    Event(kEventLeftButtonUp, 10, 10);
    EXPECT_EQ(TakeQueued(script), "4 mouse:up;");
    // The same release at the same point, but now handled by the window, so no message follows.
    window->mTakeUp = true;
    Event(kEventLeftButtonUp, 10, 10);
    EXPECT_EQ(TakeQueued(script), "");
}

// Pointer positions reach a window in its own coordinates: (350, 350) is (250, 250) for the slider
// at 100 and (50, 50) for the window at 300. A tracked window receives them even when they lie
// outside its rectangle.
TEST_F(InputRoutingTest, TrackedWindowsGetPointerEventsFirstAndLeaveWhenOutside)
{
    TProbeWindow* slider = Make("slider", {100, 100, 200, 200});
    TProbeWindow* other = Make("other", {300, 300, 400, 400});
    slider->SetMouseTracking(true);
    Event(kEventMouseMove, 350, 350); // outside: leave, still tracked, so it gets the move
    EXPECT_EQ(mJournal, (std::vector<std::string>{"slider:leave", "slider:move@250,250", "other:move@50,50"}));
    mJournal.clear();
    // The slider now gives up tracking from inside its leave handler, so the walk has to look at
    // the tracking state again before it sends the move.
    slider->mUntrackOnLeave = true;
    Event(kEventMouseMove, 350, 350); // it untracks itself: only the window under the point
    EXPECT_EQ(mJournal, (std::vector<std::string>{"slider:leave", "other:move@50,50"}));
    mJournal.clear();
    slider->SetMouseTracking(true);
    slider->mTakeMove = true;
    Event(kEventMouseMove, 150, 150); // inside and handled: routing ends
    EXPECT_EQ(mJournal, (std::vector<std::string>{"slider:move@50,50"}));
    mJournal.clear();
    // This event ends in a leave for the tracked window alone. "other" is not tracked and hears
    // nothing.
    Event(kEventMouseLeave);
    EXPECT_EQ(mJournal, (std::vector<std::string>{"slider:leave"}));
    (void)other;
}

// Each part changes the window structure from inside a handler, through the mDuring callback,
// while the manager is still walking over its windows. The walk must neither touch a window that
// is gone nor carry on under a modal that has just been pushed.
TEST_F(InputRoutingTest, HandlersMayPushPopOrDestroyDuringTheWalks)
{
    TProbeWindow* a = Make("a", {0, 0, 10, 10});
    TProbeWindow* b = Make("b", {0, 0, 10, 10});
    TProbeWindow* c = Make("c", {0, 0, 10, 10});
    for (TProbeWindow* w : {a, b, c})
        w->SetMouseTracking(true);
    // a destroys b (not yet visited) during the leave walk.
    a->mDuring = [&] {
        // Taking b out of the tree and queueing it is not enough for this case. Running the
        // pending destruction here deletes b while the walk is still under way, and c must get its
        // leave all the same.
        mScreen->RemoveChild(b);
        mManager->SafeDestroyWindow(b);
        mManager->DestroyPendingWindows();
    };
    Event(kEventMouseLeave);
    EXPECT_EQ(mJournal, (std::vector<std::string>{"a:leave", "c:leave"}));

    // c pushes a modal during the pointer walk: the walk ends there.
    mJournal.clear();
    TModalWindow* pushed = nullptr;
    // This replaces the earlier callback, whose b no longer exists. The pointer at (500, 500) lies
    // outside a, so a's leave runs it.
    a->mDuring = [&] { pushed = Push("pushed", {0, 0, 50, 50}); };
    Event(kEventMouseMove, 500, 500);
    EXPECT_EQ(mJournal.front(), "a:leave");
    EXPECT_EQ(mManager->GetTopModal(), pushed);

    // A window of the top modal pops it while handling a press.
    mJournal.clear();
    // "closer" lives inside the modal that it pops, so the modal leaves the stack while one of its
    // own children is still handling the press.
    TProbeWindow* closer = Make("closer", {0, 0, 50, 50}, pushed);
    closer->mDuring = [&] { mManager->PopModal(); };
    Event(kEventButtonDown, 5, 5);
    EXPECT_EQ(mManager->GetTopModal(), mScreen);
    // Nothing is compared after this press. It only has to run through now that the popped modal
    // is off the stack.
    Event(kEventButtonDown, 5, 5);
}

TEST_F(InputRoutingTest, HotKeysAreCanonicalAndSwallowTheirCharacter)
{
    struct TCase {
        const char* written;
        const char* canonical;
    };
    // Modifiers come out in the fixed order shift, ctrl, alt, however they were written, and
    // "control" becomes "ctrl". A single letter is raised to upper case, while key names such as
    // F4 and Escape go to lower case. The "@" forms stay as they are.
    const TCase cases[] = {{"Ctrl-Shift-s", "shift-ctrl-S"},
                           {"control-x", "ctrl-X"},
                           {"ALT-F4", "alt-f4"},
                           {"@", "@"},
                           {"@1", "@1"},
                           {"Escape", "escape"},
                           {"shift-alt-ctrl-q", "shift-ctrl-alt-Q"}};
    for (const TCase& c : cases)
        EXPECT_EQ(std::string(TModalWindow::ParseHotKey(c.written).CStr()), c.canonical) << c.written;

    TProbeWindow* field = Make("field", {0, 0, 10, 10});
    mManager->SetFocus(nullptr);
    mScreen->AddHotKey("Ctrl-Shift-s", "save");
    mScreen->AddHotKey("@1", "one");
    mScreen->AddHotKey("@A", "upper");
    struct TPress {
        int32_t code;
        int32_t modifiers;
        bool handled;
    };
    // The modifiers have to match exactly: S with shift alone does not fire the key registered
    // with shift and ctrl. "@1" fires on a plain 1, but "@A" does not fire on A without modifiers.
    for (const TPress& p : {TPress{'S', kModifierShift | kModifierControl, true}, TPress{'S', kModifierShift, false},
                            TPress{'1', 0, true}, TPress{'A', 0, false}}) {
        TLogCapture log;
        EXPECT_EQ(mScreen->OnKeyDown(static_cast<int8_t>(p.code), p.modifiers), p.handled) << p.code;
        // No button of that name exists: the error is logged and the key still counts.
        EXPECT_EQ(log.Contains("ERROR: Hot key button not found."), p.handled) << p.code;
    }
    // Registering a key again with an empty button name takes the binding away, so the same press
    // is no longer handled.
    mScreen->AddHotKey("@1", "");
    EXPECT_FALSE(mScreen->OnKeyDown('1', 0));

    mManager->SetFocus(field);
    TModalWindow* unused = nullptr;
    (void)unused;
    Event(kEventKeyDown, 0, 0, 'S', kModifierShift | kModifierControl); // declined by field: no hot key
    // Without a focus the press goes to the top modal, whose hot key takes it. The focus then
    // returns to "field" so that the journal can show which characters get through.
    mManager->SetFocus(nullptr);
    Event(kEventKeyDown, 0, 0, 'S', kModifierShift | kModifierControl);
    mManager->SetFocus(field);
    mJournal.clear();
    // The character that belongs to the hot key press is dropped, although "field" has the focus
    // by now. Only that one is lost: the "t" after it arrives.
    Event(kEventCharacter, 0, 0, 's');
    Event(kEventCharacter, 0, 0, 't');
    EXPECT_EQ(mJournal, (std::vector<std::string>{"field:char t"}));
}

// The focused window sees the Enter character first. Since it does not take it and there is no
// default button, message 2 with an empty name follows. Any other declined character, such as "x",
// ends there.
TEST_F(InputRoutingTest, EnterWithoutADefaultButtonSendsDefaultActionFromTheFocus)
{
    TProbeWindow* field = Make("field", {0, 0, 10, 10});
    field->mTakeMessages = true;
    mManager->SetFocus(field);
    mJournal.clear();
    Event(kEventCharacter, 0, 0, 13);
    EXPECT_EQ(mJournal, (std::vector<std::string>{"field:char \r", "field:msg 2 "}));
    mJournal.clear();
    Event(kEventCharacter, 0, 0, 'x');
    EXPECT_EQ(mJournal, (std::vector<std::string>{"field:char x"}));
}

TEST_F(InputRoutingTest, ActivationEventsChangeNothing)
{
    // The window is tracked and also lies under (5, 5), so an activation event routed like a
    // pointer event would leave an entry in the journal.
    TProbeWindow* window = Make("w", {0, 0, 10, 10});
    window->SetMouseTracking(true);
    Event(kEventActiveChanged, 5, 5, 1);
    EXPECT_TRUE(mJournal.empty());
}

// The console and "under" both cover (50, 50), so the journal shows which one is asked first. The
// console takes the press and "under" never hears of it.
TEST_F(InputRoutingTest, OverlaysTakePointerEventsBeforeTheTopModal)
{
    Make("under", {0, 0, 200, 200});
    auto* console = new TProbeWindow(&mJournal, "console");
    console->SetSize(1024, 100);
    mManager->AddOverlayWindow(console);
    console->mTakeDown = true;
    Event(kEventButtonDown, 50, 50);
    EXPECT_EQ(mJournal, (std::vector<std::string>{"console:down@50,50"}));
    EXPECT_EQ(mManager->GetHover(), console);
    mJournal.clear();
    console->ModifyFlags(TWindow::kFlagVisible, false); // hidden overlays are passed over
    Event(kEventButtonDown, 50, 50);
    EXPECT_EQ(mJournal, (std::vector<std::string>{"under:down@50,50"}));
}
