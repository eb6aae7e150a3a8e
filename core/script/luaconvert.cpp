// Conversions between Lua values and engine values.
#include "core/script/luaconvert.h"

#include <cmath>
#include <limits>

namespace LF50 {

TString LuaToString(lua_State* L, int n)
{
    size_t length = 0;
    const char* text = lua_tolstring(L, n, &length);
    if (text == nullptr)
        return TString();
    return TString(text, length);
}

float LuaToFloat(lua_State* L, int n)
{
    return static_cast<float>(lua_tonumber(L, n));
}

int LuaToInt(lua_State* L, int n)
{
    const lua_Number value = lua_tonumber(L, n);
    // Inside the int range the cast truncates toward zero; outside it (and for NaN, which fails
    // both tests) a plain cast is undefined.
    if (value > -2147483649.0 && value < 2147483648.0)
        return static_cast<int>(value);
    if (std::isnan(value))
        return 0;
    return value < 0 ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
}

void LuaPushString(lua_State* L, TString text)
{
    lua_pushlstring(L, text.CStr(), static_cast<size_t>(text.ByteLength()));
}

void LuaPushNumber(lua_State* L, int value)
{
    lua_pushnumber(L, static_cast<lua_Number>(value));
}

void LuaPushNumber(lua_State* L, float value)
{
    lua_pushnumber(L, static_cast<lua_Number>(value));
}

void LuaPushUnsigned(lua_State* L, unsigned int value)
{
    lua_pushnumber(L, static_cast<lua_Number>(value));
}

void LuaPushPoint(lua_State* L, int x, int y)
{
    lua_createtable(L, 0, 2);
    LuaPushNumber(L, x);
    lua_setfield(L, -2, "x");
    LuaPushNumber(L, y);
    lua_setfield(L, -2, "y");
}

} // namespace LF50
