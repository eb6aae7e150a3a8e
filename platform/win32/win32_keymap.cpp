// SDL keys to Windows virtual-key codes. Letters follow the keyboard layout, as on Windows;
// digits and keys whose character the layout does not give in ASCII follow the key position.
#include "platform/win32/win32_keymap.h"

#include "platform/win32/win32_input.h"

namespace {

// Keypad keys with Num Lock off act as the navigation keys printed on them.
int KeypadKey(SDL_Scancode scancode, bool numLock)
{
    // Indexed by the digit on the key: keypad 7 reads entry 7, VK_HOME, and keypad 5 reads
    // VK_CLEAR.
    static const int navigation[10] = {VK_INSERT, VK_END, VK_DOWN, VK_NEXT, VK_LEFT,
                                       VK_CLEAR, VK_RIGHT, VK_HOME, VK_UP, VK_PRIOR};
    // SDL numbers keypad 1 to 9 in a row and puts 0 after 9, so 0 cannot share this arithmetic and
    // has its own case below. Keypad 7 gives digit 1 + 6 = 7, then VK_NUMPAD0 + 7 or
    // navigation[7].
    if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9) {
        const int digit = 1 + (scancode - SDL_SCANCODE_KP_1);
        return numLock ? VK_NUMPAD0 + digit : navigation[digit];
    }
    switch (scancode) {
    case SDL_SCANCODE_KP_0: return numLock ? VK_NUMPAD0 : navigation[0];
    case SDL_SCANCODE_KP_PERIOD: return numLock ? VK_DECIMAL : VK_DELETE;
    case SDL_SCANCODE_KP_MULTIPLY: return VK_MULTIPLY;
    case SDL_SCANCODE_KP_PLUS: return VK_ADD;
    case SDL_SCANCODE_KP_MINUS: return VK_SUBTRACT;
    case SDL_SCANCODE_KP_DIVIDE: return VK_DIVIDE;
    case SDL_SCANCODE_KP_ENTER: return VK_RETURN;
    // Zero tells VirtualKeyFromSdl that this is not a keypad key, so it goes on to the next rule.
    default: return 0;
    }
}

// Punctuation by the character the layout gives.
int PunctuationByCharacter(SDL_Keycode key)
{
    switch (key) {
    case SDLK_SEMICOLON: return VK_OEM_1;
    case SDLK_EQUALS: return VK_OEM_PLUS;
    case SDLK_COMMA: return VK_OEM_COMMA;
    case SDLK_MINUS: return VK_OEM_MINUS;
    case SDLK_PERIOD: return VK_OEM_PERIOD;
    case SDLK_SLASH: return VK_OEM_2;
    case SDLK_BACKQUOTE: return VK_OEM_3;
    case SDLK_LEFTBRACKET: return VK_OEM_4;
    case SDLK_BACKSLASH: return VK_OEM_5;
    case SDLK_RIGHTBRACKET: return VK_OEM_6;
    case SDLK_QUOTE: return VK_OEM_7;
    default: return 0;
    }
}

// The last resort, by place on a US keyboard. Letters reach it when the layout gives no a to z: on
// a Cyrillic layout the key at SDL_SCANCODE_A still answers 'A'.
int KeyByPosition(SDL_Scancode scancode)
{
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        return 'A' + (scancode - SDL_SCANCODE_A);
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
        return VK_F1 + (scancode - SDL_SCANCODE_F1);
    // SDL's scancodes for F13 to F24 do not follow F12, while the virtual keys run on without a
    // gap, hence a second range starting at VK_F1 + 12.
    if (scancode >= SDL_SCANCODE_F13 && scancode <= SDL_SCANCODE_F24)
        return VK_F1 + 12 + (scancode - SDL_SCANCODE_F13);
    switch (scancode) {
    case SDL_SCANCODE_BACKSPACE: return VK_BACK;
    case SDL_SCANCODE_TAB: return VK_TAB;
    case SDL_SCANCODE_RETURN: return VK_RETURN;
    case SDL_SCANCODE_ESCAPE: return VK_ESCAPE;
    case SDL_SCANCODE_SPACE: return VK_SPACE;
    case SDL_SCANCODE_PAGEUP: return VK_PRIOR;
    case SDL_SCANCODE_PAGEDOWN: return VK_NEXT;
    case SDL_SCANCODE_END: return VK_END;
    case SDL_SCANCODE_HOME: return VK_HOME;
    case SDL_SCANCODE_LEFT: return VK_LEFT;
    case SDL_SCANCODE_UP: return VK_UP;
    case SDL_SCANCODE_RIGHT: return VK_RIGHT;
    case SDL_SCANCODE_DOWN: return VK_DOWN;
    case SDL_SCANCODE_INSERT: return VK_INSERT;
    case SDL_SCANCODE_DELETE: return VK_DELETE;
    case SDL_SCANCODE_PRINTSCREEN: return VK_SNAPSHOT;
    case SDL_SCANCODE_PAUSE: return VK_PAUSE;
    case SDL_SCANCODE_CAPSLOCK: return VK_CAPITAL;
    case SDL_SCANCODE_NUMLOCKCLEAR: return VK_NUMLOCK;
    case SDL_SCANCODE_SCROLLLOCK: return VK_SCROLL;
    // Modifiers answer their left or right code, not the common VK_SHIFT, VK_CONTROL or VK_MENU.
    case SDL_SCANCODE_LSHIFT: return VK_LSHIFT;
    case SDL_SCANCODE_RSHIFT: return VK_RSHIFT;
    case SDL_SCANCODE_LCTRL: return VK_LCONTROL;
    case SDL_SCANCODE_RCTRL: return VK_RCONTROL;
    case SDL_SCANCODE_LALT: return VK_LMENU;
    case SDL_SCANCODE_RALT: return VK_RMENU;
    case SDL_SCANCODE_LGUI: return VK_LWIN;
    case SDL_SCANCODE_RGUI: return VK_RWIN;
    case SDL_SCANCODE_APPLICATION: return VK_APPS;
    // The same codes as PunctuationByCharacter, for keys whose character that table lacks: a key
    // giving an accented letter at the US semicolon position becomes VK_OEM_1.
    case SDL_SCANCODE_SEMICOLON: return VK_OEM_1;
    case SDL_SCANCODE_EQUALS: return VK_OEM_PLUS;
    case SDL_SCANCODE_COMMA: return VK_OEM_COMMA;
    case SDL_SCANCODE_MINUS: return VK_OEM_MINUS;
    case SDL_SCANCODE_PERIOD: return VK_OEM_PERIOD;
    case SDL_SCANCODE_SLASH: return VK_OEM_2;
    case SDL_SCANCODE_GRAVE: return VK_OEM_3;
    case SDL_SCANCODE_LEFTBRACKET: return VK_OEM_4;
    case SDL_SCANCODE_BACKSLASH: return VK_OEM_5;
    case SDL_SCANCODE_RIGHTBRACKET: return VK_OEM_6;
    case SDL_SCANCODE_APOSTROPHE: return VK_OEM_7;
    default: return 0;
    }
}

} // namespace

namespace Win32Internal {

// The first rule that answers wins, so their order decides keys that several rules could match.
int VirtualKeyFromSdl(const SDL_Keysym& key)
{
    // SDL names letters in lower case and virtual keys use upper case. On a French layout the key
    // at the US Q position has SDLK_a and becomes 'A'.
    if (key.sym >= SDLK_a && key.sym <= SDLK_z)
        return 'A' + (key.sym - SDLK_a);
    // Must come before punctuation: where a layout puts '-' on the 6 key, the character would make
    // it VK_OEM_MINUS instead of '6'.
    if (key.scancode >= SDL_SCANCODE_1 && key.scancode <= SDL_SCANCODE_9)
        return '1' + (key.scancode - SDL_SCANCODE_1);
    if (key.scancode == SDL_SCANCODE_0)
        return '0';
    if (const int keypad = KeypadKey(key.scancode, (key.mod & KMOD_NUM) != 0))
        return keypad;
    // Must come before position: a German layout has '-' where a US keyboard has '/', and this
    // makes it VK_OEM_MINUS rather than VK_OEM_2.
    if (const int punctuation = PunctuationByCharacter(key.sym))
        return punctuation;
    return KeyByPosition(key.scancode);
}

} // namespace Win32Internal
