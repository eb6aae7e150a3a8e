// Mouse: moves, buttons with MK flags in client coordinates, the wheel, and leave tracking.
#include "tests/support/win32support.h"

#include "platform/win32/win32_testing.h"

#include <tuple>

using namespace WispTest;

namespace {

class MouseTest : public Win32WindowTest {
protected:
    void ArmLeave(DWORD flags = TME_LEAVE)
    {
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), flags, mWindow, 0};
        ASSERT_TRUE(TrackMouseEvent(&track));
    }
};

TEST_F(MouseTest, MovesAndButtonsCarryTheClientPointAndFlags)
{
    PushMotion(10, 20);
    PushButton(SDL_BUTTON_LEFT, true, 11, 21);
    PushButton(SDL_BUTTON_RIGHT, true, 12, 22);
    PushButton(SDL_BUTTON_RIGHT, false, 12, 22);
    PushButton(SDL_BUTTON_MIDDLE, true, 13, 23);
    PushButton(SDL_BUTTON_MIDDLE, false, 13, 23);
    PushButton(SDL_BUTTON_LEFT, false, -5, 700); // dragged outside the client area
    PumpMessages();
    const std::vector<UINT> kinds{WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_RBUTTONUP,
                                  WM_MBUTTONDOWN, WM_MBUTTONUP, WM_LBUTTONUP};
    ASSERT_EQ(RecordedKinds(), kinds);
    const auto& m = RecordedMessages();
    EXPECT_EQ(GET_X_LPARAM(m[0].mLParam), 10);
    EXPECT_EQ(GET_Y_LPARAM(m[0].mLParam), 20);
    EXPECT_EQ(m[0].mWParam, 0u);
    EXPECT_EQ(m[1].mWParam, MK_LBUTTON);
    EXPECT_EQ(GET_X_LPARAM(m[1].mLParam), 11);
    EXPECT_EQ(m[2].mWParam, MK_LBUTTON | MK_RBUTTON);
    EXPECT_EQ(m[3].mWParam, MK_LBUTTON);
    EXPECT_EQ(m[4].mWParam, MK_LBUTTON | MK_MBUTTON);
    EXPECT_EQ(GET_Y_LPARAM(m[4].mLParam), 23);
    EXPECT_EQ(m[6].mWParam, 0u);
    EXPECT_EQ(GET_X_LPARAM(m[6].mLParam), -5);
    EXPECT_EQ(GET_Y_LPARAM(m[6].mLParam), 700);
}

// A button held when the focus went and let go over another window: its release never came, and
// SDL, which still counts it as held, drops the next press. Back with the focus (the desktop has
// the button up: under the dummy driver it never has one down), the button is up, and the next
// click's release alone makes the whole click; a press that does come is taken as ever.
TEST_F(MouseTest, AButtonLetGoAwayIsUpWhenTheFocusComesBackAndTheNextClickCounts)
{
    const struct {
        const char* mName;
        bool mPressComes;
    } cases[] = {
        {"SDL drops the next press", false},
        {"the next press comes", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        PushButton(SDL_BUTTON_LEFT, true, 10, 10);
        PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
        PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
        PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
        PumpMessages();
        EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON) & 0x8000, 0) << "still held";
        RecordedMessages().clear();
        PushMotion(30, 40);
        if (c.mPressComes)
            PushButton(SDL_BUTTON_LEFT, true, 30, 40);
        PushButton(SDL_BUTTON_LEFT, false, 30, 40);
        PushButton(SDL_BUTTON_LEFT, true, 31, 41);
        PushButton(SDL_BUTTON_LEFT, false, 31, 41);
        PumpMessages();
        const std::vector<UINT> kinds{WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP};
        ASSERT_EQ(RecordedKinds(), kinds);
        const auto& m = RecordedMessages();
        EXPECT_EQ(m[0].mWParam, 0u) << "the move carries a held button";
        EXPECT_EQ(m[1].mWParam, MK_LBUTTON);
        EXPECT_EQ(GET_X_LPARAM(m[1].mLParam), 30);
        EXPECT_EQ(GET_Y_LPARAM(m[1].mLParam), 40);
        EXPECT_EQ(m[2].mWParam, 0u);
        PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
        PumpMessages();
    }
    // A quick click that gives the window the focus: its release already waits behind the focus.
    RecordedMessages().clear();
    PushButton(SDL_BUTTON_LEFT, true, 5, 5);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    PushButton(SDL_BUTTON_LEFT, false, 5, 5);
    PushButton(SDL_BUTTON_LEFT, true, 6, 6);
    PushButton(SDL_BUTTON_LEFT, false, 6, 6);
    PumpMessages();
    std::vector<UINT> buttons;
    for (const UINT kind : RecordedKinds()) {
        if (kind == WM_LBUTTONDOWN || kind == WM_LBUTTONUP)
            buttons.push_back(kind);
    }
    EXPECT_EQ(buttons, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}));
}

// The same button let go away, and then a drag: SDL drops its press, and the desktop has the
// button down when the pointer first moves. The press is taken there, so the drag moves with the
// button held and ends where it is let go, as a drag begun before the focus went does. A press
// that waits in SDL's queue is taken once, from there.
TEST_F(MouseTest, ADragBegunAfterTheFocusComesBackMovesWithTheButtonHeld)
{
    Uint32 desktop = 0;
    OverrideDesktopButtonsForTesting([&desktop] { return desktop; });
    struct TAskDesktopAgain {
        ~TAskDesktopAgain() { OverrideDesktopButtonsForTesting(nullptr); }
    } askAgain;
    for (const bool pressComes : {false, true}) {
        SCOPED_TRACE(pressComes ? "the press comes" : "SDL drops the press");
        desktop = 0;
        PushButton(SDL_BUTTON_LEFT, true, 10, 10);
        PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
        PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
        PumpMessages();
        RecordedMessages().clear();
        desktop = SDL_BUTTON(SDL_BUTTON_LEFT);
        if (pressComes)
            PushButton(SDL_BUTTON_LEFT, true, 30, 40);
        PushMotion(30, 40);
        PushMotion(50, 60);
        PumpMessages();
        desktop = 0;
        PushButton(SDL_BUTTON_LEFT, false, 50, 60);
        PumpMessages();
        const std::vector<UINT> kinds{WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_MOUSEMOVE, WM_LBUTTONUP};
        ASSERT_EQ(RecordedKinds(), kinds);
        const auto& m = RecordedMessages();
        EXPECT_EQ(GET_X_LPARAM(m[0].mLParam), 30);
        EXPECT_EQ(GET_Y_LPARAM(m[0].mLParam), 40);
        EXPECT_EQ(m[1].mWParam, MK_LBUTTON);
        EXPECT_EQ(m[2].mWParam, MK_LBUTTON);
        EXPECT_EQ(GET_X_LPARAM(m[3].mLParam), 50);
        EXPECT_EQ(m[3].mWParam, 0u);
        PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
        PumpMessages();
    }
}

// The focus comes back while the desktop has the button down. A press that began here before the
// focus went was let go away, whatever the desktop holds by then (the press on a task bar that gave
// the focus back): SDL drops the next press, and the first click acts all the same. A press on the
// window that brings the focus back, held a while, is the window's own and makes one click.
TEST_F(MouseTest, TheFocusGivenBackByAPressHeldElsewhereLosesNoClick)
{
    Uint32 desktop = 0;
    OverrideDesktopButtonsForTesting([&desktop] { return desktop; });
    struct TAskDesktopAgain {
        ~TAskDesktopAgain() { OverrideDesktopButtonsForTesting(nullptr); }
    } askAgain;
    for (const bool heldWhenTheFocusWent : {true, false}) {
        SCOPED_TRACE(heldWhenTheFocusWent ? "held here when the focus went, given back by a press elsewhere"
                                          : "the press on the window gives it the focus");
        desktop = 0;
        if (heldWhenTheFocusWent)
            PushButton(SDL_BUTTON_LEFT, true, 10, 10);
        PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
        PumpMessages();
        RecordedMessages().clear();
        desktop = SDL_BUTTON(SDL_BUTTON_LEFT);
        if (!heldWhenTheFocusWent)
            PushButton(SDL_BUTTON_LEFT, true, 30, 40);
        PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
        PumpMessages();
        if (heldWhenTheFocusWent) {
            // Let go over the task bar; then the click in the window, whose press SDL drops.
            desktop = 0;
            PushMotion(30, 40);
            PumpMessages();
        }
        desktop = 0;
        PushButton(SDL_BUTTON_LEFT, false, 30, 40);
        PumpMessages();
        std::vector<UINT> buttons;
        for (const UINT kind : RecordedKinds()) {
            if (kind == WM_LBUTTONDOWN || kind == WM_LBUTTONUP)
                buttons.push_back(kind);
        }
        EXPECT_EQ(buttons, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP})) << "not one whole click";
        EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON) & 0x8000, 0) << "still held";
    }
}

TEST_F(MouseTest, ModifierKeysJoinTheFlags)
{
    PushKey(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, true);
    PushKey(SDL_SCANCODE_RCTRL, SDLK_RCTRL, true);
    PushMotion(1, 1);
    PushKey(SDL_SCANCODE_RCTRL, SDLK_RCTRL, false);
    PushKey(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, false);
    PushMotion(2, 2);
    PumpMessages();
    const auto moves = RecordedOf(WM_MOUSEMOVE);
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0].mWParam, MK_SHIFT | MK_CONTROL);
    EXPECT_EQ(moves[1].mWParam, 0u);
}

TEST_F(MouseTest, AFastSecondClickArrivesAsAPress)
{
    PushButton(SDL_BUTTON_LEFT, true, 5, 5, 1);
    PushButton(SDL_BUTTON_LEFT, false, 5, 5, 1);
    PushButton(SDL_BUTTON_LEFT, true, 5, 5, 2);
    PushButton(SDL_BUTTON_LEFT, false, 5, 5, 2);
    PushButton(SDL_BUTTON_RIGHT, true, 5, 5, 2);
    PushButton(SDL_BUTTON_RIGHT, false, 5, 5, 2);
    PumpMessages();
    const std::vector<UINT> kinds{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP,
                                  WM_RBUTTONDOWN, WM_RBUTTONUP};
    EXPECT_EQ(RecordedKinds(), kinds);
}

TEST_F(MouseTest, WheelNotchesBecomeMultiplesOfWheelDelta)
{
    PushMotion(30, 40);
    PushWheel(1);
    PushWheel(-2);
    PushWheel(0);
    PushWheel(1, SDL_MOUSEWHEEL_FLIPPED);
    PumpMessages();
    const auto wheels = RecordedOf(WM_MOUSEWHEEL);
    ASSERT_EQ(wheels.size(), 3u);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheels[0].mWParam), WHEEL_DELTA);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheels[1].mWParam), -2 * WHEEL_DELTA);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheels[2].mWParam), -WHEEL_DELTA);
    // The wheel's point is in screen coordinates.
    POINT point{30, 40};
    ClientToScreen(mWindow, &point);
    EXPECT_EQ(GET_X_LPARAM(wheels[0].mLParam), point.x);
    EXPECT_EQ(GET_Y_LPARAM(wheels[0].mLParam), point.y);
}

TEST_F(MouseTest, LeaveIsReportedOncePerArming)
{
    // Armed while the pointer is elsewhere: reported at once.
    ArmLeave();
    PumpMessages();
    EXPECT_EQ(RecordedOf(WM_MOUSELEAVE).size(), 1u);

    RecordedMessages().clear();
    PushMotion(5, 5);
    PumpMessages();
    ArmLeave();
    PushWindowEvent(SDL_WINDOWEVENT_LEAVE);
    PushWindowEvent(SDL_WINDOWEVENT_ENTER);
    PushWindowEvent(SDL_WINDOWEVENT_LEAVE); // not re-armed
    PumpMessages();
    EXPECT_EQ(RecordedOf(WM_MOUSELEAVE).size(), 1u);

    // Re-armed by the next move, as the engine does.
    RecordedMessages().clear();
    PushMotion(6, 6);
    PumpMessages();
    ArmLeave();
    PushWindowEvent(SDL_WINDOWEVENT_LEAVE);
    PumpMessages();
    EXPECT_EQ(RecordedOf(WM_MOUSELEAVE).size(), 1u);

    // Cancelled: nothing.
    RecordedMessages().clear();
    PushMotion(7, 7);
    PumpMessages();
    ArmLeave();
    ArmLeave(TME_LEAVE | TME_CANCEL);
    PushWindowEvent(SDL_WINDOWEVENT_LEAVE);
    PumpMessages();
    EXPECT_TRUE(RecordedOf(WM_MOUSELEAVE).empty());
}

TEST_F(MouseTest, TrackingNeedsAWindowAndTheRecordSize)
{
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, nullptr, 0};
    EXPECT_FALSE(TrackMouseEvent(&track));
    track.hwndTrack = mWindow;
    track.cbSize = 4;
    EXPECT_FALSE(TrackMouseEvent(&track));
    EXPECT_FALSE(TrackMouseEvent(nullptr));
}

} // namespace

// The desktop makes a pointer event against the window's place at that moment. A move the program
// makes while such events still wait (a window taking the screen under a still pointer) must not
// shift their point, whose screen position is where the pointer stands; events made after the
// move, and a move the desktop reports itself, are read as they come.
TEST_F(MouseTest, PointsMadeBeforeTheProgramMovedTheWindowKeepTheirScreenPosition)
{
    POINT before{0, 0};
    ClientToScreen(mWindow, &before);
    PushMotion(100, 80);
    PushButton(SDL_BUTTON_LEFT, true, 100, 80);
    ASSERT_TRUE(SetWindowPos(mWindow, nullptr, 200, 150, 0, 0, SWP_NOSIZE | SWP_NOZORDER));
    POINT after{0, 0};
    ClientToScreen(mWindow, &after);
    ASSERT_NE(after.x, before.x);
    PushMotion(101, 80);
    PushButton(SDL_BUTTON_LEFT, false, 101, 80);
    // The desktop moves the window back: its own report comes in order with the events.
    PushWindowEvent(SDL_WINDOWEVENT_MOVED, before.x, before.y);
    PushMotion(102, 81);
    PumpMessages();

    const int dx = before.x - after.x, dy = before.y - after.y;
    const std::vector<std::tuple<UINT, int, int>> expected = {
        {WM_MOUSEMOVE, 100 + dx, 80 + dy}, {WM_LBUTTONDOWN, 100 + dx, 80 + dy},
        {WM_MOUSEMOVE, 101, 80},           {WM_LBUTTONUP, 101, 80},
        {WM_MOUSEMOVE, 102, 81},
    };
    std::vector<std::tuple<UINT, int, int>> seen;
    for (const auto& message : RecordedMessages()) {
        if (message.mMessage == WM_MOUSEMOVE || message.mMessage == WM_LBUTTONDOWN || message.mMessage == WM_LBUTTONUP)
            seen.emplace_back(message.mMessage, GET_X_LPARAM(message.mLParam), GET_Y_LPARAM(message.mLParam));
    }
    EXPECT_EQ(seen, expected);
}
