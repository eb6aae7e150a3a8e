// Large draws and clears shared among the device's worker threads give exactly the pixels of
// one thread; the worker pool runs every band once (also run under ThreadSanitizer).
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9_testhooks.h"
#include "platform/d3d9/raster_pool.h"
#include "tests/support/rastersupport.h"

using namespace WispTest;

namespace {

TEST(RasterThreadTest, PoolRunsEveryBandOnce)
{
    D3D9Soft::TRasterPool pool(3);
    EXPECT_EQ(pool.Threads(), 4);
    for (int bands : {0, 1, 2, 4, 7, 40}) {
        std::vector<std::atomic<int>> runs(static_cast<size_t>(bands));
        for (int repeat = 0; repeat < 20; ++repeat)
            pool.Run(bands, [&](int band) { ++runs[static_cast<size_t>(band)]; });
        for (int band = 0; band < bands; ++band)
            EXPECT_EQ(runs[static_cast<size_t>(band)].load(), 20) << bands << " bands, band " << band;
    }
}

// Bands split rows, so what matters is how geometry, depth and the clip rectangle meet them;
// the states that change those (and one fast path) stand for the whole table.
bool SharesRowsDifferently(const TRasterState& state)
{
    const std::string name = state.name;
    return name == "OverLinearClamp" || name == "OverLinearMirrorDepth" || name == "AddOneOneDepthNoWrite" ||
        name == "Scissor" || name == "DiffuseOnlyDepth";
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

TEST(RasterThreadTest, SharedClearsFillEveryRowOfTheirRectangles)
{
    TDevice device(700, 500);
    WispD3D9SetDeviceDrawThreads(device.Get(), 4);
    const D3DRECT rects[] = {{0, 0, 700, 500}, {13, 7, 611, 499}};
    ASSERT_EQ(device->Clear(1, &rects[0], D3DCLEAR_TARGET, 0xFF112233, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->Clear(1, &rects[1], D3DCLEAR_TARGET, 0x80445566, 1.0f, 0), D3D_OK);
    ExpectFrameOf(device,
                  [](int x, int y) { return x >= 13 && x < 611 && y >= 7 && y < 499 ? 0x80445566u : 0xFF112233u; });
}

} // namespace
