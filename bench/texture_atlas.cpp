// 500 small images (16 to 128 pixels on a side) packed and uploaded as one texture atlas on the
// loader thread, against the same images loaded as standalone textures; each also draws the
// scene of all 500 and reports its device draws per frame (counter "draws") and the CPU of the
// whole process per round, the loader thread's included (counter "process_cpu_ms"). Pinned to one
// processor the loader pauses 5 ms between load steps, so loading many files there is mostly that
// pause; the build of decoded images is timed on its own as well.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/processcpu.h"
#include "core/foundation/tassetmanager.h"
#include "core/foundation/tassetname.h"
#include "core/render/tdx9view.h"
#include "core/render/ttexture.h"
#include "core/render/ttextureatlas.h"
#include "tests/support/assetsupport.h"
#include "tests/support/filesupport.h"
#include "tests/support/imagesupport.h"
#include "tests/support/rendersupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

constexpr int kImages = 500;
constexpr int kWidth = 1024, kHeight = 768;

// The images on disk under a temporary program folder, and the device with a draw recorder.
class TBenchWorld {
public:
    TBenchWorld()
    {
        std::mt19937 random(17);
        for (int i = 0; i < kImages; ++i) {
            const int w = 16 + static_cast<int>(random() % 113);
            const int h = 16 + static_cast<int>(random() % 113);
            std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
            for (uint32_t& pixel : pixels)
                pixel = 0xFF000000u | (random() & 0xFFFFFF);
            const std::string name = "bench/" + std::to_string(i) + ".png";
            mTree.Write("assets/" + name, EncodeArgbPng(w, h, pixels));
            mNames.push_back(name);
        }
    }

    const std::vector<std::string>& Names() const { return mNames; }
    TRecordingDevice& Recorder() const { return *mHarness.Recorder(); }

    // Draws every image by name scattered over the screen; answers the device draws made.
    int DrawScene()
    {
        Recorder().ClearCalls();
        TDx9View::Instance()->BeginFrame();
        if (!mHarness.Renderer().BeginDraw())
            return -1;
        mHarness.Renderer().Begin2d();
        std::mt19937 random(3);
        for (const std::string& name : mNames) {
            const auto x = static_cast<float>(64 + random() % (kWidth - 128));
            const auto y = static_cast<float>(64 + random() % (kHeight - 128));
            TTexture::Get(name.c_str())->DrawAt(x, y, 1.0f, 1.0f, 0.0f, 0);
        }
        mHarness.Renderer().End2d();
        mHarness.Renderer().EndDraw();
        return Recorder().Count("DrawPrimitiveUP") + Recorder().Count("DrawIndexedPrimitiveUP");
    }

private:
    TTempTree mTree;
    TCurrentFolder mHere{mTree.Root()};
    TRenderHarness mHarness{kWidth, kHeight, true};
    std::vector<std::string> mNames;
};

TBenchWorld& World()
{
    static TBenchWorld world;
    return world;
}

// The process's CPU over the timed parts of a run: the loader thread does the work, and the CPU
// column counts the calling thread alone.
class TTimedProcessCpu {
public:
    explicit TTimedProcessCpu(benchmark::State& state) : mState(state) { }
    void Pause()
    {
        mState.PauseTiming();
        mSeconds += WispBench::ProcessCpuSeconds() - mMark;
    }
    void Resume()
    {
        mMark = WispBench::ProcessCpuSeconds();
        mState.ResumeTiming();
    }
    void Report()
    {
        mSeconds += WispBench::ProcessCpuSeconds() - mMark;
        mState.counters["process_cpu_ms"] = mSeconds * 1000.0 / static_cast<double>(mState.iterations());
    }

private:
    benchmark::State& mState;
    double mMark = WispBench::ProcessCpuSeconds();
    double mSeconds = 0.0;
};

void BM_AtlasPackAndUpload(benchmark::State& state)
{
    TBenchWorld& world = World();
    int draws = 0;
    size_t pages = 0;
    TTimedProcessCpu cpu(state);
    for (auto _ : state) {
        // A fresh cache and loader each round, so nothing is found already made.
        TAssetManager manager;
        manager.GetLoader();
        std::shared_ptr<TTextureAtlas> atlas = TTextureAtlas::Create("bench");
        for (const std::string& name : world.Names())
            TTextureAtlas::AddImage(*atlas, name.c_str());
        atlas->Start();
        if (!WaitUntil([&] { return atlas->GetLoadState() != kAssetNotLoaded; }) ||
            atlas->GetLoadState() != kAssetLoaded)
            state.SkipWithError("the atlas did not build");
        cpu.Pause();
        pages = atlas->GetPages().size();
        draws = world.DrawScene();
        cpu.Resume();
    }
    cpu.Report();
    state.counters["pages"] = static_cast<double>(pages);
    state.counters["draws"] = draws;
}
BENCHMARK(BM_AtlasPackAndUpload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The build step alone: the members are decoded beforehand (outside the timing), so the time is
// the packing, the page upload and the entries.
void BM_AtlasBuildOfDecodedImages(benchmark::State& state)
{
    TBenchWorld& world = World();
    size_t pages = 0;
    TTimedProcessCpu cpu(state);
    for (auto _ : state) {
        cpu.Pause();
        TAssetManager manager;
        manager.GetLoader();
        std::vector<std::shared_ptr<TTexture>> members;
        // Members stay out of the loader's queue until the build decodes them: queued here.
        for (const std::string& name : world.Names()) {
            members.push_back(TTexture::Get(AssetNameAddFlags(name.c_str(), TTextureAtlas::kMemberFlags)));
            members.back()->QueueLoad(false);
        }
        bool decoded = true;
        for (const auto& member : members)
            decoded = decoded && WaitUntil([&] { return member->GetLoadState() != kAssetNotLoaded; });
        cpu.Resume();
        if (!decoded) {
            state.SkipWithError("a member was not decoded");
            break;
        }
        std::shared_ptr<TTextureAtlas> atlas = TTextureAtlas::Create("bench");
        for (const std::string& name : world.Names())
            TTextureAtlas::AddImage(*atlas, name.c_str());
        atlas->Start();
        if (!WaitUntil([&] { return atlas->GetLoadState() != kAssetNotLoaded; }) ||
            atlas->GetLoadState() != kAssetLoaded)
            state.SkipWithError("the atlas did not build");
        pages = atlas->GetPages().size();
    }
    cpu.Report();
    state.counters["pages"] = static_cast<double>(pages);
}
BENCHMARK(BM_AtlasBuildOfDecodedImages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_StandaloneTextures(benchmark::State& state)
{
    TBenchWorld& world = World();
    int draws = 0;
    TTimedProcessCpu cpu(state);
    for (auto _ : state) {
        TAssetManager manager;
        manager.GetLoader();
        std::vector<std::shared_ptr<TTexture>> textures;
        for (const std::string& name : world.Names())
            textures.push_back(TTexture::Get(name.c_str()));
        if (!WaitUntil([&] { return textures.back()->GetLoadState() != kAssetNotLoaded; }))
            state.SkipWithError("the textures did not load");
        for (const auto& texture : textures) {
            if (texture->GetLoadState() == kAssetNotLoaded)
                WaitUntil([&] { return texture->GetLoadState() != kAssetNotLoaded; });
        }
        cpu.Pause();
        draws = world.DrawScene();
        cpu.Resume();
    }
    cpu.Report();
    state.counters["draws"] = draws;
}
BENCHMARK(BM_StandaloneTextures)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
