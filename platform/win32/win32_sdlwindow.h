// The SDL window behind a window handle, for the few places that must reach SDL itself (tests
// that read back a presented frame, or push events at a window).
#pragma once

#include <SDL.h>

#include "platform/win32/win32_types.h"

// Null for an unknown handle.
SDL_Window* GetSdlWindow(HWND window);
