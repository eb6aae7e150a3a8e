// The item geometry and appearance rows of the game's Lua API (game/rows/geometryrows.cpp). Paths
// as FindItemWindow reads them; axis 0 is x, any other y. A spline item is placed by its spline
// position.
#pragma once

#include "core/foundation/tstring.h"

namespace LF50 {
class TLuaTable;
} // namespace LF50

class TGame;

float RowGetItemPos(TGame& game, LF50::TString path, int axis);
void RowGetItemPosPoint(TGame& game, LF50::TString path, LF50::TLuaTable* table);
int RowGetItemSize(TGame& game, LF50::TString path, int axis);
void RowGetItemSizePoint(TGame& game, LF50::TString path, LF50::TLuaTable* table);
float RowGetItemCenter(TGame& game, LF50::TString path, int axis);
void RowGetItemCenterPoint(TGame& game, LF50::TString path, LF50::TLuaTable* table);
void RowSetItemPos(TGame& game, LF50::TString path, float x, float y);
void RowSetItemPosDelta(TGame& game, LF50::TString path, float dx, float dy);
void RowSetItemCenter(TGame& game, LF50::TString path, float x, float y);
// Relative to where the description placed the item, not cumulative.
void RowSetItemShift(TGame& game, LF50::TString path, float dx, float dy);
// The name is looked up whole under the game window.
void RowSetItemOrigin(TGame& game, LF50::TString name, float x, float y);
void RowMoveItemOrigin(TGame& game, LF50::TString name, float dx, float dy);
// The name is looked up whole under the screen; the last argument is not used.
void RowBeginMoveCenterToEx(TGame& game, LF50::TString name, float x, float y, float speed, bool accelerate, bool);
void RowSetItemAngle(TGame& game, LF50::TString path, float degrees);
float RowGetItemAngle(TGame& game, LF50::TString path);
void RowSetItemHFlip(TGame& game, LF50::TString path, bool flip);
void RowSetItemVFlip(TGame& game, LF50::TString path, bool flip);
void RowSetItemScale(TGame& game, LF50::TString path, float scale);
void RowSetItemScaleXY(TGame& game, LF50::TString path, float sx, float sy);
// The description's scale, whatever SetItemScale applied.
float RowGetItemScale(TGame& game, LF50::TString path);
// A spline item's zoom compounds on its transform.
void RowSetItemZoom(TGame& game, LF50::TString path, float zoom);
void RowSetItemZoomXY(TGame& game, LF50::TString path, float zx, float zy);
void RowSetItemSkew(TGame& game, LF50::TString path, float x, float y);
void RowSetItemColor(TGame& game, LF50::TString path, float red, float green, float blue);
// Found under the path's scope, else under the screen: items take the absolute value, a 3D
// window the value itself.
void RowSetItemAlpha(TGame& game, LF50::TString path, float alpha);
float RowGetItemAlpha(TGame& game, LF50::TString path);
// Fits the item (or its HUD picture) into a width x height box centred on (x, y), keeping its
// aspect and never enlarging.
void RowSetItemMaxSize(TGame& game, LF50::TString path, int width, int height, int x, int y, bool useHudImage);
void RowSetItemHudFactor(TGame& game, LF50::TString path, float factor);
