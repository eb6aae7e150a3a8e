// The screen saver played headless on the sample content: the saver's real start-up (its
// identity, the settings file, its hooks and policies) on the software device, the engine's time
// moved by hand, the saver ended by injected input only. "/s" shows the night square full screen
// and ends at the user's first sign; "/c" shows it in a window with a caption and a Close button
// and lets input through; "/p" ends during the start-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <box2d/b2_body.h>
#include <lua.hpp>

#include "ScreenSaver/saverdisplay.h"
#include "ScreenSaver/savergameitem.h"
#include "ScreenSaver/savergameitemex.h"
#include "ScreenSaver/saverstartup.h"
#include "ScreenSaver/screensavermode.h"
#include "ScreenSaver/tsky.h"
#include "core/app/tgamehooks.h"
#include "core/app/tplatform.h"
#include "core/foundation/tclock.h"
#include "core/foundation/tconfigfile.h"
#include "core/foundation/telapsedtime.h"
#include "core/foundation/tsettings.h"
#include "core/gui/tscreen.h"
#include "core/gui/ttext.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowscript.h"
#include "core/media/tsound.h"
#include "core/media/tsoundinstance.h"
#include "core/media/tsoundmanager.h"
#include "core/media/tsoundvoice.h"
#include "core/model/tmodelinstance.h"
#include "game/anim/anitypes.h"
#include "game/base/gamecontext.h"
#include "game/base/twindowrgba.h"
#include "game/base/tgametimer.h"
#include "game/base/toolservices.h"
#include "game/core/luavariables.h"
#include "game/minigames/tgamejoinpieces.h"
#include "game/minigames/tphysicsfield.h"
#include "game/scene/tbasedialog.h"
#include "game/scene/tfxemitter.h"
#include "game/scene/tgameitem.h"
#include "game/scene/tispywindow.h"
#include "game/ui/tprogress.h"
#include "game/ui/tsettings.h"
#include "game/ui/tsoundcontoller.h"
#include "platform/win32/win32_sdlwindow.h"
#include "tests/support/appsupport.h"
#include "tests/support/clocksupport.h"
#include "tests/support/filesupport.h"
#include "tests/support/flavoursupport.h"
#include "tests/support/logsupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

class SaverWalkthroughTest : public TApplicationTest {
protected:
    void SetUp() override
    {
        TApplicationTest::SetUp();
        Saver::GetScreenSaverState() = Saver::TScreenSaverState();
        Saver::InstallSaverPolicies();
        SetGameHooks(Saver::SaverHooks());
        SetScreen(1024, 768, 1024, 728);
        // The program's own steps before the application: the sample's settings file (from the
        // source tree, which is the current folder here), then the identity.
        ASSERT_TRUE(ApplyConfigFile("::assets/settings.xml"));
        Saver::SetGameIdentitySettings();
    }
    void TearDown() override
    {
        mHeard.clear();
        Stop();
        mClock.reset();
        gGameClock.reset();
        gGameActive = true;
        TApplicationTest::TearDown();
        SetDisplayPolicy(nullptr);
        SetShellPolicy(nullptr);
        Saver::GetScreenSaverState() = Saver::TScreenSaverState();
    }

    // The saver started with its command line and activated; its engine time then moves only by
    // hand. True once the window named first stands (the night square's moth unless told).
    ::testing::AssertionResult StartTheShow(const char* commandLine, const char* first = "moth")
    {
        // The clock of an earlier start goes first: replaced while it lives, its end would hand the
        // engine back to the real time for the whole of this run.
        mClock.reset();
        if (!Start(TGameScript(), commandLine))
            return ::testing::AssertionFailure() << "the saver did not start";
        mClock = std::make_unique<TManualClock>(GetElapsedTime());
        Send(WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0));
        if (!FramesUntil([&] { return Find(first) != nullptr; }))
            return ::testing::AssertionFailure() << "no " << first;
        return ::testing::AssertionSuccess();
    }
    // One frame; true when the program has ended.
    bool Frame()
    {
        Advance(20);
        mClock->Advance(20);
        if (Pump())
            return true;
        mApp->Tick();
        return false;
    }
    bool FramesUntil(const std::function<bool()>& done, int limit = 500)
    {
        for (int i = 0; i < limit; ++i) {
            if (done())
                return true;
            if (Frame())
                return false;
        }
        return done();
    }
    TWindow* Find(const char* name)
    {
        TWindowManager* manager = TWindowManager::Instance();
        return manager != nullptr && manager->GetScreen() != nullptr ? manager->GetScreen()->FindByName(name) : nullptr;
    }
    // The type of a Lua global, as Lua names it.
    std::string LuaType(const char* name)
    {
        lua_State* L = TWindowManager::Instance()->GetScript()->GetOwnLuaState();
        lua_getglobal(L, name);
        std::string type = lua_typename(L, lua_type(L, -1));
        lua_pop(L, 1);
        return type;
    }
    std::string RunLua(const std::string& chunk)
    {
        lua_State* L = TWindowManager::Instance()->GetScript()->GetOwnLuaState();
        const int top = lua_gettop(L);
        std::string result;
        if (luaL_loadstring(L, chunk.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0)
            result = std::string("error: ") + lua_tostring(L, -1);
        else if (const char* text = lua_tostring(L, -1))
            result = text;
        lua_settop(L, top);
        return result;
    }
    // The Alt key held down, the grave accent pressed and let go, then Alt let go.
    void PressAltWithTheGraveAccent()
    {
        PushKey(SDL_SCANCODE_LALT, SDLK_LALT, true, KMOD_NUM | KMOD_LALT);
        ASSERT_FALSE(Frame());
        PushKey(SDL_SCANCODE_GRAVE, SDLK_BACKQUOTE, true, KMOD_NUM | KMOD_LALT);
        ASSERT_FALSE(Frame());
        PushKey(SDL_SCANCODE_GRAVE, SDLK_BACKQUOTE, false, KMOD_NUM | KMOD_LALT);
        PushKey(SDL_SCANCODE_LALT, SDLK_LALT, false, KMOD_NUM);
        ASSERT_FALSE(Frame());
    }
    // The window's close asks the quit question and a click on Yes answers it; the click lands in
    // the 800 x 600 configuration window, whose points are the design's scaled. Success once the
    // program has ended.
    ::testing::AssertionResult CloseAndAnswerYes()
    {
        Send(WM_CLOSE);
        if (!FramesUntil([&] { return Find("quit_yes") != nullptr; }, 50))
            return ::testing::AssertionFailure() << "the close asks nothing";
        const TRect yes = Find("quit_yes")->GetGlobalRect();
        const int yesX = (yes.left + yes.right) / 2 * 800 / 1024, yesY = (yes.top + yes.bottom) / 2 * 600 / 768;
        PushButton(SDL_BUTTON_LEFT, true, yesX, yesY);
        bool ended = Frame();
        PushButton(SDL_BUTTON_LEFT, false, yesX, yesY);
        for (int i = 0; i < 50 && !ended; ++i)
            ended = Frame();
        if (!ended)
            return ::testing::AssertionFailure() << "Yes did not end the program";
        return ::testing::AssertionSuccess();
    }
    RECT Client()
    {
        RECT client{};
        GetClientRect(mApp->GetWindow(), &client);
        return client;
    }

    // The sounds started since the last call, by their file names, in the order they started.
    std::vector<std::string> NewSounds()
    {
        std::vector<std::string> started;
        TSoundManager* sound = TSoundManager::Instance();
        if (sound == nullptr)
            return started;
        for (const std::shared_ptr<TSoundInstance>& instance : sound->GetPlayingInstances()) {
            if (!instance->GetSound() || std::find(mHeard.begin(), mHeard.end(), instance) != mHeard.end())
                continue;
            mHeard.push_back(instance);
            const std::string name = instance->GetSound()->GetName().CStr();
            started.push_back(name.substr(0, name.find('?')));
        }
        return started;
    }

    TCurrentFolder mHere{WISP_SOURCE_DIR};
    std::vector<std::shared_ptr<TSoundInstance>> mHeard;
    TFlavourScope mFlavour{&TFlavour::ScreenSaver()};
    std::unique_ptr<TManualClock> mClock;
};

TEST_F(SaverWalkthroughTest, TheSaverShowsTheNightSquareFullScreenAndEndsAtAKeyWithoutAsking)
{
    ASSERT_TRUE(StartTheShow("/s"));
    EXPECT_STREQ(GetConfigValue(SettingKeys::kWindowTitle, "").CStr(), "Wispvale Night");
    EXPECT_TRUE(mApp->IsFullScreen());
    EXPECT_TRUE(mApp->IsLetterbox()) << "the sample settings letterbox the saver";
    int32_t width = 0, height = 0;
    TPlatform::Instance()->GetDeviceSize(width, height);
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 768);
    EXPECT_EQ(RunLua("return ScreenSaver_GetMode()"), "0");

    // The square with its life, without menu, HUD or caption.
    for (const char* name : {"GameField", "sky", "fireflies", "wellwater", "wellflame", "moth"})
        EXPECT_NE(Find(name), nullptr) << name;
    for (const char* name : {"menu_new_game", "menu_button", "tasks", "saver_caption", "saver_close"})
        EXPECT_EQ(Find(name), nullptr) << name;
    // The saver's game leaves out what the game program has for its own content tools.
    EXPECT_EQ(LuaType("GameItem3D"), "nil");
    EXPECT_EQ(LuaType("GenerateISpyStrings"), "nil");
    EXPECT_EQ(LuaType("LoadGuideIntoTable"), "nil");
    EXPECT_EQ(LuaType("GameItemEx"), "function");
    EXPECT_EQ(LuaType("GenerateHintTable"), "function");

    // A second of the show runs on.
    for (int i = 0; i < 50; ++i)
        ASSERT_FALSE(Frame());

    // The pointer's jitter (a pixel a move) never ends it; a key press does, at once and without
    // the quit question.
    WispTest::TLogCapture log;
    for (int step = 0; step < 5; ++step) {
        PushMotion(500 + step, 400 + step);
        ASSERT_FALSE(Frame()) << "a one-pixel drift ended the saver";
    }
    PushKey(SDL_SCANCODE_A, SDLK_a, true);
    EXPECT_TRUE(Pump()) << "the key did not end the saver";
    EXPECT_TRUE(log.Matching("quitverify").empty());
    EXPECT_EQ(Find("quit_yes"), nullptr);
}

TEST_F(SaverWalkthroughTest, TheSquareFadesInTheCloudsDriftOnTheirTaskAndTheNightClockFills)
{
    ASSERT_TRUE(StartTheShow("/s"));
    auto* village = dynamic_cast<TBaseDialog*>(Find("village"));
    auto* sky = dynamic_cast<Saver::TSky*>(Find("sky"));
    auto* clock = dynamic_cast<TProgress*>(Find("nightclock"));
    ASSERT_NE(village, nullptr);
    ASSERT_NE(sky, nullptr) << "the saver's sky stands under \"Sky\"";
    ASSERT_NE(clock, nullptr);
    EXPECT_TRUE(sky->IsStepping());

    // The square fades in over a second of the show's frames.
    EXPECT_TRUE(village->IsOwnFadeRunning());
    const float start = village->GetAlpha();
    EXPECT_LT(start, 0.2f);
    for (int i = 0; i < 25; ++i)
        ASSERT_FALSE(Frame());
    EXPECT_GT(village->GetAlpha(), start + 0.3f);
    EXPECT_LT(village->GetAlpha(), 1.0f);
    const float drift = sky->GetOffsetX();
    const float filled = clock->GetProgress();
    for (int i = 0; i < 30; ++i)
        ASSERT_FALSE(Frame());
    EXPECT_FLOAT_EQ(village->GetAlpha(), 1.0f);
    EXPECT_FALSE(village->IsOwnFadeRunning());
    // Thirty frames of 20 ms: the clouds move by their speed and the clock by its share of the
    // night's minute.
    EXPECT_NEAR(sky->GetOffsetX() - drift, 0.01f * 0.6f, 1e-4f);
    EXPECT_NEAR(clock->GetProgress() - filled, 0.6f / 60.0f, 1e-4f);
}

// The pointer's drift and the hand's move are screen pixels, whatever the design size: on the
// 1024 x 768 screen a 1600 x 1200 design counts about one and a half design pixels to a screen
// pixel, an 800 x 600 one less than one.
TEST_F(SaverWalkthroughTest, AMoveOfMoreThanOneScreenPixelEndsTheSaverWhateverTheDesignSize)
{
    for (const auto& [width, height] : {std::pair{"1024", "768"}, std::pair{"1600", "1200"}, std::pair{"800", "600"}}) {
        SCOPED_TRACE(std::string(width) + " x " + height);
        Saver::GetScreenSaverState() = Saver::TScreenSaverState();
        Saver::InstallSaverPolicies();
        SetGameHooks(Saver::SaverHooks());
        ASSERT_TRUE(ApplyConfigFile("::assets/settings.xml"));
        Saver::SetGameIdentitySettings();
        SetConfigValue(Saver::kScreenSaverWidthKey, width);
        SetConfigValue(Saver::kScreenSaverHeightKey, height);
        ASSERT_TRUE(StartTheShow(""));
        PushMotion(300, 300);
        ASSERT_FALSE(Frame()) << "the first move only records where the pointer is";
        for (int step = 1; step <= 6; ++step) {
            PushMotion(300 + step, 300 + step / 2);
            ASSERT_FALSE(Frame()) << "a one-pixel step ended the saver at step " << step;
        }
        PushMotion(308, 303);
        EXPECT_TRUE(Pump()) << "a move of two pixels did not end the saver";
        Stop();
    }
}

TEST_F(SaverWalkthroughTest, TheConfigurationRunIsAWindowThatTakesInputAndClosesAsTheGameDoes)
{
    // The intro movie plays first, over the whole design screen (scaled into the window); Space ends
    // it and the square follows, every frame on the way showing the movie or the square, never an
    // empty black one.
    ASSERT_TRUE(StartTheShow("/c:1234", "intro"));
    EXPECT_EQ(RunLua("return ScreenSaver_GetMode()"), "1");
    for (int i = 0; i < 25; ++i)
        ASSERT_FALSE(Frame());
    ASSERT_NE(Find("intro"), nullptr) << "the movie ended within half a second";
    EXPECT_EQ(Find("intro")->GetGlobalRect(), TRect(0, 0, 1024, 768));
    EXPECT_EQ(Find("moth"), nullptr) << "the square came before the movie ended";
    const auto black = [] {
        const std::vector<D3DCOLOR> shown = BackBufferPixels(350, 250, 100, 100);
        return std::all_of(shown.begin(), shown.end(), [](D3DCOLOR pixel) { return (pixel & 0xFFFFFFu) == 0; });
    };
    PushKey(SDL_SCANCODE_SPACE, SDLK_SPACE, true);
    PushText(" ");
    ASSERT_FALSE(Frame());
    int blackFrames = 0;
    PushKey(SDL_SCANCODE_SPACE, SDLK_SPACE, false);
    ASSERT_TRUE(FramesUntil(
        [&] {
            blackFrames += black() ? 1 : 0;
            return Find("moth") != nullptr;
        },
        10))
        << "Space did not skip the movie";
    EXPECT_EQ(blackFrames, 0) << "black frames between the intro and the square";
    EXPECT_EQ(Find("intro"), nullptr);
    EXPECT_FALSE(mApp->IsFullScreen());
    EXPECT_EQ(Client().right, 800);
    EXPECT_EQ(Client().bottom, 600);
    // The scripts lay out the whole design screen, which the window shows scaled.
    EXPECT_EQ(RunLua("return kDeviceWidth .. ' x ' .. kDeviceHeight"), "1024 x 768");
    ASSERT_NE(Find("saver_caption"), nullptr);
    ASSERT_NE(Find("saver_close"), nullptr);
    ASSERT_NE(Find("GameField"), nullptr);
    EXPECT_EQ(Find("GameField")->GetGlobalRect(), TRect(0, 0, 1024, 768));

    // Keys, clicks and moves reach the game; Alt+Enter switches nothing.
    PushMotion(100, 100);
    ASSERT_FALSE(Frame());
    PushMotion(300, 300);
    ASSERT_FALSE(Frame());
    PushKey(SDL_SCANCODE_A, SDLK_a, true);
    ASSERT_FALSE(Frame());
    PushKey(SDL_SCANCODE_A, SDLK_a, false);
    PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, true, KMOD_NUM | KMOD_LALT);
    ASSERT_FALSE(Frame());
    PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, false, KMOD_NUM | KMOD_LALT);
    ASSERT_FALSE(Frame());
    EXPECT_FALSE(mApp->IsFullScreen());

    // Losing the focus pauses the game and tells the scripts, also when they do not listen.
    {
        WispTest::TLogCapture log;
        Send(WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0));
        EXPECT_FALSE(log.Matching("Common_PauseGame(true)").empty()) << "the call is made and its error logged";
        Send(WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0));
        EXPECT_FALSE(log.Matching("Common_PauseGame(false)").empty());
    }
    RunLua("SaverPauses = '' function Common_PauseGame(paused) SaverPauses = SaverPauses .. tostring(paused) .. ';' end");
    Send(WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0));
    EXPECT_FALSE(gGameActive);
    Send(WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0));
    EXPECT_TRUE(gGameActive);
    EXPECT_EQ(RunLua("return SaverPauses"), "true;false;");

    // The window's close asks the quit question; Yes ends the program.
    EXPECT_TRUE(CloseAndAnswerYes());
}

// The configuration window (800 x 600 in the sample settings) shows the 1024 x 768 design screen
// whole: a patch in each of the design's corners appears in the window's corners, and the quit
// question stands in the window's middle.
TEST_F(SaverWalkthroughTest, TheConfigurationWindowShowsTheWholeDesignScreenScaled)
{
    ASSERT_TRUE(StartTheShow("/c"));
    ASSERT_EQ(Client().right, 800);
    ASSERT_EQ(Client().bottom, 600);
    // The Close button's green face (120 x 36) is carried to each of the design's corners; its
    // middle shows where that corner's point falls in the window, scaled.
    TWindow* close = Find("saver_close");
    ASSERT_NE(close, nullptr);
    ASSERT_EQ(close->GetParent()->GetGlobalRect().left, 0);
    ASSERT_EQ(close->GetParent()->GetGlobalRect().top, 0);
    const auto green = [](D3DCOLOR pixel) {
        const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
        return g >= 100 && g > r + 15 && g > b + 30;
    };
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{904, 0}, std::pair{0, 732}, std::pair{904, 732}}) {
        close->SetPosition(x, y);
        ASSERT_FALSE(Frame());
        const D3DCOLOR pixel = BackBufferPixel((x + 60) * 800 / 1024, (y + 18) * 600 / 768);
        EXPECT_TRUE(green(pixel)) << "the corner at " << x << ", " << y << ": " << std::hex << pixel;
    }

    Send(WM_CLOSE);
    ASSERT_TRUE(FramesUntil([&] { return Find("quitverify_panel") != nullptr; }, 50)) << "the close asks nothing";
    ASSERT_FALSE(Frame());
    // The panel's plain face above the question, 30 pixels in from its left and right edges,
    // falls on both sides of the window's middle at the same distance.
    const TRect panel = Find("quitverify_panel")->GetGlobalRect();
    EXPECT_EQ((panel.left + panel.right) / 2, 512);
    EXPECT_EQ((panel.top + panel.bottom) / 2, 384);
    const int inset = 30 * 800 / 1024 + 2;
    const int halfWidth = (panel.right - panel.left) * 800 / 1024 / 2;
    const int faceY = (panel.top + 40) * 600 / 768;
    const D3DCOLOR left = BackBufferPixel(400 - halfWidth + inset, faceY);
    const D3DCOLOR right = BackBufferPixel(400 + halfWidth - inset, faceY);
    // The square behind the translucent face (the inn's sign stands on the right) may shade a
    // channel by a step or two.
    for (int shift : {0, 8, 16, 24})
        EXPECT_NEAR(static_cast<int>((left >> shift) & 0xFF), static_cast<int>((right >> shift) & 0xFF), 3)
            << std::hex << left << " " << right;
    EXPECT_NEAR(static_cast<int>(left & 0xFF), 58, 12) << "not the panel's face: " << std::hex << left;
}

// A window of another shape than the design's (800 x 500: the design's 768 lines fill the height,
// its 1024 columns take 667 window pixels): with the letterbox the design screen keeps its shape
// between black bars at the sides, without it fills the window stretched.
struct TWideWindowCase {
    const char* mLetterbox;
    int mBar;          // the width of each side bar, window pixels
    int mDesignWidth;  // the design's width in window pixels
};

class SaverWideWindowTest : public SaverWalkthroughTest, public ::testing::WithParamInterface<TWideWindowCase> {
};

TEST_P(SaverWideWindowTest, LetterboxesOrStretchesTheDesignScreen)
{
    const TWideWindowCase& c = GetParam();
    SetConfigValue(Saver::kScreenSaverConfigHeightKey, "500");
    SetConfigValue(Saver::kScreenSaverLetterboxKey, c.mLetterbox);
    ASSERT_TRUE(StartTheShow("/c"));
    ASSERT_EQ(Client().right, 800);
    ASSERT_EQ(Client().bottom, 500);
    EXPECT_EQ(RunLua("return kDeviceWidth .. ' x ' .. kDeviceHeight"), "1024 x 768");
    ASSERT_FALSE(Frame());
    const D3DCOLOR edge = BackBufferPixel(c.mBar / 2, 250);
    if (c.mBar > 0)
        EXPECT_EQ(edge & 0xFFFFFF, 0u) << "no bar: " << std::hex << edge;
    else
        EXPECT_NE(edge & 0xFFFFFF, 0u) << "the scene does not reach the window's edge";
    // The Close button's face carried to the design's top left corner lands beside the bar.
    TWindow* close = Find("saver_close");
    ASSERT_NE(close, nullptr);
    close->SetPosition(0, 0);
    ASSERT_FALSE(Frame());
    const D3DCOLOR face = BackBufferPixel(c.mBar + 60 * c.mDesignWidth / 1024, 18 * 500 / 768);
    const int r = (face >> 16) & 0xFF, g = (face >> 8) & 0xFF, b = face & 0xFF;
    EXPECT_TRUE(g >= 100 && g > r + 15 && g > b + 30) << std::hex << face;
}

INSTANTIATE_TEST_SUITE_P(Letterbox, SaverWideWindowTest,
                         ::testing::Values(TWideWindowCase{"1", 66, 667}, TWideWindowCase{"0", 0, 800}));


TEST_F(SaverWalkthroughTest, TheShowVisitsTheSquareTheWellTheCellarAndItsChestInTurn)
{
    ASSERT_TRUE(StartTheShow("/c"));
    ASSERT_NE(Find("DebugWindow"), nullptr) << "the effects' window";
    // A shorter stay per scene than the show's (longer than the square's fade), so that a round fits in
    // a few frames.
    RunLua("kSaverSceneSeconds = 1.5 SaverSceneTime = 0");
    const auto shown = [&](const char* name) {
        const TWindow* window = Find(name);
        return window != nullptr && window->HasFlags(TWindow::kFlagVisible);
    };
    // Once a fade has ended, one scene shows at a time, in the show's order.
    const auto only = [&](const char* name) {
        int visible = 0;
        for (const char* scene : {"village", "wellcloseup", "cellarroom", "chest"})
            visible += shown(scene) ? 1 : 0;
        return shown(name) && visible == 1;
    };
    ASSERT_TRUE(only("village"));
    for (const char* next : {"wellcloseup", "cellarroom", "chest", "village", "wellcloseup"}) {
        SCOPED_TRACE(next);
        ASSERT_TRUE(FramesUntil([&] { return only(next); }, 150));
    }
    // The shown close-up's emitter runs; the hidden square's content has gone with it.
    TFxEmitter* fireflies = AsFxEmitter(Find("wellfireflies"));
    ASSERT_NE(fireflies, nullptr);
    EXPECT_TRUE(fireflies->IsActive());
    EXPECT_EQ(Find("fireflies"), nullptr);

    // Developer keys are dead without cheat mode: Alt with the grave accent leaves edit mode off.
    PressAltWithTheGraveAccent();
    EXPECT_FALSE(IsEditMode());
}

TEST_F(SaverWalkthroughTest, TheMothFadesInOnItsPathEachTimeTheSquareShows)
{
    ASSERT_TRUE(StartTheShow("/c"));
    auto* moth = dynamic_cast<Saver::TGameItemEx*>(Find("moth"));
    ASSERT_NE(moth, nullptr) << "the saver's spline item stands under \"GameItemEx\"";
    // Its own alpha rises over two seconds of the show while it flies its path.
    EXPECT_LT(moth->GetAlpha(), 0.1f);
    const float start = moth->GetSplineTime();
    float last = moth->GetAlpha();
    for (int i = 0; i < 50; ++i) {
        ASSERT_FALSE(Frame());
        EXPECT_GE(moth->GetAlpha(), last) << "frame " << i;
        last = moth->GetAlpha();
    }
    EXPECT_GT(last, 0.3f);
    EXPECT_LT(last, 0.7f);
    EXPECT_TRUE(moth->GetAlphaMorph().mActive);
    EXPECT_TRUE(moth->IsSplineMoving());
    EXPECT_GT(moth->GetSplineTime(), start) << "the moth stands still";
    for (int i = 0; i < 60; ++i)
        ASSERT_FALSE(Frame());
    EXPECT_FLOAT_EQ(moth->GetAlpha(), 1.0f);
    EXPECT_FALSE(moth->GetAlphaMorph().mActive);

    // The next round's square makes a new moth, which fades in again.
    RunLua("kSaverSceneSeconds = 1.5 SaverSceneTime = 0");
    // The square fading in over the chest fading out.
    const auto squareAgain = [&] {
        const TWindow* village = Find("village");
        return Find("chest") != nullptr && Find("chest")->HasFlags(TWindow::kFlagVisible) && village != nullptr &&
               village->HasFlags(TWindow::kFlagVisible) && Find("moth") != nullptr;
    };
    ASSERT_TRUE(FramesUntil(squareAgain, 400)) << "the show did not come round to the square";
    moth = dynamic_cast<Saver::TGameItemEx*>(Find("moth"));
    ASSERT_NE(moth, nullptr);
    EXPECT_LT(moth->GetAlpha(), 0.1f);
    for (int i = 0; i < 50; ++i)
        ASSERT_FALSE(Frame());
    EXPECT_GT(moth->GetAlpha(), 0.3f);
    EXPECT_LT(moth->GetAlpha(), 0.7f);
}

// The cellar's search plays itself: its items are found one by one. Each swooshes off to its
// list entry (one of the two swooshes) and, as it starts to fade there, the reward sounds and the
// search's HUD sparkle moves to it, 10 units above its centre.
TEST_F(SaverWalkthroughTest, TheCellarsItemsAreFoundOneByOneWithASwooshThenTheReward)
{
    ASSERT_TRUE(StartTheShow("/c"));
    RunLua("kSaverSceneSeconds = 1.5 SaverSceneTime = 0");
    ASSERT_TRUE(FramesUntil([&] { return Find("Cellar") != nullptr && Find("bottle") != nullptr; }, 400))
        << "the show did not come to the cellar's search";
    // The cellar stays while its items are found.
    RunLua("kSaverSceneSeconds = 60");
    NewSounds();

    const std::vector<const char*> names = {"bottle", "candle", "horseshoe", "spoon", "book",
                                            "cup",    "bell",   "coin",      "ring"};
    struct TSeen {
        bool mFlying = false;
        int mSwooshFrame = -1;
        int mRewardFrame = -1;
    };
    std::map<std::string, TSeen> seen;
    std::vector<std::string> order;
    const auto item = [&](const char* name) { return dynamic_cast<Saver::TGameItem*>(Find(name)); };
    for (int frame = 0; frame < 700; ++frame) {
        ASSERT_FALSE(Frame());
        int swooshes = 0, rewards = 0;
        for (const std::string& sound : NewSounds()) {
            if (sound == "audio/common/item_swoosh1.ogg" || sound == "audio/common/item_swoosh2.ogg")
                ++swooshes;
            else if (sound == "audio/common/reward.ogg")
                ++rewards;
        }
        // Each sound belongs to an item that launched or started its fade in this frame.
        int launched = 0, fading = 0;
        for (const char* name : names) {
            Saver::TGameItem* found = item(name);
            ASSERT_NE(found, nullptr) << name;
            TSeen& record = seen[name];
            if (found->GetFoundFlight().mActive) {
                if (!record.mFlying)
                    order.push_back(name);
                record.mFlying = true;
            } else if (record.mFlying && record.mSwooshFrame < 0) {
                record.mSwooshFrame = frame;
                ++launched;
            }
            if (record.mSwooshFrame >= 0 && record.mRewardFrame < 0 && found->GetAlphaMorph().mActive &&
                found->GetAlphaMorph().mElapsed > 0.0f) {
                record.mRewardFrame = frame;
                ++fading;
                // The HUD sparkle stands over the item where it fades.
                const TRect rect = found->GetRect();
                const float x = static_cast<float>(rect.left + (rect.right - rect.left) / 2);
                const float y = static_cast<float>(rect.top + (rect.bottom - rect.top) / 2);
                int over = 0;
                for (int k = 1; k <= 5; ++k) {
                    TFxEmitter* sparkle = AsFxEmitter(Find(("ISpyHUDFx_" + std::to_string(k)).c_str()));
                    ASSERT_NE(sparkle, nullptr);
                    const float* m = sparkle->GetTransform().mMatrix.m;
                    if (m[6] == x && m[7] == y - 10.0f)
                        ++over;
                }
                EXPECT_EQ(over, 1) << name << " fades at " << x << ", " << y;
            }
        }
        EXPECT_EQ(swooshes, launched) << "frame " << frame;
        EXPECT_EQ(rewards, fading) << "frame " << frame;
        if (order.size() == 8 &&
            std::all_of(order.begin(), order.end(), [&](const std::string& name) { return seen[name].mRewardFrame >= 0; }))
            break;
    }
    // The search's eight, one at a time: the seven in the open in the scene's order, then the
    // crate's listed one once the crate has opened. Each swooshes off, then rewards.
    ASSERT_EQ(order.size(), 8u);
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(order[i], names[i]);
    EXPECT_TRUE(order.back() == "coin" || order.back() == "ring") << order.back();
    EXPECT_TRUE(item(order.back().c_str())->HasState(itIspyEliminate));
    for (size_t i = 0; i < order.size(); ++i) {
        SCOPED_TRACE(order[i]);
        const TSeen& record = seen[order[i]];
        EXPECT_GE(record.mSwooshFrame, 0);
        EXPECT_GT(record.mRewardFrame, record.mSwooshFrame);
        if (i > 0) {
            EXPECT_GT(record.mSwooshFrame, seen[order[i - 1]].mSwooshFrame);
        }
    }
}

// After the cellar its chest: the emblem's quarters lie beside the recess until the show skips the
// board, which puts each home fading in with its glow; the chapter's ending never comes.
TEST_F(SaverWalkthroughTest, AtTheChestTheShowSkipsTheEmblemBoardSoThatTheEmblemEndsSolved)
{
    ASSERT_TRUE(StartTheShow("/c"));
    RunLua("kSaverSceneSeconds = 1.5 SaverSceneTime = 0");
    const auto board = [&] { return AsGameJoinPieces(Find("ChestLock")); };
    ASSERT_TRUE(FramesUntil([&] { return board() != nullptr && board()->HasFlags(TWindow::kFlagVisible); }, 400))
        << "the show did not come to the chest";
    // The chest stays while its board is solved.
    RunLua("kSaverSceneSeconds = 60");
    const std::vector<std::string> quarters = {"emblem_1", "emblem_2", "emblem_3", "emblem_4"};
    const auto quarter = [&](const std::string& name) { return dynamic_cast<TGameItem*>(Find(name.c_str())); };
    // Its place in the recess, in the board's coordinates as its own rectangle is.
    const auto home = [&](TGameItem* piece) {
        const TPoint base = piece->GetBasePosition();
        return piece->GetRect().left == base.x && piece->GetRect().top == base.y;
    };
    EXPECT_FALSE(board()->IsDone());
    for (const std::string& name : quarters) {
        SCOPED_TRACE(name);
        ASSERT_NE(quarter(name), nullptr);
        EXPECT_FALSE(home(quarter(name))) << "the quarter starts in its place";
        EXPECT_NE(quarter(name)->GetState(), 0);
    }

    WispTest::TLogCapture log;
    ASSERT_TRUE(FramesUntil([&] { return board()->IsDone(); }, 200)) << "the board was not skipped";
    EXPECT_TRUE(log.Matching("Lua error").empty()) << "the solved board's news reaches the show";
    for (int i = 0; i < 100; ++i)
        ASSERT_FALSE(Frame());
    for (const std::string& name : quarters) {
        SCOPED_TRACE(name);
        TGameItem* piece = quarter(name);
        ASSERT_NE(piece, nullptr);
        EXPECT_TRUE(home(piece));
        EXPECT_EQ(piece->GetState(), 0) << "in place";
        EXPECT_FLOAT_EQ(piece->GetAlpha(), 1.0f);
        TGameItem* glow = quarter(name + "_glow");
        ASSERT_NE(glow, nullptr);
        EXPECT_FALSE(glow->HasState(itHidden));
    }
    EXPECT_TRUE(Find("chest")->HasFlags(TWindow::kFlagVisible));
}

TEST_F(SaverWalkthroughTest, AtTheWellTheViewSinksFromItsOwnSizeWhileAnOwlCallsAtHalfVolume)
{
    ASSERT_TRUE(StartTheShow("/c"));
    RunLua("kSaverSceneSeconds = 1.5 SaverSceneTime = 0");
    const auto depth = [&] { return dynamic_cast<TGameItem*>(Find("welldepth")); };
    ASSERT_TRUE(FramesUntil([&] { return depth() != nullptr; }, 150)) << "the show did not reach the well";
    // The owl plays at half its group's gain, the next sound at the full gain again. It is looked
    // for as the well shows: it plays in wall time, which a slow frame run may outlast.
    std::shared_ptr<TSoundInstance> owl;
    for (const std::shared_ptr<TSoundInstance>& instance : TSoundManager::Instance()->GetPlayingInstances()) {
        if (instance->GetSound() != nullptr && instance->GetSound()->GetName().View().find("owl") != std::string_view::npos)
            owl = instance;
    }
    ASSERT_NE(owl, nullptr) << "no owl";
    EXPECT_FLOAT_EQ(owl->GetVoice()->GetGroupGain(), 0.5f);
    // The zoom starts from 1 and grows over the scene's stay.
    const float start = depth()->GetAniZoom();
    EXPECT_GE(start, 1.0f);
    EXPECT_LT(start, 1.05f);
    for (int i = 0; i < 35; ++i)
        ASSERT_FALSE(Frame());
    const float mid = depth()->GetAniZoom();
    EXPECT_GT(mid, 1.08f);
    EXPECT_LT(mid, 1.18f);
    EXPECT_EQ(RunLua("return PlaySoundVolume"), "1");
}

TEST_F(SaverWalkthroughTest, TheWellsLanternSwingsOnItsOwnModelClockAndLoops)
{
    ASSERT_TRUE(StartTheShow("/c"));
    RunLua("kSaverSceneSeconds = 1.5 SaverSceneTime = 0");
    ASSERT_TRUE(FramesUntil([&] { return Find("welllantern") != nullptr; }, 150));
    auto* lantern = dynamic_cast<Saver::TGameItem*>(Find("welllantern"));
    ASSERT_NE(lantern, nullptr);
    ASSERT_TRUE(lantern->HasModel());
    EXPECT_FALSE(lantern->GetModelInstance()->GetMeshDataList().empty()) << "the model file was read";
    EXPECT_EQ(lantern->GetModelAnimationName(), TString("lantern"));
    EXPECT_TRUE(lantern->IsModelLooping());
    EXPECT_EQ(lantern->GetModelAnimationLengthMs(), 2000);
    RunLua("kSaverSceneSeconds = 100 SaverSceneTime = 0");
    const std::shared_ptr<TClock> clock = lantern->GetModelClock();
    const int32_t start = clock->GetTime();
    for (int i = 0; i < 10; ++i)
        ASSERT_FALSE(Frame());
    EXPECT_GT(clock->GetTime(), start);
    // Past its two seconds the swing starts over.
    int32_t latest = clock->GetTime();
    bool wrapped = false;
    for (int i = 0; i < 120 && !wrapped; ++i) {
        ASSERT_FALSE(Frame());
        wrapped = clock->GetTime() < latest;
        latest = clock->GetTime();
    }
    EXPECT_TRUE(wrapped);
    EXPECT_LT(latest, 2000);
}

// The well's field steps on its own clock, which the saver's engine time drives: two seconds
// after the square opens the pebble lies asleep in the bucket, its item with it.
TEST_F(SaverWalkthroughTest, TheWellsPebbleTumblesIntoTheBucketOnTheFieldsOwnClock)
{
    ASSERT_TRUE(StartTheShow("/c", "WellField"));
    RunLua("kSaverSceneSeconds = 100");
    TPhysicsField* field = AsPhysicsField(Find("WellField"));
    ASSERT_NE(field, nullptr);
    ASSERT_NE(field->GetFieldTimer(), nullptr);
    b2Body* pebble = field->FindBody("pebble");
    ASSERT_NE(pebble, nullptr);
    TGameItem* item = AsGameItem(Find("pebble"));
    ASSERT_NE(item, nullptr);
    EXPECT_LT(field->GetScale() * pebble->GetPosition().y, 500.0f) << "above the rim as the square opens";
    for (int i = 0; i < 100; ++i)
        ASSERT_FALSE(Frame());
    const TRect bucket = Find("bucket")->GetGlobalRect();
    const b2Vec2 at = field->GetScale() * pebble->GetPosition();
    EXPECT_GT(at.x, bucket.left + 10);
    EXPECT_LT(at.x, bucket.right - 10);
    EXPECT_GT(at.y, bucket.top + 24);
    EXPECT_LT(at.y, bucket.bottom);
    EXPECT_FALSE(pebble->IsAwake());
    const TPoint centre = item->GetGlobalCenter();
    EXPECT_NEAR(centre.x, at.x, 1.0f);
    EXPECT_NEAR(centre.y, at.y, 1.0f);
}

TEST_F(SaverWalkthroughTest, TheShowGoesOnWhereTheLastRunLeftOff)
{
    ASSERT_TRUE(StartTheShow("/c"));
    RunLua("kSaverSceneSeconds = 1.5 SaverSceneTime = 0");
    const auto shown = [&](const char* name) {
        const TWindow* window = Find(name);
        return window != nullptr && window->HasFlags(TWindow::kFlagVisible);
    };
    ASSERT_TRUE(FramesUntil([&] { return shown("cellarroom") && !shown("wellcloseup"); }, 300));
    // The search finds a few of the cellar's items, then the player closes the window: Yes.
    RunLua("kSaverSceneSeconds = 600");
    const char* kFoundCount = "local found = 0 "
                              "for _, name in ipairs(CellarObjectNames) do "
                              "  if IsItemState(name, itIspyEliminate) then found = found + 1 end "
                              "end "
                              "return found";
    ASSERT_TRUE(FramesUntil([&] { return std::stoi(RunLua(kFoundCount)) >= 3; }, 400)) << RunLua(kFoundCount);
    const char* kFoundNames = "local found = {} "
                              "for _, name in ipairs(CellarObjectNames) do "
                              "  if IsItemState(name, itIspyEliminate) then found[#found + 1] = name end "
                              "end "
                              "return table.concat(found, ' ')";
    const std::string foundBefore = RunLua(kFoundNames);
    ASSERT_TRUE(CloseAndAnswerYes());
    // The save carried the show's progress and none of the engine's or the show's constants.
    std::vector<std::string> saved;
    for (const TLuaVariable& variable : gCapturedLuaVariables)
        saved.push_back(variable.mName.CStr());
    for (const char* progress : {"SaverStep", "SaverSceneIndex", "ActiveGameScene"})
        EXPECT_NE(std::find(saved.begin(), saved.end(), progress), saved.end()) << progress;
    for (const char* constant : {"kDeviceWidth", "itAvailable", "itIspyEliminate", "kSaverSceneSeconds"})
        EXPECT_EQ(std::find(saved.begin(), saved.end(), constant), saved.end()) << constant;
    Stop();

    // The same profile, the program's start-up steps again: the show starts in the cellar, where
    // it was.
    Saver::GetScreenSaverState() = Saver::TScreenSaverState();
    Saver::InstallSaverPolicies();
    SetGameHooks(Saver::SaverHooks());
    ASSERT_TRUE(ApplyConfigFile("::assets/settings.xml"));
    Saver::SetGameIdentitySettings();
    WispTest::TLogCapture log;
    ASSERT_TRUE(StartTheShow("/c", "cellarsparks"));
    EXPECT_TRUE(shown("cellarroom"));
    EXPECT_FALSE(shown("village"));
    EXPECT_EQ(RunLua("return SaverSceneIndex"), "3");
    // It opens straight on the cellar: no fade lets the square (the game window's own picture)
    // show through it. The first frame's wall is the wall a second later.
    const auto* cellar = dynamic_cast<const TBaseDialog*>(Find("cellarroom"));
    ASSERT_NE(cellar, nullptr);
    EXPECT_FLOAT_EQ(cellar->GetAlpha(), 1.0f);
    EXPECT_FALSE(cellar->IsOwnFadeRunning());
    // Points of the cellar's wall and floor clear of its dark covers, items and sparks, where the
    // square has its sky and cobbles (design points, in the 800 x 600 window).
    const auto wall = [&] {
        std::vector<D3DCOLOR> pixels;
        for (const auto& [x, y] : {std::pair{50, 100}, std::pair{512, 110}, std::pair{380, 500}})
            pixels.push_back(BackBufferPixel(x * 800 / 1024, y * 600 / 768));
        return pixels;
    };
    ASSERT_FALSE(Frame());
    const std::vector<D3DCOLOR> firstWall = wall();
    // In the first frame the cellar shows, what was found is still found: gone from the scene
    // and struck from the list; the others stay as they were.
    EXPECT_EQ(RunLua(kFoundNames), foundBefore);
    const auto* search = dynamic_cast<const TISpyWindow*>(Find("Cellar"));
    ASSERT_NE(search, nullptr);
    const auto struck = [&](const std::string& name) {
        for (int32_t position = 0; position < search->GetListCount(); ++position) {
            const TGameItem* listed = search->GetListed(position);
            if (listed != nullptr && listed->GetName() == name.c_str())
                return search->GetHudSlot(position) == -1;
        }
        return false;
    };
    std::istringstream foundWords(foundBefore);
    int32_t foundCount = 0;
    for (std::string name; foundWords >> name; ++foundCount) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(shown(name.c_str()));
        EXPECT_TRUE(struck(name));
    }
    EXPECT_EQ(search->GetFoundCount(), foundCount);
    for (const char* name : {"bottle", "candle", "horseshoe", "spoon", "book", "cup", "bell", "coin", "ring"})
        EXPECT_EQ(Find((std::string(name) + "_removed").c_str()), nullptr) << name;
    // A find lifts the dark area it lies in, even one still on its way when the run ended: the
    // show finds in scene order, so the first three finds lie under the first two covers.
    for (const char* cover : {"it_back_1", "it_back_2"})
        EXPECT_FALSE(shown(cover)) << cover;
    EXPECT_TRUE(shown("it_back_3"));
    EXPECT_EQ(log.Matching("_removed"), std::vector<std::string>());
    for (int i = 0; i < 50; ++i)
        ASSERT_FALSE(Frame());
    const std::vector<D3DCOLOR> laterWall = wall();
    for (size_t i = 0; i < firstWall.size(); ++i) {
        for (const int shift : {0, 8, 16})
            EXPECT_NEAR((firstWall[i] >> shift) & 0xFF, (laterWall[i] >> shift) & 0xFF, 6)
                << std::hex << firstWall[i] << " then " << laterWall[i];
    }
    // The search goes on from there.
    const int foundAtStart = std::stoi(RunLua(kFoundCount));
    EXPECT_TRUE(FramesUntil([&] { return std::stoi(RunLua(kFoundCount)) > foundAtStart; }, 200));
    Stop();

    // Everything the two runs wrote lies in the saver's own folders: the game's profile is not
    // touched.
    std::vector<std::string> elsewhere;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(mHome.Path("."))) {
        if (entry.is_regular_file() && entry.path().string().find("ScreenSaver") == std::string::npos)
            elsewhere.push_back(entry.path().string());
    }
    EXPECT_EQ(elsewhere, std::vector<std::string>());
}

// The full-screen saver ends at the user's first sign without a question; whichever sign it
// was, what the show had done is there at the next start: a search ended halfway goes on with
// its finds kept, and nothing from the ended run is lost.
TEST_F(SaverWalkthroughTest, HoweverTheFullScreenSaverEndsTheNextRunGoesOnWithItsFinds)
{
    struct TEnding {
        const char* mName;
        std::function<void()> mEnd;
    };
    const TEnding endings[] = {
        {"a key", [this] { PushKey(SDL_SCANCODE_A, SDLK_a, true); }},
        {"a button", [this] { PushButton(SDL_BUTTON_LEFT, true, 300, 300); }},
        {"the wheel",
         [this] {
             SDL_Event wheel{};
             wheel.type = SDL_MOUSEWHEEL;
             wheel.wheel.windowID = SDL_GetWindowID(GetSdlWindow(mApp->GetWindow()));
             wheel.wheel.y = 1;
             ASSERT_EQ(SDL_PushEvent(&wheel), 1) << SDL_GetError();
         }},
        {"a move of two pixels",
         [this] {
             PushMotion(300, 300);
             PushMotion(302, 300);
         }},
        {"losing the focus", [this] { Send(WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0)); }},
        {"a close request by SIGTERM", [] { ASSERT_EQ(std::raise(SIGTERM), 0); }},
    };
    const char* kFoundNames = "local found = {} "
                              "for _, name in ipairs(CellarObjectNames) do "
                              "  if IsItemState(name, itIspyEliminate) then found[#found + 1] = name end "
                              "end "
                              "return table.concat(found, ' ')";
    const auto shown = [&](const char* name) {
        const TWindow* window = Find(name);
        return window != nullptr && window->HasFlags(TWindow::kFlagVisible);
    };
    const auto foundCount = [&] {
        std::istringstream words(RunLua(kFoundNames));
        return static_cast<int>(std::distance(std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()));
    };
    const auto restart = [&] {
        Saver::GetScreenSaverState() = Saver::TScreenSaverState();
        Saver::InstallSaverPolicies();
        SetGameHooks(Saver::SaverHooks());
        ASSERT_TRUE(ApplyConfigFile("::assets/settings.xml"));
        Saver::SetGameIdentitySettings();
    };
    for (const TEnding& ending : endings) {
        SCOPED_TRACE(ending.mName);
        std::filesystem::remove_all(mHome.Path("data"));
        restart();
        ASSERT_TRUE(StartTheShow("/s"));
        RunLua("kSaverSceneSeconds = 1.5 SaverSceneTime = 0");
        ASSERT_TRUE(FramesUntil([&] { return shown("cellarroom") && !shown("wellcloseup"); }, 300));
        // Some of the search is done, and no scene change has saved it since.
        RunLua("kSaverSceneSeconds = 600");
        ASSERT_TRUE(FramesUntil([&] { return foundCount() >= 3; }, 400)) << RunLua(kFoundNames);
        const std::string foundBefore = RunLua(kFoundNames);
        ending.mEnd();
        bool ended = false;
        for (int i = 0; i < 5 && !ended; ++i)
            ended = Frame();
        ASSERT_TRUE(ended) << "the saver did not end";
        Stop();

        restart();
        ASSERT_TRUE(StartTheShow("/s", "cellarsparks"));
        EXPECT_TRUE(shown("cellarroom"));
        EXPECT_EQ(RunLua(kFoundNames), foundBefore);
        Stop();
    }
}

TEST_F(SaverWalkthroughTest, TheSquaresFirefliesDriftAndItsSignSwingsOnItsList)
{
    ASSERT_TRUE(StartTheShow("/s"));
    const auto sign = [&] { return AsAniSceneItem(Find("innsign")); };
    ASSERT_NE(sign(), nullptr);
    TWindow* fireflies = Find("fireflies");
    ASSERT_NE(fireflies, nullptr);
    const TPoint start(fireflies->GetRect().left, fireflies->GetRect().top);
    // A second of the show: the swarm is half way along its first leg (40, -30 over two seconds)
    // and the sign has swung out and back within its eight degrees.
    float widest = 0.0f;
    for (int i = 0; i < 50; ++i) {
        ASSERT_FALSE(Frame());
        widest = std::max(widest, std::fabs(sign()->GetAniAngle()));
    }
    EXPECT_NEAR(fireflies->GetRect().left - start.x, 20, 3);
    EXPECT_NEAR(fireflies->GetRect().top - start.y, -15, 3);
    EXPECT_GT(widest, 3.0f * 3.1415927f / 180.0f);
    EXPECT_LE(widest, 8.0f * 3.1415927f / 180.0f + 1e-4f);
}

// The show keeps the system cursor; in edit mode the marker's blue cross and circle still stand
// round the pointer (in the 800 x 600 window the design's pixels are scaled). The night has no
// such pure blue of its own.
TEST_F(SaverWalkthroughTest, InADeveloperRunAltWithTheGraveAccentShowsTheCursorMarker)
{
    ASSERT_TRUE(StartTheShow("/c --developer"));
    PushMotion(400, 300);
    ASSERT_FALSE(Frame());
    const auto markerPixels = [&] {
        int found = 0;
        for (const D3DCOLOR pixel : BackBufferPixels(380, 280, 41, 41)) {
            const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
            found += b >= 200 && r <= 60 && g <= 60 ? 1 : 0;
        }
        return found;
    };
    EXPECT_EQ(markerPixels(), 0) << "a marker before edit mode";
    PressAltWithTheGraveAccent();
    ASSERT_TRUE(IsEditMode());
    ASSERT_FALSE(Frame());
    EXPECT_GT(markerPixels(), 40) << "no marker round the pointer";
    PressAltWithTheGraveAccent();
    ASSERT_FALSE(IsEditMode());
    ASSERT_FALSE(Frame());
    EXPECT_EQ(markerPixels(), 0) << "the marker stays after edit mode";
    ResetDebugToolFlags();
}

// The grave accent opens the developer's console over the show, which stands meanwhile: a typed
// line runs when Enter is pressed and its value, its prints and its errors show; Escape closes it
// and the show goes on.
TEST_F(SaverWalkthroughTest, InADeveloperRunTheGraveAccentOpensTheConsoleThatRunsALine)
{
    ASSERT_TRUE(StartTheShow("/c --developer"));
    PushKey(SDL_SCANCODE_GRAVE, SDLK_BACKQUOTE, true);
    PushText("`");
    ASSERT_FALSE(Frame());
    PushKey(SDL_SCANCODE_GRAVE, SDLK_BACKQUOTE, false);
    ASSERT_TRUE(FramesUntil([&] { return Find("console_line") != nullptr; }, 10)) << "the key opened no console";
    ASSERT_NE(Find("console_close"), nullptr);
    EXPECT_TRUE(gGameClock->IsPaused()) << "the show runs on under the console";
    const auto output = [&] {
        const TWindow* window = Find("console_output");
        return window != nullptr ? std::string(static_cast<const TText*>(window)->GetText().CStr()) : std::string();
    };
    // A text event holds at most 31 bytes: a longer line comes in pieces, as a quick typist's does.
    const auto type = [&](const std::string& line) {
        for (size_t at = 0; at < line.size(); at += 16) {
            PushText(line.substr(at, 16).c_str());
            ASSERT_FALSE(Frame());
        }
        PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, true);
        ASSERT_FALSE(Frame());
        PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, false);
        ASSERT_FALSE(Frame());
    };
    type("=2+3");
    EXPECT_EQ(output(), "> =2+3\n5");
    type("print('mode', ScreenSaver_GetMode())");
    EXPECT_NE(output().find("\nmode 1"), std::string::npos) << output();
    type("nosuch()");
    EXPECT_NE(output().find("attempt to call global 'nosuch'"), std::string::npos) << output();

    PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, true);
    ASSERT_FALSE(Frame());
    PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, false);
    EXPECT_TRUE(FramesUntil([&] { return Find("console_line") == nullptr; }, 10)) << "Escape left it open";
    EXPECT_FALSE(gGameClock->IsPaused());
    EXPECT_NE(Find("moth"), nullptr);
}

// The well's lantern is a model item over the whole close-up: a click on it passes through to the
// items below (the close-up's picture, which takes no click) and the scene, which takes the point.
// The show keeps the screen's mouse captured, which blocks clicks on its pictures; a chapter's
// script releases it as the level begins, as here.
TEST_F(SaverWalkthroughTest, AClickOnTheWellsLanternReachesTheSceneBelowIt)
{
    ASSERT_TRUE(StartTheShow("/c"));
    RunLua("kSaverSceneSeconds = 1.5 SaverSceneTime = 0");
    const auto shown = [&](const char* name) {
        const auto* scene = dynamic_cast<const TBaseDialog*>(Find(name));
        return scene != nullptr && scene->HasFlags(TWindow::kFlagVisible) && !scene->IsOwnFadeRunning();
    };
    ASSERT_TRUE(FramesUntil([&] { return shown("wellcloseup") && !shown("village"); }, 150));
    RunLua("kSaverSceneSeconds = 100 SaverSceneTime = 0 CaptureScreenMouse(false)");
    auto* lantern = dynamic_cast<Saver::TGameItem*>(Find("welllantern"));
    ASSERT_NE(lantern, nullptr);
    ASSERT_TRUE(lantern->HasModel());
    // The window's (400, 300) is the design's (512, 384), inside the lantern's item and the picture.
    for (const char* name : {"welllantern", "welldepth"}) {
        const TRect area = Find(name)->GetGlobalRect();
        ASSERT_TRUE(area.left <= 512 && 512 < area.right && area.top <= 384 && 384 < area.bottom) << name;
    }
    ASSERT_EQ(RunLua("return tostring(PosX)"), "nil");
    PushMotion(400, 300);
    ASSERT_FALSE(Frame());
    PushButton(SDL_BUTTON_LEFT, true, 400, 300);
    ASSERT_FALSE(Frame());
    PushButton(SDL_BUTTON_LEFT, false, 400, 300);
    ASSERT_FALSE(Frame());
    EXPECT_EQ(RunLua("return PosX .. ', ' .. PosY"), "512, 384");
}

TEST_F(SaverWalkthroughTest, PreviewAndPasswordEndDuringTheStartUpBeforeAnyGameService)
{
    for (const char* commandLine : {"/p 1", "/a"}) {
        SCOPED_TRACE(commandLine);
        Saver::GetScreenSaverState() = Saver::TScreenSaverState();
        ASSERT_TRUE(Start(TGameScript(), commandLine));
        EXPECT_EQ(TSoundContoller::Existing(), nullptr);
        EXPECT_EQ(::TSettings::Instance(), nullptr);
        EXPECT_EQ(LuaType("GameWindow"), "nil");
        EXPECT_EQ(LuaType("ScreenSaver_GetMode"), "nil");
        EXPECT_TRUE(Pump()) << "the program did not end";
        Stop();
    }
}

} // namespace

TEST_F(SaverWalkthroughTest, OnTheNextRoundTheCellarsFinishedSearchPlaysAgain)
{
    WispTest::TLogCapture log;
    ASSERT_TRUE(StartTheShow("/c"));
    RunLua("kSaverSceneSeconds = 12 SaverSceneTime = 0");
    const auto shown = [&](const char* name) {
        const TWindow* window = Find(name);
        return window != nullptr && window->HasFlags(TWindow::kFlagVisible);
    };
    const char* kFound = "local found = 0 "
                         "for _, name in ipairs(CellarObjectNames) do "
                         "  if IsItemState(name, itIspyEliminate) then found = found + 1 end "
                         "end "
                         "return found";
    const char* kListedInSight = "local listed = 0 "
                                 "for _, name in ipairs(CellarObjectNames) do "
                                 "  if Ispy_IsItemInList('Cellar', name) and IsItemState(name, itAvailable) then "
                                 "    listed = listed + 1 "
                                 "  end "
                                 "end "
                                 "return listed";
    // The first visit's search runs to its end.
    ASSERT_TRUE(FramesUntil([&] { return shown("cellarroom"); }, 2000));
    const auto* search = dynamic_cast<const TISpyWindow*>(Find("Cellar"));
    ASSERT_NE(search, nullptr);
    const int32_t listed = search->GetListCount();
    ASSERT_GT(listed, 0);
    ASSERT_TRUE(FramesUntil([&] { return std::stoi(RunLua(kFound)) >= listed; }, 2000)) << RunLua(kFound);

    // Round the square and the well, back in the cellar: the search stands ready again, each listed
    // item in its place under its own name, and the show finds them anew.
    for (const char* next : {"chest", "village", "wellcloseup", "cellarroom"}) {
        SCOPED_TRACE(next);
        ASSERT_TRUE(FramesUntil([&] { return shown(next); }, 2000));
    }
    search = dynamic_cast<const TISpyWindow*>(Find("Cellar"));
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->GetFoundCount(), 0);
    EXPECT_GE(search->GetListCount(), listed);
    EXPECT_EQ(RunLua(kFound), "0");
    EXPECT_EQ(RunLua(kListedInSight), std::to_string(search->GetListCount()));
    for (int32_t position = 0; position < search->GetListCount(); ++position) {
        const TGameItem* item = search->GetListed(position);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->GetName().Find("_removed"), -1) << item->GetName().CStr();
    }
    EXPECT_TRUE(FramesUntil([&] { return std::stoi(RunLua(kFound)) >= 2; }, 400));
    EXPECT_EQ(log.Matching("_removed"), std::vector<std::string>());
}
