// Lua utilities: proxy metatables, backing tables, typed userdata and vector readers.
#include "core/script/luautils.h"

#include "core/script/luaconvert.h"
#include "core/script/tluatable.h"

namespace LF50 {

namespace {

// Builds Lua proxies whose fields live in a registry table keyed by the proxy itself, and moves
// points and vectors between Lua tables and engine values. The metatables must be registered
// before a proxy is made, because attaching fetches them by name. A read goes from the `__index`
// function to the raw backing lookup; a write is dropped or stored once per key, depending on the
// metatable. The three-component vector readers share one field reader that keeps the current
// component as the default.
int IgnoreAssignment(lua_State*)
{
    return 0;
}

// Sets `__metatable` of the metatable on top to itself.
void ProtectMetatable(lua_State* L)
{
    // With this field set, Lua's setmetatable raises an error on a proxy table instead of
    // replacing its metatable.
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "__metatable");
}

// Pushes registry[value at index]: the backing table, or whatever else lies there.
void PushBackingTable(lua_State* L, int index)
{
    lua_pushvalue(L, index);
    lua_rawget(L, LUA_REGISTRYINDEX);
}

} // namespace

void RegisterLuaUtilsMetatables(lua_State* L)
{
    lua_checkstack(L, 3);
    luaL_newmetatable(L, kLuaUtilsReadOnly);
    lua_pushcfunction(L, LuaUtilsProxyIndex);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, IgnoreAssignment);
    lua_setfield(L, -2, "__newindex");
    ProtectMetatable(L);
    lua_pop(L, 1);

    luaL_newmetatable(L, kLuaUtilsConstants);
    lua_pushcfunction(L, LuaUtilsConstantsNewIndex);
    lua_setfield(L, -2, "__newindex");
    lua_pushcfunction(L, LuaUtilsProxyIndex);
    lua_setfield(L, -2, "__index");
    ProtectMetatable(L);
    lua_pop(L, 1);

    luaL_newmetatable(L, kLuaUtilsWeakValues);
    // An object held only by a backing table can be collected, after which its key reads nil;
    // strings, numbers and booleans stay.
    lua_pushliteral(L, "v");
    lua_setfield(L, -2, "__mode");
    lua_pop(L, 1);
}

int AttachWeakBackingTable(lua_State* L)
{
    lua_checkstack(L, 3);
    // The copy serves as the registry key and is consumed by the raw set, which leaves the
    // caller's value on top.
    lua_pushvalue(L, -1);
    lua_newtable(L);
    luaL_getmetatable(L, kLuaUtilsWeakValues);
    lua_setmetatable(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
    return 0;
}

void MakeReadOnlyProxy(lua_State* L)
{
    lua_checkstack(L, 1);
    luaL_getmetatable(L, kLuaUtilsReadOnly);
    lua_setmetatable(L, -2);
    AttachWeakBackingTable(L);
}

void BackingTableGet(lua_State* L)
{
    lua_checkstack(L, 2);
    // The index is resolved before anything is pushed, so -2 is the proxy below the key.
    PushBackingTable(L, -2);  // proxy, key, backing
    if (!lua_istable(L, -1)) {
        lua_pop(L, 2);
        lua_pushnil(L);
        return;
    }
    // With the backing table moved under the key, the raw get turns the key into its value;
    // removing the table then leaves proxy, value.
    lua_insert(L, -2);
    lua_rawget(L, -2);
    lua_remove(L, -2);
}

void BackingTableSet(lua_State* L)
{
    lua_checkstack(L, 2);
    PushBackingTable(L, -3);  // proxy, key, value, backing
    if (!lua_istable(L, -1)) {
        lua_pop(L, 3);
        lua_pushnil(L);
        return;
    }
    // The order becomes proxy, backing, key, value, and the raw set pops the last two.
    lua_insert(L, -3);
    lua_rawset(L, -3);
}

void ReleaseProxy(lua_State* L)
{
    lua_checkstack(L, 2);
    lua_pushnil(L);
    lua_setmetatable(L, -2);
    lua_pushvalue(L, -1);
    // Storing nil deletes the entry. The registry holds its keys strongly, so until then the proxy
    // itself cannot be collected.
    lua_pushnil(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

int LuaUtilsProxyIndex(lua_State* L)
{
    lua_settop(L, 2);
    BackingTableGet(L);
    return 1;
}

int LuaUtilsConstantsNewIndex(lua_State* L)
{
    lua_settop(L, 3);
    PushBackingTable(L, 1);  // 4: backing
    if (!lua_istable(L, 4))
        return 0;
    lua_pushvalue(L, 2);
    lua_rawget(L, 4);
    // Only a non-nil value blocks the write, so a key assigned nil, or whose weak value was
    // collected, can be set again.
    if (!lua_isnil(L, -1))
        return luaL_error(L, "Key already exists and value is read-only!");
    lua_pop(L, 1);
    lua_pushvalue(L, 2);
    lua_pushvalue(L, 3);
    lua_rawset(L, 4);
    return 0;
}

int MethodOrFieldIndex(lua_State* L)
{
    lua_settop(L, 2);
    const int methods = lua_upvalueindex(1);
    if (!lua_istable(L, methods)) {
        lua_pushnil(L);
        return 1;
    }
    lua_pushvalue(L, 2);
    lua_rawget(L, methods);
    if (!lua_isnil(L, -1))
        return 1;
    // The object itself is the key here, which gives each object its own field table inside the
    // shared one; shared entries win because they were tried first.
    lua_pushvalue(L, 1);
    lua_rawget(L, methods);  // 4: U[self]
    if (!lua_istable(L, 4)) {
        lua_pushnil(L);
        return 1;
    }
    lua_pushvalue(L, 2);
    lua_rawget(L, 4);
    return 1;
}

void PushTypedUserData(lua_State* L, void* value, const TString& metatableName)
{
    lua_checkstack(L, 2);
    *static_cast<void**>(lua_newuserdata(L, sizeof(void*))) = value;
    if (metatableName.IsEmpty())
        return;
    lua_getfield(L, LUA_REGISTRYINDEX, metatableName.CStr());
    if (lua_istable(L, -1))
        lua_setmetatable(L, -2);
    else
        lua_pop(L, 1);
}

std::unique_ptr<TLuaTable> MakePointTable(lua_State* L, const TPoint& point)
{
    lua_checkstack(L, 3);
    LuaPushPoint(L, point.x, point.y);
    return std::make_unique<TLuaTable>(L);
}

void ReadVec3Fields(TVec3& vector, const TLuaTable& table)
{
    vector.x = static_cast<float>(table.GetNumber("x", vector.x));
    vector.y = static_cast<float>(table.GetNumber("y", vector.y));
    vector.z = static_cast<float>(table.GetNumber("z", vector.z));
}

void ReadVec3FieldsOrZero(TVec3& vector, const TLuaTable* table)
{
    ReadVec3FieldsIfAny(vector, table);
}

bool ReadVec3FieldsIfAny(TVec3& vector, const TLuaTable* table)
{
    // Zeroing first matters because the field reader keeps current components: a table with only x
    // = 5 turns (1, 2, 3) into (5, 0, 0).
    vector = TVec3();
    if (table == nullptr)
        return false;
    ReadVec3Fields(vector, *table);
    return true;
}

TVec3 ReadVec3(const TLuaTable& table)
{
    TVec3 vector;
    ReadVec3Fields(vector, table);
    return vector;
}

TVec2 ReadVec2(const TLuaTable& table)
{
    return {static_cast<float>(table.GetNumber("x", 0.0)), static_cast<float>(table.GetNumber("y", 0.0))};
}

TVec3 GetVec3Argument(lua_State* L)
{
    lua_checkstack(L, 1);
    lua_pushvalue(L, 2);
    const TLuaTable table(L);
    return ReadVec3(table);
}

} // namespace LF50
