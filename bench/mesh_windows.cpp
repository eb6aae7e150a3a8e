// The mesh windows against plain loops doing the same work, in the same run:
// - 100 brush strokes of PaintAt over a 64 x 48 fillable grid (a 40 x 40 brush over 10-pixel
//   cells, weights from an opaque picture) against the same alpha byte writes into the same
//   vertices in a plain loop;
// - one Animate of a 100 x 100 water grid with the ripple and 20 sources against the same
//   arithmetic in a plain loop;
// - the 64 x 48 grid's draw against one quad of its picture;
// - the chapter's sky (its 1024 x 192 clouds under a 65 x 13 mesh with one hole, scrolling) as
//   it draws, opaque cells as clamped rectangles, against its whole mesh of 1,536 triangles on
//   repeat addressing, apart and frame by frame in one loop (their ratio). The CPU counted is
//   every thread's: the device's draw threads too.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/headlessrenderer.h"
#include "bench/processcpu.h"
#include "core/foundation/tassetmanager.h"
#include "core/gui/twindowstyle.h"
#include "core/render/timagecodecs.h"
#include "core/render/trenderer.h"
#include "core/render/ttexture.h"
#include "core/render/ttexturedata.h"
#include "core/script/tluatable.h"
#include "core/script/tscript.h"
#include "game/base/meshgrid.h"
#include "game/minigames/tfillablegrid.h"
#include "game/minigames/tsky.h"
#include "game/minigames/twater.h"
#include "game/base/draw2d.h"

using namespace LF50;

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kStrokes = 100;

// The renderer, an asset cache with the two pictures, and a Lua state for descriptions.
class TMeshBench {
public:
    static TMeshBench& Get()
    {
        static TMeshBench bench;
        return bench;
    }

    // A window of class T set up from the Lua table text.
    template <class T>
    std::unique_ptr<T> Make(const char* description)
    {
        mScript.DoLuaString(TString("BenchDescription = ") + description);
        std::unique_ptr<TLuaTable> table = mScript.GetGlobalTable("BenchDescription");
        TWindowStyle style(table.get());
        auto window = std::make_unique<T>();
        window->Init(style);
        window->PostChildrenInit(style);
        return window;
    }

    std::shared_ptr<TTexture> mDust;
    std::shared_ptr<TTexture> mClouds;

private:
    // The cache holds weak references: the pictures live here.
    std::shared_ptr<TTexture> mWater;

    TMeshBench()
    {
        WispBench::StartHeadlessRenderer(kWidth, kHeight);
        mDust = AddPicture("dust.png", 640, 480, 0xC0808080u);
        mWater = AddPicture("water.png", 400, 300, 0xFF2050A0u);
        mClouds = AddClouds();
        InitDraw2D();
    }
    // The chapter's clouds when the program runs from the repository's root; else soft bands of
    // cloud, alpha and grey rising and falling across and down the picture.
    std::shared_ptr<TTexture> AddClouds()
    {
        constexpr int32_t w = 1024, h = 192;
        std::shared_ptr<TTexture> picture = TTexture::CreateBlank(w, h, true, TTexture::kBlankPlain);
        TDecodedImage chapter;
        if (LoadPngImage("assets/images/chapter/clouds.png", chapter) && chapter.mWidth == w && chapter.mHeight == h) {
            picture->GetTextureData()->SetPixels(w, h, chapter.mPixels.data());
            mAssets.AddAsset("clouds.png", false, picture);
            return picture;
        }
        std::printf("The chapter's clouds did not load: a drawn stand-in is used.\n");
        std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                const double wave = std::sin(x * 0.0245) * std::sin(y * 0.07 + x * 0.011);
                const auto a = static_cast<uint32_t>(std::clamp(96.0 + 120.0 * wave, 0.0, 255.0));
                const auto grey = static_cast<uint32_t>(std::clamp(150.0 + 60.0 * wave, 0.0, 255.0));
                pixels[static_cast<size_t>(y) * w + x] = a << 24 | grey << 16 | grey << 8 | (grey + 20u);
            }
        }
        picture->GetTextureData()->SetPixels(w, h, pixels.data());
        mAssets.AddAsset("clouds.png", false, picture);
        return picture;
    }
    std::shared_ptr<TTexture> AddPicture(const char* name, int32_t w, int32_t h, uint32_t colour)
    {
        std::shared_ptr<TTexture> picture = TTexture::CreateBlank(w, h, true, TTexture::kBlankPlain);
        std::vector<uint32_t> pixels(static_cast<size_t>(w) * h, colour);
        picture->GetTextureData()->SetPixels(w, h, pixels.data());
        mAssets.AddAsset(name, false, picture);
        return picture;
    }

    TAssetManager mAssets;
    TScript mScript;
};

const char* const kDustDescription = "{ name = 'dust', image = 'dust.png', rows = 48, columns = 64, "
                                     "alphaStep = 0.01, brushRect = { x = -20, y = -20, w = 40, h = 40 } }";

// The pointer of stroke i: a diagonal drag across the picture.
TPoint StrokePoint(int i)
{
    return TPoint(20 + i * 6, 20 + i * 4);
}

void BM_FillablePaintAt(benchmark::State& state)
{
    std::unique_ptr<TFillableGrid> grid = TMeshBench::Get().Make<TFillableGrid>(kDustDescription);
    for (auto _ : state) {
        for (int i = 0; i < kStrokes; ++i)
            benchmark::DoNotOptimize(grid->PaintAt(StrokePoint(i)));
        state.PauseTiming();
        for (size_t node = 0; node < grid->GetNodes().size(); ++node)
            grid->SetNodeAlphaByte(node, 255);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FillablePaintAt);

// The same node spans, alpha arithmetic and vertex byte writes without the window.
void BM_PlainPaintLoop(benchmark::State& state)
{
    std::unique_ptr<TFillableGrid> grid = TMeshBench::Get().Make<TFillableGrid>(kDustDescription);
    std::vector<TVertexList> lists;
    for (const TNodeGrid::Node& node : grid->GetNodes())
        lists.push_back(node.mVertices);
    std::vector<uint8_t> alpha(lists.size(), 255);
    TVertex2d* vertices = grid->GetVertices();
    const uint32_t columns = grid->GetColumns();
    const uint32_t rows = grid->GetRows();
    for (auto _ : state) {
        for (int i = 0; i < kStrokes; ++i) {
            const TPoint p = StrokePoint(i);
            const auto line = [](int32_t v, uint32_t last) {
                return static_cast<uint32_t>(std::clamp(std::round(v / 10.0f), 0.0f, float(last)));
            };
            for (uint32_t r = line(p.y - 20, rows); r <= line(p.y + 20, rows); ++r)
                for (uint32_t k = line(p.x - 20, columns); k <= line(p.x + 20, columns); ++k) {
                    const size_t node = r * (columns + 1) + k;
                    const float a = alpha[node] / 255.0f;
                    const auto byte = static_cast<uint8_t>(255.0f * std::max(a - 0.01f, 0.0f));
                    alpha[node] = byte;
                    for (uint32_t vertex : lists[node])
                        vertices[vertex].color.SetAlpha(byte);
                }
        }
        benchmark::DoNotOptimize(vertices);
        state.PauseTiming();
        std::fill(alpha.begin(), alpha.end(), 255);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlainPaintLoop);

const char* const kWaterDescription = "{ name = 'pond', image = 'water.png', x = 300, y = 200, horzVCount = 100, "
                                      "vertVCount = 100, amplitudeY = 1 }";

// Sources half-way through their lives, spread over the picture, so the rings reach far.
void AddWaterSources(TWater& water)
{
    for (int i = 0; i < TWater::kMaxSources; ++i)
        water.AddSource(300 + (i * 97) % 400, 200 + (i * 61) % 300, 0.5f);
}

void BM_WaterAnimate(benchmark::State& state)
{
    std::unique_ptr<TWater> water = TMeshBench::Get().Make<TWater>(kWaterDescription);
    AddWaterSources(*water);
    for (auto _ : state)
        benchmark::DoNotOptimize(water->Animate());
}
BENCHMARK(BM_WaterAnimate);

// The ripple and the ring sums of Animate over the same grid and sources, without the window.
void BM_PlainWaterLoop(benchmark::State& state)
{
    std::unique_ptr<TWater> water = TMeshBench::Get().Make<TWater>(kWaterDescription);
    AddWaterSources(*water);
    const int32_t h = water->GetHorizontalCount();
    const int32_t v = water->GetVerticalCount();
    TVertex2d* vertices = water->GetVertices();
    const TVec3* base = water->GetBasePositions();
    const float phase = 0.0f, frequency = 1.0f, amplitude = 10.0f, length = 15.0f, decay = 60.0f;
    for (auto _ : state) {
        for (int32_t r = 0; r < v; ++r)
            for (int32_t k = 0; k < h; ++k) {
                const int32_t i = r * h + k;
                TVertex2d& vertex = vertices[i];
                vertex.x = base[i].x;
                vertex.y = base[i].y;
                vertex.z = base[i].z;
                vertex.color.SetAlpha(255);
                const float s = std::sin(frequency * (phase + r * 0.01f + k * 0.01f));
                vertex.x += s;
                vertex.y += s;
                float sum = 0.0f;
                for (int32_t n = 0; n < water->GetSourceCount(); ++n) {
                    const TWater::Source& source = water->GetSource(n);
                    const float dx = base[i].x - source.mX;
                    const float dy = base[i].y - source.mY;
                    const float d = std::sqrt(0.25f * dx * dx + dy * dy);
                    if (d <= 100.0f * source.mValue * 3.1415f && d <= decay)
                        sum += (1.0f - source.mValue) * amplitude *
                            std::sin(100.0f * source.mValue - d * 6.283f / length) * (1.0f - d / decay);
                }
                vertex.y += std::clamp(sum, -amplitude, amplitude);
            }
        benchmark::DoNotOptimize(vertices);
    }
}
BENCHMARK(BM_PlainWaterLoop);

void BM_GridDraw(benchmark::State& state)
{
    std::unique_ptr<TFillableGrid> grid = TMeshBench::Get().Make<TFillableGrid>(kDustDescription);
    TRenderer* renderer = TRenderer::Instance();
    for (auto _ : state) {
        if (!renderer->BeginDraw())
            continue;
        grid->Draw();
        renderer->EndDraw();
    }
}
BENCHMARK(BM_GridDraw);

void BM_OneQuadDraw(benchmark::State& state)
{
    const std::shared_ptr<TTexture>& dust = TMeshBench::Get().mDust;
    TRenderer* renderer = TRenderer::Instance();
    for (auto _ : state) {
        if (!renderer->BeginDraw())
            continue;
        DrawImageRotated2D(TRect(0, 0, 640, 480), dust, TColor(1.0f, 1.0f, 1.0f, 1.0f));
        renderer->EndDraw();
    }
}
BENCHMARK(BM_OneQuadDraw);

const char* const kSkyDescription = "{ name = 'sky', image = 'clouds.png', x = 0, y = 0, speed = 0.01, "
                                    "horzVCount = 65, vertVCount = 13, holes = { { x = 51, y = 7, r = 6 } } }";

// One frame of the sky through its whole mesh: every vertex scrolled and faded, every cell two
// triangles on repeat addressing.
class TWholeSkyMesh {
public:
    explicit TWholeSkyMesh(const TSky& sky) : mSky(sky), mVertices(static_cast<size_t>(sky.GetVertexCount())) { }
    void Draw()
    {
        const float alpha = ClampUnit(mSky.GetFinalAlpha());
        for (size_t i = 0; i < mVertices.size(); ++i) {
            TVertex2d vertex = mSky.GetBaseVertices()[i];
            vertex.u += mSky.GetOffsetX();
            vertex.v += mSky.GetOffsetY();
            vertex.color.SetAlpha(
                static_cast<uint8_t>(std::lround(static_cast<float>(vertex.color.GetAlpha()) * alpha)));
            mVertices[i] = vertex;
        }
        TDraw2DState& draw = GetDraw2DState();
        draw.mAddressMode = 1;
        DrawImagePart2D(mSky.GetGlobalRect(), mSky.GetTexture(), TColor(1.0f, 1.0f, 1.0f, alpha), mVertices.data(),
                        mSky.GetVertexCount(), mSky.GetIndices(), mSky.GetIndexCount());
        draw.mAddressMode = 0;
    }

private:
    const TSky& mSky;
    std::vector<TVertex2d> mVertices;
};

// One frame of the draw with the sky scrolled 20 ms on before it; the CPU of every thread.
template <class Draw>
double SkyFrameCpu(TSky& sky, Draw&& draw)
{
    TRenderer* renderer = TRenderer::Instance();
    const double before = WispBench::ProcessCpuSeconds();
    sky.Update(0.02f);
    if (renderer->BeginDraw()) {
        draw();
        renderer->EndDraw();
    }
    return WispBench::ProcessCpuSeconds() - before;
}

void BM_SkyDraw(benchmark::State& state)
{
    std::unique_ptr<TSky> sky = TMeshBench::Get().Make<TSky>(kSkyDescription);
    double cpu = 0.0;
    for (auto _ : state)
        cpu += SkyFrameCpu(*sky, [&] { sky->Draw(); });
    state.counters["process_cpu_ms"] = cpu * 1000.0 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SkyDraw)->Unit(benchmark::kMillisecond);

void BM_SkyWholeMeshDraw(benchmark::State& state)
{
    std::unique_ptr<TSky> sky = TMeshBench::Get().Make<TSky>(kSkyDescription);
    TWholeSkyMesh whole(*sky);
    double cpu = 0.0;
    for (auto _ : state)
        cpu += SkyFrameCpu(*sky, [&] { whole.Draw(); });
    state.counters["process_cpu_ms"] = cpu * 1000.0 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SkyWholeMeshDraw)->Unit(benchmark::kMillisecond);

// Both in one loop, frame by frame in turn on the same scroll: the whole mesh's CPU over the
// sky's, every thread counted.
void BM_SkyDrawRatio(benchmark::State& state)
{
    std::unique_ptr<TSky> sky = TMeshBench::Get().Make<TSky>(kSkyDescription);
    TWholeSkyMesh whole(*sky);
    double skyCpu = 0.0;
    double wholeCpu = 0.0;
    for (auto _ : state) {
        skyCpu += SkyFrameCpu(*sky, [&] { sky->Draw(); });
        wholeCpu += SkyFrameCpu(*sky, [&] { whole.Draw(); });
    }
    const auto frames = static_cast<double>(state.iterations());
    state.counters["sky_cpu_ms"] = skyCpu * 1000.0 / frames;
    state.counters["whole_mesh_cpu_ms"] = wholeCpu * 1000.0 / frames;
    state.counters["whole_over_sky"] = skyCpu > 0.0 ? wholeCpu / skyCpu : 0.0;
}
BENCHMARK(BM_SkyDrawRatio)->Unit(benchmark::kMillisecond);

} // namespace
