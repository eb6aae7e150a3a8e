// The services of the game windows, HUD and meta-game that the game core calls: the player
// profiles, the task manager, the achievements, the effect sprites' task and the click-flood lock
// (the sound controller has its own header). They are built with their windows; until then each call says so in
// the log once and answers nothing that looks like success.
#pragma once

#include "core/foundation/trect.h"
#include "game/ui/tsoundcontoller.h"

namespace LF50 {
class TWindow;
}

class TBaseAniTask;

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

class TGameTaskManager {
public:
    // Made on first use (it registers the GameTask_ functions).
    static TGameTaskManager& Instance();
};

class TAchievementsManager {
public:
    static TAchievementsManager& Instance();
};
// Registers the achievements' Lua functions and runs their snippets.
void RegisterAchievementsLua();
// Registers the emitter effects' Lua functions.
void RegisterEmitterFxLua();
// The one task that steps every effect sprite; null until the effect sprites exist.
TBaseAniTask* GetFxSpriteAnimTask();
// Counts a click on the window found as "LockScreen" when it is the click-flood lock.
void RegisterLockScreenClick(LF50::TWindow* lockScreen, const LF50::TPoint& point);
