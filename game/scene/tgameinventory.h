// TGameInventory: the inventory bar inside the game window, a row of at most 34 slots holding
// the scene items the player has collected, of which NumVisibleItems are shown at once. Items fly
// into their slots, the row scrolls one slot at a time, the item under the pointer grows, a click
// picks it up and a drag that ends without a use brings it back. There is one current inventory,
// always named "GameInventory". Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/foundation/tcolor.h"
#include "core/foundation/trect.h"
#include "core/foundation/tstring.h"
#include "core/gui/twindow.h"
#include "game/base/titemlink.h"

namespace LF50 {
class TLuaFunction;
class TLuaTable;
class TTexture;
class TWindowManager;
} // namespace LF50

class TBuffer;
class TGameItem;

// Set while the inventory puts items into their slots at once: starting or ending an item
// animation then leaves the item's running count unchanged.
extern bool gInventoryPlacing;

// A text style, copied by value: the count text that countable items draw.
struct TFontStyle {
    LF50::TString mFontName;
    int32_t mSize = 16;
    LF50::TColor mColor{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t mOutlineSize = 0;
    LF50::TColor mOutlineColor{0.0f, 0.0f, 0.0f, 0.0f};

    // The text behind the outline markup of the style; bare when the outline size is below 1.
    LF50::TString OutlineMarkup(const LF50::TString& text) const;
};

class TGameInventory : public LF50::TWindow {
public:
    static constexpr int32_t kMaxSlots = 34;

    // Empty table; becomes the current inventory.
    TGameInventory();
    // Stops being the current inventory.
    ~TGameInventory() override;

    static LF50::TWindow* Create();
    const char* GetClassName() const override { return "TGameInventory"; }
    LF50_WINDOW_CLASS_PROTOCOL

    void Init(LF50::TWindowStyle& style) override;
    // Reads the description, registers the Lua functions and starts the 100 ms redraw task.
    void PostChildrenInit(LF50::TWindowStyle& style) override;
    void Draw() override;
    bool Animate() override;
    bool OnMouseDown(const LF50::TPoint& point) override;
    bool OnMouseUp(const LF50::TPoint& point) override;
    bool OnMouseMove(const LF50::TPoint& point) override;
    bool OnMouseLeave() override;

    // The current inventory, or null.
    static TGameInventory* GetInstance();
    // The live inventory whose Lua functions carry this key, or null once it is gone.
    static TGameInventory* FindBySerial(uint64_t serial);
    uint64_t GetSerial() const { return mSerial; }

    // Appends the item to the slot table; false for null, a full table, a merged or temporary
    // item, an item that is not active and an item that already has a slot.
    bool AddItem(TGameItem* item);
    // Drops the item's slots from every live inventory: an item being destroyed leaves no slot
    // behind. The row is laid out again on the next tick.
    static void ForgetItem(const TGameItem* item);
    // Index of the slot holding the item, -1 when none.
    int32_t FindSlot(const TGameItem* item) const;
    // The countable entry that takes item: another slot item named like its countableName,
    // with a maxcount above 1; null when none.
    TGameItem* FindItemByName(const TGameItem* item) const;
    int32_t GetCount() const { return mCount; }
    bool IsFull() const { return mCount >= kMaxSlots; }
    TGameItem* GetItemAt(int32_t index) const;
    bool IsCarried(int32_t index) const;
    // Takes the saved offsets of the item's slot when it is carried, clearing them and the
    // carried flag; false (offsets untouched) otherwise.
    bool TakeCarriedOffsets(const TGameItem* item, int32_t& offsetX, int32_t& offsetY);

    // Screen position of the centre of the item's slot (mode 0: raised by MaxInventoryShift,
    // 2: as the bar stands now, other: the bar's middle).
    LF50::TPoint GetSlotPosition(const TGameItem* item, int32_t mode);
    // Where an item flying in goes (screen), and whether its entry was found.
    bool GetTargetPosition(const TGameItem* item, LF50::TPoint& target);
    // Scrolls the least needed for the item's slot to be shown.
    void EnsureVisible(const TGameItem* item);
    // Takes an item in with a flight; false for a refused item and, with one log line, for a new
    // item while the row is full (the item then stays where it is).
    bool ThrowItem(TGameItem* item, bool force);
    // Puts the item into its slot at once.
    bool TakeFromField(TGameItem* item);
    // Scrolls so that the next free slot becomes the last shown one.
    void ScrollToNextFreeSlot();
    // Removes the item's slot and scrolls back where needed; false when it was not held.
    bool RemoveItem(TGameItem* item);
    void RemoveSlotAt(int32_t index);
    // Recomputes the scroll state from the items' positions (after a load).
    void Relayout();
    void LayoutItems();
    void ShowVisibleItems();
    void UpdateScrollButtons();
    // One slot left (true) or right; scrolls only as far as there are items.
    void Scroll(bool left);
    // The slot whose item spans x (the inventory's coordinates), or -1.
    int32_t SlotAtX(int32_t x) const;
    bool SelectSlot(int32_t index);
    void ResetItemSizes();
    // Empties the table before a load; the item windows stay.
    void ClearInventory();
    void ClearItemFlights();
    // The slot items' names in slot order, each followed by ",".
    LF50::TString GetItemNames() const;
    bool HasItemNamed(const LF50::TString& name) const;
    // Hides and removes the last slot item of that name.
    void RemoveItemName(const LF50::TString& name);

    // The inventory record of the common save, and its reading (bounds-checked; a malformed
    // record fails with one log line). A load replaces the windows the last load made. An item
    // still flying in is recorded where it will lie and flies on.
    void SaveItems(TBuffer& buffer);
    // The slot items still flying in (not yet the bar's windows), in slot order.
    std::vector<TGameItem*> GetArrivingItems() const;
    // Where an item flying in will lie once landed, in the bar's coordinates.
    LF50::TPoint GetLandedPosition(TGameItem* item);
    bool LoadItems(TBuffer& buffer);

    // Slot width and height that the items' inventory size is fitted to.
    int32_t GetSlotWidth() const { return mSlotWidth; }
    int32_t GetSlotHeight() const { return mSlotHeight; }
    int32_t GetNumVisibleItems() const { return mNumVisible; }
    int32_t GetFirstVisible() const { return mFirstVisible; }
    int32_t GetSelectedSlot() const { return mSelected; }
    const TFontStyle& GetCountTextStyle() const { return mCountStyle; }
    LF50::TPoint GetCountTextOffset() const { return mCountOffset; }
    // Reads a "CountTextFont" array into style; missing elements keep their values.
    static void ReadCountFont(TFontStyle& style, const LF50::TLuaTable& table);

private:
    struct TSlot {
        TItemLink mItem;
        bool mCarried = false;
        int32_t mSavedOffsetX = 0;
        int32_t mSavedOffsetY = 0;

        // The slot's item; null when it is empty or the item is gone.
        TGameItem* Item() const;
    };

    int32_t Step() const { return mSlotWidth + mInterval; }
    // Whether the slot's item still flies in: neither carried nor yet the bar's window.
    bool IsArriving(int32_t index) const;
    void SetFirstVisible(int32_t first);
    // Scrolls back after slots went, so that the row stays full where it can.
    void ScrollBackAfterRemoval();
    // ThrowItem's steps after the refusals.
    bool Throw(TGameItem* item, bool show);
    void CallHook(const std::unique_ptr<LF50::TLuaFunction>& hook);
    void DrawSlotsDebug();
    void RegisterLua();
    // Takes the windows the last LoadItems made out of their slots and the tree, to be deleted.
    void DestroyLoadedItems(LF50::TWindowManager* manager);

    std::unique_ptr<LF50::TLuaFunction> mOnMouseOverItem;
    std::unique_ptr<LF50::TLuaFunction> mOnMouseOverEmpty;
    std::unique_ptr<LF50::TLuaFunction> mOnMouseClickEmpty;
    TSlot mSlots[kMaxSlots];
    int32_t mCount = 0;
    int32_t mSelected = -1;
    int32_t mFirstVisible = 0;
    int32_t mLastVisible = 0;
    int32_t mScrollOffset = 0;
    LF50::TColor mColor{1.0f, 1.0f, 1.0f, 1.0f};
    LF50::TRect mScreenRect;
    int32_t mMaxShift = 75;
    TFontStyle mCountStyle;
    LF50::TPoint mCountOffset;
    std::shared_ptr<LF50::TTexture> mBackground;
    int32_t mNumVisible = 0;
    int32_t mSlotWidth = 80;
    int32_t mSlotHeight = 60;
    int32_t mInterval = 20;
    float mSelectScale = 1.25f;
    // The key of this inventory's Lua functions.
    uint64_t mSerial = 0;
    // Set when a slot went with its destroyed item; the next tick lays the row out again.
    bool mRelayoutPending = false;
    // The item windows the last LoadItems made.
    std::vector<TItemLink> mLoadedItems;
};
