// The walkthrough at the edges of the desktop: the full-screen game minimised and brought back
// as X11 under openbox delivers it, the focus given back by a press held elsewhere, and the drags
// (a piece, a slider) that the game loses with the focus.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/app/tapplication.h"
#include "core/gui/timage.h"
#include "core/gui/tslider.h"
#include "game/base/gamecontext.h"
#include "game/core/tgame.h"
#include "game/scene/tgameitem.h"
#include "platform/win32/win32.h"
#include "platform/win32/win32_testing.h"
#include "tests/support/walkthroughsupport.h"

using namespace LF50;
using namespace WispTest;

// Minimised at the menu, in play and in the pause, and brought back with "shown" and no
// "restored": the game is active again, the window shows the whole frame, and clicks act.
TEST_F(WalkthroughTest, TheFullScreenGameMinimisedAndBroughtBackDrawsAgainAndTakesClicks)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(mApp->IsFullScreen()) << "a desktop of the game's size is filled";
    const HWND window = mApp->GetWindow();
    // Both ways a full-screen game leaves the screen: the desktop minimises it (a key, the task
    // bar), or another window takes the focus and the game steps aside.
    const struct {
        const char* mName;
        std::function<void()> mLeave;
    } waysAway[] = {
        {"minimised by the desktop", [this] { TheDesktopMinimises(); }},
        {"another window took the focus", [this] { AnotherWindowTakesTheFocus(); }},
    };
    const auto awayAndBack = [&](const char* where) {
        for (const auto& way : waysAway) {
            SCOPED_TRACE(std::string(where) + ", " + way.mName);
            way.mLeave();
            EXPECT_TRUE(IsIconic(window));
            EXPECT_NE(mApp->GetStateFlags(), kStateActive);
            TheDesktopBringsTheGameBack();
            EXPECT_FALSE(IsIconic(window)) << "still minimised";
            EXPECT_EQ(mApp->GetStateFlags(), kStateActive) << "not active again";
            EXPECT_TRUE(mApp->IsFullScreen());
            EXPECT_TRUE(WindowShowsTheFrame()) << "the window is not drawn again";
        }
    };
    awayAndBack("at the menu");
    Click(Find("menu_options"));
    EXPECT_TRUE(FramesUntil([&] { return Find("options") != nullptr; }, 50)) << "a click on Options did nothing";
    PressEscape();
    ASSERT_TRUE(FramesUntil([&] { return Find("options") == nullptr; }, 50));

    ASSERT_TRUE(NewGame());
    ASSERT_TRUE(FramesUntil([] { return !gScreenMouseCaptured; }));
    awayAndBack("in play");
    PressEscape();
    ASSERT_TRUE(FramesUntil([&] { return Find("pause_save_menu") != nullptr; }, 10)) << "Escape opened no pause";
    awayAndBack("in the pause");
    EXPECT_NE(Find("pause_save_menu"), nullptr) << "the pause closed while away";
    Click(Find("pause_save_menu"));
    EXPECT_TRUE(FramesUntil([&] { return Find("menu_continue") != nullptr; }, 50)) << "the pause took no click";
}

// A chest quarter held when another window takes the focus, its button let go over that window:
// back in the game, the quarter lies where the drag took it from, nothing follows the pointer,
// the next click leaves it there, and it still goes home by a drag.
TEST_F(WalkthroughTest, AChestQuarterHeldWhenTheFocusGoesIsLetGo)
{
    TGameScript display;
    ASSERT_TRUE(ToTheChest(display));
    TGameItem* piece = AsGameItem(Find("emblem_1"));
    ASSERT_NE(piece, nullptr);
    ASSERT_TRUE(piece->HasState(itOnlyDrag));
    const TRect before = piece->GetGlobalRect();
    const TPoint grab((before.left + before.right) / 2, (before.top + before.bottom) / 2);
    PushMotion(grab.x, grab.y);
    Frame();
    PushButton(SDL_BUTTON_LEFT, true, grab.x, grab.y);
    Frame();
    for (int step = 1; step <= 4; ++step) {
        PushMotion(grab.x + 15 * step, grab.y + 10 * step);
        Frame();
    }
    ASSERT_EQ(GetGame()->GetCapturedItem(), piece);
    ASSERT_NE(piece->GetGlobalRect(), before) << "the drag did not move the quarter";

    AnotherWindowTakesTheFocus();
    TheDesktopBringsTheGameBack();
    EXPECT_EQ(GetGame()->GetCapturedItem(), nullptr) << "still held";
    EXPECT_EQ(piece->GetGlobalRect(), before) << "not back where the drag took it from";
    EXPECT_TRUE(WindowShowsTheFrame());

    // The pointer comes back elsewhere over the board; a click there moves nothing.
    const TPoint elsewhere(grab.x + 120, grab.y + 40);
    PushMotion(elsewhere.x, elsewhere.y);
    Frame();
    EXPECT_EQ(piece->GetGlobalRect(), before) << "the quarter follows the pointer";
    PushButton(SDL_BUTTON_LEFT, true, elsewhere.x, elsewhere.y);
    Frame();
    PushButton(SDL_BUTTON_LEFT, false, elsewhere.x, elsewhere.y);
    Frame();
    EXPECT_EQ(piece->GetGlobalRect(), before) << "the next click dropped the quarter";
    EXPECT_EQ(GetGame()->GetCapturedItem(), nullptr);
    EXPECT_TRUE(PutQuarterHome("emblem_1"));
}

// The oil can dragged when another window takes the focus, its button let go over that window:
// back in the game, SDL still counts the button held and drops its next press. The first drag
// after it, the can onto the lantern, lights the lantern all the same: the press is taken where
// the desktop first has the button down.
TEST_F(WalkthroughTest, TheFirstDragAfterTheFocusCameBackLightsTheLantern)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(NewGame());
    ASSERT_TRUE(FramesUntil([] { return !gScreenMouseCaptured; }));
    for (const char* name : {"oilcan", "lantern"})
        ASSERT_TRUE(TakeIntoTheBar(name)) << name;
    const TPoint can = CentreOf("oilcan");
    const TPoint lantern = CentreOf("lantern");
    PushMotion(can.x, can.y);
    Frame();
    PushButton(SDL_BUTTON_LEFT, true, can.x, can.y);
    Frame();
    PushMotion(can.x + 60, can.y + 240);
    Frame();
    AnotherWindowTakesTheFocus();
    TheDesktopBringsTheGameBack();
    EXPECT_EQ(GetGame()->GetCapturedItem(), nullptr) << "the can still follows the pointer";
    ASSERT_TRUE(FramesUntil([&] { return CentreOf("oilcan") == can; })) << "the can is not back in the bar";

    Uint32 desktop = 0;
    OverrideDesktopButtonsForTesting([&desktop] { return desktop; });
    struct TAskDesktopAgain {
        ~TAskDesktopAgain() { OverrideDesktopButtonsForTesting(nullptr); }
    } askAgain;
    PushMotion(can.x, can.y);
    Frame();
    // The press: SDL drops it, and the desktop has the button down until the release.
    desktop = SDL_BUTTON(SDL_BUTTON_LEFT);
    for (int step = 1; step <= 4; ++step) {
        PushMotion(can.x + (lantern.x - can.x) * step / 4, can.y + (lantern.y - can.y) * step / 4);
        Frame();
    }
    desktop = 0;
    PushButton(SDL_BUTTON_LEFT, false, lantern.x, lantern.y);
    Frame();
    EXPECT_EQ(RunLua("return tostring(ChapterFlags.lantern)"), "true") << "the first drag did nothing";
}

// A press held on the menu when another window takes the focus, let go over that window; the game
// is given back by a press on the task bar, still down as the focus returns. That press is let go
// there too, and the first click in the game opens the Options, though SDL, which still counts the
// button held, drops the click's press.
TEST_F(WalkthroughTest, TheFocusGivenBackByAPressHeldElsewhereLosesNoClick)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    const TPoint backdrop(120, 700);
    PushMotion(backdrop.x, backdrop.y);
    Frame();
    PushButton(SDL_BUTTON_LEFT, true, backdrop.x, backdrop.y);
    Frame();
    AnotherWindowTakesTheFocus();

    Uint32 desktop = SDL_BUTTON(SDL_BUTTON_LEFT);
    OverrideDesktopButtonsForTesting([&desktop] { return desktop; });
    struct TAskDesktopAgain {
        ~TAskDesktopAgain() { OverrideDesktopButtonsForTesting(nullptr); }
    } askAgain;
    TheDesktopBringsTheGameBack();
    EXPECT_FALSE(IsIconic(mApp->GetWindow()));
    desktop = 0;
    const TPoint options = CentreOf("menu_options");
    PushMotion(options.x, options.y);
    Frame();
    // The click: SDL drops its press, and the desktop has the button down until its release.
    desktop = SDL_BUTTON(SDL_BUTTON_LEFT);
    Frame();
    desktop = 0;
    PushButton(SDL_BUTTON_LEFT, false, options.x, options.y);
    Frame();
    EXPECT_TRUE(FramesUntil([&] { return Find("options") != nullptr; }, 50)) << "the first click did nothing";
}

// The music slider of the Options dragged when another window takes the focus, its button let go
// over that window: back in the game, the knob stays where the drag left it and no longer follows
// the pointer; a new drag moves it again.
TEST_F(WalkthroughTest, AnOptionsSliderDraggedWhenTheFocusGoesNoLongerFollowsThePointer)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    Click(Find("menu_options"));
    ASSERT_TRUE(FramesUntil([&] { return Find("options") != nullptr; })) << "no options dialog";
    auto* music = dynamic_cast<TSlider*>(Find("musiclevelslider"));
    ASSERT_NE(music, nullptr);
    Frame();
    const TRect thumb = music->GetThumb()->GetGlobalRect();
    const TPoint grab((thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2);
    PushMotion(grab.x, grab.y);
    Frame();
    PushButton(SDL_BUTTON_LEFT, true, grab.x, grab.y);
    Frame();
    PushMotion(grab.x - 40, grab.y);
    Frame();
    const float dragged = music->GetValue();
    ASSERT_LT(dragged, 0.5f) << "the drag did not move the knob";

    AnotherWindowTakesTheFocus();
    TheDesktopBringsTheGameBack();
    PushMotion(grab.x + 60, grab.y);
    Frame();
    EXPECT_FLOAT_EQ(music->GetValue(), dragged) << "the knob follows the pointer after the focus came back";
    PushMotion(grab.x + 80, grab.y + 40);
    Frame();
    EXPECT_FLOAT_EQ(music->GetValue(), dragged);

    const TRect moved = music->GetThumb()->GetGlobalRect();
    Drag(TPoint((moved.left + moved.right) / 2, grab.y), TPoint((moved.left + moved.right) / 2 + 40, grab.y));
    EXPECT_GT(music->GetValue(), dragged) << "a new drag did not move the knob";
    PressEscape();
    EXPECT_TRUE(FramesUntil([&] { return Find("options") == nullptr; }, 50));
}

// New game pressed and let go in the first frame that shows the menu, before the menu has prepared
// the chapter: a press and release on a button that shows act, and the chapter starts.
TEST_F(WalkthroughTest, NewGameClickedAsTheMenuFirstShowsStartsTheChapter)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(FramesUntil([] { return ShowsPicture("images/menu/title.png", TPoint(252, 28)); }, 100))
        << "the menu never showed";
    const TPoint newGame = CentreOf("menu_new_game");
    PushMotion(newGame.x, newGame.y);
    PushButton(SDL_BUTTON_LEFT, true, newGame.x, newGame.y);
    PushButton(SDL_BUTTON_LEFT, false, newGame.x, newGame.y);
    Frame();
    EXPECT_TRUE(FramesUntil([] { return GetGame() != nullptr; }, 100)) << "New game did nothing";
}
