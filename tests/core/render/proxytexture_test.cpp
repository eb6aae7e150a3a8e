// Atlas entries on a page, and the texture tracker's accounting of the pages drawn.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/foundation/tassetmanager.h"
#include "core/foundation/tsettings.h"
#include "core/render/tproxytexture.h"
#include "core/render/tsurfacetexture.h"
#include "core/render/ttexturetracker.h"
#include "core/render/twindowtransform.h"
#include "tests/support/rendersupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// The tests never name these members; they only need both alive while textures are created and
// drawn. Members are built in declaration order and destroyed in reverse, so the harness exists
// before the manager and outlives it.
class ProxyTextureTest : public ::testing::Test {
protected:
    TRenderHarness mHarness{8, 8};
    TAssetManager mManager;
};

TEST_F(ProxyTextureTest, EntriesMeasureTheirRectangleOnThePage)
{
    // The page is not square, so a fraction divided by the wrong side gives a wrong number: 10/256
    // across is not 10/128.
    std::shared_ptr<TTexture> page = TTexture::CreateBlank(256, 128, true, TTexture::kBlankPlain);
    ASSERT_NE(page, nullptr);
    struct TCase {
        bool mRotated;
        int32_t mWidth;
        int32_t mHeight;
    };
    // The rectangle (10, 20, 74, 52) covers 64 x 32 pixels of the page. An upright entry reports
    // that size, and a rotated one reports the sides swapped, 32 x 64.
    for (const TCase& test : {TCase{false, 64, 32}, TCase{true, 32, 64}}) {
        SCOPED_TRACE(test.mRotated ? "rotated" : "upright");
        std::shared_ptr<TTexture> entry = TProxyTexture::Create(TRect(10, 20, 74, 52), "entry", test.mRotated, page);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->GetLoadState(), kAssetLoaded);
        EXPECT_EQ(entry->GetWidth(), test.mWidth);
        EXPECT_EQ(entry->GetHeight(), test.mHeight);
        float rect[4] = {};
        // Starts as the opposite of the expected answer, so a GetSubRect that leaves the flag
        // unwritten fails the check below.
        bool rotated = !test.mRotated;
        ASSERT_TRUE(entry->GetSubRect(rect, &rotated));
        EXPECT_EQ(rotated, test.mRotated);
        // The four values are left, top, width and height as fractions of the page, not two
        // corners: the third is 64/256, where a right edge would be 74/256. They stay the same for
        // the rotated entry, because they describe the area on the page.
        EXPECT_FLOAT_EQ(rect[0], 10.0f / 256);
        EXPECT_FLOAT_EQ(rect[1], 20.0f / 128);
        EXPECT_FLOAT_EQ(rect[2], 64.0f / 256);
        EXPECT_FLOAT_EQ(rect[3], 32.0f / 128);
        EXPECT_EQ(entry->GetTextureData(), page->GetTextureData());
        EXPECT_EQ(TTexture::GetSurfaceTexture(entry), page);
    }
}

TEST_F(ProxyTextureTest, FoundUnderTheNameAndItsAliases)
{
    std::shared_ptr<TTexture> page = TTexture::CreateBlank(16, 16, true, TTexture::kBlankPlain);
    // The rotated argument is false here, so NoRotate below can only come from the option in the
    // name. The entry must then be found by the full name, without the option, and without the
    // extension too.
    std::shared_ptr<TTexture> entry = TProxyTexture::Create(TRect(0, 0, 4, 4), "gfx/star.png?norotate", false, page);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->NoRotate());
    for (const char* name : {"gfx/star.png?norotate", "gfx/star.png", "gfx/star"})
        EXPECT_EQ(TTexture::Find(name), entry) << name;
    // Without a page there is nothing to cut from, and Create answers null instead of an empty
    // entry.
    EXPECT_EQ(TProxyTexture::Create(TRect(0, 0, 1, 1), "none", false, nullptr), nullptr);
    // An entry on a page that is itself an entry measures on the surface behind it.
    std::shared_ptr<TTexture> nested = TProxyTexture::Create(TRect(0, 0, 2, 2), "nested", false, entry);
    ASSERT_NE(nested, nullptr);
    // The lookup goes through both levels, nested to entry to page; stopping after one step would
    // answer entry.
    EXPECT_EQ(TTexture::GetSurfaceTexture(nested), page);
}

// A page that records the transform it is asked to draw; its pixels are those of a surface.
class TRecordingPage : public TProxyTexture {
public:
    explicit TRecordingPage(std::shared_ptr<TTexture> surface) : mSurface(std::move(surface)) { }
    std::shared_ptr<TTexture> GetPage() override { return mSurface; }
    // Only the latest transform is kept, so a test has to read it before the next Draw.
    void Draw(const TWindowTransform& transform) override { mDrawn = transform; }

    std::shared_ptr<TTexture> mSurface;
    TWindowTransform mDrawn;
};

TEST_F(ProxyTextureTest, DrawMovesTheSourceIntoThePage)
{
    auto page = std::make_shared<TRecordingPage>(TTexture::CreateBlank(64, 64, true, TTexture::kBlankPlain));
    struct TCase {
        const char* mName;
        bool mRotated;
        int32_t mFlags;
        TRect mSource;
        TRect mDrawn;
        int32_t mDrawnFlags;
    };
    // An entry at (10, 20) shifts the source by that much: (0, 0, 8, 4) becomes (10, 20, 18, 24).
    // When rotated, the 8 x 4 part takes 4 x 8 on the page, giving (10, 20, 14, 28) and the
    // rotated flag. With no source flag the whole entry rectangle is used, and the flag is added
    // so that the page does not draw all of itself.
    const std::vector<TCase> cases = {
        {"whole", false, 0, {}, {10, 20, 74, 52}, TWindowTransform::kUseSourceRect},
        {"part",
         false,
         TWindowTransform::kUseSourceRect,
         {0, 0, 8, 4},
         {10, 20, 18, 24},
         TWindowTransform::kUseSourceRect},
        {"rotated part",
         true,
         TWindowTransform::kUseSourceRect,
         {0, 0, 8, 4},
         {10, 20, 14, 28},
         TWindowTransform::kUseSourceRect | TWindowTransform::kRotated},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.mName);
        std::shared_ptr<TTexture> entry = TProxyTexture::Create(TRect(10, 20, 74, 52), "draw", test.mRotated, page);
        ASSERT_NE(entry, nullptr);
        TWindowTransform transform;
        transform.mFlags = test.mFlags;
        transform.mSourceRect = test.mSource;
        entry->Draw(transform);
        EXPECT_EQ(page->mDrawn.mSourceRect, test.mDrawn);
        EXPECT_EQ(page->mDrawn.mFlags, test.mDrawnFlags);
    }
}

TEST_F(ProxyTextureTest, TrackerCountsPagesUploadedPerFrame)
{
    // The capacity is set before Init and equals one page: 512 x 512 pixels at 4 bytes are 1048576
    // bytes. Two pages therefore never fit together.
    SetConfigValue(SettingKeys::kVirtualVram, "1048576");
    std::shared_ptr<TTexture> first = TTexture::CreateBlank(512, 512, true, TTexture::kBlankPlain);
    std::shared_ptr<TTexture> second = TTexture::CreateBlank(512, 512, true, TTexture::kBlankPlain);
    std::shared_ptr<TTexture> entryA = TProxyTexture::Create(TRect(0, 0, 8, 8), "a", false, first);
    std::shared_ptr<TTexture> entryB = TProxyTexture::Create(TRect(8, 0, 16, 8), "b", false, first);
    ASSERT_NE(second, nullptr);

    TTextureTracker tracker;
    tracker.Init();
    tracker.Touch(entryA);
    tracker.Touch(entryB);
    tracker.Touch(first);
    // Both entries and the page itself resolve to one surface, so three touches cost a single
    // upload.
    EXPECT_EQ(tracker.TakeFrameThrash(), 1048576u);
    tracker.Touch(second);
    EXPECT_EQ(tracker.GetTotal(), 1048576u);
    // The second page pushes the first out, so the total stays at one page while the uploads add
    // up to two. Reading the figure does not clear it; the next Init does.
    EXPECT_EQ(tracker.TakeFrameThrash(), 2097152u);

    // Init with the same capacity starts a new count but keeps the resident pages. The second page
    // is still there and costs nothing; the first was pushed out and costs an upload again.
    tracker.Init();
    tracker.Touch(second);
    EXPECT_EQ(tracker.TakeFrameThrash(), 0u);
    tracker.Touch(first);
    EXPECT_EQ(tracker.TakeFrameThrash(), 1048576u);

    // Another capacity empties the model.
    SetConfigValue(SettingKeys::kVirtualVram, "4194304");
    tracker.Init();
    tracker.Touch(first);
    // The first page was resident just before, so a count of 0 here would mean that the old
    // contents had survived the change of capacity.
    EXPECT_EQ(tracker.TakeFrameThrash(), 1048576u);
    SetConfigValue(SettingKeys::kVirtualVram, "");

    TNullTextureTracker none;
    none.Init();
    none.Touch(first);
    EXPECT_EQ(none.TakeFrameThrash(), 0u);
    EXPECT_EQ(TTextureTracker::Get().TakeFrameThrash(), 0u);
}

} // namespace
