// The game controller's side of the carried item beside the drop search: the mini-game report
// and lifting an item out of its scene to the game window.
#include <lua.hpp>

#include "core/script/tscript.h"
#include "game/core/tgame.h"
#include "game/scene/tgameitem.h"

using namespace LF50;

namespace {

constexpr const char* kGameFieldName = "GameField";

bool HasGameFieldAbove(const TWindow* window)
{
    for (const TWindow* up = window->GetParent(); up != nullptr; up = up->GetParent()) {
        if (up->GetName() == kGameFieldName)
            return true;
    }
    return false;
}

} // namespace

bool TGame::OnMiniGameDone(const TString& name)
{
    if (mScript == nullptr)
        return true;
    lua_State* L = mScript->GetLuaState();
    const int top = lua_gettop(L);
    // A missing MiniGameDone is the script layer's error to report, so it is called regardless.
    lua_getglobal(L, "MiniGameDone");
    lua_pushstring(L, name.CStr());
    mScript->RunFunction(1, 0);
    if (mScript->GetLuaState() == L)
        lua_settop(L, top);
    return true;
}

void TGame::ToGlobalItem(TString name)
{
    TGameItem* item = AsGameItem(FindItemWindow(name));
    if (item == nullptr || !HasGameFieldAbove(item))
        return;
    while (item->GetParent()->GetName() != kGameFieldName) {
        const TWindow* before = item->GetParent();
        item->MoveToParentLevel();
        if (item->GetParent() == before)
            return;
    }
}
