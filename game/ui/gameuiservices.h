// The services of the game windows, HUD and meta-game that the game core calls: the click-flood
// lock's count (the player profiles, the sound controller, the task manager, the achievements, the
// effect sprites' task and the effect emitters have their own headers).
#pragma once

#include "core/foundation/trect.h"
#include "game/ui/tachievements.h"
#include "game/ui/tgametasks.h"
#include "game/ui/tsettings.h"
#include "game/ui/tsoundcontoller.h"

namespace LF50 {
class TWindow;
}

// Counts a click on the window found as "LockScreen" when it is the click-flood lock
// (game/ui/tlockscreen.cpp).
void RegisterLockScreenClick(LF50::TWindow* lockScreen, const LF50::TPoint& point);
// ResetLockScreenClicks() sets the lock's count back to 0 (game/ui/tlockscreen.h).
