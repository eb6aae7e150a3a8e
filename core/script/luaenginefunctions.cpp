// The engine's global functions by name, in a registry table of the Lua state.
#include "core/script/luaenginefunctions.h"

namespace LF50 {

namespace {

// Registry key of the table name -> the engine's function.
char kEngineFunctionsKey;

} // namespace

void SetEngineFunction(lua_State* L, const char* name)
{
    lua_pushlightuserdata(L, &kEngineFunctionsKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushlightuserdata(L, &kEngineFunctionsKey);
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    lua_pushvalue(L, -2);
    lua_setfield(L, -2, name);
    lua_pop(L, 1);
    lua_setfield(L, LUA_GLOBALSINDEX, name);
}

void PushEngineFunction(lua_State* L, const char* name)
{
    lua_pushlightuserdata(L, &kEngineFunctionsKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1))
        return; // nil already
    lua_pushstring(L, name);
    lua_rawget(L, -2);
    lua_remove(L, -2);
}

} // namespace LF50
