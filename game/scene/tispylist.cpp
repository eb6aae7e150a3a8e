// The hidden-object list: which items may be searched for, the random fill, the HUD slots and
// the hint target.
#include <algorithm>
#include <utility>
#include <vector>

#include "core/foundation/tlog.h"
#include "core/gui/twindowspider.h"
#include "core/script/tluafunction.h"
#include "core/script/tluatable.h"
#include "game/base/gamemath.h"
#include "game/scene/tgameitem.h"
#include "game/scene/tispywindow.h"

using namespace LF50;

namespace {

// Builds the list of items a search window asks for and answers questions about it.
// CollectAvailableItems gathers the candidates among the window's children, and RebuildList turns
// them into the list: FillOnce draws the entries, ScatterHidden mixes them and LimitListLength
// hands out the HUD slots before the HUD is refreshed. These steps share the list, its slots and
// the chosen items, so their order matters. The lookups and hint methods read the finished list
// position by position and cope with entries whose item has vanished.
constexpr int32_t kMaxHiddenPerTrigger = 4;
constexpr uint32_t kGoneStates = itGoEliminate | itIspyEliminate;

// r(n): the next value of the game's generator modulo n.
int32_t ISpyRandom(int32_t n)
{
    return n > 0 ? GameRand() % n : 0;
}

// The centre of a window's rectangle, halves truncated toward zero.
TPoint ISpyRectCentre(const TWindow* window)
{
    const TRect& rect = window->GetRect();
    return TPoint(rect.left + (rect.right - rect.left) / 2, rect.top + (rect.bottom - rect.top) / 2);
}

// The direct children that are active items and not on their way out; with take all false
// only the available ones. It does not descend.
class TEnumAvailableItemsSpider : public TWindowSpider {
public:
    TEnumAvailableItemsSpider(std::vector<TISpyLink<TGameItem>>* items, bool takeAll) : mItems(items), mTakeAll(takeAll)
    {
    }
    bool Visit(TWindow* child) override
    {
        if (IsAvailableSceneItem(child, mTakeAll))
            mItems->emplace_back(AsGameItem(child));
        return true;
    }

private:
    std::vector<TISpyLink<TGameItem>>* mItems;
    bool mTakeAll;
};

// Each item's neighbour is the window visited before it: its previous sibling, or its parent for
// the first child; RestoreImage puts the item back beside it.
class TSetItemsNeighboursSpider : public TWindowSpider {
public:
    explicit TSetItemsNeighboursSpider(TWindow* start) : mLast(start) { }
    bool Visit(TWindow* child) override
    {
        if (TGameItem* item = AsGameItem(child))
            item->SetNeighbour(mLast);
        mLast = child;
        child->WalkChildren(*this, true);
        // The walk below has left the last descendant here; the next sibling must get this child
        // instead.
        mLast = child;
        return true;
    }

private:
    TWindow* mLast;
};

} // namespace

// Windows that are not game items fail at the null test, so callers may pass each child
// unfiltered. With takeAll the itAvailable state is not asked for, which lets
// CollectAvailableItems keep items that become available only later.
bool IsAvailableSceneItem(TWindow* child, bool takeAll)
{
    const TGameItem* item = AsGameItem(child);
    return item != nullptr && item->HasFlags(TWindow::kFlagEnabled | TWindow::kFlagVisible) &&
        !item->HasState(kGoneStates) && (takeAll || item->HasState(itAvailable));
}

bool IsTakenAwayItem(const TGameItem& item)
{
    return item.GetName().View().ends_with("_removed");
}

// Items are collected whatever their itAvailable state, since FillOnce and LimitListLength switch
// that state off while the collection stays. The second walk covers the whole tree and gives the
// neighbours that RestoreImage needs in Restart.
void TISpyWindow::CollectAvailableItems()
{
    mAvailable.clear();
    TEnumAvailableItemsSpider items(&mAvailable, true);
    WalkChildren(items, true);
    TSetItemsNeighboursSpider neighbours(this);
    WalkChildren(neighbours, true);
}

void TISpyWindow::SetLocalItem(const TString& name)
{
    // An empty name leaves the local item as it was, so a rebuild without one does not lose it.
    if (name.IsEmpty())
        return;
    mLocalItemName = name;
    TGameItem* local = AsGameItem(FindByName(name));
    mLocalItem = local;
    if (local != nullptr)
        local->SetState(itAvailable, 1);
}

// Each attempt starts from a zero count and fills the list anew. The HUD refresh and the
// OnItemsInit call come only after a fill that listed something; the early returns skip both.
void TISpyWindow::RebuildList(const TString& localName)
{
    // A fill that comes out empty runs once more; a second empty one ends with an empty list.
    const int32_t attempts = RetriesEmptyFill() ? 2 : 1;
    for (int32_t attempt = 0; attempt < attempts; ++attempt) {
        SetLocalItem(localName);
        mListCount = 0;
        // With mKeepListed the items chosen for earlier lists stay barred from the draw, so later
        // draws bring new items until the candidates run out.
        if (!mKeepListed)
            mChosen.clear();
        if (mAvailable.empty())
            return;
        bool hadCandidates = false;
        int32_t hiddenChosen = 0;
        FillOnce(localName, hadCandidates, hiddenChosen);
        if (mListCount == 0) {
            // Forgetting the chosen items is what lets the second attempt succeed when all
            // candidates were barred by earlier lists. Without candidates a second draw would
            // change nothing, hence the return.
            mChosen.clear();
            if (!hadCandidates)
                return;
            if (attempt == attempts - 1)
                LogLine(TString::Format("[TISpyWindow::RebuildList] %s found nothing to list.", GetName()));
            continue;
        }
        ScatterHidden(hiddenChosen);
        // Triggers come back while one of their hidden items is listed.
        for (int32_t position = 0; position < mListCount; ++position) {
            const TGameItem* listed = mList[position].Get();
            if (listed == nullptr || !listed->HasState(itHidden) || listed->GetLinkedTrigger().IsEmpty())
                continue;
            for (TGameItem* item : GetAvailableItems()) {
                if (item->GetName() == listed->GetLinkedTrigger()) {
                    item->SetState(itAvailable, 1);
                    item->SetState(itTrigger, 1);
                }
            }
        }
        // This follows the scattering because it switches items off by their position: mixing the
        // list afterwards would leave the wrong items waiting.
        LimitListLength();
        RefreshHud();
        if (mOnItemsInit != nullptr)
            mOnItemsInit->Call(0, 0);
        return;
    }
}

// Sorts the candidates into triggers, hidden items and ordinary ones, lists the local item at
// once, then draws hidden items and fills the rest with ordinary ones.
bool TISpyWindow::FillOnce(const TString& localName, bool& hadCandidates, int32_t& hiddenChosen)
{
    std::vector<TString> triggers;
    std::vector<size_t> hidden;
    std::vector<TGameItem*> ordinary;
    const auto append = [this](TGameItem* item) {
        if (mListCount < kMaxListed)
            mList[mListCount++] = item;
    };
    const std::vector<TGameItem*> available = GetAvailableItems();
    const size_t limit = GetCandidateLimit() > 0 ? static_cast<size_t>(GetCandidateLimit()) : available.size();
    size_t dropped = 0;
    for (size_t k = 0; k < available.size(); ++k) {
        TGameItem* item = available[k];
        if (IsTakenAwayItem(*item))
            continue;
        if (item->HasState(itTrigger)) {
            triggers.push_back(item->GetName());
            item->SetState(itAvailable, 0);
        }
        if (item->HasAllStates(itAvailable | itHidden) && !item->HasState(itTrigger) &&
            !item->GetLinkedTrigger().IsEmpty()) {
            if (hidden.size() < limit)
                hidden.push_back(k);
            else
                ++dropped;
        }
        if (item->GetName() == localName) {
            // The result of Choose is ignored: the local item is listed even when an earlier list
            // already chose it. Being chosen, it is passed over later if it also stands among the
            // hidden candidates.
            Choose(item);
            append(item);
        } else if (item->HasState(itAvailable) && !item->HasState(itHidden | itTrigger | itIspyEliminate)) {
            if (ordinary.size() < limit)
                ordinary.push_back(item);
            else
                ++dropped;
        }
    }
    if (dropped > 0)
        LogLine(TString::Format("[TISpyWindow::RebuildList] %s has more than %d candidates; %d are left out.", GetName(),
                                static_cast<int32_t>(limit), static_cast<int32_t>(dropped)));
    // Without any trigger nothing could reveal a hidden item: none is listed.
    if (triggers.empty())
        hidden.clear();
    // Taken before the draws, which use up both vectors.
    hadCandidates = !hidden.empty() || !ordinary.empty();
    std::vector<int32_t> quota(triggers.size(), 0);

    // Integer halves: 5 hidden candidates give 2, and 1 gives 0. The test against it follows the
    // pick, so a lone candidate can still be listed.
    const int32_t half = static_cast<int32_t>(hidden.size()) / 2;
    hiddenChosen = 0;
    bool full = false;
    while (!hidden.empty()) {
        const int32_t pick = ISpyRandom(static_cast<int32_t>(hidden.size()));
        TGameItem* item = available[hidden[pick]];
        hidden.erase(hidden.begin() + pick);
        if (IsChosen(item))
            continue;
        // Against the last trigger of that name; an unknown trigger counts against the first.
        size_t group = 0;
        for (size_t t = 0; t < triggers.size(); ++t) {
            if (triggers[t] == item->GetLinkedTrigger())
                group = t;
        }
        if (quota[group] < kMaxHiddenPerTrigger && item != mLocalItem.Get()) {
            ++quota[group];
            ++hiddenChosen;
            Choose(item);
            append(item);
        }
        if (hiddenChosen >= half)
            break;
        if (mListCount == kMaxListed) {
            full = true;
            break;
        }
    }
    while (!full && mListCount < kMaxListed && !ordinary.empty()) {
        const int32_t pick = ISpyRandom(static_cast<int32_t>(ordinary.size()));
        TGameItem* item = ordinary[pick];
        if (Choose(item))
            append(item);
        ordinary.erase(ordinary.begin() + pick);
    }
    return mListCount > 0;
}

void TISpyWindow::ScatterHidden(int32_t hiddenChosen)
{
    if (mListCount < 2)
        return;
    // The first entry, which is the local item when one was listed, leaves the front. A draw of 0
    // becomes 1: with three entries the draws 0, 1 and 2 swap with positions 1, 1 and 2.
    std::swap(mList[0], mList[std::max(1, ISpyRandom(mListCount))]);
    const auto hiddenAt = [this](int32_t position) {
        const TGameItem* item = mList[position].Get();
        return item != nullptr && item->HasState(itHidden);
    };
    // The draw below needs a position without a hidden item.
    bool anyShown = false;
    for (int32_t position = 0; position < mListCount; ++position)
        anyShown = anyShown || !hiddenAt(position);
    if (!anyShown)
        return;
    // The fill put the hidden items near the front, so that many leading positions are exchanged
    // with random positions whose item is not hidden. A swap only moves entries, so such a
    // position always remains and the inner loop can end.
    for (int32_t e = 0; e < hiddenChosen && e < mListCount; ++e) {
        int32_t position = ISpyRandom(mListCount);
        while (hiddenAt(position))
            position = ISpyRandom(mListCount);
        std::swap(mList[e], mList[position]);
    }
}

void TISpyWindow::LimitListLength()
{
    // The first visible positions get the slot of the same number, the others -1: with 3 visible
    // the slots read 0, 1, 2, -1 and so on.
    const int32_t visible = GetVisibleEntryCount();
    for (int32_t position = 0; position < kMaxListed; ++position)
        mHudSlots[position] = position < visible ? position : -1;
    // A new list starts with every slot in use.
    mSlotDone.fill(0);
    if (!mContourMode)
        return;
    for (int32_t position = kContourSlots; position < mListCount; ++position) {
        if (TGameItem* item = mList[position].Get())
            item->SetState(itAvailable, 0);
    }
}

// Slots go to queued entries in list order, so the highest position with a slot is the last one
// served and its successor is next. ProcessFoundItem must ask before it clears the found entry's
// slot, or a find at that highest position would give the wrong successor.
int32_t TISpyWindow::NextQueuedPosition() const
{
    if (!mContourMode)
        return -1;
    for (int32_t position = kMaxListed - 1; position >= kContourSlots - 1; --position) {
        if (mHudSlots[position] == -1)
            continue;
        if (position == kMaxListed - 1)
            return -1;
        return position + 1 < mListCount ? position + 1 : -1;
    }
    return -1;
}

bool TISpyWindow::IsListed(const TGameItem* item) const
{
    if (item == nullptr || item->HasState(itHidden))
        return false;
    return FindPosition(item) >= 0;
}

bool TISpyWindow::IsNameListed(const TString& name) const
{
    for (int32_t position = 0; position < mListCount; ++position) {
        const TGameItem* item = mList[position].Get();
        if (item != nullptr && item->GetName() == name)
            return true;
    }
    return false;
}

int32_t TISpyWindow::FindPosition(const TGameItem* item) const
{
    // Without this test a null item would match the first entry whose item has vanished.
    if (item == nullptr)
        return -1;
    for (int32_t position = 0; position < mListCount; ++position) {
        if (mList[position].Get() == item)
            return position;
    }
    return -1;
}

int32_t TISpyWindow::FindSlottedPosition(const TGameItem* item) const
{
    if (item == nullptr)
        return -1;
    for (int32_t position = 0; position < mListCount; ++position) {
        if (mList[position].Get() == item && mHudSlots[position] != -1)
            return position;
    }
    return -1;
}

TGameItem* TISpyWindow::GetHudIcon(const TGameItem* item) const
{
    const int32_t position = FindSlottedPosition(item);
    return position >= 0 ? GetHudIconAt(mHudSlots[position]) : nullptr;
}

TGameItem* TISpyWindow::FindAvailableByName(const TString& name) const
{
    for (const TISpyLink<TGameItem>& link : mAvailable) {
        TGameItem* item = link.Get();
        if (item != nullptr && item->GetName() == name)
            return item;
    }
    return nullptr;
}

// Looks at the direct children themselves, so it also finds items the collection left out, such as
// those already found when a record is loaded.
TGameItem* TISpyWindow::OwnItemNamed(const TString& name) const
{
    for (TWindow* child : GetChildren()) {
        TGameItem* item = AsGameItem(child);
        if (item != nullptr && item->GetName() == name)
            return item;
    }
    return nullptr;
}

bool TISpyWindow::IsChosen(const TGameItem* item) const
{
    return item != nullptr && std::any_of(mChosen.begin(), mChosen.end(),
                                          [item](const TISpyLink<TGameItem>& link) { return link.Get() == item; });
}

bool TISpyWindow::Choose(TGameItem* item)
{
    if (item == nullptr || IsChosen(item))
        return false;
    mChosen.emplace_back(item);
    return true;
}

// A hidden item points to its trigger, since that is what reveals it; without a trigger there is
// nothing to point at and the entry gives no hint.
TGameItem* TISpyWindow::HintTargetOf(TGameItem* item) const
{
    if (item == nullptr || !item->HasState(itAvailable) || item->HasState(kGoneStates))
        return nullptr;
    if (!item->HasState(itHidden))
        return item;
    return item->GetLinkedTrigger().IsEmpty() ? nullptr : FindAvailableByName(item->GetLinkedTrigger());
}

// Writes the first entry that has a hint target and stops. targetName is the listed item while
// targetPos is the centre of the target, so the two differ for a hidden item, which also gets
// targetTrigger. Nothing is written when false is returned.
bool TISpyWindow::ReadTargets(TLuaTable& table)
{
    for (int32_t position = 0; position < mListCount; ++position) {
        TGameItem* item = mList[position].Get();
        TGameItem* target = HintTargetOf(item);
        if (target == nullptr)
            continue;
        std::unique_ptr<TLuaTable> point = TLuaTable::Create(table.GetState());
        if (point == nullptr)
            return false;
        const TPoint centre = ISpyRectCentre(target);
        point->SetNumber("x", centre.x);
        point->SetNumber("y", centre.y);
        table.SetValue("targetPos", *point);
        table.SetString("targetName", item->GetName());
        if (target != item)
            table.SetString("targetTrigger", target->GetName());
        return true;
    }
    return false;
}

// Unlike HintTargetOf, a hidden item whose trigger is absent or not found gives its own centre.
// The point -1000, -1000 answers for a list without a usable entry.
TPoint TISpyWindow::GetHintPoint()
{
    for (int32_t position = 0; position < mListCount; ++position) {
        TGameItem* item = mList[position].Get();
        if (item == nullptr || !item->HasState(itAvailable) || item->HasState(kGoneStates))
            continue;
        if (item->HasState(itHidden) && !item->GetLinkedTrigger().IsEmpty()) {
            if (const TGameItem* trigger = FindAvailableByName(item->GetLinkedTrigger()))
                return ISpyRectCentre(trigger);
        }
        return ISpyRectCentre(item);
    }
    return TPoint(-1000, -1000);
}
