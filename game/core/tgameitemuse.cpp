// The game controller's side of item input: the cursor kind and tip the items ask for, and the
// captured item's road (use on a target, drop on the items under it, return to the inventory).
#include <lua.hpp>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "core/foundation/tdesignsize.h"
#include "core/gui/tscreen.h"
#include "core/gui/twindowmanager.h"
#include "core/script/luaquote.h"
#include "core/script/tscript.h"
#include "game/core/tgame.h"
#include "game/scene/tgameinventory.h"
#include "game/scene/tgameitem.h"
#include "game/ui/tlockscreen.h"

using namespace LF50;

namespace {

const LF50::TString kWindowLayerName("WindowLayer");

// Calls the global function name of the script with string arguments; true when it exists and
// answers a value other than nil and false.
bool CallLuaPredicate(TScript* script, const char* name, const TString& first, const TString* second)
{
    if (script == nullptr)
        return false;
    lua_State* L = script->GetLuaState();
    const int top = lua_gettop(L);
    lua_getglobal(L, name);
    if (!lua_isfunction(L, -1)) {
        lua_settop(L, top);
        return false;
    }
    lua_pushstring(L, first.CStr());
    int count = 1;
    if (second != nullptr) {
        lua_pushstring(L, second->CStr());
        ++count;
    }
    // Two results: a call wanting at most one is handed to a script waiting in a yield, and its
    // answer would be lost.
    bool result = false;
    if (script->RunFunction(count, 2) == 0 && script->GetLuaState() == L && lua_gettop(L) > top)
        result = lua_toboolean(L, top + 1) != 0;
    if (script->GetLuaState() == L)
        lua_settop(L, top);
    return result;
}

// Edges inclusive: rectangles that only touch overlap.
bool TouchesOrOverlaps(const TRect& a, const TRect& b)
{
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// The search for the item under the captured one. Scripts run in the middle of the walk, so a
// level cannot be walked over its live child list once one has run: right before a script runs,
// every level still being walked takes a snapshot of the windows it has yet to visit, with a
// liveness handle for each. From then on a window destroyed or moved away meanwhile is skipped,
// and the walk ends once the captured item is gone. Until the first script nothing can change the
// tree, so the common search, which runs none, reads the child lists in place.
class TDropSearch {
public:
    TDropSearch(TGame* game, TWindow* captured)
        : mGame(game), mCaptured(captured), mCapturedAlive(captured->GetAliveHandle()), mArea(captured->GetGlobalRect())
    {
    }

    // Back to front: the last child (drawn first) to the first; false stops the level above.
    bool WalkChildren(TWindow* parent)
    {
        const auto& children = parent->GetChildren();
        if (children.empty())
            return true;
        TLevel level;
        level.mAt = children.rbegin();
        level.mEnd = children.rend();
        mLevels.push_back(&level);
        bool go = true;
        for (;; level.Advance()) {
            if (mCapturedAlive.expired()) {
                go = false;
                break;
            }
            TWindow* child = level.Current();
            if (child == nullptr)
                break;
            if (!level.IsCurrentLive() || (level.mSnapshot && child->GetParent() != parent))
                continue;
            if (!Visit(child, level)) {
                go = false;
                break;
            }
        }
        mLevels.pop_back();
        return go;
    }

    // The windows named "WindowLayer" under root, found through the name index rather than by
    // reading every window's name on the way; again after every script.
    void FindLayers(TWindow* root)
    {
        mRoot = root;
        mLayers.clear();
        root->FindAllByName(mLayers, kWindowLayerName);
    }

    TWindow* GetFound() const { return mFound; }
    bool IsWrongUse() const { return mWrongUse; }
    bool IsCapturedGone() const { return mCapturedAlive.expired(); }

private:
    // One level of the walk: the child list in place until a script is about to run, then the
    // snapshot of what was left of it, the current window first.
    struct TLevel {
        TWindow::TChildList::const_reverse_iterator mAt;
        TWindow::TChildList::const_reverse_iterator mEnd;
        bool mSnapshot = false;
        std::vector<TWindow*> mWindows;
        std::vector<std::weak_ptr<const bool>> mAlive;
        size_t mNext = 0;

        // Null at the end.
        TWindow* Current() const
        {
            if (!mSnapshot)
                return mAt != mEnd ? *mAt : nullptr;
            return mNext < mWindows.size() ? mWindows[mNext] : nullptr;
        }
        void Advance()
        {
            if (mSnapshot)
                ++mNext;
            else
                ++mAt;
        }
        bool IsCurrentLive() const { return !mSnapshot || !mAlive[mNext].expired(); }
        void TakeSnapshot()
        {
            mSnapshot = true;
            for (auto it = mAt; it != mEnd; ++it) {
                mWindows.push_back(*it);
                mAlive.push_back((*it)->GetAliveHandle());
            }
        }
    };

    bool IsWindowLayer(const TWindow* window) const
    {
        return std::find(mLayers.begin(), mLayers.end(), window) != mLayers.end();
    }

    // An available trigger, or an item in an inventory slot: a take clears itAvailable, and items
    // are used on each other in the bar.
    static bool IsDropTarget(const TGameItem* item)
    {
        if (item->HasAllStates(itAvailable | itTrigger))
            return true;
        const TGameInventory* inventory = TGameInventory::GetInstance();
        return inventory != nullptr && item->GetParent() == inventory && inventory->FindSlot(item) >= 0;
    }

    void ArmBeforeScript()
    {
        for (TLevel* level : mLevels) {
            if (!level->mSnapshot)
                level->TakeSnapshot();
        }
    }

    bool Visit(TWindow* window, const TLevel& level)
    {
        // A window without children is tested for activity last: every other test is cheaper and
        // each of them also lets the walk go on.
        const bool hasChildren = !window->GetChildren().empty();
        if (hasChildren) {
            if (!window->IsActive())
                return true;
            WalkChildren(window);
            if (mFound != nullptr || mCapturedAlive.expired())
                return false;
            if (!level.IsCurrentLive())
                return true;
        }
        if (IsWindowLayer(window))
            return !hasChildren && !window->IsActive();
        TGameItem* item = AsGameItem(window);
        if (item == nullptr || window == mCaptured)
            return true;
        const TRect rect = window->GetGlobalRect();
        if (rect.GetWidth() == kDesignWidth && rect.GetHeight() == kDesignHeight)
            return true;
        if (!TouchesOrOverlaps(rect, mArea) || !IsDropTarget(item))
            return true;
        if (!hasChildren && !window->IsActive())
            return true;
        ArmBeforeScript();
        item->RunOnClick();
        FindLayers(mRoot);
        if (!level.IsCurrentLive() || mCapturedAlive.expired())
            return !mCapturedAlive.expired();
        if (mGame->TryUseCapturedItem(item)) {
            mFound = window;
            return false;
        }
        FindLayers(mRoot);
        if (mCapturedAlive.expired())
            return false;
        if (!mWrongUse && level.IsCurrentLive()) {
            mWrongUse = mGame->IsItemInUseTable(item);
            FindLayers(mRoot);
        }
        return true;
    }

    TGame* mGame;
    TWindow* mCaptured;
    std::weak_ptr<const bool> mCapturedAlive;
    TRect mArea;
    TWindow* mFound = nullptr;
    bool mWrongUse = false;
    // The levels being walked, outermost first.
    std::vector<TLevel*> mLevels;
    TWindow* mRoot = nullptr;
    std::vector<TWindow*> mLayers;
};

} // namespace

bool TGame::TryUseCapturedItem(TWindow* target)
{
    TGameItem* item = AsGameItem(target);
    if (!mCapturedItem || target == nullptr || (item != nullptr && item->HasState(itGoEliminate)))
        return false;
    // A use attempt ends the inventory's wait for a thrown item.
    mInventoryBusy = false;
    if (item != nullptr && item->RunOnUse())
        return true;
    return UseCapturedItemOn(target->GetName());
}

bool TGame::UseCapturedItemOn(const TString& targetName)
{
    TWindow* captured = mCapturedItem.Get();
    if (captured == nullptr)
        return false;
    // Every attempt counts as a used click, whatever the scripts answer.
    ResetLockScreenClicks();
    const TString capturedName = captured->GetName();
    return CallLuaPredicate(mScript, "ItemUse", targetName, &capturedName);
}

bool TGame::IsItemInUseTable(TWindow* target)
{
    if (target == nullptr)
        return false;
    return CallLuaPredicate(mScript, "Common_ItemInUseTable", target->GetName(), nullptr);
}

void TGame::OnItemWrongUse()
{
    if (mScript == nullptr)
        return;
    lua_State* L = mScript->GetLuaState();
    const int top = lua_gettop(L);
    lua_getglobal(L, "ItemWrongUse");
    if (!lua_isfunction(L, -1)) {
        lua_settop(L, top);
        return;
    }
    mScript->RunFunction(0, 0);
    if (mScript->GetLuaState() == L)
        lua_settop(L, top);
}

bool TGame::TryDropOnOverlappedItem(TWindow* root)
{
    TWindow* captured = mCapturedItem.Get();
    if (captured == nullptr)
        return false;
    TDropSearch search(this, captured);
    TWindow* scope = root != nullptr ? root : this;
    search.FindLayers(scope);
    search.WalkChildren(scope);
    if (search.GetFound() != nullptr)
        return true;
    if (search.IsWrongUse() && !search.IsCapturedGone())
        OnItemWrongUse();
    return false;
}

void TGame::ReturnCapturedItem()
{
    TWindow* captured = mCapturedItem.Get();
    if (captured == nullptr || !mItemDropEnabled)
        return;
    TGameItem* item = AsGameItem(captured);
    if (item != nullptr && item->HasState(itOnlyDrag)) {
        item->CancelDrag();
        return;
    }
    if (mScript != nullptr)
        mScript->DoLuaString("GoInventory(" + TString::FromView(QuoteForLua(captured->GetName())) + ")");
}
