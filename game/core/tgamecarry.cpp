// The game controller's side of the carried item beside the drop search: ending a drag, finishing
// a use, dropping into a fetch window, throws and their trail, the mini-game report and lifting an
// item out of its scene to the game window.
#include <lua.hpp>

#include <cmath>

#include "core/gui/twindowmanager.h"
#include "core/gui/windowas.h"
#include "core/script/tscript.h"
#include "game/base/windowlookup.h"
#include "game/core/tgame.h"
#include "game/scene/tgameinventory.h"
#include "game/scene/tgameitem.h"
#include "game/ui/tlockscreen.h"

using namespace LF50;

namespace {

// Where the trail waits while nothing flies: off the screen.
constexpr float kTrailParkedAt = -1000.0f;

// Calls the script's global function with string arguments and one result; its truth value.
bool CallCarryPredicate(TScript* script, const char* name, const TString& first, const TString& second)
{
    if (script == nullptr)
        return false;
    lua_State* L = script->GetLuaState();
    const int top = lua_gettop(L);
    lua_getglobal(L, name);
    lua_pushstring(L, first.CStr());
    lua_pushstring(L, second.CStr());
    // Two results, so that a script waiting in a yield cannot take the call and lose the answer.
    bool result = false;
    if (script->RunFunction(2, 2) == 0 && script->GetLuaState() == L && lua_gettop(L) > top)
        result = lua_toboolean(L, top + 1) != 0;
    if (script->GetLuaState() == L)
        lua_settop(L, top);
    return result;
}

} // namespace

void TGame::SetCapturedItem(TWindow* item)
{
    mCapturedItem = TItemLink(item);
    // A piece dragged about its board or its puzzle follows the pointer past their edges, over
    // every window, until it is let go. A carried item climbs to the game field instead.
    const TGameItem* dragged = AsGameItem(item);
    if (TWindowManager* manager = TWindowManager::Instance())
        manager->SetHeldWindow(dragged != nullptr && dragged->HasState(itOnlyDrag) ? item : nullptr);
}

void TGame::EndDrag()
{
    TWindow* captured = mCapturedItem.Get();
    if (captured == nullptr)
        return;
    if (TGameItem* item = AsGameItem(captured)) {
        item->CancelDrag();
        return;
    }
    captured->SetMouseTracking(false);
    mCapturedItem.Reset();
}

void TGame::LetGoOfHeldItem()
{
    TGameItem* item = AsGameItem(mCapturedItem.Get());
    if (item == nullptr || !item->HasState(itOnlyDrag)) {
        ReturnCapturedItem();
        return;
    }
    // The player never let it go: it lands nowhere, back where the press found it, with what it
    // carries along, whatever the scripts' lock on drops.
    const TPoint origin = item->GetPressOrigin();
    const TPoint delta(origin.x - item->GetRect().left, origin.y - item->GetRect().top);
    if (delta.x != 0 || delta.y != 0) {
        item->SetPosition(origin.x, origin.y);
        item->UpdateCenter();
        item->MoveAttached(delta);
    }
    item->CancelDrag();
}

bool TGame::DropItemIntoWindow(TWindow* item, TWindow* window)
{
    if (item == nullptr || window == nullptr || item->GetParent() == window)
        return false;
    ResetLockScreenClicks();
    const std::weak_ptr<const bool> itemAlive = item->GetAliveHandle();
    const std::weak_ptr<const bool> windowAlive = window->GetAliveHandle();
    const bool accepted = CallCarryPredicate(mScript, "PutItemToWindow", window->GetName(), item->GetName());
    if (!itemAlive.expired()) {
        TGameItem* gameItem = AsGameItem(item);
        if (accepted && !windowAlive.expired()) {
            if (gameItem != nullptr)
                gameItem->ReparentKeepPosition(window);
        } else if (!accepted && gameItem != nullptr) {
            gameItem->SetState(itGoInventory, 1);
        }
    }
    EndDrag();
    return true;
}

void TGame::StartThrow()
{
    TGameItem* item = AsGameItem(mThrownItem.Get());
    if (!mThrownItem)
        return;
    const TWindow* parent = item != nullptr ? item->GetParent() : nullptr;
    if (item != nullptr && parent != nullptr && (item->GetMove().mActive || item->GetMoveEx().mActive)) {
        mInventoryBusy = true;
        const TRect rect = item->GetRect();
        PlaceThrowTrail(true, static_cast<float>(parent->GetRect().left + (rect.left + rect.right) / 2),
                        static_cast<float>(parent->GetRect().top + (rect.top + rect.bottom) / 2));
        return;
    }
    mInventoryBusy = false;
    PlaceThrowTrail(false, kTrailParkedAt, kTrailParkedAt);
    mThrownItem.Reset();
}

bool TGame::OnMiniGameDone(const TString& name)
{
    if (mScript == nullptr)
        return true;
    lua_State* L = mScript->GetLuaState();
    const int top = lua_gettop(L);
    // A missing MiniGameDone is the script layer's error to report, so it is called regardless.
    lua_getglobal(L, "MiniGameDone");
    lua_pushstring(L, name.CStr());
    mScript->RunFunction(1, 0);
    if (mScript->GetLuaState() == L)
        lua_settop(L, top);
    return true;
}

