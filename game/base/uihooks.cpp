// The hooks through which scene windows reach the HUD.
#include "game/base/uihooks.h"

namespace {

// Keeps one function pointer for each HUD hook and forwards calls to it when it is set. The null
// start values are constants, in place before any static initialiser runs, so a hook installed
// from one is not overwritten.
TUnusedClickHook gUnusedClickHook = nullptr;
TUsedClickHook gUsedClickHook = nullptr;
TAchievementEventHook gAchievementEventHook = nullptr;
TProgressBarHook gProgressBarHook = nullptr;

} // namespace

void SetClickLockHooks(TUnusedClickHook unused, TUsedClickHook used)
{
    // Both are replaced together: to change one, pass the other again.
    gUnusedClickHook = unused;
    gUsedClickHook = used;
}

void ReportUnusedClick(const LF50::TPoint& point)
{
    if (gUnusedClickHook != nullptr)
        gUnusedClickHook(point);
}

void ReportUsedClick()
{
    if (gUsedClickHook != nullptr)
        gUsedClickHook();
}

void SetAchievementEventHook(TAchievementEventHook hook)
{
    gAchievementEventHook = hook;
}

void SendAchievementEvent(uint32_t event, const LF50::TString& key)
{
    if (gAchievementEventHook != nullptr)
        gAchievementEventHook(event, key);
}

void SetProgressBarHook(TProgressBarHook hook)
{
    gProgressBarHook = hook;
}

void SetProgressBarValue(LF50::TWindow* bar, float progress)
{
    if (gProgressBarHook != nullptr)
        gProgressBarHook(bar, progress);
}
