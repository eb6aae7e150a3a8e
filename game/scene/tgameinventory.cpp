// The inventory bar: its slot table and geometry, scrolling, flights into slots, hover, the click
// that picks an item up, the four Lua functions and the redraw task. The save record is in
// tgameinventorysave.cpp.
#include "game/scene/tgameinventory.h"

#include <lua.hpp>

#include <algorithm>
#include <new>
#include <vector>

#include "core/foundation/tlog.h"
#include "core/gui/twindowanim.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowscript.h"
#include "core/gui/twindowstyle.h"
#include "core/gui/windowas.h"
#include "core/render/ttexture.h"
#include "core/script/tluafunction.h"
#include "core/script/tluatable.h"
#include "game/base/gamecontext.h"
#include "game/base/toolservices.h"
#include "game/base/windowlookup.h"
#include "game/scene/tgameitem.h"
#include "game/base/draw2d.h"
#include "game/scene/tflashlight.h"

using namespace LF50;

namespace {

// Set in PostChildrenInit as the period of the bar's own animation, so a relayout left pending by
// ForgetItem waits for the next of these ticks.
constexpr int32_t kRedrawPeriodMs = 100;
constexpr int32_t kPlacedPeriodMs = 20;
constexpr float kSlotFadeSeconds = 0.2f;
constexpr float kSelectSeconds = 0.08f;
constexpr int32_t kTipShiftX = 48;
constexpr int32_t kTipShiftY = -32;

// The inventory constructed last. Destroying that one leaves null here, even if an older inventory
// is still alive.
TGameInventory* gCurrentInventory = nullptr;
// Every live inventory, so that a Lua function finds the one that registered it or none.
std::vector<TGameInventory*> gLiveInventories;
// Incremented before use, so the first inventory gets serial 1. Serials are not handed out twice.
uint64_t gNextInventorySerial = 0;

// Lifts the item level by level until its parent is GameField or a window that has no parent
// itself. An item without a parent stays where it is.
void ClimbToField(TGameItem* item)
{
    while (item->GetParent() != nullptr && item->GetParent()->GetName() != "GameField" &&
           item->GetParent()->GetParent() != nullptr)
        item->MoveToParentLevel();
}

void ShowWindow(TWindow* window, uint32_t bits, bool on)
{
    if (window != nullptr)
        window->ModifyFlags(bits, on);
}

} // namespace

TString TFontStyle::OutlineMarkup(const TString& text) const
{
    if (mOutlineSize < 1)
        return text;
    // Scales 0..1 to a byte, truncating: 0.5 gives 127, printed as 7f. The mask keeps each part to
    // two hex digits even when a component lies outside 0..1.
    const auto part = [](float c) { return static_cast<unsigned>(static_cast<int32_t>(c * 255.0f)) & 0xffu; };
    return TString::Printf("<outline color=\"%.2x%.2x%.2x%.2x\" size='%d'>", part(mOutlineColor.r),
                           part(mOutlineColor.g), part(mOutlineColor.b), part(mOutlineColor.a), mOutlineSize) +
        text;
}

TGameInventory::TGameInventory()
{
    mCountStyle.mColor = TColor(1.0f, 1.0f, 1.0f, 1.0f);
    mSerial = ++gNextInventorySerial;
    gLiveInventories.push_back(this);
    gCurrentInventory = this;
}

TGameInventory::~TGameInventory()
{
    gLiveInventories.erase(std::remove(gLiveInventories.begin(), gLiveInventories.end(), this), gLiveInventories.end());
    if (gCurrentInventory == this)
        gCurrentInventory = nullptr;
}

// Looks a serial up among the live inventories only. A serial kept after its inventory died finds
// null, which a kept pointer could not tell, since a new inventory may reuse the address.
TGameInventory* TGameInventory::FindBySerial(uint64_t serial)
{
    for (TGameInventory* inventory : gLiveInventories) {
        if (inventory->GetSerial() == serial)
            return inventory;
    }
    return nullptr;
}

TWindow* TGameInventory::Create()
{
    // Gives null rather than throwing when memory runs out.
    return new (std::nothrow) TGameInventory();
}

LF50_DEFINE_WINDOW_CLASS(TGameInventory, TWindow)

TGameInventory* TGameInventory::GetInstance()
{
    return gCurrentInventory;
}

void TGameInventory::Init(TWindowStyle& style)
{
    TWindow::Init(style);
    SetName("GameInventory");
    // The GUI library names the window from its description once Init returns.
    if (TLuaTable* description = style.GetDescription(); description != nullptr && description->GetType() == LUA_TTABLE)
        description->SetString("name", "GameInventory");
}

// Reads a positional table: font name, size, colour, outline size, outline colour. Each present
// value is passed as the default, so an entry left out keeps what the style already had.
void TGameInventory::ReadCountFont(TFontStyle& style, const TLuaTable& table)
{
    style.mFontName = table.GetString(1.0, style.mFontName);
    style.mSize = static_cast<int32_t>(table.GetNumber(2.0, style.mSize));
    if (std::unique_ptr<TLuaTable> colour = table.GetTable(3.0)) {
        const TColor& c = style.mColor;
        style.mColor =
            TColor(static_cast<float>(colour->GetNumber(1.0, c.r)), static_cast<float>(colour->GetNumber(2.0, c.g)),
                   static_cast<float>(colour->GetNumber(3.0, c.b)), static_cast<float>(colour->GetNumber(4.0, c.a)));
    }
    style.mOutlineSize = static_cast<int32_t>(table.GetNumber(4.0, style.mOutlineSize));
    if (std::unique_ptr<TLuaTable> colour = table.GetTable(5.0)) {
        const TColor& c = style.mOutlineColor;
        style.mOutlineColor =
            TColor(static_cast<float>(colour->GetNumber(1.0, c.r)), static_cast<float>(colour->GetNumber(2.0, c.g)),
                   static_cast<float>(colour->GetNumber(3.0, c.b)), static_cast<float>(colour->GetNumber(4.0, c.a)));
    }
}

void TGameInventory::PostChildrenInit(TWindowStyle& style)
{
    TWindow::PostChildrenInit(style);
    RegisterLua();
    mColor = style.GetColor("color", TColor(1.0f, 1.0f, 1.0f, 1.0f));
    const TString image = style.GetString("image", TString());
    if (!image.IsEmpty())
        mBackground = TTexture::Get(image);
    mSlotWidth = style.GetInt("InventItemWidth", 80);
    mSlotHeight = style.GetInt("InventItemHeight", 60);
    mInterval = style.GetInt("InventItemsInterval", 20);
    mNumVisible = style.GetInt("NumVisibleItems", 0);
    mSelectScale = static_cast<float>(style.GetNumber("InventSelectScale", 1.25));
    if (std::unique_ptr<TLuaTable> offset = style.GetTable("CountTextOffset"))
        mCountOffset = TPoint(static_cast<int32_t>(offset->GetNumber("x", 0.0)),
                              static_cast<int32_t>(offset->GetNumber("y", 0.0)));
    if (std::unique_ptr<TLuaTable> font = style.GetTable("CountTextFont"))
        ReadCountFont(mCountStyle, *font);
    // Taken once here and used as the fixed frame for slot positions. GetSlotPosition in mode 2
    // measures how far the bar has moved from it.
    mScreenRect = GetScreenRect();
    // A count of 0 means as many slots as fit. A bar 1000 wide with an interval of 20 and slots of
    // 80 gives (1000 - 20) / 100 = 9. The second test avoids dividing by zero.
    if (mNumVisible == 0 && mInterval + mSlotWidth != 0)
        mNumVisible = (mScreenRect.right - mScreenRect.left - mInterval) / (mInterval + mSlotWidth);
    mMaxShift = static_cast<int32_t>(style.GetNumber("MaxInventoryShift", 75.0));
    mOnMouseOverItem = style.GetFunction("OnMouseOverItem");
    mOnMouseOverEmpty = style.GetFunction("OnMouseOverEmpty");
    mOnMouseClickEmpty = style.GetFunction("OnMouseClickEmpty");
    UpdateScrollButtons();
    if (TWindowAnim* animation = GetAnimation())
        animation->SetPeriod(kRedrawPeriodMs);
}

void TGameInventory::Draw()
{
    if (mBackground)
        DrawImageRotated2D(mScreenRect, mBackground, mColor);
    if (IsEditMode())
        DrawSlotsDebug();
}

void TGameInventory::DrawSlotsDebug()
{
    DrawImageOutline2D(TColor(1.0f, 0.0f, 0.0f, 1.0f), mScreenRect);
    // Runs one past the last slot, so the gap where the next item would go is drawn too. The
    // scroll offset is not applied.
    for (int32_t i = 0; i <= mCount; ++i) {
        const int32_t x = mScreenRect.left + i * Step();
        DrawImage2D(TColor(1.0f, 1.0f, 0.0f, 0.5f), TRect(x, mScreenRect.top, x + mInterval, mScreenRect.bottom));
    }
}

bool TGameInventory::Animate()
{
    // ForgetItem sets the flag from within an item's destruction, where moving other items is not
    // allowed. The work is done here, on a later tick.
    if (mRelayoutPending) {
        mRelayoutPending = false;
        LayoutItems();
        UpdateScrollButtons();
    }
    TWindowManager::RequestRedraw();
    return true;
}

// The cast is unchecked, so only a TGameItem may ever be put in a slot. Callers test the result
// for null.
TGameItem* TGameInventory::TSlot::Item() const
{
    return static_cast<TGameItem*>(mItem.Get());
}

bool TGameInventory::AddItem(TGameItem* item)
{
    // A second slot for one window would show it twice and save it twice.
    if (item == nullptr || IsFull() || item->HasState(itMerged | itTemporal) || !item->IsActive() ||
        FindSlot(item) >= 0)
        return false;
    // A new entry starts as not carried and with zero offsets. IsFull above is what keeps this
    // index inside the table.
    mSlots[mCount] = TSlot{TItemLink(item), false, 0, 0};
    ++mCount;
    return true;
}

// Drops the item from every live inventory. The pointer is only compared, never followed, because
// the object behind it is already being destroyed.
void TGameInventory::ForgetItem(const TGameItem* item)
{
    if (item == nullptr)
        return;
    for (TGameInventory* inventory : gLiveInventories) {
        bool dropped = false;
        for (int32_t slot = inventory->FindSlot(item); slot >= 0; slot = inventory->FindSlot(item)) {
            inventory->RemoveSlotAt(slot);
            dropped = true;
        }
        if (dropped) {
            // The item is half destroyed: nothing that could reach it or run a script happens
            // here; the other items move on the next tick.
            inventory->ScrollBackAfterRemoval();
            inventory->mRelayoutPending = true;
        }
    }
}

int32_t TGameInventory::FindSlot(const TGameItem* item) const
{
    // Without this test a null argument would match the first slot whose item is gone.
    if (item == nullptr)
        return -1;
    for (int32_t i = 0; i < mCount; ++i) {
        if (mSlots[i].Item() == item)
            return i;
    }
    return -1;
}

// Finds the entry a countable item would stack onto: another item in the bar whose name equals
// this one's countable name and whose maximum count is above 1.
TGameItem* TGameInventory::FindItemByName(const TGameItem* item) const
{
    if (item == nullptr)
        return nullptr;
    for (int32_t i = 0; i < mCount; ++i) {
        TGameItem* entry = mSlots[i].Item();
        if (entry != nullptr && entry != item && entry->GetName() == item->GetCountableName() &&
            entry->GetMaxCount() > 1)
            return entry;
    }
    return nullptr;
}

TGameItem* TGameInventory::GetItemAt(int32_t index) const
{
    return index >= 0 && index < mCount ? mSlots[index].Item() : nullptr;
}

bool TGameInventory::IsCarried(int32_t index) const
{
    return index >= 0 && index < mCount && mSlots[index].mCarried;
}

// Hands back the offsets OnMouseDown stored when the drag began and ends the carried state, so a
// second call returns false. On false the two outputs are left untouched.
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

// Gives the screen centre of the item's slot, or of its stack entry's slot, whichever comes first.
// An item held nowhere gets the position after the last slot. Mode 0 adds mMaxShift downwards,
// mode 2 adds the bar's present displacement, and other modes add nothing.
TPoint TGameInventory::GetSlotPosition(const TGameItem* item, int32_t mode)
{
    const TGameItem* entry = FindItemByName(item);
    int32_t index = mCount;
    for (int32_t i = 0; i < mCount; ++i) {
        const TGameItem* held = mSlots[i].Item();
        if (held != nullptr && (held == item || held == entry)) {
            index = i;
            break;
        }
    }
    int32_t shift = 0;
    if (mode == 0) {
        shift = mMaxShift;
    } else if (mode == 2) {
        // Where the bar's top is now. If it was 500 when mScreenRect was taken and is 440 now, the
        // shift is -60.
        const int32_t top = GetParent() != nullptr ? GetParent()->GetScreenRect().top + GetRect().top : GetRect().top;
        shift = top - mScreenRect.top;
    }
    // With left 0, scroll offset -200, interval 20, slot width 80 and Step() 100, index 3 lies at
    // 0 - 200 + 20 + 40 + 300 = 160.
    return TPoint(mScreenRect.left + mScrollOffset + mInterval + mSlotWidth / 2 + index * Step(),
                  (mScreenRect.top + mScreenRect.bottom) / 2 + shift);
}

// True means the item has a place already: a stack entry to join, or the slot it was carried from.
// False still fills the target, with the place after the last slot.
bool TGameInventory::GetTargetPosition(const TGameItem* item, TPoint& target)
{
    if (TGameItem* entry = FindItemByName(item)) {
        // Must come before GetSlotPosition, since it may scroll the row and the position depends
        // on the scroll offset.
        EnsureVisible(entry);
        target = GetSlotPosition(entry, 0);
        return true;
    }
    const int32_t slot = FindSlot(item);
    if (slot >= 0 && mSlots[slot].mCarried) {
        EnsureVisible(item);
        target = GetSlotPosition(item, 0);
        return true;
    }
    target = TPoint(mScreenRect.left + mScrollOffset + mCount * Step() + mInterval + mSlotWidth / 2,
                    (mScreenRect.top + mScreenRect.bottom) / 2 + mMaxShift);
    return false;
}

// Keeps the index and the pixel offset in step: with Step() 100, first 2 gives -200. It moves no
// item by itself, so callers follow it with LayoutItems.
void TGameInventory::SetFirstVisible(int32_t first)
{
    mFirstVisible = std::max(first, 0);
    mScrollOffset = -mFirstVisible * Step();
}

void TGameInventory::EnsureVisible(const TGameItem* item)
{
    const int32_t index = FindSlot(item);
    if (index < 0 || (mFirstVisible <= index && index <= mLastVisible))
        return;
    // Scrolls just far enough. With 5 visible slots, index 7 makes 3 the first, so slots 3 to 7
    // show and the wanted one is last.
    if (index < mFirstVisible)
        SetFirstVisible(index);
    else if (index >= mNumVisible)
        SetFirstVisible(index - mNumVisible + 1);
    // The order matters: LayoutItems refreshes mLastVisible through ShowVisibleItems, and the
    // scroll buttons are decided from it.
    LayoutItems();
    UpdateScrollButtons();
    TWindowManager::RequestRedraw();
}

// Forcing skips the state checks and also the refresh of the shown range, which the caller then
// has to do itself, as TakeFromField does.
bool TGameInventory::ThrowItem(TGameItem* item, bool force)
{
    if (item == nullptr)
        return false;
    if (!force && (item->HasState(itTemporal) || !item->IsActive()))
        return false;
    return Throw(item, !force);
}

// Sends the item to its place in the bar. The target is settled first, as a stack entry, its own
// carried slot, a slot it still holds or a new one. The flight and the resize then start together.
// Returns false only when a new slot is needed and the row is full.
bool TGameInventory::Throw(TGameItem* item, bool show)
{
    // An item whose picture is not loaded yet has no inventory size to fit its slot with.
    if (item->GetInventoryWidth() < 0 || item->GetInventoryHeight() < 0)
        item->LoadImage();
    TPoint target;
    const bool found = GetTargetPosition(item, target);
    if (found) {
        int32_t offsetX = 0;
        int32_t offsetY = 0;
        // Puts back the offsets the item had before the drag, which OnMouseDown replaced to keep
        // the grab point under the pointer.
        if (TakeCarriedOffsets(item, offsetX, offsetY))
            item->SetOffset(offsetX, offsetY);
    } else if (FindSlot(item) >= 0) {
        // An item held in a slot stays there, as the bar stands now: a new slot would not take it.
        EnsureVisible(item);
        target = GetSlotPosition(item, 2);
    } else {
        // A full row would fly the item past its last slot, held nowhere and lost from the save.
        if (IsFull()) {
            LogLine(TString::Format("[TGameInventory::ThrowItem] %s is not taken: the inventory is full.",
                                    item->GetName()));
            return false;
        }
        ScrollToNextFreeSlot();
        LayoutItems();
        // Asked again because scrolling changed the offset. It must also precede AddItem: the free
        // place is computed from mCount, and counting the new item first would put the target one
        // slot too far.
        GetTargetPosition(item, target);
        AddItem(item);
    }
    // The target was computed in screen coordinates, while the move works in those of the item's
    // parent.
    if (TWindow* parent = item->GetParent())
        parent->ScreenToLocal(target);
    // When no flight starts, the item goes into its slot at once.
    if (!item->BeginMoveCenterTo(target, item->ComputeMoveDuration(target, 1.0f), true))
        item->MoveIntoInventorySlot();
    // Lasts as long as the flight, so the item reaches its inventory size on landing. A size still
    // negative after loading is unknown and is skipped.
    if (item->GetInventoryWidth() >= 0 && item->GetInventoryHeight() >= 0)
        item->BeginResize(item->GetInventoryWidth(), item->GetInventoryHeight(), item->GetMove().mDuration);
    if (show) {
        ShowVisibleItems();
        UpdateScrollButtons();
    }
    return true;
}

// Brings an item from the scene into the bar: shows it, lifts it to the field's level, drops its
// animation, throws it and completes the placement without waiting for the flight.
bool TGameInventory::TakeFromField(TGameItem* item)
{
    if (item == nullptr)
        return false;
    item->ModifyFlags(kFlagVisible, true);
    ClimbToField(item);
    // Depth is set relative to inventory_art only when both share a parent.
    if (TWindow* art = FindOnScreen("inventory_art"); art != nullptr && art->GetParent() == item->GetParent())
        item->SetDepth(kDepthAbove, art);
    item->DetachAnimation();
    item->OnAnimationReset();
    // Stays set across both the throw and CompletePlacement, and must be cleared afterwards.
    gInventoryPlacing = true;
    ThrowItem(item, true);
    item->CompletePlacement();
    gInventoryPlacing = false;
    if (TWindowAnim* animation = item->GetAnimation())
        animation->SetPeriod(kPlacedPeriodMs);
    // The forced throw leaves the shown range as it was before the new slot: without this the
    // new item could not be picked up until the row moved.
    ShowVisibleItems();
    UpdateScrollButtons();
    return true;
}

// Picks the first visible slot so that the place after the last item is in view. With 5 visible
// slots and 7 items, first goes from 0 to 3, showing slots 3 to 7, where 7 is the free one. With 6
// items and first 4, it goes back to 2.
void TGameInventory::ScrollToNextFreeSlot()
{
    const int32_t last = mNumVisible - 1;
    int32_t first = mFirstVisible;
    if (mCount - first > last) {
        while (mCount - first > last)
            ++first;
    } else if (mCount >= last) {
        while (mCount - first < last && first > 0)
            --first;
    }
    SetFirstVisible(first);
}

// The row is scrolled, laid out and its buttons updated even when the item held no slot. Only the
// result tells the difference.
bool TGameInventory::RemoveItem(TGameItem* item)
{
    const int32_t slot = FindSlot(item);
    if (slot >= 0)
        RemoveSlotAt(slot);
    ScrollBackAfterRemoval();
    LayoutItems();
    UpdateScrollButtons();
    return slot >= 0;
}

// Fills the room a removal leaves at the right end. With 6 items, 5 visible slots and first 2,
// only 4 would show, so first becomes 1. A row with fewer items than visible slots is not changed
// here.
void TGameInventory::ScrollBackAfterRemoval()
{
    if (mCount >= mNumVisible && mCount - mFirstVisible < mNumVisible) {
        int32_t first = mFirstVisible;
        while (mCount - first < mNumVisible && first > 0)
            --first;
        SetFirstVisible(first);
    }
}

void TGameInventory::RemoveSlotAt(int32_t index)
{
    if (index < 0 || index >= mCount)
        return;
    // Closes the gap so the used slots stay contiguous from 0 to mCount - 1. The freed last slot
    // is then reset, so no stale link stays behind.
    for (int32_t i = index; i + 1 < mCount; ++i)
        mSlots[i] = mSlots[i + 1];
    --mCount;
    mSlots[mCount] = TSlot{};
    // The selection follows its item.
    if (mSelected == index)
        mSelected = -1;
    else if (mSelected > index)
        --mSelected;
}

// Works backwards from where the items are: those at the start with a negative left edge count as
// scrolled out, and the visible range and offset follow. Empty slots are passed over without being
// counted.
void TGameInventory::Relayout()
{
    int32_t first = 0;
    for (int32_t i = 0; i < mCount; ++i) {
        const TGameItem* item = mSlots[i].Item();
        if (item == nullptr)
            continue;
        if (item->GetRect().left >= 0)
            break;
        ++first;
    }
    mFirstVisible = first;
    // Limited by the last slot held: with first 2, 5 visible slots and 4 items it is min(6, 3) =
    // 3.
    mLastVisible = std::min(mNumVisible + first - 1, mCount - 1);
    mScrollOffset = -first * Step();
}

void TGameInventory::LayoutItems()
{
    for (int32_t i = 0; i < mCount; ++i) {
        TGameItem* item = mSlots[i].Item();
        if (item == nullptr || mSlots[i].mCarried)
            continue;
        // The slot centre in the item's parent, which is the inventory once the item has landed.
        TPoint slot(mScreenRect.left + mScrollOffset + mInterval + mSlotWidth / 2 + i * Step(), 0);
        if (TWindow* parent = item->GetParent())
            parent->ScreenToLocal(slot);
        // An item in flight is judged by where it will land. Judging it by its present centre
        // would restart its flight on each layout.
        const TPoint centre = item->GetMove().mActive ? item->GetMove().mTarget : item->GetRectCenter();
        // Small differences are left alone: with an interval of 20, an item moves only when it is
        // more than 10 off. Only x changes, so a height the item has or is flying to is kept.
        if (std::abs(centre.x - slot.x) > mInterval / 2) {
            const TPoint target(slot.x, centre.y);
            item->BeginMoveCenterTo(target, item->ComputeMoveDuration(target, 1.0f), false);
        }
    }
    ShowVisibleItems();
}

// Fades items in or out according to the first visible slot and the visible count, and records the
// last one shown. With first 2, 5 visible slots and 8 items, slots 2 to 6 show and mLastVisible
// becomes 6. Empty slots do not use up the count.
void TGameInventory::ShowVisibleItems()
{
    int32_t shown = 0;
    for (int32_t j = 0; j < mCount; ++j) {
        TGameItem* item = mSlots[j].Item();
        if (item == nullptr)
            continue;
        bool hide = j < mFirstVisible;
        if (!hide) {
            ++shown;
            hide = shown > mNumVisible;
        }
        if (hide) {
            // An item already fully transparent gets no new fade, so repeated layouts do not
            // restart it.
            if (item->GetAlpha() != 0.0f)
                item->FadeTo(0.0f, kSlotFadeSeconds);
            continue;
        }
        if (item->GetAlpha() != 1.0f || !item->HasFlags(kFlagVisible))
            item->FadeTo(1.0f, kSlotFadeSeconds);
        mLastVisible = j;
    }
}

// Reads mLastVisible, so it has to run after ShowVisibleItems has brought that up to date.
void TGameInventory::UpdateScrollButtons()
{
    const bool left = mFirstVisible > 0;
    const bool right = mCount > 0 && mLastVisible != mCount - 1;
    ShowWindow(FindOnScreen("scrollLeft"), kFlagVisible | kFlagEnabled, left);
    ShowWindow(FindOnScreen("it_scrool_left_effect"), kFlagVisible, left);
    ShowWindow(FindOnScreen("scrollRight"), kFlagVisible | kFlagEnabled, right);
    ShowWindow(FindOnScreen("it_scrool_right_effect"), kFlagVisible, right);
}

void TGameInventory::Scroll(bool left)
{
    // Moves one slot at a time and stops at either end. With 8 items and 5 visible slots, first
    // cannot pass 3, because 8 - 3 is no longer more than 5. At an end the same index is set
    // again.
    if (left && mFirstVisible > 0)
        SetFirstVisible(mFirstVisible - 1);
    else if (!left && mCount - mFirstVisible > mNumVisible)
        SetFirstVisible(mFirstVisible + 1);
    else
        SetFirstVisible(mFirstVisible);
    LayoutItems();
    UpdateScrollButtons();
    TWindowManager::RequestRedraw();
}

void TGameInventory::CallHook(const std::unique_ptr<TLuaFunction>& hook)
{
    if (hook != nullptr)
        hook->Call(0, 0);
}

// Hover works only while nothing is captured; during a drag it returns false before touching the
// selection or the tip.
bool TGameInventory::OnMouseMove(const TPoint& point)
{
    TGameContext* game = GetGameContext();
    if (game != nullptr && game->GetCapturedItem() != nullptr)
        return false;
    // The flashlight spot takes the pointer in the coordinates of the bar's parent, while the tip
    // below is placed in screen coordinates.
    const TPoint inParent(GetRect().left + point.x, GetRect().top + point.y);
    if (TFlashLight* spot = WindowAs<TFlashLight>(FindOnScreen("it_flashlight_spot")))
        spot->SetSpot(inParent);
    if (game != nullptr) {
        const TRect screen = GetScreenRect();
        game->SetTipPos(TPoint(screen.left + point.x + kTipShiftX, screen.top + point.y + kTipShiftY));
    }
    SetMouseTracking(true);
    if (const int32_t index = SlotAtX(point.x); index >= 0) {
        SelectSlot(index);
        return true;
    }
    ResetItemSizes();
    CallHook(mOnMouseOverEmpty);
    return true;
}

int32_t TGameInventory::SlotAtX(int32_t x) const
{
    // Only across: the bar is one row. A carried item is elsewhere, placed in another window.
    for (int32_t i = 0; i < mCount; ++i) {
        const TGameItem* item = mSlots[i].Item();
        if (item == nullptr || mSlots[i].mCarried)
            continue;
        // The hit area uses the inventory width centred on the item, not its present width, so the
        // hover enlargement does not widen it. For a rect from 100 to 200 and a width of 80, x0 is
        // 110 and x from 111 to 189 hits.
        const int32_t width = item->GetInventoryWidth();
        const TRect& rect = item->GetRect();
        const int32_t x0 = rect.left + (rect.right - rect.left) / 2 - width / 2;
        if (x0 < x && x < x0 + width)
            return i;
    }
    return -1;
}

// Enlarges the item, sets its tip and then runs the hover hook, so the script sees the selection
// already made. An item in flight is refused, because its slot is not where it is drawn yet.
bool TGameInventory::SelectSlot(int32_t index)
{
    TGameItem* item = GetItemAt(index);
    if (item == nullptr || item->GetMove().mActive)
        return false;
    if (mSelected != -1 && mSelected != index)
        ResetItemSizes();
    mSelected = index;
    // Scaled from the inventory size rather than the current one, so hovering again does not make
    // it grow further: at 1.25, a width of 60 always gives 75.
    item->BeginResize(static_cast<int32_t>(static_cast<float>(item->GetInventoryWidth()) * mSelectScale),
                      static_cast<int32_t>(static_cast<float>(item->GetInventoryHeight()) * mSelectScale),
                      kSelectSeconds);
    if (TGameContext* game = GetGameContext())
        game->SetTip(item->GetAlpha() != 0.0f ? item->GetText() : TString(), game->GetTipColor());
    CallHook(mOnMouseOverItem);
    return true;
}

// Shrinks every item whose size is known, not just the selected one, then clears the selection and
// the tip.
void TGameInventory::ResetItemSizes()
{
    for (int32_t i = 0; i < mCount; ++i) {
        TGameItem* item = mSlots[i].Item();
        if (item != nullptr && item->GetInventoryWidth() >= 0 && item->GetInventoryHeight() >= 0)
            item->BeginResize(item->GetInventoryWidth(), item->GetInventoryHeight(), kSelectSeconds);
    }
    mSelected = -1;
    if (TGameContext* game = GetGameContext())
        game->SetTip(TString(), game->GetTipColor());
}

bool TGameInventory::OnMouseLeave()
{
    ResetItemSizes();
    SetMouseTracking(false);
    return true;
}

// Both picking up and putting back happen on the press, so the release has nothing to do.
bool TGameInventory::OnMouseUp(const TPoint& /*point*/)
{
    return true;
}

// With a held item, a press uses it on the visible item under the pointer or throws it back into
// the bar. With nothing held, it picks up the selected item, or runs the empty-click hook when
// none can be taken.
bool TGameInventory::OnMouseDown(const TPoint& point)
{
    TGameContext* game = GetGameContext();
    if (game == nullptr)
        return false;
    if (TGameItem* held = AsGameItem(game->GetCapturedItem())) {
        if (held->HasState(itTemporal) || !held->IsActive())
            return false;
        // The item under the pointer takes the held one first: items are used on each other in
        // the bar. Without a fitting use the held item goes back to its slot.
        const int32_t index = SlotAtX(point.x);
        if (TGameItem* target = index >= mFirstVisible && index <= mLastVisible ? GetItemAt(index) : nullptr;
            target != nullptr && target != held) {
            // Using an item may destroy the held one, so the handle is tested before the pointer
            // is used again.
            const std::weak_ptr<const bool> alive = held->GetAliveHandle();
            if (game->TryUseCapturedItem(target))
                return true;
            // The held item is gone or no longer captured, so there is nothing left to throw back.
            // The same test follows OnItemWrongUse for the same reason.
            if (alive.expired() || game->GetCapturedItem() != held)
                return true;
            if (game->IsItemInUseTable(target))
                game->OnItemWrongUse();
            if (alive.expired() || game->GetCapturedItem() != held)
                return true;
        }
        Throw(held, true);
        OnMouseMove(point);
        // The end-drag handler runs while the item is still the captured one; the capture is
        // released last.
        if (game->GetCapturedItem() != nullptr) {
            held->RunOnEndDrag();
            held->SetMouseTracking(false);
            game->SetCapturedItem(nullptr);
        }
        return true;
    }
    // Something other than a usable game item is captured, and the bar leaves the press to others.
    if (game->GetCapturedItem() != nullptr)
        return false;
    // Only a selected item inside the visible range can be picked up, and not during another
    // inventory drag or while clicks are locked.
    if (mSelected < 0 || mSelected < mFirstVisible || mSelected > mLastVisible || game->IsInventoryDrag() ||
        game->GetMouseClickLockCount() != 0 || GetItemAt(mSelected) == nullptr) {
        CallHook(mOnMouseClickEmpty);
        return true;
    }
    SetMouseTracking(false);
    TSlot& slot = mSlots[mSelected];
    TGameItem* item = slot.Item();
    // Outside edit mode the item's drag handler runs first. If it returns true and names no drag
    // item, the press ends here and no drag starts.
    if (!IsEditMode() && item->RunOnDrag() && item->GetDragItemName().IsEmpty())
        return true;
    const int32_t oldX = item->GetOffsetX();
    const int32_t oldY = item->GetOffsetY();
    const TPoint centre = item->GetCenter();
    // Keeps the grab point under the pointer: with the centre at x 300, a press at 310 and no
    // saved offset, the offset becomes -10. The old offsets go into the slot, for
    // TakeCarriedOffsets to restore.
    item->SetOffset(slot.mSavedOffsetX + centre.x - point.x, slot.mSavedOffsetY + centre.y - point.y);
    // The slot may move while the drag starts: the entry is looked up again afterwards.
    if (item->BeginDrag(TPoint(point.x - item->GetRect().left, point.y - item->GetRect().top))) {
        game->SetInventoryDrag(true);
        // The slot stays reserved while its item is carried. The flag makes LayoutItems and
        // SlotAtX pass over it.
        if (const int32_t index = FindSlot(item); index >= 0)
            mSlots[index] = TSlot{TItemLink(item), true, oldX, oldY};
    } else {
        item->SetOffset(oldX, oldY);
    }
    return true;
}

// Sizes are reset first, while the slots can still be walked. Each slot is emptied before its item
// is hidden and lifted back to the field level, and the count falls to zero last.
void TGameInventory::ClearInventory()
{
    ResetItemSizes();
    for (int32_t i = 0; i < mCount; ++i) {
        TGameItem* item = mSlots[i].Item();
        mSlots[i] = TSlot{};
        if (item == nullptr)
            continue;
        item->ModifyFlags(kFlagVisible, false);
        ClimbToField(item);
    }
    mCount = 0;
}

void TGameInventory::ClearItemFlights()
{
    for (int32_t i = 0; i < mCount; ++i) {
        if (TGameItem* item = mSlots[i].Item())
            item->StopFlightRecords();
    }
}

// Each name is followed by a comma, the last one too: two items give "a,b,". An empty bar gives an
// empty string.
TString TGameInventory::GetItemNames() const
{
    TString names;
    for (int32_t i = 0; i < mCount; ++i) {
        if (const TGameItem* item = mSlots[i].Item())
            names += item->GetName() + ",";
    }
    return names;
}

bool TGameInventory::HasItemNamed(const TString& name) const
{
    // An empty name is refused, so an unnamed item in the bar cannot match it.
    if (name.IsEmpty())
        return false;
    for (int32_t i = 0; i < mCount; ++i) {
        if (const TGameItem* item = mSlots[i].Item(); item != nullptr && item->GetName() == name)
            return true;
    }
    return false;
}

// Removes at most one item, the one nearest the end when several share the name. It returns right
// after the removal, since that shifts the slots being walked.
void TGameInventory::RemoveItemName(const TString& name)
{
    for (int32_t i = mCount - 1; i >= 0; --i) {
        TGameItem* item = mSlots[i].Item();
        if (item != nullptr && item->GetName() == name) {
            item->ModifyFlags(kFlagVisible, false);
            RemoveItem(item);
            TWindowManager::RequestRedraw();
            return;
        }
    }
}
