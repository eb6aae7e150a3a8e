// The game controller window built by a script on a hand-moved clock: its Init and the owner
// constants, the two frame tasks and the pause, clicks and keys, the lock functions, the
// destructor's reports, and the binding of its Lua API (placeholders, calls after destruction).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <lua.hpp>

#include "core/foundation/tclock.h"
#include "core/gui/twindowscript.h"
#include "core/media/tgamestate.h"
#include "core/script/luaenginefunctions.h"
#include "game/core/tgame.h"
#include "game/rows/tgamebinding.h"
#include "tests/support/gamesupport.h"
#include "tests/support/logsupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// The subclass adds nothing but a suite name; MakeGame, Eval, Frame and the members used below
// come from the base. Eval returns a chunk's results as text parted by spaces, so "" is expected
// from a chunk that returns nothing, and an undefined global reads "nil".
class GameWindowTest : public TGameTest {};

TEST_F(GameWindowTest, InitNamesTheWindowReadsItsKeysAndStartsTheGame)
{
    TGame* game = MakeGame(", runCE = 1, OnClick = 'clicked = thisItem'");
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(mScreen->FindByName("GameField"), game);
    EXPECT_EQ(mScreen->FindByName("board"), nullptr);
    EXPECT_TRUE(game->IsRunCE());
    EXPECT_STREQ(game->GetOnClickText().CStr(), "clicked = thisItem");
    EXPECT_EQ(Eval("return kParentGameScene, kActiveGameScene, kMainGameScene, kGlobal, beginGames"), "0 1 2 3 1");
    EXPECT_EQ(mManager->GetFocus(), game);
    EXPECT_TRUE(gScreenMouseCaptured);
    ASSERT_TRUE(gGameClock);
    EXPECT_FALSE(gGameClock->IsPaused());
    EXPECT_EQ(std::string(TGameState::Get()->GetState("PlayedSimpleGame").CStr()), "1");
}

TEST_F(GameWindowTest, CommonGameProcessRunsOnlyWhileTheGameClockRuns)
{
    TGame* game = MakeGame();
    ASSERT_NE(game, nullptr);
    for (int i = 0; i < 5; ++i)
        Frame();
    const double running = std::stod(Eval("return GameTotalTime"));
    // Five frames of 20 ms would make 0.1 s, but with the first one spent on starting the timer
    // the sum is 4 x 0.02 = 0.08; the tolerance of 0.021 takes in both.
    EXPECT_NEAR(running, 0.1, 0.021); // the first step only starts the task's timer

    ASSERT_EQ(Eval("SetGamePause(true)"), "");
    for (int i = 0; i < 5; ++i)
        Frame();
    // Compared exactly, because a paused clock must add nothing at all. The frame delta has to
    // drop to zero as well, so that code multiplying by it stands still.
    EXPECT_EQ(std::stod(Eval("return GameTotalTime")), running);
    EXPECT_EQ(game->GetFrameDelta(), 0.0f);

    ASSERT_EQ(Eval("SetGamePause(false)"), "");
    Frame();
    Frame();
    // Two frames add 2 x 0.02 = 0.04. The five frames spent in the pause are not made up in one
    // large step, and no frame is lost to starting the timer again.
    EXPECT_NEAR(std::stod(Eval("return GameTotalTime")), running + 0.04, 1e-5);
    EXPECT_NEAR(game->GetFrameDelta(), 0.02f, 1e-5f);

    // Inactive: SetGamePause(false) changes nothing, and nothing runs.
    gGameActive = false;
    ASSERT_EQ(Eval("SetGamePause(true) SetGamePause(false)"), "");
    EXPECT_TRUE(gGameClock->IsPaused());
    const double paused = std::stod(Eval("return GameTotalTime"));
    Frame();
    EXPECT_EQ(std::stod(Eval("return GameTotalTime")), paused);
}

// A script without the game's hooks: each is skipped (at most one line for the run says so) and
// the game goes on; defined later, each is called.
TEST_F(GameWindowTest, HooksTheScriptDoesNotDefineAreSkippedQuietly)
{
    TGame* game = MakeGame();
    ASSERT_NE(game, nullptr);
    // Assigning nil removes the globals, which leaves the script as if it had not defined the
    // hooks.
    ASSERT_EQ(Eval("Common_GameProcess = nil OnSetCursor = nil"), "");
    TLogCapture log;
    for (int i = 0; i < 10; ++i) {
        Frame();
        game->UpdateCursor(true);
    }
    // The streamed text is evaluated only when the expectation fails, that is when the list has an
    // entry, so front() is not called on an empty vector.
    EXPECT_TRUE(log.Matching("nil value").empty()) << log.Matching("nil value").front();
    // One line or none: as the line is written once for the whole run, an earlier test in the same
    // process may already have used it up.
    EXPECT_LE(log.Matching("no function Common_GameProcess").size(), 1u);
    EXPECT_LE(log.Matching("no function OnSetCursor").size(), 1u);

    ASSERT_EQ(Eval("function Common_GameProcess(dt) steps = (steps or 0) + 1 end "
                   "function OnSetCursor(index) cursorAsked = index end"),
              "");
    Frame();
    game->UpdateCursor(true);
    // Only the fact that a step ran is asked, not how many did; the cursor hook must have been
    // given the index 0.
    EXPECT_EQ(Eval("return steps ~= nil, cursorAsked"), "true 0");
}

TEST_F(GameWindowTest, LeftClicksWaitForCaptureScreenMouseThenRunTheClickText)
{
    TGame* game = MakeGame(", OnClick = 'clicks = (clicks or 0) + 1 clicked = thisItem'");
    ASSERT_NE(game, nullptr);
    // Init leaves the screen mouse captured, so this first click is held back although no script
    // has asked for it.
    mManager->HandleEvent(TInputEvent(kEventButtonDown, kMouseLeft, 500, 400));
    EXPECT_EQ(Eval("return clicks"), "nil");
    ASSERT_EQ(Eval("CaptureScreenMouse(0)"), "") << "0 is true in Lua";
    mManager->HandleEvent(TInputEvent(kEventButtonDown, kMouseLeft, 500, 400));
    EXPECT_EQ(Eval("return clicks"), "nil");
    ASSERT_EQ(Eval("CaptureScreenMouse(false)"), "");
    mManager->HandleEvent(TInputEvent(kEventButtonDown, kMouseLeft, 500, 400));
    // A count of 1 after three clicks shows that clicks made during the capture are dropped, not
    // stored for later. While the click text runs, thisItem holds the name of the clicked window.
    EXPECT_EQ(Eval("return clicks, clicked"), "1 GameField");
}

TEST_F(GameWindowTest, ClickLocksCountAndTheForcedLockFreezesTheCount)
{
    // In the first row the count goes 1, 2, 1, 0 and stays at 0 on the extra unlock, so a surplus
    // unlock cannot cancel a later lock. A forced lock does not lock clicks by itself; it freezes
    // the count, so a lock after it leaves 0 (false) and an unlock after it leaves 1 (true).
    const struct {
        const char* mCalls;
        const char* mExpected; // IsMouseClickLocked(), isEnlargeLocked
    } cases[] = {
        {"LockMouseClick() LockMouseClick() UnlockMouseClick() UnlockMouseClick() UnlockMouseClick()", "false nil"},
        {"LockMouseClick() LockMouseClick() UnlockMouseClick()", "true nil"},
        {"ForceLockMouseClick() LockMouseClick()", "false true"},
        {"ForceLockMouseClick() UnlockMouseClick()", "false true"},
        {"LockMouseClick() ForceLockMouseClick() UnlockMouseClick()", "true true"},
        {"LockMouseClick() ForceLockMouseClick() ForceUnlockMouseClick()", "false false"},
        {"ForceUnlockMouseClick() ForceUnlockMouseClick()", "false false"},
        {"LockMouseClick() LockMouseClick() ForceUnlockMouseClick()", "true false"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mCalls);
        TGame* game = MakeGame();
        ASSERT_NE(game, nullptr);
        // The flag is a Lua global and outlives the game window, so the last case's value would
        // show in this one. Cleared, it reads "nil" in the rows that make no forced call.
        ASSERT_EQ(Eval("isEnlargeLocked = nil"), "");
        ASSERT_EQ(Eval(c.mCalls), "");
        // ForceUnlockMouseClick ends the freeze and also takes one lock off, stopping at zero: a
        // count of 1 becomes 0 (false), a count of 2 becomes 1 (still true).
        EXPECT_EQ(Eval("return IsMouseClickLocked(), isEnlargeLocked"), c.mExpected);
        EXPECT_GE(game->GetMouseClickLockCount(), 0);
        // Each case needs a game window of its own, because the lock count belongs to the window.
        // The first call queues the window and the second carries the destruction out.
        mManager->SafeDestroyWindow(game);
        mManager->DestroyPendingWindows();
    }
}

TEST_F(GameWindowTest, KeysRightClicksAndTheQuitLock)
{
    TGame* game = MakeGame();
    ASSERT_NE(game, nullptr);
    // 27 is Escape, which the window consumes; a letter is refused and so stays open to other
    // handlers.
    EXPECT_TRUE(game->OnKeyDown(27, 0));
    EXPECT_FALSE(game->OnKeyDown('A', 0));
    // Escape never reaches the manager's press-any-key message; another key does.
    const size_t queued = mManager->GetQueuedMessageCount();
    mManager->HandleEvent(TInputEvent(kEventKeyDown, 27));
    EXPECT_EQ(mManager->GetQueuedMessageCount(), queued);

    EXPECT_FALSE(game->OnMouseButton({10, 10}, kMouseRightDown)) << "no captured item: left to the manager";
    EXPECT_FALSE(game->OnMouseButton({10, 10}, kMouseMiddleUp));
    ASSERT_EQ(Eval("LockMouseClick()"), "");
    EXPECT_TRUE(game->OnMouseButton({10, 10}, kMouseRightDown)) << "locked: consumed and ignored";

    EXPECT_EQ(Eval("local a = IsQuitLocked() LockGameQuit() local b = IsQuitLocked() UnlockGameQuit() "
                   "return a, b, IsQuitLocked()"),
              "false true false");
    // select('#', ...) counts results and so tells a function that returns nothing from one that
    // returns nil. PurgeResources and DebugOutPassedTime must return nothing, while
    // CalculatePassedTime returns the number 0.
    EXPECT_EQ(Eval("return CalculatePassedTime(), select('#', PurgeResources()) + select('#', DebugOutPassedTime('x'))"),
              "0 0");
}

TEST_F(GameWindowTest, DestroyingTheWindowReportsTheGameAndUnbindsItsFunctions)
{
    TGame* game = MakeGame();
    ASSERT_NE(game, nullptr);
    // Fetched while the window lives; after the destruction the test uses the pointer merely as
    // the key to search the task list with.
    TGameThread* thread = game->GetGameThread();
    ASSERT_NE(thread, nullptr);
    // Holds the function value itself, since the global of that name need not lead to the game's
    // function once the window is gone.
    ASSERT_EQ(Eval("keepLock = LockMouseClick"), "");
    // Drops the reports gathered while the game was made, so that the comparison below sees those
    // of the destruction alone.
    mStates.clear();
    mManager->SafeDestroyWindow(game);
    mManager->DestroyPendingWindows();
    // The vectors are compared in order: the high score has to be reported between the begin and
    // the end of the status it belongs to.
    EXPECT_EQ(mStates, (std::vector<std::string>{"begin-status=SimpleGameComplete", "add-state=LastGameHiScore",
                                                 "end-status=SimpleGameComplete"}));
    EXPECT_EQ(GetGame(), nullptr);
    EXPECT_FALSE(mTasks->Remove(thread)) << "the game's task left the list with the window";

    TLogCapture log;
    EXPECT_EQ(Eval("return select('#', keepLock()), select('#', IsMouseClickLocked()), select('#', keepLock())"),
              "0 0 0");
    // keepLock ran twice but is reported once, and another function of the same dead window gets a
    // line of its own.
    EXPECT_EQ(log.Matching("[TGame] The game window is gone: Lua function \"LockMouseClick\" does nothing.").size(),
              1u);
    EXPECT_EQ(log.Matching("Lua function \"IsMouseClickLocked\" does nothing.").size(), 1u);
    Frame(); // no task of the game is left to run
}

TEST_F(GameWindowTest, InitBindsEveryNameAndReplacesTheGuisGlobals)
{
    // __newindex fires just for names not yet in _G, and rawset stores the value without calling
    // it again. A name in assigned was therefore new and was set by an assignment that honours
    // metatables.
    ASSERT_EQ(Eval("guiPlaySound, guiSetWindowVisible = PlaySound, SetWindowVisible "
                   "assigned = {} setmetatable(_G, {__newindex = function(t, k, v) assigned[k] = true rawset(t, k, v) end})"),
              "");
    ASSERT_NE(MakeGame(), nullptr);
    // Pins the size of the table: whoever adds or removes a row has to change this number too.
    EXPECT_EQ(GameLuaRows().size(), 285u);
    // Every row is a function but the action-owner constants.
    for (const TGameLuaRow& row : GameLuaRows()) {
        // rfind with position 0 looks at the start of the name alone. The constants are known by a
        // leading lower-case k, so a function row must not begin with one.
        const bool constant = std::string(row.mName).rfind("k", 0) == 0;
        EXPECT_EQ(Eval(std::string("return type(") + row.mName + ")"), constant ? "number" : "function") << row.mName;
    }
    EXPECT_EQ(Eval("return PlaySound ~= guiPlaySound, SetWindowVisible ~= guiSetWindowVisible, type(guiPlaySound)"),
              "true true function");
    EXPECT_EQ(Eval("return assigned.LockMouseClick, assigned.GetScreenShot"), "true true");
}

// A row whose name the engine bound a function under takes its place only while its game window
// lives: afterwards the engine's function runs again (a window hidden by name), after each game;
// a content script's own function in that global, put there before a game or between two, is
// never taken for the engine's.
TEST_F(GameWindowTest, RowsSharingAnEnginesNameFallBackToTheEnginesOnceTheGameIsGone)
{
    std::string shared;
    lua_State* L = mScript->GetLuaState();
    for (const TGameLuaRow& row : GameLuaRows()) {
        PushEngineFunction(L, row.mName);
        if (lua_isfunction(L, -1))
            shared += std::string("'") + row.mName + "', ";
        // PushEngineFunction leaves one value on the stack whether or not the engine knows the
        // name, so the pop stands outside the test and the stack stays level.
        lua_pop(L, 1);
    }
    EXPECT_NE(shared.find("'SetWindowVisible'"), std::string::npos) << shared;
    EXPECT_NE(shared.find("'PlaySound'"), std::string::npos) << shared;

    TWindow* panel = MakeDialogUnder(mManager->GetScreen(), "Window { name = 'panel', x = 0, y = 0, w = 10, h = 10 }");
    ASSERT_NE(panel, nullptr);
    // Fills every shared global with a function of the script's own that notes its name when
    // called. Each pass of a Lua for loop has a fresh name variable, so each function notes its
    // own.
    const std::string scriptsOwn = "shared = {" + shared + "} scriptCalls = {} "
                                   "for _, name in ipairs(shared) do "
                                   "  _G[name] = function() scriptCalls[#scriptCalls + 1] = name end "
                                   "end";
    for (const char* which : {"a first game", "a second game"}) {
        SCOPED_TRACE(which);
        // Run again in the second round, which puts the script's functions in place between two
        // games as well as before the first.
        ASSERT_EQ(Eval(scriptsOwn), "");
        TGame* game = MakeGame();
        ASSERT_NE(game, nullptr);
        mManager->SafeDestroyWindow(game);
        mManager->DestroyPendingWindows();

        TLogCapture log;
        ASSERT_EQ(Eval("SetWindowVisible('panel', true)"), "");
        EXPECT_TRUE(panel->HasFlags(TWindow::kFlagVisible));
        ASSERT_EQ(Eval("SetWindowVisible('panel', false)"), "");
        EXPECT_FALSE(panel->HasFlags(TWindow::kFlagVisible)) << "the engine's SetWindowVisible did not run";
        // Calls every shared name, not just the one tried above; an empty scriptCalls shows that
        // none of the script's functions was put back as the engine's.
        EXPECT_EQ(Eval("for _, name in ipairs(shared) do _G[name]('nothing', false) end "
                       "return table.concat(scriptCalls, ' ')"),
                  "")
            << "a script's function ran as the engine's";
        EXPECT_TRUE(log.Matching("The game window is gone").empty());
    }
}

TEST_F(GameWindowTest, ASecondGameWindowRebindsTheFunctionsAndReplacesTheClock)
{
    TGame* first = MakeGame();
    ASSERT_NE(first, nullptr);
    // The copy keeps the first clock alive, so the second cannot be given the same address and the
    // comparison below means something.
    const std::shared_ptr<TClock> firstClock = gGameClock;
    // Keeps the closure made for the first window. Were it bound to whichever game is current, the
    // two calls below would bring the second window's count to 2.
    ASSERT_EQ(Eval("firstLock = LockMouseClick"), "");
    mManager->SafeDestroyWindow(first);
    mManager->DestroyPendingWindows();
    TGame* second = MakeGame();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(gGameClock, firstClock);
    ASSERT_EQ(Eval("LockMouseClick() firstLock()"), "");
    EXPECT_EQ(second->GetMouseClickLockCount(), 1) << "the first window's closure does not reach the second";
}

} // namespace
