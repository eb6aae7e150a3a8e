// A game function bound to the game window (IsMouseClickLocked, through the game's binding that
// looks its window up by the serial of its Init) called from Lua, against the same method under
// the engine's plain object binding.
#include <benchmark/benchmark.h>

#include <memory>

#include <lua.hpp>

#include "bench/benchwindows.h"
#include "core/foundation/ttasklist.h"
#include "core/gui/tscreen.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowscript.h"
#include "core/script/luabinding.h"
#include "game/core/tgame.h"

using namespace LF50;

namespace {

constexpr int kCallsPerIteration = 1000;

// A window manager and its window script holding one game window, as the chapter builds it.
class TGameHost : public TBenchWindows {
public:
    TGameHost()
    {
        mManager->RegisterWindowType("GameWindow", &TGame::Create);
        luaL_dostring(State(), "function BeginGame() end MakeDialog { GameWindow { x = 0, y = 0, w = 1024, h = 768 } }");
        PushLuaClosure(State(), GetGame(), &TGame::IsMouseClickLocked);
        lua_setglobal(State(), "PlainIsMouseClickLocked");
    }

};

void RunCalls(benchmark::State& state, const char* function)
{
    TGameHost host;
    lua_State* L = host.State();
    const std::string loop = std::string("local n = ... local f = ") + function +
                             " local c = 0 for i = 1, n do if not f() then c = c + 1 end end return c";
    luaL_loadstring(L, loop.c_str());
    for (auto _ : state) {
        lua_pushvalue(L, -1);
        lua_pushinteger(L, kCallsPerIteration);
        lua_call(L, 1, 1);
        benchmark::DoNotOptimize(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    state.SetItemsProcessed(state.iterations() * kCallsPerIteration);
}

void BM_GameBoundCall(benchmark::State& state)
{
    RunCalls(state, "IsMouseClickLocked");
}

void BM_PlainBoundCall(benchmark::State& state)
{
    RunCalls(state, "PlainIsMouseClickLocked");
}

} // namespace

BENCHMARK(BM_GameBoundCall);
BENCHMARK(BM_PlainBoundCall);
