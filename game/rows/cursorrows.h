// The cursor rows of the game's Lua API (game/rows/cursorrows.cpp).
#pragma once

#include "core/foundation/tstring.h"

namespace LF50 {
class TLuaTable;
} // namespace LF50

class TGame;

// The mouse position the custom cursor window keeps: x for axis 0, else y; 0 without it.
float RowGetCursorPos(TGame& game, int axis);
void RowGetCursorPosPoint(TGame& game, LF50::TLuaTable* point);
// Rows handing over to the controller's own operations.
void RowShowSystemCursor(TGame& game);
void RowHideSystemCursor(TGame& game);
void RowChangeCursor(TGame& game, LF50::TString name, int x, int y);
void RowChangeCursorTipShift(TGame& game, int x, int y);
// The index the next update applies; 0 also forgets the applied one. Always true.
bool RowSetCursor(TGame& game, int index);
