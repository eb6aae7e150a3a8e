// The main window's procedure and the input handler: scripted messages and desktop events, and
// the engine events the game's hook receives.
#include "tests/support/appsupport.h"

#include <csignal>

#include "core/app/tinputhandler.h"
#include "core/app/tmainloop.h"
#include "core/app/tplatformimpl.h"
#include "core/foundation/tsettings.h"
#include "platform/win32/win32_signals.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Fixture for tests that compare the full list of events the game's hook saw. Send gives one
// window message to the application, and its events can be read straight afterwards. The Push
// helpers queue desktop events that are handled when Pump runs, so a test that pushes has to pump
// before it looks at Events.
class ApplicationInputTest : public TApplicationTest {
protected:
    void SetUp() override
    {
        TApplicationTest::SetUp();
        ASSERT_TRUE(Start());
        ASSERT_TRUE(mApp->GetWindow() != nullptr);
        // Messages left over from start-up are drained first and the record is cleared second. In
        // the other order their events would land in the lists that the tests compare exactly.
        Pump();
        ClearEvents();
    }

    static TSeenEvent Key(int32_t kind, int32_t code, int32_t modifiers = 0) { return {kind, code, 0, 0, modifiers}; }
    static TSeenEvent Mouse(int32_t kind, int32_t code, int32_t x, int32_t y) { return {kind, code, x, y, 0}; }
    static TSeenEvent Plain(int32_t kind, int32_t code) { return {kind, code, 0, 0, 0}; }
};

TEST_F(ApplicationInputTest, KeysBecomeEngineKeyCodesDownAndUp)
{
    struct Case {
        int mVirtualKey;
        int32_t mCode;
    };
    // Keys that type a character map to that character's code, so numpad 5 gives 53 just as '5'
    // would. The others get negative codes, and the function keys run upwards from -100: VK_F1 +
    // 11 gives -89 and VK_F20, which is VK_F1 + 19, gives -81. Several virtual keys may share one
    // code, as the left, right and plain Shift keys do with -121.
    const Case cases[] = {
        {VK_BACK, 8}, {VK_TAB, 9}, {VK_RETURN, 13}, {VK_ESCAPE, 27}, {VK_SPACE, 32},
        {VK_PRIOR, -123}, {VK_NEXT, -122}, {VK_LEFT, -126}, {VK_UP, -128}, {VK_RIGHT, -125},
        {VK_DOWN, -127}, {VK_DELETE, -1}, {VK_SHIFT, -121}, {VK_LSHIFT, -121}, {VK_RSHIFT, -121},
        {VK_CONTROL, -120}, {VK_RCONTROL, -120}, {VK_MENU, -119}, {VK_LMENU, -119},
        {'0', 48}, {'7', 55}, {VK_NUMPAD0 + 5, 53}, {VK_NUMPAD9, 57}, {'A', 65}, {'Q', 81}, {'Z', 90},
        {VK_MULTIPLY, 42}, {VK_ADD, 43}, {VK_SUBTRACT, 45}, {VK_OEM_MINUS, 45}, {VK_DECIMAL, 46},
        {VK_OEM_PERIOD, 46}, {VK_DIVIDE, 47}, {VK_OEM_2, 47}, {VK_OEM_1, 59}, {VK_OEM_PLUS, 61},
        {VK_OEM_COMMA, 44}, {VK_OEM_3, 96}, {VK_OEM_5, 92}, {VK_OEM_7, 39},
        {VK_F1, -100}, {VK_F1 + 11, -89}, {VK_F1 + 12, -88}, {VK_F20, -81},
    };
    for (const Case& c : cases) {
        // The whole list is compared below, so events of the previous key must be gone. A repeated
        // or extra event for one key then fails the case.
        ClearEvents();
        EXPECT_EQ(Send(WM_KEYDOWN, c.mVirtualKey), 0);
        Send(WM_KEYUP, c.mVirtualKey);
        EXPECT_EQ(Events(), (std::vector<TSeenEvent>{Key(kEventKeyDown, c.mCode), Key(kEventKeyUp, c.mCode)}))
            << "virtual key 0x" << std::hex << c.mVirtualKey;
    }
}

TEST_F(ApplicationInputTest, KeysWithoutAnEngineCodeMakeNoEvent)
{
    // VK_F1 + 20 is the first function key past VK_F20, the last one given a code in the table
    // above.
    for (int virtualKey : {VK_HOME, VK_END, VK_INSERT, VK_PAUSE, VK_CAPITAL, VK_SEPARATOR, VK_OEM_4, VK_OEM_6,
                           VK_F1 + 20, VK_F24, VK_NUMLOCK, VK_SCROLL, VK_LWIN}) {
        Send(WM_KEYDOWN, virtualKey);
        // The release goes through the system-key message, so the lookup is tried from both
        // message families.
        Send(WM_SYSKEYUP, virtualKey);
    }
    EXPECT_TRUE(Events().empty());
}

TEST_F(ApplicationInputTest, ModifiersFollowTheKeyStateWhenTheMessageIsHandled)
{
    // The complete sequence is queued before a single Pump. If modifiers came from the state at
    // the end of the queue, the first events would carry Control; instead 'A' goes down with Shift
    // and comes up with none. Num Lock is set in each push and must not appear in the modifiers.
    PushKey(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, true, KMOD_NUM | KMOD_LSHIFT);
    PushKey(SDL_SCANCODE_A, SDLK_a, true, KMOD_NUM | KMOD_LSHIFT);
    PushKey(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, false, KMOD_NUM);
    PushKey(SDL_SCANCODE_A, SDLK_a, false, KMOD_NUM);
    PushKey(SDL_SCANCODE_RCTRL, SDLK_RCTRL, true, KMOD_NUM | KMOD_RCTRL);
    PushKey(SDL_SCANCODE_5, SDLK_5, true, KMOD_NUM | KMOD_RCTRL);
    Pump();
    // Key presses can be accompanied by other kinds of event, so the comparison is narrowed to key
    // down and key up.
    std::vector<TSeenEvent> keys;
    for (const TSeenEvent& event : Events()) {
        if (event.mKind == kEventKeyDown || event.mKind == kEventKeyUp)
            keys.push_back(event);
    }
    EXPECT_EQ(keys, (std::vector<TSeenEvent>{
                        Key(kEventKeyDown, -121, kModifierShift),
                        Key(kEventKeyDown, 65, kModifierShift),
                        Key(kEventKeyUp, -121, 0),
                        Key(kEventKeyUp, 65, 0),
                        Key(kEventKeyDown, -120, kModifierControl),
                        Key(kEventKeyDown, 53, kModifierControl),
                    }));
}

TEST_F(ApplicationInputTest, AltEnterSendsTheKeyThenTogglesFullScreenWithEvents13And11)
{
    ASSERT_FALSE(mApp->IsFullScreen());
    PushKey(SDL_SCANCODE_LALT, SDLK_LALT, true, KMOD_NUM | KMOD_LALT);
    PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, true, KMOD_NUM | KMOD_LALT);
    Pump();
    // The game sees the key itself before the switch it causes. The full-screen event carries the
    // new state, 1 here and 0 on the way back.
    EXPECT_EQ(Events(), (std::vector<TSeenEvent>{Key(kEventKeyDown, -119, kModifierAlt),
                                                 Key(kEventKeyDown, 13, kModifierAlt),
                                                 Plain(kEventFullScreenChanged, 1), Plain(kEventDisplayChanged, 0)}));
    EXPECT_TRUE(mApp->IsFullScreen());

    ClearEvents();
    // Alt was pushed down above and not released, so this directly sent Return still carries the
    // Alt modifier and toggles back to the window.
    Send(WM_SYSKEYDOWN, VK_RETURN);
    EXPECT_EQ(Events(), (std::vector<TSeenEvent>{Key(kEventKeyDown, 13, kModifierAlt),
                                                 Plain(kEventFullScreenChanged, 0), Plain(kEventDisplayChanged, 0)}));
    EXPECT_FALSE(mApp->IsFullScreen());

    // With the hot key disabled only the key event is sent.
    SetConfigValue(SettingKeys::kFullscreenHotkeyDisabled, "1");
    ClearEvents();
    Send(WM_SYSKEYDOWN, VK_RETURN);
    EXPECT_EQ(Events(), (std::vector<TSeenEvent>{Key(kEventKeyDown, 13, kModifierAlt)}));
    // The second toggle left the application windowed, so a hot key that still worked would turn
    // this true.
    EXPECT_FALSE(mApp->IsFullScreen());
}

TEST_F(ApplicationInputTest, AltF4IsACloseRequestThatTheGameDecides)
{
    PushKey(SDL_SCANCODE_LALT, SDLK_LALT, true, KMOD_NUM | KMOD_LALT);
    PushKey(SDL_SCANCODE_F4, SDLK_F4, true, KMOD_NUM | KMOD_LALT);
    // Pump answers true once the quit message has been met. False means the request reached the
    // game and, with the default answer of the test's hook, the program carries on with its window
    // intact.
    EXPECT_FALSE(Pump());
    EXPECT_EQ(Events(), (std::vector<TSeenEvent>{Key(kEventKeyDown, -119, kModifierAlt),
                                                 Key(kEventKeyDown, -97, kModifierAlt),
                                                 Plain(kEventCloseRequest, 0)}));
    EXPECT_TRUE(IsWindow(mApp->GetWindow()));
}

TEST_F(ApplicationInputTest, ACloseBySignalCarriesTheSignalNumber)
{
    InstallCloseSignalHandler();
    TakeDeliveredCloseSignal();
    // The handler must be installed before this line, because the default action of SIGTERM ends
    // the process.
    ASSERT_EQ(std::raise(SIGTERM), 0);
    EXPECT_FALSE(Pump());
    EXPECT_EQ(Events(), (std::vector<TSeenEvent>{Plain(kEventCloseRequest, SIGTERM)}));
    ClearEvents();
    // An ordinary close afterwards has to carry 0. This shows that the signal number was used up
    // by the first request and does not stick to later ones.
    Send(WM_CLOSE);
    EXPECT_EQ(Events(), (std::vector<TSeenEvent>{Plain(kEventCloseRequest, 0)})) << "reported once";
}

TEST_F(ApplicationInputTest, CloseRequestGoesToTheGameAndEndsTheProgramOnlyWhenItAnswersFalse)
{
    // The message is answered here and not passed to the default window procedure, which would
    // destroy the window on WM_CLOSE.
    EXPECT_EQ(Send(WM_CLOSE), 0);
    EXPECT_EQ(Events(), (std::vector<TSeenEvent>{Plain(kEventCloseRequest, 0)}));
    EXPECT_TRUE(IsWindow(mApp->GetWindow()));
    EXPECT_FALSE(Pump());

    SetEventAnswer(false);
    Send(WM_CLOSE);
    EXPECT_TRUE(Pump()) << "a false answer ends the program through the quit message";
}

TEST_F(ApplicationInputTest, CharactersArriveAsUtf16Units)
{
    // Three characters become four events. The two-byte sequence is U+00E9 and fits one unit. The
    // four-byte one is U+1F600: less 0x10000 that leaves 0xF600, whose upper ten bits 0x3D give
    // 0xD83D and whose lower ten bits 0x200 give 0xDE00.
    PushText("a\xC3\xA9\xF0\x9F\x98\x80");
    Pump();
    EXPECT_EQ(Events(), (std::vector<TSeenEvent>{Plain(kEventCharacter, 'a'), Plain(kEventCharacter, 0xE9),
                                                 Plain(kEventCharacter, 0xD83D), Plain(kEventCharacter, 0xDE00)}));
    ClearEvents();
    Send(WM_CHAR, 0);
    EXPECT_TRUE(Events().empty()) << "a zero character is dropped";
}

TEST_F(ApplicationInputTest, MouseMessagesBecomeTheirKindsAndCodesAtTheClientPoint)
{
    struct Case {
        UINT mMessage;
        int32_t mKind;
        int32_t mCode;
    };
    // Kind and code have to be read together, since the kind alone does not tell a press from a
    // release: the right button reports kind 2 both times, with code 1 down and 0 up, while the
    // middle button goes from kind 1 to kind 2.
    const Case cases[] = {
        {WM_LBUTTONDOWN, 1, 0}, {WM_LBUTTONUP, 3, 0}, {WM_RBUTTONDOWN, 2, 1}, {WM_RBUTTONUP, 2, 0},
        {WM_MBUTTONDOWN, 1, 3}, {WM_MBUTTONUP, 2, 2}, {WM_MOUSEMOVE, 4, 0},
    };
    for (const Case& c : cases) {
        ClearEvents();
        Send(c.mMessage, 0, MAKELPARAM(300, 200));
        // The two 16-bit halves must be read as signed numbers. Read unsigned, -5 would arrive as
        // 65531.
        Send(c.mMessage, 0, MAKELPARAM(-5, -7));
        EXPECT_EQ(Events(), (std::vector<TSeenEvent>{Mouse(c.mKind, c.mCode, 300, 200), Mouse(c.mKind, c.mCode, -5, -7)}))
            << "message 0x" << std::hex << c.mMessage;
    }
}

TEST_F(ApplicationInputTest, EveryPressOfAFastDoubleClickReachesTheGame)
{
    PushButton(SDL_BUTTON_LEFT, true, 10, 20, 1);
    PushButton(SDL_BUTTON_LEFT, false, 10, 20, 1);
    // The last argument is the click count. The second press carries 2 and must still give the
    // same press kind as the first, not vanish or turn into something else.
    PushButton(SDL_BUTTON_LEFT, true, 10, 20, 2);
    PushButton(SDL_BUTTON_LEFT, false, 10, 20, 2);
    Pump();
    std::vector<int32_t> kinds;
    for (const TSeenEvent& event : Events()) {
        if (event.mKind != kEventMouseMove)
            kinds.push_back(event.mKind);
    }
    EXPECT_EQ(kinds, (std::vector<int32_t>{1, 3, 1, 3}));
}

TEST_F(ApplicationInputTest, WheelUsesTheLastMousePositionAndAZeroDeltaIsNothing)
{
    Send(WM_MOUSEMOVE, 0, MAKELPARAM(100, 200));
    Send(WM_MOUSELEAVE);
    ClearEvents();
    // The point in the wheel message is deliberately far from the last move, so a result of 100,
    // 200 proves which one is used, and that leaving the window did not forget it.
    Send(WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(900, 900));
    Send(WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), MAKELPARAM(900, 900));
    Send(WM_MOUSEWHEEL, MAKEWPARAM(0, 0), MAKELPARAM(900, 900));
    EXPECT_EQ(Events(), (std::vector<TSeenEvent>{Mouse(2, 6, 100, 200), Mouse(2, 7, 100, 200)}));
}

TEST_F(ApplicationInputTest, LeavingDisarmsTrackingShowsAnUnwantedCursorAndTheNextMoveReArms)
{
    TInputHandler* input = mApp->GetInputHandler();
    GetPlatformState()->SetCursorVisible(false);
    EXPECT_FALSE(input->IsCursorShown());

    // Windows drops a leave-tracking request once it has delivered this message, so the handler
    // must ask again on the next move or later leaves would go unnoticed.
    Send(WM_MOUSELEAVE);
    EXPECT_EQ(Events(), (std::vector<TSeenEvent>{Plain(kEventMouseLeave, 0)}));
    EXPECT_FALSE(input->IsTracking());
    EXPECT_TRUE(input->IsCursorShown()) << "the system cursor shows outside the window";

    ClearEvents();
    Send(WM_MOUSEMOVE, 0, MAKELPARAM(4, 5));
    EXPECT_EQ(Events(), (std::vector<TSeenEvent>{Mouse(kEventMouseMove, 0, 4, 5)}));
    EXPECT_TRUE(input->IsTracking());
    EXPECT_FALSE(input->IsCursorShown()) << "and hides again inside";

    // A wanted cursor stays shown whatever the pointer does.
    GetPlatformState()->SetCursorVisible(true);
    Send(WM_MOUSELEAVE);
    Send(WM_MOUSEMOVE, 0, MAKELPARAM(4, 5));
    EXPECT_TRUE(input->IsCursorShown());
}

TEST_F(ApplicationInputTest, ActivationFollowsTheStateFlagsAndIsEffectiveOnlyWhenExactlyActive)
{
    auto* loop = static_cast<TFastMainLoop*>(mApp->GetMainLoop());
    ASSERT_TRUE(GetPlatformState()->IsActive());
    ASSERT_TRUE(loop->IsRunning());

    // Deactivated by minimising.
    Send(WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 1));
    EXPECT_EQ(Events(), (std::vector<TSeenEvent>{Plain(kEventActiveChanged, 0)}));
    EXPECT_FALSE(loop->IsRunning());
    EXPECT_FALSE(GetPlatformState()->IsActive());
    // The high word of wParam is the minimised flag, so this one message both cleared the active
    // bit and set the minimised bit.
    EXPECT_EQ(mApp->GetStateFlags(), kStateMinimised);

    // Activated while still minimised: nothing until the window is restored.
    ClearEvents();
    Send(WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 1));
    EXPECT_TRUE(Events().empty());
    // Both bits are set, which is not the same as exactly active, so the game was told nothing.
    // The next message has a zero high word, clears the minimised bit and brings the event.
    EXPECT_EQ(mApp->GetStateFlags(), kStateActive | kStateMinimised);
    Send(WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0));
    EXPECT_EQ(Events(), (std::vector<TSeenEvent>{Plain(kEventActiveChanged, 1)}));
    EXPECT_TRUE(loop->IsRunning());

    ClearEvents();
    Send(WM_ENTERSIZEMOVE);
    Send(WM_EXITSIZEMOVE);
    Send(WM_POWERBROADCAST, PBT_APMSUSPEND);
    Send(WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0)); // suspended: not exactly active
    Send(WM_POWERBROADCAST, 10);                 // other notifications change nothing
    Send(WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC);
    // Four of the six messages change the effective state: entering the size loop gives 0, leaving
    // it 1, suspending 0 and resuming 1. The activation during suspension and the unrelated
    // notification add nothing.
    EXPECT_EQ(Events(), (std::vector<TSeenEvent>{Plain(kEventActiveChanged, 0), Plain(kEventActiveChanged, 1),
                                                 Plain(kEventActiveChanged, 0), Plain(kEventActiveChanged, 1)}));
    EXPECT_EQ(mApp->GetStateFlags(), kStateActive);
}

} // namespace
