// The 3D quad window drawn full-screen through its perspective camera against the same picture
// drawn flat by the same window, in the same run: the 3D path costs the transform of four
// vertices and perspective-correct texturing. The picture is translucent, so that both sides
// blend every pixel: with an opaque one the device copies the 3D quad's texels while the flat
// draw still blends, and the figure would compare two kinds of pixel work instead of two paths.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "bench/headlessrenderer.h"
#include "bench/processcpu.h"
#include "core/foundation/tassetmanager.h"
#include "core/gui/twindowstyle.h"
#include "core/render/trenderer.h"
#include "core/render/ttexture.h"
#include "core/render/ttexturedata.h"
#include "core/script/tluatable.h"
#include "core/script/tscript.h"
#include "game/minigames/twindow3d.h"
#include "game/base/draw2d.h"

using namespace LF50;

namespace {

constexpr int kWidth = 1024, kHeight = 768;

class TQuadBench {
public:
    static TQuadBench& Get()
    {
        static TQuadBench bench;
        return bench;
    }

    std::unique_ptr<TWindow3D> Make(const char* description)
    {
        mScript.DoLuaString(TString("BenchDescription = ") + description);
        std::unique_ptr<TLuaTable> table = mScript.GetGlobalTable("BenchDescription");
        TWindowStyle style(table.get());
        auto window = std::make_unique<TWindow3D>();
        window->Init(style);
        window->PostChildrenInit(style);
        return window;
    }

private:
    TQuadBench()
    {
        WispBench::StartHeadlessRenderer(kWidth, kHeight);
        mPicture = TTexture::CreateBlank(kWidth, kHeight, true, TTexture::kBlankPlain);
        std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                pixels[static_cast<size_t>(y) * kWidth + x] =
                    0xC0000000u | static_cast<uint32_t>(x & 0xFF) << 16 | static_cast<uint32_t>(y & 0xFF) << 8;
        mPicture->GetTextureData()->SetPixels(kWidth, kHeight, pixels.data());
        mAssets.AddAsset("lid.png", false, mPicture);
        InitDraw2D();
    }

    TAssetManager mAssets;
    TScript mScript;
    // The cache holds weak references: the picture lives here.
    std::shared_ptr<TTexture> mPicture;
};

void DrawQuadFrames(benchmark::State& state, const char* description)
{
    std::unique_ptr<TWindow3D> quad = TQuadBench::Get().Make(description);
    TRenderer* renderer = TRenderer::Instance();
    int64_t frames = 0;
    const double cpuBefore = WispBench::ProcessCpuSeconds();
    for (auto _ : state) {
        ++frames;
        if (!renderer->BeginDraw())
            continue;
        quad->Draw();
        renderer->EndDraw();
    }
    // The draw workers' share counts: the column of the calling thread leaves it out.
    if (frames > 0)
        state.counters["process_cpu_ms"] = (WispBench::ProcessCpuSeconds() - cpuBefore) * 1000.0 / double(frames);
}

void BM_QuadFlat(benchmark::State& state)
{
    DrawQuadFrames(state, "{ name = 'flat', image = 'lid.png' }");
}
BENCHMARK(BM_QuadFlat);

void BM_QuadMode3d(benchmark::State& state)
{
    DrawQuadFrames(state, "{ name = 'deep', image = 'lid.png', mode3d = true }");
}
BENCHMARK(BM_QuadMode3d);

} // namespace
