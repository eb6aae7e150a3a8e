// Memory of parked fiber coroutines: parks 100,000 coroutines, each yielded once from its own
// machine stack, and reports the growth of the resident set.
#include <benchmark/benchmark.h>

#include <fstream>

#include <lua.hpp>

#include "core/script/luacoroutine.h"

using namespace LF50;

namespace {

// The second field of statm is the resident set in pages, taken here as 4096 bytes each: 2560
// pages give 10,485,760 bytes. An unreadable file gives 0.
double ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long total = 0;
    long resident = 0;
    statm >> total >> resident;
    return static_cast<double>(resident) * 4096.0;
}

// The global table keeps the coroutines reachable, so the collector cannot free them before the
// measurement. The result counts the first resumes that succeeded.
const char kPark[] = R"(
local n, size = ...
parked = {}
local ok = 0
for i = 1, n do
  local co = coroutine.create(function() coroutine.yield() end, size)
  if coroutine.resume(co) then ok = ok + 1 end
  parked[i] = co
end
return ok
)";

void BM_ParkedFiberCoroutines(benchmark::State& state)
{
    constexpr int kCount = 100000;
    for (auto _ : state) {
        lua_State* L = luaL_newstate();
        lua_pushcfunction(L, luaopen_base);
        lua_pushstring(L, "");
        lua_call(L, 1, 0);
        LuaOpenCoroutines(L);
        // Taken after the libraries are opened, so the growth leaves out the state's own setup.
        const double before = ResidentBytes();
        luaL_loadstring(L, kPark);
        lua_pushinteger(L, kCount);
        lua_pushinteger(L, 50000);
        lua_call(L, 2, 1);
        // Measured before lua_close, while the coroutines are still parked.
        const double grown = ResidentBytes() - before;
        state.counters["parked"] = static_cast<double>(lua_tointeger(L, -1));
        state.counters["rss_MB"] = grown / 1e6;
        // Divides by the number asked for, not the number parked: 800,000,000 bytes of growth
        // would give 8000.
        state.counters["bytes_each"] = grown / kCount;
        lua_close(L);
    }
}

} // namespace

BENCHMARK(BM_ParkedFiberCoroutines)->Iterations(1)->Unit(benchmark::kMillisecond);
