// The saver's progress saves of a writer killed at random moments: the profile opens, every blob
// loads whole, and the scene copy and the common blob of the last save come from the same round.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "ScreenSaver/saverprogress.h"
#include "ScreenSaver/saverwindowtypes.h"
#include "core/foundation/tflavour.h"
#include "game/app/gamemain.h"
#include "game/core/luavariables.h"
#include "tests/support/flavoursupport.h"
#include "tests/support/logsupport.h"
#include "tests/support/prefssupport.h"
#include "tests/support/savewriter/savewriter.h"

using namespace LF50;

namespace {

class SaverProgressKillTest : public WispTest::TSaveWriterGame {
protected:
    void SetUp() override
    {
        WispTest::TSaveWriterGame::SetUp();
        mFiles.MakeFolder("user");
        ASSERT_TRUE(SetUpSaveGame(mFiles.Path("user"),
                                  [](TWindowManager& manager) { Saver::RegisterSaverWindowTypes(manager); }));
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

    void Rebuild()
    {
        for (TImageWindow* scene : mScenes) {
            scene->UnloadImages();
            scene->LoadImages();
        }
        ASSERT_EQ(Eval("round = 0"), "");
    }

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

    WispTest::TFlavourScope mFlavour{&TFlavour::ScreenSaver()};
};

TEST_F(SaverProgressKillTest, SavesKilledAtRandomMomentsLoadWholeAndFromOneRound)
{
    TSettings::Destroy();
    const unsigned seed = std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    int lastReported = 0;
    for (int kill = 0; kill < 10; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        {
            WispTest::TWriterProcess writer(WISP_SAVER_SAVE_WRITER, mFiles.Path("user"));
            ASSERT_TRUE(writer.Started());
            ASSERT_TRUE(writer.WaitForReports(std::uniform_int_distribution<size_t>(1, 12)(random)));
            std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 20000)(random)));
            writer.Kill();
            lastReported = std::max(lastReported, writer.Reports().back());
        }
        ASSERT_NE(TSettings::Create(), nullptr);
        Rebuild();
        WispTest::TLogCapture log;
        ASSERT_TRUE(Saver::LoadCommon(*mGame));
        for (TImageWindow* scene : mScenes)
            Saver::LoadScene(*mGame, scene);
        EXPECT_EQ(log.Lines(), std::vector<std::string>());
        // The writer reports a round once its save returned and goes on from the stored round:
        // the profile holds the last reported round or the one after it, never a mix.
        const int stored = std::atoi(Eval("return round").c_str());
        ASSERT_TRUE(stored == lastReported || stored == lastReported + 1) << stored << " after " << lastReported;
        ExpectRound(WispTest::SaveWriterSceneOf(stored), stored);
        ExpectRound(WispTest::SaveWriterSceneOf(stored - 1), stored - 1);
        TSettings::Destroy();
    }
}

} // namespace
