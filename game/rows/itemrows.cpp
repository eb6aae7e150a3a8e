// The item rows of the game's Lua API: pictures, texts, counters and the flashlight.
#include "game/rows/carryrows.h"

#include "core/gui/windowas.h"
#include "game/base/itemtext.h"
#include "game/base/windowlookup.h"
#include "game/core/tgame.h"
#include "game/minigames/twindow3d.h"
#include "game/scene/tgameitem.h"
#include "game/scene/tflashlight.h"

using namespace LF50;

namespace {

// Lets scripts read and change the pictures, texts and counters of items, and steer the
// flashlight. Some picture rows look a name up on the screen, while the path rows go through the
// game's FindItemAs. The four rows that get and set a count or its maximum pass through CounterOf,
// so several items can share one counter. When the item is missing, getters give an empty string,
// 0 or false, and setters change nothing.
TWindow3D* AsQuadWindow(TWindow* window)
{
    return WindowAs<TWindow3D>(window);
}

// The item that keeps item's counts: the scene item its countable name names, else itself.
TGameItem* CounterOf(TGame& game, TGameItem* item)
{
    // One step only: the counter's own countable name is not followed, so two items naming each
    // other cannot cause a loop.
    TGameItem* counter = AsGameItem(game.FindByName(item->GetCountableName()));
    return counter != nullptr ? counter : item;
}

// The window is looked up afresh on each call, so no pointer outlives the flashlight. The result
// is null when no window has the name or it is of another class, and the callers then do nothing.
TFlashLight* FlashLightWindow()
{
    TWindow* window = FindOnScreen(TFlashLight::kSpotWindowName);
    return WindowAs<TFlashLight>(window);
}

} // namespace

TString RowGetItemImagePath(TGame& /*game*/, TString name)
{
    const TGameItem* item = AsGameItem(FindOnScreen(name));
    return item != nullptr ? item->GetImagePath() : TString();
}

TString RowGetItemImageName(TGame& /*game*/, TString name)
{
    const TGameItem* item = AsGameItem(FindOnScreen(name));
    return item != nullptr ? item->GetImageName() : TString();
}

void RowSetItemImage(TGame& /*game*/, TString name, TString image)
{
    TWindow* window = FindOnScreen(name);
    // An item builds the full path from the short image name itself; a quad takes the name exactly
    // as the script gave it.
    if (TGameItem* item = AsGameItem(window))
        item->SetImage(item->MakeImagePath(image));
    else if (TWindow3D* quad = AsQuadWindow(window))
        quad->SetImage(image);
}

void RowSetItemImageFullPath(TGame& /*game*/, TString name, TString image)
{
    TWindow* window = FindOnScreen(name);
    // Here the item also takes the image unchanged, so the script must pass what MakeImagePath
    // would otherwise have built.
    if (TGameItem* item = AsGameItem(window))
        item->SetImage(image);
    else if (TWindow3D* quad = AsQuadWindow(window))
        quad->SetImage(image);
}

TString RowGetItemHudImage(TGame& game, TString path)
{
    const TGameItem* item = game.FindItemAs<TGameItem>(path);
    if (item == nullptr)
        return TString();
    // An item without a HUD picture of its own is represented by its ordinary picture.
    return item->GetHudImagePath().IsEmpty() ? item->GetImagePath() : item->GetHudImagePath();
}

TString RowGetItemAnimationImagePath(TGame& game, TString path)
{
    const TGameItem* item = game.FindItemAs<TGameItem>(path);
    // This is the animation's name as the item holds it; no path is built here.
    return item != nullptr ? item->GetAnimationName() : TString();
}

void RowSetItemImagePath(TGame& game, TString path, TString image)
{
    // Unlike RowSetItemImageFullPath, this finds the item by path and leaves quads alone.
    if (TGameItem* item = game.FindItemAs<TGameItem>(path))
        item->SetImage(image);
}

TString RowGetItemText(TGame& game, TString path)
{
    const TGameItem* item = game.FindItemAs<TGameItem>(path);
    // The article is put in front of whatever text is found: "key" becomes "a key". A missing item
    // gives an empty string without the article.
    return item != nullptr ? TString("a ") + GetItemString(item->GetCountableName(), TString()) : TString();
}

TString RowGetItemString(TGame& /*game*/, TString name, TString scope)
{
    return GetItemString(name, scope);
}

TString RowGetItemCountableName(TGame& game, TString path)
{
    const TGameItem* item = game.FindItemAs<TGameItem>(path);
    return item != nullptr ? item->GetCountableName() : TString();
}

int RowGetItemCount(TGame& game, TString path)
{
    TGameItem* item = game.FindItemAs<TGameItem>(path);
    // The count comes from the shared counter if there is one, so items with the same countable
    // name report the same number.
    return item != nullptr ? CounterOf(game, item)->GetCount() : 0;
}

int RowGetItemMaxCount(TGame& game, TString path)
{
    TGameItem* item = game.FindItemAs<TGameItem>(path);
    return item != nullptr ? CounterOf(game, item)->GetMaxCount() : 0;
}

bool RowSetItemCount(TGame& game, TString path, int count)
{
    TGameItem* item = game.FindItemAs<TGameItem>(path);
    if (item == nullptr)
        return false;
    // The count is handed over as it came, and every item that shares this counter sees the
    // change. The true below says only that the item was found.
    CounterOf(game, item)->SetCount(count);
    return true;
}

bool RowSetItemMaxCount(TGame& game, TString path, int count)
{
    TGameItem* item = game.FindItemAs<TGameItem>(path);
    if (item == nullptr)
        return false;
    CounterOf(game, item)->SetMaxCount(count);
    return true;
}

bool RowIsItemCountMax(TGame& game, TString path)
{
    const TGameItem* item = game.FindItemAs<TGameItem>(path);
    return item != nullptr && item->GetCount() == item->GetMaxCount();
}

int RowGetItemUseCount(TGame& game, TString path)
{
    const TGameItem* item = game.FindItemAs<TGameItem>(path);
    // Uses are counted on the item itself, not on the shared counter.
    return item != nullptr ? item->GetUseCount() : 0;
}

void RowSetItemUseCount(TGame& game, TString path, int count)
{
    if (TGameItem* item = game.FindItemAs<TGameItem>(path))
        item->SetUseCount(count);
}

void RowIncreaseFlashLightAmbient(TGame& /*game*/, float level)
{
    if (TFlashLight* light = FlashLightWindow())
        light->StartAmbientFade(level);
}

void RowMoveFlashLightTo(TGame& /*game*/, float x, float y, bool animate)
{
    // Each axis is converted from the script's number to a window coordinate before the point is
    // made.
    if (TFlashLight* light = FlashLightWindow())
        light->MoveSpotTo(TPoint(TWindow::ToCoordinate(x), TWindow::ToCoordinate(y)), animate);
}
