// TLuaFunction: calls through the script host, or protected with `_ALERT` without one.
#include "core/script/tluafunction.h"

#include "core/script/tscript.h"

namespace LF50 {

namespace {

// Leaves exactly nresults values above base on L: the first ones present, nils for the rest.
void FitResults(lua_State* L, int base, int nresults)
{
    const int present = lua_gettop(L) - base;
    if (present >= nresults) {
        lua_settop(L, base + nresults);
        return;
    }
    lua_checkstack(L, nresults - present);
    for (int i = present; i < nresults; ++i)
        lua_pushnil(L);
}

// The call on a state without a script host: protected, with `_ALERT` as error handler when
// the state has one. The function lies below its nargs arguments on top of L.
int CallUnhosted(lua_State* L, int nargs, int nresults)
{
    const int base = lua_gettop(L) - nargs - 1;
    lua_checkstack(L, 1);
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
    return status;
}

// The call through the script's RunFunction on its innermost state; the results, if the call
// ran at once, come back to H, where the function and its arguments were pushed.
int CallHosted(TScript* script, lua_State* H, int nargs, int nresults)
{
    lua_State* L = script->GetLuaState();
    if (L != H)
        lua_xmove(H, L, nargs + 1);
    const int base = lua_gettop(L) - nargs - 1;
    const int status = script->RunFunction(nargs, nresults);
    // A deferred call may have ended the coroutine L; a state that is no longer the script's
    // innermost one is not touched again.
    if (L == H || script->GetLuaState() == L) {
        const int present = status == 0 ? lua_gettop(L) - base : 0;
        if (L != H && present > 0)
            lua_xmove(L, H, present);
        if (L != H || status != 0)
            lua_settop(L, base);
    }
    return status;
}

} // namespace

int TLuaFunction::Call(int nargs, int nresults) const
{
    lua_State* H = mState;
    Push();
    if (!lua_isfunction(H, -1)) {
        lua_pop(H, 1);
        return -1;
    }
    lua_insert(H, -(nargs + 1));
    const int base = lua_gettop(H) - nargs - 1;
    TScript* script = TScript::FromState(H);
    const int status = script != nullptr ? CallHosted(script, H, nargs, nresults) : CallUnhosted(H, nargs, nresults);
    if (nresults != LUA_MULTRET)
        FitResults(H, base, nresults);
    return status;
}

} // namespace LF50
