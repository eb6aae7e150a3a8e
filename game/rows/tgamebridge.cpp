// The bridge from the game's scripts to the hidden-object windows and the puzzles: list and hint
// queries, the local item, restarts, done flags and skips.
#include <lua.hpp>

#include "core/foundation/tlog.h"
#include "core/script/tluatable.h"
#include "game/base/windowlookup.h"
#include "game/rows/bridgerows.h"
#include "game/base/loglineonce.h"
#include "game/core/tgame.h"
#include "game/minigames/tgamejoinpieces.h"
#include "game/minigames/tgamewheels.h"
#include "game/scene/timagewindow.h"
#include "game/scene/tispywindow.h"

using namespace LF50;

namespace {

TISpyWindow* BridgeSpyUnderScreen(const TString& name)
{
    return AsISpyWindow(FindOnScreen(name));
}

} // namespace

bool RowIspyIsItemInList(TGame& /*game*/, TString ispy, TString item)
{
    TISpyWindow* window = BridgeSpyUnderScreen(ispy);
    return window != nullptr && !item.IsEmpty() && window->IsNameListed(item);
}

bool RowIsISpyContoursInHud(TGame& /*game*/, TString ispy)
{
    TISpyWindow* window = BridgeSpyUnderScreen(ispy);
    return window != nullptr && window->IsContourMode();
}

void RowInitISpy(TGame& /*game*/, TString ispy, TString item)
{
    // Only the name: the window takes the item up at its next list fill.
    if (TISpyWindow* window = BridgeSpyUnderScreen(ispy))
        window->SetLocalItemName(item);
}

void RowRestartISpy(TGame& /*game*/, TString ispy)
{
    TISpyWindow* window = BridgeSpyUnderScreen(ispy);
    if (window == nullptr)
        return;
    window->ClearLocalItem();
    window->SetKeepListed(true);
    window->Restart();
    window->SetKeepListed(false);
}

float RowGetISpyHint(TGame& game, TString ispy, int axis)
{
    // Once per run: scripts ask every frame.
    LogLineOnce("'GetISpyHint(ispyName, cindex)' function is now deprecated use 'ISpy_GetHintItem(ispyName)' instead!");
    TISpyWindow* window = AsISpyWindow(game.FindByName(ispy));
    if (window == nullptr)
        return 0.0f;
    const TPoint point = window->GetHintPoint();
    return static_cast<float>(axis == 0 ? point.x : point.y);
}

bool RowISpyGetHintItem(TGame& game, TString ispy, TLuaTable* table)
{
    TISpyWindow* window = AsISpyWindow(game.FindByName(ispy));
    if (window == nullptr || table == nullptr || table->GetType() != LUA_TTABLE)
        return false;
    return window->ReadTargets(*table);
}

bool RowIsMiniGameDone(TGame& game, TString name)
{
    TWindow* window = game.FindByName(name);
    if (TGameJoinPieces* pieces = AsGameJoinPieces(window))
        return pieces->IsDone();
    // A solved wheels puzzle is done as well.
    if (TGameWheels* wheels = AsGameWheels(window))
        return wheels->IsDone();
    return false;
}

void RowSkipGame(TGame& game, TString name)
{
    TWindow* window = game.FindByName(name);
    if (TGameJoinPieces* pieces = AsGameJoinPieces(window)) {
        pieces->Skip();
        return;
    }
    if (TGameWheels* wheels = AsGameWheels(window)) {
        wheels->Skip();
        return;
    }
    if (TImageWindow* scene = AsImageWindow(window))
        scene->SkipGame();
}
