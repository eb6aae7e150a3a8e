// Display names of the engine's key codes (hot-key texts of the window manager).
#include "core/foundation/tkeycodes.h"

namespace LF50 {

namespace {

// A code is tried against the named keys, then the F1 to F12 range, then taken as a character.
// Names come first because Backspace, Tab, Enter and Escape are positive and would otherwise
// become control characters.
const char* NamedKey(int32_t code)
{
    switch (code) {
    case kKeyBackspace: return "Backspace";
    case kKeyTab: return "Tab";
    case kKeyEnter: return "Enter";
    case kKeyEscape: return "Escape";
    case kKeyUp: return "Up";
    case kKeyDown: return "Down";
    case kKeyLeft: return "Left";
    case kKeyRight: return "Right";
    case kKeyPaste: return "Paste";
    case kKeyPageUp: return "PageUp";
    case kKeyPageDown: return "PageDown";
    case kKeyShift: return "ShiftKey";
    case kKeyControl: return "ControlKey";
    case kKeyAlt: return "AltKey";
    case kKeyDelete: return "Delete";
    default: return nullptr;
    }
}

} // namespace

TString KeyCodeName(int32_t code)
{
    if (const char* name = NamedKey(code))
        return TString(name);
    // The codes are consecutive: -97 gives -97 + 100 + 1 = 4, so "F4".
    if (code >= kKeyF1 && code <= kKeyF12)
        return TString::Printf("F%d", code - kKeyF1 + 1);
    TString text;
    // Keeps leftover negatives such as -88 from turning into huge unsigned code points.
    if (code > 0)
        text.AppendChar(static_cast<uint32_t>(code));
    return text;
}

} // namespace LF50
