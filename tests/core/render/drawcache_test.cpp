// The draw cache's batching, counted in the draws that reach the device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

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

// Feeds vertex arrays to the renderer's draw cache and checks which draws come out, in what order
// and with how many primitives. Triangles gather in a batch until it is full, a different kind of
// draw arrives or Flush is called. The first tests count recorded device calls; the last ones
// render a small picture through an atlas entry and compare the target's pixels with it. For
// those, the calls must run from BeginFrame through BeginDraw and Begin2d to End2d and EndDraw
// before the target is read.
class DrawCacheTest : public ::testing::Test {
protected:
    TRenderHarness mHarness{64, 48, true};
    TDrawCache& mCache = *mHarness.Renderer().GetData().mDrawCache;
    TRecordingDevice& mDevice = *mHarness.Recorder();

    // Wraps the vector's storage by pointer, so the vector must not be resized or destroyed while
    // the array is in use. The non-const reference also keeps temporaries from being passed.
    static TVertexArray List(std::vector<TVertex2d>& vertices)
    {
        return {TVertexArray::kFormatColor2d, vertices.data(), static_cast<int32_t>(vertices.size())};
    }
};

TEST_F(DrawCacheTest, BatchLimitsFollowTheVertexFormat)
{
    // Pairs of vertex format and batch limit. Formats 1 and 2 share a limit, and the tests below
    // rely on the 19114 of kFormatColor2d.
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
    // The batch holds 19110 + 3 = 19113 vertices, and three more would make 19116, over the limit
    // of 19114. The cache must draw the 19113 first, which is 6371 triangles, and keep the new
    // triangle for the next batch.
    mCache.Add(D3DPT_TRIANGLELIST, List(one));
    ASSERT_EQ(mDevice.Count("DrawPrimitiveUP"), 1);
    EXPECT_EQ(mDevice.Of("DrawPrimitiveUP")[0].mB, 6371u);
    mCache.Flush();
    EXPECT_EQ(mDevice.Of("DrawPrimitiveUP")[1].mB, 1u);
}

TEST_F(DrawCacheTest, ArrayLargerThanABatchIsDrawnNotDropped)
{
    // 30000 vertices exceed the limit of 19114 and can never fit in a batch, so they go out at
    // once as a single draw of 10000 triangles with nothing left pending.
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
    // The quad arrives as a fan but is drawn as a list of two triangles, which lets it share a
    // batch with others. It must come out before the strip to keep the drawing order; the strip's
    // five vertices make four lines.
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
    // The first indexed list cannot join the plain triangles already waiting, so it pushes them
    // out before it is stored.
    EXPECT_EQ(mDevice.Count("DrawPrimitiveUP"), 1);
    mCache.AddIndexed(List(four), D3DPT_TRIANGLELIST, indices, 6);
    mCache.Flush();
    const auto draws = mDevice.Of("DrawIndexedPrimitiveUP");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].mB, 4u);
    // Both lists use indices 0 to 3, but the second one's vertices lie behind the first four in
    // the shared batch. Its indices are therefore raised by 4, so that 0, 2, 3 becomes 4, 6, 7.
    // Together they make four triangles.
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
    // A cache built directly, without InitBuffer, has nowhere to put vertices. Two adds and a
    // flush must draw nothing and log a single line between them, so that a missing call does not
    // flood the log.
    TDrawCache fresh(renderer.GetImpl());
    std::vector<TVertex2d> one(3);
    TLogCapture log;
    fresh.Add(D3DPT_TRIANGLELIST, List(one));
    fresh.Add(D3DPT_TRIANGLELIST, List(one));
    fresh.Flush();
    EXPECT_EQ(mDevice.Count("DrawPrimitiveUP"), 0);
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(log.Contains("initcache"));

    // The same object must work once its state is set and its buffer is made; the earlier dropped
    // draws do not come back, so one draw is expected.
    fresh.SetState(TVertexArray::kFormatColor2d);
    fresh.InitBuffer();
    EXPECT_EQ(fresh.GetBatchLimit(), 19114);
    fresh.Add(D3DPT_TRIANGLELIST, List(one));
    fresh.Flush();
    EXPECT_EQ(mDevice.Count("DrawPrimitiveUP"), 1);
}

// A 4 x 2 picture whose every pixel has its own colour, so that any turn or mirror shows.
constexpr int32_t kPictureWidth = 4;
constexpr int32_t kPictureHeight = 2;
// Indexed by row, then column, in the same ARGB layout as the texture's pixels, so values can be
// copied and compared directly.
constexpr uint32_t kPictureColours[kPictureHeight][kPictureWidth] = {
    {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u}, {0xFF00FFFFu, 0xFFFF00FFu, 0xFF808080u, 0xFFFFFFFFu}};

// Returns null if the texture cannot be created or locked, so callers assert on the result before
// using it.
std::shared_ptr<TTexture> MakePicture()
{
    std::shared_ptr<TTexture> image = TSurfaceTexture::CreateBlank(true, kPictureWidth, kPictureHeight, 0, true);
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;
    if (image == nullptr || !image->Lock(&pixels, &pitch, TTextureData::kLockReadWrite))
        return nullptr;
    // The pitch steps a uint32_t pointer, so it counts pixels and not bytes. It may be larger than
    // the width, which is why rows are addressed through it.
    for (int32_t y = 0; y < kPictureHeight; ++y)
        for (int32_t x = 0; x < kPictureWidth; ++x)
            pixels[y * pitch + x] = kPictureColours[y][x];
    image->Unlock();
    return image;
}

// The picture packed as an entry at (3, 2) of an 8 x 8 page whose other pixels are `around`,
// upright or turned as the packer turns pictures.
std::shared_ptr<TTexture> PackPicture(const std::shared_ptr<TTexture>& image, bool rotated, uint32_t around)
{
    std::shared_ptr<TTexture> page = TSurfaceTexture::CreateBlank(true, 8, 8, 0, true);
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;
    if (page == nullptr || !page->Lock(&pixels, &pitch, TTextureData::kLockReadWrite))
        return nullptr;
    for (int32_t y = 0; y < 8; ++y)
        std::fill_n(pixels + y * pitch, 8, around);
    page->Unlock();
    const TRect source(0, 0, kPictureWidth, kPictureHeight);
    // A turned picture swaps width and height: upright it fills (3, 2) to (7, 4), turned it fills
    // (3, 2) to (5, 6). The off-corner position makes a lost page offset show up in the pixels.
    const TRect placed = rotated ? TRect(3, 2, 3 + kPictureHeight, 2 + kPictureWidth)
                                 : TRect(3, 2, 3 + kPictureWidth, 2 + kPictureHeight);
    if (rotated)
        CopyPixelsRotated(placed, source, page, image);
    else
        image->CopyTo(placed.left, placed.top, &source, page);
    // The entry is a view of the page: it gets the rectangle, the turned flag and the page itself.
    // The flag must match the way the pixels were copied above, or the picture would be read in
    // the wrong direction.
    return TProxyTexture::Create(placed, "entry", rotated, page);
}

// The batch maps an entry's 0..1 coordinates into its page, also for an entry the packer laid
// turned in the page: the quad shows the image upright either way.
TEST_F(DrawCacheTest, AtlasEntryQuadShowsTheImageUpright)
{
    std::shared_ptr<TTexture> image = MakePicture();
    ASSERT_NE(image, nullptr);
    // The texture, filter and address setters are used through TBasicEffect, so the test stops
    // here if the default effect is of another type.
    auto* effect = dynamic_cast<TBasicEffect*>(mHarness.Renderer().GetDefault2dEffect().get());
    ASSERT_NE(effect, nullptr);

    for (const bool rotated : {false, true}) {
        SCOPED_TRACE(rotated ? "turned in the page" : "upright in the page");
        std::shared_ptr<TTexture> entry = PackPicture(image, rotated, 0);
        ASSERT_NE(entry, nullptr);

        TDx9View::Instance()->BeginFrame();
        ASSERT_TRUE(mHarness.Renderer().BeginDraw());
        ASSERT_TRUE(mHarness.Renderer().Begin2d());
        effect->SetTexture(entry);
        // The quad is as large as the picture and starts at the target's corner, so one texel
        // falls on one pixel and target pixel (x, y) must equal kPictureColours[y][x].
        std::vector<TVertex2d> quad = Quad2d(0, 0, kPictureWidth, kPictureHeight, 0xFFFFFFFFu);
        mHarness.Renderer().DrawVertices(D3DPT_TRIANGLEFAN, List(quad));
        effect->SetTexture(nullptr);
        mHarness.Renderer().End2d();
        mHarness.Renderer().EndDraw();

        const std::vector<uint32_t> target = mHarness.ReadTarget();
        for (int32_t y = 0; y < kPictureHeight; ++y)
            for (int32_t x = 0; x < kPictureWidth; ++x)
                EXPECT_EQ(target[static_cast<size_t>(y * mHarness.Width() + x)], kPictureColours[y][x])
                    << x << "," << y;
    }
}

// Coordinates past an entry's edges are addressed on its picture alone, as on a texture of its
// own (the padlock drawn about the click, the scrolling sky): mapped into the page they would
// show the page's other pictures, here red all round the entry.
TEST_F(DrawCacheTest, AtlasEntryAddressedPastItsEdgesShowsOnlyItsPicture)
{
    struct TAddressing {
        const char* name;
        int32_t mode;
        // Gives the texel expected for index i on an axis of n texels, where i may lie outside 0
        // to n - 1. For n = 4 and i = -1, clamp gives 0 and wrap gives 3. The wrap formula adds n
        // because % keeps the sign of a negative number in C++.
        int32_t (*texel)(int32_t i, int32_t n);
    };
    const TAddressing addressings[] = {
        {"clamp", 0, [](int32_t i, int32_t n) { return std::clamp(i, 0, n - 1); }},
        {"wrap", 1, [](int32_t i, int32_t n) { return (i % n + n) % n; }},
        {"mirror", 2,
         [](int32_t i, int32_t n) {
             // Mirroring repeats every 2n texels, with the second half running backwards. For n =
             // 4, i = 4 gives m = 4 and texel 3, while i = -1 gives m = 7 and texel 0, so the edge
             // texel appears twice in a row.
             const int32_t m = (i % (2 * n) + 2 * n) % (2 * n);
             return m < n ? m : 2 * n - 1 - m;
         }},
    };
    std::shared_ptr<TTexture> image = MakePicture();
    ASSERT_NE(image, nullptr);
    auto* effect = dynamic_cast<TBasicEffect*>(mHarness.Renderer().GetDefault2dEffect().get());
    ASSERT_NE(effect, nullptr);
    // Pixels are compared for exact equality below, so a filter that mixes neighbouring texels
    // would make them fail. The filter and address modes are set back at the end because the
    // effect belongs to the renderer.
    effect->SetFilter(0);

    for (const bool rotated : {false, true}) {
        std::shared_ptr<TTexture> entry = PackPicture(image, rotated, 0xFFFF0000u);
        ASSERT_NE(entry, nullptr);
        for (const TAddressing& addressing : addressings) {
            SCOPED_TRACE(::testing::Message() << addressing.name << (rotated ? ", turned in the page" : ""));
            // Three pictures across and down, one texel a pixel: coordinates -1 .. 2.
            std::vector<TVertex2d> quad = Quad2d(0, 0, 3 * kPictureWidth, 3 * kPictureHeight, 0xFFFFFFFFu);
            for (TVertex2d& v : quad) {
                // Stretches 0..1 to -1..2: u = 0 becomes -1 and u = 1 becomes 2, which leaves the
                // picture itself in the middle third of the quad.
                v.u = 3.0f * v.u - 1.0f;
                v.v = 3.0f * v.v - 1.0f;
            }
            TDx9View::Instance()->BeginFrame();
            ASSERT_TRUE(mHarness.Renderer().BeginDraw());
            ASSERT_TRUE(mHarness.Renderer().Begin2d());
            effect->SetTexture(entry);
            effect->SetAddress(addressing.mode, addressing.mode);
            mHarness.Renderer().DrawVertices(D3DPT_TRIANGLEFAN, List(quad));
            effect->SetTexture(nullptr);
            mHarness.Renderer().End2d();
            mHarness.Renderer().EndDraw();

            const std::vector<uint32_t> target = mHarness.ReadTarget();
            // Stops after five wrong pixels in a case, so that a broken mapping does not report
            // the whole 12 x 6 area.
            int failures = 0;
            for (int32_t y = 0; y < 3 * kPictureHeight && failures < 5; ++y)
                for (int32_t x = 0; x < 3 * kPictureWidth && failures < 5; ++x) {
                    // The quad begins one picture before the entry's origin, so a picture's size
                    // is taken off first. Columns 0 to 11 become texels -4 to 7 and rows 0 to 5
                    // become -2 to 3, which the addressing rule then brings back into the picture.
                    const uint32_t expected = kPictureColours[addressing.texel(y - kPictureHeight, kPictureHeight)]
                                                             [addressing.texel(x - kPictureWidth, kPictureWidth)];
                    const uint32_t actual = target[static_cast<size_t>(y * mHarness.Width() + x)];
                    if (actual != expected) {
                        ADD_FAILURE() << "pixel (" << x << ", " << y << ") " << std::hex << actual << " expected "
                                      << expected;
                        ++failures;
                    }
                }
        }
    }
    effect->SetAddress(0, 0);
    effect->SetFilter(1);
}

} // namespace
