// Keyboard and mouse state over SDL2: virtual-key codes, key state queries and mouse-leave
// tracking. What the SDL events become, on the queue of the window they belong to:
// - key presses: WM_KEYDOWN/WM_KEYUP with the virtual key in wParam (VK_SHIFT, VK_CONTROL and
//   VK_MENU for either side), or WM_SYSKEYDOWN/WM_SYSKEYUP while Alt is held without Control and
//   for F10. lParam: repeat count 1 (bits 0-15), extended-key bit 24, context bit 29 (Alt held),
//   previous-state bit 30 (set for auto-repeat and for every release), transition bit 31
//   (set for releases). The scan-code bits 16-23 are 0. Keypad keys give VK_NUMPAD0..9 and
//   VK_DECIMAL with Num Lock on, and the navigation keys with it off.
// - text: WM_CHAR per UTF-16 unit (a surrogate pair as two messages), except while Alt is held
//   without Control; the control characters of Escape, Backspace, Enter and Tab come from
//   TranslateMessage.
// - mouse: WM_MOUSEMOVE and WM_[LRM]BUTTONDOWN/UP with the client point in lParam (signed
//   16-bit x low, y high) and the MK_* flags in wParam; every press is a button-down message,
//   never a double click. WM_MOUSEWHEEL once per notch; WM_MOUSELEAVE when armed (below).
#pragma once

#include "platform/win32/win32_types.h"

constexpr int VK_LBUTTON = 0x01;
constexpr int VK_RBUTTON = 0x02;
constexpr int VK_MBUTTON = 0x04;
constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_CLEAR = 0x0C;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;
constexpr int VK_PAUSE = 0x13;
constexpr int VK_CAPITAL = 0x14;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_PRIOR = 0x21;
constexpr int VK_NEXT = 0x22;
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_SNAPSHOT = 0x2C;
constexpr int VK_INSERT = 0x2D;
constexpr int VK_DELETE = 0x2E;
// The digit keys are '0'..'9' (0x30..0x39) and the letter keys 'A'..'Z' (0x41..0x5A).
constexpr int VK_LWIN = 0x5B;
constexpr int VK_RWIN = 0x5C;
constexpr int VK_APPS = 0x5D;
constexpr int VK_NUMPAD0 = 0x60;
constexpr int VK_NUMPAD9 = 0x69;
constexpr int VK_MULTIPLY = 0x6A;
constexpr int VK_ADD = 0x6B;
constexpr int VK_SEPARATOR = 0x6C;
constexpr int VK_SUBTRACT = 0x6D;
constexpr int VK_DECIMAL = 0x6E;
constexpr int VK_DIVIDE = 0x6F;
constexpr int VK_F1 = 0x70;
constexpr int VK_F10 = 0x79;
constexpr int VK_F20 = 0x83;
constexpr int VK_F24 = 0x87;
constexpr int VK_NUMLOCK = 0x90;
constexpr int VK_SCROLL = 0x91;
constexpr int VK_LSHIFT = 0xA0;
constexpr int VK_RSHIFT = 0xA1;
constexpr int VK_LCONTROL = 0xA2;
constexpr int VK_RCONTROL = 0xA3;
constexpr int VK_LMENU = 0xA4;
constexpr int VK_RMENU = 0xA5;
constexpr int VK_OEM_1 = 0xBA;      // ;:
constexpr int VK_OEM_PLUS = 0xBB;   // =+
constexpr int VK_OEM_COMMA = 0xBC;
constexpr int VK_OEM_MINUS = 0xBD;
constexpr int VK_OEM_PERIOD = 0xBE;
constexpr int VK_OEM_2 = 0xBF;      // /?
constexpr int VK_OEM_3 = 0xC0;      // `~
constexpr int VK_OEM_4 = 0xDB;      // [{
constexpr int VK_OEM_5 = 0xDC;      // backslash |
constexpr int VK_OEM_6 = 0xDD;      // ]}
constexpr int VK_OEM_7 = 0xDE;      // '"

// MK_* flags of mouse messages: the buttons and modifier keys down when the message was made.
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;

// Key state as of the key and mouse messages the calling thread has taken from its queue:
// bit 15 set (negative) while down, bit 0 toggled by every press. VK_SHIFT, VK_CONTROL and
// VK_MENU are down while either side is.
SHORT GetKeyState(int virtualKey);
// Key state as of the events pumped so far, whichever messages have been taken: bit 15 while down.
SHORT GetAsyncKeyState(int virtualKey);

struct TRACKMOUSEEVENT {
    DWORD cbSize;
    DWORD dwFlags;
    HWND hwndTrack;
    DWORD dwHoverTime;
};

constexpr DWORD TME_LEAVE = 0x00000002;
constexpr DWORD TME_CANCEL = 0x80000000;

// TME_LEAVE arms one WM_MOUSELEAVE for the window: posted when the pointer leaves it, or at once
// when the pointer is not over it now. TME_CANCEL | TME_LEAVE disarms it.
BOOL TrackMouseEvent(TRACKMOUSEEVENT* track);
