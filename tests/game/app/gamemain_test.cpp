// The game's start-up hooks as the scripts meet them: the play-metrics description, a close
// request with the quit-verify script present, quitting, missing or failing, a close by signal,
// and the order of the pause around activation changes.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include <lua.hpp>

#include "core/app/tplatform.h"
#include "core/foundation/tclock.h"
#include "core/foundation/tpath.h"
#include "core/foundation/tsettings.h"
#include "game/app/gamemain.h"
#include "game/base/gamemath.h"
#include "game/core/tgame.h"
#include "game/base/tgametimer.h"
#include "game/ui/tsettings.h"
#include "tests/support/gamesupport.h"
#include "tests/support/logsupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// The players' settings made here bring up the sound controller: it goes before the test ends,
// not at the program's exit, where the game timers' list may be gone first.
class GameStartupTest : public TGameTest {
protected:
    void TearDown() override
    {
        TGameTest::TearDown();
        ShutdownGameSingletons();
    }
};

// The game's generator follows the program's wall clock, so that a program whose clocks are all
// moved by hand plays the same at every run, whatever the time of day.
TEST_F(GameStartupTest, TheRandomSeedStepSeedsTheGameGeneratorFromTheProgramsWallClock)
{
    const auto seedStep = [] {
        for (const TGameMainStep& step : GameMainSteps()) {
            if (std::string(step.mName) == "randomseed")
                return step.mRun;
        }
        return static_cast<void (*)(TGameMainContext&)>(nullptr);
    }();
    ASSERT_NE(seedStep, nullptr);
    const auto draws = [] {
        std::vector<int32_t> values;
        for (int i = 0; i < 4; ++i)
            values.push_back(GameRand());
        return values;
    };
    for (const std::time_t moment : {std::time_t{86400}, std::time_t{1234567890}}) {
        SCOPED_TRACE(moment);
        SeedGameRand(static_cast<uint32_t>(moment));
        const std::vector<int32_t> expected = draws();
        static std::time_t sFixedMoment;
        sFixedMoment = moment;
        TPlatform::SetWallClock([] { return sFixedMoment; });
        TGameMainContext context;
        seedStep(context);
        TPlatform::SetWallClock(nullptr);
        EXPECT_EQ(draws(), expected);
    }
}

TEST_F(GameStartupTest, TheMetricsSessionDescribesOneReportAndFourProgressReports)
{
    SetConfigValue("version", "1.2");
    StartMetricsSession();
    SetConfigValue("version", "");
    EXPECT_EQ(mStates, (std::vector<std::string>{
                           "SessionTime=1", "begin-session=SessionData", "add-value=1.2", "add-timer=SessionTime",
                           "add-state=LastGameHiScore", "add-state=HighestSwarmLevel", "end-session=SessionData",
                           "begin-elapsed(15)=Progress-15", "add-state=PlayedSimpleGame", "end-elapsed(15)=Progress-15",
                           "begin-elapsed(30)=Progress-30", "add-state=PlayedSimpleGame", "end-elapsed(30)=Progress-30",
                           "begin-elapsed(45)=Progress-45", "add-state=PlayedSimpleGame", "end-elapsed(45)=Progress-45",
                           "begin-elapsed(59)=Progress-59", "add-state=PlayedSimpleGame", "end-elapsed(59)=Progress-59"}));
}

TEST_F(GameStartupTest, ACloseRequestAsksTheQuitVerifyScriptUnlessItCannot)
{
    const struct {
        const char* mName;
        const char* mScript; // null: no quitverify.lua
        int32_t mCode;       // the close event's code (a signal number, or 0)
        const char* mAsked;
        int mQuits;
        bool mLogged;
    } cases[] = {
        {"the script quits", "asked = true PostMessage(CreateNamedMessage(kQuitNow, 'quit'))", 0, "true", 1, false},
        {"the script keeps the game", "asked = true", 0, "true", 0, false},
        {"no script", nullptr, 0, "nil", 1, true},
        {"a failing script", "asked = true error('no answer')", 0, "true", 1, true},
        {"a close by SIGTERM", "asked = true", SIGTERM, "nil", 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        mFiles.Write("assets/scripts/base/quitverify.lua", c.mScript != nullptr ? c.mScript : "");
        if (c.mScript == nullptr)
            std::filesystem::remove(mFiles.Path("assets/scripts/base/quitverify.lua"));
        WriteAsset("scripts/base/placeholder.lua", "");
        ASSERT_EQ(Eval("asked = nil"), "");
        mQuits = 0;
        TLogCapture log;
        TInputEvent close(kEventCloseRequest, c.mCode);
        EXPECT_TRUE(OnSystemEvent(close));
        mManager->Update();
        EXPECT_EQ(Eval("return asked"), c.mAsked);
        EXPECT_EQ(mQuits, c.mQuits);
        EXPECT_EQ(log.Contains("\"scripts/base/quitverify.lua\" did not run: the game quits."), c.mLogged);
    }
}

// A close by signal asks nobody and ends the program; the progress of a game in play is kept
// first, in the current player's profile.
TEST_F(GameStartupTest, ACloseBySignalKeepsTheProgressOfTheGameInPlay)
{
    mFiles.MakeFolder("user");
    const std::string user = mFiles.Path("user");
    SetFileFolders(user.c_str(), user.c_str(), user.c_str(), mFiles.Path("temp/").c_str(), user.c_str());
    SetConfigValue(SettingKeys::kEncryptionKey, "lanternsWISP");
    ASSERT_NE(TSettings::Create(), nullptr);
    TSettings::Instance()->CreateNewUser("Ada");
    mFiles.Write("assets/scripts/base/quitverify.lua", "asked = true");
    ASSERT_EQ(Eval("function Common_Serialize() end function Common_Deserialize() end"), "");
    for (const bool playing : {false, true}) {
        SCOPED_TRACE(playing ? "a game in play" : "no game");
        if (playing) {
            ASSERT_NE(MakeGame(), nullptr);
        }
        mQuits = 0;
        TInputEvent close(kEventCloseRequest, SIGTERM);
        EXPECT_TRUE(OnSystemEvent(close));
        mManager->Update();
        EXPECT_EQ(Eval("return asked"), "nil");
        EXPECT_EQ(mQuits, 1);
        EXPECT_EQ(TSettings::Instance()->IsGameProgressSaved(false), playing);
    }
    TSettings::Destroy();
}

int ClockPaused(lua_State* L)
{
    lua_pushboolean(L, gGameClock && gGameClock->IsPaused());
    return 1;
}

TEST_F(GameStartupTest, ActivationPausesTheScriptsBeforeTheClockAndResumesThemAfter)
{
    TGameTimer timer;
    // Without a game window only the timers follow.
    TInputEvent inactive(kEventActiveChanged, 0);
    TInputEvent active(kEventActiveChanged, 1);
    ASSERT_EQ(Eval("calls = {} function Common_PauseGame(p) calls[#calls + 1] = tostring(p) end"), "");
    OnSystemEvent(inactive);
    EXPECT_TRUE(timer.IsPaused());
    EXPECT_TRUE(gGameActive);
    OnSystemEvent(active);
    EXPECT_FALSE(timer.IsPaused());
    EXPECT_EQ(Eval("return #calls"), "0");

    TGame* game = MakeGame();
    ASSERT_NE(game, nullptr);
    lua_register(mScript->GetOwnLuaState(), "ClockPaused", &ClockPaused);
    ASSERT_EQ(Eval("function Common_PauseGame(p) calls[#calls + 1] = tostring(p) .. ':' .. tostring(ClockPaused()) end"),
              "");
    for (int i = 0; i < 3; ++i)
        Frame();
    const std::string before = Eval("return GameTotalTime");
    OnSystemEvent(inactive);
    EXPECT_FALSE(gGameActive);
    EXPECT_TRUE(timer.IsPaused());
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_EQ(Eval("return GameTotalTime"), before) << "still while deactivated";
    ASSERT_EQ(Eval("SetGamePause(true)"), "");
    OnSystemEvent(active);
    EXPECT_TRUE(gGameActive);
    EXPECT_FALSE(gGameClock->IsPaused()) << "reactivation resumes a clock the script had paused";
    EXPECT_EQ(Eval("return table.concat(calls, ' ')"), "true:false false:false");
    Frame();
    Frame();
    EXPECT_NEAR(std::stod(Eval("return GameTotalTime")) - std::stod(before), 0.04, 1e-5)
        << "only the time since the resume counts";
}

} // namespace
