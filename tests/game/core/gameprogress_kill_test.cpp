// Progress saves of a writer killed at random moments: the profile opens, every blob loads whole,
// and the scene blob and the common blob of the last save come from the same round.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "game/rows/saverows.h"
#include "game/app/gamemain.h"
#include "game/core/luavariables.h"
#include "game/core/windowtreesave.h"
#include "tests/support/logsupport.h"
#include "tests/support/prefssupport.h"
#include "tests/support/savewriter/savewriter.h"

using namespace LF50;

namespace {

class GameProgressKillTest : public WispTest::TSaveWriterGame {
protected:
    void SetUp() override
    {
        WispTest::TSaveWriterGame::SetUp();
        mFiles.MakeFolder("user");
        ASSERT_TRUE(SetUpSaveGame(mFiles.Path("user")));
    }
    void TearDown() override
    {
        ResetExcludedVariables();
        TSettings::Destroy();
        gLuaVariablesString = TString();
        gCapturedLuaVariables.clear();
        WispTest::TSaveWriterGame::TearDown();
        ShutdownGameSingletons();
    }

    // The scenes as their description makes them, the scripts' round back to 0.
    void Rebuild()
    {
        for (TImageWindow* scene : mScenes) {
            scene->UnloadImages();
            scene->LoadImages();
        }
        ASSERT_EQ(Eval("round = 0"), "");
    }

    // Every item of scene where round put it.
    void ExpectRound(int scene, int round)
    {
        SCOPED_TRACE(WispTest::SaveWriterSceneName(scene) + " of round " + std::to_string(round));
        for (int item = 0; item < WispTest::kSaveWriterItems; ++item) {
            TWindow* window = mScenes[scene]->FindByName(("item" + std::to_string(item)).c_str());
            ASSERT_NE(window, nullptr) << item;
            EXPECT_EQ(window->GetRect().left, round < 1 ? 0 : WispTest::SaveWriterItemLeft(round, item)) << item;
            EXPECT_EQ(window->GetRect().top, round < 1 ? 0 : WispTest::SaveWriterItemTop(round, item)) << item;
        }
    }
};

TEST_F(GameProgressKillTest, SavesKilledAtRandomMomentsLoadWholeAndFromOneRound)
{
    TSettings::Destroy();
    const unsigned seed = std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    int lastReported = 0;
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE("kill " + std::to_string(round));
        {
            WispTest::TWriterProcess writer(WISP_SAVE_WRITER, mFiles.Path("user"));
            ASSERT_TRUE(writer.Started());
            ASSERT_TRUE(writer.WaitForReports(std::uniform_int_distribution<size_t>(1, 12)(random)));
            std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 20000)(random)));
            writer.Kill();
            lastReported = std::max(lastReported, writer.Reports().back());
        }
        ASSERT_NE(TSettings::Create(), nullptr);
        Rebuild();
        WispTest::TLogCapture log;
        ASSERT_TRUE(RowLoadGameProgress(*mGame));
        for (TImageWindow* scene : mScenes)
            mGame->LoadScene(scene);
        EXPECT_EQ(log.Lines(), std::vector<std::string>());
        // The writer reports a round once its save returned, and goes on from the stored round:
        // the profile holds the last reported round or the one after it, never a mix.
        const int stored = std::atoi(Eval("return round").c_str());
        ASSERT_TRUE(stored == lastReported || stored == lastReported + 1) << stored << " after " << lastReported;
        ExpectRound(WispTest::SaveWriterSceneOf(stored), stored);
        ExpectRound(WispTest::SaveWriterSceneOf(stored - 1), stored - 1);
        TSettings::Destroy();
    }
}

} // namespace
