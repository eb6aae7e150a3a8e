// Large draws shared among the device's worker threads give exactly the pixels of one thread;
// the worker pool runs every band once (also run under ThreadSanitizer).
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

} // namespace
