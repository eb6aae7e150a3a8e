// The frame the desktop draws around a window's client area, modelled by fixed metrics of the
// window style; AdjustWindowRectEx and every client-area calculation use the same ones.
#pragma once

#include "platform/win32/win32_types.h"

namespace Win32Internal {

struct TWindowRecord;

struct TInsets {
    int left, top, right, bottom;
};

// A caption adds a 30-pixel title bar; a thick frame 4 pixels, a dialog frame 2 pixels and a
// plain border 1 pixel on each side.
TInsets FrameOf(DWORD style);

// The client area of a window in screen pixels (its rectangle less the frame of its style).
RECT ClientAreaOnScreen(const TWindowRecord& window);

} // namespace Win32Internal
