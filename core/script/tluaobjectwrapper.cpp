// TLuaObjectWrapper: registry anchoring and the value readers.
#include "core/script/tluaobjectwrapper.h"

#include "core/script/luascriptlink.h"
#include "core/script/luastack.h"

namespace LF50 {

// The registry write goes through L, where the value lies, although mState may be another state;
// both share one registry, so later reads through mState find the entry.
TLuaObjectWrapper::TLuaObjectWrapper(lua_State* L) : mState(LuaAnchorState(L))
{
    lua_checkstack(L, 1);
    lua_pushlightuserdata(L, this);
    // rawset expects the key below the value, and the value was on the stack first.
    lua_insert(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

TLuaObjectWrapper::TLuaObjectWrapper(const TLuaObjectWrapper& other) : mState(other.mState)
{
    lua_checkstack(mState, 2);
    lua_pushlightuserdata(mState, this);
    other.Push(mState);
    lua_rawset(mState, LUA_REGISTRYINDEX);
}

TLuaObjectWrapper::~TLuaObjectWrapper()
{
    lua_checkstack(mState, 2);
    // Storing nil removes the entry under this address; without it the value would stay reachable
    // for as long as the state is open.
    lua_pushlightuserdata(mState, this);
    lua_pushnil(mState);
    lua_rawset(mState, LUA_REGISTRYINDEX);
}

void TLuaObjectWrapper::Push() const
{
    Push(mState);
}

void TLuaObjectWrapper::Push(lua_State* L) const
{
    lua_checkstack(L, 1);
    // The address serves only as a key; const is cast away because Lua takes a plain void pointer.
    // A handle on nil has no entry, so the lookup gives nil again.
    lua_pushlightuserdata(L, const_cast<TLuaObjectWrapper*>(this));
    lua_rawget(L, LUA_REGISTRYINDEX);
}

TString TLuaObjectWrapper::ToString() const
{
    TLuaStackGuard guard(mState);
    Push();
    size_t length = 0;
    // A number becomes text in place, but only in this stack copy; the registry keeps the number.
    // The text belongs to Lua, so it is copied while the value is still on the stack.
    const char* text = lua_tolstring(mState, -1, &length);
    return text != nullptr ? TString(text, length) : TString();
}

double TLuaObjectWrapper::ToNumber() const
{
    TLuaStackGuard guard(mState);
    Push();
    return lua_tonumber(mState, -1);
}

bool TLuaObjectWrapper::IsNumber() const
{
    TLuaStackGuard guard(mState);
    Push();
    return lua_isnumber(mState, -1) != 0;
}

bool TLuaObjectWrapper::ToBoolean() const
{
    TLuaStackGuard guard(mState);
    Push();
    return lua_toboolean(mState, -1) != 0;
}

int TLuaObjectWrapper::GetType() const
{
    TLuaStackGuard guard(mState);
    Push();
    return lua_type(mState, -1);
}

size_t TLuaObjectWrapper::GetLength() const
{
    TLuaStackGuard guard(mState);
    Push();
    switch (lua_type(mState, -1)) {
    case LUA_TSTRING:
    case LUA_TTABLE:
    case LUA_TUSERDATA:
    case LUA_TNUMBER:  // converted to its text on the stack copy only
        return lua_objlen(mState, -1);
    default:
        return 0;
    }
}

void* TLuaObjectWrapper::GetUserData() const
{
    TLuaStackGuard guard(mState);
    Push();
    switch (lua_type(mState, -1)) {
    case LUA_TUSERDATA:
        if (lua_objlen(mState, -1) < sizeof(void*))
            return nullptr;
        return *static_cast<void**>(lua_touserdata(mState, -1));
    case LUA_TLIGHTUSERDATA: {
        // The address must be null or point at a readable pointer-sized word, since only null is
        // caught here.
        void** record = static_cast<void**>(lua_touserdata(mState, -1));
        return record != nullptr ? *record : nullptr;
    }
    default:
        return nullptr;
    }
}

} // namespace LF50
