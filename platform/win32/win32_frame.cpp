// Window frame metrics and the client area they leave.
#include "platform/win32/win32_frame.h"

#include <algorithm>

#include "platform/win32/win32_window.h"
#include "platform/win32/win32_windowtable.h"

namespace Win32Internal {

namespace {

// Derives a window's client area from its style: FrameOf turns the style bits into insets, and
// ClientAreaOnScreen takes these off the window's rectangle.
constexpr int kCaptionHeight = 30;

} // namespace

TInsets FrameOf(DWORD style)
{
    int border = 0;
    if (style & WS_THICKFRAME)
        border = 4;
    else if (style & WS_DLGFRAME)
        border = 2;
    else if (style & WS_BORDER)
        border = 1;
    // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so both bits must be set; a caption
    // without a thick frame gives a top inset of 2 + 30 = 32.
    const int caption = (style & WS_CAPTION) == WS_CAPTION ? kCaptionHeight : 0;
    return {border, border + caption, border, border};
}

RECT ClientAreaOnScreen(const TWindowRecord& window)
{
    const TInsets frame = FrameOf(window.mStyle);
    RECT client{window.mRect.left + frame.left, window.mRect.top + frame.top,
                window.mRect.right - frame.right, window.mRect.bottom - frame.bottom};
    client.right = std::max(client.right, client.left);
    client.bottom = std::max(client.bottom, client.top);
    return client;
}

} // namespace Win32Internal
