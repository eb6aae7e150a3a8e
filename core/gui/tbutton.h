// TButton: the push, toggle and radio button.
// Placeholder until buttons are built: no window is ever a TButton (the class id exists so that
// callers can ask), and firing one does nothing and says so in the log.
#pragma once

#include "core/foundation/tlog.h"
#include "core/foundation/ttypeprotocol.h"

namespace LF50 {

class TWindow;

class TButton {
public:
    static ClassId GetClassId() { return MakeClassId(&TButton::GetClassId); }
    // Fires the button; false: nothing was done.
    static bool DoAction(TWindow* /*button*/)
    {
        LogLine("[TButton::DoAction] Not built yet: the button does nothing.");
        return false;
    }
    static bool DoAction(TButton* /*button*/)
    {
        LogLine("[TButton::DoAction] Not built yet: the button does nothing.");
        return false;
    }
    // Presses the button as a click would.
    static void Press(TWindow* /*button*/) { LogLine("[TButton::Press] Not built yet: the button does nothing."); }
};

// The window as a button, or null.
inline TButton* AsButton(TWindow* /*window*/)
{
    return nullptr;
}

} // namespace LF50
