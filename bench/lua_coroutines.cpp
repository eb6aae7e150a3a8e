// Resume/yield round trips of a fiber coroutine against a plain Lua coroutine, driven from the
// engine (as the script host resumes its coroutines) and from a script.
#include <benchmark/benchmark.h>

#include <string>

#include <lua.hpp>

#include "core/script/luacoroutine.h"

using namespace LF50;

namespace {

lua_State* NewState()
{
    lua_State* L = luaL_newstate();
    lua_pushcfunction(L, luaopen_base);
    lua_pushstring(L, "");
    lua_call(L, 1, 0);
    LuaOpenCoroutines(L);
    return L;
}

// stackBytes < 0: plain coroutine. One iteration is one resume plus the yield that answers it.
void EngineRoundTrip(benchmark::State& state, int stackBytes)
{
    lua_State* L = NewState();
    lua_State* co = LuaNewCoroutine(L, stackBytes);
    luaL_loadstring(co, "while true do coroutine.yield() end");
    for (auto _ : state) {
        if (LuaResumeCoroutine(co, 0) != LUA_YIELD) {
            state.SkipWithError("the coroutine did not yield");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    lua_close(L);
}

// A script resumes the coroutine `count` times per iteration.
void ScriptRoundTrip(benchmark::State& state, const char* stackSize)
{
    constexpr int kCount = 1000;
    lua_State* L = NewState();
    const std::string chunk = std::string("local co = coroutine.create(function() while true do coroutine.yield() end end, ") +
                              stackSize + ") return function(n) for i = 1, n do coroutine.resume(co) end end";
    luaL_loadstring(L, chunk.c_str());
    lua_call(L, 0, 1);
    for (auto _ : state) {
        lua_pushvalue(L, -1);
        lua_pushinteger(L, kCount);
        lua_call(L, 1, 0);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
    lua_close(L);
}

void BM_EngineRoundTripPlain(benchmark::State& state) { EngineRoundTrip(state, -1); }
void BM_EngineRoundTripFiber(benchmark::State& state) { EngineRoundTrip(state, 50000); }
void BM_ScriptRoundTripPlain(benchmark::State& state) { ScriptRoundTrip(state, "nil"); }
void BM_ScriptRoundTripFiber(benchmark::State& state) { ScriptRoundTrip(state, "0"); }

} // namespace

BENCHMARK(BM_EngineRoundTripPlain);
BENCHMARK(BM_EngineRoundTripFiber);
BENCHMARK(BM_ScriptRoundTripPlain);
BENCHMARK(BM_ScriptRoundTripFiber);
