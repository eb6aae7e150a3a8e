// The walkthrough's front end: the intro, the first start and the player choice, the menu and
// its pages (options, credits, more games, achievements), the display modes, the pause and the
// leave question.
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <lua.hpp>

#include "core/app/tapplication.h"
#include "core/app/tgamehooks.h"
#include "core/app/tplatformimpl.h"
#include "core/foundation/telapsedtime.h"
#include "core/foundation/tpath.h"
#include "core/foundation/tsettings.h"
#include "core/gui/tbutton.h"
#include "core/gui/tfreetypefont.h"
#include "core/gui/timage.h"
#include "core/gui/tslider.h"
#include "core/gui/ttext.h"
#include "core/gui/ttextgraphic.h"
#include "core/gui/ttextedit.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowscript.h"
#include "core/media/tsoundinstance.h"
#include "core/media/tsoundmanager.h"
#include "core/render/tdx9view.h"
#include "core/render/timagecodecs.h"
#include "core/render/tproxytexture.h"
#include "core/script/luacompiledahead.h"
#include "game/app/gamemain.h"
#include "game/core/gamescenes.h"
#include "game/ui/tsettings.h"
#include "game/core/tgame.h"
#include "game/base/tgametimer.h"
#include "game/core/windowtreesave.h"
#include "game/minigames/tgamejoinpieces.h"
#include "game/minigames/tphysicsfield.h"
#include "game/minigames/twater.h"
#include "game/minigames/twindow3d.h"
#include "game/scene/tbasedialog.h"
#include "game/scene/tgameinventory.h"
#include "game/scene/tgameitem.h"
#include "game/scene/tgameitemex.h"
#include "game/scene/tispywindow.h"
#include "game/tools/tsplineeditor.h"
#include "game/tools/twindow3deditor.h"
#include "game/ui/texwidgets.h"
#include "platform/win32/win32_shell.h"
#include "game/ui/tcredits.h"
#include "game/scene/tfxemitter.h"
#include "game/scene/tfxsprite.h"
#include "game/ui/tgamepause.h"
#include "game/ui/tgameitem3d.h"
#include "game/ui/tlockscreen.h"
#include "game/ui/tsoundcontoller.h"
#include "game/ui/ttasklistwindow.h"
#include "game/ui/ttheoramoviewindow.h"
#include "game/base/twindowrgba.h"
#include "tests/support/appsupport.h"
#include "tests/support/clocksupport.h"
#include "tests/support/filesupport.h"
#include "tests/support/logsupport.h"

#include "tests/support/walkthroughsupport.h"

using namespace LF50;
using namespace WispTest;

// After New game the menu stays on screen while the square loads, and a key pressed meanwhile does
// nothing; then the square fades in complete. Input comes when the player gives it, not when the
// loader is done.
TEST_F(WalkthroughTest, NewGameKeepsTheMenuOnScreenWhileTheSquareLoadsAndDropsKeysMeanwhile)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    mWaitOutHolds = false;
    // The player clicks once the menu shows: its own switch has let go of the frame.
    ASSERT_TRUE(FramesUntil([] { return !TWindowManager::Instance()->IsHoldingFrame(); }, 50));
    Frame();
    std::vector<uint32_t> menu;
    for (const TProbe& probe : kSquareProbes)
        menu.push_back(BackBufferPixel(probe.mX, probe.mY));
    EXPECT_FALSE(ShowsColour(kLitWindow.mX, kLitWindow.mY, kLitWindow.mColour)) << "the square before New game";

    // Escape, pressed right after the click, would open the pause over the square.
    const TPoint button = CentreOf("menu_new_game");
    PushButton(SDL_BUTTON_LEFT, true, button.x, button.y);
    Frame();
    PushButton(SDL_BUTTON_LEFT, false, button.x, button.y);
    PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, true);
    Frame();
    ASSERT_NE(GetGame(), nullptr) << "New game opened no game window";
    // (A quick loader ends the hold within the switch's own frame.)
    PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, false);
    int held = 0;
    for (; held < 50 && TWindowManager::Instance()->IsHoldingFrame(); ++held) {
        for (size_t i = 0; i < menu.size(); ++i)
            EXPECT_EQ(BackBufferPixel(kSquareProbes[i].mX, kSquareProbes[i].mY), menu[i]) << "held frame " << held;
        Frame();
    }
    EXPECT_LT(held, 50) << "the hold never ends";

    // Then the square fades in whole (a fade started during the hold begins after it), and the
    // key acted on nothing.
    ASSERT_TRUE(FramesUntil([&] { return AsBaseDialog(Find("village"))->GetAlpha() >= 1.0f; }, 30));
    for (const TProbe& probe : kSquareProbes)
        EXPECT_TRUE(ShowsColour(probe.mX, probe.mY, probe.mColour));
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_EQ(Find("pause_resume"), nullptr) << "the key pressed during the hold opened the pause";
    EXPECT_NE(GetGame(), nullptr);
}

namespace {

// The chapter's first script, which the menu compiles ahead.
constexpr const char* kChapterScriptAhead = "scripts/levels/lanternnight/level.lua";

bool ChapterScriptCompiledAhead()
{
    TWindowScript* script = TWindowManager::Instance()->GetScript();
    return script != nullptr && LuaIsCompiledAhead(script->GetLuaState(), kChapterScriptAhead);
}

} // namespace

// The menu prepares the chapter only once it is on screen: the frames that build and first show
// it neither read the square's pictures ahead nor compile the chapter's scripts, which then come
// a step at a time with the glyphs of the chapter's fonts; New game takes the compiled scripts
// and lets go of the rest, and the square shows without drawing a glyph for the first time.
TEST_F(WalkthroughTest, TheMenuPreparesTheChapterOnlyOnceItIsOnScreen)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(TheMenuPreparesOnlyOnceShown());

    const uint64_t glyphsBefore = TFreeTypeFont::GetRenderCount();
    ASSERT_TRUE(NewGame());
    EXPECT_FALSE(ChapterScriptCompiledAhead()) << "the chapter's script was compiled again or kept";
    ASSERT_TRUE(FramesUntil([&] { return AsBaseDialog(Find("village"))->GetAlpha() >= 1.0f; }, 100));
    for (const TProbe& probe : kSquareProbes)
        EXPECT_TRUE(ShowsColour(probe.mX, probe.mY, probe.mColour));
    EXPECT_EQ(TFreeTypeFont::GetRenderCount(), glyphsBefore) << "the square drew glyphs the menu did not";
}

// The intro movie plays to its end with its sound solo (paused meanwhile by the pause dialog that
// Escape opens), then the first menu comes with the menu's music; New game morphs it into the
// square's set (its music and the wind), and the way down to the cellar into the cellar's.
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
    ASSERT_TRUE(FramesUntil([&] { return Find("pause_resume") != nullptr; }, 10)) << "no pause dialog";
    EXPECT_EQ(Find("pause_save_menu"), nullptr) << "no game to save before the menu";
    EXPECT_TRUE(introSound->IsUserPaused());
    for (int i = 0; i < 300; ++i)
        Frame();
    EXPECT_NE(Find("intro"), nullptr) << "the paused intro ended";
    Click(Find("pause_resume"));
    ASSERT_TRUE(FramesUntil([&] { return Find("pause_resume") == nullptr; }, 10)) << "the dialog stays";
    EXPECT_FALSE(introSound->IsUserPaused());

    // Played to its end, it gives way to the menu and its music, and the groups are back. Every
    // frame on the way shows the movie or what follows it, never an empty black one.
    const TRect middle(448, 320, 576, 448);
    int blackFrames = 0;
    ASSERT_TRUE(FramesUntil([&] {
        const std::vector<uint32_t> shown = Pixels(middle);
        blackFrames += std::all_of(shown.begin(), shown.end(), [](uint32_t pixel) { return pixel == 0; }) ? 1 : 0;
        return Find("menu_new_game") != nullptr || Find("newname") != nullptr;
    })) << "no first menu";
    EXPECT_EQ(blackFrames, 0) << "black frames between the intro and the menu";
    ASSERT_TRUE(FramesUntilTheMenu()) << "no first menu";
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

    // Down to the cellar: the cellar's music fades in, the square's music and wind fade out.
    ASSERT_TRUE(LightTheLantern());
    ASSERT_TRUE(DownTheOpenedCellarDoor());
    ASSERT_NE(music("cellar"), nullptr) << "the way down did not morph the set";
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

    EXPECT_TRUE(CloseAndEnd());
}

// A first start: the player Ada is made in the player choice and welcomed by the main menu; her
// options are stored by the options dialog; a second player starts afresh, with no saved progress
// and only his own name.
TEST_F(WalkthroughTest, APlayerIsWelcomedKeepsHerOptionsAndASecondPlayerStartsAfresh)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    EXPECT_EQ(RunLua("return GetNumUsers()"), "1");
    TWindow* welcome = Find("welcome");
    ASSERT_NE(welcome, nullptr);
    ASSERT_TRUE(welcome->IsKindOf(TText::GetClassId()));
    EXPECT_NE(std::string(static_cast<TText*>(welcome)->GetText().CStr()).find("Ada"), std::string::npos)
        << static_cast<TText*>(welcome)->GetText().CStr();
    EXPECT_FALSE(Find("menu_continue")->HasFlags(TWindow::kFlagVisible)) << "nothing saved yet";

    Click(Find("menu_options"));
    ASSERT_TRUE(FramesUntil([&] { return Find("options") != nullptr; })) << "no options dialog";
    auto* effects = static_cast<TSlider*>(Find("sfxlevelslider"));
    ASSERT_NE(effects, nullptr);
    EXPECT_FLOAT_EQ(effects->GetValue(), 0.5f);
    // A press on the rail three tenths along its travel brings the knob there.
    const TRect rail = effects->GetGlobalRect();
    const TRect thumb = effects->GetThumb()->GetGlobalRect();
    const int travel = rail.GetWidth() - thumb.GetWidth();
    PressAt(rail.left + thumb.GetWidth() / 2 + travel * 3 / 10, (rail.top + rail.bottom) / 2);
    EXPECT_NEAR(effects->GetValue(), 0.3f, 0.01f);
    const float chosen = effects->GetValue();
    Click(Find("mutebox"));
    Click(Find("options_ok"));
    ASSERT_TRUE(FramesUntil([&] { return Find("options") == nullptr; })) << "the options stay";
    EXPECT_EQ(RunLua("return GetPropertyInt('soundlevel')"), std::to_string(static_cast<int>(chosen * 1000.0f)));
    EXPECT_EQ(RunLua("return GetPropertyInt('soundoff')"), "1");

    Click(Find("changeplayer"));
    ASSERT_TRUE(FramesUntil([&] { return Find("newname") != nullptr; })) << "no player choice";
    ASSERT_TRUE(Find("button0")->HasFlags(TWindow::kFlagVisible));
    EXPECT_FALSE(Find("button1")->HasFlags(TWindow::kFlagVisible));
    ASSERT_TRUE(CreatePlayer("Bram"));
    EXPECT_EQ(RunLua("return GetNumUsers()"), "2");
    EXPECT_EQ(RunLua("return GetPropertyStr('name')"), "Bram");
    EXPECT_EQ(RunLua("return tostring(IsGameProgressSaved(false))"), "false");
    EXPECT_NE(std::string(static_cast<TText*>(Find("welcome"))->GetText().CStr()).find("Bram"), std::string::npos);
}

// --- The options, the credits and the cross-sell page ---


namespace {

// Pixels of the lantern gold that the options' check tick and slider knob are drawn in.
int CountLanternGold(const std::vector<uint32_t>& pixels)
{
    return static_cast<int>(std::count_if(pixels.begin(), pixels.end(), [](uint32_t pixel) {
        return (pixel >> 16 & 0xFF) > 200 && (pixel >> 8 & 0xFF) > 150 && (pixel & 0xFF) < 160;
    }));
}

// The inside of a check box, its gold frame left out: lantern gold only when the tick is there.
TRect CheckInside(TWindow* toggle)
{
    const TRect rect = toggle->GetGlobalRect();
    return TRect(rect.left + 6, rect.top + 6, rect.left + 22, rect.top + 22);
}

// The band of a slider above its rail, where only the knob is drawn.
TRect AboveTheRail(const TRect& slider)
{
    return TRect(slider.left, slider.top + 3, slider.right, slider.top + 7);
}

// The mean column of the gold in a band of the back buffer.
double GoldColumn(const TRect& rect, const std::vector<uint32_t>& pixels)
{
    double sum = 0.0;
    int count = 0;
    const int width = rect.right - rect.left;
    for (size_t i = 0; i < pixels.size(); ++i) {
        if (CountLanternGold({pixels[i]}) == 1) {
            sum += static_cast<double>(rect.left + static_cast<int>(i) % width);
            ++count;
        }
    }
    return count > 0 ? sum / count : -1.0;
}

} // namespace

// The options from the menu: dragging the effects knob moves it and sets the level, a click on
// the mute box ticks it, Done keeps both, and a new start of the program shows them again.
TEST_F(WalkthroughTest, TheOptionsKnobAndCheckBoxesMoveVisiblyAndStayAfterARestart)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    Click(Find("menu_options"));
    ASSERT_TRUE(FramesUntil([&] { return Find("options") != nullptr; })) << "no options dialog";
    auto* effects = dynamic_cast<TSlider*>(Find("sfxlevelslider"));
    ASSERT_NE(effects, nullptr);
    EXPECT_FLOAT_EQ(effects->GetValue(), 0.5f);
    Frame();
    const TRect rail = effects->GetGlobalRect();
    const TRect band = AboveTheRail(rail);
    const std::vector<uint32_t> before = Pixels(rail);
    const double knobBefore = GoldColumn(band, Pixels(band));
    EXPECT_NEAR(knobBefore, (rail.left + rail.right) / 2.0, 2.0) << "no knob drawn in the middle of the rail";

    const TRect thumb = effects->GetThumb()->GetGlobalRect();
    const int x = (thumb.left + thumb.right) / 2;
    const int y = (thumb.top + thumb.bottom) / 2;
    PushMotion(x, y);
    Frame();
    PushButton(SDL_BUTTON_LEFT, true, x, y);
    Frame();
    PushMotion(x + 30, y);
    Frame();
    PushMotion(x + 60, y);
    Frame();
    PushButton(SDL_BUTTON_LEFT, false, x + 60, y);
    Frame();
    const float level = 0.5f + 60.0f / static_cast<float>(rail.right - rail.left - thumb.right + thumb.left);
    EXPECT_NEAR(effects->GetValue(), level, 0.01f);
    EXPECT_NEAR(TSoundManager::Instance()->GetOwnGroupVolume(0), effects->GetValue(), 0.001f);
    PushMotion(900, 700);
    Frame();
    const std::vector<uint32_t> after = Pixels(rail);
    EXPECT_NE(after, before);
    EXPECT_NEAR(GoldColumn(band, Pixels(band)) - knobBefore, 60.0, 2.0) << "the knob's picture did not follow";

    TWindow* mute = Find("mutebox");
    ASSERT_NE(mute, nullptr);
    EXPECT_EQ(CountLanternGold(Pixels(CheckInside(mute))), 0) << "ticked before the click";
    Click(mute);
    PushMotion(900, 700);
    Frame();
    EXPECT_GT(CountLanternGold(Pixels(CheckInside(mute))), 20) << "no tick after the click";
    EXPECT_EQ(RunLua("return GetPropertyInt('soundoff')"), "1");

    const float chosen = effects->GetValue();
    Click(Find("options_ok"));
    ASSERT_TRUE(FramesUntil([&] { return Find("options") == nullptr; })) << "Done left the options open";
    EXPECT_EQ(RunLua("return GetPropertyInt('soundlevel')"), std::to_string(static_cast<int>(chosen * 1000.0f)));

    EndTheProgram();
    ASSERT_TRUE(StartToTheMenu(display));
    Click(Find("menu_options"));
    ASSERT_TRUE(FramesUntil([&] { return Find("options") != nullptr; })) << "no options dialog";
    Frame();
    EXPECT_NEAR(static_cast<TSlider*>(Find("sfxlevelslider"))->GetValue(), level, 0.01f);
    EXPECT_NEAR(GoldColumn(band, Pixels(band)) - knobBefore, 60.0, 2.0) << "the knob is not where it was left";
    EXPECT_GT(CountLanternGold(Pixels(CheckInside(Find("mutebox")))), 20) << "the mute box is not ticked";
}

// Each page of the menu closes by its own button, which has a picture, and by Escape; Escape in
// the options is their Cancel and puts the stored level back.
TEST_F(WalkthroughTest, TheOptionsCreditsAndMoreGamesCloseByTheirButtonAndByEscape)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    const struct {
        const char* mOpen;
        const char* mPage;
        const char* mClose;
    } pages[] = {{"menu_options", "options", "options_cancel"},
                 {"menu_credits", "credits", "creditsclose"},
                 {"menu_more_games", "xsell", "xsellclose"}};
    for (const auto& page : pages) {
        SCOPED_TRACE(page.mPage);
        for (const bool escape : {false, true}) {
            Click(Find(page.mOpen));
            ASSERT_TRUE(FramesUntil([&] { return Find(page.mPage) != nullptr; })) << "the page did not open";
            Frame();
            TWindow* close = Find(page.mClose);
            ASSERT_NE(close, nullptr);
            ASSERT_TRUE(close->HasFlags(TWindow::kFlagVisible));
            // The pill picture: most of the button's pixels are lit.
            const std::vector<uint32_t> pill = Pixels(close->GetGlobalRect());
            const auto lit = std::count_if(pill.begin(), pill.end(), [](uint32_t p) { return (p >> 8 & 0xFF) > 60; });
            EXPECT_GT(lit * 2, static_cast<long>(pill.size())) << "the close button has no picture";
            if (escape) {
                PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, true);
                Frame();
                PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, false);
            } else {
                Click(close);
            }
            EXPECT_TRUE(FramesUntil([&] { return Find(page.mPage) == nullptr; }, 20)) << "it stays open";
            ASSERT_NE(Find("menu_new_game"), nullptr);
        }
    }

    // A level moved and then escaped from goes back to the stored one.
    Click(Find("menu_options"));
    ASSERT_TRUE(FramesUntil([&] { return Find("options") != nullptr; }));
    TWindow* music = Find("musiclevelslider");
    const TRect rail = music->GetGlobalRect();
    PressAt(rail.right - 4, (rail.top + rail.bottom) / 2);
    EXPECT_FLOAT_EQ(static_cast<TSlider*>(music)->GetValue(), 1.0f);
    PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, true);
    Frame();
    PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, false);
    ASSERT_TRUE(FramesUntil([&] { return Find("options") == nullptr; }, 20));
    EXPECT_EQ(RunLua("return GetPropertyInt('musiclevel')"), "500");
    EXPECT_NEAR(TSoundManager::Instance()->GetOwnGroupVolume(1), 0.5f, 0.001f);
}

namespace {

// The view's pixel that shows a design point: full screen scales the picture, between the
// letterbox bars when they are on.
TPoint ViewPointOf(int x, int y)
{
    int32_t designWidth = 0, designHeight = 0, offsetX = 0, offsetY = 0, viewWidth = 0, viewHeight = 0;
    GetPlatformState()->GetDesignSize(designWidth, designHeight);
    GetPlatformState()->GetLetterboxOffset(offsetX, offsetY);
    TDx9View::Instance()->GetSize(viewWidth, viewHeight);
    return TPoint((x + offsetX) * viewWidth / designWidth, (y + offsetY) * viewHeight / designHeight);
}

TRect ViewRectOf(const TRect& rect)
{
    const TPoint a = ViewPointOf(rect.left, rect.top);
    const TPoint b = ViewPointOf(rect.right, rect.bottom);
    return TRect(a.x, a.y, b.x, b.y);
}

} // namespace

// A first start on a desktop larger than the design opens a window of the design size. Full
// screen, chosen in the options, shows the design's shape between bars; with the letterbox off
// it fills the screen; and back in a window the check box shows it each time.
TEST_F(WalkthroughTest, AFirstStartOnALargeDesktopOpensAWindowAndFullScreenKeepsTheShape)
{
    SetScreen(1280, 1024, 1280, 1024);
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    const auto viewSize = [] {
        int32_t width = 0, height = 0;
        TDx9View::Instance()->GetSize(width, height);
        return std::pair(width, height);
    };
    EXPECT_FALSE(mApp->IsFullScreen());
    EXPECT_EQ(viewSize(), std::pair(1024, 768));
    RECT client{};
    GetClientRect(mApp->GetWindow(), &client);
    EXPECT_EQ(client.right - client.left, 1024);
    EXPECT_EQ(client.bottom - client.top, 768);

    Click(Find("menu_options"));
    ASSERT_TRUE(FramesUntil([&] { return Find("options") != nullptr; })) << "no options dialog";
    Frame();
    TWindow* fullScreen = Find("fullscreen");
    TWindow* letterbox = Find("letterbox");
    ASSERT_NE(fullScreen, nullptr);
    ASSERT_NE(letterbox, nullptr);
    EXPECT_EQ(CountLanternGold(Pixels(CheckInside(fullScreen))), 0);
    EXPECT_FALSE(letterbox->HasFlags(TWindow::kFlagVisible));

    const auto clickOnView = [&](TWindow* window) {
        const TRect rect = ViewRectOf(window->GetGlobalRect());
        const int x = (rect.left + rect.right) / 2;
        const int y = (rect.top + rect.bottom) / 2;
        PushMotion(x, y);
        Frame();
        PushButton(SDL_BUTTON_LEFT, true, x, y);
        Frame();
        PushButton(SDL_BUTTON_LEFT, false, x, y);
        Frame();
        PushMotion(2, 2);
        Frame();
    };
    // The options panel's gold rim, top and bottom, in the view column of its middle: 494 design
    // rows apart. Only the rows of the panel's own window are looked at: the menu behind it has
    // gold of its own.
    const auto rimRows = [&] {
        const TPoint middle = ViewPointOf(512, 0);
        const TRect panel = ViewRectOf(Find("options")->GetGlobalRect());
        const int top = std::max(0, panel.top - 2);
        const std::vector<uint32_t> column = Pixels(TRect(middle.x, top, middle.x + 1, panel.bottom + 2));
        std::vector<int> gold;
        for (size_t y = 0; y < column.size(); ++y) {
            const uint32_t p = column[y];
            if ((p >> 16 & 0xFF) > 150 && (p >> 8 & 0xFF) > 100 && (p & 0xFF) < 130)
                gold.push_back(static_cast<int>(y));
        }
        return gold.empty() ? 0 : gold.back() - gold.front();
    };
    EXPECT_NEAR(rimRows(), 494, 3);

    clickOnView(fullScreen);
    EXPECT_TRUE(mApp->IsFullScreen());
    EXPECT_EQ(viewSize(), std::pair(1280, 1024));
    EXPECT_GT(CountLanternGold(Pixels(ViewRectOf(CheckInside(fullScreen)))), 20) << "full screen is not ticked";
    EXPECT_TRUE(letterbox->HasFlags(TWindow::kFlagVisible));
    EXPECT_GT(CountLanternGold(Pixels(ViewRectOf(CheckInside(letterbox)))), 20) << "the letterbox is not ticked";
    // One scale both ways (1.25), with bars of 31 rows above and below.
    EXPECT_NEAR(rimRows(), 494 * 1.25, 4);
    const std::vector<uint32_t> bar = Pixels(TRect(0, 0, 1280, 30));
    EXPECT_EQ(std::count(bar.begin(), bar.end(), 0u), static_cast<long>(bar.size())) << "no bar above";

    clickOnView(letterbox);
    EXPECT_EQ(CountLanternGold(Pixels(ViewRectOf(CheckInside(letterbox)))), 0);
    EXPECT_NEAR(rimRows(), 494 * 1024 / 768.0, 4) << "without the letterbox the picture fills the screen";
    clickOnView(letterbox);
    EXPECT_NEAR(rimRows(), 494 * 1.25, 4);

    clickOnView(fullScreen);
    EXPECT_FALSE(mApp->IsFullScreen());
    EXPECT_EQ(viewSize(), std::pair(1024, 768));
    EXPECT_EQ(CountLanternGold(Pixels(CheckInside(fullScreen))), 0) << "still ticked in a window";
    EXPECT_FALSE(letterbox->HasFlags(TWindow::kFlagVisible));
    EXPECT_EQ(RunLua("return tostring(IsFullScreen())"), "false");
}

// The pause in play: Escape and the HUD's menu button open the pause dialog, which holds the
// game's time, the moth on its path and the square's music until Resume, by its button or by
// Escape; from then the play goes on where it stood.
TEST_F(WalkthroughTest, EscapeAndTheMenuButtonHoldThePlayUntilResume)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(NewGame());
    const auto villageMusic = []() -> std::shared_ptr<TSoundInstance> {
        for (const auto& entry : TSoundContoller::Instance().GetMusics())
            if (entry.mName == TString("village"))
                return entry.mInstance;
        return nullptr;
    };
    ASSERT_TRUE(FramesUntil([&] { return villageMusic() != nullptr; }, 50));
    const std::shared_ptr<TSoundInstance> music = villageMusic();
    TGameItemEx* moth = AsGameItemEx(Find("moth"));
    ASSERT_NE(moth, nullptr);
    for (int i = 0; i < 10; ++i)
        Frame();

    const struct {
        const char* mName;
        std::function<void()> mOpen;
        std::function<void()> mResume;
    } ways[] = {
        {"Escape, then Resume", [&] { PressEscape(); }, [&] { Click(Find("pause_resume")); }},
        {"the menu button, then Escape", [&] { Click(Find("menu_button")); }, [&] { PressEscape(); }},
    };
    ASSERT_NE(Find("menu_button"), nullptr) << "no menu button on the HUD";
    for (const auto& way : ways) {
        SCOPED_TRACE(way.mName);
        way.mOpen();
        ASSERT_TRUE(FramesUntil([&] { return Find("pause_resume") != nullptr; }, 10)) << "no pause dialog";
        EXPECT_NE(Find("pause_title"), nullptr);
        EXPECT_NE(Find("pause_options"), nullptr);
        EXPECT_NE(Find("pause_save_menu"), nullptr);
        EXPECT_NE(Find("pause_leave"), nullptr);
        const double paused = LuaNumber("GameTotalTime");
        const float mothAt = moth->GetSplineTime();
        for (int i = 0; i < 250; ++i)
            Frame();
        EXPECT_EQ(LuaNumber("GameTotalTime"), paused) << "the game's time went on under the pause";
        EXPECT_EQ(moth->GetSplineTime(), mothAt) << "the moth flew on under the pause";
        EXPECT_TRUE(music->IsUserPaused());

        way.mResume();
        ASSERT_TRUE(FramesUntil([&] { return Find("pause_resume") == nullptr; }, 10)) << "the dialog stays";
        EXPECT_FALSE(music->IsUserPaused());
        const double resumed = LuaNumber("GameTotalTime");
        EXPECT_NEAR(resumed - paused, 0.0, 0.1) << "the time of the pause was counted";
        for (int i = 0; i < 50; ++i)
            Frame();
        EXPECT_NEAR(LuaNumber("GameTotalTime") - resumed, 1.0, 0.021);
        EXPECT_GT(moth->GetSplineTime(), mothAt) << "the moth stays after the pause";
    }
}

// From the pause the options open over it and close again; "Save and return to menu" closes the
// pause and brings the player to the main menu, from where a new game starts and runs.
TEST_F(WalkthroughTest, ThePauseOpensTheOptionsAndReturnsToTheMenuForANewStart)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(NewGame());
    for (int i = 0; i < 10; ++i)
        Frame();
    ASSERT_NE(Find("menu_button"), nullptr) << "no menu button on the HUD";
    Click(Find("menu_button"));
    ASSERT_TRUE(FramesUntil([&] { return Find("pause_options") != nullptr; }, 10)) << "no pause dialog";
    const double paused = LuaNumber("GameTotalTime");

    Click(Find("pause_options"));
    ASSERT_TRUE(FramesUntil([&] { return Find("options_ok") != nullptr; }, 10)) << "no options";
    for (int i = 0; i < 50; ++i)
        Frame();
    Click(Find("options_ok"));
    ASSERT_TRUE(FramesUntil([&] { return Find("options_ok") == nullptr; }, 10)) << "the options stay";
    EXPECT_NE(Find("pause_resume"), nullptr) << "the pause closed with the options";
    EXPECT_EQ(LuaNumber("GameTotalTime"), paused) << "the game's time went on under the options";

    Click(Find("pause_save_menu"));
    ASSERT_TRUE(FramesUntil([&] { return Find("menu_new_game") != nullptr; }, 50)) << "no main menu";
    EXPECT_EQ(GetGame(), nullptr);
    EXPECT_EQ(Find("pause_resume"), nullptr);
    EXPECT_FALSE(IsGameHeldByPause());

    ASSERT_TRUE(NewGame());
    Frame();
    EXPECT_EQ(TaskStack(), (std::vector<std::string>{"taskwindow_lantern@0", "taskwindow_cellar@28"}))
        << "the new game gives no tasks";
    EXPECT_LT(LuaNumber("GameTotalTime"), 0.1) << "the new game goes on with the old one's time";
    const double begun = LuaNumber("GameTotalTime");
    for (int i = 0; i < 50; ++i)
        Frame();
    EXPECT_NEAR(LuaNumber("GameTotalTime") - begun, 1.0, 0.021);
    // The new game pauses as the first did.
    PressEscape();
    EXPECT_TRUE(FramesUntil([&] { return Find("pause_resume") != nullptr; }, 10)) << "no pause in the new game";
}

// Options opened from the pause leave the game's tips alone: the dialog shows no empty tip box
// over its title, and once it and the pause are closed the items name themselves again.
TEST_F(WalkthroughTest, TheItemsTipsComeBackAfterTheOptionsFromThePause)
{
    TGameScript display;
    ASSERT_TRUE(ToTheOpenSquare(display));
    TWindow* tip = Find("GameField")->FindByName("Tip");
    ASSERT_NE(tip, nullptr) << "the game window has no tip";
    const auto tipOver = [&](const char* item) {
        const TPoint centre = CentreOf(item);
        PushMotion(centre.x, centre.y);
        Frame();
        Frame();
        const std::string shown = tip->HasFlags(TWindow::kFlagVisible)
                                      ? std::string(static_cast<TText*>(tip)->GetText().CStr())
                                      : std::string("a hidden tip");
        PushMotion(600, 150);
        Frame();
        Frame();
        return shown;
    };
    const std::pair<const char*, const char*> items[] = {
        {"oilcan", "Oil can"}, {"lantern", "Unlit lantern"}, {"cellardoor", "The cellar door"}};
    for (const auto& [item, name] : items)
        EXPECT_EQ(tipOver(item), name) << item << " before the options";

    Click(Find("menu_button"));
    ASSERT_TRUE(FramesUntil([&] { return Find("pause_options") != nullptr; }, 10)) << "no pause dialog";
    Click(Find("pause_options"));
    ASSERT_TRUE(FramesUntil([&] { return Find("options") != nullptr; }, 10)) << "no options";
    Frame();
    TWindow* ownTip = Find("options")->FindByName("Tip");
    ASSERT_NE(ownTip, nullptr);
    EXPECT_FALSE(ownTip->HasFlags(TWindow::kFlagVisible)) << "an empty tip box over the options' title";
    Click(Find("options_cancel"));
    ASSERT_TRUE(FramesUntil([&] { return Find("options") == nullptr; }, 20)) << "the options stay";
    Click(Find("pause_resume"));
    ASSERT_TRUE(FramesUntil([&] { return Find("pause_resume") == nullptr; }, 20)) << "the pause stays";

    for (const auto& [item, name] : items)
        EXPECT_EQ(tipOver(item), name) << item << " after the options";
}

// The first start: the player choice opens with its name box drawn and the keys in it, so a name
// typed at once is taken and Enter confirms it; the names are listed as typed; Escape leads back
// to the menu once a player exists.
TEST_F(WalkthroughTest, TheFirstStartTakesANameTypedAtOnceAndEscapeLeadsBack)
{
    TGameScript display;
    ASSERT_TRUE(Start(display));
    mClock = std::make_unique<TManualClock>(GetElapsedTime());
    Send(WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0));
    ASSERT_TRUE(FramesUntil([&] { return Find("newname") != nullptr; }, 1000)) << "no player choice";
    EXPECT_FALSE(Shown("choose_back")) << "no player to go back with";

    // The field's brass edge and its dark inside, where no letter is.
    ASSERT_NE(Find("newname_field"), nullptr) << "no name box";
    const TRect field = Find("newname_field")->GetGlobalRect();
    const int middle = (field.top + field.bottom) / 2;
    ASSERT_TRUE(FramesUntil([&] { return ShowsColour(field.left + 1, middle, 0xFFCC9E52, 24); }, 100))
        << ShowsColour(field.left + 1, middle, 0xFFCC9E52, 24).message();
    EXPECT_TRUE(ShowsColour(field.left + 8, middle, 0xFF050812, 8));

    // Escape without a player stays in the choice.
    PressKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    ASSERT_NE(Find("newname"), nullptr);
    for (const char* c = "Ada"; *c != '\0'; ++c) {
        Send(WM_CHAR, static_cast<WPARAM>(*c));
        Frame();
    }
    EXPECT_EQ(std::string(static_cast<TTextEdit*>(Find("newname"))->GetText().CStr()), "Ada")
        << "the keys did not reach the name box";
    PressKey(SDL_SCANCODE_RETURN, SDLK_RETURN);
    ASSERT_TRUE(FramesUntil([&] { return Find("menu_new_game") != nullptr; })) << "Enter did not confirm";
    EXPECT_EQ(RunLua("return GetPropertyStr('name')"), "Ada");

    Click(Find("changeplayer"));
    ASSERT_TRUE(FramesUntil([&] { return Find("newname") != nullptr; })) << "no player choice";
    EXPECT_EQ(LabelOf("button0"), "Ada");
    EXPECT_TRUE(Shown("choose_back"));
    EXPECT_EQ(TWindowManager::Instance()->GetFocus(), Find("newname")) << "the choice opened from the menu";
    PressKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    ASSERT_TRUE(FramesUntil([&] { return Find("menu_new_game") != nullptr; })) << "Escape did not lead back";
    EXPECT_EQ(Find("newname"), nullptr);
    EXPECT_EQ(RunLua("return GetNumUsers()"), "1");
}

// A player is deleted from the choice only after the question is answered yes; Escape answers no.
// Without players the choice stands alone and takes a new name.
TEST_F(WalkthroughTest, APlayerIsDeletedOnlyWhenTheQuestionIsAnsweredYes)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    Click(Find("changeplayer"));
    ASSERT_TRUE(FramesUntil([&] { return Find("newname") != nullptr; }));
    ASSERT_TRUE(CreatePlayer("Bram"));
    Click(Find("changeplayer"));
    ASSERT_TRUE(FramesUntil([&] { return Find("newname") != nullptr; }));
    ASSERT_EQ(LabelOf("button1"), "Bram");

    Click(Find("delete0"));
    ASSERT_TRUE(FramesUntil([&] { return Find("ask_no") != nullptr; }, 20)) << "no question";
    EXPECT_NE(LabelOf("ask_question").find("Ada"), std::string::npos) << LabelOf("ask_question");
    PressKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    ASSERT_TRUE(FramesUntil([&] { return Find("ask_no") == nullptr; }, 20)) << "Escape left the question open";
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_EQ(RunLua("return GetNumUsers()"), "2");

    Click(Find("delete0"));
    ASSERT_TRUE(FramesUntil([&] { return Find("ask_yes") != nullptr; }, 20));
    Click(Find("ask_yes"));
    ASSERT_TRUE(FramesUntil([&] { return RunLua("return GetNumUsers()") == "1"; }, 20)) << "Ada stays";
    EXPECT_EQ(LabelOf("button0"), "Bram");
    EXPECT_FALSE(Shown("button1"));

    Click(Find("delete0"));
    ASSERT_TRUE(FramesUntil([&] { return Find("ask_yes") != nullptr; }, 20));
    Click(Find("ask_yes"));
    ASSERT_TRUE(FramesUntil([&] { return RunLua("return GetNumUsers()") == "0"; }, 20)) << "Bram stays";
    EXPECT_FALSE(Shown("button0"));
    EXPECT_FALSE(Shown("choose_back"));
    ASSERT_TRUE(CreatePlayer("Cleo"));
    EXPECT_EQ(RunLua("return GetPropertyStr('name')"), "Cleo");
}

// The menu over its backdrop: a tip shows while the pointer is over Options, and the achievements
// dialog lists the chapter's achievements and closes by its button and by Escape.
TEST_F(WalkthroughTest, TheMenuShowsItsBackdropATipAndTheAchievements)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    // The moon of the backdrop, beside the title.
    ASSERT_TRUE(FramesUntil([&] { return ShowsColour(860, 130, 0xFFF7F2D6, 8); }, 100))
        << ShowsColour(860, 130, 0xFFF7F2D6, 8).message();

    ASSERT_NE(Find("menu_options"), nullptr);
    const TRect options = Find("menu_options")->GetGlobalRect();
    PushMotion((options.left + options.right) / 2, (options.top + options.bottom) / 2);
    Frame();
    Frame();
    ASSERT_TRUE(Shown("Tip")) << "no tip over Options";
    EXPECT_EQ(std::string(static_cast<TText*>(Find("Tip")->FindByName("label"))->GetText().CStr()),
              "Sound, screen and cursor");
    PushMotion(10, 10);
    Frame();
    Frame();
    EXPECT_FALSE(Shown("Tip")) << "the tip stays after the pointer left";

    for (bool byEscape : {false, true}) {
        SCOPED_TRACE(byEscape ? "Escape" : "Close");
        Click(Find("menu_achievements"));
        ASSERT_TRUE(FramesUntil([&] { return Find("achievements_close") != nullptr; }, 20)) << "no achievements";
        EXPECT_NE(LabelOf("achievement_text1").find("Quick eyes"), std::string::npos) << LabelOf("achievement_text1");
        EXPECT_NE(LabelOf("achievement_text2").find("Lamplighter"), std::string::npos) << LabelOf("achievement_text2");
        EXPECT_EQ(LabelOf("achievement_state2"), "Not earned yet");
        if (byEscape)
            PressKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
        else
            Click(Find("achievements_close"));
        ASSERT_TRUE(FramesUntil([&] { return Find("achievements_close") == nullptr; }, 20)) << "the dialog stays";
        EXPECT_NE(Find("menu_new_game"), nullptr);
    }
}

// With saved progress Continue is named after the player, and New game asks before it replaces
// the progress: Escape keeps the menu, yes opens the chapter.
TEST_F(WalkthroughTest, ContinueNamesThePlayerAndNewGameAsksOverSavedProgress)
{
    TGameScript display;
    ASSERT_TRUE(ToTheOpenSquare(display));
    // The pause's way back to the menu saves the progress.
    PressEscape();
    ASSERT_TRUE(FramesUntil([&] { return Find("pause_save_menu") != nullptr; }, 20)) << "no pause";
    Click(Find("pause_save_menu"));
    ASSERT_TRUE(FramesUntil([&] { return GetGame() == nullptr && Find("menu_new_game") != nullptr; }))
        << "no way back to the menu";
    EndTheProgram();
    ASSERT_TRUE(StartToTheMenu(display));

    ASSERT_TRUE(Shown("menu_continue"));
    EXPECT_EQ(LabelOf("menu_continue"), "Continue as Ada");
    Click(Find("menu_new_game"));
    ASSERT_TRUE(FramesUntil([&] { return Find("ask_yes") != nullptr; }, 20)) << "New game did not ask";
    EXPECT_EQ(GetGame(), nullptr);
    PressKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    ASSERT_TRUE(FramesUntil([&] { return Find("ask_yes") == nullptr; }, 20));
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_EQ(GetGame(), nullptr) << "the answer no started the chapter";
    EXPECT_NE(Find("menu_new_game"), nullptr);
    ASSERT_TRUE(NewGame());
}

// Leaving asks first, and only once however often it is asked: the menu's Leave opens the
// question and "No" keeps the menu; in play the window's close asks over the square, a second
// close adds no second question and Escape answers "No"; asked over the options dialog, "No" goes
// back to the options. "Yes" from the menu ends the program.
TEST_F(WalkthroughTest, LeavingAsksOnceAndNoOrEscapeGoBackToWhereThePlayerWas)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    const auto modals = [] { return TWindowManager::Instance()->GetModals().size(); };
    const auto asked = [&] { return FramesUntil([&] { return Find("quit_yes") != nullptr; }, 50); };
    const auto answered = [&] { return FramesUntil([&] { return Find("quit_yes") == nullptr; }, 50); };
    const auto escape = [&] {
        PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, true);
        Frame();
        PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, false);
        Frame();
    };
    const size_t menuModals = modals();

    Click(Find("menu_quit"));
    ASSERT_TRUE(asked()) << "Leave asks nothing";
    auto* question = dynamic_cast<TText*>(Find("quitverify_question"));
    ASSERT_NE(question, nullptr);
    EXPECT_STREQ(question->GetText().CStr(), "Leave Wispvale?");
    for (const char* name : {"quit_yes", "quit_no", "quitverify_back"})
        EXPECT_TRUE(Find(name)->HasFlags(TWindow::kFlagVisible)) << name;
    EXPECT_EQ(modals(), menuModals + 1);
    Click(Find("quit_no"));
    ASSERT_TRUE(answered()) << "No leaves the question open";
    EXPECT_EQ(modals(), menuModals);
    ASSERT_NE(Find("menu_new_game"), nullptr);

    ASSERT_TRUE(NewGame());
    ASSERT_TRUE(FramesUntil([] { return !gScreenMouseCaptured; }));
    Send(WM_CLOSE);
    ASSERT_TRUE(asked()) << "the window's close asks nothing in play";
    // The question holds the play as the pause does.
    const double played = LuaNumber("GameTotalTime");
    Send(WM_CLOSE);
    for (int i = 0; i < 50; ++i)
        Frame();
    EXPECT_EQ(LuaNumber("GameTotalTime"), played) << "the game's time ran behind the question";
    EXPECT_EQ(modals(), menuModals + 1) << "a second close, a second question";
    escape();
    ASSERT_TRUE(answered()) << "Escape leaves the question open";
    EXPECT_EQ(modals(), menuModals);
    ASSERT_NE(GetGame(), nullptr) << "No keeps the game";
    // The square takes clicks again: the oil can goes into the bar.
    EXPECT_TRUE(TakeIntoTheBar("oilcan"));
    EXPECT_TRUE(CloseAndEnd());

    EndTheProgram();
    ASSERT_TRUE(StartToTheMenu(display));
    Click(Find("menu_options"));
    ASSERT_TRUE(FramesUntil([&] { return Find("options") != nullptr; })) << "no options dialog";
    const size_t optionsModals = modals();
    Send(WM_CLOSE);
    ASSERT_TRUE(asked()) << "the close asks nothing over the options";
    EXPECT_EQ(modals(), optionsModals + 1);
    Click(Find("quit_no"));
    ASSERT_TRUE(answered());
    EXPECT_NE(Find("options"), nullptr) << "the options went with the question";
    Click(Find("options_ok"));
    ASSERT_TRUE(FramesUntil([&] { return Find("options") == nullptr; }));

    Click(Find("menu_quit"));
    ASSERT_TRUE(asked());
    Click(Find("quit_yes"));
    EXPECT_TRUE(TheProgramEnds());
}

// The menu's and the square's large pictures draw upright once the start screen's preload is over,
// whatever its atlas packed: a picture stored turned is drawn down its columns at every frame,
// several times a row's cost. The square's own pictures are not in the start screen's atlas.
TEST_F(WalkthroughTest, TheMenuAndTheSquareDrawTheirPicturesUpright)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(UntilTheStartScreenIsPreloaded());
    const auto upright = [](const char* name) -> ::testing::AssertionResult {
        const std::shared_ptr<TTexture> texture = TTexture::Find(name);
        if (texture == nullptr)
            return ::testing::AssertionFailure() << name << " is not loaded";
        if (texture->IsRotated())
            return ::testing::AssertionFailure() << name << " is stored turned";
        return ::testing::AssertionSuccess();
    };
    for (const char* name : {"images/menu/background", "images/menu/title", "images/menu/button_up", "images/menu/tip"})
        EXPECT_TRUE(upright(name));

    ASSERT_TRUE(NewGame());
    Frame();
    for (const char* name : {"images/chapter/square", "images/chapter/inventory/bar", "images/chapter/items/cellardoor",
                             "images/chapter/items/lantern"}) {
        EXPECT_TRUE(upright(name));
        EXPECT_EQ(dynamic_cast<TProxyTexture*>(TTexture::Find(name).get()), nullptr) << name << " is packed";
    }
    ASSERT_TRUE(CloseAndEnd());
}

// Play keeps none of the menu's own large pictures: they are not packed with the start screen's
// pictures (which stay for the pause, the options and the end card), and they go with the menu's
// windows; back in the menu its backdrop shows again.
TEST_F(WalkthroughTest, PlayKeepsNoneOfTheMenusOwnPictures)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(UntilTheStartScreenIsPreloaded());
    const char* const menuOnly[] = {"images/menu/background", "images/menu/title", "images/menu/panel_tall",
                                    "images/options/credits_panel", "images/options/page_panel"};
    for (const char* name : menuOnly) {
        const std::shared_ptr<TTexture> texture = TTexture::Find(name);
        EXPECT_EQ(dynamic_cast<TProxyTexture*>(texture.get()), nullptr) << name << " is packed with the start screen";
    }
    // The moon of the backdrop, beside the title.
    ASSERT_TRUE(FramesUntil([&] { return ShowsColour(860, 130, 0xFFF7F2D6, 8); }, 100));

    ASSERT_TRUE(NewGame());
    ASSERT_TRUE(FramesUntil([] { return !gScreenMouseCaptured; }));
    for (const char* name : menuOnly)
        EXPECT_EQ(TTexture::Find(name), nullptr) << name << " stays loaded in play";
    // What play draws from the start screen's pictures is still there.
    EXPECT_NE(dynamic_cast<TProxyTexture*>(TTexture::Find("images/dialog/endcard").get()), nullptr);

    ASSERT_TRUE(SaveAndReturnToTheMenu());
    EXPECT_TRUE(FramesUntil([&] { return ShowsColour(860, 130, 0xFFF7F2D6, 8); }, 100)) << "no backdrop";
}

// After a game the front end works as before it: back in the menu no empty tip stands over the
// title, and "Change player" lists only the real players, each with its delete button, without
// the first-start line, an error line or a tip; choosing a player takes her back to the menu.
TEST_F(WalkthroughTest, AfterAGameChangePlayerListsOnlyTheRealPlayersAndTheChoiceWorks)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    Click(Find("changeplayer"));
    ASSERT_TRUE(FramesUntil([&] { return Find("newname") != nullptr; })) << "no player choice";
    ASSERT_TRUE(CreatePlayer("Bram"));
    ASSERT_TRUE(NewGame());
    ASSERT_TRUE(FramesUntil([] { return !gScreenMouseCaptured; })) << "the square takes no clicks";
    ASSERT_TRUE(SaveAndReturnToTheMenu());

    TLogCapture log;
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_FALSE(Shown("Tip")) << "a tip box stands over the menu";
    Click(Find("changeplayer"));
    ASSERT_TRUE(FramesUntil([&] { return Find("newname") != nullptr; })) << "no player choice after the game";
    Frame();
    for (int i = 0; i < 10; ++i) {
        const std::string row = std::to_string(i);
        EXPECT_EQ(Shown(("button" + row).c_str()), i < 2) << "row " << i;
        EXPECT_EQ(Shown(("delete" + row).c_str()), i < 2) << "delete button " << i;
    }
    EXPECT_EQ(LabelOf("button0"), "Ada");
    EXPECT_EQ(LabelOf("button1"), "Bram");
    EXPECT_FALSE(Shown("choose_empty")) << "the first start's line shows through";
    EXPECT_FALSE(Shown("choose_taken")) << "an error line without a name typed";
    EXPECT_FALSE(Shown("Tip")) << "an empty tip box";
    EXPECT_TRUE(Shown("choose_back"));
    EXPECT_TRUE(log.Matching("does nothing").empty()) << log.Matching("does nothing").front();

    Click(Find("button0"));
    ASSERT_TRUE(FramesUntil([&] { return Find("menu_new_game") != nullptr; })) << "the choice leads nowhere";
    EXPECT_EQ(RunLua("return GetPropertyStr('name')"), "Ada");
    EXPECT_NE(LabelOf("welcome").find("Ada"), std::string::npos) << LabelOf("welcome");
    EXPECT_FALSE(Shown("Tip"));
}

// Cancel and Escape put the mute switch back with the levels. On a desktop of the game's size the
// full screen box is locked: dimmed, a tip that says why at the pointer, and a click keeps it.
TEST_F(WalkthroughTest, OptionsCancelPutsTheMuteBackAndTheLockedFullScreenBoxSaysWhy)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    const auto openOptions = [&] {
        Click(Find("menu_options"));
        return FramesUntil([&] { return Find("options") != nullptr; });
    };
    for (const bool byEscape : {false, true}) {
        SCOPED_TRACE(byEscape ? "Escape" : "Cancel");
        ASSERT_TRUE(openOptions()) << "no options";
        Click(Find("mutebox"));
        ASSERT_EQ(RunLua("return GetPropertyInt('soundoff')"), "1") << "the click did not mute";
        if (byEscape)
            PressEscape();
        else
            Click(Find("options_cancel"));
        ASSERT_TRUE(FramesUntil([&] { return Find("options") == nullptr; }, 20)) << "the options stay";
        EXPECT_EQ(RunLua("return GetPropertyInt('soundoff')"), "0") << "the mute was kept";
    }
    ASSERT_TRUE(openOptions());
    Frame();
    EXPECT_FALSE(AsButton(Find("mutebox"))->IsOn());

    auto* box = dynamic_cast<TExButton*>(Find("fullscreen"));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->IsOn());
    EXPECT_TRUE(box->IsLocked());
    const TPoint centre = CentreOf("fullscreen");
    PushMotion(centre.x, centre.y);
    Frame();
    Frame();
    // The dialog's own tip, above the menu's.
    TWindow* tip = Find("options")->FindByName("Tip");
    ASSERT_NE(tip, nullptr);
    ASSERT_TRUE(tip->HasFlags(TWindow::kFlagVisible)) << "no tip over the locked box";
    EXPECT_EQ(std::string(static_cast<TText*>(tip->FindByName("label"))->GetText().CStr()),
              "Always full on a screen of the game's size");
    Click(box);
    EXPECT_TRUE(box->IsOn());
    EXPECT_TRUE(TApplication::Instance()->IsFullScreen());
    Click(Find("options_ok"));
    ASSERT_TRUE(FramesUntil([&] { return Find("options") == nullptr; }, 20));
}

// Where the desktop holds the game's window the full screen box is free, and Alt+Enter switches
// between window and full screen as the box does, the box and the stored choice following.
TEST_F(WalkthroughTest, AltEnterSwitchesFullScreenWhereTheDesktopHoldsTheWindow)
{
    SetScreen(1280, 1024, 1280, 1024);
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_FALSE(TApplication::Instance()->IsFullScreen());
    const auto altEnter = [&] {
        PushKey(SDL_SCANCODE_LALT, SDLK_LALT, true, KMOD_NUM | KMOD_LALT);
        Frame();
        PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, true, KMOD_NUM | KMOD_LALT);
        Frame();
        PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, false, KMOD_NUM | KMOD_LALT);
        Frame();
        PushKey(SDL_SCANCODE_LALT, SDLK_LALT, false, KMOD_NUM);
        Frame();
    };
    Click(Find("menu_options"));
    ASSERT_TRUE(FramesUntil([&] { return Find("options") != nullptr; }));
    auto* box = dynamic_cast<TExButton*>(Find("fullscreen"));
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->IsLocked());
    for (const bool fullScreen : {true, false}) {
        SCOPED_TRACE(fullScreen ? "to full screen" : "back to a window");
        altEnter();
        EXPECT_EQ(TApplication::Instance()->IsFullScreen(), fullScreen);
        EXPECT_EQ(box->IsOn(), fullScreen);
        EXPECT_EQ(RunLua("return tostring(IsFullScreen())"), fullScreen ? "true" : "false");
        ASSERT_NE(Find("options"), nullptr) << "Alt+Enter closed the options";
    }
}

// "Visit" in More games when nothing on the desktop can open the page: the game stays on screen
// and the page says so in a line; once a page opens the line goes.
TEST_F(WalkthroughTest, AVisitThatOpensNothingLeavesTheGameOnScreenAndSaysSo)
{
    bool opens = false;
    SetShellLauncher([&](const std::vector<std::string>&) { return opens; });
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(TApplication::Instance()->IsFullScreen()) << "a desktop of the game's size is filled";
    Click(Find("menu_more_games"));
    ASSERT_TRUE(FramesUntil([&] { return Find("xsell") != nullptr; })) << "no More games";
    Frame();
    EXPECT_FALSE(Shown("xsell_failed"));
    Click(Find("xsellbutton1"));
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_FALSE(IsIconic(mApp->GetWindow())) << "minimised for nothing";
    EXPECT_TRUE(Shown("xsell_failed")) << "no word of the failure";
    EXPECT_EQ(LabelOf("xsell_failed"), "No web browser could open the page.");
    opens = true;
    Click(Find("xsellbutton1"));
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_FALSE(Shown("xsell_failed"));
    EXPECT_TRUE(IsIconic(mApp->GetWindow())) << "the page opened behind the full-screen game";
    SetShellLauncher({});
}

// More games shows its two page links alike before either is clicked: one colour, which the
// player reads as "not visited yet", drawn in each entry's text.
TEST_F(WalkthroughTest, MoreGamesShowsItsPageLinksAlike)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    Click(Find("menu_more_games"));
    ASSERT_TRUE(FramesUntil([&] { return Find("xsell") != nullptr; })) << "no More games";
    Frame();
    std::vector<TColor> links;
    for (const char* name : {"descrip1", "descrip2"}) {
        SCOPED_TRACE(name);
        auto* text = dynamic_cast<TText*>(Find(name));
        ASSERT_NE(text, nullptr);
        ASSERT_NE(text->GetTextGraphic(), nullptr);
        const TTextRun* link = nullptr;
        for (const std::shared_ptr<TTextLine>& line : text->GetTextGraphic()->GetLines()) {
            for (const TTextRun& run : line->mRuns) {
                if (run.mLinkId.IsSet())
                    link = &run;
            }
        }
        ASSERT_NE(link, nullptr) << "no page link";
        links.push_back(link->mColor);
        // The link is drawn in its colour.
        const std::vector<uint32_t> shown = Pixels(text->GetGlobalRect());
        const auto inColour = std::count_if(shown.begin(), shown.end(), [&](uint32_t p) {
            const float channels[3] = {link->mColor.r, link->mColor.g, link->mColor.b};
            for (int i = 0; i < 3; ++i) {
                const int shownChannel = static_cast<int>(p >> (16 - 8 * i) & 0xFF);
                if (std::abs(shownChannel - static_cast<int>(channels[i] * 255.0f + 0.5f)) > 24)
                    return false;
            }
            return true;
        });
        EXPECT_GT(inColour, 30) << "the link is not drawn in its colour";
    }
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0], links[1]) << "the two page links start in different colours";
}

// Every button of the menu has its tip at the pointer, and the square's items to take show their
// names from the strings, as the cellar door shows its own tip.
TEST_F(WalkthroughTest, EveryMenuButtonAndEachItemToTakeShowsItsTip)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(NewGame());
    ASSERT_TRUE(SaveAndReturnToTheMenu()); // Continue shows now
    const struct {
        const char* mButton;
        const char* mTip;
    } menu[] = {
        {"menu_continue", "Back where you left the chapter"},
        {"menu_new_game", "The chapter from its start"},
        {"menu_options", "Sound, screen and cursor"},
        {"menu_achievements", "What you have earned"},
        {"menu_more_games", "Other games to play"},
        {"menu_credits", "Who made this game"},
        {"changeplayer", "Play under another name"},
        {"menu_quit", "Close the game"},
    };
    for (const auto& entry : menu) {
        SCOPED_TRACE(entry.mButton);
        ASSERT_TRUE(Shown(entry.mButton));
        const TPoint centre = CentreOf(entry.mButton);
        PushMotion(centre.x, centre.y);
        Frame();
        Frame();
        ASSERT_TRUE(Shown("Tip")) << "no tip";
        EXPECT_EQ(std::string(static_cast<TText*>(Find("Tip")->FindByName("label"))->GetText().CStr()), entry.mTip);
        PushMotion(10, 10);
        Frame();
        Frame();
    }

    ASSERT_TRUE(ContinueTheGame());
    ASSERT_TRUE(FramesUntil([] { return !gScreenMouseCaptured; })) << "the square takes no clicks";
    const auto tipText = [&] {
        TWindow* tip = Find("Tip");
        return tip != nullptr && tip->IsKindOf(TText::GetClassId())
                   ? std::string(static_cast<TText*>(tip)->GetText().CStr())
                   : std::string("no tip window");
    };
    for (const auto& [item, name] : {std::pair{"oilcan", "Oil can"}, std::pair{"lantern", "Unlit lantern"},
                                     std::pair{"cellardoor", "The cellar door"}}) {
        SCOPED_TRACE(item);
        ASSERT_TRUE(Shown(item));
        const TPoint centre = CentreOf(item);
        PushMotion(centre.x, centre.y);
        Frame();
        Frame();
        EXPECT_EQ(tipText(), name);
        PushMotion(600, 150);
        Frame();
        Frame();
        EXPECT_EQ(tipText(), "") << "the tip stays off the item";
    }
}

// The window's close in play asks "Leave Wispvale?" over the same veil as the pause: the HUD along
// the foot of the screen darkens behind the question as it does behind the pause.
TEST_F(WalkthroughTest, TheHudDarkensBehindTheLeaveQuestionAsBehindThePause)
{
    TGameScript display;
    ASSERT_TRUE(ToTheOpenSquare(display));
    ASSERT_TRUE(FramesUntil([&] { return AsBaseDialog(Find("village"))->GetAlpha() >= 1.0f; }, 30));
    PushMotion(600, 300);
    Frame();
    // Points on the HUD's buttons and their labels, and the bar at the top-left.
    const TPoint hud[] = {CentreOf("guide_button"), CentreOf("snapshot_button"), CentreOf("hint_button"),
                          CentreOf("menu_button"), TPoint(40, 100)};
    const auto hudPixels = [&] {
        std::vector<uint32_t> pixels;
        for (const TPoint& at : hud)
            pixels.push_back(BackBufferPixel(at.x, at.y));
        return pixels;
    };
    const std::vector<uint32_t> open = hudPixels();

    PressEscape();
    ASSERT_TRUE(FramesUntil([&] { return Find("pause_resume") != nullptr; }, 50)) << "no pause";
    Frame();
    const std::vector<uint32_t> paused = hudPixels();
    Click(Find("pause_resume"));
    ASSERT_TRUE(FramesUntil([&] { return Find("pause_resume") == nullptr; }, 50));

    Send(WM_CLOSE);
    ASSERT_TRUE(FramesUntil([&] { return Find("quit_no") != nullptr; }, 50)) << "the close asks nothing";
    Frame();
    for (size_t i = 0; i < std::size(hud); ++i) {
        SCOPED_TRACE(testing::Message() << hud[i].x << ", " << hud[i].y);
        EXPECT_NE(open[i], paused[i]) << "the pause does not darken the HUD";
        EXPECT_TRUE(ShowsColour(hud[i].x, hud[i].y, paused[i], 6)) << "not darkened as behind the pause";
    }
    Click(Find("quit_no"));
    EXPECT_TRUE(FramesUntil([&] { return Find("quit_no") == nullptr; }, 50));
}
