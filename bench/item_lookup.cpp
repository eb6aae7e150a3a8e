// ShowItem on a bare name against the least it must do: a scene of 1,000 windows under the game
// window (ten groups of 99 plain windows and one item), the item hidden and shown by name, against
// the name index's own lookup of the same name and the same state change on what it finds. The
// figure is what the path's scope, the scene's state log, the list of matches and their checks
// add to the lookup itself.
#include <benchmark/benchmark.h>

#include <memory>
#include <string_view>

#include "core/foundation/tstring.h"
#include "core/gui/twindownameindex.h"
#include "game/core/tgame.h"
#include "game/scene/tgameitem.h"
#include "game/scene/timagewindow.h"

using namespace LF50;

namespace {

constexpr int kGroups = 10;
constexpr int kPerGroup = 99;

class TBenchWorld {
public:
    TBenchWorld()
    {
        mGame = std::make_unique<TGame>();
        auto* scene = new TImageWindow();
        scene->SetName("Square");
        mGame->AddChild(scene, false);
        for (int g = 0; g < kGroups; ++g) {
            auto* group = new TWindow();
            group->SetName(TString::Printf("group%d", g));
            scene->AddChild(group, false);
            for (int i = 0; i < kPerGroup - 1; ++i) {
                auto* window = new TWindow();
                window->SetName(TString::Printf("w%d_%d", g, i));
                group->AddChild(window, false);
            }
            if (g == kGroups / 2) {
                mItem = new TGameItem();
                mItem->SetName("lantern");
                group->AddChild(mItem, false);
            } else {
                auto* window = new TWindow();
                window->SetName(TString::Printf("w%d_last", g));
                group->AddChild(window, false);
            }
        }
    }

    std::unique_ptr<TGame> mGame;
    TGameItem* mItem = nullptr;
};

void BM_ShowItemByBareName(benchmark::State& state)
{
    TBenchWorld world;
    bool show = false;
    for (auto _ : state) {
        world.mGame->ShowItem("lantern", show);
        show = !show;
    }
    if (world.mItem->HasState(0x4) != show) {
        state.SkipWithError("the item did not follow");
        return;
    }
}
BENCHMARK(BM_ShowItemByBareName)->Unit(benchmark::kMicrosecond);

void BM_IndexLookupAndState(benchmark::State& state)
{
    TBenchWorld world;
    bool show = false;
    for (auto _ : state) {
        const auto [first, last] = TWindowNameIndex::Get().Range(std::string_view("lantern"));
        for (auto entry = first; entry != last; ++entry) {
            if (TGameItem* item = AsGameItem(entry->second))
                item->SetState(0x4, show ? 0 : 1);
        }
        show = !show;
    }
    if (world.mItem->HasState(0x4) != show) {
        state.SkipWithError("the item did not follow");
        return;
    }
}
BENCHMARK(BM_IndexLookupAndState)->Unit(benchmark::kMicrosecond);

} // namespace
