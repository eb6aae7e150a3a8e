// The hint search against a bare walk: a scene of 30 triggers, ten of which open one close-up
// each, ten close-ups of 20 items and a use table of 200 entries, one for each close-up item,
// whose targets are not usable, so that the search reads every close-up and hints nothing. The
// bare walk visits the same windows, reads each trigger's click text and each item's name, and
// reads the use table through the Lua C API once per close-up. The figure is what the link
// parsing, the use checks and the item lookups add to it.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <lua.hpp>

#include "bench/benchwindows.h"
#include "core/foundation/ttasklist.h"
#include "core/gui/tscreen.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowscript.h"
#include "core/gui/twindowspider.h"
#include "game/core/tgame.h"
#include "game/scene/tgameitem.h"

using namespace LF50;

namespace {

constexpr int kTriggers = 30;
constexpr int kCloseUps = 10;
constexpr int kItemsPerCloseUp = 20;

// The scene, its close-ups and the use table, made by the window script as the chapter makes
// them.
class THintWorld : public TBenchWindows {
public:
    THintWorld()
    {
        mManager->RegisterWindowType("GameWindow", &TGame::Create);
        mManager->RegisterWindowType("GameItem", &TGameItem::Create);
        std::string scene = "Window { name = 'scene', w = 1024, h = 768";
        for (int i = 0; i < kTriggers; ++i) {
            // Every third trigger opens a close-up; the others run a text of about the same length.
            const std::string click = i % 3 == 0 ? "Show_Enlarge('c" + std::to_string(i / 3) + "')"
                                                 : "PlaySound('creak" + std::to_string(i) + "')";
            scene += ", GameItem { name = 'it_t" + std::to_string(i) + "', x = " + std::to_string(i * 30) +
                     ", y = 10, w = 20, h = 20, state = 0x101, OnClick = \"" + click + "\" }";
        }
        scene += " }";
        std::string closeUps;
        std::string useTable = "UseTable = {";
        for (int c = 0; c < kCloseUps; ++c) {
            closeUps += ", Window { name = 'c" + std::to_string(c) + "', w = 600, h = 400";
            for (int i = 0; i < kItemsPerCloseUp; ++i) {
                const std::string name = "c" + std::to_string(c) + "_i" + std::to_string(i);
                closeUps += ", GameItem { name = '" + name + "', x = " + std::to_string(i * 25) +
                            ", y = 20, w = 20, h = 20, state = 0 }";
                useTable += " { 'scene:" + name + "', 'target" + std::to_string(c) + "_" + std::to_string(i) + "' },";
            }
            closeUps += " }";
        }
        useTable += " }";
        const std::string chunk = "function BeginGame() end ActiveGameScene = 'scene' " + useTable +
                                  " MakeDialog { GameWindow { name = 'board', x = 0, y = 0, w = 1024, h = 768, " +
                                  scene + closeUps + " } }";
        if (luaL_dostring(State(), chunk.c_str()) != 0) {
            mError = lua_tostring(State(), -1);
            return;
        }
        mGame = GetGame();
        if (mGame != nullptr)
            mGame->LoadTables();
    }

    TGame* mGame = nullptr;
    std::string mError;

};

// Reads every item's name and click texts, front to back, one level.
class TBareHintSpider : public TWindowSpider {
public:
    bool Visit(TWindow* child) override
    {
        if (TGameItem* item = AsGameItem(child))
            mSum += item->GetName().View().size() + item->GetOnLocateText().View().size() +
                    item->GetOnClickText().View().size();
        return true;
    }
    size_t mSum = 0;
};

// Both entries of every use table row, as the search reads them.
size_t ReadUseTable(lua_State* L)
{
    size_t sum = 0;
    lua_getglobal(L, "UseTable");
    const int count = static_cast<int>(lua_objlen(L, -1));
    for (int i = 1; i <= count; ++i) {
        lua_rawgeti(L, -1, i);
        for (int entry = 1; entry <= 2; ++entry) {
            lua_rawgeti(L, -1, entry);
            size_t length = 0;
            lua_tolstring(L, -1, &length);
            sum += length;
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return sum;
}

void BM_HintSearch(benchmark::State& state)
{
    THintWorld world;
    if (world.mGame == nullptr) {
        state.SkipWithError(world.mError.c_str());
        return;
    }
    size_t found = 0;
    for (auto _ : state)
        found += world.mGame->GetEnlargeToHint().View().size();
    if (found != 0) {
        state.SkipWithError("the search found something to hint");
        return;
    }
    state.SetItemsProcessed(state.iterations() * kCloseUps);
}
BENCHMARK(BM_HintSearch)->Unit(benchmark::kMicrosecond);

void BM_BareHintWalk(benchmark::State& state)
{
    THintWorld world;
    if (world.mGame == nullptr) {
        state.SkipWithError(world.mError.c_str());
        return;
    }
    TWindow* scene = world.mGame->FindByName("scene");
    TWindow* closeUps[kCloseUps] = {};
    for (int c = 0; c < kCloseUps; ++c)
        closeUps[c] = world.mGame->FindByName(TString::Printf("c%d", c));
    TBareHintSpider spider;
    for (auto _ : state) {
        scene->WalkChildren(spider);
        for (TWindow* closeUp : closeUps) {
            closeUp->WalkChildren(spider);
            spider.mSum += ReadUseTable(world.State());
        }
    }
    benchmark::DoNotOptimize(spider.mSum);
    state.SetItemsProcessed(state.iterations() * kCloseUps);
}
BENCHMARK(BM_BareHintWalk)->Unit(benchmark::kMicrosecond);

} // namespace
