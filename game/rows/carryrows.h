// The item rows of the game's Lua API: pictures, texts, counters and the flashlight
// (game/rows/itemrows.cpp). A missing window, or one of another class than the row needs, changes
// nothing and gives the neutral answer, silently.
#pragma once

#include "core/foundation/tstring.h"

class TGame;

// Screen lookups (the window of that name under the screen).
LF50::TString RowGetItemImagePath(TGame& game, LF50::TString name);
LF50::TString RowGetItemImageName(TGame& game, LF50::TString name);
void RowSetItemImage(TGame& game, LF50::TString name, LF50::TString image);
void RowSetItemImageFullPath(TGame& game, LF50::TString name, LF50::TString image);
// Item paths.
LF50::TString RowGetItemHudImage(TGame& game, LF50::TString path);
LF50::TString RowGetItemAnimationImagePath(TGame& game, LF50::TString path);
void RowSetItemImagePath(TGame& game, LF50::TString path, LF50::TString image);
LF50::TString RowGetItemText(TGame& game, LF50::TString path);
LF50::TString RowGetItemString(TGame& game, LF50::TString name, LF50::TString scope);
LF50::TString RowGetItemCountableName(TGame& game, LF50::TString path);
// Counts read and written through the item's counter (the item its countable name names).
int RowGetItemCount(TGame& game, LF50::TString path);
int RowGetItemMaxCount(TGame& game, LF50::TString path);
bool RowSetItemCount(TGame& game, LF50::TString path, int count);
bool RowSetItemMaxCount(TGame& game, LF50::TString path, int count);
// The item's own count against its own maximum.
bool RowIsItemCountMax(TGame& game, LF50::TString path);
int RowGetItemUseCount(TGame& game, LF50::TString path);
void RowSetItemUseCount(TGame& game, LF50::TString path, int count);
void RowIncreaseFlashLightAmbient(TGame& game, float level);
void RowMoveFlashLightTo(TGame& game, float x, float y, bool animate);
