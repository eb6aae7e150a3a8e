// The saver's sky on the manual clock: registered as "Sky", stepped (scroll and fade) only by its
// own task on the platform's task list, started and stopped by SetSkyAnim with one entry at
// most, and gone from the list when the sky is destroyed.
#include <gtest/gtest.h>

#include <string>

#include "ScreenSaver/saverwindowtypes.h"
#include "ScreenSaver/tsky.h"
#include "core/foundation/tflavour.h"
#include "core/foundation/ttasklist.h"
#include "core/gui/twindowmanager.h"
#include "game/app/gamemain.h"
#include "game/core/tgame.h"
#include "tests/support/flavoursupport.h"
#include "tests/support/meshsupport.h"

using namespace LF50;

namespace {

class SaverSkyTest : public WispTest::TMeshTest {
protected:
    void SetUp() override
    {
        WispTest::TMeshTest::SetUp();
        mGame = MakeGame();
        ASSERT_NE(mGame, nullptr);
        Saver::RegisterSaverWindowTypes(*TWindowManager::Instance());
        AddFlatImage("clouds.png", 64, 32, 0xFF8090A0u);
    }
    void TearDown() override
    {
        WispTest::TMeshTest::TearDown();
        ShutdownGameSingletons();
    }
    Saver::TSky* MakeSky(const std::string& fields)
    {
        return dynamic_cast<Saver::TSky*>(MakeDialogUnder(mGame, "Sky { name = 'clouds', " + fields + " }"));
    }
    // How often the task stands in the list (each entry taken out and put back).
    int Entries(TTask* task)
    {
        int count = 0;
        while (mTasks->Remove(task))
            ++count;
        for (int i = 0; i < count; ++i)
            mTasks->Add(task);
        return count;
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            Frame(20);
    }

    WispTest::TFlavourScope mFlavour{&TFlavour::ScreenSaver()};
    TGame* mGame = nullptr;
};

TEST_F(SaverSkyTest, ScrollsAndFadesFromItsOwnTaskOnly)
{
    Saver::TSky* sky = MakeSky("image = 'clouds.png', speed = 0.5");
    ASSERT_NE(sky, nullptr);
    ASSERT_NE(sky->GetTask(), nullptr);
    EXPECT_EQ(Entries(sky->GetTask()), 1);
    sky->FadeTo(0.0f, 1.0f);
    // The task's first step comes 20 ms after set-up and only starts its timer; each later one
    // moves the sky by 20 ms. A second stepper (the window animation) would double it.
    Frames(11);
    EXPECT_NEAR(sky->GetOffsetX(), 0.5f * 0.2f, 1e-4f);
    EXPECT_NEAR(sky->GetAlpha(), 0.8f, 1e-4f);
}

TEST_F(SaverSkyTest, SetSkyAnimKeepsOneEntryStopsAndIgnoresOtherWindows)
{
    Saver::TSky* sky = MakeSky("image = 'clouds.png', speed = 0.5");
    ASSERT_NE(sky, nullptr);
    TTask* task = sky->GetTask();
    EXPECT_EQ(Eval("SetSkyAnim('clouds', true) SetSkyAnim('clouds', true)"), "");
    EXPECT_EQ(Entries(task), 1);
    EXPECT_TRUE(sky->IsStepping());

    Frames(3);
    EXPECT_EQ(Eval("SetSkyAnim('clouds', false)"), "");
    EXPECT_EQ(Entries(task), 0);
    const float stopped = sky->GetOffsetX();
    Frames(5);
    EXPECT_FLOAT_EQ(sky->GetOffsetX(), stopped);

    // Not a sky, or no window: nothing changes.
    EXPECT_EQ(Eval("SetSkyAnim('nobody', true) SetSkyAnim(" + std::string("'") + mGame->GetName().CStr() +
                   "', true)"),
              "");
    EXPECT_EQ(Entries(task), 0);
    EXPECT_EQ(Eval("SetSkyAnim('clouds', true)"), "");
    EXPECT_EQ(Entries(task), 1);
}

TEST_F(SaverSkyTest, DestroyedSkyLeavesNoTaskBehind)
{
    Saver::TSky* sky = MakeSky("image = 'clouds.png', speed = 0.5");
    ASSERT_NE(sky, nullptr);
    TTask* task = sky->GetTask();
    // Also a stopped sky deletes its task (the address sanitizer reports a leak otherwise).
    Saver::TSky* stopped = MakeSky("name = 'still', image = 'clouds.png'");
    ASSERT_NE(stopped, nullptr);
    stopped->SetSkyAnim(false);
    mManager->SafeDestroyWindow(stopped);
    mManager->SafeDestroyWindow(sky);
    Frames(3);
    EXPECT_EQ(Entries(task), 0);
}

} // namespace
