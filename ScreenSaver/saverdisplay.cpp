// The saver's shell policies and display step.
#include "ScreenSaver/saverdisplay.h"

#include "core/app/tapplication.h"
#include "core/app/tplatform.h"
#include "core/foundation/tdesignsize.h"
#include "game/ui/tsettings.h"
#include "platform/win32/win32.h"

using namespace LF50;

namespace Saver {

namespace {

// The high word of WM_ACTIVATE's wParam: the window is minimised.
constexpr WPARAM kMinimisedActivation = 0x10000;

} // namespace

bool TDisplayPolicy::ShowsFullScreenInstead(const TDisplayMode& requested, int32_t screenWidth, int32_t screenHeight,
                                            int32_t, int32_t, const RECT&) const
{
    return requested.mWidth >= screenWidth || requested.mHeight >= screenHeight;
}

bool TShellPolicy::HandleStateMessage(TApplication& application, HWND window, UINT message, WPARAM wParam,
                                      LPARAM lParam, LRESULT& result)
{
    result = 0;
    switch (message) {
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
            application.Deactivate();
        } else if (wParam < kMinimisedActivation) {
            if (application.IsModeApplied() && application.IsFullScreen())
                application.SetWindowMode(application.GetDisplayMode());
            application.Resume();
        }
        return true;
    case WM_ENTERSIZEMOVE:
        application.Deactivate();
        return true;
    case WM_EXITSIZEMOVE:
        application.Resume();
        return true;
    case WM_POWERBROADCAST:
        result = DefWindowProcW(window, message, wParam, lParam);
        return true;
    default:
        return false;
    }
}

void InstallSaverPolicies()
{
    SetDisplayPolicy(std::make_unique<TDisplayPolicy>());
    SetShellPolicy(std::make_unique<TShellPolicy>());
}

void ApplyScreenSaverDisplay(const TScreenSaverState& state)
{
    const TScreenSaverDisplay display = ReadScreenSaverDisplay(state.mMode);
    TPlatform* platform = TPlatform::Instance();
    if (platform == nullptr)
        return;
    if (display.mFullScreen) {
        platform->SetDeviceSize(display.mWidth, display.mHeight, true, display.mLetterbox);
        return;
    }
    // The configuration run's window is smaller than the screens the scripts and the engine lay
    // out: the whole design screen is shown scaled into it, as the game shows it in any window.
    platform->SetDeviceSize(kDesignWidth, kDesignHeight, false, display.mLetterbox, display.mWidth, display.mHeight);
}

void ApplyDisplaySettings(::TSettings& profiles)
{
    ApplyScreenSaverDisplay(GetScreenSaverState());
    profiles.ApplyUserSoundSettings();
    profiles.AttachCustomCursor();
}

} // namespace Saver
