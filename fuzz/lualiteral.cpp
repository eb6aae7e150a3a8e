// Fuzz target: bytes read as Lua literals and as "name = literal;" entries. A literal the reader
// accepts is compiled by Lua too, and both values must agree; the entries must leave the stack
// as it was, whatever they hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <lua.hpp>
#include <string>
#include <string_view>

#include "game/base/lualiteral.h"

namespace {

bool SameLuaValue(lua_State* L, int a, int b, int depth)
{
    if (lua_type(L, a) != lua_type(L, b))
        return false;
    if (lua_type(L, a) != LUA_TTABLE)
        return lua_equal(L, a, b) != 0;
    if (depth > 200 || !lua_checkstack(L, 8))
        return false;
    int countA = 0;
    lua_pushnil(L);
    while (lua_next(L, a) != 0) {
        ++countA;
        // Table keys are other tables in each value: only their number is compared.
        if (lua_type(L, -2) != LUA_TTABLE) {
            lua_pushvalue(L, -2);
            lua_rawget(L, b);
            const int top = lua_gettop(L);
            if (!SameLuaValue(L, top - 1, top, depth + 1))
                return false;
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    int countB = 0;
    lua_pushnil(L);
    while (lua_next(L, b) != 0) {
        ++countB;
        lua_pop(L, 1);
    }
    return countA == countB;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    lua_State* L = luaL_newstate();
    if (L == nullptr)
        return 0;
    AssignLuaLiterals(L, text);
    if (lua_gettop(L) != 0)
        std::abort();
    if (PushLuaLiteral(L, text, nullptr)) {
        if (lua_gettop(L) != 1)
            std::abort();
        const std::string chunk = "return " + std::string(text);
        if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "literal") == 0 && lua_pcall(L, 0, 1, 0) == 0) {
            if (!SameLuaValue(L, 1, 2, 0))
                std::abort();
        }
    } else if (lua_gettop(L) != 0) {
        std::abort();
    }
    lua_close(L);
    return 0;
}
