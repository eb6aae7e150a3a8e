// The game window's rows of the skies.
#include "game/rows/skyrows.h"

#include "core/gui/windowas.h"
#include "game/base/twindowrgba.h"
#include "game/base/windowlookup.h"
#include "game/core/tgame.h"
#include "game/minigames/tsky.h"

using namespace LF50;

float RowGetSkyAlpha(TGame& game, TString name)
{
    const TWindowRGBA* window = AsWindowRGBA(game.FindByName(name));
    return window != nullptr ? window->GetAlpha() : 0.0f;
}

void RowSetSkyAnim(TGame&, TString name, bool on)
{
    // Other windows of the name are ignored; the game's sky changes nothing (TSky::SetSkyAnim).
    if (TSky* sky = WindowAs<TSky>(FindOnScreen(name)))
        sky->SetSkyAnim(on);
}
