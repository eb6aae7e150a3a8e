// The item lookup rows of the game's Lua API (game/rows/itemlookuprows.cpp): whether an item
// exists, is enabled, overlaps another, is hidden or shown, and its parent's name.
#pragma once

#include "core/foundation/tstring.h"

class TGame;

// The Lua item functions of lookup, state and visibility.
bool RowItemExists(TGame& game, LF50::TString path);
bool RowIsItemEnabled(TGame& game, LF50::TString path);
bool RowIsItemsOverlap(TGame& game, LF50::TString a, LF50::TString b);
LF50::TString RowGetItemParentName(TGame& game, LF50::TString name);
LF50::TString RowGetItemParentNameWithSuffix(TGame& game, LF50::TString name, LF50::TString suffix);
bool RowIsItemHidden(TGame& game, LF50::TString path);
bool RowIsItemShown(TGame& game, LF50::TString path);
// Rows handing over to the controller's own operations.
void RowSetItemState(TGame& game, LF50::TString path, int state);
void RowResetItemState(TGame& game, LF50::TString path, int state);
bool RowIsItemState(TGame& game, LF50::TString path, int state);
void RowShowItem(TGame& game, LF50::TString path, bool show);
void RowAppearItem(TGame& game, LF50::TString path, float seconds);
void RowDisappearItem(TGame& game, LF50::TString path, float seconds);
void RowMorphAlpha(TGame& game, LF50::TString path, float alpha, float seconds);
