// 500 small images (16 to 128 pixels on a side) packed and uploaded as one texture atlas on the
// loader thread, against the same images loaded as standalone textures; each also draws the
// scene of all 500 and reports its device draws per frame (counter "draws"). The loader pauses
// 5 ms between load steps, so loading many files is mostly that pause; the build of decoded
// images is timed on its own as well.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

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

void BM_AtlasPackAndUpload(benchmark::State& state)
{
    TBenchWorld& world = World();
    int draws = 0;
    size_t pages = 0;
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
        state.PauseTiming();
        pages = atlas->GetPages().size();
        draws = world.DrawScene();
        state.ResumeTiming();
    }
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
    for (auto _ : state) {
        state.PauseTiming();
        TAssetManager manager;
        manager.GetLoader();
        std::vector<std::shared_ptr<TTexture>> members;
        for (const std::string& name : world.Names())
            members.push_back(TTexture::Get(AssetNameAddFlags(name.c_str(), TTextureAtlas::kMemberFlags)));
        // The member flags keep them off the loader's queue (the build decodes each for its copy),
        // so they are decoded here, as the build would.
        for (const auto& member : members) {
            if (member->GetLoadState() == kAssetNotLoaded && member->Process())
                member->SetLoadState(kAssetLoaded);
        }
        state.ResumeTiming();
        std::shared_ptr<TTextureAtlas> atlas = TTextureAtlas::Create("bench");
        for (const std::string& name : world.Names())
            TTextureAtlas::AddImage(*atlas, name.c_str());
        atlas->Start();
        if (!WaitUntil([&] { return atlas->GetLoadState() != kAssetNotLoaded; }) ||
            atlas->GetLoadState() != kAssetLoaded)
            state.SkipWithError("the atlas did not build");
        pages = atlas->GetPages().size();
    }
    state.counters["pages"] = static_cast<double>(pages);
}
BENCHMARK(BM_AtlasBuildOfDecodedImages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_StandaloneTextures(benchmark::State& state)
{
    TBenchWorld& world = World();
    int draws = 0;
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
        state.PauseTiming();
        draws = world.DrawScene();
        state.ResumeTiming();
    }
    state.counters["draws"] = draws;
}
BENCHMARK(BM_StandaloneTextures)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
