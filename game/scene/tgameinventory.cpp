// The inventory's slot table and lookups; the rest of the bar until it is built.
#include "game/scene/tgameinventory.h"

#include "game/core/notbuilt.h"
#include "game/scene/tgameitem.h"

using namespace LF50;

namespace {

TGameInventory* gCurrentInventory = nullptr;

} // namespace

TGameInventory::TGameInventory()
{
    gCurrentInventory = this;
}

TGameInventory::~TGameInventory()
{
    if (gCurrentInventory == this)
        gCurrentInventory = nullptr;
}

TWindow* TGameInventory::Create()
{
    LogNotBuiltOnce("TGameInventory::Create", "no inventory window");
    return nullptr;
}

ClassId TGameInventory::GetClassId()
{
    return MakeClassId(&TGameInventory::Create);
}

bool TGameInventory::IsKindOf(ClassId id) const
{
    return id == GetClassId() || TWindow::IsKindOf(id);
}

TGameInventory* TGameInventory::GetInstance()
{
    return gCurrentInventory;
}

bool TGameInventory::AddItem(TGameItem* item)
{
    if (item == nullptr || IsFull() || item->HasState(itMerged | itTemporal) || !item->IsActive())
        return false;
    mSlots[mCount] = TSlot{item, false, 0, 0};
    ++mCount;
    return true;
}

int32_t TGameInventory::FindSlot(const TGameItem* item) const
{
    for (int32_t i = 0; i < mCount; ++i) {
        if (mSlots[i].mItem == item)
            return i;
    }
    return -1;
}

TGameItem* TGameInventory::FindItemByName(const TGameItem* item) const
{
    if (item == nullptr)
        return nullptr;
    for (int32_t i = 0; i < mCount; ++i) {
        TGameItem* entry = mSlots[i].mItem;
        if (entry != nullptr && entry != item && entry->GetName() == item->GetCountableName() &&
            entry->GetMaxCount() > 1)
            return entry;
    }
    return nullptr;
}

bool TGameInventory::TakeCarriedOffsets(const TGameItem* item, int32_t& offsetX, int32_t& offsetY)
{
    const int32_t slot = FindSlot(item);
    if (slot < 0 || !mSlots[slot].mCarried)
        return false;
    offsetX = mSlots[slot].mSavedOffsetX;
    offsetY = mSlots[slot].mSavedOffsetY;
    mSlots[slot].mCarried = false;
    mSlots[slot].mSavedOffsetX = 0;
    mSlots[slot].mSavedOffsetY = 0;
    return true;
}

TPoint TGameInventory::GetSlotPosition(const TGameItem* /*item*/, int32_t /*mode*/)
{
    LogNotBuiltOnce("TGameInventory::GetSlotPosition", "no slot layout");
    return TPoint(0, 0);
}

bool TGameInventory::GetTargetPosition(const TGameItem* /*item*/, TPoint& target)
{
    LogNotBuiltOnce("TGameInventory::GetTargetPosition", "no slot layout");
    target = TPoint(0, 0);
    return false;
}

void TGameInventory::ScrollToNextFreeSlot()
{
    LogNotBuiltOnce("TGameInventory::ScrollToNextFreeSlot", "the inventory does not scroll");
}

void TGameInventory::LayoutItems()
{
    LogNotBuiltOnce("TGameInventory::LayoutItems", "no slot layout");
}

void TGameInventory::ShowVisibleItems()
{
    LogNotBuiltOnce("TGameInventory::ShowVisibleItems", "the inventory does not scroll");
}

void TGameInventory::UpdateScrollButtons()
{
    LogNotBuiltOnce("TGameInventory::UpdateScrollButtons", "no scroll buttons");
}

bool TGameInventory::RemoveItem(TGameItem* item)
{
    const int32_t slot = FindSlot(item);
    if (slot < 0)
        return false;
    for (int32_t i = slot; i + 1 < mCount; ++i)
        mSlots[i] = mSlots[i + 1];
    --mCount;
    mSlots[mCount] = TSlot{};
    LogNotBuiltOnce("TGameInventory::RemoveItem", "the row is not laid out again");
    return true;
}

int32_t TGameInventory::GetSlotWidth() const
{
    LogNotBuiltOnce("TGameInventory::GetSlotWidth", "no slot layout");
    return 0;
}

int32_t TGameInventory::GetSlotHeight() const
{
    LogNotBuiltOnce("TGameInventory::GetSlotHeight", "no slot layout");
    return 0;
}
