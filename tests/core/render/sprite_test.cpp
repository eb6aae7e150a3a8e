// Sprite trees: layer order, placement under the parent, visibility, bounds and hit tests.
#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <vector>

#include "core/foundation/tassetmanager.h"
#include "core/render/tdx9view.h"
#include "core/render/tsprite.h"
#include "core/render/ttexturedata.h"
#include "platform/d3d9/d3d9_testhooks.h"
#include "tests/support/logsupport.h"
#include "tests/support/rendersupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// A texture that notes its name when drawn, and the position it was drawn at.
class TNotingTexture : public TTestTexture {
public:
    // Keeps a reference to the caller's list, which must outlive the texture. The tests pass the
    // fixture's list, and their sprites are gone before the fixture is.
    TNotingTexture(std::string name, std::vector<std::string>& drawn)
        : TTestTexture(2, 2, std::vector<uint32_t>(4, 0xFFFFFFFFu)), mName(std::move(name)), mDrawn(drawn)
    {
    }
    // Replaces the real drawing, so sprites with this texture leave no pixels and only their order
    // can be checked. Elements 6 and 7 of the matrix hold the translation.
    void Draw(const TWindowTransform& transform) override
    {
        mDrawn.push_back(mName);
        mLastPosition = {transform.mMatrix.m[6], transform.mMatrix.m[7]};
    }
    TVec2 mLastPosition;

private:
    std::string mName;
    std::vector<std::string>& mDrawn;
};

class SpriteTest : public ::testing::Test {
protected:
    TRenderHarness mHarness{64, 48};
    TAssetManager mManager;
    // Shared by the textures that Noting makes and not emptied by DrawFrame, so a test that draws
    // several frames clears it itself.
    std::vector<std::string> mDrawn;

    std::shared_ptr<TSprite> Noting(const std::string& name, int32_t layer = 0)
    {
        auto sprite = TSprite::Create(std::make_shared<TNotingTexture>(name, mDrawn));
        sprite->SetLayer(layer);
        return sprite;
    }
    // A loaded surface texture of w x h pixels of one colour (or the given pixels).
    static std::shared_ptr<TTexture> Solid(int32_t w, int32_t h, uint32_t colour, std::vector<uint32_t> pixels = {})
    {
        // May give null, in which case the pixels are skipped and null is returned. Pixels passed
        // in take precedence over the colour and must number w * h.
        std::shared_ptr<TTexture> texture = TTexture::CreateBlank(w, h, true, TTexture::kBlankPlain);
        if (pixels.empty())
            pixels.assign(static_cast<size_t>(w * h), colour);
        if (texture != nullptr)
            texture->GetTextureData()->SetPixels(w, h, pixels.data());
        return texture;
    }
    void DrawFrame(TSprite& root, int32_t depth = TSprite::kAllDepths)
    {
        TDx9View::Instance()->BeginFrame();
        ASSERT_TRUE(mHarness.Renderer().BeginDraw());
        {
            // The scope ends 2D drawing in its destructor, so the inner braces make that happen
            // before EndDraw.
            TRenderer::Begin2dScope scope;
            root.Draw(TWindowTransform(), depth);
        }
        mHarness.Renderer().EndDraw();
    }
};

TEST_F(SpriteTest, ChildrenDrawBelowAndAboveByLayer)
{
    struct TCase {
        bool mKeepOrder;
        std::vector<std::string> mOrder;
    };
    for (const TCase& test :
         {TCase{false, {"-3", "-1", "parent", "0", "2"}}, TCase{true, {"parent", "2", "-1", "0", "-3"}}}) {
        SCOPED_TRACE(test.mKeepOrder ? "kept order" : "sorted");
        mDrawn.clear();
        auto parent = Noting("parent");
        // Added out of order on purpose. Sorted, negative layers go below the parent and the rest
        // above it. With the order kept, the children follow the parent as they were added, and
        // even layers -1 and -3 no longer go below it.
        for (int32_t layer : {2, -1, 0, -3})
            parent->AddChild(Noting(std::to_string(layer), layer), test.mKeepOrder);
        DrawFrame(*parent);
        EXPECT_EQ(mDrawn, test.mOrder);
    }
}

TEST_F(SpriteTest, EqualLayersKeepInsertionOrderAndLayerChangesResort)
{
    auto parent = Noting("parent");
    auto a = Noting("a", 1);
    auto b = Noting("b", 1);
    auto c = Noting("c", 1);
    for (const auto& child : {a, b, c})
        parent->AddChild(child);
    // Changing the layer of a child already in the list must move it there: b drops below the
    // parent, and c at 0 comes before a, which stays at 1.
    b->SetLayer(-1);
    c->SetLayer(0);
    DrawFrame(*parent);
    EXPECT_EQ(mDrawn, (std::vector<std::string>{"b", "parent", "c", "a"}));
}

TEST_F(SpriteTest, DepthAndVisibilityLimitWhatIsDrawn)
{
    auto root = Noting("root");
    auto child = Noting("child", 1);
    auto grandchild = Noting("grandchild", 1);
    auto sibling = Noting("sibling", 2);
    child->AddChild(grandchild);
    root->AddChild(child);
    root->AddChild(sibling);
    struct TCase {
        // Levels drawn below the root: 0 draws the root alone, 1 adds its children, and -1 sets no
        // limit.
        int32_t mDepth;
        // Name of the sprite to hide, or empty for none. Hiding a sprite hides what hangs below it
        // too, so without "child" the grandchild is missing as well.
        const char* mHidden;
        std::vector<std::string> mOrder;
    };
    for (const TCase& test :
         {TCase{0, "", {"root"}}, TCase{1, "", {"root", "child", "sibling"}},
          TCase{-1, "", {"root", "child", "grandchild", "sibling"}}, TCase{-1, "child", {"root", "sibling"}},
          TCase{-1, "root", {}}, TCase{-1, "grandchild", {"root", "child", "sibling"}}}) {
        SCOPED_TRACE(testing::Message() << "depth " << test.mDepth << " hidden " << test.mHidden);
        // The sprites are shared by the cases, so whatever the previous case hid is shown again
        // first.
        for (const auto& sprite : {root, child, grandchild, sibling})
            sprite->SetVisible(true);
        // Made a std::string so that the comparisons below compare text and not pointers.
        const std::string hidden = test.mHidden;
        if (hidden == "root")
            root->SetVisible(false);
        if (hidden == "child")
            child->SetVisible(false);
        if (hidden == "grandchild")
            grandchild->SetVisible(false);
        mDrawn.clear();
        DrawFrame(*root, test.mDepth);
        EXPECT_EQ(mDrawn, test.mOrder);
    }
}

TEST_F(SpriteTest, ParentsOwnTheirChildrenAndLeaveNoBackPointers)
{
    // Compared with the count at the end, so sprites alive before the test do not matter.
    const int32_t before = TSprite::GetLiveCount();
    auto first = TSprite::Create();
    auto second = TSprite::Create();
    // Watches the child without keeping it alive.
    std::weak_ptr<TSprite> owned;
    {
        auto child = TSprite::Create();
        owned = child;
        first->AddChild(child);
        EXPECT_EQ(child->GetParent(), first.get());
        // Moving to another parent takes it out of the first list.
        second->AddChild(child);
        EXPECT_EQ(child->GetParent(), second.get());
        EXPECT_TRUE(first->GetChildren().IsEmpty());
        EXPECT_FALSE(first->RemoveChild(child));
    }
    // Held by its parent's list alone.
    ASSERT_FALSE(owned.expired());
    // Keeps the child alive past its parent, to see that the parent clears the child's plain back
    // pointer when it goes.
    auto held = owned.lock();
    second.reset();
    EXPECT_EQ(held->GetParent(), nullptr);
    // The parent's list is gone, so this was the last owner.
    held.reset();
    EXPECT_TRUE(owned.expired());

    // A cycle is refused.
    TLogCapture log;
    auto child = TSprite::Create();
    first->AddChild(child);
    // Parents own their children, so a loop would keep both sprites alive for good. This call and
    // the next, which adds a sprite to itself, are each refused with one log line.
    child->AddChild(first);
    first->AddChild(first);
    EXPECT_EQ(first->GetParent(), nullptr);
    EXPECT_EQ(log.Matching("[TSprite::AddChild]").size(), 2u);
    // Succeeds only if the refused calls left the child in its list.
    EXPECT_TRUE(first->RemoveChild(child));
    EXPECT_EQ(child->GetParent(), nullptr);
    first.reset();
    child.reset();
    EXPECT_EQ(TSprite::GetLiveCount(), before);
}

TEST_F(SpriteTest, ChildrenInheritThePlacementOfTheirParent)
{
    // The parent: 4 x 4 green, doubled, at (20, 10): pixels (16..24) x (6..14).
    auto parent = TSprite::Create(Solid(4, 4, 0xFF00FF00u));
    // The position is the sprite's centre: 4 x 4 doubled is 8 x 8, reaching 4 pixels to each side
    // of (20, 10).
    parent->GetTransform() = TWindowTransform({20, 10}, 1.0f, 2.0f);
    // Children of 2 x 2, doubled with their parent: below at (22, 10), above at (18, 10), and
    // a grandchild one more step along: (18 + 2 * 6, 10).
    auto below = TSprite::Create(Solid(2, 2, 0xFF0000FFu));
    below->SetLayer(-1);
    // Positions are in the parent's units, so 1 becomes 2 pixels and the centre falls on x = 22.
    // The whole child then lies within the parent and behind it, which is why (22, 9) stays green.
    below->SetPosition({1, 0});
    auto above = TSprite::Create(Solid(2, 2, 0xFFFF0000u));
    above->SetLayer(1);
    above->SetPosition({-1, 0});
    auto further = TSprite::Create(Solid(2, 2, 0xFFFFFFFFu));
    // Takes the scale through two levels: 6 becomes 12 pixels from x = 18, so it covers columns 28
    // to 31. Column 25 lies in the gap after the parent and stays black.
    further->SetPosition({6, 0});
    above->AddChild(further);
    parent->AddChild(below);
    parent->AddChild(above);
    DrawFrame(*parent);
    struct TCase {
        int x, y;
        uint32_t mExpected;
    };
    for (const TCase& test : {TCase{22, 9, 0xFF00FF00u}, TCase{17, 9, 0xFFFF0000u}, TCase{19, 10, 0xFFFF0000u},
                              TCase{22, 7, 0xFF00FF00u}, TCase{29, 9, 0xFFFFFFFFu}, TCase{30, 10, 0xFFFFFFFFu},
                              TCase{25, 9, 0xFF000000u}, TCase{15, 9, 0xFF000000u}}) {
        SCOPED_TRACE(testing::Message() << test.x << ", " << test.y);
        EXPECT_EQ(mHarness.Pixel(test.x, test.y), test.mExpected);
    }
}

TEST_F(SpriteTest, BoundsCoverTheQuadAndTheChildren)
{
    // With no quad and no children the box is inside out, its right and bottom being the negated
    // left and top. It must not widen a child's box, as the last check shows.
    auto empty = TSprite::Create();
    EXPECT_EQ(empty->GetBounds(TWindowTransform()),
              TRect(TSprite::kEmptyBound, TSprite::kEmptyBound, -TSprite::kEmptyBound, -TSprite::kEmptyBound));
    auto parent = TSprite::Create(Solid(10, 10, 0xFFFFFFFFu));
    parent->SetPosition({30, 20});
    auto child = TSprite::Create(Solid(4, 2, 0xFFFFFFFFu));
    // Relative to the parent this is (50, 10), so the 4 x 2 quad spans (48, 9, 52, 11) and
    // stretches the parent's own (25, 15, 35, 25) to (25, 9, 52, 25). Depth 0 leaves the child
    // out.
    child->SetPosition({20, -10});
    parent->AddChild(child);
    EXPECT_EQ(parent->GetBounds(TWindowTransform()), TRect(25, 9, 52, 25));
    EXPECT_EQ(parent->GetBounds(TWindowTransform(), 0), TRect(25, 15, 35, 25));
    EXPECT_EQ(parent->GetBounds(TWindowTransform({-5, 1})), TRect(20, 10, 47, 26));
    // An empty parent measures as its children.
    empty->AddChild(child);
    EXPECT_EQ(empty->GetBounds(TWindowTransform()), TRect(18, -11, 22, -9));
}

TEST_F(SpriteTest, BoxHitTestWidensSmallSpritesToTheSmallestHitSize)
{
    // 10 x 10 at (30, 20): [25, 35) x [15, 25), widened by 16 on each side. 50 x 50 at (30, 30):
    // [5, 55) as it is.
    auto small = TSprite::Create(Solid(10, 10, 0xFFFFFFFFu));
    small->SetPosition({30, 20});
    auto large = TSprite::Create(Solid(50, 50, 0xFFFFFFFFu));
    large->SetPosition({30, 30});
    struct TCase {
        TSprite* mSprite;
        TPoint mPoint;
        bool mHit;
    };
    // Each edge is tested on both sides. The small sprite answers in [9, 51) x [-1, 41), so 9 and
    // 50 hit while 8 and 51 miss. A threshold of -1 asks for the box test, which reads no pixels.
    for (const TCase& test :
         {TCase{small.get(), {9, 20}, true}, TCase{small.get(), {8, 20}, false}, TCase{small.get(), {50, 20}, true},
          TCase{small.get(), {51, 20}, false}, TCase{small.get(), {30, -1}, true}, TCase{small.get(), {30, -2}, false},
          TCase{small.get(), {30, 40}, true}, TCase{small.get(), {30, 41}, false}, TCase{large.get(), {5, 30}, true},
          TCase{large.get(), {4, 30}, false}, TCase{large.get(), {54, 54}, true},
          TCase{large.get(), {55, 30}, false}}) {
        SCOPED_TRACE(testing::Message() << test.mPoint.x << ", " << test.mPoint.y);
        EXPECT_EQ(test.mSprite->HitTest(test.mPoint, TWindowTransform(), -1), test.mHit);
    }
    // A hidden sprite is not hit even at its centre.
    small->SetVisible(false);
    EXPECT_FALSE(small->HitTest({30, 20}, TWindowTransform(), -1));
    // Nothing to hit: not even around the origin.
    EXPECT_FALSE(TSprite::Create()->HitTest({0, 0}, TWindowTransform(), -1));
}

TEST_F(SpriteTest, PixelHitTestReadsTheAlphaUnderThePoint)
{
    // 8 x 8: the top half opaque, the bottom half clear. Doubled and turned by a quarter turn
    // at (32, 24) under a parent at (10, 5): the opaque half lies right of x = 42.
    std::vector<uint32_t> pixels(64, 0x00FFFFFFu);
    // The first 32 of 64 pixels are the upper four rows.
    std::fill(pixels.begin(), pixels.begin() + 32, 0xFFFF8000u);
    auto sprite = TSprite::Create(Solid(8, 8, 0, pixels));
    // Doubled to 16 x 16 and centred at (42, 29) with the parent added, so the sprite covers (34,
    // 21, 50, 37).
    sprite->GetTransform() = TWindowTransform({32, 24}, 1.0f, 2.0f);
    sprite->GetTransform().mMatrix.Rotate(std::numbers::pi_v<float> / 2);
    const TWindowTransform parent({10, 5});
    struct TCase {
        TPoint mPoint;
        int32_t mThreshold;
        bool mHit;
    };
    // A pixel is hit when its alpha is at least the threshold: 255 passes at 255, and a clear
    // pixel passes at 0 but not at 1. Column 51 lies outside the quad and misses even at 0, so no
    // margin is added here.
    for (const TCase& test : {TCase{{46, 29}, 128, true}, TCase{{49, 22}, 255, true}, TCase{{37, 29}, 128, false},
                              TCase{{35, 34}, 1, false}, TCase{{37, 29}, 0, true}, TCase{{51, 29}, 0, false}}) {
        SCOPED_TRACE(testing::Message() << test.mPoint.x << ", " << test.mPoint.y << " at " << test.mThreshold);
        EXPECT_EQ(sprite->HitTest(test.mPoint, parent, test.mThreshold), test.mHit);
    }
    // The frame drawn after a hit test is not disturbed by it.
    auto marker = TSprite::Create(Solid(4, 4, 0xFF00FF00u));
    marker->SetPosition({4, 4});
    DrawFrame(*marker);
    EXPECT_EQ(mHarness.Pixel(3, 3), 0xFF00FF00u);
    // This pixel lay under the sprite tested above. It must be black, since a hit test may leave
    // nothing behind in the frame.
    EXPECT_EQ(mHarness.Pixel(40, 30), 0xFF000000u);
}

TEST_F(SpriteTest, PixelHitTestOnALostDeviceAnswersNoHitAndSaysSoOnce)
{
    auto sprite = TSprite::Create(Solid(8, 8, 0xFFFFFFFFu));
    sprite->SetPosition({10, 10});
    // Shows that the point is a hit while the device works, so the misses below come from its
    // loss.
    ASSERT_TRUE(sprite->HitTest({10, 10}, TWindowTransform(), 128));
    WispD3D9ForceDeviceLost(mHarness.Device(), 5);
    TLogCapture log;
    EXPECT_FALSE(sprite->HitTest({10, 10}, TWindowTransform(), 128));
    EXPECT_FALSE(sprite->HitTest({11, 10}, TWindowTransform(), 128));
    // Two tests failed, but only one message is logged, so a lost device does not fill the log.
    EXPECT_EQ(log.Matching("[TSprite::HitTest]").size(), 1u);
    // The box test needs no device.
    EXPECT_TRUE(sprite->HitTest({10, 10}, TWindowTransform(), -1));
}

} // namespace
