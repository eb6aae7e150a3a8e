// The quad windows' Lua functions.
#include "game/rows/quadcalls.h"

#include <lua.hpp>

#include "core/gui/windowas.h"
#include "core/script/luaconvert.h"
#include "game/base/windowlookup.h"
#include "game/minigames/twindow3d.h"
#include "game/scene/tgameitem.h"

using namespace LF50;

namespace {

// Gives scripts control of the 3D quad windows as plain Lua C functions, which read their
// arguments from the stack and push one boolean. Each starts with FindQuad, which gives null when
// the name leads to no window of that class; the function then changes nothing and answers false.
TWindow3D* FindQuad(const TString& name)
{
    TWindow* window = FindOnScreen(name);
    return WindowAs<TWindow3D>(window);
}

} // namespace

int LuaStartAniQuad(lua_State* L)
{
    TWindow3D* quad = FindQuad(LuaToString(L, 1));
    if (quad != nullptr)
        quad->StartCornerAnimation();
    lua_pushboolean(L, quad != nullptr);
    return 1;
}

int LuaSetQuadImage(lua_State* L)
{
    // An omitted third argument reads as false, so scripts may leave reverse out.
    const bool reverse = lua_toboolean(L, 3) != 0;
    TWindow3D* quad = FindQuad(LuaToString(L, 1));
    if (quad != nullptr) {
        quad->SetImage(LuaToString(L, 2));
        quad->PrepareAnimation(reverse);
    }
    lua_pushboolean(L, quad != nullptr);
    return 1;
}

int LuaRenderItemToQuad(lua_State* L)
{
    TWindow3D* quad = FindQuad(LuaToString(L, 1));
    // Only a scene item is drawn into the quad; anything else answers false.
    const TString itemName = LuaToString(L, 2);
    TWindow* item = FindOnScreen(itemName);
    // The item is looked up here only to check its class; RenderItem gets the name, not this
    // pointer.
    const bool drawn = quad != nullptr && AsGameItem(item) != nullptr;
    if (drawn)
        quad->RenderItem(itemName);
    lua_pushboolean(L, drawn);
    return 1;
}
