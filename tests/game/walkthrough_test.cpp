// The sample chapter played headless: the real game start-up runs on assets/ (software device,
// null audio, the engine's time moved by hand) and the chapter is driven by injected input only.
// Each step checks the state it reaches; the road stops where the game is not built further.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include <lua.hpp>

#include "core/app/tgamehooks.h"
#include "core/foundation/telapsedtime.h"
#include "core/gui/tscreen.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowscript.h"
#include "core/script/tluatable.h"
#include "game/core/gamemain.h"
#include "game/core/tanilua.h"
#include "game/core/tgame.h"
#include "game/core/tgametimer.h"
#include "game/minigames/twater.h"
#include "tests/support/appsupport.h"
#include "tests/support/clocksupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Points of the square's picture (design pixels) and their colours in images/chapter/square.png.
struct TProbe {
    int mX;
    int mY;
    uint32_t mColour;
};
constexpr TProbe kLitWindow{47, 379, 0xFFE49E46};
constexpr TProbe kSquareProbes[] = {kLitWindow, {819, 109, 0xFFF5F0D1}, {200, 600, 0xFF1F1B24}};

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
    std::string LuaString(const char* name)
    {
        lua_State* L = TWindowManager::Instance()->GetScript()->GetOwnLuaState();
        lua_getglobal(L, name);
        const char* text = lua_tostring(L, -1);
        std::string value = text != nullptr ? text : "";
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

    // A back-buffer pixel within tolerance of a colour of the square's picture, channel by channel.
    ::testing::AssertionResult ShowsColour(int x, int y, uint32_t expected, int tolerance = 6)
    {
        const uint32_t actual = BackBufferPixel(x, y);
        for (int shift = 0; shift < 24; shift += 8) {
            const int a = static_cast<int>((actual >> shift) & 0xFF);
            const int e = static_cast<int>((expected >> shift) & 0xFF);
            if (a - e > tolerance || e - a > tolerance)
            {
                char text[64];
                std::snprintf(text, sizeof text, "(%d, %d) shows 0x%08X, not 0x%08X", x, y, actual, expected);
                return ::testing::AssertionFailure() << text;
            }
        }
        return ::testing::AssertionSuccess();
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
    EXPECT_FALSE(ShowsColour(kLitWindow.mX, kLitWindow.mY, kLitWindow.mColour)) << "the square before New game";

    // "New game" builds the chapter's game window from its level script.
    Click(Find("menu_new_game"));
    ASSERT_TRUE(FramesUntil([] { return GetGame() != nullptr; })) << "no game window";
    TWindow* field = Find("GameField");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field, GetGame());
    EXPECT_NE(Find("welcome"), nullptr);
    EXPECT_EQ(LuaNumber("GamesBegun"), 1.0) << "one BeginGame";
    EXPECT_FALSE(gScreenMouseCaptured) << "the chapter opens the game to clicks";

    // The square is drawn: a lit window of a house front, the moon, the cobbles.
    Frame();
    for (const TProbe& probe : kSquareProbes)
        EXPECT_TRUE(ShowsColour(probe.mX, probe.mY, probe.mColour));

    // Play time follows the game clock: one second of frames adds one second.
    Frame();
    const double before = LuaNumber("GameTotalTime");
    for (int i = 0; i < 50; ++i)
        Frame();
    EXPECT_NEAR(LuaNumber("GameTotalTime") - before, 1.0, 0.021);

    // A click on the well's water drops a ring there: a second later it has lifted a vertex.
    auto* water = dynamic_cast<TWater*>(Find("wellwater"));
    ASSERT_NE(water, nullptr);
    PushButton(SDL_BUTTON_LEFT, true, 512, 530);
    Frame();
    PushButton(SDL_BUTTON_LEFT, false, 512, 530);
    ASSERT_EQ(water->GetSourceCount(), 1);
    for (int i = 0; i < 50; ++i)
        Frame();
    int lifted = 0;
    for (int32_t i = 0; i < water->GetVertexCount(); ++i)
        lifted += water->GetVertices()[i].y != water->GetBasePositions()[i].y ? 1 : 0;
    EXPECT_GT(lifted, 0);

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

    // Closing the window asks quitverify.lua, which lets the player go: the program ends.
    Send(WM_CLOSE);
    bool ended = false;
    for (int i = 0; i < 50 && !ended; ++i) {
        Advance(20);
        mClock->Advance(20);
        ended = Pump();
        if (!ended)
            mApp->Tick();
    }
    EXPECT_TRUE(ended) << "the close did not end the program";
}

// The chapter's opening runs as a scripted action on the game thread's global list, with its
// firefly ambience as delayed commands beside it, on the hand-moved clock. The fades themselves
// (StartAniAlpha) are not bound yet: the steps are checked by what they note.
TEST_F(WalkthroughTest, TheChapterOpeningRunsItsStepsInOrder)
{
    TGameScript display;
    ASSERT_TRUE(Start(display));
    mClock = std::make_unique<TManualClock>(GetElapsedTime());
    Send(WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0));
    ASSERT_TRUE(FramesUntil([&] { return Find("menu_new_game") != nullptr; })) << "no first menu";
    Click(Find("menu_new_game"));
    ASSERT_TRUE(FramesUntil([] { return GetGame() != nullptr; })) << "no game window";
    EXPECT_NE(Find("titlecard"), nullptr);

    TAniList& anis = GetGame()->GetGameThread()->GetGlobalAnis();
    auto opening = std::make_unique<TAction>();
    ASSERT_TRUE(opening->LoadTable("ChapterOpening"));
    opening->Start();
    anis.Add(std::move(opening));
    std::unique_ptr<TLuaTable> ambience = TWindowManager::Instance()->GetScript()->GetGlobalTable("FireflyAmbience");
    ASSERT_NE(ambience, nullptr);
    for (size_t i = 1; i <= ambience->GetLength(); ++i) {
        std::unique_ptr<TLuaTable> entry = ambience->GetTable(static_cast<double>(i));
        ASSERT_NE(entry, nullptr);
        auto command = std::make_unique<TAniCommand>();
        command->Setup(static_cast<float>(entry->GetNumber(1, 0)), entry->GetString(2, TString()));
        command->Start();
        anis.Add(std::move(command));
    }

    Frame();
    EXPECT_EQ(LuaString("OpeningLog"), "card;");
    EXPECT_EQ(LuaNumber("Fireflies"), 0.0);

    // Three seconds in, the card's fade ends and the square's line begins in the same frame;
    // the fireflies of 0.5 and 1.5 s have risen, the one of 3.5 s not yet.
    ASSERT_TRUE(FramesUntil([&] { return LuaString("OpeningLog") != "card;"; }));
    EXPECT_EQ(LuaString("OpeningLog"), "card;card gone;square;");
    EXPECT_EQ(LuaNumber("Fireflies"), 3.0);

    ASSERT_TRUE(FramesUntil([&] { return anis.GetCount() == 0; })) << "the opening never ends";
    EXPECT_EQ(LuaString("OpeningLog"), "card;card gone;square;opened;");
    EXPECT_EQ(LuaNumber("Fireflies"), 7.0);
}

} // namespace
