// The sample chapter played headless: the real game start-up runs on assets/ (software device,
// null audio, the engine's time moved by hand) and the chapter is driven by injected input only.
// Each step checks the state it reaches; the road stops where the game is not built further.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include <lua.hpp>

#include "core/app/tgamehooks.h"
#include "core/foundation/telapsedtime.h"
#include "core/gui/tscreen.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowscript.h"
#include "game/core/gamemain.h"
#include "game/core/tgame.h"
#include "game/core/tgametimer.h"
#include "tests/support/appsupport.h"
#include "tests/support/clocksupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

class WalkthroughTest : public TApplicationTest {
protected:
    void SetUp() override
    {
        TApplicationTest::SetUp();
        SetGameHooks(TGameHooks{GameMain, OnSystemEvent, ShutdownGameSingletons, StartDisplay});
    }
    void TearDown() override
    {
        Stop();
        mClock.reset();
        gGameClock.reset();
        gGameActive = true;
        TApplicationTest::TearDown();
    }

    // One frame ms later on both the frame time and the engine's time.
    void Frame(int32_t ms = 20)
    {
        Advance(ms);
        if (mClock)
            mClock->Advance(ms);
        Pump();
        mApp->Tick();
    }
    // Frames until done answers true; false after limit frames.
    bool FramesUntil(const std::function<bool()>& done, int limit = 500)
    {
        for (int i = 0; i < limit; ++i) {
            if (done())
                return true;
            Frame();
        }
        return done();
    }
    TWindow* Find(const char* name)
    {
        TWindowManager* manager = TWindowManager::Instance();
        return manager != nullptr && manager->GetScreen() != nullptr ? manager->GetScreen()->FindByName(name) : nullptr;
    }
    double LuaNumber(const char* name)
    {
        lua_State* L = TWindowManager::Instance()->GetScript()->GetOwnLuaState();
        lua_getglobal(L, name);
        const double value = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return value;
    }
    void Click(TWindow* window)
    {
        const TRect rect = window->GetGlobalRect();
        const int x = (rect.left + rect.right) / 2;
        const int y = (rect.top + rect.bottom) / 2;
        PushButton(SDL_BUTTON_LEFT, true, x, y);
        Frame();
        PushButton(SDL_BUTTON_LEFT, false, x, y);
        Frame();
    }

    TCurrentFolder mHere{WISP_SOURCE_DIR};
    std::unique_ptr<TManualClock> mClock;
};

TEST_F(WalkthroughTest, NewGameOpensTheVillageSquareOnTheGameClock)
{
    TGameScript display;
    ASSERT_TRUE(Start(display));
    // From here the engine's time moves only by hand.
    mClock = std::make_unique<TManualClock>(GetElapsedTime());
    Send(WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0));

    // The first menu, built by the main-loop script.
    ASSERT_TRUE(FramesUntil([&] { return Find("menu_new_game") != nullptr; })) << "no first menu";
    EXPECT_EQ(GetGame(), nullptr);

    // "New game" builds the chapter's game window from its level script.
    Click(Find("menu_new_game"));
    ASSERT_TRUE(FramesUntil([] { return GetGame() != nullptr; })) << "no game window";
    TWindow* field = Find("GameField");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field, GetGame());
    EXPECT_NE(Find("welcome"), nullptr);
    EXPECT_EQ(LuaNumber("GamesBegun"), 1.0) << "one BeginGame";
    EXPECT_FALSE(gScreenMouseCaptured) << "the chapter opens the game to clicks";

    // Play time follows the game clock: one second of frames adds one second.
    Frame();
    const double before = LuaNumber("GameTotalTime");
    for (int i = 0; i < 50; ++i)
        Frame();
    EXPECT_NEAR(LuaNumber("GameTotalTime") - before, 1.0, 0.021);

    // Deactivated, the game stands still; reactivated it goes on from there.
    Send(WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0));
    const double paused = LuaNumber("GameTotalTime");
    for (int i = 0; i < 50; ++i)
        Frame();
    EXPECT_EQ(LuaNumber("GameTotalTime"), paused);
    Send(WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0));
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_NEAR(LuaNumber("GameTotalTime") - paused, 0.2, 0.021);
}

} // namespace
