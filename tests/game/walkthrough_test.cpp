// The sample chapter played headless: the real game start-up runs on assets/ (software device,
// null audio, the engine's time moved by hand) and the chapter is driven by injected input only.
// Each step checks the state it reaches; the road stops where the game is not built further.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <box2d/b2_body.h>
#include <lua.hpp>

#include "core/app/tgamehooks.h"
#include "core/foundation/telapsedtime.h"
#include "core/foundation/tsettings.h"
#include "core/gui/tbutton.h"
#include "core/gui/tscreen.h"
#include "core/gui/tslider.h"
#include "core/gui/ttext.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowscript.h"
#include "core/media/tsoundinstance.h"
#include "core/render/tdx9view.h"
#include "core/script/tluatable.h"
#include "game/core/gamemain.h"
#include "game/core/tanilua.h"
#include "game/core/tgame.h"
#include "game/core/tgametimer.h"
#include "game/minigames/tphysicsfield.h"
#include "game/minigames/twater.h"
#include "game/scene/tgameitem.h"
#include "game/tools/tdebugwindow.h"
#include "game/ui/tachievements.h"
#include "game/ui/tcredits.h"
#include "game/ui/tgameitem3d.h"
#include "game/ui/tsoundcontoller.h"
#include "game/ui/ttasklistwindow.h"
#include "game/ui/ttheoramoviewindow.h"
#include "platform/d3d9/d3d9.h"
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
    // The program started (with its option, if any) and active, its engine time then moved only
    // by hand, up to its first menu.
    ::testing::AssertionResult StartToTheMenu(TGameScript& display, const char* option = nullptr)
    {
        if (!(option != nullptr ? Start(display, option) : Start(display)))
            return ::testing::AssertionFailure() << "the program did not start";
        mClock = std::make_unique<TManualClock>(GetElapsedTime());
        Send(WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0));
        if (!FramesUntil([&] { return Find("menu_new_game") != nullptr; }))
            return ::testing::AssertionFailure() << "no first menu";
        return ::testing::AssertionSuccess();
    }
    // New game, up to the chapter's game window.
    ::testing::AssertionResult NewGame()
    {
        Click(Find("menu_new_game"));
        if (!FramesUntil([] { return GetGame() != nullptr; }))
            return ::testing::AssertionFailure() << "no game window";
        return ::testing::AssertionSuccess();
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
    // Runs a chunk in the window script; its first result as text, or "error: " and the message.
    std::string RunLua(const std::string& chunk)
    {
        lua_State* L = TWindowManager::Instance()->GetScript()->GetOwnLuaState();
        const int top = lua_gettop(L);
        std::string result;
        if (luaL_loadstring(L, chunk.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0)
            result = std::string("error: ") + lua_tostring(L, -1);
        else if (lua_isboolean(L, -1))
            result = lua_toboolean(L, -1) ? "true" : "false";
        else if (const char* text = lua_tostring(L, -1))
            result = text;
        lua_settop(L, top);
        return result;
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
            if (a - e > tolerance || e - a > tolerance) {
                char text[64];
                std::snprintf(text, sizeof text, "(%d, %d) shows 0x%08X, not 0x%08X", x, y, actual, expected);
                return ::testing::AssertionFailure() << text;
            }
        }
        return ::testing::AssertionSuccess();
    }

    // "name@y" of each task window of the HUD's list, top to bottom.
    std::vector<std::string> TaskStack()
    {
        std::vector<std::string> stack;
        TWindow* list = Find("tasks");
        if (list == nullptr || !list->IsKindOf(TTaskListWindow::GetClassId()))
            return {"no task list"};
        for (const TTaskWindow* window : static_cast<TTaskListWindow*>(list)->GetTaskWindows())
            stack.push_back(std::string(window->GetName().CStr()) + "@" + std::to_string(window->GetRect().top));
        return stack;
    }

    // The pixels of the rectangle of the back buffer, row by row.
    static std::vector<uint32_t> Pixels(const TRect& rect)
    {
        std::vector<uint32_t> pixels;
        IDirect3DDevice9* device = TDx9View::Instance()->GetDevice();
        IDirect3DSurface9* target = nullptr;
        if (device == nullptr || device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &target) != D3D_OK)
            return pixels;
        D3DSURFACE_DESC desc{};
        target->GetDesc(&desc);
        IDirect3DSurface9* copy = nullptr;
        D3DLOCKED_RECT locked{};
        if (device->CreateOffscreenPlainSurface(desc.Width, desc.Height, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy,
                                                nullptr) == D3D_OK &&
            device->GetRenderTargetData(target, copy) == D3D_OK &&
            copy->LockRect(&locked, nullptr, D3DLOCK_READONLY) == D3D_OK) {
            for (int y = rect.top; y < rect.bottom && y < static_cast<int>(desc.Height); ++y) {
                const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const unsigned char*>(locked.pBits) +
                                                                    static_cast<size_t>(y) * locked.Pitch);
                for (int x = rect.left; x < rect.right && x < static_cast<int>(desc.Width); ++x)
                    pixels.push_back(row[x] & 0xFFFFFF);
            }
            copy->UnlockRect();
        }
        if (copy)
            copy->Release();
        target->Release();
        return pixels;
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
    ASSERT_TRUE(NewGame());
    TWindow* field = Find("GameField");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field, GetGame());
    EXPECT_NE(Find("welcome"), nullptr);
    EXPECT_EQ(LuaNumber("GamesBegun"), 1.0) << "one BeginGame";
    EXPECT_FALSE(gScreenMouseCaptured) << "the chapter opens the game to clicks";
    // The debug window lies over the scenes; the developer tools are not placed for a player.
    EXPECT_NE(Find("DebugWindow"), nullptr);
    EXPECT_EQ(LuaNumber("DevtoolsPlaced"), 0.0);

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
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(NewGame());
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

// ./run.sh --developer: cheat mode for the run, the developer tools placed with the chapter, the
// level switch opened as from the console, scrolled by its slider and closed by a scene button.
TEST_F(WalkthroughTest, DeveloperModePlacesTheToolsAndOpensTheLevelSwitch)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display, "--developer"));
    EXPECT_EQ(std::string(GetConfigValue(SettingKeys::kCheatMode, "").CStr()), "1");
    ASSERT_TRUE(NewGame());
    EXPECT_EQ(LuaNumber("DevtoolsPlaced"), 1.0);
    TDebugWindow* debug = TDebugWindow::GetInstance();
    ASSERT_NE(debug, nullptr);
    EXPECT_EQ(debug, Find("DebugWindow"));
    EXPECT_STREQ(debug->GetTraceLines()[4].CStr(), "Developer tools placed");

    TWindowManager::Instance()->GetScript()->DoLuaString("RunDebugSwitch()");
    ASSERT_TRUE(FramesUntil([&] { return Find("debugswitch") != nullptr; })) << "no level switch";
    TWindow* panel = Find("it_debug_switch_buttons");
    auto* slider = static_cast<TSlider*>(Find("switchlevelslider"));
    ASSERT_TRUE(panel != nullptr && slider != nullptr);
    TButton* square = AsButton(Find("switch_square"));
    ASSERT_NE(square, nullptr);
    EXPECT_TRUE(square->IsOn()) << "the switch marks the chapter's scene";
    const int32_t travel = panel->GetHeight() - Find("debugswitch")->GetHeight();
    ASSERT_GT(travel, 0) << "the panel is taller than the switch";
    slider->SetValue(1.0f, false);
    EXPECT_EQ(panel->GetRect().top, -travel);
    slider->SetValue(0.0f, false);
    EXPECT_EQ(panel->GetRect().top, 0);

    Click(Find("switch_square_well"));
    ASSERT_TRUE(FramesUntil([&] { return Find("debugswitch") == nullptr; })) << "the switch stays open";
    EXPECT_EQ(LuaString("DebugSwitchChosen"), "square_well");
}

// The chapter's tasks in the HUD, done one by one with the square's buttons; lighting the
// lantern completes the Lamplighter achievement. The player profiles, which load the achievements
// file for the current player, are not built: the registry loads it here.
TEST_F(WalkthroughTest, TheChapterTasksAreDoneAndTheLanternMakesALamplighter)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(TAchievementsManager::Instance().Init("scripts/achievements.lua"));
    const TAchievement* lamplighter = TAchievementsManager::Instance().Find("Lamplighter");
    ASSERT_NE(lamplighter, nullptr);
    EXPECT_STREQ(lamplighter->GetText().CStr(), "Lamplighter: light the square's lantern (0/1)");

    ASSERT_TRUE(NewGame());
    Frame();
    EXPECT_EQ(TaskStack(), (std::vector<std::string>{"taskwindow_lantern@0", "taskwindow_cellar@28"}));
    auto* cellar = static_cast<TTaskWindow*>(Find("taskwindow_cellar"));
    ASSERT_NE(cellar, nullptr);
    ASSERT_NE(cellar->GetTextWindow(), nullptr);
    EXPECT_STREQ(cellar->GetTextWindow()->GetText().CStr(), "Open the cellar");

    Click(Find("lantern_button"));
    EXPECT_EQ(TaskStack(), (std::vector<std::string>{"taskwindow_cellar@0"}));
    EXPECT_TRUE(lamplighter->IsCompleted());
    EXPECT_EQ(LuaString("AchievementNotice"), "Lamplighter: the lantern burns (1/1)");

    Click(Find("cellar_button"));
    EXPECT_EQ(TaskStack(), (std::vector<std::string>{}));
    EXPECT_EQ(Find("taskwindow_cellar"), nullptr);
}

// The square's items stand in their states once the chapter is built; the cobweb, eliminated by
// the script's SetItemState, swells and fades out over half a second of game time.
TEST_F(WalkthroughTest, TheSquaresItemsStandInTheirStatesAndTheCobwebGoes)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(NewGame());

    struct Expected {
        const char* mName;
        uint32_t mState;
        bool mVisible;
    };
    const Expected items[] = {
        {"oilcan", itAvailable, true},
        {"lantern", itAvailable, true},
        {"lantern_lit", itDisabled, false},
        // A trigger with a click script gives up the per-pixel test.
        {"cellardoor", itAvailable | itTrigger | itNoPixelMap, true},
        {"cobweb", itAvailable, true},
        {"bucket", itAvailable, true},
    };
    for (const Expected& expected : items) {
        TGameItem* item = AsGameItem(Find(expected.mName));
        ASSERT_NE(item, nullptr) << expected.mName;
        EXPECT_EQ(item->GetState(), expected.mState) << expected.mName;
        EXPECT_EQ(item->HasFlags(TWindow::kFlagVisible), expected.mVisible) << expected.mName;
        EXPECT_EQ(item->GetParent(), GetGame()) << expected.mName;
    }
    EXPECT_TRUE(AsGameItem(Find("cellardoor"))->HasClickScript());
    EXPECT_EQ(RunLua("return IsItemState('lantern_lit', 0x800)"), "true");

    TGameItem* cobweb = AsGameItem(Find("cobweb"));
    EXPECT_EQ(RunLua("SetItemState('cobweb', 0x20) return IsItemState('cobweb', 0x20)"), "true");
    for (int i = 0; i < 20; ++i)
        Frame();
    EXPECT_TRUE(cobweb->HasFlags(TWindow::kFlagVisible)) << "0.4 s: still fading";
    EXPECT_LT(cobweb->GetAlpha(), 0.5f);
    EXPECT_GT(cobweb->GetRect().GetWidth(), 96) << "swollen";
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_FALSE(cobweb->HasFlags(TWindow::kFlagVisible)) << "0.6 s: gone";
    EXPECT_EQ(RunLua("return IsItemState('cobweb', 0x20)"), "false");
    EXPECT_EQ(cobweb->GetRect().GetWidth(), 96);
    EXPECT_FLOAT_EQ(cobweb->GetAlpha(), 1.0f);
    EXPECT_TRUE(AsGameItem(Find("oilcan"))->HasFlags(TWindow::kFlagVisible)) << "the others stay";
}

// The intro movie plays to its end with its sound solo (paused meanwhile by the pause dialog that
// Escape opens), then the first menu comes with the menu's music; New game morphs it into the
// square's set (its music and the wind), and the cellar button into the cellar's.
TEST_F(WalkthroughTest, TheIntroGivesWayToTheMenuAndTheScenesPlayTheirSounds)
{
    TGameScript display;
    ASSERT_TRUE(Start(display));
    mClock = std::make_unique<TManualClock>(GetElapsedTime());
    Send(WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0));
    const auto music = [](const char* name) -> const TSoundContoller::TMusicEntry* {
        for (const auto& entry : TSoundContoller::Instance().GetMusics())
            if (entry.mName == TString(name))
                return &entry;
        return nullptr;
    };
    const auto ambient = [](const char* name) -> const TSoundContoller::TAmbientEntry* {
        for (const auto& entry : TSoundContoller::Instance().GetAmbients())
            if (entry.mName == TString(name))
                return &entry;
        return nullptr;
    };

    // The intro: its sound plays in the movie group, effects and music are muted.
    ASSERT_TRUE(FramesUntil([&] {
        auto* intro = static_cast<TTheoraMovieWindow*>(Find("intro"));
        return intro != nullptr && intro->GetSoundInstance() != nullptr;
    })) << "the intro's sound never started";
    const std::shared_ptr<TSoundInstance> introSound =
        static_cast<TTheoraMovieWindow*>(Find("intro"))->GetSoundInstance();
    EXPECT_EQ(introSound->GetGroup(), 2);
    EXPECT_EQ(TSoundContoller::Instance().GetGroupEnable(1), 0.0f);
    EXPECT_EQ(Find("menu_new_game"), nullptr);

    // Escape opens the pause dialog, which holds the movie and its sound; Continue resumes them.
    PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, true);
    Frame();
    PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, false);
    ASSERT_TRUE(FramesUntil([&] { return Find("pause_continue") != nullptr; }, 10)) << "no pause dialog";
    EXPECT_TRUE(introSound->IsUserPaused());
    for (int i = 0; i < 300; ++i)
        Frame();
    EXPECT_NE(Find("intro"), nullptr) << "the paused intro ended";
    Click(Find("pause_continue"));
    ASSERT_TRUE(FramesUntil([&] { return Find("pause_continue") == nullptr; }, 10)) << "the dialog stays";
    EXPECT_FALSE(introSound->IsUserPaused());

    // Played to its end, it gives way to the menu and its music, and the groups are back.
    ASSERT_TRUE(FramesUntil([&] { return Find("menu_new_game") != nullptr; })) << "no first menu";
    EXPECT_TRUE(introSound->IsStopping());
    EXPECT_EQ(TSoundContoller::Instance().GetGroupEnable(0), 1.0f);
    EXPECT_EQ(TSoundContoller::Instance().GetGroupEnable(1), 1.0f);
    ASSERT_NE(music("mainmenumusic"), nullptr);
    const std::shared_ptr<TSoundInstance> menuMusic = music("mainmenumusic")->mInstance;
    ASSERT_NE(menuMusic, nullptr);
    EXPECT_TRUE(menuMusic->IsLooping());

    // The square: its music and the wind loop, the owl waits for its phase.
    ASSERT_TRUE(NewGame());
    Frame();
    EXPECT_TRUE(menuMusic->IsStopping()) << "the menu's music fades out";
    EXPECT_EQ(music("mainmenumusic"), nullptr);
    ASSERT_NE(music("village"), nullptr);
    const std::shared_ptr<TSoundInstance> village = music("village")->mInstance;
    ASSERT_NE(village, nullptr);
    EXPECT_TRUE(village->IsLooping());
    ASSERT_NE(ambient("wind"), nullptr);
    const std::shared_ptr<TSoundInstance> wind = ambient("wind")->mInstance;
    ASSERT_NE(wind, nullptr);
    EXPECT_TRUE(wind->IsLooping());
    EXPECT_NEAR(wind->GetVoice()->GetVolume(), 0.6f, 1e-6f);
    ASSERT_NE(ambient("owl"), nullptr);
    EXPECT_TRUE(ambient("owl")->mPeriodic);

    // The cellar button: the cellar's music fades in, the square's music and wind fade out.
    Click(Find("cellar_button"));
    ASSERT_NE(music("cellar"), nullptr) << "the cellar button did not morph the set";
    ASSERT_NE(music("cellar")->mInstance, nullptr);
    EXPECT_EQ(music("village"), nullptr);
    EXPECT_TRUE(village->IsStopping());
    EXPECT_TRUE(wind->IsStopping());
    EXPECT_FALSE(ambient("wind")->mActive);
    EXPECT_FALSE(ambient("owl")->mActive);
}

// The extras: "Credits" in the first menu scrolls the credits beside the sample lantern; they
// stand through their intro pause, then scroll, and a close of the window ends the program.
TEST_F(WalkthroughTest, TheCreditsStandThroughTheirPauseThenScrollBesideTheLantern)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_NE(Find("menu_credits"), nullptr);
    const TRect lanternArea(800, 120, 1000, 460);
    const std::vector<uint32_t> menuOnly = Pixels(lanternArea);

    Click(Find("menu_credits"));
    ASSERT_TRUE(FramesUntil([&] { return Find("credits") != nullptr; })) << "no credits page";
    TWindow* credits = Find("credits");
    ASSERT_TRUE(credits->IsKindOf(TCredits::GetClassId()));
    TWindow* lantern = Find("creditslantern");
    ASSERT_NE(lantern, nullptr);
    ASSERT_NE(static_cast<TGameItem3D*>(lantern)->GetModel(), nullptr);
    // The model's file and texture come through the loader thread.
    const TRect area = credits->GetGlobalRect();
    ASSERT_TRUE(FramesUntil([&] { return Pixels(lanternArea) != menuOnly; })) << "no lantern";

    // Within the intro pause the credits stand; the text is there.
    const std::vector<uint32_t> standing = Pixels(area);
    int lit = 0;
    for (uint32_t pixel : standing)
        lit += (pixel & 0xFF) > 0x80 ? 1 : 0;
    EXPECT_GT(lit, 1000) << "no credits text";
    Frame(300);
    EXPECT_EQ(Pixels(area), standing) << "the credits moved during their intro pause";

    // After it they scroll.
    Frame(2000);
    Frame();
    EXPECT_NE(Pixels(area), standing) << "the credits did not scroll";

    Send(WM_CLOSE);
    bool ended = false;
    for (int i = 0; i < 50 && !ended; ++i) {
        Advance(20);
        mClock->Advance(20);
        ended = Pump();
        if (!ended)
            mApp->Tick();
    }
    EXPECT_TRUE(ended);
}

TEST_F(WalkthroughTest, TheWellsPebbleTumblesIntoTheBucketAndSleepsThroughASave)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(NewGame());
    TPhysicsField* field = AsPhysicsField(Find("WellField"));
    ASSERT_NE(field, nullptr);
    b2Body* pebble = field->FindBody("pebble");
    ASSERT_NE(pebble, nullptr);
    TGameItem* item = AsGameItem(Find("pebble"));
    ASSERT_NE(item, nullptr);
    // The pebble starts above the rim as the square opens; the close-up of the well will hold
    // it once it exists.
    EXPECT_LT(field->GetScale() * pebble->GetPosition().y, 500.0f);
    for (int i = 0; i < 100; ++i)
        Frame();
    // After 2 s of game time the pebble lies asleep in the bucket, and its item with it.
    const TRect bucket = Find("bucket")->GetGlobalRect();
    const auto inBucket = [&] {
        const b2Vec2 at = field->GetScale() * pebble->GetPosition();
        return at.x > bucket.left + 10 && at.x < bucket.right - 10 && at.y > bucket.top + 24 && at.y < bucket.bottom;
    };
    EXPECT_TRUE(inBucket()) << field->GetScale() * pebble->GetPosition().x << ", "
                            << field->GetScale() * pebble->GetPosition().y;
    EXPECT_FALSE(pebble->IsAwake());
    const TPoint centre = item->GetGlobalCenter();
    EXPECT_NEAR(centre.x, field->GetScale() * pebble->GetPosition().x, 1.0f);
    EXPECT_NEAR(centre.y, field->GetScale() * pebble->GetPosition().y, 1.0f);

    // Saved, knocked out of the bucket, resumed from the save: back in it, still asleep.
    TBuffer saved;
    field->Serialize(saved);
    pebble->SetTransform(b2Vec2(4.7f, 4.6f), 0.0f);
    pebble->SetAwake(true);
    TBuffer resumed;
    ASSERT_TRUE(resumed.Assign(saved.GetData(), saved.GetSize()));
    ASSERT_TRUE(field->Deserialize(resumed));
    for (int i = 0; i < 50; ++i)
        Frame();
    EXPECT_TRUE(inBucket());
    EXPECT_FALSE(pebble->IsAwake());
    EXPECT_EQ(item->GetGlobalCenter(), centre);
}

TEST_F(WalkthroughTest, ThePebbleThrownSplashesIntoTheWellsWaterOnce)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(NewGame());
    TPhysicsField* field = AsPhysicsField(Find("WellField"));
    ASSERT_NE(field, nullptr);
    for (int i = 0; i < 100; ++i)
        Frame();
    EXPECT_EQ(RunLua("return tostring(gPebbleSplashed)"), "nil");
    EXPECT_EQ(RunLua("keptPebble = box2d.world.WellField.bodies.pebble return keptPebble:GetName()"), "pebble");

    // Thrown, it flies over the rim into the water: after 2 s one splash, the flag set.
    // Scene items do not run their OnClick yet: the chapter's function runs as a click will.
    RunLua("ThrowPebble()");
    for (int i = 0; i < 100; ++i)
        Frame();
    EXPECT_EQ(RunLua("return tostring(gPebbleSplashed)"), "true");
    EXPECT_EQ(LuaNumber("gPebbleSplashes"), 1.0);
    const b2Vec2 at = field->GetScale() * field->FindBody("pebble")->GetPosition();
    EXPECT_GT(at.y, 532.0f) << at.x << ", " << at.y;
}

} // namespace
