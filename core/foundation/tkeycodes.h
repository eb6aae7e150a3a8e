// The engine's key codes and their display names. Printable keys use the code of their
// character (digits 48..57, capital letters 65..90 whatever the shift state, punctuation as
// its ASCII code); control keys have the codes below.
#pragma once

#include <cstdint>

#include "core/foundation/tstring.h"

namespace LF50 {

constexpr int32_t kKeyNone = 0;
constexpr int32_t kKeyBackspace = 8;
constexpr int32_t kKeyTab = 9;
constexpr int32_t kKeyEnter = 13;
constexpr int32_t kKeyEscape = 27;
constexpr int32_t kKeySpace = 32;
constexpr int32_t kKeyDelete = -1;
constexpr int32_t kKeyUp = -128;
constexpr int32_t kKeyDown = -127;
constexpr int32_t kKeyLeft = -126;
constexpr int32_t kKeyRight = -125;
constexpr int32_t kKeyPaste = -124; // no key yields it
constexpr int32_t kKeyPageUp = -123;
constexpr int32_t kKeyPageDown = -122;
constexpr int32_t kKeyShift = -121;
constexpr int32_t kKeyControl = -120;
constexpr int32_t kKeyAlt = -119;
constexpr int32_t kKeyF1 = -100; // F1..F20 are -100..-81
constexpr int32_t kKeyF4 = -97;
constexpr int32_t kKeyF12 = -89;
constexpr int32_t kKeyF20 = -81;

// The display name of a key code: "Backspace", "Tab", "Enter", "Escape", "Up", "Down", "Left",
// "Right", "Paste", "PageUp", "PageDown", "ShiftKey", "ControlKey", "AltKey", "Delete", "F1" to
// "F12"; 0 gives the empty text; any other non-negative code is the character of that code
// point. Negative codes without a name (F13 to F20) give the empty text.
TString KeyCodeName(int32_t code);

} // namespace LF50
