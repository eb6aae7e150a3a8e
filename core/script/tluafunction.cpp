// TLuaFunction: calls through the script host, or protected with `_ALERT` without one.
#include "core/script/tluafunction.h"

#include "core/script/luascriptlink.h"

namespace LF50 {

namespace {

// Leaves exactly nresults values above base on L: the first ones present, nils for the rest.
void FitResults(lua_State* L, int base, int nresults)
{
    const int present = lua_gettop(L) - base;
    if (present > nresults) {
        lua_settop(L, base + nresults);
        return;
    }
    lua_checkstack(L, nresults - present);
    for (int i = present; i < nresults; ++i)
        lua_pushnil(L);
}

} // namespace

int TLuaFunction::Call(int nargs, int nresults) const
{
    lua_State* L = mState;
    Push();
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return -1;
    }
    lua_insert(L, -(nargs + 1));
    const int base = lua_gettop(L) - nargs - 1;

    lua_pushliteral(L, "_ALERT");
    lua_rawget(L, LUA_GLOBALSINDEX);
    const bool hasHandler = lua_isfunction(L, -1);
    if (hasHandler)
        lua_insert(L, base + 1);
    else
        lua_pop(L, 1);
    const int status = lua_pcall(L, nargs, nresults, hasHandler ? base + 1 : 0);
    if (hasHandler)
        lua_remove(L, base + 1);
    if (status != 0)
        lua_settop(L, base);
    if (nresults != LUA_MULTRET)
        FitResults(L, base, nresults);
    return status;
}

} // namespace LF50
