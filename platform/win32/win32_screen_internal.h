// The screen as the window calls see it when they place windows on it. Internal to
// platform/win32.
#pragma once

#include "platform/win32/win32_types.h"

namespace Win32Internal {

// The screen rectangle (the first display, or the test screen); false without display.
bool ScreenRect(RECT& rect);
// A test screen is set (see win32_testing.h).
bool FakeScreenSet();

} // namespace Win32Internal
