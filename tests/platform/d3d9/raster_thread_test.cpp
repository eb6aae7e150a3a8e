// Large draws shared among the device's worker threads give exactly the pixels of one thread;
// the worker pool runs every band once (also run under ThreadSanitizer).
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9_testhooks.h"
#include "platform/d3d9/raster_pool.h"
#include "tests/support/rastersupport.h"
#include "tests/support/threadsupport.h"

using namespace WispTest;

namespace {

// Inside a scene the workers wait for the next job awake, outside it they sleep; a scene may end
// while they wait, and the pool may go while they do.
TEST(RasterThreadTest, PoolRunsEveryBandOnce)
{
    for (const bool inScene : {false, true}) {
        D3D9Soft::TRasterPool pool(3);
        pool.SetInScene(inScene);
        EXPECT_EQ(pool.Threads(), 4);
        for (int bands : {0, 1, 2, 4, 7, 40}) {
            std::vector<std::atomic<int>> runs(static_cast<size_t>(bands));
            for (int repeat = 0; repeat < 20; ++repeat) {
                pool.Run(bands, [&](int band) { ++runs[static_cast<size_t>(band)]; });
                if (inScene && repeat == 10)
                    pool.SetInScene(false);
                if (inScene && repeat == 12)
                    pool.SetInScene(true);
            }
            for (int band = 0; band < bands; ++band)
                EXPECT_EQ(runs[static_cast<size_t>(band)].load(), 20)
                    << bands << " bands, band " << band << (inScene ? " in a scene" : "");
        }
    }
}

// A process held to fewer cores than the machine has gets workers for those cores only.
TEST(RasterThreadTest, WorkersFollowTheCoresTheProcessMayUse)
{
    for (int cores = 1; cores <= 3; ++cores) {
        const TProcessorPin pin(cores);
        if (!pin.IsPinned())
            break;
        EXPECT_EQ(D3D9Soft::TRasterPool::HardwareWorkers(), cores - 1) << cores << " cores";
    }
}

// Bands split rows, so what matters is how geometry, depth and the clip rectangle meet them;
// the states that change those (and one fast path) stand for the whole table.
bool SharesRowsDifferently(const TRasterState& state)
{
    const std::string name = state.name;
    return name == "OverLinearClamp" || name == "OverLinearMirrorDepth" || name == "AddOneOneDepthNoWrite" ||
        name == "Scissor" || name == "DiffuseOnlyDepth" || name == "AlphaLess255DepthEqual";
}

TEST(RasterThreadTest, SharedDrawsGiveTheSinglePixels)
{
    for (const TRasterState& state : RasterStates()) {
        if (!SharesRowsDifferently(state))
            continue;
        for (const TRasterGeometry& geometry : RasterGeometries()) {
            SCOPED_TRACE(testing::Message() << state.name << " / " << geometry.name);
            TRasterRun run;
            run.width = 384;
            run.height = 288;
            const std::vector<uint32_t> single = RenderRaster(state, geometry, run);
            run.threads = 4;
            ExpectSamePixels(RenderRaster(state, geometry, run), single, run.width);
        }
    }
}

// A frame's clear waits for its first draw; a shared draw that does not cover the target writes
// the clear band by band before its primitives. Every pixel the geometry leaves must hold the
// clear, every other one the geometry over it, as on one thread; a viewport short of the target
// leaves the clear to be written whole first. The geometries reach the rows unevenly, so the
// bands differ in height.
TEST(RasterThreadTest, SharedDrawsWriteTheWaitingClearOfTheirRows)
{
    struct TView {
        const char* name;
        bool whole;
    };
    for (const TView view : {TView{"WholeTarget", true}, TView{"Viewport", false}}) {
        for (const TRasterGeometry& geometry : RasterGeometries()) {
            if (geometry.perspective)
                continue;
            SCOPED_TRACE(testing::Message() << view.name << " / " << geometry.name);
            constexpr UINT kWidth = 384, kHeight = 288;
            auto render = [&](unsigned threads) {
                TDevice device(kWidth, kHeight);
                WispD3D9SetDeviceDrawThreads(device.Get(), threads);
                WispD3D9ShareDrawsOfAnyWork(device.Get(), true);
                IDirect3DTexture9* texture = device.MakeTexture(16, 12, NoisePixels(16 * 12, 2, false));
                device.BeginFrame(0xFF3060A0);
                if (!view.whole) {
                    const D3DVIEWPORT9 inner{8, 6, kWidth - 16, kHeight - 12, 0.0f, 1.0f};
                    device->SetViewport(&inner);
                }
                device.SetTextureModulate(texture);
                device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
                device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
                device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
                geometry.draw(device);
                device.EndFrame();
                device->SetTexture(0, nullptr);
                texture->Release();
                return device.ReadTarget();
            };
            const std::vector<uint32_t> single = render(1);
            ExpectSamePixels(render(4), single, kWidth);
        }
    }
}

} // namespace
