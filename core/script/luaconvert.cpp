// Conversions between Lua values and engine values.
#include "core/script/luaconvert.h"

#include <cmath>
#include <cstdint>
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

unsigned int LuaToUnsigned(lua_State* L, int n)
{
    const lua_Number value = lua_tonumber(L, n);
    int64_t whole = 0;
    if (value > -9223372036854775808.0 && value < 9223372036854775808.0)
        whole = static_cast<int64_t>(value);
    else if (!std::isnan(value))
        whole = value < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    return static_cast<unsigned int>(static_cast<uint64_t>(whole) & 0xFFFFFFFFu);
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

void LuaPushVec3(lua_State* L, float x, float y, float z)
{
    lua_createtable(L, 0, 3);
    LuaPushNumber(L, x);
    lua_setfield(L, -2, "x");
    LuaPushNumber(L, y);
    lua_setfield(L, -2, "y");
    LuaPushNumber(L, z);
    lua_setfield(L, -2, "z");
}

} // namespace LF50
