// The application's display mode: window placement for windowed and full-screen presentation,
// the view's size, and the events that tell the game.
#include "core/app/tapplication.h"

#include "core/app/tenginecore.h"
#include "core/foundation/tloader.h"
#include "core/app/tplatformimpl.h"
#include "core/app/tshellpolicy.h"
#include "core/render/tdx9view.h"
#include "platform/win32/win32.h"

namespace LF50 {

namespace {

// Turns a requested display mode into a window style, a frame and a view size, and applies them.
// FitDisplayMode only computes, so Init and CanShowWindowed can ask it without touching the
// window; SetWindowMode applies its answer and stores it in mDisplayMode. The setters change one
// field in a copy of the stored mode and send it down the same path.
constexpr DWORD kFullScreenStyle = WS_POPUP | WS_VISIBLE;
// No sizing border and no maximise box: the window has the mode's size and no other.
constexpr DWORD kWindowedStyle = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

void NoteDisplayChanged()
{
    if (TLoader* loader = TLoader::Instance())
        loader->SetDisplayChanged();
}

} // namespace

TDisplayMode TApplication::FitDisplayMode(const TDisplayMode& requested, int32_t& width, int32_t& height,
                                          RECT& frame) const
{
    TDisplayMode mode = requested;
    const int32_t screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int32_t screenHeight = GetSystemMetrics(SM_CYSCREEN);
    if (!mode.mFullScreen) {
        width = mode.mWidth;
        height = mode.mHeight;
        // Centres the client area, not the outer frame: 1024 x 768 on a 1920 x 1080 screen starts
        // at 448, 156. AdjustWindowRectEx then grows the frame outwards by border and caption,
        // while width and height stay the client size.
        const int32_t left = (screenWidth - width) / 2;
        const int32_t top = (screenHeight - height) / 2;
        frame = RECT{left, top, left + width, top + height};
        AdjustWindowRectEx(&frame, kWindowedStyle, FALSE, static_cast<DWORD>(GetWindowLongW(mWindow, GWL_EXSTYLE)));
        RECT workArea{};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &workArea, 0);
        if (!GetDisplayPolicy().ShowsFullScreenInstead(mode, screenWidth, screenHeight, frame.right - frame.left,
                                                       frame.bottom - frame.top, workArea))
            return mode;
        // The mode's own width and height are kept, so a later windowed request still has its
        // size.
        mode.mFullScreen = true;
    }
    width = screenWidth;
    height = screenHeight;
    frame = RECT{0, 0, screenWidth, screenHeight};
    return mode;
}

bool TApplication::SetWindowMode(const TDisplayMode& requested)
{
    int32_t width = 0;
    int32_t height = 0;
    RECT frame{};
    const TDisplayMode mode = FitDisplayMode(requested, width, height, frame);
    SetWindowLongW(mWindow, GWL_STYLE, static_cast<LONG>(mode.mFullScreen ? kFullScreenStyle : kWindowedStyle));
    SetWindowPos(mWindow, HWND_NOTOPMOST, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_FRAMECHANGED);

    // Compared before mDisplayMode and the view's size are overwritten below; afterwards old and
    // new would be equal and no change would show.
    const bool changed = mDisplayMode.mFullScreen != mode.mFullScreen;
    TDx9View* view = TDx9View::Instance();
    int32_t viewWidth = 0, viewHeight = 0;
    view->GetSize(viewWidth, viewHeight);
    const bool freshFrame = !mModeApplied || changed || viewWidth != width || viewHeight != height;

    mDisplayMode = mode;
    view->SetSize(width, height);
    if (freshFrame) {
        view->BeginFrame();
        view->Present();
    }
    if (mEngineCore && mEngineCore->GetPlatformState())
        mEngineCore->GetPlatformState()->UpdateLetterbox();
    SetForegroundWindow(mWindow);

    // Because the flag is set this late, an activation arriving during the calls above finds it
    // false in ReapplyDisplayMode and starts no second application.
    if (!mModeApplied) {
        mModeApplied = true;
        return true;
    }
    if (changed)
        SendEvent(kEventFullScreenChanged, mode.mFullScreen ? 1 : 0);
    SendEvent(kEventDisplayChanged, 0);
    return true;
}

bool TApplication::CanShowWindowed() const
{
    TDisplayMode windowed = mDisplayMode;
    windowed.mFullScreen = false;
    int32_t width = 0, height = 0;
    RECT frame{};
    return !FitDisplayMode(windowed, width, height, frame).mFullScreen;
}

bool TApplication::SetFullScreen(bool on)
{
    TDisplayMode mode = mDisplayMode;
    if (mode.mFullScreen != on) {
        mode.mFullScreen = on;
        NoteDisplayChanged();
        SetWindowMode(mode);
    }
    // False after a windowed request that the fit turned back into full screen.
    return mDisplayMode.mFullScreen == on;
}

bool TApplication::SetLetterbox(bool on)
{
    TDisplayMode mode = mDisplayMode;
    if (mode.mLetterbox != on) {
        mode.mLetterbox = on;
        NoteDisplayChanged();
        SetWindowMode(mode);
    }
    return mDisplayMode.mLetterbox == on;
}

void TApplication::ReapplyDisplayMode()
{
    // The window procedure calls Activate next, which needs the flags to be exactly kStateActive.
    mStateFlags &= ~kStateMinimised;
    // A windowed mode is left alone, since applying it would centre a window the user has moved.
    if (mModeApplied && mDisplayMode.mFullScreen)
        SetWindowMode(mDisplayMode);
}

} // namespace LF50
