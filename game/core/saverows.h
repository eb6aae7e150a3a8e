// The saving rows of the game's Lua API (game/core/saverows.cpp): the script's own window-tree
// blocks, the registered variables, progress save, load and reset, and the variables dump. They
// take the bound game window first, as the other rows of game/core/tgamerows.h.
#pragma once

#include "core/foundation/tstring.h"

class TGame;

// Appends the window-tree block of the window of that name (with its visible byte) to the save
// in progress; outside a save it logs and does nothing.
void RowSerializeWindow(TGame& game, LF50::TString name);
// Reads one such block into the window of that name during a load; a missing window's block is
// read and dropped. A refused block stops the load.
void RowDeserializeWindow(TGame& game, LF50::TString name);
