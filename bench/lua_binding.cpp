// A call from Lua into a bound engine method with two arguments and one result, against a
// hand-written lua_CFunction doing the same work.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include "core/script/luabinding.h"

using namespace LF50;

namespace {

class TEngineObject {
public:
    unsigned int Combine(int low, int high) { return static_cast<unsigned int>(low + high * mScale); }
    int mScale = 3;
};

TEngineObject gObject;

int RawCombine(lua_State* L)
{
    const int low = static_cast<int>(lua_tonumber(L, 1));
    const int high = static_cast<int>(lua_tonumber(L, 2));
    lua_pushnumber(L, gObject.Combine(low, high));
    return 1;
}

constexpr int kCallsPerIteration = 1000;

// One iteration: a Lua loop making kCallsPerIteration calls of the global Combine.
void RunCalls(benchmark::State& state, void (*push)(lua_State*))
{
    lua_State* L = luaL_newstate();
    push(L);
    lua_setglobal(L, "Combine");
    luaL_loadstring(L, "local n = ... local s = 0 for i = 1, n do s = s + Combine(i, 2) end return s");
    for (auto _ : state) {
        lua_pushvalue(L, -1);
        lua_pushinteger(L, kCallsPerIteration);
        lua_call(L, 1, 1);
        benchmark::DoNotOptimize(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerIteration);
    lua_close(L);
}

void BM_BoundMethodCall(benchmark::State& state)
{
    RunCalls(state, [](lua_State* L) { PushLuaClosure(L, &gObject, &TEngineObject::Combine); });
}

void BM_RawFunctionCall(benchmark::State& state)
{
    RunCalls(state, [](lua_State* L) { lua_pushcfunction(L, RawCombine); });
}

} // namespace

BENCHMARK(BM_BoundMethodCall);
BENCHMARK(BM_RawFunctionCall);
