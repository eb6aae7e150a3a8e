// The game window's rows of the skies (game/rows/skyrows.cpp).
#pragma once

#include "core/foundation/tstring.h"

class TGame;

// The colour alpha of the window of that name under the game window; 0 without one.
float RowGetSkyAlpha(TGame& game, LF50::TString name);
// Nothing in the game: its skies always run.
void RowSetSkyAnim(TGame& game, LF50::TString name, bool on);
