// The game controller's side of the scene items: the list of items flying into the inventory,
// the throw effect's item and the flash of an item's texture.
#include <algorithm>
#include <string_view>

#include "game/base/loglineonce.h"
#include "game/base/windowlookup.h"
#include "game/core/tgame.h"
#include "game/scene/tgameitem.h"
#include "game/scene/timagewindow.h"

using namespace LF50;

void TGame::AddMovingItem(TWindow* item)
{
    if (item == nullptr)
        return;
    if (!mMovingToInventory.empty() && mMovingToInventory.back().Get() == item)
        return;
    mMovingToInventory.emplace_back(item);
}

void TGame::RemoveMovingItem(TWindow* item)
{
    mMovingToInventory.remove_if([item](const TItemLink& link) { return !link || link.Get() == item; });
}

bool TGame::HasMovingItem(const TWindow* item) const
{
    return std::any_of(mMovingToInventory.begin(), mMovingToInventory.end(),
                       [item](const TItemLink& link) { return link.Get() == item; });
}

void TGame::StartThrowEffect(TWindow* item)
{
    mThrownItem = TItemLink(item);
    StartThrow();
}

void TGame::FinishMergedFlights()
{
    // A copy: finishing a flight takes the item off the list.
    const std::list<TItemLink> moving = mMovingToInventory;
    for (const TItemLink& link : moving) {
        TGameItem* item = AsGameItem(link.Get());
        if (item == nullptr || !item->HasState(itMerged))
            continue;
        mProcessingMovingItems = true;
        item->FinishFlightNow();
        mProcessingMovingItems = false;
        RemoveMovingItem(item);
    }
}

void TGame::ProcessMovingToInventoryItems()
{
    if (mMovingToInventory.empty())
        return;
    mProcessingMovingItems = true;
    // A copy: finishing a flight may take other items off the list.
    const std::list<TItemLink> moving = mMovingToInventory;
    for (const TItemLink& link : moving) {
        if (TGameItem* item = AsGameItem(link.Get()))
            item->FinishFlightNow();
    }
    mMovingToInventory.clear();
    mProcessingMovingItems = false;
}

