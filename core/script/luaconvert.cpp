// Conversions between Lua values and engine values.
#include "core/script/luaconvert.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace LF50 {

namespace {

// Short texts Lua hands the engine again and again (the window names of calls made every frame)
// are kept, so that the same name costs no new block. Lua keeps one copy of each string, so a
// kept entry with the same address and length is almost always the same text; the bytes are
// compared all the same, since the address may have been reused by another string.
constexpr size_t kKeptTextBytes = 48;
constexpr size_t kKeptTexts = 16;

struct TKeptText {
    const char* mAddress = nullptr;
    size_t mLength = 0;
    TString mText;
};

struct TKeptTexts {
    std::array<TKeptText, kKeptTexts> mEntries;
    size_t mNext = 0;
};

} // namespace

TString LuaToString(lua_State* L, int n)
{
    size_t length = 0;
    const char* text = lua_tolstring(L, n, &length);
    if (text == nullptr)
        return TString();
    if (length == 0 || length > kKeptTextBytes)
        return TString(text, length);
    thread_local TKeptTexts kept;
    for (const TKeptText& entry : kept.mEntries) {
        if (entry.mAddress == text && entry.mLength == length && std::memcmp(entry.mText.CStr(), text, length) == 0)
            return entry.mText;
    }
    TString made(text, length);
    // A text that could not be made (no memory) is not kept.
    if (made.ByteLength() == static_cast<int32_t>(length)) {
        kept.mEntries[kept.mNext] = TKeptText{text, length, made};
        kept.mNext = (kept.mNext + 1) % kKeptTexts;
    }
    return made;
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
