// The game's Lua functions that query and steer the hidden-object windows and the puzzles from
// outside (game/rows/tgamebridge.cpp). A missing window, or one of another class, changes nothing
// and answers false or 0, silently; only GetISpyHint logs.
#pragma once

#include "core/foundation/tstring.h"

namespace LF50 {
class TLuaTable;
}

class TGame;

// The hidden-object window under the screen window: whether the item name is in its current
// list, whether its HUD shows contours, its local item's name, and a restart that keeps the
// record of the items listed already and holds no item back.
bool RowIspyIsItemInList(TGame& game, LF50::TString ispy, LF50::TString item);
bool RowIsISpyContoursInHud(TGame& game, LF50::TString ispy);
void RowInitISpy(TGame& game, LF50::TString ispy, LF50::TString item);
void RowRestartISpy(TGame& game, LF50::TString ispy);
// The hidden-object window under the game window: its hint point's x (axis 0) or y, -1000 with
// nothing to hint, 0 without the window; says once per run that ISpy_GetHintItem replaces it.
float RowGetISpyHint(TGame& game, LF50::TString ispy, int axis);
// Fills targetPos, targetName and (through a trigger) targetTrigger; false, table untouched,
// without a target or the window.
bool RowISpyGetHintItem(TGame& game, LF50::TString ispy, LF50::TLuaTable* table);
// The done flag of the puzzle under the game window (join pieces or wheels).
bool RowIsMiniGameDone(TGame& game, LF50::TString name);
// Ends the puzzle or the scene's game of that name under the game window as the skip button does.
void RowSkipGame(TGame& game, LF50::TString name);
