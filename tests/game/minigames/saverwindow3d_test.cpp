// The 3D quad window on the saver's colour-only base: its own fade (a timed call while one runs
// ignored, an immediate one taken), its steps by its own timer, and no finished callback; the
// game's quad keeps the base's fade.
#include <gtest/gtest.h>

#include <string>

#include "core/foundation/tflavour.h"
#include "game/app/gamemain.h"
#include "game/base/tgametimer.h"
#include "game/core/tgame.h"
#include "game/minigames/twindow3d.h"
#include "tests/support/flavoursupport.h"
#include "tests/support/meshsupport.h"

using namespace LF50;

namespace {

class SaverWindow3DTest : public WispTest::TMeshTest, public ::testing::WithParamInterface<const TFlavour*> {
protected:
    SaverWindow3DTest() : mFlavour(GetParam()) { }

    void SetUp() override
    {
        WispTest::TMeshTest::SetUp();
        mGame = MakeGame();
        ASSERT_NE(mGame, nullptr);
        AddFlatImage("cover.png", 64, 48, 0xFF306090u);
    }
    void TearDown() override
    {
        WispTest::TMeshTest::TearDown();
        ShutdownGameSingletons();
    }
    bool IsSaver() const { return GetParam()->IsScreenSaver(); }
    // Moves the engine's time and runs one animation step; the game's frame delta is far off,
    // so a step that took it would show.
    void StepQuad(TWindow3D& quad, int32_t ms)
    {
        mGame->SetFrameDelta(5.0f);
        mClock.Advance(ms);
        EXPECT_TRUE(quad.Animate());
    }

    WispTest::TFlavourScope mFlavour;
    TGame* mGame = nullptr;
};

class SaverOnlyWindow3DTest : public SaverWindow3DTest { };

INSTANTIATE_TEST_SUITE_P(Flavours, SaverWindow3DTest, ::testing::Values(&TFlavour::Game(), &TFlavour::ScreenSaver()),
                         [](const auto& info) { return info.param->IsScreenSaver() ? "Saver" : "Game"; });
INSTANTIATE_TEST_SUITE_P(Saver, SaverOnlyWindow3DTest, ::testing::Values(&TFlavour::ScreenSaver()));

TEST_P(SaverWindow3DTest, OwnFadeIgnoresASecondTimedFadeAndTakesAnImmediateOne)
{
    auto* quad = Make<TWindow3D>("{ name = 'cover', image = 'cover.png' }");
    ASSERT_NE(quad, nullptr);
    quad->SetAlpha(1.0f);
    quad->FadeTo(0.0f, 1.0f);
    if (!IsSaver()) {
        EXPECT_NE(quad->GetFade(), nullptr);
        EXPECT_FALSE(quad->IsOwnFadeRunning());
        return;
    }
    EXPECT_EQ(quad->GetFade(), nullptr);
    // The first step only starts the timer.
    StepQuad(*quad, 250);
    EXPECT_FLOAT_EQ(quad->GetAlpha(), 1.0f);
    StepQuad(*quad, 250);
    EXPECT_NEAR(quad->GetAlpha(), 0.75f, 1e-5f);
    quad->FadeTo(1.0f, 0.5f);
    StepQuad(*quad, 250);
    EXPECT_NEAR(quad->GetAlpha(), 0.5f, 1e-5f);
    quad->FadeTo(0.2f, 0.0f);
    EXPECT_FLOAT_EQ(quad->GetAlpha(), 0.2f);
    EXPECT_FALSE(quad->IsOwnFadeRunning());
    StepQuad(*quad, 250);
    EXPECT_FLOAT_EQ(quad->GetAlpha(), 0.2f);
    // Idle again, a timed fade starts.
    quad->FadeTo(1.0f, 1.0f);
    EXPECT_TRUE(quad->IsOwnFadeRunning());
}

TEST_P(SaverOnlyWindow3DTest, CornersStepByTheOwnTimerAndFinishWithoutACallback)
{
    EXPECT_EQ(Eval("quadDone = 0"), "");
    auto* quad = Make<TWindow3D>("{ name = 'cover', image = 'cover.png', startLUX = 0, finishLUX = 400, "
                                 "onAniFinished = function() quadDone = quadDone + 1 end }");
    ASSERT_NE(quad, nullptr);
    StepQuad(*quad, 20);
    quad->StartCornerAnimation();
    StepQuad(*quad, 250);
    EXPECT_NEAR(quad->GetVertex(TWindow3D::kLU).x, 100.0f, 1e-3);
    // Paused, the timer gives no time.
    PauseAllGameTimers(true);
    StepQuad(*quad, 250);
    EXPECT_NEAR(quad->GetVertex(TWindow3D::kLU).x, 100.0f, 1e-3);
    PauseAllGameTimers(false);
    for (int i = 0; i < 4; ++i)
        StepQuad(*quad, 250);
    EXPECT_FALSE(quad->IsRunning());
    EXPECT_FLOAT_EQ(quad->GetVertex(TWindow3D::kLU).x, 400.0f);
    StepQuad(*quad, 250);
    EXPECT_EQ(Eval("return quadDone"), "0");
}

} // namespace
