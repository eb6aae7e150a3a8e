// The game's animation functions on the manual clock: delayed commands on the main and the
// active scene's lists.
#include <gtest/gtest.h>

#include <string>

#include "core/foundation/tassetmanager.h"
#include "core/gui/twindowmanager.h"
#include "game/core/gamemain.h"
#include "game/core/gamescenes.h"
#include "game/core/tani.h"
#include "game/core/tgame.h"
#include "game/scene/tgameitem.h"
#include "game/scene/timagewindow.h"
#include "tests/support/gamesupport.h"
#include "tests/support/rendersupport.h"

using namespace LF50;

namespace {

// Commands under test write to a Lua table through Say, so both whether they ran and in what order
// can be read as one string. Time passes only through Step.
class AniFunctionsTest : public WispTest::TGameTest {
protected:
    void SetUp() override
    {
        WispTest::TGameTest::SetUp();
        mAssets.GetLoader();
        mManager->RegisterWindowType("GameItem", &TGameItem::Create);
        mManager->RegisterWindowType("ImageWindow", &TImageWindow::Create);
        mGame = MakeGame();
        ASSERT_NE(mGame, nullptr);
        // Say appends to whatever table Log holds at the moment, so a test can start afresh with
        // "Log = {}".
        EXPECT_EQ(Eval("Log = {} function Say(s) Log[#Log + 1] = s end"), "");
    }
    void TearDown() override
    {
        WispTest::TGameTest::TearDown();
        ShutdownGameSingletons();
    }

    // Runs a window description with parent as its parent; the new front child.
    TWindow* Add(TWindow* parent, const std::string& description)
    {
        // The front child is returned whether or not this script made it, so a description that
        // makes nothing gives back an older child, or null if there is none.
        mManager->RunScriptWithParent(parent, ("MakeDialog { " + description + " }").c_str());
        return parent->GetChildren().empty() ? nullptr : parent->GetChildren().front();
    }
    TImageWindow* AddScene(TWindow* parent, const std::string& name)
    {
        return AsImageWindow(
            Add(parent, "ImageWindow { name = '" + name + "', x = 0, y = 0, w = 100, h = 100, show = true }"));
    }
    // An empty table gives an empty string, which is how the tests check that nothing ran.
    std::string Log() { return Eval("return table.concat(Log, ', ')"); }
    // Steps both scene lists' pausable anis by dt seconds.
    void Step(float dt) { mGame->ProcessSceneAnis(kAniPausable, dt); }

    WispTest::TRenderHarness mHarness{64, 48};
    TAssetManager mAssets;
    TGame* mGame = nullptr;
};

TEST_F(AniFunctionsTest, DelayedCommandsRunOnTheMainOrTheActiveSceneList)
{
    // Without a main scene nothing is queued or removed.
    EXPECT_EQ(Eval("DelayedCommand(0, \"Say('lost')\") SceneDelayedCommand(0, \"Say('lost')\") "
                   "return RemoveDelayedCommand(\"Say('lost')\"), RemoveSceneDelayedCommand(\"Say('lost')\")"),
              "false false");
    // 'Square' is a child of the main scene, yet each has its own list. DelayedCommand uses the
    // main scene's, and SceneDelayedCommand that of the scene named in the Lua global
    // ActiveGameScene.
    TImageWindow* main = AddScene(mGame, "MainGameScene");
    TImageWindow* square = AddScene(main, "Square");
    ASSERT_NE(square, nullptr);
    EXPECT_EQ(Eval("ActiveGameScene = 'Square'"), "");
    EXPECT_EQ(Eval("DelayedCommand(0.5, \"Say('main')\") SceneDelayedCommand(0.25, \"Say('scene')\") "
                   "DelayedCommand(-1, \"Say('now')\")"),
              "");
    // The command with delay -1 is counted too: it does not run during the call but waits for the
    // next pass.
    EXPECT_EQ(main->GetSceneAnis().GetCount(), 2);
    EXPECT_EQ(square->GetSceneAnis().GetCount(), 1);
    // A step of no length still runs what is due. The delays then end in turn: 0.25 for the
    // scene's command, and 0.25 + 0.25 = 0.5 for the main one.
    Step(0.0f);
    EXPECT_EQ(Log(), "now");
    Step(0.25f);
    EXPECT_EQ(Log(), "now, scene");
    Step(0.25f);
    EXPECT_EQ(Log(), "now, scene, main");
    EXPECT_EQ(main->GetSceneAnis().GetCount(), 0);
    EXPECT_EQ(square->GetSceneAnis().GetCount(), 0);

    // A scene that is neither active nor the main one keeps its commands waiting.
    EXPECT_EQ(Eval("Log = {} SceneDelayedCommand(0, \"Say('later')\") ActiveGameScene = ''"), "");
    // The command has no delay and a whole second passes, so only the scene being inactive can
    // hold it back.
    Step(1.0f);
    EXPECT_EQ(Log(), "");
    EXPECT_EQ(square->GetSceneAnis().GetCount(), 1);
}

TEST_F(AniFunctionsTest, RemovingTakesOutExactlyTheSameTextAndClearingNothing)
{
    TImageWindow* main = AddScene(mGame, "MainGameScene");
    TImageWindow* square = AddScene(main, "Square");
    ASSERT_NE(square, nullptr);
    // Four texts go into each list: two the same, one differing in case and one by a space. They
    // would do much the same in Lua, but removal compares the text itself.
    EXPECT_EQ(Eval("ActiveGameScene = 'Square' "
                   "for _, text in ipairs({ \"Say('a')\", \"Say('a')\", \"say('a')\", \"Say( 'a')\" }) do "
                   "DelayedCommand(1, text) SceneDelayedCommand(1, text) end"),
              "");
    EXPECT_EQ(Eval("ClearDelayedCommands()"), "");
    EXPECT_EQ(main->GetSceneAnis().GetCount(), 4);
    // One call takes out both equal copies, so the main list falls from 4 to 2 and the second call
    // finds nothing.
    EXPECT_EQ(Eval("return RemoveDelayedCommand(\"Say('a')\"), RemoveDelayedCommand(\"Say('a')\"), "
                   "RemoveDelayedCommand(\"Say('b')\")"),
              "true false false");
    EXPECT_EQ(main->GetSceneAnis().GetCount(), 2);
    EXPECT_EQ(square->GetSceneAnis().GetCount(), 4);
    // Only the active scene's list changes, from 4 to 3, and the capital "Say" entries stay.
    EXPECT_EQ(Eval("return RemoveSceneDelayedCommand(\"say('a')\")"), "true");
    EXPECT_EQ(square->GetSceneAnis().GetCount(), 3);
    // What is left runs; what was removed does not.
    EXPECT_EQ(Eval("function say(s) Say('lower ' .. s) end"), "");
    // Left in the scene's list are three that log "a"; in the main list, one "lower a" and one
    // "a".
    Step(1.0f);
    // The active scene's list runs first.
    EXPECT_EQ(Log(), "a, a, a, lower a, a");
}

TEST_F(AniFunctionsTest, ACommandRemovingItselfAndItsNeighboursDuringThePass)
{
    TImageWindow* main = AddScene(mGame, "MainGameScene");
    ASSERT_NE(main, nullptr);
    // All three are due in the same pass. The first removes the second before its turn, and the
    // third queues a new command without a delay while the list is being gone through.
    EXPECT_EQ(Eval("DelayedCommand(0, \"Say('first') RemoveDelayedCommand(\\\"Say('second')\\\")\") "
                   "DelayedCommand(0, \"Say('second')\") "
                   "DelayedCommand(0, \"Say('third') DelayedCommand(0, \\\"Say('next pass')\\\")\")"),
              "");
    // The new command does not run in the pass that queued it, so a command that queues itself
    // again cannot keep one pass going for ever.
    Step(0.0f);
    EXPECT_EQ(Log(), "first, third");
    Step(0.0f);
    EXPECT_EQ(Log(), "first, third, next pass");
    EXPECT_EQ(main->GetSceneAnis().GetCount(), 0);
}

} // namespace
