// The Lua test state and its engine-style C functions.
#include "tests/support/luasupport.h"

#include <cstring>

#include "core/script/luacoroutine.h"

using namespace LF50;

namespace WispTest {

// Gives coroutine tests a Lua state whose C functions yield from awkward places, and runs chunks
// in it with the outcome as text. NewTestState registers those functions as globals; the fixture
// opens a state before each test and closes it after. The counter here is shared by all states:
// THeld raises and lowers it, so a test can tell whether the C++ frame of a suspended Hold has
// been unwound.
int gHeldAlive = 0;

namespace {

struct THeld {
    THeld() { ++gHeldAlive; }
    ~THeld() { --gHeldAlive; }
};

int EngineWait(lua_State* L)
{
    lua_pushfstring(L, "waiting %s", luaL_optstring(L, 1, ""));
    return LuaYieldCoroutine(L, 1);
}

int CallBack(lua_State* L)
{
    // The function sits at index 1 with its arguments above, so CallBack(f, 1, 2) has a top of 3
    // and passes 2. The call pops them all, which leaves just the results on the stack to be
    // counted.
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

int Hold(lua_State* L)
{
    THeld held;
    const int passed = LuaYieldCoroutine(L, 0);
    // Only reached when the coroutine is resumed; the object then goes normally.
    return passed;
}

int Descend(lua_State* L, int kib)
{
    volatile char frame[16 * 1024];
    std::memset(const_cast<char*>(frame), kib & 0x7f, sizeof frame);
    // Each level uses one 16 KiB frame: Deep(40) runs with 40, 24 and 8, three frames, and yields
    // in the last. Reading frame after the call keeps it in use, so the recursion cannot become a
    // tail call.
    if (kib > 16)
        return Descend(L, kib - 16) + frame[1];
    LuaYieldCoroutine(L, 0);
    return frame[0];
}

int Deep(lua_State* L)
{
    const int kib = static_cast<int>(luaL_checkinteger(L, 1));
    lua_pushinteger(L, Descend(L, kib) >= 0 ? kib : -1);
    return 1;
}

int Depth(lua_State* L)
{
    lua_pushinteger(L, LuaCallDepth(L));
    return 1;
}

} // namespace

lua_State* NewTestState()
{
    lua_State* L = luaL_newstate();
    const lua_CFunction openers[] = {luaopen_base, luaopen_table, luaopen_string};
    for (lua_CFunction open : openers) {
        lua_pushcfunction(L, open);
        lua_pushstring(L, "");
        lua_call(L, 1, 0);
    }
    LuaOpenCoroutines(L);
    lua_register(L, "EngineWait", EngineWait);
    lua_register(L, "CallBack", CallBack);
    lua_register(L, "Hold", Hold);
    lua_register(L, "Deep", Deep);
    lua_register(L, "Depth", Depth);
    return L;
}

void TLuaStateTest::SetUp()
{
    L = NewTestState();
}

void TLuaStateTest::TearDown()
{
    lua_close(L);
}

std::string TLuaStateTest::Eval(const std::string& chunk)
{
    return Eval(L, chunk);
}

std::string TLuaStateTest::Eval(lua_State* state, const std::string& chunk)
{
    // Both ways out cut the stack back to this height, so repeated calls leave nothing behind.
    const int base = lua_gettop(state);
    if (luaL_loadstring(state, chunk.c_str()) != 0 || lua_pcall(state, 0, LUA_MULTRET, 0) != 0) {
        std::string message = "error: ";
        message += lua_isstring(state, -1) ? lua_tostring(state, -1) : "(not a string)";
        lua_settop(state, base);
        return message;
    }
    std::string out;
    for (int i = base + 1; i <= lua_gettop(state); ++i) {
        lua_getglobal(state, "tostring");
        lua_pushvalue(state, i);
        lua_call(state, 1, 1);
        if (!out.empty())
            out += ' ';
        out += lua_tostring(state, -1);
        lua_pop(state, 1);
    }
    lua_settop(state, base);
    return out;
}

std::string WithStack(std::string text, const std::string& size)
{
    for (std::size_t at = text.find("$S"); at != std::string::npos; at = text.find("$S", at))
        text.replace(at, 2, size);
    return text;
}

} // namespace WispTest
