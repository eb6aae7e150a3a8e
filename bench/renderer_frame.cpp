// A 2D frame through the renderer against the same triangles sent straight to the device: a
// full-screen background and 400 blended 64 x 64 quads from one texture page. The renderer's
// cost over the device is its state checks, the quad-to-list rewrite and the batch copy.
// Then a screen of 1,000 small image windows from one page, each moving the screen offset and
// clip to itself as a window's drawing does, beside the same windows with a draw each (as when a
// window's viewport and clip flushed the batch) and the plain screen with its background only.
// Each window shows a 16 x 16 entry of the 64 x 64 page at its own size, as an image window
// draws its picture; a last case reduces the whole page into each window instead (filtered at a
// quarter of its size, which image windows do not do), and the windows beside their floor: the
// same quads sent to the device in one draw.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "core/render/tdx9view.h"
#include "core/render/teffect.h"
#include "core/render/trenderer.h"
#include "core/render/ttexture.h"
#include "core/render/ttexturedata.h"
#include "bench/benchlimit.h"
#include "bench/headlessrenderer.h"
#include "bench/processcpu.h"

using namespace LF50;

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kQuads = 400, kQuadSize = 64;
constexpr int kWindowSize = 16, kEntries = (kQuadSize / kWindowSize) * (kQuadSize / kWindowSize);

// A loaded texture holding the given pixels.
class TBenchTexture : public TTexture {
public:
    TBenchTexture(int32_t w, int32_t h, uint32_t seed)
    {
        SetLoadState(kAssetLoaded);
        if (!mData.Create(w, h, false))
            return;
        std::mt19937 random(seed);
        D3DLOCKED_RECT locked{};
        if (mData.GetTexture()->LockRect(0, &locked, nullptr, 0) != D3D_OK)
            return;
        for (int32_t y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch);
            for (int32_t x = 0; x < w; ++x)
                row[x] = (random() % 4 == 0 ? 0xFF000000u : (random() & 0xFF) << 24) | (random() & 0xFFFFFF);
        }
        mData.GetTexture()->UnlockRect(0);
    }
    int32_t GetWidth() override { return mData.GetWidth(); }
    int32_t GetHeight() override { return mData.GetHeight(); }
    bool IsSlowLoad() override { return false; }
    bool IsRenderTarget() override { return false; }
    bool GetSubRect(float[4], bool*) override { return false; }
    TTextureData* GetTextureData() override { return &mData; }
    IDirect3DTexture9* Get() const { return mData.GetTexture(); }

private:
    TDx9TextureData mData;
};

void Quad(std::vector<TVertex2d>& out, float x0, float y0, float x1, float y1, float u0 = 0, float v0 = 0,
          float u1 = 1, float v1 = 1)
{
    const TColor32 white(0xFFFFFFFFu);
    out.push_back({x0, y0, 0.1f, white, u0, v0});
    out.push_back({x1, y0, 0.1f, white, u1, v0});
    out.push_back({x1, y1, 0.1f, white, u1, v1});
    out.push_back({x0, y1, 0.1f, white, u0, v1});
}

// The view and renderer on a headless 1024 x 768 device, the two textures and the quads.
class TScene {
public:
    TScene()
    {
        WispBench::StartHeadlessRenderer(kWidth, kHeight);
        mBackground = std::make_shared<TBenchTexture>(kWidth, kHeight, 1);
        mPage = std::make_shared<TBenchTexture>(kQuadSize, kQuadSize, 2);
        Quad(mBackgroundQuad, 0, 0, kWidth, kHeight);
        std::mt19937 random(5);
        for (int i = 0; i < kQuads; ++i) {
            const auto x = static_cast<float>(random() % (kWidth - kQuadSize));
            const auto y = static_cast<float>(random() % (kHeight - kQuadSize));
            Quad(mQuads, x, y, x + kQuadSize, y + kQuadSize);
        }
        // The same triangles as lists, for the direct path.
        for (size_t q = 0; q < mQuads.size(); q += 4)
            for (int corner : {0, 1, 2, 0, 2, 3})
                mQuadList.push_back(mQuads[q + corner]);
        for (int corner : {0, 1, 2, 0, 2, 3})
            mBackgroundList.push_back(mBackgroundQuad[corner]);
        std::vector<TVertex2d> window;
        Quad(window, 0, 0, kWindowSize, kWindowSize);
        std::copy(window.begin(), window.end(), mScaledWindowQuad);
        constexpr float kEntry = static_cast<float>(kWindowSize) / kQuadSize;
        for (int e = 0; e < kEntries; ++e) {
            const float u = kEntry * static_cast<float>(e % 4), v = kEntry * static_cast<float>(e / 4);
            window.clear();
            Quad(window, 0, 0, kWindowSize, kWindowSize, u, v, u + kEntry, v + kEntry);
            std::copy(window.begin(), window.end(), mWindowQuads[e]);
        }
    }
    ~TScene()
    {
        mBackground.reset();
        mPage.reset();
        TRenderer::Destroy();
        TDx9View::Destroy();
    }

    void RendererFrame()
    {
        TRenderer* renderer = TRenderer::Existing();
        if (!renderer->BeginDraw())
            return;
        renderer->Begin2d();
        auto* effect = static_cast<T2dEffect*>(renderer->GetDefault2dEffect().get());
        effect->SetTexture(mBackground);
        renderer->DrawVertices(D3DPT_TRIANGLEFAN,
                               TVertexArray(TVertexArray::kFormatColor2d, mBackgroundQuad.data(), 4));
        effect->SetTexture(mPage);
        for (size_t q = 0; q < mQuads.size(); q += 4)
            renderer->DrawVertices(D3DPT_TRIANGLEFAN, TVertexArray(TVertexArray::kFormatColor2d, &mQuads[q], 4));
        renderer->End2d();
        renderer->EndDraw();
    }

    // The background, then windows of 16 x 16 from one page in a grid, each clipped to itself;
    // drawEach submits every window's quad on its own; scaled reduces the whole page into each.
    void WindowsFrame(int windows, bool drawEach, bool scaled)
    {
        TRenderer* renderer = TRenderer::Existing();
        if (!renderer->BeginDraw())
            return;
        renderer->Begin2d();
        auto* effect = static_cast<T2dEffect*>(renderer->GetDefault2dEffect().get());
        effect->SetTexture(mBackground);
        renderer->DrawVertices(D3DPT_TRIANGLEFAN,
                               TVertexArray(TVertexArray::kFormatColor2d, mBackgroundQuad.data(), 4));
        effect->SetTexture(mPage);
        const TRect screen(0, 0, kWidth, kHeight);
        for (int i = 0; i < windows; ++i) {
            const int x = (i % 40) * 25, y = (i / 40) * 30;
            renderer->PushViewport(screen);
            renderer->SetScreenOffset(TVec3(static_cast<float>(x), static_cast<float>(y), 0.0f));
            renderer->PushClipRect(TRect(x, y, x + kWindowSize, y + kWindowSize));
            TVertex2d* quad = scaled ? mScaledWindowQuad : mWindowQuads[i % kEntries];
            renderer->DrawVertices(D3DPT_TRIANGLEFAN, TVertexArray(TVertexArray::kFormatColor2d, quad, 4));
            if (drawEach)
                renderer->Flush();
            renderer->PopViewport();
            renderer->SetScreenOffset(TVec3());
            renderer->PopClipRect();
        }
        renderer->End2d();
        renderer->EndDraw();
    }

    // The background, then the quads on the page's texture, in two draws straight to the device.
    void SendFrame(const std::vector<TVertex2d>& quads, int count)
    {
        IDirect3DDevice9* device = TDx9View::CurrentDevice();
        device->BeginScene();
        device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
        device->SetTexture(0, mBackground->Get());
        device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, mBackgroundList.data(), sizeof(TVertex2d));
        device->SetTexture(0, mPage->Get());
        device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(count) * 2, quads.data(), sizeof(TVertex2d));
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
    }

    // The states the renderer leaves on the device are already there; the frame sends the two
    // textures and the two draws.
    void DirectFrame() { SendFrame(mQuadList, kQuads); }

    // The windows' floor: the background and the same windows' quads, where the windows put
    // them, sent straight to the device in one draw (the states as the renderer leaves them).
    void WindowsDirectFrame(int windows)
    {
        if (mWindowList.size() != static_cast<size_t>(windows) * 6) {
            mWindowList.clear();
            for (int i = 0; i < windows; ++i) {
                const float x = static_cast<float>((i % 40) * 25), y = static_cast<float>((i / 40) * 30);
                for (int corner : {0, 1, 2, 0, 2, 3}) {
                    TVertex2d vertex = mWindowQuads[i % kEntries][corner];
                    vertex.x += x;
                    vertex.y += y;
                    mWindowList.push_back(vertex);
                }
            }
        }
        SendFrame(mWindowList, windows);
    }

private:
    std::shared_ptr<TBenchTexture> mBackground;
    std::shared_ptr<TBenchTexture> mPage;
    std::vector<TVertex2d> mBackgroundQuad, mQuads, mBackgroundList, mQuadList, mWindowList;
    TVertex2d mScaledWindowQuad[4] = {};
    TVertex2d mWindowQuads[kEntries][4] = {};
};

TScene& Scene()
{
    static TScene scene;
    return scene;
}

void BM_RendererFrame(benchmark::State& state)
{
    TScene& scene = Scene();
    for (auto _ : state)
        scene.RendererFrame();
}
BENCHMARK(BM_RendererFrame)->Unit(benchmark::kMillisecond);

void BM_DeviceFrame(benchmark::State& state)
{
    TScene& scene = Scene();
    // One renderer frame first, so that the device holds the renderer's 2D states.
    scene.RendererFrame();
    for (auto _ : state)
        scene.DirectFrame();
}
BENCHMARK(BM_DeviceFrame)->Unit(benchmark::kMillisecond);

// Argument: the number of windows (0 is the plain screen).
// process_cpu_ms counts the draw workers too.
void WindowsFrames(benchmark::State& state, bool drawEach, bool scaled = false)
{
    TScene& scene = Scene();
    const double cpuBefore = WispBench::ProcessCpuSeconds();
    for (auto _ : state)
        scene.WindowsFrame(static_cast<int>(state.range(0)), drawEach, scaled);
    const double cpuSeconds = WispBench::ProcessCpuSeconds() - cpuBefore;
    state.counters["process_cpu_ms"] = cpuSeconds * 1000.0 / static_cast<double>(state.iterations());
}

void BM_WindowsFrame(benchmark::State& state)
{
    WindowsFrames(state, false);
}
BENCHMARK(BM_WindowsFrame)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_WindowsFrameDrawEach(benchmark::State& state)
{
    WindowsFrames(state, true);
}
BENCHMARK(BM_WindowsFrameDrawEach)->Arg(1000)->Unit(benchmark::kMillisecond);

// The windows frame and its floor in one loop, frame by frame, every thread's CPU counted: the
// renderer's cost for a window (its viewport, offset and clip, the batch) over the device's for
// the same pixels. The windows were first held to 1.5 times the plain screen: 1,000 windows of
// 16 x 16 add a third of the screen's pixels in rows of 16, which cost the device more than that
// limit leaves however little the renderer adds.
constexpr double kWindowsOverFloorLimit = 1.5;

void BM_WindowsFrameOverFloor(benchmark::State& state)
{
    TScene& scene = Scene();
    const int windows = static_cast<int>(state.range(0));
    scene.WindowsFrame(windows, false, false); // the renderer's states on the device
    double windowsCpu = 0.0, floorCpu = 0.0;
    for (auto _ : state) {
        const double start = WispBench::ProcessCpuSeconds();
        scene.WindowsFrame(windows, false, false);
        const double middle = WispBench::ProcessCpuSeconds();
        scene.WindowsDirectFrame(windows);
        floorCpu += WispBench::ProcessCpuSeconds() - middle;
        windowsCpu += middle - start;
    }
    const auto frames = static_cast<double>(state.iterations());
    state.counters["windows_cpu_ms"] = windowsCpu * 1000.0 / frames;
    state.counters["floor_cpu_ms"] = floorCpu * 1000.0 / frames;
    WispBench::CheckAtMost(state, "windows_over_floor", floorCpu > 0.0 ? windowsCpu / floorCpu : 0.0,
                           kWindowsOverFloorLimit);
}
BENCHMARK(BM_WindowsFrameOverFloor)->Arg(1000)->Iterations(300)->Unit(benchmark::kMillisecond);

void BM_WindowsFrameScaled(benchmark::State& state)
{
    WindowsFrames(state, false, true);
}
BENCHMARK(BM_WindowsFrameScaled)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
