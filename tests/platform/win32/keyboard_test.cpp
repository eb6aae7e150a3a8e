// Keys and characters: virtual-key codes, lParam bits, system keys, key state and WM_CHAR.
#include "tests/support/win32support.h"

using namespace WispTest;

namespace {

// Feeds made-up SDL key and text events into the message queue and checks the Windows messages
// that the window receives. PushKey and PushText only queue events, and PumpMessages then delivers
// them to the window, which records each message. TapKey covers a whole press and release. Tests
// that send several groups of events clear the record between them, because the checks count
// messages and rely on their order. The constants are the lParam bits under test.
constexpr DWORD kExtended = 1u << 24;
// Expected on each message while Alt is held, the release of Alt included.
constexpr DWORD kContext = 1u << 29;
// The key was already down before this message: set on repeats and on releases, clear on a first
// press.
constexpr DWORD kPrevious = 1u << 30;
// Set when the key goes up.
constexpr DWORD kTransition = 1u << 31;

// LPARAM is signed and may be wider than 32 bits. As a DWORD its flags, bit 31 included, compare
// without sign trouble.
DWORD Bits(LPARAM lParam)
{
    return static_cast<DWORD>(lParam);
}

class KeyboardTest : public Win32WindowTest {};

// One row of the key table: the SDL event to send and the virtual key and extended flag that must
// come out.
struct TKeyCase {
    const char* mName;
    // The place of the key on the board, whatever the layout prints on it.
    SDL_Scancode mScancode;
    // What the layout makes of that place. The rows where it disagrees with the scancode show
    // which of the two decides.
    SDL_Keycode mKey;
    Uint16 mMod;
    int mVirtualKey;
    // Tells apart keys that share a virtual key code, such as the two Enter keys.
    bool mExtended;
};

TEST_F(KeyboardTest, KeysBecomeTheirVirtualKeyCodes)
{
    // A Latin letter follows the layout: the Q position with keycode a gives 'A'. Where the layout
    // gives no such letter or digit, the position decides: 0x0439 on the Q position gives 'Q', and
    // an ampersand on the 1 position gives '1'. Keypad digits depend on Num Lock: keypad 5 is
    // VK_NUMPAD0 + 5 with it and VK_CLEAR without. Both Shift keys give plain VK_SHIFT with no
    // extended bit.
    const TKeyCase cases[] = {
        {"letter", SDL_SCANCODE_A, SDLK_a, KMOD_NUM, 'A', false},
        {"letter where the layout moves it", SDL_SCANCODE_Q, SDLK_a, KMOD_NUM, 'A', false},
        {"letter of a non-Latin layout", SDL_SCANCODE_Q, 0x0439, KMOD_NUM, 'Q', false},
        {"digit", SDL_SCANCODE_5, SDLK_5, KMOD_NUM, '5', false},
        {"digit of a layout with symbols on the row", SDL_SCANCODE_1, SDLK_AMPERSAND, KMOD_NUM, '1', false},
        {"keypad digit with Num Lock", SDL_SCANCODE_KP_5, SDLK_KP_5, KMOD_NUM, VK_NUMPAD0 + 5, false},
        {"keypad digit without Num Lock", SDL_SCANCODE_KP_5, SDLK_KP_5, KMOD_NONE, VK_CLEAR, false},
        {"keypad 7 without Num Lock", SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_NONE, VK_HOME, false},
        {"keypad point with Num Lock", SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, KMOD_NUM, VK_DECIMAL, false},
        {"keypad Enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_NUM, VK_RETURN, true},
        {"keypad multiply", SDL_SCANCODE_KP_MULTIPLY, SDLK_KP_MULTIPLY, KMOD_NUM, VK_MULTIPLY, false},
        {"keypad divide", SDL_SCANCODE_KP_DIVIDE, SDLK_KP_DIVIDE, KMOD_NUM, VK_DIVIDE, true},
        {"Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NUM, VK_RETURN, false},
        {"Escape", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_NUM, VK_ESCAPE, false},
        {"Backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_NUM, VK_BACK, false},
        {"Tab", SDL_SCANCODE_TAB, SDLK_TAB, KMOD_NUM, VK_TAB, false},
        {"space", SDL_SCANCODE_SPACE, SDLK_SPACE, KMOD_NUM, VK_SPACE, false},
        {"Page Up", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, KMOD_NUM, VK_PRIOR, true},
        {"Page Down", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, KMOD_NUM, VK_NEXT, true},
        {"arrow", SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_NUM, VK_LEFT, true},
        {"Delete", SDL_SCANCODE_DELETE, SDLK_DELETE, KMOD_NUM, VK_DELETE, true},
        {"Home", SDL_SCANCODE_HOME, SDLK_HOME, KMOD_NUM, VK_HOME, true},
        {"F1", SDL_SCANCODE_F1, SDLK_F1, KMOD_NUM, VK_F1, false},
        {"F20", SDL_SCANCODE_F20, SDLK_F20, KMOD_NUM, VK_F20, false},
        {"left Shift", SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_NUM, VK_SHIFT, false},
        {"right Shift", SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, KMOD_NUM, VK_SHIFT, false},
        {"right Control", SDL_SCANCODE_RCTRL, SDLK_RCTRL, KMOD_NUM, VK_CONTROL, true},
        {"semicolon", SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON, KMOD_NUM, VK_OEM_1, false},
        {"equals", SDL_SCANCODE_EQUALS, SDLK_EQUALS, KMOD_NUM, VK_OEM_PLUS, false},
        {"comma", SDL_SCANCODE_COMMA, SDLK_COMMA, KMOD_NUM, VK_OEM_COMMA, false},
        {"minus", SDL_SCANCODE_MINUS, SDLK_MINUS, KMOD_NUM, VK_OEM_MINUS, false},
        {"full stop", SDL_SCANCODE_PERIOD, SDLK_PERIOD, KMOD_NUM, VK_OEM_PERIOD, false},
        {"slash", SDL_SCANCODE_SLASH, SDLK_SLASH, KMOD_NUM, VK_OEM_2, false},
        {"grave", SDL_SCANCODE_GRAVE, SDLK_BACKQUOTE, KMOD_NUM, VK_OEM_3, false},
        {"backslash", SDL_SCANCODE_BACKSLASH, SDLK_BACKSLASH, KMOD_NUM, VK_OEM_5, false},
        {"apostrophe", SDL_SCANCODE_APOSTROPHE, SDLK_QUOTE, KMOD_NUM, VK_OEM_7, false},
        {"punctuation of a layout without the ASCII sign", SDL_SCANCODE_MINUS, 0x00DF, KMOD_NUM, VK_OEM_MINUS, false},
    };
    for (const TKeyCase& c : cases) {
        // Each row counts exactly one press and one release, so the record must start empty.
        RecordedMessages().clear();
        TapKey(c.mScancode, c.mKey, c.mMod);
        const auto downs = RecordedOf(WM_KEYDOWN);
        const auto ups = RecordedOf(WM_KEYUP);
        ASSERT_EQ(downs.size(), 1u) << c.mName;
        ASSERT_EQ(ups.size(), 1u) << c.mName;
        EXPECT_EQ(downs[0].mWParam, static_cast<WPARAM>(c.mVirtualKey)) << c.mName;
        EXPECT_EQ(ups[0].mWParam, static_cast<WPARAM>(c.mVirtualKey)) << c.mName;
        EXPECT_EQ((Bits(downs[0].mLParam) & kExtended) != 0, c.mExtended) << c.mName;
        EXPECT_EQ(downs[0].mWindow, mWindow) << c.mName;
    }
}

// Volume up has no code in this mapping, and such a key must be dropped rather than sent with code
// 0.
TEST_F(KeyboardTest, KeysWithoutVirtualKeyMakeNoMessage)
{
    TapKey(SDL_SCANCODE_VOLUMEUP, SDLK_VOLUMEUP);
    EXPECT_TRUE(RecordedMessages().empty());
}

TEST_F(KeyboardTest, LParamCarriesRepeatPreviousStateAndTransition)
{
    PushKey(SDL_SCANCODE_A, SDLK_a, true);
    // The last argument marks the event as a repeat, sent while the key is still down.
    PushKey(SDL_SCANCODE_A, SDLK_a, true, KMOD_NUM, true);
    PushKey(SDL_SCANCODE_A, SDLK_a, false);
    PumpMessages();
    const auto downs = RecordedOf(WM_KEYDOWN);
    const auto ups = RecordedOf(WM_KEYUP);
    ASSERT_EQ(downs.size(), 2u);
    ASSERT_EQ(ups.size(), 1u);
    // The low bits hold the repeat count, which is 1. A held key arrives as separate messages with
    // a count of 1 each and is not summed up.
    EXPECT_EQ(Bits(downs[0].mLParam), 1u);
    EXPECT_EQ(Bits(downs[1].mLParam), 1u | kPrevious);
    EXPECT_EQ(Bits(ups[0].mLParam), 1u | kPrevious | kTransition);
}

TEST_F(KeyboardTest, AltMakesSystemKeysWithTheContextBit)
{
    PushKey(SDL_SCANCODE_LALT, SDLK_LALT, true);
    PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, true);
    PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, false);
    PushKey(SDL_SCANCODE_X, SDLK_x, true);
    PushText("x"); // typed with Alt held: not a character
    PushKey(SDL_SCANCODE_X, SDLK_x, false);
    PushKey(SDL_SCANCODE_LALT, SDLK_LALT, false);
    PumpMessages();
    // Pressing and releasing Alt are system messages themselves, so they open and close the list.
    const std::vector<UINT> expected{WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_SYSKEYUP,
                                     WM_SYSKEYDOWN, WM_SYSKEYUP, WM_SYSKEYUP};
    EXPECT_EQ(RecordedKinds(), expected); // no WM_CHAR for Alt+Enter or Alt+X
    const auto& messages = RecordedMessages();
    ASSERT_EQ(messages.size(), 6u);
    EXPECT_EQ(messages[0].mWParam, static_cast<WPARAM>(VK_MENU));
    EXPECT_EQ(messages[1].mWParam, static_cast<WPARAM>(VK_RETURN));
    for (const auto& message : messages)
        EXPECT_NE(Bits(message.mLParam) & kContext, 0u);

    // Released, Enter is an ordinary key again.
    RecordedMessages().clear();
    // No text event is pushed here, so the WM_CHAR comes from the Enter key itself.
    TapKey(SDL_SCANCODE_RETURN, SDLK_RETURN);
    const std::vector<UINT> plain{WM_KEYDOWN, WM_CHAR, WM_KEYUP};
    EXPECT_EQ(RecordedKinds(), plain);
    EXPECT_EQ(Bits(RecordedMessages()[0].mLParam) & kContext, 0u);
}

TEST_F(KeyboardTest, ControlWithAltAndF10FollowTheWindowsRules)
{
    // Control with Alt (AltGr) types rather than commands: ordinary key messages.
    PushKey(SDL_SCANCODE_LCTRL, SDLK_LCTRL, true);
    PushKey(SDL_SCANCODE_RALT, SDLK_RALT, true);
    PushKey(SDL_SCANCODE_E, SDLK_e, true);
    PushKey(SDL_SCANCODE_E, SDLK_e, false);
    PushKey(SDL_SCANCODE_RALT, SDLK_RALT, false);
    PushKey(SDL_SCANCODE_LCTRL, SDLK_LCTRL, false);
    PumpMessages();
    EXPECT_TRUE(RecordedOf(WM_SYSKEYDOWN).empty());
    // The three presses are Control, Alt and E in that order, so index 2 is the letter.
    ASSERT_EQ(RecordedOf(WM_KEYDOWN).size(), 3u);
    EXPECT_EQ(RecordedOf(WM_KEYDOWN)[2].mWParam, static_cast<WPARAM>('E'));

    RecordedMessages().clear();
    // F10 is a system key even with no Alt held.
    TapKey(SDL_SCANCODE_F10, SDLK_F10);
    const std::vector<UINT> expected{WM_SYSKEYDOWN, WM_SYSKEYUP};
    EXPECT_EQ(RecordedKinds(), expected);
}

TEST_F(KeyboardTest, KeyStateFollowsTheMessagesTakenFromTheQueue)
{
    PushKey(SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, true);
    // The modifier matches the Shift that is held, as SDL would report it.
    PushKey(SDL_SCANCODE_A, SDLK_a, true, KMOD_NUM | KMOD_RSHIFT);
    PumpMessages();
    ASSERT_EQ(RecordedOf(WM_KEYDOWN).size(), 2u);
    // The Shift state was recorded while the window handled the message, so the key state must
    // change before the window sees the press.
    EXPECT_LT(RecordedOf(WM_KEYDOWN)[0].mShiftState, 0); // Shift's own press already counts
    // The top bit of the 16-bit result means that the key is down, which makes the value negative.
    // Zero or more means up.
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    EXPECT_LT(GetKeyState(VK_RSHIFT), 0);
    EXPECT_GE(GetKeyState(VK_LSHIFT), 0);
    EXPECT_LT(GetKeyState('A'), 0);
    EXPECT_NE(GetAsyncKeyState(VK_SHIFT) & 0x8000, 0);

    // Pumped but not yet taken: the async state moves, the thread's state does not.
    PushKey(SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, false);
    MSG message;
    // Peeking without removing moves the SDL event into the message queue and leaves the message
    // there, which is the moment when the two states differ.
    ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(GetAsyncKeyState(VK_SHIFT), 0);
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    PushKey(SDL_SCANCODE_A, SDLK_a, false);
    // Taking the waiting messages brings the thread's state up to date with both releases.
    PumpMessages();
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    EXPECT_GE(GetKeyState('A'), 0);
}

// One text event may give several WM_CHAR messages, one for each UTF-16 unit: 1 for a, 1 for the
// accented e and 2 for the emoji make 4.
TEST_F(KeyboardTest, TextBecomesUtf16UnitsWithSurrogateHalves)
{
    PushText("a\xC3\xA9\xF0\x9F\x98\x80"); // a, e acute, U+1F600
    PumpMessages();
    const auto chars = RecordedOf(WM_CHAR);
    ASSERT_EQ(chars.size(), 4u);
    EXPECT_EQ(chars[0].mWParam, 0x61u);
    EXPECT_EQ(chars[1].mWParam, 0xE9u);
    // 0x1F600 - 0x10000 = 0xF600. Its upper ten bits, 0x3D, give 0xD83D, and the lower ten, 0x200,
    // give 0xDE00. The high half must come first.
    EXPECT_EQ(chars[2].mWParam, 0xD83Du);
    EXPECT_EQ(chars[3].mWParam, 0xDE00u);
}

// SDL sends no text for these keys, so the character has to be made from the key press, and it
// must arrive between WM_KEYDOWN and WM_KEYUP.
TEST_F(KeyboardTest, ControlKeysMakeTheirCharactersAfterTheKeyDown)
{
    struct TControlKey {
        SDL_Scancode mScancode;
        SDL_Keycode mKey;
        WPARAM mCharacter;
    };
    const TControlKey keys[] = {{SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0x1B},
                                {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0x08},
                                {SDL_SCANCODE_RETURN, SDLK_RETURN, 0x0D},
                                {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, 0x0D},
                                {SDL_SCANCODE_TAB, SDLK_TAB, 0x09}};
    for (const TControlKey& key : keys) {
        RecordedMessages().clear();
        TapKey(key.mScancode, key.mKey);
        const std::vector<UINT> expected{WM_KEYDOWN, WM_CHAR, WM_KEYUP};
        ASSERT_EQ(RecordedKinds(), expected) << key.mCharacter;
        // Index 1 is the WM_CHAR, as the order was checked just above.
        EXPECT_EQ(RecordedMessages()[1].mWParam, key.mCharacter);
    }

    // With Control held, Enter gives no character.
    RecordedMessages().clear();
    PushKey(SDL_SCANCODE_LCTRL, SDLK_LCTRL, true);
    PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, true);
    PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, false);
    PushKey(SDL_SCANCODE_LCTRL, SDLK_LCTRL, false);
    PumpMessages();
    EXPECT_TRUE(RecordedOf(WM_CHAR).empty());
}

TEST_F(KeyboardTest, KeysWithoutWindowGoToTheActiveWindow)
{
    // The event below names no window, so the active one has to be known before it is sent.
    SetForegroundWindow(mWindow);
    PumpMessages();
    RecordedMessages().clear();
    // Zeroed, so its window id is 0, which SDL gives to no window.
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.scancode = SDL_SCANCODE_B;
    event.key.keysym.sym = SDLK_b;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
    // The same event is sent again as a release. SDL_PushEvent copies the event, so changing it
    // after the first push does no harm.
    event.type = SDL_KEYUP;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
    PumpMessages();
    ASSERT_EQ(RecordedOf(WM_KEYDOWN).size(), 1u);
    EXPECT_EQ(RecordedOf(WM_KEYDOWN)[0].mWindow, mWindow);
}

} // namespace
