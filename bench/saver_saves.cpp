// The screen saver's window-tree saves: the block of a 200-window scene (plain windows and text
// windows, which keep their text) written through the saver's records and laid back over the
// scene, against the same bytes written to a file with fwrite and read back with fread.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "ScreenSaver/saverwindowtree.h"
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
        Saver::SerializeWindowTree(scene.mScene, false, buffer);
        buffer.SetPosition(0);
        if (!Saver::DeserializeWindowTree(nullptr, scene.mScene, buffer, false)) {
            state.SkipWithError("the block did not load");
            break;
        }
        bytes = buffer.GetSize();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

void FileWriteRead_SameBytes(benchmark::State& state)
{
    TBenchSaveScene& scene = SaverScene();
    TBuffer block(65535);
    Saver::SerializeWindowTree(scene.mScene, false, block);
    const size_t size = static_cast<size_t>(block.GetSize());
    std::vector<uint8_t> back(size);
    FILE* file = std::tmpfile();
    if (file == nullptr) {
        state.SkipWithError("no temporary file");
        return;
    }
    for (auto _ : state) {
        std::rewind(file);
        if (std::fwrite(block.GetData(), 1, size, file) != size || std::fflush(file) != 0) {
            state.SkipWithError("the bytes were not written");
            break;
        }
        std::rewind(file);
        if (std::fread(back.data(), 1, size, file) != size) {
            state.SkipWithError("the bytes did not come back");
            break;
        }
        benchmark::DoNotOptimize(back.data());
    }
    std::fclose(file);
    state.counters["bytes"] = static_cast<double>(size);
}

BENCHMARK(SaverRecords_SaveAndRestore)->Unit(benchmark::kMicrosecond);
BENCHMARK(FileWriteRead_SameBytes)->Unit(benchmark::kMicrosecond);

} // namespace
