// TLuaTable: lookups and assignments that follow Lua's rules without raising.
#include "core/script/tluatable.h"

#include <cmath>

#include "core/script/luastack.h"
#include "core/script/tluafunction.h"

namespace LF50 {

namespace {

// Lua's own bound on __index chains ("loop in gettable").
constexpr int kMaxIndexChain = 100;

// Runs with the holder at 1 and the key at 2; gettable replaces the key by the value, which is the
// one result.
int ProtectedGetTable(lua_State* L)
{
    lua_gettable(L, 1);
    return 1;
}

int ProtectedSetTable(lua_State* L)
{
    lua_settable(L, 1);
    return 0;
}

// lua_next pushes a key and a value, or nothing at the end, so the number of results tells the
// caller whether the iteration goes on.
int ProtectedNext(lua_State* L)
{
    return lua_next(L, 1) != 0 ? 2 : 0;
}

// Replaces the key on top of L by holder[key]. Plain tables and chains of __index tables are
// read directly; anything that may call Lua or fail is read in a protected call, whose error
// is logged and read as nil.
void GetIndexed(lua_State* L, int holder)
{
    lua_checkstack(L, 5);
    const int key = lua_gettop(L);
    lua_pushvalue(L, holder);  // key + 1: the current link of the __index chain
    // Each hop tries one link. If t lacks "x" and its metatable's __index is a table with x = 5,
    // hop 0 reads nil and makes that table the link, and hop 1 reads 5. A chain that loops back on
    // itself leaves after 100 hops and is handed to Lua below.
    for (int hop = 0; hop < kMaxIndexChain && lua_istable(L, key + 1); ++hop) {
        lua_pushvalue(L, key);
        lua_rawget(L, key + 1);  // key + 2: the raw value
        // Neither way into this branch pushes a metatable: a value that is not nil skips the call,
        // and a failed call pushes nothing. The raw value is therefore on top and can take the
        // key's slot.
        if (!lua_isnil(L, key + 2) || lua_getmetatable(L, key + 1) == 0) {
            lua_replace(L, key);
            lua_settop(L, key);
            return;
        }
        lua_pushliteral(L, "__index");
        lua_rawget(L, key + 3);  // key + 4: the handler
        if (lua_isnil(L, key + 4)) {
            lua_replace(L, key);
            lua_settop(L, key);
            return;
        }
        if (!lua_istable(L, key + 4))
            break;  // a function handler (or a value Lua indexes further): let Lua do it
        // The handler becomes the new link at key + 1, and cutting the stack there drops the raw
        // nil and the metatable, so the slot numbers hold again for the next hop.
        lua_replace(L, key + 1);
        lua_settop(L, key + 1);
    }
    // Lua goes on from the link reached, not from the first holder, so links already read are not
    // searched again. A holder that is not a table arrives here without a single hop.
    lua_settop(L, key + 1);
    lua_pushvalue(L, key);
    // A failed call leaves no result, so nil is pushed to give the replace below a value to move.
    if (!LuaCallProtected(L, ProtectedGetTable, 2, 1))
        lua_pushnil(L);
    lua_replace(L, key);
    lua_settop(L, key);
}

// A key rawset accepts.
bool IsPlainKey(lua_State* L, int index)
{
    if (lua_isnil(L, index))
        return false;
    // rawset raises on nil and on NaN, so both are sent to the protected path instead. The type is
    // tested first because a string such as "nan" is a valid key and must not be judged by its
    // numeric reading.
    return lua_type(L, index) != LUA_TNUMBER || !std::isnan(lua_tonumber(L, index));
}

// holder[key] = value for the key and the value on top of L (both popped).
void SetIndexed(lua_State* L, int holder)
{
    lua_checkstack(L, 4);
    if (lua_istable(L, holder) && IsPlainKey(L, -2)) {
        // Without a metatable there can be no __newindex, so a raw write equals Lua's assignment.
        // Nothing was pushed in this case, and the key and value are still on top.
        if (lua_getmetatable(L, holder) == 0) {
            lua_rawset(L, holder);
            return;
        }
        lua_pop(L, 1);
    }
    lua_pushvalue(L, holder);
    // Puts the holder below the key and value, giving ProtectedSetTable its arguments 1, 2 and 3.
    lua_insert(L, -3);
    LuaCallProtected(L, ProtectedSetTable, 3, 0);
}

// Pushes t[key] for the key on top of L (the key is replaced), t being the handle's value.
void LookUp(const TLuaObjectWrapper& table, lua_State* L)
{
    // The table is pushed on its handle's own state, so L must be that state. The stack goes from
    // key to table and key, then table and value, then value alone.
    table.Push();
    lua_insert(L, -2);
    GetIndexed(L, lua_gettop(L) - 1);
    lua_remove(L, -2);
}

// The default stands in for nil only: with a default of 5, "12" gives 12, but "abc" or true gives
// 0.
double NumberOnTop(lua_State* L, double defaultValue)
{
    if (lua_isnil(L, -1))
        return defaultValue;
    return lua_isnumber(L, -1) ? lua_tonumber(L, -1) : 0.0;
}

TString StringOnTop(lua_State* L, const TString& defaultValue)
{
    if (lua_isnil(L, -1))
        return defaultValue;
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    return text != nullptr ? TString(text, length) : TString();
}

} // namespace

std::unique_ptr<TLuaTable> TLuaTable::FromStack(lua_State* L, int index)
{
    lua_checkstack(L, 1);
    // The constructor pops what it takes, so it is given a copy and the caller's value stays at
    // index.
    lua_pushvalue(L, index);
    return std::make_unique<TLuaTable>(L);
}

std::unique_ptr<TLuaTable> TLuaTable::Create(lua_State* L)
{
    lua_checkstack(L, 1);
    lua_createtable(L, 0, 0);
    return std::make_unique<TLuaTable>(L);
}

// No stack guard here, since the value found must stay for the caller to pop. A stored false also
// counts as found.
bool TLuaTable::PushIndex(double index) const
{
    lua_checkstack(mState, 2);
    lua_pushnumber(mState, index);
    LookUp(*this, mState);
    if (!lua_isnil(mState, -1))
        return true;
    lua_pop(mState, 1);
    return false;
}

bool TLuaTable::PushField(const char* name) const
{
    lua_checkstack(mState, 2);
    lua_pushstring(mState, name);
    LookUp(*this, mState);
    if (!lua_isnil(mState, -1))
        return true;
    lua_pop(mState, 1);
    return false;
}

double TLuaTable::GetNumber(double index, double defaultValue) const
{
    TLuaStackGuard guard(mState);
    lua_checkstack(mState, 2);
    lua_pushnumber(mState, index);
    LookUp(*this, mState);
    return NumberOnTop(mState, defaultValue);
}

double TLuaTable::GetNumber(const char* name, double defaultValue) const
{
    TLuaStackGuard guard(mState);
    lua_checkstack(mState, 2);
    lua_pushstring(mState, name);
    LookUp(*this, mState);
    return NumberOnTop(mState, defaultValue);
}

TString TLuaTable::GetString(double index, const TString& defaultValue) const
{
    TLuaStackGuard guard(mState);
    lua_checkstack(mState, 2);
    lua_pushnumber(mState, index);
    LookUp(*this, mState);
    return StringOnTop(mState, defaultValue);
}

TString TLuaTable::GetString(const char* name, const TString& defaultValue) const
{
    TLuaStackGuard guard(mState);
    lua_checkstack(mState, 2);
    lua_pushstring(mState, name);
    LookUp(*this, mState);
    return StringOnTop(mState, defaultValue);
}

bool TLuaTable::GetBool(const char* name, bool defaultValue) const
{
    TLuaStackGuard guard(mState);
    lua_checkstack(mState, 2);
    lua_pushstring(mState, name);
    LookUp(*this, mState);
    // Lua truth makes 0 and the empty string true.
    return lua_isnil(mState, -1) ? defaultValue : lua_toboolean(mState, -1) != 0;
}

std::unique_ptr<TLuaTable> TLuaTable::GetTable(double index) const
{
    TLuaStackGuard guard(mState);
    lua_checkstack(mState, 2);
    lua_pushnumber(mState, index);
    LookUp(*this, mState);
    return lua_istable(mState, -1) ? std::make_unique<TLuaTable>(mState) : nullptr;
}

std::unique_ptr<TLuaTable> TLuaTable::GetTable(const char* name) const
{
    TLuaStackGuard guard(mState);
    lua_checkstack(mState, 2);
    lua_pushstring(mState, name);
    LookUp(*this, mState);
    return lua_istable(mState, -1) ? std::make_unique<TLuaTable>(mState) : nullptr;
}

std::unique_ptr<TLuaFunction> TLuaTable::GetFunction(const char* name) const
{
    TLuaStackGuard guard(mState);
    lua_checkstack(mState, 2);
    lua_pushstring(mState, name);
    LookUp(*this, mState);
    // Only real functions pass; a table callable through __call gives null.
    return lua_isfunction(mState, -1) ? std::make_unique<TLuaFunction>(mState) : nullptr;
}

TVec4 TLuaTable::GetFloat4(double index, const TVec4& defaults) const
{
    TLuaStackGuard guard(mState);
    lua_checkstack(mState, 3);
    lua_pushnumber(mState, index);
    LookUp(*this, mState);
    if (!lua_istable(mState, -1))
        return defaults;
    // An absolute index, which stays right while keys and values come and go above it.
    const int element = lua_gettop(mState);
    const float* fallback[] = {&defaults.x, &defaults.y, &defaults.z, &defaults.w};
    float values[4];
    for (int i = 0; i < 4; ++i) {
        lua_pushnumber(mState, i + 1);
        GetIndexed(mState, element);
        // Defaults apply element by element: {10, 20} with defaults 0, 0, 1, 1 gives 10, 20, 1, 1.
        values[i] = static_cast<float>(NumberOnTop(mState, *fallback[i]));
        lua_pop(mState, 1);
    }
    return {values[0], values[1], values[2], values[3]};
}

void TLuaTable::SetNumber(const char* name, double value)
{
    TLuaStackGuard guard(mState);
    lua_checkstack(mState, 3);
    Push();
    lua_pushstring(mState, name);
    lua_pushnumber(mState, value);
    // The table lies below the key and the value, hence top - 2. SetIndexed pops those two, and
    // the guard drops the table.
    SetIndexed(mState, lua_gettop(mState) - 2);
}

void TLuaTable::SetString(const char* name, const TString& value)
{
    TLuaStackGuard guard(mState);
    lua_checkstack(mState, 3);
    Push();
    lua_pushstring(mState, name);
    lua_pushlstring(mState, value.CStr(), static_cast<size_t>(value.ByteLength()));
    SetIndexed(mState, lua_gettop(mState) - 2);
}

void TLuaTable::SetString(double index, const TString& value)
{
    TLuaStackGuard guard(mState);
    lua_checkstack(mState, 3);
    Push();
    lua_pushnumber(mState, index);
    lua_pushlstring(mState, value.CStr(), static_cast<size_t>(value.ByteLength()));
    SetIndexed(mState, lua_gettop(mState) - 2);
}

void TLuaTable::SetValue(const char* name, const TLuaObjectWrapper& value)
{
    TLuaStackGuard guard(mState);
    lua_checkstack(mState, 3);
    Push();
    lua_pushstring(mState, name);
    // Pushed on this table's state, not on the value's recorded one, which may differ; both must
    // belong to the same Lua universe. A nil value removes the field from a plain table.
    value.Push(mState);
    SetIndexed(mState, lua_gettop(mState) - 2);
}

void TLuaTable::SetValue(double index, const TLuaObjectWrapper& value)
{
    TLuaStackGuard guard(mState);
    lua_checkstack(mState, 3);
    Push();
    lua_pushnumber(mState, index);
    value.Push(mState);
    SetIndexed(mState, lua_gettop(mState) - 2);
}

std::unique_ptr<TLuaObjectWrapper> TLuaTable::Next(std::unique_ptr<TLuaObjectWrapper>& key) const
{
    TLuaStackGuard guard(mState);
    lua_checkstack(mState, 3);
    const int base = lua_gettop(mState);
    Push();
    if (key)
        key->Push(mState);
    else
        lua_pushnil(mState);
    // The old key is already on the stack, so its handle can go; clearing it here makes every
    // early return below leave key null.
    key.reset();
    if (!lua_istable(mState, base + 1))
        return nullptr;
    // An invalid key (one removed from the table) makes Lua's next raise.
    if (!LuaCallProtected(mState, ProtectedNext, 2, LUA_MULTRET) || lua_gettop(mState) != base + 2)
        return nullptr;
    // Each constructor pops the top value, and the value lies above the key, so swapping these two
    // lines would exchange them.
    auto value = std::make_unique<TLuaObjectWrapper>(mState);
    key = std::make_unique<TLuaObjectWrapper>(mState);
    return value;
}

} // namespace LF50
