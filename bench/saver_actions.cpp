// Saver action benchmarks. The moves: a pass of the saver's list over 768 running moves (its full
// capacity) of scene items against the same SetPosition calls in a bare loop, the list's own cost
// per action.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/foundation/tflavour.h"
#include "game/anim/anitypes.h"
#include "game/anim/tanilist.h"
#include "game/base/twindowrgba.h"

using namespace LF50;

namespace {

constexpr int kSaverMoves = 768;

// Moves of the saver's revision place scene items only.
class TBenchSceneItem : public TWindowRGBA {
public:
    TAniKind GetAniKind() const override { return TAniKind::kSceneItem; }
};

struct TSaverItemRow {
    TSaverItemRow()
    {
        for (int i = 0; i < kSaverMoves; ++i) {
            auto* item = new TBenchSceneItem();
            item->SetSize(8, 8);
            root.AddChild(item, false);
            items.push_back(item);
        }
    }
    TWindow root;
    std::vector<TWindow*> items;
};

// Arg 0: the list's pass; arg 1: the bare loop that moves the same items to the same places.
void BM_SaverMoves(benchmark::State& state)
{
    const bool bare = state.range(0) != 0;
    SetFlavourForTesting(&TFlavour::ScreenSaver());
    {
        TSaverItemRow row;
        TAniList list;
        for (TWindow* item : row.items) {
            auto move = std::make_unique<TAniMove>();
            SetAniTarget(item, *move);
            move->SetOffset(500.0f, 300.0f);
            // Long enough never to end while measured.
            move->SetDuration(1.0e9f);
            move->Start();
            list.Add(std::move(move));
        }
        float p = 0.0f;
        for (auto _ : state) {
            if (!bare) {
                list.Process(0.02f);
                continue;
            }
            p += 0.02f / 1.0e9f;
            for (TWindow* item : row.items)
                item->SetPosition(static_cast<int32_t>(500.0f * p), static_cast<int32_t>(300.0f * p));
        }
        state.SetItemsProcessed(state.iterations() * kSaverMoves);
    }
    SetFlavourForTesting(nullptr);
}
BENCHMARK(BM_SaverMoves)->ArgName("bare")->Arg(0)->Arg(1);

} // namespace
