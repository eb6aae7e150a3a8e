// The controller's rows: the locks, the pause, the timer, the mouse capture and the developer switch.
#include "game/rows/controlrows.h"

#include "core/gui/twindowmanager.h"
#include "game/base/gamecontext.h"
#include "game/core/tgame.h"

using namespace LF50;

// Passes the scripts' requests for the click, drop and quit locks, the pause and the timer on to
// TGame, so no row keeps state of its own. The mouse capture instead writes a global, which
// therefore does not belong to one game window.
void RowCaptureScreenMouse(TGame&, bool capture)
{
    gScreenMouseCaptured = capture;
}

void RowRunDebugSwitch(TGame& game)
{
    // The dialog script runs with the game window as its parent; without a window manager the call
    // does nothing.
    if (TWindowManager* manager = TWindowManager::Instance())
        manager->RunScriptWithParent(&game, "DoModal('scripts/base/debug/debugswitch.lua')");
}

void RowOnGameActivate(TGame& game)
{
    game.GetGameTimer().Restart();
}

void RowLockItemDrop(TGame& game, bool lock)
{
    // The controller stores the opposite sense: lock true becomes enabled false.
    game.SetItemDropEnabled(!lock);
}

void RowLockMouseClick(TGame& game)
{
    game.LockMouseClick();
}

void RowUnlockMouseClick(TGame& game)
{
    game.UnlockMouseClick();
}

void RowForceLockMouseClick(TGame& game)
{
    game.ForceLockMouseClick();
}

void RowForceUnlockMouseClick(TGame& game)
{
    game.ForceUnlockMouseClick();
}

bool RowIsMouseClickLocked(TGame& game)
{
    return game.IsMouseClickLocked();
}

void RowLockGameQuit(TGame& game)
{
    game.SetQuitLocked(true);
}

void RowUnlockGameQuit(TGame& game)
{
    game.SetQuitLocked(false);
}

bool RowIsQuitLocked(TGame& game)
{
    return game.IsQuitLocked();
}

void RowSetGamePause(TGame& game, bool pause)
{
    game.SetGamePause(pause);
}

void RowResetTimer(TGame& game)
{
    game.ResetTimer();
}

int RowCalculatePassedTime(TGame&)
{
    // A constant number, not nil, so a script can still calculate with the answer.
    return 0;
}

void RowPurgeResources(TGame&)
{
}

void RowDebugOutPassedTime(TGame&, TString /*text*/)
{
}

void RowUpdateMouseListenerPos(TGame&, float /*x*/, float /*y*/)
{
}
