// The device's faster drawing paths (block pipeline and fused fast paths) against its
// one-pixel-at-a-time reference path: every state of the table under every affine geometry of
// the table must give identical frames, perspective geometry frames within a stated tolerance.
// Also the solid fills at every alignment.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/d3d9/raster_fill.h"
#include "tests/support/rastersupport.h"

using namespace WispTest;

namespace {

// Perspective pixels step affinely between exact values every few pixels, within 1/16 texel and
// half a colour unit of the exact ones. On the smooth texture that is kSmoothSlope / 16 units
// from the coordinates, plus one for the colour and one for each rounding after (modulate,
// blend).
constexpr int kPerspectiveTolerance = kSmoothSlope / 16 + 3;

TEST(PipelineTest, EveryStateAndGeometryDrawsTheReferencePixels)
{
    for (const bool powerOfTwo : {false, true}) {
        for (const TRasterState& state : RasterStates()) {
            for (const TRasterGeometry& geometry : RasterGeometries()) {
                SCOPED_TRACE(testing::Message()
                             << state.name << " / " << geometry.name << (powerOfTwo ? " / 16x16" : " / 16x12"));
                // A coordinate within the bound can still cross a texel edge or an alpha
                // threshold; those states are held exact on affine geometry and across threads.
                if (geometry.perspective && state.thresholds)
                    continue;
                TRasterRun run;
                run.powerOfTwo = powerOfTwo;
                run.smooth = geometry.perspective;
                const std::vector<uint32_t> fast = RenderRaster(state, geometry, run);
                run.reference = true;
                const std::vector<uint32_t> reference = RenderRaster(state, geometry, run);
                if (geometry.perspective)
                    ExpectClosePixels(fast, reference, run.width, kPerspectiveTolerance);
                else
                    ExpectSamePixels(fast, reference, run.width);
            }
        }
    }
}

// A texture whose every texel is opaque lets normal blending under an opaque diffuse copy its
// samples; the frames must stay those of the reference path, which blends every pixel.
TEST(PipelineTest, OpaqueTexturesDrawTheReferencePixels)
{
    for (const TRasterState& state : RasterStates()) {
        for (const TRasterGeometry& geometry : RasterGeometries()) {
            if (geometry.perspective)
                continue;
            SCOPED_TRACE(testing::Message() << state.name << " / " << geometry.name);
            TRasterRun run;
            run.opaque = true;
            const std::vector<uint32_t> fast = RenderRaster(state, geometry, run);
            run.reference = true;
            ExpectSamePixels(fast, RenderRaster(state, geometry, run), run.width);
        }
    }
}

// Fills every count up to a few blocks from every alignment, and touch nothing around them.
TEST(PipelineTest, FillsSetExactlyTheirWordsAtEveryAlignment)
{
    constexpr uint32_t kGuard = 0xDEADBEEFu;
    const uint32_t values[] = {0x12345678u, 0u, 0xFFFFFFFFu, 0x80808080u, 0xFF000001u};
    for (const uint32_t value : values) {
        for (size_t offset = 0; offset < 4; ++offset) {
            for (size_t count : {size_t(0), size_t(1), size_t(3), size_t(4), size_t(5), size_t(15), size_t(16),
                                 size_t(17), size_t(63), size_t(64), size_t(65), size_t(1001)}) {
                SCOPED_TRACE(testing::Message() << std::hex << value << std::dec << " at " << offset << " x " << count);
                alignas(16) static uint32_t words[1100];
                std::fill(std::begin(words), std::end(words), kGuard);
                D3D9Soft::FillWords(words + offset + 4, count, value);
                for (size_t i = 0; i < std::size(words); ++i) {
                    const bool inside = i >= offset + 4 && i < offset + 4 + count;
                    ASSERT_EQ(words[i], inside ? value : kGuard) << "word " << i;
                }
            }
        }
    }
}

TEST(PipelineTest, DepthFillsKeepTheValueBitForBit)
{
    for (const float z : {0.0f, -0.0f, 1.0f, 0.25f, 0.1f}) {
        float depth[37];
        std::fill(std::begin(depth), std::end(depth), 7.0f);
        D3D9Soft::FillDepthRect(depth, 37, 3, 0, 31, 1, z);
        for (int i = 0; i < 37; ++i) {
            const float expected = i >= 3 && i < 31 ? z : 7.0f;
            EXPECT_EQ(std::memcmp(&depth[i], &expected, sizeof(float)), 0) << "z " << z << " at " << i;
        }
    }
}

} // namespace
