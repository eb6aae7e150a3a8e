// The carried-item rows: uses, locate texts, throws and items put into the inventory.
#include "game/rows/throwrows.h"

#include <cmath>
#include <lua.hpp>
#include "core/gui/tscreen.h"
#include "core/gui/twindowmanager.h"
#include "core/script/tscript.h"
#include "game/core/tgame.h"
#include "game/rows/userows.h"
#include "game/scene/tgameinventory.h"
#include "game/scene/tgameitem.h"
#include "game/ui/tlockscreen.h"

using namespace LF50;

namespace {

constexpr float kCarryPi = 3.14159265358979f;

constexpr const char* kCarryGameFieldName = "GameField";

// The walk starts at the parent, so a window that is itself named "GameField" does not count as
// being under one. RowToGlobalItem relies on a true answer here: it promises that climbing parent
// by parent meets the field before the parents run out.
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
    return window != nullptr && window->IsKindOf(TGameInventory::GetClassId()) ? static_cast<TGameInventory*>(window)
                                                                               : nullptr;
}

// Searches from the screen window, not from the game window as most rows here do. The answer is
// null when there is no manager, no screen or no window of that name, so callers need one test for
// all three.
TWindow* CarryFindUnderScreen(const TString& name)
{
    TWindowManager* manager = TWindowManager::Instance();
    TScreen* screen = manager != nullptr ? manager->GetScreen() : nullptr;
    return screen != nullptr ? screen->FindByName(name) : nullptr;
}

// The scene item of a path, its picture loaded, and the inventory it would go to; false when
// either is missing.
bool FindInventoryTarget(TGame& game, TString path, TGameItem*& item, TGameInventory*& inventory)
{
    // Without a resolved scope the path is searched under the game window itself.
    TWindow* scope = ResolveItemScope(path);
    item = AsGameItem((scope != nullptr ? scope : &game)->FindByName(path));
    if (item == nullptr)
        return false;
    // The picture is loaded before the inventory is looked up, so a call that then fails for want
    // of an inventory has still loaded it.
    item->LoadImage();
    inventory = AsInventoryWindow(game.FindByName("GameInventory"));
    return inventory != nullptr;
}

} // namespace

TString RowGetCapturedItemName(TGame& game)
{
    TWindow* captured = game.GetCapturedItem();
    return captured != nullptr ? captured->GetName() : TString();
}

// The steps run script code between changes to the item, so the order matters: after each call
// that may run scripts the item is used again only if its alive handle has not expired.
void RowDoApplyItem(TGame& game, TString name)
{
    TGameItem* item = AsGameItem(game.FindByName(name));
    if (item == nullptr)
        return;
    // Taken while the item is certainly there. The end-drag script may destroy the item, and
    // afterwards the raw pointer could not be asked whether it is still valid.
    const std::weak_ptr<const bool> alive = item->GetAliveHandle();
    item->RunOnEndDrag();
    if (alive.expired())
        return;
    item->SetMouseTracking(false);
    game.SetCapturedItem(nullptr);
    // This row finds its item through the Lua global Item, not through the name passed here, so
    // the flag it closes is that of the item the global names.
    RowSetActionApplied(game);
    if (alive.expired())
        return;
    item->FadeTo(0.0f, 0.5f);
    // An item with 3 uses drops to 2 and the row ends at the test below, leaving it usable and in
    // the inventory. One with a single use drops to 0 and goes on to be taken out.
    item->SetUseCount(item->GetUseCount() - 1);
    if (item->GetUseCount() > 0)
        return;
    item->SetState(itUsable, 0);
    // The handle is tested once more right before the item is handed over, because the calls since
    // the last test also work on it.
    if (TGameInventory* inventory = TGameInventory::GetInstance(); inventory != nullptr && !alive.expired())
        inventory->RemoveItem(item);
}

void RowExecuteItemOnLocate(TGame& game, TString scope, TString name)
{
    TWindow* holder = game.FindByName(scope);
    TGameItem* item = holder != nullptr ? AsGameItem(holder->FindByName(name)) : nullptr;
    if (item != nullptr)
        item->RunOnLocate();
}

void RowThrowItemTo(TGame& game, TString name, float x, float y, float time)
{
    TGameItem* item = AsGameItem(CarryFindUnderScreen(name));
    if (item == nullptr)
        return;
    // Without a parent the point is used as given. With one, its rectangle's corner is subtracted
    // before the conversion: x = 350 under a parent whose left is 100 becomes 250.
    TPoint target(TWindow::ToCoordinate(x), TWindow::ToCoordinate(y));
    if (const TWindow* parent = item->GetParent()) {
        target.x = TWindow::ToCoordinate(x - static_cast<float>(parent->GetRect().left));
        target.y = TWindow::ToCoordinate(y - static_cast<float>(parent->GetRect().top));
    }
    // Move and resize need a length, so they get the absolute value, while the spin gets the
    // signed time: -0.5 moves over 0.5 s and passes -0.5 to BeginSpin.
    const float duration = std::fabs(time);
    item->BeginMoveCenterTo(target, duration, true);
    item->BeginResize(item->GetBaseWidth(), item->GetBaseHeight(), duration);
    item->BeginSpin(time);
    item->StartAnimating();
    game.StartThrowEffect(item);
}

void RowThrowItemToEx(TGame& game, TString name, float x, float y, float time, float angle, int w, int h)
{
    TGameItem* item = AsGameItem(CarryFindUnderScreen(name));
    if (item == nullptr)
        return;
    // No parent offset is taken off here, unlike in RowThrowItemTo: the point is already in the
    // parent's coordinates.
    const TPoint target(TWindow::ToCoordinate(x), TWindow::ToCoordinate(y));
    const float duration = std::fabs(time);
    item->BeginMoveCenterToEx(target, duration, true);
    // For an item 60 wide and 50 high, w = 0 and h = 40 give 60 x 40. The resize is left out only
    // if both sides still come to 0.
    const int32_t width = w != 0 ? w : item->GetWidth();
    const int32_t height = h != 0 ? h : item->GetHeight();
    if (width != 0 || height != 0)
        item->BeginResize(width, height, duration);
    // The script's angle is in degrees and is handed on in radians, so 90 becomes about 1.571. The
    // time keeps its sign here, as for the spin in RowThrowItemTo.
    item->BeginRotate(item->GetAngle(), angle * kCarryPi / 180.0f, time);
    item->StartAnimating();
    game.StartThrowEffect(item);
}

bool RowThrowItemToInventory(TGame& game, TString path)
{
    TGameItem* item = nullptr;
    TGameInventory* inventory = nullptr;
    if (!FindInventoryTarget(game, path, item, inventory))
        return false;
    // The flight starts first: a trail started on an item that is not moving yet would park at
    // once and leave the flight without it.
    const bool thrown = inventory->ThrowItem(item, false);
    game.StartThrowEffect(item);
    return thrown;
}

bool RowPutItemToInventory(TGame& game, TString path)
{
    TGameItem* item = nullptr;
    TGameInventory* inventory = nullptr;
    if (!FindInventoryTarget(game, path, item, inventory))
        return false;
    return inventory->TakeFromField(item);
}

void RowToGlobalItem(TGame& game, TString name)
{
    TGameItem* item = AsGameItem(game.FindItemWindow(name));
    // Tested before the first lift, so an item outside a game field is not moved at all and the
    // loop below cannot reach a null parent.
    if (item == nullptr || !HasGameFieldAbove(item))
        return;
    // Each pass lifts the item by one level. From GameField/scene/panel it takes two: out of the
    // panel into the scene, then out of the scene into the field.
    while (item->GetParent()->GetName() != kCarryGameFieldName) {
        // If a lift leaves the parent as it was, the row gives up; repeating it would keep the
        // loop running without end.
        const TWindow* before = item->GetParent();
        item->MoveToParentLevel();
        if (item->GetParent() == before)
            return;
    }
}

void RowEndDrag(TGame& game)
{
    game.EndDrag();
}

void RowProcessMovingToInventoryItems(TGame& game)
{
    game.ProcessMovingToInventoryItems();
}
