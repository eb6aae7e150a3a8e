// The game controller's side of the carried item beside the drop search: ending a drag, finishing
// a use, dropping into a fetch window, throws and their trail, the mini-game report and lifting an
// item out of its scene to the game window.
#include <lua.hpp>

#include <cmath>

#include "core/gui/windowas.h"
#include "core/script/tscript.h"
#include "game/base/windowlookup.h"
#include "game/core/tgame.h"
#include "game/scene/tgameinventory.h"
#include "game/scene/tgameitem.h"
#include "game/ui/tlockscreen.h"

using namespace LF50;

namespace {

constexpr const char* kCarryGameFieldName = "GameField";
constexpr float kCarryPi = 3.14159265358979f;
// Where the trail waits while nothing flies: off the screen.
constexpr float kTrailParkedAt = -1000.0f;

bool HasGameFieldAbove(const TWindow* window)
{
    for (const TWindow* up = window->GetParent(); up != nullptr; up = up->GetParent()) {
        if (up->GetName() == kCarryGameFieldName)
            return true;
    }
    return false;
}

TGameInventory* AsInventoryWindow(TWindow* window)
{
    return WindowAs<TGameInventory>(window);
}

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

TString TGame::GetCapturedItemName()
{
    TWindow* captured = mCapturedItem.Get();
    return captured != nullptr ? captured->GetName() : TString();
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

void TGame::DoApplyItem(TString name)
{
    TGameItem* item = AsGameItem(FindByName(name));
    if (item == nullptr)
        return;
    const std::weak_ptr<const bool> alive = item->GetAliveHandle();
    item->RunOnEndDrag();
    if (alive.expired())
        return;
    item->SetMouseTracking(false);
    mCapturedItem.Reset();
    SetActionApplied();
    if (alive.expired())
        return;
    item->FadeTo(0.0f, 0.5f);
    item->SetUseCount(item->GetUseCount() - 1);
    if (item->GetUseCount() > 0)
        return;
    item->SetState(itUsable, 0);
    if (TGameInventory* inventory = TGameInventory::GetInstance(); inventory != nullptr && !alive.expired())
        inventory->RemoveItem(item);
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

void TGame::ExecuteItemOnLocate(TString scope, TString name)
{
    TWindow* holder = FindByName(scope);
    TGameItem* item = holder != nullptr ? AsGameItem(holder->FindByName(name)) : nullptr;
    if (item != nullptr)
        item->RunOnLocate();
}

void TGame::ThrowItemTo(TString name, float x, float y, float time)
{
    TGameItem* item = AsGameItem(FindOnScreen(name));
    if (item == nullptr)
        return;
    TPoint target(TWindow::ToCoordinate(x), TWindow::ToCoordinate(y));
    if (const TWindow* parent = item->GetParent()) {
        target.x = TWindow::ToCoordinate(x - static_cast<float>(parent->GetRect().left));
        target.y = TWindow::ToCoordinate(y - static_cast<float>(parent->GetRect().top));
    }
    const float duration = std::fabs(time);
    item->BeginMoveCenterTo(target, duration, true);
    item->BeginResize(item->GetBaseWidth(), item->GetBaseHeight(), duration);
    item->BeginSpin(time);
    FlyWithTrail(item);
}

void TGame::ThrowItemToEx(TString name, float x, float y, float time, float angle, int w, int h)
{
    TGameItem* item = AsGameItem(FindOnScreen(name));
    if (item == nullptr)
        return;
    const TPoint target(TWindow::ToCoordinate(x), TWindow::ToCoordinate(y));
    const float duration = std::fabs(time);
    item->BeginMoveCenterToEx(target, duration, true);
    const int32_t width = w != 0 ? w : item->GetWidth();
    const int32_t height = h != 0 ? h : item->GetHeight();
    if (width != 0 || height != 0)
        item->BeginResize(width, height, duration);
    item->BeginRotate(item->GetAngle(), angle * kCarryPi / 180.0f, time);
    FlyWithTrail(item);
}

void TGame::FlyWithTrail(TGameItem* item)
{
    item->StartAnimating();
    mThrownItem = TItemLink(item);
    StartThrow();
}

bool TGame::FindItemForInventory(TString path, TGameItem*& item, TGameInventory*& inventory)
{
    TWindow* scope = ResolveItemScope(path);
    item = AsGameItem((scope != nullptr ? scope : this)->FindByName(path));
    if (item == nullptr)
        return false;
    item->LoadImage();
    inventory = AsInventoryWindow(FindByName("GameInventory"));
    return inventory != nullptr;
}

bool TGame::ThrowItemToInventory(TString path)
{
    TGameItem* item = nullptr;
    TGameInventory* inventory = nullptr;
    if (!FindItemForInventory(path, item, inventory))
        return false;
    // The flight starts first: a trail started on an item that is not moving yet would park at
    // once and leave the flight without it.
    const bool thrown = inventory->ThrowItem(item, false);
    mThrownItem = TItemLink(item);
    StartThrow();
    return thrown;
}

bool TGame::PutItemToInventory(TString path)
{
    TGameItem* item = nullptr;
    TGameInventory* inventory = nullptr;
    if (!FindItemForInventory(path, item, inventory))
        return false;
    return inventory->TakeFromField(item);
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

void TGame::ToGlobalItem(TString name)
{
    TGameItem* item = AsGameItem(FindItemWindow(name));
    if (item == nullptr || !HasGameFieldAbove(item))
        return;
    while (item->GetParent()->GetName() != kCarryGameFieldName) {
        const TWindow* before = item->GetParent();
        item->MoveToParentLevel();
        if (item->GetParent() == before)
            return;
    }
}
