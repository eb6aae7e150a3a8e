// The effect and hint rows.
#include "game/rows/fxrows.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include "core/foundation/tfloatmath.h"
#include "core/foundation/tlog.h"
#include "core/gui/tscreen.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowspider.h"
#include "core/render/tproxytexture.h"
#include "core/render/ttexture.h"
#include "core/render/ttexturedata.h"
#include "game/core/gamescenes.h"
#include "game/core/tgame.h"
#include "game/scene/tfxemitter.h"
#include "game/scene/tfxsprite.h"
#include "game/scene/tgameitem.h"
#include "game/scene/tispywindow.h"

using namespace LF50;

namespace {

// Lets scripts steer the hint, glitter and ability effects, the sparkle countdown and the flash of
// a scene item. The hint, glitter and ability rows work on effects that TGame holds, while the
// countdown is a global and the flash finds its item under the screen, so those two ignore the
// game passed in.
constexpr float kSparklePostponeSeconds = 15.0f;

} // namespace

void RowHintMoveFx(TGame& game, unsigned int index, float x1, float y1, float x2, float y2)
{
    // With an empty list even index 0 fails this test, and the move is dropped, not kept for
    // later. Entries are used without a null test, so the list must not hold null ones.
    if (index < game.GetHintFx().size())
        game.GetHintFx()[index]->Move(x1, y1, x2, y2);
}

void RowMoveHintFx(TGame& game, float x1, float y1, float x2, float y2)
{
    RowHintMoveFx(game, 0, x1, y1, x2, y2);
}

void RowUpdateSparklesDelay(TGame&)
{
    // Sets the countdown and does not add to it: a second call 5 s after the first puts it back to
    // 15, 20 s after the first.
    gSparkleCountdown = kSparklePostponeSeconds;
}

void RowMorphItemTexture(TGame&, TString name, float /*phase*/, float seconds)
{
    TWindowManager* manager = TWindowManager::Instance();
    TWindow* window =
        manager != nullptr && manager->GetScreen() != nullptr ? manager->GetScreen()->FindByName(name) : nullptr;
    // Only the plain scene item: the spline item keeps no flash.
    if (window != nullptr && std::string_view(window->GetClassName()) == "TGameItem")
        static_cast<TGameItem*>(window)->BeginFlash(seconds);
}

TString RowGetEnlargeToHint(TGame& game)
{
    return game.GetEnlargeToHint();
}

void RowHintSetFxCount(TGame& game, unsigned int count)
{
    game.HintSetFxCount(count);
}

void RowHideHintFx(TGame& game)
{
    game.HideHintFx();
}

void RowAnimateFxOpaque(TGame& game, TString name, float time)
{
    game.AnimateFxOpaque(name, time);
}

void RowMoveAbilityFx(TGame& game, TString name, float x, float y, float time)
{
    game.MoveAbilityFx(name, x, y, time);
}
