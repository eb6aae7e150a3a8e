// The script host's accessors of globals and of the stack top, on the innermost state.
#include "core/script/tscript.h"

#include "core/script/luastack.h"
#include "core/script/tluafunction.h"
#include "core/script/tluatable.h"

namespace LF50 {
namespace {

// Global reads and writes honour metamethods on the globals, which may raise: they run as
// protected calls, so an error is logged and never unwinds through engine code (or into the
// stack of a parked coroutine).
int GetGlobalField(lua_State* L)
{
    lua_gettable(L, LUA_GLOBALSINDEX);
    return 1;
}

int SetGlobalField(lua_State* L)
{
    lua_settable(L, LUA_GLOBALSINDEX);
    return 0;
}

// Pushes the global (nil when the lookup failed).
void PushGlobal(lua_State* L, const TString& name)
{
    lua_pushlstring(L, name.CStr(), static_cast<size_t>(name.ByteLength()));
    if (!LuaCallProtected(L, GetGlobalField, 1, 1))
        lua_pushnil(L);
}

// Assigns the value on top of the stack (popped) to the global.
void AssignGlobal(lua_State* L, const TString& name)
{
    lua_pushlstring(L, name.CStr(), static_cast<size_t>(name.ByteLength()));
    lua_insert(L, -2);
    LuaCallProtected(L, SetGlobalField, 2, 0);
}

// The value at idx as text: strings as they are, numbers converted, anything else empty.
TString ToText(lua_State* L, int idx)
{
    const int type = lua_type(L, idx);
    if (type != LUA_TSTRING && type != LUA_TNUMBER)
        return TString();
    size_t size = 0;
    const char* text = lua_tolstring(L, idx, &size);
    return TString(text, size);
}

// The value at idx as a number: numbers and numeric text, anything else 0.
double ToNumber(lua_State* L, int idx)
{
    return lua_isnumber(L, idx) ? lua_tonumber(L, idx) : 0.0;
}

} // namespace

double TScript::GetGlobalNumber(const TString& name)
{
    lua_State* L = GetLuaState();
    const int top = lua_gettop(L);
    PushGlobal(L, name);
    const double value = ToNumber(L, -1);
    lua_settop(L, top);
    return value;
}

TString TScript::GetGlobalString(const TString& name)
{
    lua_State* L = GetLuaState();
    const int top = lua_gettop(L);
    PushGlobal(L, name);
    TString value = ToText(L, -1);
    lua_settop(L, top);
    return value;
}

void TScript::SetGlobalNumber(const TString& name, double value)
{
    lua_State* L = GetLuaState();
    const int top = lua_gettop(L);
    lua_pushnumber(L, value);
    AssignGlobal(L, name);
    lua_settop(L, top);
}

void TScript::SetGlobalString(const TString& name, const TString& value)
{
    lua_State* L = GetLuaState();
    const int top = lua_gettop(L);
    lua_pushlstring(L, value.CStr(), static_cast<size_t>(value.ByteLength()));
    AssignGlobal(L, name);
    lua_settop(L, top);
}

std::unique_ptr<TLuaTable> TScript::GetGlobalTable(const TString& name)
{
    lua_State* L = GetLuaState();
    const int top = lua_gettop(L);
    PushGlobal(L, name);
    std::unique_ptr<TLuaTable> table;
    if (lua_type(L, -1) == LUA_TTABLE)
        table = std::make_unique<TLuaTable>(L);
    lua_settop(L, top);
    return table;
}

std::unique_ptr<TLuaFunction> TScript::GetGlobalFunction(const TString& name)
{
    lua_State* L = GetLuaState();
    const int top = lua_gettop(L);
    PushGlobal(L, name);
    std::unique_ptr<TLuaFunction> function;
    if (lua_type(L, -1) == LUA_TFUNCTION)
        function = std::make_unique<TLuaFunction>(L);
    lua_settop(L, top);
    return function;
}

double TScript::PopNumber()
{
    lua_State* L = GetLuaState();
    if (lua_gettop(L) == 0)
        return 0.0;
    const double value = ToNumber(L, -1);
    lua_pop(L, 1);
    return value;
}

TString TScript::PopString()
{
    lua_State* L = GetLuaState();
    if (lua_gettop(L) == 0)
        return TString();
    TString value = ToText(L, -1);
    lua_pop(L, 1);
    return value;
}

TVec4 TScript::PopFourNumbers()
{
    lua_State* L = GetLuaState();
    if (lua_gettop(L) == 0)
        return TVec4();
    float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (lua_type(L, -1) == LUA_TTABLE) {
        for (int i = 0; i < 4; ++i) {
            lua_rawgeti(L, -1, i + 1);
            values[i] = static_cast<float>(ToNumber(L, -1));
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
    return TVec4(values[0], values[1], values[2], values[3]);
}

} // namespace LF50
