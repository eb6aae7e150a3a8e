// Size of a window's client area.
#pragma once

#include "platform/win32/win32_types.h"

// The client area of the window, with left and top 0. FALSE when there is no such window.
BOOL GetClientRect(HWND window, RECT* rect);
