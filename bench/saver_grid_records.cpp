// The screen saver's node grid record, saved and loaded, against the same bytes written and read
// back as plain 32-bit fields in memory (a file would time the page cache): a 64 x 48 grid (3185 nodes of 44 bytes each) on the saver's
// flavour, whose load quantises every colour and writes it through to the node's vertices.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include <lua.hpp>

#include "bench/plainrecords.h"
#include "core/foundation/tflavour.h"
#include "core/gui/twindowstyle.h"
#include "core/script/tluatable.h"
#include "game/base/tbuffer.h"
#include "game/minigames/tnodegrid.h"

using namespace LF50;

namespace {

constexpr const char* kGridDescription =
    "return { name = 'grid', x = 0, y = 0, w = 640, h = 480, columns = 64, rows = 48, defaultAlpha = 0.5 }";

// The saver's flavour for the whole program: the two sides run interleaved.
const bool gSaverFlavour = TFlavour::Install(TFlavour::ScreenSaver());

std::unique_ptr<TNodeGrid> MakeGrid(lua_State* L)
{
    luaL_dostring(L, kGridDescription);
    auto grid = std::make_unique<TNodeGrid>();
    TLuaTable description(L);
    TWindowStyle style(&description);
    grid->PostChildrenInit(style);
    // Colours off the byte grid, so that the load has something to quantise.
    for (size_t i = 0; i < grid->GetNodes().size(); i += 3)
        grid->SetNodeAlpha(i, 0.3f);
    return grid;
}

void BM_SaverGridRecord_SaveAndLoad(benchmark::State& state)
{
    lua_State* L = luaL_newstate();
    std::unique_ptr<TNodeGrid> grid = MakeGrid(L);
    if (!gSaverFlavour || grid->GetNodes().size() != 65u * 49u) {
        state.SkipWithError("the saver's 64 x 48 grid was not built");
        grid.reset();
        lua_close(L);
        return;
    }
    int64_t bytes = 0;
    for (auto _ : state) {
        TBuffer buffer;
        grid->Serialize(buffer);
        buffer.SetPosition(0);
        if (!grid->Deserialize(buffer)) {
            state.SkipWithError("the record did not load");
            break;
        }
        bytes += buffer.GetSize();
    }
    state.SetBytesProcessed(bytes);
    grid.reset();
    lua_close(L);
}

void BM_SaverGridRecord_PlainFields(benchmark::State& state)
{
    lua_State* L = luaL_newstate();
    std::unique_ptr<TNodeGrid> grid = MakeGrid(L);
    TBuffer record;
    grid->Serialize(record);
    const size_t size = static_cast<size_t>(record.GetSize());
    std::vector<uint8_t> store;
    std::vector<uint32_t> fields;
    int64_t done = 0;
    for (auto _ : state) {
        if (!WispBench::CopyFieldsThroughMemory(record.GetData(), size, store, fields)) {
            state.SkipWithError("the fields did not come back");
            break;
        }
        benchmark::DoNotOptimize(fields.data());
        done += static_cast<int64_t>(size);
    }
    state.SetBytesProcessed(done);
    grid.reset();
    lua_close(L);
}

BENCHMARK(BM_SaverGridRecord_SaveAndLoad)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaverGridRecord_PlainFields)->Unit(benchmark::kMicrosecond);

} // namespace
