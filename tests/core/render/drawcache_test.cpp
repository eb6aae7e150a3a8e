// The draw cache's batching, counted in the draws that reach the device.
#include <gtest/gtest.h>

#include "core/render/tdrawcache.h"
#include "core/render/tdx9view.h"
#include "core/render/teffect.h"
#include "core/render/tproxytexture.h"
#include "core/render/trendererdata.h"
#include "core/render/tsurfacetexture.h"
#include "core/render/ttextureatlas.h"
#include "tests/support/filesupport.h"
#include "tests/support/logsupport.h"
#include "tests/support/rendersupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

class DrawCacheTest : public ::testing::Test {
protected:
    TRenderHarness mHarness{64, 48, true};
    TDrawCache& mCache = *mHarness.Renderer().GetData().mDrawCache;
    TRecordingDevice& mDevice = *mHarness.Recorder();

    static TVertexArray List(std::vector<TVertex2d>& vertices)
    {
        return {TVertexArray::kFormatColor2d, vertices.data(), static_cast<int32_t>(vertices.size())};
    }
};

TEST_F(DrawCacheTest, BatchLimitsFollowTheVertexFormat)
{
    const std::pair<int32_t, int32_t> limits[] = {{0, 14336}, {1, 19114}, {2, 19114}, {3, 16384}};
    for (const auto& [format, limit] : limits) {
        mCache.SetState(format);
        EXPECT_EQ(mCache.GetBatchLimit(), limit) << format;
    }
}

TEST_F(DrawCacheTest, FullBatchFlushesBeforeTheNextTriangle)
{
    std::vector<TVertex2d> many(19110);
    std::vector<TVertex2d> one(3);
    mCache.Add(D3DPT_TRIANGLELIST, List(many));
    mCache.Add(D3DPT_TRIANGLELIST, List(one));
    EXPECT_EQ(mDevice.Count("DrawPrimitiveUP"), 0);
    mCache.Add(D3DPT_TRIANGLELIST, List(one));
    ASSERT_EQ(mDevice.Count("DrawPrimitiveUP"), 1);
    EXPECT_EQ(mDevice.Of("DrawPrimitiveUP")[0].mB, 6371u);
    mCache.Flush();
    EXPECT_EQ(mDevice.Of("DrawPrimitiveUP")[1].mB, 1u);
}

TEST_F(DrawCacheTest, ArrayLargerThanABatchIsDrawnNotDropped)
{
    std::vector<TVertex2d> huge(30000);
    mCache.Add(D3DPT_TRIANGLELIST, List(huge));
    const auto draws = mDevice.Of("DrawPrimitiveUP");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].mB, 10000u);
    EXPECT_FALSE(mCache.HasPending());
}

TEST_F(DrawCacheTest, LineStripFlushesPendingQuadsAndIsDrawnAtOnce)
{
    std::vector<TVertex2d> quad = Quad2d(0, 0, 4, 4, 0xFFFFFFFFu);
    std::vector<TVertex2d> strip(5);
    mCache.Add(D3DPT_TRIANGLEFAN, List(quad));
    mCache.Add(D3DPT_LINESTRIP, List(strip));
    const auto draws = mDevice.Of("DrawPrimitiveUP");
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].mA, static_cast<DWORD>(D3DPT_TRIANGLELIST));
    EXPECT_EQ(draws[0].mB, 2u);
    EXPECT_EQ(draws[1].mA, static_cast<DWORD>(D3DPT_LINESTRIP));
    EXPECT_EQ(draws[1].mB, 4u);
}

TEST_F(DrawCacheTest, IndexedListsShareADrawWithOffsetIndices)
{
    std::vector<TVertex2d> quad = Quad2d(0, 0, 4, 4, 0xFFFFFFFFu);
    std::vector<TVertex2d> four(4);
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    mCache.Add(D3DPT_TRIANGLEFAN, List(quad));
    mCache.AddIndexed(List(four), D3DPT_TRIANGLELIST, indices, 6);
    EXPECT_EQ(mDevice.Count("DrawPrimitiveUP"), 1);
    mCache.AddIndexed(List(four), D3DPT_TRIANGLELIST, indices, 6);
    mCache.Flush();
    const auto draws = mDevice.Of("DrawIndexedPrimitiveUP");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].mB, 4u);
    const std::vector<uint16_t> expected{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    EXPECT_EQ(mDevice.mLastIndices, expected);
}

TEST_F(DrawCacheTest, FlushOfAnEmptyCacheDrawsNothing)
{
    mCache.Flush();
    mCache.Flush();
    EXPECT_EQ(mDevice.Count("DrawPrimitiveUP") + mDevice.Count("DrawIndexedPrimitiveUP"), 0);
}

TEST_F(DrawCacheTest, DrawsBeforeInitCacheAreDroppedWithOneLogLine)
{
    TRenderer& renderer = mHarness.Renderer();
    TDrawCache fresh(renderer.GetImpl());
    std::vector<TVertex2d> one(3);
    TLogCapture log;
    fresh.Add(D3DPT_TRIANGLELIST, List(one));
    fresh.Add(D3DPT_TRIANGLELIST, List(one));
    fresh.Flush();
    EXPECT_EQ(mDevice.Count("DrawPrimitiveUP"), 0);
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(log.Contains("initcache"));

    fresh.SetState(TVertexArray::kFormatColor2d);
    fresh.InitBuffer();
    EXPECT_EQ(fresh.GetBatchLimit(), 19114);
    fresh.Add(D3DPT_TRIANGLELIST, List(one));
    fresh.Flush();
    EXPECT_EQ(mDevice.Count("DrawPrimitiveUP"), 1);
}

// The batch maps an entry's 0..1 coordinates into its page, also for an entry the packer laid
// turned in the page: the quad shows the image upright either way.
TEST_F(DrawCacheTest, AtlasEntryQuadShowsTheImageUpright)
{
    constexpr int32_t kWidth = 4;
    constexpr int32_t kHeight = 2;
    std::shared_ptr<TTexture> image = TSurfaceTexture::CreateBlank(true, kWidth, kHeight, 0, true);
    ASSERT_NE(image, nullptr);
    // Every pixel its own colour, so that any turn or mirror shows.
    const uint32_t colours[kHeight][kWidth] = {{0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u},
                                               {0xFF00FFFFu, 0xFFFF00FFu, 0xFF808080u, 0xFFFFFFFFu}};
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;
    ASSERT_TRUE(image->Lock(&pixels, &pitch, TTextureData::kLockReadWrite));
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            pixels[y * pitch + x] = colours[y][x];
    image->Unlock();
    const TRect source(0, 0, kWidth, kHeight);
    auto* effect = dynamic_cast<TBasicEffect*>(mHarness.Renderer().GetDefault2dEffect().get());
    ASSERT_NE(effect, nullptr);

    for (const bool rotated : {false, true}) {
        SCOPED_TRACE(rotated ? "turned in the page" : "upright in the page");
        std::shared_ptr<TTexture> page = TSurfaceTexture::CreateBlank(true, 8, 8, 0, true);
        ASSERT_NE(page, nullptr);
        page->Clear();
        const TRect placed = rotated ? TRect(3, 2, 3 + kHeight, 2 + kWidth) : TRect(3, 2, 3 + kWidth, 2 + kHeight);
        if (rotated)
            CopyPixelsRotated(placed, source, page, image);
        else
            image->CopyTo(placed.left, placed.top, &source, page);
        std::shared_ptr<TTexture> entry = TProxyTexture::Create(placed, "entry", rotated, page);
        ASSERT_NE(entry, nullptr);

        TDx9View::Instance()->BeginFrame();
        ASSERT_TRUE(mHarness.Renderer().BeginDraw());
        ASSERT_TRUE(mHarness.Renderer().Begin2d());
        effect->SetTexture(entry);
        std::vector<TVertex2d> quad = Quad2d(0, 0, kWidth, kHeight, 0xFFFFFFFFu);
        mHarness.Renderer().DrawVertices(D3DPT_TRIANGLEFAN, List(quad));
        effect->SetTexture(nullptr);
        mHarness.Renderer().End2d();
        mHarness.Renderer().EndDraw();

        const std::vector<uint32_t> target = mHarness.ReadTarget();
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                EXPECT_EQ(target[static_cast<size_t>(y * mHarness.Width() + x)], colours[y][x]) << x << "," << y;
    }
}

} // namespace
