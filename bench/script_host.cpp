// The script host's own cost on top of Lua: one task step of a waiting coroutine against a
// bare fiber resume, and RunFunction against a bare protected call.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include "core/foundation/telapsedtime.h"
#include "core/script/luacoroutine.h"
#include "core/script/tscript.h"

using namespace LF50;

namespace {

const char kLoop[] = "return function() while true do coroutine.yield() end end";

// One iteration: one update-pass step of the script, resuming its coroutine once.
void BM_HostTaskStep(benchmark::State& state)
{
    SetElapsedTimeSource([] { return 0; });
    TScript script;
    luaL_loadstring(script.GetLuaState(), kLoop);
    script.RunFunction(0, 1);
    for (auto _ : state) {
        script.DoTask();
        if (!script.IsSuspended()) {
            state.SkipWithError("the coroutine ended");
            break;
        }
    }
    SetElapsedTimeSource({});
}

void BM_BareFiberResume(benchmark::State& state)
{
    TScript script;
    lua_State* L = script.GetLuaState();
    lua_State* co = LuaNewCoroutine(L, TScript::kThreadStackBytes);
    luaL_loadstring(co, kLoop);
    lua_call(co, 0, 1);
    for (auto _ : state) {
        if (LuaResumeCoroutine(co, 0) != LUA_YIELD) {
            state.SkipWithError("the coroutine did not yield");
            break;
        }
    }
}

// One iteration: a call of a Lua function with one argument and one result.
void BM_HostRunFunction(benchmark::State& state)
{
    TScript script;
    lua_State* L = script.GetLuaState();
    luaL_dostring(L, "function Add(x) return x + 1 end");
    for (auto _ : state) {
        lua_getfield(L, LUA_GLOBALSINDEX, "Add");
        lua_pushinteger(L, 1);
        script.RunFunction(1, 1);
        lua_pop(L, 1);
    }
}

void BM_BarePcall(benchmark::State& state)
{
    TScript script;
    lua_State* L = script.GetLuaState();
    luaL_dostring(L, "function Add(x) return x + 1 end");
    for (auto _ : state) {
        lua_getfield(L, LUA_GLOBALSINDEX, "Add");
        lua_pushinteger(L, 1);
        lua_pcall(L, 1, 1, 0);
        lua_pop(L, 1);
    }
}

} // namespace

BENCHMARK(BM_HostTaskStep);
BENCHMARK(BM_BareFiberResume);
BENCHMARK(BM_HostRunFunction);
BENCHMARK(BM_BarePcall);
