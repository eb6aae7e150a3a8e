// The controller's rows of the game's Lua API (game/rows/controlrows.cpp): the click and quit
// locks, the pause, the timer, the mouse capture, the developer switch and the rows that do nothing.
#pragma once

#include "core/foundation/tstring.h"

class TGame;

void RowCaptureScreenMouse(TGame& game, bool capture);
// Opens the developer level switch as a modal dialog.
void RowRunDebugSwitch(TGame& game);
void RowOnGameActivate(TGame& game);
// While locked, a carried item is dropped nowhere.
void RowLockItemDrop(TGame& game, bool lock);
// The quit lock the quit dialog asks.
void RowLockGameQuit(TGame& game);
void RowUnlockGameQuit(TGame& game);
// Rows handing over to the controller's own operations.
void RowLockMouseClick(TGame& game);
void RowUnlockMouseClick(TGame& game);
void RowForceLockMouseClick(TGame& game);
void RowForceUnlockMouseClick(TGame& game);
bool RowIsMouseClickLocked(TGame& game);
bool RowIsQuitLocked(TGame& game);
void RowSetGamePause(TGame& game, bool pause);
void RowResetTimer(TGame& game);
// Rows the scripts call that have nothing to do in this game: they answer 0 or nothing.
int RowCalculatePassedTime(TGame& game);
void RowPurgeResources(TGame& game);
void RowDebugOutPassedTime(TGame& game, LF50::TString text);
void RowUpdateMouseListenerPos(TGame& game, float x, float y);
