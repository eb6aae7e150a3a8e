// The other running instance found through the single-instance lock (win32_instance.h), as the
// window and message calls see it. Internal to platform/win32.
#pragma once

#include "platform/win32/win32_types.h"

namespace Win32Internal {

// Its main window is represented by one proxy handle while that lock's handle is open.
HWND ForeignInstanceWindow();
bool IsForeignInstanceWindow(HWND window);
// Asks the other instance to come to the front; false (logged) when it cannot be reached.
bool RequestForeignFront();
// True when another instance asked this one for the front since the last call.
bool TakeFrontRequest();

} // namespace Win32Internal
