// The atlas packer: placement order, turning, the 1-pixel gap, images left for the next page,
// the clamping of bad source rectangles and the page-size helpers.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/render/trectpacker.h"
#include "core/render/ttexture.h"
#include "tests/support/logsupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// A texture that only has a size.
class TSizedTexture : public TTexture {
public:
    TSizedTexture(int32_t w, int32_t h) : mWidth(w), mHeight(h) { }
    int32_t GetWidth() override { return mWidth; }
    int32_t GetHeight() override { return mHeight; }
    bool IsSlowLoad() override { return true; }
    bool IsRenderTarget() override { return false; }
    bool GetSubRect(float[4], bool*) override { return false; }
    TTextureData* GetTextureData() override { return nullptr; }

private:
    int32_t mWidth;
    int32_t mHeight;
};

// The default value lets a case write only width and height, as in {64, 64}, and add a third value
// just for images that must not turn.
struct TSize {
    int32_t mWidth;
    int32_t mHeight;
    bool mNoRotate = false;
};

// Each image starts at the origin in its own size. The name carries the input index, which is how
// a test recognises an image after PackRects has reordered the list.
TImageList Images(const std::vector<TSize>& sizes)
{
    TImageList images;
    for (size_t i = 0; i < sizes.size(); ++i) {
        auto image = std::make_unique<TTextureImageInfo>();
        image->mRect = TRect(0, 0, sizes[i].mWidth, sizes[i].mHeight);
        image->mNoRotate = sizes[i].mNoRotate;
        image->mName = TString::Printf("image%zu", i);
        images.push_back(std::move(image));
    }
    return images;
}

// For an image left out, the expected rectangle is the one it started with, at the origin and not
// turned.
struct TPlaced {
    std::string mName;
    TRect mRect;
    bool mRotated;
};

struct TPackCase {
    const char* mTitle;
    TRect mPage;
    std::vector<TSize> mSizes;
    // The number of images put on the page; these stand at the front of the list, ahead of those
    // left over.
    int32_t mPlaced;
    std::vector<TPlaced> mExpected; // the whole list after packing, in its new order
};

} // namespace

TEST(RectPackerTest, PlacesImagesInTreeOrderWithGapsAndTurns)
{
    // Two 64-pixel squares need 64 + 1 + 64 = 129 pixels, so a 128 page takes just one of the
    // four, while on 136 the second row and column start at 65. Images of equal size come out in
    // reverse input order. A turned image has its sides swapped in the rectangle: 30 x 100 is
    // stored as 100 x 30 with the rotated flag set.
    const std::vector<TPackCase> cases = {
        {"four squares leave three over on a 128 page",
         TRect(0, 0, 128, 128),
         {{64, 64}, {64, 64}, {64, 64}, {64, 64}},
         1,
         {{"image3", TRect(0, 0, 64, 64), false},
          {"image2", TRect(0, 0, 64, 64), false},
          {"image1", TRect(0, 0, 64, 64), false},
          {"image0", TRect(0, 0, 64, 64), false}}},
        {"four squares fit 136 x 136 with 1-pixel gaps",
         TRect(0, 0, 136, 136),
         {{64, 64}, {64, 64}, {64, 64}, {64, 64}},
         4,
         {{"image3", TRect(0, 0, 64, 64), false},
          {"image2", TRect(0, 65, 64, 129), false},
          {"image1", TRect(65, 0, 129, 64), false},
          {"image0", TRect(65, 65, 129, 129), false}}},
        {"a wide image lies as it is", TRect(0, 0, 128, 32), {{100, 30}}, 1, {{"image0", TRect(0, 0, 100, 30), false}}},
        {"a tall image is turned onto a wide page",
         TRect(0, 0, 128, 32),
         {{30, 100}},
         1,
         {{"image0", TRect(0, 0, 100, 30), true}}},
        {"a tall image that must not turn stays out",
         TRect(0, 0, 128, 32),
         {{30, 100, true}},
         0,
         {{"image0", TRect(0, 0, 30, 100), false}}},
        {"largest first; what does not fit keeps its failing order",
         TRect(0, 0, 64, 64),
         {{10, 10}, {64, 64}, {40, 40}, {20, 20}},
         1,
         {{"image1", TRect(0, 0, 64, 64), false},
          {"image2", TRect(0, 0, 40, 40), false},
          {"image3", TRect(0, 0, 20, 20), false},
          {"image0", TRect(0, 0, 10, 10), false}}},
    };
    for (const TPackCase& test : cases) {
        SCOPED_TRACE(test.mTitle);
        TImageList images = Images(test.mSizes);
        EXPECT_EQ(PackRects(test.mPage, images), test.mPlaced);
        // A mismatch has to stop the test here, because the loop indexes both lists with the same
        // counter.
        ASSERT_EQ(images.size(), test.mExpected.size());
        for (size_t i = 0; i < images.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(std::string(images[i]->mName.CStr()), test.mExpected[i].mName);
            EXPECT_EQ(images[i]->mRect.left, test.mExpected[i].mRect.left);
            EXPECT_EQ(images[i]->mRect.top, test.mExpected[i].mRect.top);
            EXPECT_EQ(images[i]->mRect.right, test.mExpected[i].mRect.right);
            EXPECT_EQ(images[i]->mRect.bottom, test.mExpected[i].mRect.bottom);
            EXPECT_EQ(images[i]->mRotated, test.mExpected[i].mRotated);
        }
    }
}

TEST(RectPackerTest, ManySmallImagesNeverOverlapNorLeaveThePage)
{
    std::vector<TSize> sizes;
    // The remainders spread widths over 4 to 32 and heights over 3 to 25, the same on each run;
    // image 1 is 11 x 14, for example. Each fifth image, starting with image 0, must not turn.
    for (int i = 0; i < 120; ++i)
        sizes.push_back({4 + (i * 7) % 29, 3 + (i * 11) % 23, i % 5 == 0});
    TImageList images = Images(sizes);
    const TRect page(0, 0, 256, 256);
    const int32_t placed = PackRects(page, images);
    // With nothing placed the loops below would check nothing and the test would pass empty.
    ASSERT_GT(placed, 0);
    for (int32_t i = 0; i < placed; ++i) {
        const TRect& a = images[static_cast<size_t>(i)]->mRect;
        EXPECT_TRUE(a.left >= 0 && a.top >= 0 && a.right <= page.right && a.bottom <= page.bottom);
        if (images[static_cast<size_t>(i)]->mNoRotate) {
            EXPECT_FALSE(images[static_cast<size_t>(i)]->mRotated);
        }
        // Comparing only with earlier images covers each pair once and keeps an image from being
        // compared with itself.
        for (int32_t j = 0; j < i; ++j) {
            const TRect& b = images[static_cast<size_t>(j)]->mRect;
            // Two rectangles are apart when one ends at or before the start of the other on either
            // axis. Right and bottom are exclusive, so shared edges pass; the 1-pixel gap is
            // checked by the placement cases, not here.
            const bool apart = a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top;
            EXPECT_TRUE(apart) << i << " overlaps " << j;
        }
    }
}

TEST(RectPackerTest, CheckClampsSourceRectanglesToTheTexture)
{
    TTextureImageInfo image;
    image.mTexture = std::make_shared<TSizedTexture>(32, 32);
    image.mName = "frame";

    TLogCapture log;
    // A rectangle that reaches exactly to the texture's size is valid, since right and bottom are
    // exclusive, and it must log nothing.
    image.mSourceRect = TRect(0, 0, 32, 32);
    image.Check();
    EXPECT_TRUE(log.Lines().empty());

    image.mSourceRect = TRect(-5, 0, 40, 40);
    image.Check();
    // The message shows the rectangle as it was before clamping. Afterwards left goes from -5 to
    // 0, right and bottom go from 40 to 32, and top, already in range, stays 0.
    EXPECT_TRUE(log.Contains("Bad TTextureInfo [frame] sourceRect[-5,0][40,40] sourceTexture 32,32"));
    EXPECT_EQ(image.mSourceRect.left, 0);
    EXPECT_EQ(image.mSourceRect.top, 0);
    EXPECT_EQ(image.mSourceRect.right, 32);
    EXPECT_EQ(image.mSourceRect.bottom, 32);
}

TEST(RectPackerTest, PowersOfTwo)
{
    // The result is the smallest power of two not below n, but at least 2, so 0 and 1 both give 2.
    // An exact power stays as it is, and one more moves to the next: 2048 stays, 2049 gives 4096.
    const std::vector<std::pair<int32_t, int32_t>> next = {{0, 2},     {1, 2},       {2, 2},      {3, 4},
                                                           {100, 128}, {2048, 2048}, {2049, 4096}};
    for (const auto& [n, expected] : next)
        EXPECT_EQ(NextPowerOfTwo(n), expected) << n;
    // 1 counts as a power of two here, although NextPowerOfTwo(1) answers 2.
    for (int32_t n : {1, 2, 64, 2048})
        EXPECT_TRUE(IsPowerOfTwo(n)) << n;
    for (int32_t n : {3, 100, 136})
        EXPECT_FALSE(IsPowerOfTwo(n)) << n;
}
