// Animated sprites on the software device: the frames a timeline shows at given times on a
// clock the test moves, a switch to another texture's timeline, frames chosen by hand with
// their registration points and matrices, and hit tests that read the current frame without
// moving the animation on.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/render/tanimatedsprite.h"
#include "core/render/tanimatedtexture.h"
#include "core/render/tdx9view.h"
#include "core/render/tsurfacetexture.h"
#include "core/render/twindowtransform.h"
#include "tests/support/animationsupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

class AnimatedSpriteTest : public TAnimationFilesTest {
protected:
    void SetUp() override
    {
        TAnimationFilesTest::SetUp();
        // Frames 1..4 (1-based in the description): red, green, blue, transparent.
        Write("anims/sheet.png", FrameSheetPng(4, 4, {kRed, kGreen, kBlue, kClear}));
        const std::string frames =
            R"(<img name="sheet.png"/><framelist><frame x="0" w="4" h="4"/><frame x="4" w="4" h="4"/>
               <frame x="8" w="4" h="4"/><frame x="12" w="4" h="4"/></framelist>)";
        Write("anims/blink.xml", "<s>" + frames + R"(
  <timeline name="blink"><keyframe frame="1" time="100"/><keyframe frame="2" time="50"/><keyframe frame="3" time="100"/></timeline>
  <timeline name="away"><keyframe frame="1" time="100"/><keyframe switchtotimeline="anims/other&lt;spin&gt;"/></timeline>
</s>)");
        Write("anims/other.xml",
              "<s>" + frames + R"(<timeline name="spin"><keyframe frame="3" time="100"/></timeline></s>)");
        mBlink = Loaded("anims/blink");
        ASSERT_NE(mBlink, nullptr);
        mSprite = TAnimatedSprite::Create();
        mSprite->SetTexture(mBlink);
        mSprite->SetPosition({8.0f, 8.0f});
        mClock.Set(0);
        mSprite->SetClock(mClock.Clock());
    }

    // One frame of the screen with the sprite on it.
    void DrawSprite()
    {
        TDx9View::Instance()->BeginFrame();
        ASSERT_TRUE(mHarness.Renderer().BeginDraw());
        ASSERT_TRUE(mHarness.Renderer().Begin2d());
        mSprite->Draw(TWindowTransform());
        mHarness.Renderer().End2d();
        mHarness.Renderer().EndDraw();
    }

    TManualClock mClock;
    std::shared_ptr<TAnimatedTexture> mBlink;
    std::shared_ptr<TAnimatedSprite> mSprite;
};

struct TTimedColour {
    int32_t mTime;
    uint32_t mColour;
};

TEST_F(AnimatedSpriteTest, APlayingSpriteShowsTheFrameOfEachTime)
{
    mSprite->PlayAnimation("blink");
    ASSERT_NE(mSprite->GetAnimationInstance(), nullptr);
    EXPECT_TRUE(mSprite->IsAnimating());
    // Red for 100 ms, green for 50 ms, then blue, the last key frame, stays.
    const std::vector<TTimedColour> steps = {{0, kRed},     {99, kRed},   {100, kGreen},
                                             {149, kGreen}, {150, kBlue}, {600, kBlue}};
    for (const TTimedColour& step : steps) {
        SCOPED_TRACE(step.mTime);
        mClock.Set(step.mTime);
        DrawSprite();
        // No registration point: the frame's top-left corner is at the sprite's position.
        EXPECT_EQ(mHarness.Pixel(8, 8), step.mColour);
        EXPECT_EQ(mHarness.Pixel(11, 11), step.mColour);
        EXPECT_EQ(mHarness.Pixel(12, 12), kBlack);
        EXPECT_EQ(mHarness.Pixel(7, 7), kBlack);
    }
    EXPECT_EQ(mSprite->GetFrame(), 2);
    EXPECT_FALSE(mSprite->IsAnimating());

    // A parent asks its animated children, as deep as it is told.
    std::shared_ptr<TAnimatedSprite> parent = TAnimatedSprite::Create();
    std::shared_ptr<TAnimatedSprite> child = TAnimatedSprite::Create();
    parent->AddChild(child);
    child->SetTexture(mBlink);
    child->PlayAnimation("blink");
    EXPECT_TRUE(parent->IsAnimating());
    EXPECT_FALSE(parent->IsAnimating(0));
    child->StopAnimation();
    EXPECT_EQ(child->GetAnimationInstance(), nullptr);
    EXPECT_FALSE(parent->IsAnimating());
}

TEST_F(AnimatedSpriteTest, ASwitchToAnotherTexturesTimelineShowsThatTexture)
{
    mSprite->PlayAnimation("away");
    DrawSprite();
    EXPECT_EQ(mHarness.Pixel(9, 9), kRed);
    mClock.Set(100);
    DrawSprite();
    ASSERT_NE(mSprite->GetAnimatedTexture(), nullptr);
    EXPECT_EQ(std::string(mSprite->GetAnimatedTexture()->GetName().CStr()), "anims/other");
    EXPECT_EQ(mSprite->GetTexture(), mSprite->GetAnimatedTexture());
    EXPECT_EQ(mHarness.Pixel(9, 9), kBlue);
}

TEST_F(AnimatedSpriteTest, FramesSetByHandPlaceAndMeasureLikeTheirTexture)
{
    Write("anims/placed.xml", R"(<s><img name="sheet.png"/><framelist>
  <frame x="0" w="4" h="4" regx="2" regy="2"/><frame x="4" w="4" h="4" regx="0" regy="0" xform="2 0 0 2 0 0"/>
</framelist></s>)");
    std::shared_ptr<TAnimatedTexture> placed = Loaded("anims/placed");
    ASSERT_NE(placed, nullptr);
    mSprite->SetTexture(placed);
    EXPECT_EQ(mSprite->GetFrameCount(), 2);
    struct TCase {
        int32_t mFrame;
        TRect mBounds;
        int mInsideX; // a pixel of the frame's colour on the diagonal
        uint32_t mColour;
    };
    // Frame 0 is centred on its registration point; frame 1 is scaled by its own matrix.
    for (const TCase& test : {TCase{0, TRect(6, 6, 10, 10), 6, kRed}, TCase{1, TRect(8, 8, 16, 16), 13, kGreen}}) {
        SCOPED_TRACE(test.mFrame);
        mSprite->SetFrame(test.mFrame);
        EXPECT_EQ(mSprite->GetFrame(), test.mFrame);
        const TRect bounds = mSprite->GetBounds(TWindowTransform());
        EXPECT_EQ(bounds.left, test.mBounds.left);
        EXPECT_EQ(bounds.top, test.mBounds.top);
        EXPECT_EQ(bounds.right, test.mBounds.right);
        EXPECT_EQ(bounds.bottom, test.mBounds.bottom);
        // Measuring leaves the sprite's own placement as it was.
        EXPECT_EQ(mSprite->GetTransform().mFlags & TWindowTransform::kUseOrigin, 0);
        DrawSprite();
        EXPECT_EQ(mHarness.Pixel(test.mInsideX, test.mInsideX), test.mColour);
    }

    // The children are placed by the sprite's transform alone, not by its frame's matrix: frame 1
    // (8, 8, 16, 16) and a 16 x 4 child centred 20 pixels right of the sprite.
    std::shared_ptr<TSprite> child = TSprite::Create(TSurfaceTexture::CreateBlank(true, 16, 4, 0, true));
    child->SetPosition({20.0f, 0.0f});
    mSprite->AddChild(child);
    const TRect withChild = mSprite->GetBounds(TWindowTransform());
    EXPECT_EQ(withChild.left, 8);
    EXPECT_EQ(withChild.top, 6);
    EXPECT_EQ(withChild.right, 36);
    EXPECT_EQ(withChild.bottom, 16);
    mSprite->RemoveAllChildren();

    // Below -1 is ignored; -1 shows nothing.
    mSprite->SetFrame(-2);
    EXPECT_EQ(mSprite->GetFrame(), 1);
    mSprite->SetFrame(-1);
    DrawSprite();
    EXPECT_EQ(mHarness.Pixel(13, 13), kBlack);

    // Another kind of texture leaves no frames.
    mSprite->SetTexture(nullptr);
    EXPECT_EQ(mSprite->GetAnimatedTexture(), nullptr);
    EXPECT_EQ(mSprite->GetFrameCount(), 1);
}

TEST_F(AnimatedSpriteTest, HitTestsReadTheCurrentFrameAndLeaveTheAnimationWhereItWas)
{
    struct TCase {
        int32_t mFrame;
        bool mHit;
    };
    // The last frame is transparent: inside the box, but no pixel is hit.
    for (const TCase& test : {TCase{0, true}, TCase{3, false}}) {
        SCOPED_TRACE(test.mFrame);
        mSprite->SetFrame(test.mFrame);
        EXPECT_EQ(mSprite->HitTest({9, 9}, TWindowTransform(), 128), test.mHit);
        EXPECT_TRUE(mSprite->HitTest({9, 9}, TWindowTransform(), -1));
    }

    mSprite->PlayAnimation("blink");
    DrawSprite();
    std::shared_ptr<T2dAnimationInstance> instance = mSprite->GetAnimationInstance();
    ASSERT_EQ(instance->GetCurrentFrame(), 0);
    // Time for the next frame has come, but a hit test does not draw it.
    mClock.Set(120);
    EXPECT_TRUE(mSprite->HitTest({9, 9}, TWindowTransform(), 128));
    EXPECT_EQ(instance->GetCurrentFrame(), 0);
    EXPECT_EQ(mSprite->GetFrame(), 0);
    DrawSprite();
    EXPECT_EQ(mSprite->GetFrame(), 1);
    EXPECT_EQ(mHarness.Pixel(9, 9), kGreen);

    // An instance that outlives its sprite no longer tells it anything.
    mSprite.reset();
    mClock.Set(200);
    instance->Update();
}

} // namespace
