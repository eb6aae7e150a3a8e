// Script files compiled ahead: the keep in the state's registry, name -> { text, function }.
#include "core/script/luacompiledahead.h"

#include <cstring>

#include "core/script/luachunkloaders.h"

namespace LF50 {
namespace {

// The registry slot of the keep.
const char kCompiledAheadKey[] = "LF50.compiledahead";

// Pushes the keep, made when missing.
void PushKeep(lua_State* L)
{
    // Both paths leave one more value on the stack, the keep. A new table is duplicated first
    // because lua_setfield pops what it stores.
    lua_getfield(L, LUA_REGISTRYINDEX, kCompiledAheadKey);
    if (lua_istable(L, -1))
        return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_setfield(L, LUA_REGISTRYINDEX, kCompiledAheadKey);
}

// (name, text, function) -> keep[name] = { text, function }. Protected: the table may run out
// of memory.
int KeepCompiled(lua_State* L)
{
    // The keep lands at index 4, above the three arguments. The name pushed next waits as the key
    // until lua_rawset takes it together with the finished entry.
    PushKeep(L);
    lua_pushvalue(L, 1);
    lua_createtable(L, 2, 0);
    lua_pushvalue(L, 2);
    lua_rawseti(L, -2, 1);
    lua_pushvalue(L, 3);
    lua_rawseti(L, -2, 2);
    lua_rawset(L, -3);
    return 0;
}

int LuaCompileAheadFunction(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    lua_pushboolean(L, LuaCompileAhead(L, name) ? 1 : 0);
    return 1;
}

int LuaDropCompiledAheadFunction(lua_State* L)
{
    LuaDropCompiledAhead(L);
    return 0;
}

} // namespace

bool LuaCompileAhead(lua_State* L, const char* name)
{
    const int top = lua_gettop(L);
    std::string bytes;
    if (name == nullptr || !LuaReadScriptFile(name, bytes))
        return false;
    bool kept = false;
    // A failed load leaves its message on the stack; the lua_settop below removes it, as it does
    // the function or a message from lua_pcall.
    if (LuaLoadScriptBytes(L, name, bytes) == 0 && lua_checkstack(L, 4)) {
        // Stack: function. The call's own stack gets name, text, function.
        lua_pushcfunction(L, KeepCompiled);
        lua_pushstring(L, name);
        lua_pushlstring(L, bytes.data(), bytes.size());
        lua_pushvalue(L, top + 1);
        kept = lua_pcall(L, 3, 0, 0) == 0;
    }
    lua_settop(L, top);
    return kept;
}

bool LuaTakeCompiledAhead(lua_State* L, const char* name, const std::string& bytes)
{
    const int top = lua_gettop(L);
    // From here the keep is at top + 1, its entry at top + 2, and the text or function above them.
    lua_getfield(L, LUA_REGISTRYINDEX, kCompiledAheadKey);
    if (!lua_istable(L, -1)) {
        lua_settop(L, top);
        return false;
    }
    lua_pushstring(L, name);
    lua_rawget(L, -2);
    if (!lua_istable(L, -1)) {
        lua_settop(L, top);
        return false;
    }
    lua_rawgeti(L, -1, 1);
    size_t size = 0;
    const char* text = lua_tolstring(L, -1, &size);
    const bool same = text != nullptr && size == bytes.size() && std::memcmp(text, bytes.data(), size) == 0;
    lua_pop(L, 1);
    // Taken or stale, the entry goes: a function compiled ahead runs once.
    lua_pushstring(L, name);
    lua_pushnil(L);
    // The entry table itself stays on the stack, so its function cannot be collected before it is
    // fetched below.
    lua_rawset(L, top + 1);
    if (!same) {
        lua_settop(L, top);
        return false;
    }
    lua_rawgeti(L, -1, 2);
    // The function still has the globals of the thread that compiled it, and a coroutine may have
    // a globals table of its own.
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    lua_setfenv(L, -2);
    lua_replace(L, top + 1);
    lua_settop(L, top + 1);
    return true;
}

bool LuaIsCompiledAhead(lua_State* L, const char* name)
{
    // Looks only for an entry, not at its text, so LuaTakeCompiledAhead may still refuse it after
    // the file has changed.
    lua_getfield(L, LUA_REGISTRYINDEX, kCompiledAheadKey);
    bool kept = false;
    if (lua_istable(L, -1)) {
        lua_pushstring(L, name);
        lua_rawget(L, -2);
        kept = lua_istable(L, -1);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return kept;
}

void LuaDropCompiledAhead(lua_State* L)
{
    // Storing nil lets the whole table go; PushKeep makes a new one when it is next needed.
    lua_pushnil(L);
    lua_setfield(L, LUA_REGISTRYINDEX, kCompiledAheadKey);
}

void LuaOpenCompileAhead(lua_State* L)
{
    // Raw sets define the globals without running a metamethod of the globals table.
    lua_pushliteral(L, "CompileAhead");
    lua_pushcfunction(L, LuaCompileAheadFunction);
    lua_rawset(L, LUA_GLOBALSINDEX);
    lua_pushliteral(L, "DropCompiledAhead");
    lua_pushcfunction(L, LuaDropCompiledAheadFunction);
    lua_rawset(L, LUA_GLOBALSINDEX);
}

} // namespace LF50
