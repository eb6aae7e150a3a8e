// The inventory's record in the common save: the items text that rebuilds the slot items, then
// each entry's name and carried offsets. The text is read by the strict reader and the items are
// made from its values, each quoted again, so a save can never run code.
#include <algorithm>
#include <string>
#include <vector>

#include "core/foundation/tlog.h"
#include "core/gui/twindowmanager.h"
#include "core/script/luaquote.h"
#include "game/base/gamecontext.h"
#include "game/base/tbuffer.h"
#include "game/scene/inventoryrecord.h"
#include "game/scene/tgameinventory.h"
#include "game/scene/tgameitem.h"

using namespace LF50;

namespace {

std::string ToStd(const TString& text)
{
    return std::string(text.View());
}

// The text is rebuilt from pointer and length, so a value with a zero byte inside reaches the
// quoting whole instead of ending there.
std::string Quoted(const std::string& text)
{
    return QuoteForLua(TString(text.data(), text.size()));
}

// The MakeDialog text of the read items: the values, each a literal again.
std::string DescribeSavedItems(const std::vector<TSavedItem>& items)
{
    // Each item leaves a ", " behind it, the last one too; a Lua table constructor accepts a
    // trailing separator, so the list needs no special last case.
    std::string text = "MakeDialog { ";
    for (const TSavedItem& item : items) {
        text += "GameItem {name=" + Quoted(item.mName) + ", x=" + std::to_string(item.mX) +
            ", y=" + std::to_string(item.mY) + ", w=" + std::to_string(item.mWidth) +
            ", h=" + std::to_string(item.mHeight) + ", image=" + Quoted(item.mImage) +
            ", animation=" + Quoted(item.mAnimation) + (item.mStart ? ", start=true" : ", start=false") +
            ", OnBeginDrag=" + Quoted(item.mOnBeginDrag) + ", OnEndDrag=" + Quoted(item.mOnEndDrag) + "}, ";
    }
    return text + "} ";
}

// Lifts the item one level at a time until its parent is GameField. Without a GameField above it,
// the climb ends directly under the topmost window, so the item never leaves the tree.
void ClimbToGameField(TGameItem* item)
{
    while (item->GetParent() != nullptr && item->GetParent()->GetName() != "GameField" &&
           item->GetParent()->GetParent() != nullptr)
        item->MoveToParentLevel();
}

} // namespace

// A carried item also has a parent other than the bar, so the carried flag has to rule it out
// before parent and flight are looked at.
bool TGameInventory::IsArriving(int32_t index) const
{
    const TGameItem* item = mSlots[index].Item();
    return item != nullptr && !mSlots[index].mCarried && item->GetParent() != this && item->GetMove().mActive;
}

std::vector<TGameItem*> TGameInventory::GetArrivingItems() const
{
    std::vector<TGameItem*> arriving;
    for (int32_t i = 0; i < mCount; ++i) {
        if (IsArriving(i))
            arriving.push_back(mSlots[i].Item());
    }
    return arriving;
}

TPoint TGameInventory::GetLandedPosition(TGameItem* item)
{
    // As MoveIntoInventorySlot puts it after its flight, at the size the flight takes it to.
    TPoint slot = GetSlotPosition(item, 2);
    // The slot position comes in screen coordinates and is the slot's centre. It is turned into
    // the bar's coordinates and moved by half the item's size: a centre at x 200 and a width of 50
    // give a left edge of 175.
    ScreenToLocal(slot);
    // A negative inventory size means that LoadImage has not worked one out yet; the window's
    // present size stands in for it.
    const int32_t width = item->GetInventoryWidth() >= 0 ? item->GetInventoryWidth() : item->GetWidth();
    const int32_t height = item->GetInventoryHeight() >= 0 ? item->GetInventoryHeight() : item->GetHeight();
    return TPoint(slot.x - width / 2, slot.y - height / 2);
}

// Writes the items text first, then mCount entries. Saving is not read-only: items can change
// their parent or be put into their slots, so that the positions written are in the bar's
// coordinates.
void TGameInventory::SaveItems(TBuffer& buffer)
{
    std::string text;
    for (int32_t i = 0; i < mCount; ++i) {
        TGameItem* item = mSlots[i].Item();
        if (item == nullptr)
            continue;
        // Asked before the branches below, which can change the parent and the flight that the
        // answer depends on.
        const bool arriving = IsArriving(i);
        // A carried item comes back under the bar at the same place on the screen, so its rect can
        // be read in the bar's coordinates. One flying in is left alone, and one that is neither
        // is put into its slot at once.
        if (mSlots[i].mCarried || item->GetParent() == this)
            item->ReparentKeepPosition(this);
        else if (!arriving)
            item->MoveIntoInventorySlot();
        const TPoint at = arriving ? GetLandedPosition(item) : TPoint(item->GetRect().left, item->GetRect().top);
        TSavedItem saved;
        saved.mName = ToStd(item->GetName());
        saved.mX = at.x;
        saved.mY = at.y;
        saved.mWidth = item->GetInventoryWidth();
        saved.mHeight = item->GetInventoryHeight();
        saved.mImage = ToStd(item->GetImagePath());
        saved.mAnimation = ToStd(item->GetAnimationName());
        saved.mOnBeginDrag = ToStd(item->GetOnBeginDrag());
        saved.mOnEndDrag = ToStd(item->GetOnEndDrag());
        AppendSavedItem(text, saved);
    }
    buffer.WriteString(TString(text.data(), text.size()));
    // Empty slots are counted here although the items text leaves them out; the loop below writes
    // an empty name for each, so count and entries agree.
    buffer.WriteInt(mCount);
    for (int32_t i = 0; i < mCount; ++i) {
        const TSlot& slot = mSlots[i];
        const TGameItem* item = slot.Item();
        buffer.WriteString(item != nullptr ? item->GetName() : TString());
        buffer.WriteBool(slot.mCarried);
        // The offsets follow only a true flag, so a reader has to look at the flag before it takes
        // the next integers.
        if (slot.mCarried) {
            buffer.WriteInt(slot.mSavedOffsetX);
            buffer.WriteInt(slot.mSavedOffsetY);
        }
    }
}

void TGameInventory::DestroyLoadedItems(TWindowManager* manager)
{
    // Left by an earlier load of this run: a second window of a name would hide the new one from
    // every lookup by name.
    for (const TItemLink& link : mLoadedItems) {
        TGameItem* item = AsGameItem(link.Get());
        // One a script destroyed already is on its way.
        if (item == nullptr || manager == nullptr || manager->IsGoingAway(item))
            continue;
        // The slot, the capture and the place in the tree are given up before the window is handed
        // over for destruction, so the lookups of the load that follows do not meet it under its
        // parent.
        RemoveItem(item);
        if (TGameContext* game = GetGameContext(); game != nullptr && game->GetCapturedItem() == item)
            game->SetCapturedItem(nullptr);
        if (TWindow* parent = item->GetParent())
            parent->RemoveChild(item);
        manager->SafeDestroyWindow(item);
    }
    mLoadedItems.clear();
}

// Appends to the table as it stands, so ClearInventory has to come first. Returns false only for
// an unreadable record; an entry that finds no window or is refused is skipped and the load goes
// on.
bool TGameInventory::LoadItems(TBuffer& buffer)
{
    std::vector<TSavedItem> items;
    std::vector<TSavedEntry> entries;
    bool dropped = false;
    // The whole record is read before anything is made: a damaged one changes nothing.
    if (!ReadInventoryRecord(buffer, items, entries, dropped)) {
        LogLine("[TGameInventory::LoadItems] The inventory record is short or its items text is not in the "
                "items form.");
        return false;
    }
    if (dropped)
        LogLine("[TGameInventory::LoadItems] Entries past the last slot are dropped.");
    TWindowManager* manager = TWindowManager::Instance();
    DestroyLoadedItems(manager);
    if (!items.empty() && manager != nullptr) {
        // The script returns no list of what it made, so the children are noted first and those
        // that are new afterwards count as loaded. The next load destroys exactly these.
        const std::vector<TWindow*> before(GetChildren().begin(), GetChildren().end());
        const std::string dialog = DescribeSavedItems(items);
        manager->RunScriptWithParent(this, TString(dialog.data(), dialog.size()));
        for (TWindow* child : GetChildren()) {
            if (std::find(before.begin(), before.end(), child) == before.end())
                mLoadedItems.emplace_back(child);
        }
    }
    for (const TSavedEntry& entry : entries) {
        const TString name(entry.mName.data(), entry.mName.size());
        TGameItem* item = AsGameItem(FindByName(name));
        if (item == nullptr) {
            LogLine(TString::Format("[TGameInventory::LoadItems] No window %s: its entry is skipped.", name));
            continue;
        }
        item->LoadImage();
        // A refused item has no slot, and going on would overwrite the last slot, which belongs to
        // another item.
        if (!AddItem(item))
            continue;
        if (entry.mCarried) {
            // AddItem appends, so the new slot is the last one. It is replaced as a whole to put
            // the carried flag and both saved offsets back together.
            mSlots[mCount - 1] = TSlot{TItemLink(item), true, entry.mOffsetX, entry.mOffsetY};
            item->ModifyFlags(kFlagVisible, false);
            item->SetDepth(kDepthFront);
            ClimbToGameField(item);
        } else {
            item->SetAlpha(1.0f);
        }
    }
    // Flights go first, then the scroll state is recomputed, and the layout and the buttons follow
    // from it.
    ClearItemFlights();
    Relayout();
    LayoutItems();
    UpdateScrollButtons();
    return true;
}
