// The calls that scene windows make into the HUD beside them (game/ui): the click-flood lock, the
// achievements' events and the progress bars. game/ui installs each from a static initialiser;
// without the HUD each does nothing.
#pragma once

#include <cstdint>

#include "core/foundation/trect.h"

namespace LF50 {
class TString;
class TWindow;
} // namespace LF50

// A press that nothing used, at a point of the game window, counts towards the click-flood lock;
// a press that something used sets the count back (game/ui/tlockscreen.cpp installs both). Null
// uninstalls.
using TUnusedClickHook = void (*)(const LF50::TPoint& point);
using TUsedClickHook = void (*)();
void SetClickLockHooks(TUnusedClickHook unused, TUsedClickHook used);
// Hand the press to the installed hooks; nothing without them.
void ReportUnusedClick(const LF50::TPoint& point);
void ReportUsedClick();

// The game events; the hidden-object windows send 5 to 9 with their window name as key.
enum : uint32_t {
    kGameEventMiniGameStarted = 0,
    kGameEventMiniGameEntered,
    kGameEventMiniGameExited,
    kGameEventMiniGameFinished,
    kGameEventMiniGameSkipped,
    kGameEventISpyStarted,
    kGameEventISpyEntered,
    kGameEventISpyExited,
    kGameEventISpyFinished,
    kGameEventISpyItemFound,
    kGameEventISpyHintUsed,
    kGameEventCount,
};

// Sends an achievement event with its key, the name of the window it happened in
// (game/ui/tachievements.cpp installs it). Null uninstalls.
using TAchievementEventHook = void (*)(uint32_t event, const LF50::TString& key);
void SetAchievementEventHook(TAchievementEventHook hook);
// Hands the event to the installed hook; nothing without one.
void SendAchievementEvent(uint32_t event, const LF50::TString& key);

// Sets the fill (0 .. 1) of a progress bar window; other windows and null are left alone
// (game/ui/tprogress.cpp installs it). Null uninstalls.
using TProgressBarHook = void (*)(LF50::TWindow* bar, float progress);
void SetProgressBarHook(TProgressBarHook hook);
// Hands the bar to the installed hook; nothing without one.
void SetProgressBarValue(LF50::TWindow* bar, float progress);
