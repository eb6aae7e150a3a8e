// Device data of textures on the software device: creation, uploads, locks with render-target
// read-back, copies, and what survives a device reset.
#include <vector>

#include <gtest/gtest.h>

#include "core/render/ttexturedata.h"
#include "tests/support/rendersupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Checks TDx9TextureData by writing pixels through SetPixels, UpdateRect or CopyTo and comparing
// whole surfaces read back with ReadAll, so a stray write fails a test just as a missing one does.
// Ramp supplies the source pixels, each with its own value. The harness is a fixture member, so it
// exists before the textures local to a test body and outlives them. Where a test sets flags, it
// does so before Create.
class TextureDataTest : public ::testing::Test {
protected:
    // The whole surface read through a read-only lock.
    static std::vector<uint32_t> ReadAll(TTextureData& data)
    {
        uint32_t* pixels = nullptr;
        int32_t pitch = 0;
        std::vector<uint32_t> result;
        // A refused lock gives an empty vector, which matches no expected surface here, so the
        // failure shows in the caller's comparison.
        if (!data.Lock(&pixels, &pitch, TTextureData::kLockReadOnly))
            return result;
        // The pitch counts pixels, not bytes, as it is added to a uint32_t pointer. Only the
        // surface's width is taken from each row, so padding at a row's end never reaches the
        // result.
        for (int32_t y = 0; y < data.GetSurfaceHeight(); ++y)
            result.insert(result.end(), pixels + y * pitch, pixels + y * pitch + data.GetSurfaceWidth());
        data.Unlock();
        return result;
    }

    // Consecutive values make a shifted or swapped pixel visible: Ramp(3, 0x10) gives 0x10, 0x11,
    // 0x12.
    static std::vector<uint32_t> Ramp(size_t count, uint32_t start)
    {
        std::vector<uint32_t> pixels(count);
        for (size_t i = 0; i < count; ++i)
            pixels[i] = start + static_cast<uint32_t>(i);
        return pixels;
    }

    TRenderHarness mHarness{16, 16};
};

TEST_F(TextureDataTest, CreateKeepsOddSizesAndClears)
{
    TDx9TextureData data;
    ASSERT_TRUE(data.Create(300, 200, true));
    EXPECT_EQ(data.GetSurfaceWidth(), 300);
    EXPECT_EQ(data.GetSurfaceHeight(), 200);
    // Neither side is a power of two, so a size rounded up to 512 x 256 would fail here, as would
    // any pixel not zero.
    EXPECT_EQ(ReadAll(data), std::vector<uint32_t>(300 * 200, 0));

    TDx9TextureData refused;
    EXPECT_FALSE(refused.Create(0, 4, false));
    EXPECT_FALSE(refused.IsCreated());
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;
    EXPECT_FALSE(refused.Lock(&pixels, &pitch, TTextureData::kLockReadOnly));
    EXPECT_FALSE(refused.SetPixels(1, 1, Ramp(1, 0).data()));
}

TEST_F(TextureDataTest, UpdateRectStaysInsideLogicalSize)
{
    struct TCase {
        int32_t x, y, w, h;
        bool accepted;
    };
    // The surface is 4 x 3. The second case fills it exactly; {3, 2, 1, 2} would need rows 2 and
    // 3, one past the bottom. Empty rectangles are refused too.
    const std::vector<TCase> cases = {
        {1, 1, 2, 2, true},  {0, 0, 4, 3, true},  {0, 0, 5, 1, false}, {-1, 0, 1, 1, false},
        {3, 2, 1, 2, false}, {0, 0, 0, 1, false}, {2, 0, 1, 0, false},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(testing::Message() << test.x << "," << test.y << " " << test.w << "x" << test.h);
        // A new surface for each case keeps accepted pixels from showing up in the next
        // comparison.
        TDx9TextureData data;
        ASSERT_TRUE(data.Create(4, 3, true));
        const std::vector<uint32_t> source = Ramp(static_cast<size_t>(test.w * test.h), 0xFF000001);
        EXPECT_EQ(data.UpdateRect(test.x, test.y, test.w, test.h, source.data()), test.accepted);
        // Stays all zero for a refused rectangle, which must not be clipped and written in part.
        // For {1, 1, 2, 2}, source pixel 3 lands at index (1 + 1) * 4 + 1 + 1 = 10.
        std::vector<uint32_t> expected(12, 0);
        if (test.accepted) {
            for (int32_t y = 0; y < test.h; ++y) {
                for (int32_t x = 0; x < test.w; ++x)
                    expected[static_cast<size_t>((test.y + y) * 4 + test.x + x)] =
                        source[static_cast<size_t>(y * test.w + x)];
            }
        }
        EXPECT_EQ(ReadAll(data), expected);
    }
}

TEST_F(TextureDataTest, RenderTargetLockReadsBackAndWritesBack)
{
    TDx9TextureData target;
    target.SetFlags(TTextureData::kRenderTarget);
    ASSERT_TRUE(target.Create(3, 2, true));
    const std::vector<uint32_t> pixels = Ramp(6, 0x80000010);
    ASSERT_TRUE(target.SetPixels(3, 2, pixels.data()));
    EXPECT_EQ(ReadAll(target), pixels);

    // A read-only lock changes nothing when its pixels are written.
    uint32_t* locked = nullptr;
    int32_t pitch = 0;
    ASSERT_TRUE(target.Lock(&locked, &pitch, TTextureData::kLockReadOnly));
    // Row 1, column 2 of a surface 3 wide is pixel 1 * 3 + 2 = 5.
    EXPECT_EQ(locked[pitch + 2], pixels[5]);
    locked[0] = 0x12345678;
    target.Unlock();
    EXPECT_EQ(ReadAll(target), pixels);
}

TEST_F(TextureDataTest, CopyToNeedsRoomAndLockableSides)
{
    auto destination = std::make_shared<TTestTexture>(4, 4, std::vector<uint32_t>(16, 0xFF000000));
    auto small = std::make_shared<TTestTexture>(2, 4, std::vector<uint32_t>(8, 0xFF000000));
    auto target = std::make_shared<TTestTexture>(4, 4, std::vector<uint32_t>(), true);
    TDx9TextureData source;
    ASSERT_TRUE(source.Create(3, 3, false));
    ASSERT_TRUE(source.SetPixels(3, 3, Ramp(9, 0xFF000001).data()));

    // Right and bottom are exclusive, so this is the lower right 2 x 2 of the source: 5 6 / 8 9,
    // counted from 1. It lands with its corner at column 2, row 1.
    const TRect part(1, 1, 3, 3);
    source.CopyTo(2, 1, &part, destination);
    std::vector<uint32_t> expected(16, 0xFF000000);
    expected[1 * 4 + 2] = 0xFF000005;
    expected[1 * 4 + 3] = 0xFF000006;
    expected[2 * 4 + 2] = 0xFF000008;
    expected[2 * 4 + 3] = 0xFF000009;
    EXPECT_EQ(ReadAll(*destination->GetTextureData()), expected);

    source.CopyTo(0, 0, nullptr, small);
    EXPECT_EQ(ReadAll(*small->GetTextureData()), std::vector<uint32_t>(8, 0xFF000000));
    source.CopyTo(0, 0, nullptr, target);
    // Reaches column 4 of a source 3 wide. The copy must be dropped whole: cutting it to fit would
    // put 0xFF000009 at the destination's first pixel.
    const TRect outside(2, 2, 4, 3);
    source.CopyTo(0, 0, &outside, destination);
    EXPECT_EQ(ReadAll(*destination->GetTextureData()), expected);
}

// Four textures differ in flags and kept pixels, and so in what a release and a restore leave of
// them.
TEST_F(TextureDataTest, DeviceResetReleasesDefaultPoolAndRestoresWhatItCan)
{
    TDx9TextureData target;
    target.SetFlags(TTextureData::kRenderTarget);
    ASSERT_TRUE(target.Create(2, 2, true));
    TDx9TextureData kept;
    kept.SetFlags(TTextureData::kDynamic | TTextureData::kKeepSurface);
    kept.SetName("kept.png");
    ASSERT_TRUE(kept.Create(2, 1, false));
    kept.SetKeptPixels({0xFF0000FF, 0xFF00FF00});
    ASSERT_TRUE(kept.SetPixels(2, 1, kept.GetKeptPixels().data()));
    TDx9TextureData named;
    named.SetFlags(TTextureData::kDynamic);
    named.SetName("named.png");
    ASSERT_TRUE(named.Create(2, 2, false));
    TDx9TextureData managed;
    managed.SetName("managed.png");
    ASSERT_TRUE(managed.Create(1, 1, false));
    ASSERT_TRUE(managed.SetPixels(1, 1, Ramp(1, 0xFF123456).data()));

    // The casts give the braced list one element type, without which the loop would not compile.
    for (TTextureData* data : {static_cast<TTextureData*>(&target), static_cast<TTextureData*>(&kept),
                               static_cast<TTextureData*>(&named), static_cast<TTextureData*>(&managed)})
        data->ReleaseDeviceData();
    EXPECT_FALSE(target.IsCreated());
    EXPECT_FALSE(kept.IsCreated());
    EXPECT_FALSE(named.IsCreated());
    EXPECT_TRUE(managed.IsCreated());

    for (TTextureData* data : {static_cast<TTextureData*>(&target), static_cast<TTextureData*>(&kept),
                               static_cast<TTextureData*>(&named), static_cast<TTextureData*>(&managed)})
        data->RestoreDeviceData();
    EXPECT_TRUE(target.IsCreated());
    EXPECT_EQ(target.GetWidth(), 2);
    EXPECT_EQ(ReadAll(kept), (std::vector<uint32_t>{0xFF0000FF, 0xFF00FF00}));
    // Dynamic like the kept one, but with no kept pixels to refill it from, so restoring leaves it
    // uncreated.
    EXPECT_FALSE(named.IsCreated());
    EXPECT_EQ(ReadAll(managed), std::vector<uint32_t>{0xFF123456});
}

} // namespace
