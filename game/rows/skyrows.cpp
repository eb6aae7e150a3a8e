// The game window's rows of the skies.
#include "game/rows/skyrows.h"

#include "game/base/twindowrgba.h"
#include "game/core/tgame.h"

using namespace LF50;

float RowGetSkyAlpha(TGame& game, TString name)
{
    const TWindowRGBA* window = AsWindowRGBA(game.FindByName(name));
    return window != nullptr ? window->GetAlpha() : 0.0f;
}

void RowSetSkyAnim(TGame&, TString, bool)
{
    // The game's sky keeps its animation task from set-up to destruction; only the screen
    // saver's starts and stops.
}
