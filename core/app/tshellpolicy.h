// The two forks of the application shell between the game and its screen saver, as interfaces
// with one implementation per flavour: the display policy (when a windowed mode is shown full
// screen instead, whether a device reset pauses sound) and the shell policy (how the window
// procedure follows activation, moving and power messages). The base classes are the game's;
// the saver's start-up installs its own before the application exists.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/win32/win32_types.h"

namespace LF50 {

class TApplication;
struct TDisplayMode;

class TDisplayPolicy {
public:
    virtual ~TDisplayPolicy() = default;
    // Whether the windowed mode requested is shown full screen instead. frameWidth and
    // frameHeight are the window's outer size for the mode. The game's: when that window does
    // not fit the desktop's work area, which would push its caption or edges off the screen.
    virtual bool ShowsFullScreenInstead(const TDisplayMode& requested, int32_t screenWidth, int32_t screenHeight,
                                        int32_t frameWidth, int32_t frameHeight, const RECT& workArea) const;
    // Whether sound pauses while the device is lost and resumes after its reset (the game's:
    // yes).
    virtual bool PausesSoundForDeviceReset() const { return true; }
};

class TShellPolicy {
public:
    virtual ~TShellPolicy() = default;
    // Offered every window message before the application's own handling: true when the policy
    // handled it (result is then the procedure's answer). The game's handles nothing.
    virtual bool HandleStateMessage(TApplication& application, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                    LRESULT& result);
};

// Installs a policy (main thread, while no application exists); null puts the game's back.
void SetDisplayPolicy(std::unique_ptr<TDisplayPolicy> policy);
void SetShellPolicy(std::unique_ptr<TShellPolicy> policy);
// The installed policies; the game's until another is installed.
const TDisplayPolicy& GetDisplayPolicy();
TShellPolicy& GetShellPolicy();

} // namespace LF50
