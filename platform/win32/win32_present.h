// Hand-over of finished frames from the software device to a window.
#pragma once

#include "platform/win32/win32_types.h"

// Shows a frame of 0xAARRGGBB pixels (rows top to bottom, pitchBytes apart) in the window's
// client area, scaled to it. Answers FALSE when the window cannot show it (no such window, or
// no display), in which case the caller keeps the frame for readers of the back buffer.
BOOL PresentPixelsToWindow(HWND window, const void* pixels, int width, int height, int pitchBytes);
