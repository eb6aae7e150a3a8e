// ShowItem on a bare name against a bare walk: a scene of 1,000 windows under the game window
// (ten groups of 99 plain windows and one item), the item hidden and shown by name, against a
// spider that only visits every window of the same tree. The figure is what the name test, the
// list of matches and the item's state change add to the walk itself.
#include <benchmark/benchmark.h>

#include <memory>

#include "core/foundation/tstring.h"
#include "core/gui/twindowspider.h"
#include "game/core/tgame.h"
#include "game/scene/tgameitem.h"
#include "game/scene/timagewindow.h"

using namespace LF50;

namespace {

constexpr int kGroups = 10;
constexpr int kPerGroup = 99;

// Visits every window below the first one.
class TCountSpider : public TWindowSpider {
public:
    bool Visit(TWindow* child) override
    {
        ++mVisits;
        child->WalkChildren(*this);
        return true;
    }
    long mVisits = 0;
};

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
    state.SetItemsProcessed(state.iterations() * kGroups * kPerGroup);
}
BENCHMARK(BM_ShowItemByBareName)->Unit(benchmark::kMicrosecond);

void BM_BareWalkChildren(benchmark::State& state)
{
    TBenchWorld world;
    TCountSpider spider;
    for (auto _ : state)
        world.mGame->WalkChildren(spider);
    benchmark::DoNotOptimize(spider.mVisits);
    state.SetItemsProcessed(state.iterations() * kGroups * kPerGroup);
}
BENCHMARK(BM_BareWalkChildren)->Unit(benchmark::kMicrosecond);

} // namespace
