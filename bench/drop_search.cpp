// The drop search against a bare walk: 300 usable scene items side by side under the game window
// (a grid of 20 x 15 that never overlap), the carried item in a gap between them, so that the
// search visits every item and asks no script. The bare walk reads the same screen rectangles in
// the same order. The figure is what the snapshots, the state and overlap tests add to it.
#include <benchmark/benchmark.h>

#include <memory>

#include "core/foundation/trect.h"
#include "core/gui/tmodalwindow.h"
#include "core/gui/twindowspider.h"
#include "game/core/tgame.h"
#include "game/scene/tgameitem.h"

using namespace LF50;

namespace {

constexpr int kColumns = 20;
constexpr int kRows = 15;
constexpr int kCell = 50;
constexpr int kItemSize = 40;
constexpr uint32_t kShown = TWindow::kFlagEnabled | TWindow::kFlagVisible;

// Reads every window's screen rectangle, back to front, children first.
class TRectSpider : public TWindowSpider {
public:
    bool Visit(TWindow* child) override
    {
        child->WalkChildren(*this, true);
        const TRect rect = child->GetGlobalRect();
        mSum += rect.left + rect.top;
        return true;
    }
    long mSum = 0;
};

class TDropWorld {
public:
    TDropWorld()
    {
        mRoot = std::make_unique<TModalWindow>();
        mRoot->ModifyFlags(kShown, true);
        mRoot->SetSize(1024, 768);
        mGame = new TGame();
        mGame->ModifyFlags(kShown, true);
        mGame->SetSize(1024, 768);
        mRoot->AddChild(mGame, false);
        for (int row = 0; row < kRows; ++row) {
            for (int column = 0; column < kColumns; ++column) {
                auto* item = new TGameItem();
                item->SetName(TString::Printf("item%d_%d", row, column));
                item->ModifyFlags(kShown, true);
                item->SetPosition(column * kCell, row * kCell);
                item->SetSize(kItemSize, kItemSize);
                item->SetState(itAvailable | itTrigger, 1);
                mGame->AddChild(item, false);
            }
        }
        // In the gap right of the first column and below the first row.
        mCarried = new TGameItem();
        mCarried->SetName("carried");
        mCarried->ModifyFlags(kShown, true);
        mCarried->SetPosition(kItemSize + 2, kItemSize + 2);
        mCarried->SetSize(kCell - kItemSize - 4, kCell - kItemSize - 4);
        mGame->AddChild(mCarried, false);
        mGame->SetCapturedItem(mCarried);
    }

    std::unique_ptr<TModalWindow> mRoot;
    TGame* mGame = nullptr;
    TGameItem* mCarried = nullptr;
};

void BM_DropSearch300Items(benchmark::State& state)
{
    TDropWorld world;
    bool found = false;
    for (auto _ : state)
        found |= world.mGame->TryDropOnOverlappedItem();
    if (found) {
        state.SkipWithError("an item took the carried one");
        return;
    }
    state.SetItemsProcessed(state.iterations() * kRows * kColumns);
}
BENCHMARK(BM_DropSearch300Items)->Unit(benchmark::kMicrosecond);

void BM_BareRectWalk300Items(benchmark::State& state)
{
    TDropWorld world;
    TRectSpider spider;
    for (auto _ : state)
        world.mGame->WalkChildren(spider, true);
    benchmark::DoNotOptimize(spider.mSum);
    state.SetItemsProcessed(state.iterations() * kRows * kColumns);
}
BENCHMARK(BM_BareRectWalk300Items)->Unit(benchmark::kMicrosecond);

} // namespace
