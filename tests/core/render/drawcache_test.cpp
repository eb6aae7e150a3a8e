// The draw cache's batching, counted in the draws that reach the device.
#include <gtest/gtest.h>

#include "core/render/tdrawcache.h"
#include "core/render/trendererdata.h"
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

} // namespace
