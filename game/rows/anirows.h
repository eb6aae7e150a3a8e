// The ani rows of the game's Lua API (game/rows/anirows.cpp): the generic family driven by a
// description table, the fixed starters that keep one transform per window in its scene's list,
// the function anis and the item effects that run inside the item itself.
#pragma once

#include "core/foundation/tstring.h"

namespace LF50 {
class TLuaTable;
} // namespace LF50

class TGame;

// The generic family: the description table's "target", "owner" and "type" pick the window,
// the list and the class. StartAni appends; the others stop,
// take out or ask the matching anis of the list.
bool RowStartAni(TGame& game, LF50::TLuaTable* table);
bool RowStopAni(TGame& game, LF50::TLuaTable* table);
bool RowRemoveAni(TGame& game, LF50::TLuaTable* table);
bool RowIsAniActive(TGame& game, LF50::TLuaTable* table);
// The fixed starters: one transform per window in its owning scene's list. The boolean ones
// refuse while an ani runs on the window; the MoveTo ones replace it. Moves go on to the
// window's attached items. Seconds, degrees and design pixels.
bool RowStartAniMove(TGame& game, LF50::TString name, float dx, float dy, float seconds);
void RowStartAniMoveTo(TGame& game, LF50::TString name, float x, float y, float seconds);
bool RowStartAniAccMove(TGame& game, LF50::TString name, float dx, float dy, float seconds, float acc);
void RowStartAniAccMoveTo(TGame& game, LF50::TString name, float x, float y, float seconds, float acc);
bool RowStartAniRotate(TGame& game, LF50::TString name, float degrees, float seconds);
bool RowStartAniAccRotate(TGame& game, LF50::TString name, float degrees, float seconds);
bool RowStartAniZoom(TGame& game, LF50::TString name, float zoom, float seconds);
bool RowStartAniZoomAcc(TGame& game, LF50::TString name, float zoom, float seconds, float acc);
bool RowStartAniZoomFrom(TGame& game, LF50::TString name, float from, float to, float seconds);
bool RowStartAniZoomFromAcc(TGame& game, LF50::TString name, float from, float to, float acc, float seconds);
bool RowStartAniShake(TGame& game, LF50::TString name, float rx, float ry, float speed);
bool RowStartAniPathMove(TGame& game, LF50::TString name, LF50::TLuaTable* path);
bool RowIsItemAniTransform(TGame& game, LF50::TString name);
void RowStopAniTransform(TGame& game, LF50::TString name);
// Function anis: a global function of the window script called every frame for the item.
bool RowStartAniFunction(TGame& game, LF50::TString name, LF50::TString function);
bool RowStopAniFunction(TGame& game, LF50::TString name);
// Effects the item runs itself.
void RowStartAniAlpha(TGame& game, LF50::TString name, float alpha, float seconds);
void RowStartAniColor(TGame& game, LF50::TString name, LF50::TLuaTable* colours, float seconds);
bool RowStartAniSize(TGame& game, LF50::TString name, float scale, float seconds);
bool RowStartAniItemFound(TGame& game, LF50::TString name, float seconds);
