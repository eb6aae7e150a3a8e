// The carried-item rows of the game's Lua API (game/rows/throwrows.cpp): the captured item, a
// finished use, the locate text, the throws and the items put into the inventory.
#pragma once

#include "core/foundation/tstring.h"

class TGame;

// The captured item's name; "" when nothing is carried.
LF50::TString RowGetCapturedItemName(TGame& game);
// Finishes a use of the item of that name: the drag ends, the use is marked done in the
// actions map, the item fades out over 0.5 s and spends one use; with none left it is no
// longer usable and leaves the inventory.
void RowDoApplyItem(TGame& game, LF50::TString name);
// Runs the locate text of the item named name under the window named scope.
void RowExecuteItemOnLocate(TGame& game, LF50::TString scope, LF50::TString name);
// Throws: the item flies its centre to (x, y) over |time| seconds with the trail following.
// ThrowItemTo takes the point in the coordinates of the item's parent's parent and turns once
// back to base size; ThrowItemToEx takes it inside the parent, sizes to w x h (0 keeps that
// side) and turns by angle degrees. Only scene items fly.
void RowThrowItemTo(TGame& game, LF50::TString name, float x, float y, float time);
void RowThrowItemToEx(TGame& game, LF50::TString name, float x, float y, float time, float angle, int w, int h);
// The item of a path into the inventory: with a flight and the trail, or at once.
bool RowThrowItemToInventory(TGame& game, LF50::TString path);
bool RowPutItemToInventory(TGame& game, LF50::TString path);
// Lifts the item of that path, keeping its place on the screen, until it is a direct child
// of the nearest "GameField" above it; an item with none above it stays where it is.
void RowToGlobalItem(TGame& game, LF50::TString name);
// Rows handing over to the controller's own operations.
void RowEndDrag(TGame& game);
void RowProcessMovingToInventoryItems(TGame& game);
