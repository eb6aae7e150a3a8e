// The game controller's side of item input: the cursor kind and tip the items ask for, and the
// captured item's road (use on a target, drop on the items under it, return to the inventory).
#include <lua.hpp>

#include <memory>
#include <utility>
#include <vector>

#include "core/gui/tscreen.h"
#include "core/gui/twindowmanager.h"
#include "core/script/luaquote.h"
#include "core/script/tscript.h"
#include "game/core/notbuilt.h"
#include "game/core/tgame.h"
#include "game/scene/tgameitem.h"
#include "game/ui/gameuiservices.h"
#include "game/ui/tlockscreen.h"

using namespace LF50;

namespace {

constexpr int32_t kScreenWidth = 1024;
constexpr int32_t kScreenHeight = 768;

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
    bool result = false;
    if (script->RunFunction(count, 1) == 0 && script->GetLuaState() == L && lua_gettop(L) > top)
        result = lua_toboolean(L, -1) != 0;
    if (script->GetLuaState() == L)
        lua_settop(L, top);
    return result;
}

bool Overlaps(const TRect& a, const TRect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The scene items of root's subtree that the captured item overlaps, bottom-most first.
void CollectOverlapped(TWindow* root, const TWindow* captured, const TRect& area,
                       std::vector<std::pair<TWindow*, std::weak_ptr<const bool>>>& found)
{
    const auto& children = root->GetChildren();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        TWindow* child = *it;
        const bool skipped = child->GetName() == "WindowLayer" ||
            (child->GetWidth() == kScreenWidth && child->GetHeight() == kScreenHeight);
        if (!skipped && child != captured && AsGameItem(child) != nullptr &&
            child->HasFlags(TWindow::kFlagEnabled | TWindow::kFlagVisible) && Overlaps(child->GetGlobalRect(), area))
            found.emplace_back(child, child->GetAliveHandle());
        CollectOverlapped(child, captured, area, found);
    }
}

} // namespace

void TGame::SetTip(const TString& text, const TColor& color)
{
    mTipText = text;
    mTipColor = color;
}

bool TGame::TryUseCapturedItem(TWindow* target)
{
    TGameItem* item = AsGameItem(target);
    if (!mCapturedItem || target == nullptr || (item != nullptr && item->HasState(itGoEliminate)))
        return false;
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
    TWindow* captured = mCapturedItem.Get();
    if (captured == nullptr || target == nullptr)
        return false;
    const TString targetName = target->GetName();
    return CallLuaPredicate(mScript, "Common_ItemInUseTable", captured->GetName(), &targetName);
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
    std::vector<std::pair<TWindow*, std::weak_ptr<const bool>>> candidates;
    CollectOverlapped(root != nullptr ? root : this, captured, captured->GetGlobalRect(), candidates);
    bool listed = false;
    for (const auto& [candidate, alive] : candidates) {
        // A use may destroy windows: each candidate is asked only while it lives.
        if (alive.expired())
            continue;
        if (TryUseCapturedItem(candidate))
            return true;
        if (!mCapturedItem)
            return false;
        if (!listed && !alive.expired() && IsItemInUseTable(candidate))
            listed = true;
    }
    if (listed)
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
