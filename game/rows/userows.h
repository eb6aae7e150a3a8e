// The actions-map rows of the game's Lua API (game/rows/userows.cpp): one flag per use key, true
// while that use is still open.
#pragma once

#include "core/foundation/tstring.h"

class TGame;

// Closes the use "scene:item" of the item the Lua global Item names.
void RowSetActionApplied(TGame& game);
// Rows handing over to the controller's own operations.
void RowAddActionAvailable(TGame& game, LF50::TString key, bool flag);
void RowLoadTables(TGame& game);
// False for a key not in the map.
bool RowGetActionAvailable(TGame& game, LF50::TString key);
// Open or close an existing key only.
void RowSetActionAvailable(TGame& game, LF50::TString key);
void RowSetActionUnavailable(TGame& game, LF50::TString key);
