// Lua helpers of the content generators.
#include "game/tools/generatorlua.h"

#include <charconv>

#include <lua.hpp>

#include "core/foundation/tlog.h"
#include "game/tools/levelscripts.h"

using namespace LF50;

bool RunFreshScript(lua_State* L, const std::string& path)
{
    std::string text;
    if (!ReadGeneratorInput(path, text))
        return false;
    const std::string chunkName = "@" + path;
    const bool ran = luaL_loadbuffer(L, text.data(), text.size(), chunkName.c_str()) == 0 && lua_pcall(L, 0, 0, 0) == 0;
    if (!ran) {
        LogLine(TString::Format("[%s] %s", TString::FromView(path), lua_isstring(L, -1) ? lua_tostring(L, -1) : "?"));
        lua_pop(L, 1);
    }
    return ran;
}

bool RawLuaText(lua_State* L, int index, std::string& text)
{
    if (lua_type(L, index) == LUA_TSTRING) {
        size_t length = 0;
        const char* bytes = lua_tolstring(L, index, &length);
        text.assign(bytes, length);
        return true;
    }
    if (lua_type(L, index) == LUA_TNUMBER) {
        char digits[32];
        const auto result = std::to_chars(digits, digits + sizeof digits, lua_tonumber(L, index));
        text.assign(digits, result.ptr);
        return true;
    }
    return false;
}

void PushGlobalValueRaw(lua_State* L, const char* name)
{
    lua_pushstring(L, name);
    lua_rawget(L, LUA_GLOBALSINDEX);
}
