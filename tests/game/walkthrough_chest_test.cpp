// The walkthrough at the cellar chest and the chapter's end: the emblem's quarters, the skip, the
// open chest left and saved, and the end card.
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
#include "core/foundation/tpath.h"
#include "core/gui/tbutton.h"
#include "core/gui/ttext.h"
#include "core/gui/ttextgraphic.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowscript.h"
#include "core/media/tsoundinstance.h"
#include "core/render/timagecodecs.h"
#include "game/app/gamemain.h"
#include "game/core/gamescenes.h"
#include "game/anim/tanilua.h"
#include "game/ui/tsettings.h"
#include "game/core/tgame.h"
#include "game/base/tgametimer.h"
#include "game/core/windowtreesave.h"
#include "game/minigames/tgamejoinpieces.h"
#include "game/minigames/tgamewheels.h"
#include "game/minigames/tphysicsfield.h"
#include "game/scene/tbasedialog.h"
#include "game/scene/tgameinventory.h"
#include "game/scene/tgameitem.h"
#include "game/scene/tgameitemex.h"
#include "game/scene/tispywindow.h"
#include "game/tools/tsplineeditor.h"
#include "game/ui/tcustomcursor.h"
#include "game/ui/texwidgets.h"
#include "platform/win32/win32_shell.h"
#include "game/scene/tfxemitter.h"
#include "game/ui/tgamepause.h"
#include "game/ui/tprogress.h"
#include "game/ui/tsoundcontoller.h"
#include "tests/support/appsupport.h"
#include "tests/support/clocksupport.h"
#include "tests/support/filesupport.h"
#include "tests/support/logsupport.h"

#include "tests/support/walkthroughsupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// The search's list as the HUD shows it: each entry's text, "(not struck)" after one not in the
// found colour.
std::vector<std::string> ListShown(const TISpyWindow& search)
{
    std::vector<std::string> shown;
    for (int32_t slot = 0; slot < TISpyWindow::kMaxListed; ++slot) {
        TText* text = search.GetHudText(slot);
        if (text == nullptr || text->GetText().IsEmpty())
            continue;
        const bool struck = text->GetTextGraphic() != nullptr &&
            text->GetTextGraphic()->GetColor() == TISpyWindow::kFoundColor;
        shown.push_back(std::string(text->GetText().CStr()) + (struck ? "" : " (not struck)"));
    }
    return shown;
}

} // namespace

// The cellar chest's emblem, found by searching the cellar:
// each quarter dragged home snaps in and glows, one let go 20 pixels off stays where it fell, and
// with the fourth in place the game hears MiniGameDone("ChestLock") once and the chapter ends.
TEST_F(WalkthroughTest, TheChestsEmblemQuartersDraggedHomeOpenTheChestOnce)
{
    TGameScript display;
    ASSERT_TRUE(ToTheChest(display));
    TGameJoinPieces* board = AsGameJoinPieces(Find("ChestLock"));
    ASSERT_NE(board, nullptr);
    TGameItem* lid = AsGameItem(Find("chestlid"));
    ASSERT_NE(lid, nullptr);
    EXPECT_FLOAT_EQ(lid->GetAlpha(), 1.0f);
    const TRect closed = lid->GetGlobalRect();

    // Drags the quarter by (dx, dy) from its centre.
    const auto drag = [&](TGameItem* piece, int dx, int dy) {
        const TRect rect = piece->GetGlobalRect();
        const TPoint grab((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
        PushButton(SDL_BUTTON_LEFT, true, grab.x, grab.y);
        Frame();
        PushMotion(grab.x + dx, grab.y + dy);
        Frame();
        PushButton(SDL_BUTTON_LEFT, false, grab.x + dx, grab.y + dy);
        Frame();
    };
    const auto offHome = [](TGameItem* piece) {
        return TPoint(piece->GetRect().left - piece->GetBasePosition().x,
                      piece->GetRect().top - piece->GetBasePosition().y);
    };
    for (int index = 1; index <= 4; ++index) {
        const std::string name = "emblem_" + std::to_string(index);
        TGameItem* piece = AsGameItem(Find(name.c_str()));
        ASSERT_NE(piece, nullptr) << name;
        ASSERT_TRUE(piece->HasState(itOnlyDrag)) << name;
        if (index == 1) {
            const TPoint off = offHome(piece);
            drag(piece, 20 - off.x, -off.y);
            EXPECT_EQ(offHome(piece), TPoint(20, 0)) << "20 pixels off: it stays";
            EXPECT_TRUE(piece->HasState(itOnlyDrag));
        }
        const TPoint off = offHome(piece);
        drag(piece, 7 - off.x, -6 - off.y);
        // The last one home starts the lid, emblem and all, on its way up.
        EXPECT_EQ(offHome(piece).x, 0) << name << " within 10 pixels: home";
        if (index < 4) {
            EXPECT_EQ(offHome(piece).y, 0) << name << " within 10 pixels: home";
        }
        EXPECT_EQ(piece->GetState(), 0u) << name;
        EXPECT_EQ(board->IsDone(), index == 4) << name;
        // Its glow comes on.
        const std::string glow = name + "_glow";
        ASSERT_NE(Find(glow.c_str()), nullptr);
        EXPECT_FALSE(AsGameItem(Find(glow.c_str()))->HasState(itHidden)) << glow;
    }
    // The lid swings up and away over the opened chest, then the end card comes, once.
    ASSERT_TRUE(FramesUntil([&] { return Shown("endcard"); }, 150)) << "no end card";
    EXPECT_LT(lid->GetGlobalRect().top, closed.top - 200) << "the lid did not move";
    EXPECT_FLOAT_EQ(lid->GetAlpha(), 0.0f);
    EXPECT_FLOAT_EQ(AsGameItem(Find("chestinside"))->GetAlpha(), 1.0f);
    EXPECT_FALSE(Shown("skip_ChestLock"));
    EXPECT_FALSE(Shown("skip_dis_ChestLock"));
}

// The chest's skip: its disabled look stands while its bar fills over 20 s of game time, then
// Skip, pressed, puts every quarter home, fading in with its glow, and opens the chest once.
TEST_F(WalkthroughTest, TheChestsEmblemSkippedPutsEveryQuarterHomeOnce)
{
    TGameScript display;
    ASSERT_TRUE(ToTheChest(display));
    TGameJoinPieces* board = AsGameJoinPieces(Find("ChestLock"));
    ASSERT_NE(board, nullptr);
    auto* bar = dynamic_cast<TProgress*>(Find("skip_prog_ChestLock"));
    ASSERT_NE(bar, nullptr);
    for (int i = 0; i < 50; ++i)
        Frame(100);
    EXPECT_TRUE(Shown("skip_dis_ChestLock")) << "the disabled look waits";
    EXPECT_TRUE(Shown("skip_prog_ChestLock"));
    EXPECT_FALSE(Shown("skip_ChestLock"));
    EXPECT_GT(bar->GetProgress(), 0.2f);
    EXPECT_LT(bar->GetProgress(), 0.5f);
    ASSERT_TRUE(UntilTheChestsSkipIsLive()) << "no Skip after its delay";
    EXPECT_FALSE(Shown("skip_dis_ChestLock"));
    EXPECT_FLOAT_EQ(bar->GetProgress(), 1.0f);
    const TPoint skip = CentreOf("skip_ChestLock");
    Click(Find("skip_ChestLock"));
    EXPECT_TRUE(board->IsDone());
    EXPECT_FALSE(Shown("skip_ChestLock"));
    for (int i = 0; i < 30; ++i)
        Frame();
    for (int index = 1; index <= 4; ++index) {
        const std::string name = "emblem_" + std::to_string(index);
        TGameItem* piece = AsGameItem(Find(name.c_str()));
        ASSERT_NE(piece, nullptr);
        EXPECT_EQ(piece->GetState(), 0u) << name;
        EXPECT_FLOAT_EQ(AsGameItem(Find((name + "_glow").c_str()))->GetAlpha(), 1.0f) << name;
    }
    ASSERT_TRUE(FramesUntil([&] { return Shown("endcard"); }, 150)) << "no end card";
    // A second press where Skip stood changes nothing: the skip windows stay hidden.
    PressAt(skip.x, skip.y);
    for (int i = 0; i < 50; ++i)
        Frame(100);
    EXPECT_FALSE(Shown("skip_ChestLock"));
    EXPECT_FALSE(Shown("skip_dis_ChestLock"));
    EXPECT_TRUE(Shown("endcard"));
}

// The chapter's end: the chest skipped after its delay, the end card over the scene with the
// chapter's end, the time played on the game clock and the achievements earned; its button goes
// back to the menu with the progress saved (the menu preparing the chapter only once it shows),
// and Continue shows the same card again.
TEST_F(WalkthroughTest, TheChapterEndsWithItsCardAndContinueAfterTheEndShowsItAgain)
{
    TGameScript display;
    TLogCapture log;
    ASSERT_TRUE(ToTheChestsSkip(display));
    const double endedAt = LuaNumber("GameTotalTime");
    ASSERT_TRUE(FramesUntil([&] { return EndCardWhole(); }, 150)) << "no end card";
    // The game tells the chapter of the finished board; the chapter answers without an error.
    EXPECT_EQ(log.Matching("Lua error").size(), 0u) << (log.Lines().empty() ? "" : log.Lines().front());
    EXPECT_EQ(LabelOf("endcard_title"), "The end of Lantern Night");
    char played[32];
    std::snprintf(played, sizeof played, "Time played: %d:%02d", static_cast<int>(endedAt) / 60,
                  static_cast<int>(endedAt) % 60);
    EXPECT_EQ(LabelOf("endcard_time"), played);
    // The search was quick; the lantern is lit or not as the road down went.
    const bool lamplighter = RunLua("return Achievement_IsCompleted('Lamplighter')") == "true";
    EXPECT_EQ(LabelOf("endcard_achievements"),
              std::string("Achievements earned: ") + (lamplighter ? "Lamplighter, Quick eyes" : "Quick eyes"));
    // The card's night-blue panel shows over the cellar below its picture.
    EXPECT_TRUE(ShowsColour(300, 500, 0xFF0B0F20, 10));

    // Back to the menu, the progress saved: Continue brings the end card back with its time.
    const std::string time = LabelOf("endcard_time");
    Click(Find("endcard_menu"));
    ASSERT_TRUE(FramesUntil([&] { return GetGame() == nullptr && Find("menu_continue") != nullptr; }, 100))
        << "no menu with Continue";
    // The menu's first frames are its own: the chapter is prepared once it shows.
    EXPECT_TRUE(TheMenuPreparesOnlyOnceShown());
    EXPECT_TRUE(Shown("menu_new_game"));
    ASSERT_TRUE(ContinueTheGame());
    ASSERT_TRUE(FramesUntil([&] { return Shown("endcard"); }, 100)) << "Continue after the end shows no card";
    EXPECT_EQ(LabelOf("endcard_time"), time);
    Click(Find("endcard_menu"));
    ASSERT_TRUE(FramesUntil([&] { return GetGame() == nullptr && Find("menu_new_game") != nullptr; }, 100));
    // New game starts the chapter afresh, without the card.
    ASSERT_TRUE(NewGame());
    for (int i = 0; i < 20; ++i)
        Frame();
    EXPECT_FALSE(Shown("endcard"));
    EXPECT_FALSE(Shown("ChestLock"));
}

// The end card's way back: Escape on the card takes it (no pause opens over it), and after its
// button the menu shows the pointer it shows before any game, not the hand the button had.
TEST_F(WalkthroughTest, TheEndCardGoesBackByEscapeAndLeavesNoHandInTheMenu)
{
    TGameScript display;
    ASSERT_TRUE(ToTheChestsSkip(display));
    const auto cardShown = [&] { return EndCardWhole(); };
    ASSERT_TRUE(FramesUntil(cardShown, 150)) << "no end card";

    PressEscape();
    EXPECT_EQ(Find("pause_save_menu"), nullptr) << "Escape opened the pause over the end card";
    ASSERT_TRUE(FramesUntil([&] { return GetGame() == nullptr && Find("menu_continue") != nullptr; }, 100))
        << "Escape did not take the card's way back";

    ASSERT_TRUE(ContinueTheGame());
    ASSERT_TRUE(FramesUntil(cardShown, 150)) << "Continue after the end shows no card";
    // The pointer crosses the cellar to the card's button, drawn by the game as its own picture.
    const TPoint crate = CentreOf("crate");
    PushMotion(crate.x, crate.y);
    Frame();
    Frame();
    const TPoint button = CentreOf("endcard_menu");
    PushMotion(button.x, button.y);
    Frame();
    Frame();
    TCustomCursor* cursor = TSettings::Instance()->GetCustomCursor();
    ASSERT_NE(cursor, nullptr);
    ASSERT_NE(cursor->GetSprite(), nullptr) << "the game draws no pointer of its own";
    Click(Find("endcard_menu"));
    ASSERT_TRUE(FramesUntil([&] { return GetGame() == nullptr && Find("menu_new_game") != nullptr; }, 100));
    const TPoint menu(button.x + 3, button.y + 3);
    PushMotion(menu.x, menu.y);
    Frame();
    Frame();
    EXPECT_EQ(cursor->GetSprite(), nullptr) << "the game's pointer picture stays in the menu";
    for (const char* picture : {"hand", "cursor"})
        EXPECT_FALSE(ShowsCursor(picture, menu)) << "the game's " << picture << " shows in the menu";
}

// A chest left open: after the search the chest's board is open with a quarter put home and its
// skip live. "Up to the square" takes the board, its lid and its skip windows with the cellar: the
// square shows without them. Down again, the search is still done (its list struck as it was left,
// what was found still gone) and the chest opens again as it was left, the quarter still home and
// the skip live.
TEST_F(WalkthroughTest, AChestLeftOpenGoesWithTheCellarAndComesBackAsItWasLeft)
{
    TGameScript display;
    ASSERT_TRUE(ToTheChest(display));
    TISpyWindowBW* cellar = AsISpyWindowBW(Find("Cellar"));
    ASSERT_NE(cellar, nullptr);
    // The cellar's items in sight, as the player leaves them.
    const auto inSight = [&] {
        std::string names;
        for (const char* name : {"bottle", "candle", "horseshoe", "spoon", "book", "cup", "bell", "coin", "ring"}) {
            const TWindow* item = cellar->FindByName(name);
            if (item != nullptr && item->HasFlags(TWindow::kFlagVisible))
                names += std::string(names.empty() ? "" : " ") + name;
        }
        return names;
    };
    ASSERT_TRUE(PutQuarterHome("emblem_1"));
    ASSERT_TRUE(UntilTheChestsSkipIsLive());
    const std::string left = inSight();
    // The finished search lists its eight finds, every one struck.
    const std::vector<std::string> struck = ListShown(*cellar);
    ASSERT_EQ(struck.size(), 8u);
    for (const std::string& entry : struck)
        EXPECT_EQ(entry.find("(not struck)"), std::string::npos) << entry;

    Click(Find("sceneBackArea"));
    ASSERT_TRUE(FramesUntil([&] { return Shown("village") && !Shown("Cellar"); }, 50)) << "no way up";
    for (int i = 0; i < 30; ++i)
        Frame();
    for (const char* chest : {"ChestLock", "chestlid", "skip_ChestLock", "skip_dis_ChestLock", "skip_prog_ChestLock"})
        EXPECT_FALSE(Shown(chest)) << chest << " stays over the square";
    EXPECT_FALSE(ShowsPicture("images/chapter/chest/lid.png", TPoint(312, 234))) << "the lid is drawn over the square";
    for (const TProbe& probe : kSquareProbes)
        EXPECT_TRUE(ShowsColour(probe.mX, probe.mY, probe.mColour));

    Click(Find("cellardoor"));
    ASSERT_TRUE(FramesUntil([&] { return Shown("Cellar") && cellar->IsPrepared(); }, 50)) << "the door leads nowhere";
    EXPECT_EQ(cellar->GetFoundCount(), TISpyWindow::kFinishedCount) << "the finished search restarted";
    EXPECT_EQ(ListShown(*cellar), struck) << "the finished search's list is not as it was left";
    EXPECT_EQ(inSight(), left);
    TGameJoinPieces* board = AsGameJoinPieces(Find("ChestLock"));
    ASSERT_NE(board, nullptr);
    ASSERT_TRUE(FramesUntil([&] { return Shown("ChestLock") && board->GetAlpha() >= 1.0f; }, 100))
        << "the chest did not open again";
    EXPECT_TRUE(Shown("chestlid"));
    TGameItem* placed = AsGameItem(Find("emblem_1"));
    EXPECT_EQ(placed->GetState(), 0u) << "the quarter put home came loose";
    EXPECT_EQ(TPoint(placed->GetRect().left, placed->GetRect().top), placed->GetBasePosition());
    EXPECT_FALSE(board->IsDone());
    // Its skip, live when the player left, is live again, and ends the chest.
    EXPECT_TRUE(FramesUntil([&] { return Find("skip_ChestLock")->IsActive() && !Shown("skip_dis_ChestLock"); }, 10))
        << "the skip's disabled look stands over the live skip";
    Click(Find("skip_ChestLock"));
    EXPECT_TRUE(board->IsDone());
    EXPECT_TRUE(FramesUntil([&] { return Shown("endcard"); }, 150)) << "no end card";
}

// A game saved and left at the open chest (the pause's "Save and return to menu"): Continue shows
// the cellar as it was left, its search done with its list struck and the chest open with its
// quarter home, and the chest plays on to the end card.
TEST_F(WalkthroughTest, AGameSavedAtTheOpenChestContinuesAtTheChestAsItWasLeft)
{
    TGameScript display;
    ASSERT_TRUE(ToTheChest(display));
    ASSERT_TRUE(PutQuarterHome("emblem_2"));
    const std::vector<std::string> struck = ListShown(*AsISpyWindowBW(Find("Cellar")));
    ASSERT_EQ(struck.size(), 8u);
    ASSERT_TRUE(SaveAndReturnToTheMenu());

    ASSERT_TRUE(ContinueTheGame());
    TISpyWindowBW* cellar = nullptr;
    ASSERT_TRUE(FramesUntil([&] {
        cellar = AsISpyWindowBW(Find("Cellar"));
        return cellar != nullptr && Shown("Cellar") && cellar->IsPrepared();
    }, 100)) << "Continue is not in the cellar";
    EXPECT_EQ(cellar->GetFoundCount(), TISpyWindow::kFinishedCount) << "the finished search restarted";
    EXPECT_EQ(ListShown(*cellar), struck) << "the finished search's list is not as it was left";
    for (const char* name : {"bottle", "candle", "horseshoe", "spoon", "book", "cup", "bell"}) {
        const TWindow* item = cellar->FindByName(name);
        EXPECT_TRUE(item == nullptr || !item->HasFlags(TWindow::kFlagVisible)) << name << " is back in the cellar";
    }
    TGameJoinPieces* board = AsGameJoinPieces(Find("ChestLock"));
    ASSERT_NE(board, nullptr);
    ASSERT_TRUE(FramesUntil([&] { return Shown("ChestLock") && board->GetAlpha() >= 1.0f; }, 100))
        << "Continue shows no chest";
    EXPECT_TRUE(Shown("chestlid"));
    EXPECT_EQ(AsGameItem(Find("emblem_2"))->GetState(), 0u) << "the quarter put home came loose";
    EXPECT_FALSE(Shown("endcard"));

    for (const char* name : {"emblem_1", "emblem_3", "emblem_4"})
        ASSERT_TRUE(PutQuarterHome(name)) << name;
    EXPECT_TRUE(board->IsDone());
    EXPECT_TRUE(FramesUntil([&] { return Shown("endcard"); }, 150)) << "no end card";
}

// A chest quarter dragged off the board, from about (380, 300) to (200, 250): all the way it
// shows under the pointer, off the board too. Let go there, it comes back to where it was taken,
// drawn there, and is taken again and put home.
TEST_F(WalkthroughTest, AChestQuarterDroppedOffTheBoardComesBackWithinReach)
{
    TGameScript display;
    ASSERT_TRUE(ToTheChest(display));
    TGameItem* piece = AsGameItem(Find("emblem_3"));
    ASSERT_NE(piece, nullptr);
    const TRect taken = piece->GetGlobalRect();
    ASSERT_TRUE(taken.left <= 380 && 380 < taken.right && taken.top <= 300 && 300 < taken.bottom);

    PushMotion(380, 300);
    Frame();
    PushButton(SDL_BUTTON_LEFT, true, 380, 300);
    Frame();
    for (int step = 1; step <= 4; ++step) {
        const TPoint pointer(380 - 180 * step / 4, 300 - 50 * step / 4);
        PushMotion(pointer.x, pointer.y);
        Frame();
        SCOPED_TRACE(step);
        EXPECT_TRUE(ShowsPicture("images/chapter/chest/emblem_3.png",
                                 TPoint(taken.left + pointer.x - 380, taken.top + pointer.y - 300)))
            << "the quarter in hand is not drawn under the pointer";
    }
    PushButton(SDL_BUTTON_LEFT, false, 200, 250);
    Frame();
    EXPECT_EQ(piece->GetGlobalRect(), taken) << "the quarter stays off the board";
    EXPECT_TRUE(piece->HasState(itOnlyDrag));
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_TRUE(ShowsPicture("images/chapter/chest/emblem_3.png", TPoint(taken.left, taken.top)));

    const TPoint from = CentreOf("emblem_3");
    const TPoint off(piece->GetRect().left - piece->GetBasePosition().x,
                     piece->GetRect().top - piece->GetBasePosition().y);
    Drag(from, TPoint(from.x - off.x, from.y - off.y));
    EXPECT_EQ(piece->GetState(), 0u) << "the quarter taken again does not go home";
}
