// The spline and frame rows of the game's Lua API (game/rows/itemanimrows.cpp): the spline items'
// paths and the animated items' timelines and frames.
#pragma once

#include "core/foundation/tstring.h"

namespace LF50 {
class TLuaTable;
} // namespace LF50

class TGame;

// The spline and frame functions of the spline items.
void RowSetItemSpline(TGame& game, LF50::TString path, LF50::TString spline);
void RowStartSplineMove(TGame& game, LF50::TString path);
float RowGetSplineMaxTime(TGame& game, LF50::TString path);
bool RowGetItemSplineState(TGame& game, LF50::TString path, float time, LF50::TLuaTable* out);
int RowGetItemCurrentFrame(TGame& game, LF50::TString name);
void RowSetItemCurrentFrame(TGame& game, LF50::TString name, int frame);
void RowSetItemAnimation(TGame& game, LF50::TString path, LF50::TString animation, unsigned int morphTime, bool looped);
void RowStartItemAnimation(TGame& game, LF50::TString path);
void RowStartItemAnimationName(TGame& game, LF50::TString path, LF50::TString timeline);
void RowStopItemAnimation(TGame& game, LF50::TString name);
