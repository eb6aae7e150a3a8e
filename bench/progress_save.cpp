// Progress saves: the window-tree block of a 200-window scene (plain windows and text windows,
// which keep their text) written and laid back over the scene, against the same bytes written and
// read back as plain 32-bit fields in memory (the disk and the page cache are the store's business,
// not the block's).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/plainrecords.h"
#include "bench/savescene.h"
#include "core/foundation/ttasklist.h"
#include "core/gui/tmodalwindow.h"
#include "core/gui/tscreen.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowscript.h"
#include "game/base/tbuffer.h"
#include "game/core/windowtreesave.h"

using namespace LF50;

namespace {

TBenchSaveScene& Scene()
{
    static TBenchSaveScene scene;
    return scene;
}

void WindowTree_SaveAndRestore(benchmark::State& state)
{
    TBenchSaveScene& scene = Scene();
    if (scene.Windows() != TBenchSaveScene::kWindows) {
        state.SkipWithError("the scene did not get its 200 windows");
        return;
    }
    int64_t bytes = 0;
    for (auto _ : state) {
        TBuffer buffer(128);
        SerializeWindowTree(buffer, scene.mScene, false);
        buffer.SetPosition(0);
        if (!DeserializeWindowTree(buffer, nullptr, scene.mScene, false)) {
            state.SkipWithError("the block did not load");
            break;
        }
        bytes = buffer.GetSize();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

void PlainFields_SameBytes(benchmark::State& state)
{
    TBenchSaveScene& scene = Scene();
    TBuffer block(128);
    SerializeWindowTree(block, scene.mScene, false);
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

BENCHMARK(WindowTree_SaveAndRestore)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainFields_SameBytes)->Unit(benchmark::kMicrosecond);

} // namespace
