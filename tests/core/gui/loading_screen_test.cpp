// The loading screen on an injected clock: the 15 ms frame throttle, Show painting at once,
// nothing while hidden or inside a frame, mouse handling, its Lua functions, the frame's pixels
// and the looping animation window.
#include <gtest/gtest.h>

#include "core/foundation/tassetmanager.h"
#include "core/foundation/tcolor.h"
#include "core/gui/tloadingscreen.h"
#include "core/render/tanimatedsprite.h"
#include "core/render/trenderer.h"
#include "tests/support/animationsupport.h"
#include "tests/support/clocksupport.h"
#include "tests/support/filesupport.h"
#include "tests/support/guisupport.h"
#include "tests/support/rendersupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Fills its rectangle red and counts its draws.
class TCountWindow : public TWindow {
public:
    // The draw count is how the tests tell that a frame was painted, since the loading screen
    // draws this child as part of its own frame.
    void Draw() override
    {
        ++mDraws;
        TRenderer::Existing()->FillRect(TRect(0, 0, GetWidth(), GetHeight()), TColor(1.0f, 0.0f, 0.0f, 1.0f));
    }
    int mDraws = 0;
};

// The script is installed in the manager before the loading screen is made, and the tests then
// call the screen's Lua functions through it. The manual clock is the first member, so it is in
// place before the others are built and outlives them.
class LoadingScreenTest : public TGuiTest {
protected:
    void SetUp() override
    {
        ResetFileLayer();
        mAssets.GetLoader();
        TGuiTest::SetUp();
        mScript = new TWindowScript();
        mManager->SetScript(mScript);
        mLoading = std::make_unique<TLoadingScreen>();
        mLoading->SetSize(64, 48);
        mCount = new TCountWindow();
        mLoading->AddChild(mCount, true);
        mCount->SetSize(8, 8);
    }
    void TearDown() override
    {
        // The loading screen belongs to the fixture and not to the window tree, so it is released
        // by hand before the base fixture takes its own objects down.
        mLoading.reset();
        TGuiTest::TearDown();
        ResetFileLayer();
    }

    TManualClock mClock{1000};
    TRenderHarness mHarness{64, 48};
    TTempTree mTree;
    TCurrentFolder mHere{mTree.Root()};
    TAssetManager mAssets;
    TWindowScript* mScript = nullptr;
    std::unique_ptr<TLoadingScreen> mLoading;
    TCountWindow* mCount = nullptr;
};

} // namespace

TEST_F(LoadingScreenTest, PaintsAtMostOneFramePer15Ms)
{
    mLoading->Draw();
    EXPECT_EQ(mCount->mDraws, 0); // hidden
    // The Lua function shows the screen and paints in the same call, so the count rises without a
    // Draw from the test.
    ASSERT_TRUE(mScript->CallFunction("ShowLoadingScreen"));
    EXPECT_EQ(mCount->mDraws, 1);
    // Only 10 ms have passed since the last frame, so this Draw is skipped. Another 6 ms make 16,
    // which is over the limit of 15, and the next one paints.
    mClock.Advance(10);
    mLoading->Draw();
    EXPECT_EQ(mCount->mDraws, 1);
    mClock.Advance(6);
    mLoading->Draw();
    EXPECT_EQ(mCount->mDraws, 2);
    // Show paints again at once.
    mLoading->Show();
    // The clock has not moved since the frame before, so Show does not wait for the throttle.
    EXPECT_EQ(mCount->mDraws, 3);
    // Nothing inside a frame of someone else.
    mClock.Advance(100);
    // After 100 ms the throttle would let a frame through, so the open BeginDraw is the only thing
    // that can hold this one back.
    ASSERT_TRUE(mHarness.Renderer().BeginDraw());
    mLoading->Draw();
    mHarness.Renderer().EndDraw();
    EXPECT_EQ(mCount->mDraws, 3);
    ASSERT_TRUE(mScript->CallFunction("HideLoadingScreen"));
    // The time has run on here as well, which leaves the hidden state as the reason why nothing is
    // painted.
    mClock.Advance(100);
    mLoading->Draw();
    EXPECT_EQ(mCount->mDraws, 3);
}

TEST_F(LoadingScreenTest, MouseIsHandledOnlyWhileShown)
{
    EXPECT_FALSE(mLoading->OnMouseDown({1, 1}));
    mLoading->Show();
    EXPECT_TRUE(mLoading->OnMouseDown({1, 1}));
    EXPECT_TRUE(mLoading->OnMouseMove({1, 1}));
    EXPECT_TRUE(mLoading->OnMouseUp({1, 1}));
    mLoading->Hide();
    EXPECT_FALSE(mLoading->OnMouseUp({1, 1}));
}

TEST_F(LoadingScreenTest, FrameIsBlackUnderTheSubtree)
{
    ASSERT_TRUE(mHarness.Renderer().BeginDraw());
    // The target is filled with grey first. Black at (30, 30) can then only come from the loading
    // screen itself, and not from an untouched buffer. (4, 4) lies in the 8 x 8 child.
    mHarness.Renderer().FillRect(TRect(0, 0, 64, 48), TColor(0.5f, 0.5f, 0.5f, 1.0f));
    mHarness.Renderer().EndDraw();
    mLoading->Show();
    EXPECT_EQ(mHarness.Pixel(4, 4), kRed);
    EXPECT_EQ(mHarness.Pixel(30, 30), kBlack);
}

TEST_F(LoadingScreenTest, FunctionsOutlivingTheScreenDoNothing)
{
    // The Lua function stays registered after its screen is gone. The call must still succeed and
    // must not reach the deleted object.
    mLoading.reset();
    EXPECT_TRUE(mScript->CallFunction("ShowLoadingScreen"));
}

TEST_F(LoadingScreenTest, AnimationLoopsMain)
{
    // Two frames of 4 x 4 lie side by side, red at x 0 and black at x 4. The timeline shows each
    // of them for 50 ms, so "main" lasts 100 ms.
    mTree.Write("assets/anims/sheet.png", FrameSheetPng(4, 4, {kRed, kBlack}));
    mTree.Write("assets/anims/load.xml",
                R"(<s><img name="sheet.png"/><framelist><frame x="0" w="4" h="4"/><frame x="4" w="4" h="4"/></framelist>
  <timeline name="main"><keyframe frame="1" time="50"/><keyframe frame="2" time="50"/></timeline></s>)");
    TDescriptionState lua;
    auto description = lua.Table("{ animation = 'anims/load' }");
    auto* animation = new TLoadingScreenAnimation();
    CreateWindowFrom(animation, mLoading.get(), description.get());
    ASSERT_NE(animation->GetSprite(), nullptr);
    EXPECT_EQ(animation->GetWidth(), 4);
    EXPECT_EQ(animation->GetHeight(), 4);
    mLoading->Show();
    // 500 ms is far past the 100 ms of "main", so this Draw finds it finished and starts it again.
    mClock.Advance(500);
    mLoading->Draw();
    // Past its end "main" was started again: its first frame shows once more.
    EXPECT_TRUE(animation->GetSprite()->IsAnimating());
    // 20 ms is enough to pass the 15 ms throttle and still falls within the first 50 ms keyframe,
    // so the sprite reports frame 0. Keyframes count from 1 in the file, while GetFrame counts
    // from 0.
    mClock.Advance(20);
    mLoading->Draw();
    EXPECT_EQ(animation->GetSprite()->GetFrame(), 0);
    // An animation that cannot be found leaves the window without a sprite, and the width written
    // in the description stays.
    auto* missing = new TLoadingScreenAnimation();
    auto none = lua.Table("{ animation = 'anims/none', w = 7, h = 9 }");
    CreateWindowFrom(missing, mLoading.get(), none.get());
    EXPECT_EQ(missing->GetSprite(), nullptr);
    EXPECT_EQ(missing->GetWidth(), 7);
}
