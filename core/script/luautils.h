// Lua utilities shared by the engine's object bindings: read-only and write-once proxies whose
// fields live in a hidden backing table, weak-valued tables, typed userdata, vector readers.
#pragma once

#include <memory>

#include <lua.hpp>

#include "core/foundation/trect.h"
#include "core/foundation/tstring.h"
#include "core/foundation/tvector.h"

namespace LF50 {

class TLuaTable;

// Registry names of the three metatables.
inline constexpr const char* kLuaUtilsReadOnly = "LuaUtils:ReadOnly";
inline constexpr const char* kLuaUtilsConstants = "LuaUtils:Constants";
inline constexpr const char* kLuaUtilsWeakValues = "LuaUtils:WeakValuesMeta";

// A proxy is a table or userdata carrying the read-only or the constants metatable; its fields
// live in its backing table, registry[proxy], whose values are weak. A proxy without a backing
// table (never attached, or released) reads nil and ignores writes.

// Creates the three registry metatables (an existing one keeps its table and gets its fields
// set again): "LuaUtils:ReadOnly" (reads from the backing table, writes silently ignored),
// "LuaUtils:Constants" (reads from the backing table, each key may be written once) and
// "LuaUtils:WeakValuesMeta" (`__mode` "v"). The proxy metatables protect themselves
// (`__metatable`). Leaves the stack unchanged.
void RegisterLuaUtilsMetatables(lua_State* L);

// With a value on top (left there): gives it a new backing table carrying the weak-values
// metatable. Answers 0.
int AttachWeakBackingTable(lua_State* L);
// With a value on top (left there): gives it the read-only metatable and a backing table.
void MakeReadOnlyProxy(lua_State* L);
// Stack: proxy, key. Replaces the key by backing[key] (raw); the proxy stays below.
void BackingTableGet(lua_State* L);
// Stack: proxy, key, value. backing[key] = value (raw); key and value are popped and the
// backing table (nil when there is none) is left on top of the proxy for the caller to pop.
void BackingTableSet(lua_State* L);
// With a proxy on top (left there): removes its metatable and its backing table.
void ReleaseProxy(lua_State* L);

// `__index` of both proxy metatables: (proxy, key) -> backing[key] (raw).
int LuaUtilsProxyIndex(lua_State* L);
// `__newindex` of the constants metatable: (proxy, key, value). Stores backing[key] = value
// (raw) when that key holds nil; otherwise raises "Key already exists and value is read-only!"
// in the assigning code.
int LuaUtilsConstantsNewIndex(lua_State* L);
// An `__index` closure with one upvalue, a table U: (self, key) -> U[key] when not nil, else
// U[self][key] when U[self] is a table, else nil. All lookups raw.
int MethodOrFieldIndex(lua_State* L);

// Pushes a new full userdata holding value; when metatableName is not empty, the registry
// metatable of that name is set (none when the registry has no table of that name).
void PushTypedUserData(lua_State* L, void* value, const TString& metatableName);

// A new table {x = ..., y = ...} for the point, held by the new handle (not left on the stack).
std::unique_ptr<TLuaTable> MakePointTable(lua_State* L, const TPoint& point);

// Reads "x", "y" and "z" in that order, each defaulting to the vector's current component.
void ReadVec3Fields(TVec3& vector, const TLuaTable& table);
// Zeroes the vector, then reads its fields from the table when there is one.
void ReadVec3FieldsOrZero(TVec3& vector, const TLuaTable* table);
// Zeroes the vector, then reads its fields from the table; false, with the vector zero, when
// there is no table.
bool ReadVec3FieldsIfAny(TVec3& vector, const TLuaTable* table);
// "x", "y" and "z", each defaulting to 0.
TVec3 ReadVec3(const TLuaTable& table);
// "x" and "y", each defaulting to 0.
TVec2 ReadVec2(const TLuaTable& table);
// "x", "y" and "z" (defaults 0) of Lua argument 2 of the running function.
TVec3 GetVec3Argument(lua_State* L);

} // namespace LF50
