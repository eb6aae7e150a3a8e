// The SetThisItem functions a function ani defines for its item each pass: each is bound to the
// item through its liveness handle, acts on it while it lives, and afterwards logs once per name
// and does nothing.
#include <cmath>
#include <memory>
#include <new>
#include <set>
#include <string>

#include <lua.hpp>

#include "core/foundation/tlog.h"
#include "core/gui/twindow.h"
#include "game/anim/anitypes.h"
#include "game/anim/tanilua.h"
#include "game/base/twindowrgba.h"

using namespace LF50;

namespace {

// The registry name of the one metatable that all links of a Lua state share.
constexpr const char* kThisItemMeta = "wisp.ThisItem";
constexpr float kThisItemPi = 3.1415927f;

// Lives in memory that Lua owns. mWindow is a plain pointer and may be used only after mAlive has
// been found not expired.
struct TThisItemLink {
    std::weak_ptr<const bool> mAlive;
    TWindow* mWindow;
};

// The __gc handler. Lua frees the memory but knows no C++ destructors; without this call the
// weak_ptr would never let go of its control block.
int ThisItemCollect(lua_State* L)
{
    static_cast<TThisItemLink*>(lua_touserdata(L, 1))->~TThisItemLink();
    return 0;
}

// The item of the closure's link, or null (logged once per function name) once it is gone.
TWindow* ThisItemWindow(lua_State* L, const char* name)
{
    // Upvalue 1 is the userdata that DefineThisItemFunction put into the closure.
    const auto* link = static_cast<const TThisItemLink*>(lua_touserdata(L, lua_upvalueindex(1)));
    if (link != nullptr && !link->mAlive.expired())
        return link->mWindow;
    static std::set<std::string> logged;
    if (logged.insert(name).second)
        LogLine(TString::Format("[TAniFunc] %s: its item is gone; nothing is done.", name));
    return nullptr;
}

// lua_tonumber gives 0 for a missing argument or one that is not a number, so such a call acts
// with 0 and raises no error.
float ThisItemNumber(lua_State* L, int index)
{
    return static_cast<float>(lua_tonumber(L, index));
}

int LuaSetThisItemAngle(lua_State* L)
{
    // Scripts give degrees, the item takes radians: 90 becomes about 1.5708.
    const float radians = ThisItemNumber(L, 1) * kThisItemPi / 180.0f;
    if (TWindowRGBA* item = AsAniItem(ThisItemWindow(L, "SetThisItemAngle")))
        item->SetAniAngle(radians);
    return 0;
}

int LuaSetThisItemAlpha(lua_State* L)
{
    // NaN counts as 0.
    const float number = ThisItemNumber(L, 1);
    // The sign is dropped, so -0.5 gives an alpha of 0.5.
    const float alpha = std::isnan(number) ? 0.0f : std::fabs(number);
    if (TWindowRGBA* window = AsWindowRGBA(ThisItemWindow(L, "SetThisItemAlpha")))
        window->SetAlpha(alpha);
    return 0;
}

int LuaSetThisItemZoom(lua_State* L)
{
    const float zoom = ThisItemNumber(L, 1);
    if (TWindowRGBA* item = AsAniItem(ThisItemWindow(L, "SetThisItemZoom")))
        item->SetAniZoom(zoom);
    return 0;
}

int LuaSetThisItemShift(lua_State* L)
{
    const float x = ThisItemNumber(L, 1);
    const float y = ThisItemNumber(L, 2);
    if (TWindowRGBA* item = AsAniSceneItem(ThisItemWindow(L, "SetThisItemShift")))
        item->ShiftAniPosition(x, y);
    return 0;
}

// Makes a new link for each name on each call; the link of a replaced closure is left to Lua's
// collector. Every value pushed here is consumed again, so the stack ends as it began.
void DefineThisItemFunction(lua_State* L, TWindow* window, const char* name, lua_CFunction function)
{
    void* memory = lua_newuserdata(L, sizeof(TThisItemLink));
    // Constructed before the metatable is set, so that __gc can never meet raw memory.
    new (memory) TThisItemLink{window->GetAliveHandle(), window};
    // Pushes the metatable whether it is new or not, and returns 0 if it was there already, so
    // __gc is set only once per state.
    if (luaL_newmetatable(L, kThisItemMeta) != 0) {
        lua_pushcfunction(L, &ThisItemCollect);
        lua_setfield(L, -2, "__gc");
    }
    lua_setmetatable(L, -2);
    // Takes the userdata off the stack as upvalue 1, which keeps the link alive as long as the
    // closure.
    lua_pushcclosure(L, function, 1);
    lua_setfield(L, LUA_GLOBALSINDEX, name);
}

} // namespace

void DefineThisItemFunctions(lua_State* L, TWindow* window)
{
    const bool sceneItem = AsAniSceneItem(window) != nullptr;
    if (L == nullptr || (!sceneItem && AsAniSplineItem(window) == nullptr))
        return;
    DefineThisItemFunction(L, window, "SetThisItemAngle", &LuaSetThisItemAngle);
    DefineThisItemFunction(L, window, "SetThisItemAlpha", &LuaSetThisItemAlpha);
    DefineThisItemFunction(L, window, "SetThisItemZoom", &LuaSetThisItemZoom);
    if (sceneItem)
        DefineThisItemFunction(L, window, "SetThisItemShift", &LuaSetThisItemShift);
}
