// Progress saves: the window-tree block of a 200-window scene (plain windows and text windows,
// which keep their text) written and laid back over the scene, against writing the same bytes to a
// file with fwrite and reading them back with fread. The save side should stay within twice the
// file side.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/benchwindows.h"
#include "core/foundation/ttasklist.h"
#include "core/gui/tmodalwindow.h"
#include "core/gui/tscreen.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowscript.h"
#include "game/core/tbuffer.h"
#include "game/core/windowtreesave.h"

using namespace LF50;

namespace {

// 150 plain windows and 50 text windows, each named, at spread positions.
constexpr const char* kScene =
    "local list = {} "
    "for i = 1, 150 do "
    "  list[#list + 1] = Window{ name = 'spot' .. i; x = i % 1000; y = i % 700; w = 24; h = 24 } "
    "end "
    "for i = 1, 50 do "
    "  list[#list + 1] = Text{ name = 'label' .. i; x = i; y = i; w = 80; h = 20; label = 'label text ' .. i } "
    "end "
    "MakeDialog(list)";

class TSaveScene : public TBenchWindows {
public:
    TSaveScene()
    {
        mScene = new TModalWindow();
        mScene->SetName("scene");
        mManager->PushModal(mScene);
        mManager->RunScriptWithParent(mScene, kScene);
        mPath = (std::filesystem::temp_directory_path() / ("wisp_bench_progress_" + std::to_string(::getpid())))
                    .string();
    }
    ~TSaveScene() override
    {
        mManager.reset();
        std::error_code ignored;
        std::filesystem::remove(mPath, ignored);
    }

    size_t Windows() const { return mScene->GetChildren().size(); }

    TModalWindow* mScene = nullptr;
    std::string mPath;
};

TSaveScene& Scene()
{
    static TSaveScene scene;
    return scene;
}

void WindowTree_SaveAndRestore(benchmark::State& state)
{
    TSaveScene& scene = Scene();
    if (scene.Windows() != 200) {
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

void FileWriteAndRead_SameBytes(benchmark::State& state)
{
    TSaveScene& scene = Scene();
    TBuffer block(128);
    SerializeWindowTree(block, scene.mScene, false);
    const size_t size = static_cast<size_t>(block.GetSize());
    std::vector<uint8_t> back(size);
    for (auto _ : state) {
        FILE* out = std::fopen(scene.mPath.c_str(), "wb");
        const bool written = out != nullptr && std::fwrite(block.GetData(), 1, size, out) == size;
        if (out != nullptr)
            std::fclose(out);
        FILE* in = std::fopen(scene.mPath.c_str(), "rb");
        const bool read = in != nullptr && std::fread(back.data(), 1, size, in) == size;
        if (in != nullptr)
            std::fclose(in);
        if (!written || !read) {
            state.SkipWithError("the file did not take or give the bytes");
            break;
        }
        benchmark::DoNotOptimize(back.data());
    }
    state.counters["bytes"] = static_cast<double>(size);
}

BENCHMARK(WindowTree_SaveAndRestore)->Unit(benchmark::kMicrosecond);
BENCHMARK(FileWriteAndRead_SameBytes)->Unit(benchmark::kMicrosecond);

} // namespace
