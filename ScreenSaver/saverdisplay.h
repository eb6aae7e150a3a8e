// The saver's display: its policies for the application shell (a windowed mode as large as the
// screen is shown full screen, activation always acts, sound runs on through a device reset)
// and its display step of the start-up, which takes the size from the saver's settings.
#pragma once

#include "core/app/tshellpolicy.h"
#include "ScreenSaver/screensavermode.h"

class TSettings;

namespace Saver {

// A windowed mode whose width or height reaches the screen's is shown full screen; the desktop's
// work area is not consulted. Sound is left alone while the device resets.
class TDisplayPolicy : public LF50::TDisplayPolicy {
public:
    bool ShowsFullScreenInstead(const LF50::TDisplayMode& requested, int32_t screenWidth, int32_t screenHeight,
                                int32_t frameWidth, int32_t frameHeight, const RECT& workArea) const override;
    bool PausesSoundForDeviceReset() const override { return false; }
};

// Activation without the game's state flags: losing it (or a move or resize starting)
// deactivates; gaining it while not minimised re-applies a full-screen mode and always resumes;
// gaining it minimised does nothing; power broadcasts take the default path.
class TShellPolicy : public LF50::TShellPolicy {
public:
    bool HandleStateMessage(LF50::TApplication& application, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                            LRESULT& result) override;
};

// Installs both policies (main thread, before the application exists).
void InstallSaverPolicies();

// Sets the device size and window mode from the saver's settings for the state's mode: the
// full-screen saver's size is its design size; the configuration run shows the engine's design
// screen scaled into a window of the configured size.
void ApplyScreenSaverDisplay(const TScreenSaverState& state);
// The saver's display step, right after the player profiles exist: its own display instead of
// the player's stored one, then the player's sound settings and the custom cursor.
void ApplyDisplaySettings(::TSettings& profiles);

} // namespace Saver
