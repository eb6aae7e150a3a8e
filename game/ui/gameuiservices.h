// The services of the game windows, HUD and meta-game that the game core calls: the player
// profiles and the click-flood lock (the sound controller, the task manager, the achievements and
// the effect sprites' task have their own headers). They are built with their windows; until then
// each call says so in the log once and answers nothing that looks like success.
#pragma once

#include "core/foundation/trect.h"
#include "game/ui/tachievements.h"
#include "game/ui/tgametasks.h"
#include "game/ui/tsoundcontoller.h"

namespace LF50 {
class TWindow;
}


// The player profiles over the preferences store.
class TSettings {
public:
    // Null before Create and after Destroy.
    static TSettings* Instance();
    static TSettings* Create();
    static void Destroy();
    // Applies the stored display, sound and cursor options; until the profiles exist, the
    // default display: windowed and letterboxed.
    void ApplyDisplaySettings();
    // Stores and shows the new full-screen state.
    void OnFullScreenChanged(bool fullScreen);
};

// Registers the emitter effects' Lua functions.
void RegisterEmitterFxLua();
// Counts a click on the window found as "LockScreen" when it is the click-flood lock.
void RegisterLockScreenClick(LF50::TWindow* lockScreen, const LF50::TPoint& point);
// Sets the click count of the window found as "LockScreen" to 0 when it is the click-flood lock.
void ResetLockScreenClicks(LF50::TWindow* lockScreen);
