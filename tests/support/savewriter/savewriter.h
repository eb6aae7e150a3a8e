// The game the save kill tests and their writer programs build (the game's and the saver's): a
// game window, a HUD and two scenes of items on a profile store in a user folder, where the writer
// puts each item in a round, so that the test can tell which round a loaded scene comes from; the
// writer's loop and main, and the test that kills it and loads what it left.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/gui/twindowmanager.h"
#include "game/core/tgame.h"
#include "game/scene/tgameinventory.h"
#include "game/scene/tgameitem.h"
#include "game/scene/timagewindow.h"
#include "game/ui/tsettings.h"
#include "tests/support/logsupport.h"
#include "tests/support/prefssupport.h"
#include "tests/support/progresssupport.h"

namespace WispTest {

constexpr int kSaveWriterScenes = 2;
constexpr int kSaveWriterItems = 24;
// Every this many rounds the writer makes a progress save, which waits for the file, and tells of
// it; the rounds between are saved as a scene left in play is.
constexpr int kSaveWriterToldEvery = 3;

// The scene a round saves: rounds alternate between the two.
inline int SaveWriterSceneOf(int round)
{
    return round % kSaveWriterScenes;
}

inline std::string SaveWriterSceneName(int scene)
{
    return "Hall" + std::to_string(scene);
}

// Where round puts item of its scene: every item moves in every round.
inline int SaveWriterItemLeft(int round, int item)
{
    return (round * 37 + item * 11) % 1000;
}

inline int SaveWriterItemTop(int round, int item)
{
    return (round * 13 + item * 29) % 700;
}

class TSaveWriterGame : public TProgressGameTest {
protected:
    // The game on the profiles of userFolder, the scripts' hooks saving the HUD and the round.
    // registerTypes, when given, registers more window types before the game is made (the
    // screen saver's).
    bool SetUpSaveGame(const std::string& userFolder,
                       const std::function<void(LF50::TWindowManager&)>& registerTypes = nullptr)
    {
        mGame = SetUpProgressGame(userFolder, userFolder, {"GameItem", "ImageWindow", "GameInventory"}, registerTypes);
        if (mGame == nullptr)
            return false;
        mManager->RunScriptWithParent(mGame, "MakeDialog { GameInventory { name = 'bar', x = 100, y = 600, "
                                             "w = 700, h = 100 } }");
        mManager->RunScriptWithParent(mGame, "MakeDialog { Window { name = 'Hud', x = 0, y = 0, w = 100, h = 20 } }");
        for (int scene = 0; scene < kSaveWriterScenes; ++scene) {
            std::string items;
            for (int item = 0; item < kSaveWriterItems; ++item)
                items += "GameItem{ name = 'item" + std::to_string(item) + "', x = 0, y = 0, w = 4, h = 4 }, ";
            const std::string description = "MakeDialog { ImageWindow { name = '" + SaveWriterSceneName(scene) +
                                            "', x = 0, y = 0, w = 1024, h = 768, childrenItems = \"" + items +
                                            "\" } }";
            mManager->RunScriptWithParent(mGame, description.c_str());
            mScenes[scene] = AsImageWindow(mGame->FindByName(SaveWriterSceneName(scene).c_str()));
            if (mScenes[scene] == nullptr)
                return false;
            mScenes[scene]->LoadImages();
        }
        return Eval("function Common_Serialize() SerializeWindow('Hud') end "
                    "function Common_Deserialize() DeserializeWindow('Hud') end round = 0") == "";
    }

    TGame* mGame = nullptr;
    TImageWindow* mScenes[kSaveWriterScenes] = {};
};

// The writer program's game: it goes on from the stored round (loaded by loadCommon) and saves in
// a loop, each round moving every item of one scene and setting the scripts' round. Most rounds
// are saved as a scene left in play is (saveScene: the scene and the common blob in one commit,
// handed to the store's writer); every kSaveWriterToldEvery-th is a progress save its caller is
// told of (saveProgress, with that scene the active one), after which the writer writes the round
// as one line on its standard output.
class TSaveWriterProgram : public TSaveWriterGame {
public:
    void TestBody() override { }

    int Run(const std::string& userFolder, const std::function<void(LF50::TWindowManager&)>& registerTypes,
            const std::function<void(TGame&)>& loadCommon, const std::function<void(TGame&, TImageWindow*)>& saveScene,
            const std::function<bool(TGame&)>& saveProgress)
    {
        SetUp();
        if (!SetUpSaveGame(userFolder, registerTypes))
            return 3;
        // Go on from the stored round, so the test can tell old blobs from new ones.
        loadCommon(*mGame);
        int round = std::atoi(Eval("return round").c_str());
        for (;;) {
            ++round;
            TImageWindow* scene = mScenes[SaveWriterSceneOf(round)];
            for (int item = 0; item < kSaveWriterItems; ++item)
                scene->FindByName(("item" + std::to_string(item)).c_str())
                    ->SetPosition(SaveWriterItemLeft(round, item), SaveWriterItemTop(round, item));
            if (Eval("round = " + std::to_string(round)) != "")
                return 4;
            if (round % kSaveWriterToldEvery != 0) {
                saveScene(*mGame, scene);
                continue;
            }
            if (Eval("ActiveGameScene = '" + SaveWriterSceneName(SaveWriterSceneOf(round)) + "'") != "" ||
                !saveProgress(*mGame))
                return 5;
            if (!ReportRound(round))
                return 1;
        }
    }

private:
    static bool ReportRound(int round)
    {
        const std::string line = std::to_string(round) + "\n";
        return ::write(STDOUT_FILENO, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    }
};

// A writer program's main: the user folder is its first argument (a second one is the program's
// own), the fixture's temporary tree goes under it (which the test removes: a killed writer cleans
// nothing up).
inline int SaveWriterMain(int argc, char** argv, const std::function<int(const std::string& userFolder)>& run)
{
    if (argc != 2 && argc != 3)
        return 2;
    const std::string temp = std::string(argv[1]) + "/writertemp";
    ::setenv("TMPDIR", temp.c_str(), 1);
    std::filesystem::create_directories(temp);
    return run(argv[1]);
}

// Saves of a writer killed at random moments: the profile opens, every blob loads whole (by
// loadAll, true when the common blob loaded), and the scene blob and the common blob of the last
// save come from the same round.
class TSaveKillTest : public TSaveWriterGame {
protected:
    void SetUpKillTest(const std::function<void(LF50::TWindowManager&)>& registerTypes = nullptr)
    {
        mFiles.MakeFolder("user");
        ASSERT_TRUE(SetUpSaveGame(mFiles.Path("user"), registerTypes));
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
        SCOPED_TRACE(SaveWriterSceneName(scene) + " of round " + std::to_string(round));
        for (int item = 0; item < kSaveWriterItems; ++item) {
            LF50::TWindow* window = mScenes[scene]->FindByName(("item" + std::to_string(item)).c_str());
            ASSERT_NE(window, nullptr) << item;
            EXPECT_EQ(window->GetRect().left, round < 1 ? 0 : SaveWriterItemLeft(round, item)) << item;
            EXPECT_EQ(window->GetRect().top, round < 1 ? 0 : SaveWriterItemTop(round, item)) << item;
        }
    }

    // How a round ends the writer: killed at a random moment, or asked to close by SIGTERM and
    // killed inside the save the close makes: before its commit in even rounds, right after it in
    // odd ones (the writer holds there, and says so).
    enum class TWriterStop { kKill, kTerminateThenKillInTheCloseSave };

    void KillWriterAndLoad(const std::string& writerProgram, const std::function<bool(TGame&)>& loadCommon,
                           const std::function<void(TGame&, TImageWindow*)>& loadScene,
                           TWriterStop stop = TWriterStop::kKill)
    {
        TSettings::Destroy();
        const unsigned seed = std::random_device()();
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        int lastReported = 0;
        for (int kill = 0; kill < 10; ++kill) {
            SCOPED_TRACE("kill " + std::to_string(kill));
            const bool inTheCloseSave = stop == TWriterStop::kTerminateThenKillInTheCloseSave;
            const char* gate = kill % 2 == 0 ? "begin" : "committed";
            {
                TWriterProcess writer(writerProgram, mFiles.Path("user"), inTheCloseSave ? gate : nullptr);
                ASSERT_TRUE(writer.Started());
                ASSERT_TRUE(writer.WaitForReports(std::uniform_int_distribution<size_t>(1, 12)(random)));
                if (inTheCloseSave) {
                    ASSERT_TRUE(writer.TerminateThenKillAtTheGate()) << "the close save never reached " << gate;
                } else {
                    std::this_thread::sleep_for(
                        std::chrono::microseconds(std::uniform_int_distribution<int>(0, 20000)(random)));
                    writer.Kill();
                }
                lastReported = std::max(lastReported, writer.Reports().back());
            }
            ASSERT_NE(TSettings::Create(), nullptr);
            Rebuild();
            TLogCapture log;
            ASSERT_TRUE(loadCommon(*mGame));
            for (TImageWindow* scene : mScenes)
                loadScene(*mGame, scene);
            EXPECT_EQ(log.Lines(), std::vector<std::string>());
            // The writer reports a round once the file has it, and goes on from the stored round:
            // the profile holds the last reported round or one of those saved after it, never a
            // mix. Killed inside the close save, before its commit or after it, the profile holds
            // the round the main line was last told of: the line waits where it was while the
            // close saves, and the close save holds nothing the line had not been told of.
            const int stored = std::atoi(Eval("return round").c_str());
            if (inTheCloseSave) {
                ASSERT_EQ(stored, lastReported) << "killed at " << gate;
            } else {
                ASSERT_TRUE(stored >= lastReported && stored <= lastReported + kSaveWriterToldEvery)
                    << stored << " after " << lastReported;
            }
            ExpectRound(SaveWriterSceneOf(stored), stored);
            ExpectRound(SaveWriterSceneOf(stored - 1), stored - 1);
            TSettings::Destroy();
        }
    }
};

} // namespace WispTest
