// The script host's accessors of globals and of the stack top, on the innermost state.
#include "core/script/tscript.h"

namespace LF50 {
namespace {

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
    lua_getfield(L, LUA_GLOBALSINDEX, name.CStr());
    const double value = ToNumber(L, -1);
    lua_settop(L, top);
    return value;
}

TString TScript::GetGlobalString(const TString& name)
{
    lua_State* L = GetLuaState();
    const int top = lua_gettop(L);
    lua_getfield(L, LUA_GLOBALSINDEX, name.CStr());
    TString value = ToText(L, -1);
    lua_settop(L, top);
    return value;
}

void TScript::SetGlobalNumber(const TString& name, double value)
{
    lua_State* L = GetLuaState();
    lua_pushnumber(L, value);
    lua_setfield(L, LUA_GLOBALSINDEX, name.CStr());
}

void TScript::SetGlobalString(const TString& name, const TString& value)
{
    lua_State* L = GetLuaState();
    lua_pushlstring(L, value.CStr(), static_cast<size_t>(value.ByteLength()));
    lua_setfield(L, LUA_GLOBALSINDEX, name.CStr());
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
