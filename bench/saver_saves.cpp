// The screen saver's window-tree saves: the block of a 200-window scene (plain windows and text
// windows, which keep their text) written through the saver's records and laid back over the
// scene, against the same bytes written and read back as plain 32-bit fields in memory (the disk
// and the page cache are the store's business, not the block's).
#include <benchmark/benchmark.h>

#include <vector>

#include "ScreenSaver/saverwindowtree.h"
#include "bench/plainrecords.h"
#include "bench/savescene.h"
#include "core/foundation/tflavour.h"
#include "core/gui/tmodalwindow.h"
#include "core/gui/twindowmanager.h"
#include "game/base/tbuffer.h"

using namespace LF50;

namespace {

TBenchSaveScene& SaverScene()
{
    static TBenchSaveScene* scene = [] {
        TFlavour::Install(TFlavour::ScreenSaver());
        return new TBenchSaveScene();
    }();
    return *scene;
}

void SaverRecords_SaveAndRestore(benchmark::State& state)
{
    TBenchSaveScene& scene = SaverScene();
    if (scene.Windows() != TBenchSaveScene::kWindows) {
        state.SkipWithError("the scene did not get its 200 windows");
        return;
    }
    int64_t bytes = 0;
    for (auto _ : state) {
        TBuffer buffer(65535);
        Saver::SerializeWindowTree(buffer, scene.mScene, false);
        buffer.SetPosition(0);
        if (!Saver::DeserializeWindowTree(buffer, nullptr, scene.mScene, false)) {
            state.SkipWithError("the block did not load");
            break;
        }
        bytes = buffer.GetSize();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

void PlainFields_SameBytes(benchmark::State& state)
{
    TBenchSaveScene& scene = SaverScene();
    TBuffer block(65535);
    Saver::SerializeWindowTree(block, scene.mScene, false);
    const size_t size = static_cast<size_t>(block.GetSize());
    std::vector<uint8_t> store;
    std::vector<uint32_t> fields;
    for (auto _ : state) {
        if (!WispBench::CopyFieldsThroughMemory(block.GetData(), size, store, fields)) {
            state.SkipWithError("the fields did not come back");
            break;
        }
        benchmark::DoNotOptimize(fields.data());
    }
    state.counters["bytes"] = static_cast<double>(size);
}

BENCHMARK(SaverRecords_SaveAndRestore)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainFields_SameBytes)->Unit(benchmark::kMicrosecond);

} // namespace
