// Hand-over of finished frames from the software device to a window.
#pragma once

#include "platform/win32/win32_types.h"

// Shows a frame of 0xAARRGGBB pixels (rows top to bottom, pitchBytes apart) in the window's
// client area, scaled to it. Answers FALSE when the window cannot show it (no such window, or
// no display), in which case the caller keeps the frame for readers of the back buffer.
BOOL PresentPixelsToWindow(HWND window, const void* pixels, int width, int height, int pitchBytes);

// The same for a frame of which only the rows in rowRanges (rangeCount pairs of a first row and
// the row past the last) may differ from the frame last presented to this window: only they are
// handed over, unless the window needs its whole picture again (a new surface or size, an
// exposure, another frame size), in which case all of it goes. No ranges: nothing changed.
BOOL PresentChangedRowsToWindow(HWND window, const void* pixels, int width, int height, int pitchBytes,
                                const int* rowRanges, int rangeCount);
