// TGameInventory: the inventory bar inside the game window, a row of at most 34 slots holding
// the scene items the player has collected. The slot table and its lookups stand here; the
// layout, scrolling, drags, save record and Lua functions come later and say "Not built yet"
// until then. Main thread only.
#pragma once

#include <cstdint>

#include "core/foundation/trect.h"
#include "core/gui/twindow.h"

class TGameItem;

// Set while the inventory puts items into their slots at once: starting or ending an item
// animation then leaves the item's running count unchanged.
extern bool gInventoryPlacing;

class TGameInventory : public LF50::TWindow {
public:
    static constexpr int32_t kMaxSlots = 34;

    // Empty table; becomes the current inventory.
    TGameInventory();
    // Stops being the current inventory.
    ~TGameInventory() override;

    static LF50::TWindow* Create();
    static LF50::ClassId GetClassId();
    const char* GetClassName() const override { return "TGameInventory"; }
    bool IsKindOf(LF50::ClassId id) const override;

    // The current inventory, or null.
    static TGameInventory* GetInstance();

    // Appends the item to the slot table; false for null, a full table, a merged or temporary
    // item and an item that is not active.
    bool AddItem(TGameItem* item);
    // Index of the slot holding the item, -1 when none.
    int32_t FindSlot(const TGameItem* item) const;
    // The countable entry that takes item: another slot item named like its countableName,
    // with a maxcount above 1; null when none.
    TGameItem* FindItemByName(const TGameItem* item) const;
    int32_t GetCount() const { return mCount; }
    bool IsFull() const { return mCount >= kMaxSlots; }
    // Takes the saved offsets of the item's slot when it is carried, clearing them and the
    // carried flag; false (offsets untouched) otherwise.
    bool TakeCarriedOffsets(const TGameItem* item, int32_t& offsetX, int32_t& offsetY);

    // Screen position of the centre of the item's slot (mode 0: raised, 2: as the bar stands).
    LF50::TPoint GetSlotPosition(const TGameItem* item, int32_t mode);
    // Where an item flying in goes, and whether its entry was found.
    bool GetTargetPosition(const TGameItem* item, LF50::TPoint& target);
    // Scrolls so that the next free slot becomes the last shown one.
    void ScrollToNextFreeSlot();
    void LayoutItems();
    void ShowVisibleItems();
    void UpdateScrollButtons();
    // Removes the item's slot; false when it was not held.
    bool RemoveItem(TGameItem* item);
    // Slot width and height that the items' inventory size is fitted to.
    int32_t GetSlotWidth() const;
    int32_t GetSlotHeight() const;

private:
    struct TSlot {
        TGameItem* mItem = nullptr;
        bool mCarried = false;
        int32_t mSavedOffsetX = 0;
        int32_t mSavedOffsetY = 0;
    };

    TSlot mSlots[kMaxSlots];
    int32_t mCount = 0;
};
