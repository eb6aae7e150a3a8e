// The sample chapter played headless: the real game start-up runs on assets/ (software device,
// null audio, the engine's time moved by hand) and the chapter is driven by injected input only.
// This file holds the whole story in one test; the steps of each part of the chapter, each
// checking the state it reaches, are in walkthrough_<part>_test.cpp beside it.
#include <cmath>
#include <cstring>
#include <gmock/gmock.h>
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
#include "core/foundation/tpath.h"
#include "core/gui/tslider.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowscript.h"
#include "core/render/timagecodecs.h"
#include "core/render/ttexture.h"
#include "game/app/gamemain.h"
#include "game/core/gamescenes.h"
#include "game/base/tbuffer.h"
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
#include "game/ui/tachievements.h"
#include "game/ui/texwidgets.h"
#include "game/scene/tfxemitter.h"
#include "game/ui/tsoundcontoller.h"
#include "tests/support/appsupport.h"
#include "tests/support/clocksupport.h"
#include "tests/support/filesupport.h"
#include "tests/support/logsupport.h"

#include "tests/support/walkthroughsupport.h"

using namespace LF50;
using namespace WispTest;

// The chapter as one player plays it, by clicks, drags and keys alone: the first start names her,
// New game opens the square with its two tasks, she lights the lantern and the signboard comes
// down, returns to the menu with the progress saved and leaves the program. A new run continues
// where she left: she raises the well's bucket, goes down through the cellar door, finds the eight
// items, puts the chest's emblem together, and the end card gives her time and achievements; its
// button takes her back to the menu, where Continue still offers the ended chapter.
TEST_F(WalkthroughTest, TheChapterPlaysFromTheFirstStartToTheEndCard)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    EXPECT_FALSE(Shown("menu_continue")) << "nothing saved yet";
    ASSERT_TRUE(NewGame());
    ASSERT_TRUE(FramesUntil([] { return !gScreenMouseCaptured; }));
    // The square fades in once its pictures are in.
    ASSERT_TRUE(FramesUntil([&] { return AsBaseDialog(Find("village"))->GetAlpha() >= 1.0f; }, 30));
    EXPECT_EQ(TaskStack(), (std::vector<std::string>{"taskwindow_lantern@0", "taskwindow_cellar@28"}));
    for (const TProbe& probe : kSquareProbes)
        EXPECT_TRUE(ShowsColour(probe.mX, probe.mY, probe.mColour));
    // What the player sees is the whole frame, though each present hands over only changed rows.
    EXPECT_TRUE(WindowShowsTheFrame()) << "the square";
    const std::string firstState = ChapterGlobals();

    // The oil can and the lantern into the bar, the can onto the lantern: it burns.
    ASSERT_TRUE(LightTheLantern());
    TWindow* lit = Find("lantern_lit");
    ASSERT_TRUE(FramesUntil([&] { return lit->GetParent() == TGameInventory::GetInstance(); }));
    EXPECT_EQ(RunLua("return GetInventoryItems()"), "lantern_lit,");
    EXPECT_EQ(TaskStack(), (std::vector<std::string>{"taskwindow_cellar@0"}));
    EXPECT_EQ(RunLua("return tostring(Achievement_IsCompleted('Lamplighter'))"), "true");
    EXPECT_TRUE(FramesUntil([&] { return Shown("achievement_notice") && LabelOf("achievement_notice_text") ==
                                                                            "Lamplighter: the lantern burns"; },
                            10))
        << "no notice of the achievement";
    ASSERT_TRUE(FramesUntil([&] { return ShowsPicture("images/chapter/signboard.png", TPoint(280, 260)); }, 100))
        << "the signboard did not come down";
    EXPECT_TRUE(WindowShowsTheFrame()) << "the signboard down";

    // Play keeps none of the menu's own pictures.
    EXPECT_EQ(TTexture::Find("images/menu/background"), nullptr) << "the menu's backdrop stays loaded in play";

    // Back to the menu with the progress saved (its backdrop, the moon, is back), and out of the
    // program.
    ASSERT_TRUE(SaveAndReturnToTheMenu());
    EXPECT_TRUE(FramesUntil([&] { return ShowsColour(860, 130, 0xFFF7F2D6, 8); }, 100)) << "no menu backdrop";
    EXPECT_TRUE(WindowShowsTheFrame()) << "the menu after Save and return";
    TBuffer saved;
    ASSERT_TRUE(TSettings::Instance()->LoadPropertyBlob(saved, "savecommon_se"));
    EXPECT_GT(saved.GetSize(), 0);
    ASSERT_TRUE(CloseAndEnd());
    EndTheProgram();

    // A new run: the menu knows her and Continue brings the square back as she left it.
    ASSERT_TRUE(StartToTheMenu(display));
    EXPECT_EQ(Find("newname"), nullptr) << "the player was asked for again";
    ASSERT_TRUE(Shown("menu_continue"));
    EXPECT_EQ(LabelOf("menu_continue"), "Continue as Ada");
    ASSERT_TRUE(ContinueTheGame());
    ASSERT_TRUE(FramesUntil([] { return !gScreenMouseCaptured; }));
    lit = Find("lantern_lit");
    ASSERT_NE(lit, nullptr);
    EXPECT_EQ(lit->GetParent(), TGameInventory::GetInstance());
    EXPECT_EQ(RunLua("return GetInventoryItems()"), "lantern_lit,");
    EXPECT_EQ(TaskStack(), (std::vector<std::string>{"taskwindow_cellar@0"}));
    EXPECT_EQ(RunLua("return tostring(Achievement_IsCompleted('Lamplighter'))"), "true");
    EXPECT_TRUE(WindowShowsTheFrame()) << "the square after Continue";

    // The well close-up: the loose gear onto its slot raises the bucket; Back leads to the square.
    Click(Find("it_well"));
    auto* closeup = AsBaseDialog(Find("wellcloseup"));
    ASSERT_NE(closeup, nullptr);
    ASSERT_TRUE(FramesUntil([&] { return closeup->GetAlpha() >= 1.0f; }, 30)) << "the well did not open";
    Frame();
    EXPECT_FALSE(ShowsPicture("images/chapter/signboard.png", TPoint(280, 260))) << "the signboard over the well";
    TGameWheels* winch = AsGameWheels(Find("Winch"));
    ASSERT_NE(winch, nullptr);
    Drag(CentreOf("it_wheel2"), winch->GetTarget(2));
    EXPECT_TRUE(winch->IsDone()) << "the gear did not take its slot";
    TGameItem* raised = AsGameItem(Find("wellbucket_up"));
    ASSERT_NE(raised, nullptr);
    ASSERT_TRUE(FramesUntil([&] { return raised->GetAlpha() >= 1.0f; }, 60)) << "the bucket did not rise";
    EXPECT_TRUE(WindowShowsTheFrame()) << "the well close-up";
    Click(Find("wellcloseup_back"));
    ASSERT_TRUE(FramesUntil([&] { return !Shown("wellcloseup"); }, 30)) << "no way back from the well";

    // Down through the door with the lit lantern, and the search: eight items, the crate's too.
    ASSERT_TRUE(DownTheOpenedCellarDoor());
    EXPECT_TRUE(FramesUntil([&] { return !Shown("village"); }, 20)) << "the square stays under the cellar";
    Frame();
    EXPECT_TRUE(ShowsColour(512, 425, 0xFF322A21)) << "the square's flame over the cellar";
    EXPECT_TRUE(WindowShowsTheFrame()) << "the cellar";
    EXPECT_EQ(TaskStack(), (std::vector<std::string>{}));
    ASSERT_TRUE(SearchTheCellar());
    EXPECT_EQ(RunLua("return tostring(Achievement_IsCompleted('QuickEyes'))"), "true");

    // The chest: each quarter of the emblem dragged onto its place in the recess.
    TGameJoinPieces* board = AsGameJoinPieces(Find("ChestLock"));
    ASSERT_NE(board, nullptr);
    ASSERT_TRUE(FramesUntil([&] { return Shown("ChestLock"); }, 50));
    for (const char* name : {"emblem_1", "emblem_2", "emblem_3", "emblem_4"}) {
        TGameItem* piece = AsGameItem(Find(name));
        ASSERT_NE(piece, nullptr) << name;
        const TRect rect = piece->GetGlobalRect();
        const TPoint grab((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
        const TPoint home(grab.x - (piece->GetRect().left - piece->GetBasePosition().x),
                          grab.y - (piece->GetRect().top - piece->GetBasePosition().y));
        Drag(grab, home);
    }
    EXPECT_TRUE(board->IsDone()) << "the emblem is not whole";
    const int played = static_cast<int>(LuaNumber("GameTotalTime"));

    // The lid opens and the end card tells the time played and both achievements.
    ASSERT_TRUE(FramesUntil([&] { return EndCardWhole(); }, 200))
        << "no end card";
    EXPECT_FLOAT_EQ(AsGameItem(Find("chestlid"))->GetAlpha(), 0.0f) << "the lid stayed shut";
    EXPECT_EQ(LabelOf("endcard_title"), "The end of Lantern Night");
    char time[32];
    std::snprintf(time, sizeof time, "Time played: %d:%02d", played / 60, played % 60);
    EXPECT_EQ(LabelOf("endcard_time"), time);
    EXPECT_EQ(LabelOf("endcard_achievements"), "Achievements earned: Lamplighter, Quick eyes");
    EXPECT_TRUE(ShowsColour(300, 500, 0xFF0B0F20, 10)) << "the card's panel";
    EXPECT_TRUE(WindowShowsTheFrame()) << "the end card";

    // Its button: the menu, where the ended chapter can be looked at again.
    Click(Find("endcard_menu"));
    ASSERT_TRUE(FramesUntil([&] { return GetGame() == nullptr && Find("menu_new_game") != nullptr; }, 100))
        << "no way back to the menu";
    EXPECT_TRUE(Shown("menu_continue"));
    EXPECT_TRUE(FramesUntil([&] { return ShowsColour(860, 130, 0xFFF7F2D6, 8); }, 100)) << "no menu backdrop";

    // A new game after the ended chapter, in the same run, starts from the chapter's first state.
    ASSERT_TRUE(NewGame());
    ASSERT_TRUE(FramesUntil([] { return !gScreenMouseCaptured; }));
    ASSERT_TRUE(FramesUntil([&] { return AsBaseDialog(Find("village"))->GetAlpha() >= 1.0f; }, 30));
    EXPECT_EQ(ChangedGlobals(firstState, ChapterGlobals()), std::vector<std::string>())
        << "the new game starts from what the ended one left";
    EXPECT_EQ(TaskStack(), (std::vector<std::string>{"taskwindow_lantern@0", "taskwindow_cellar@28"}));
    EXPECT_EQ(RunLua("return GetInventoryItems()"), "");
    EXPECT_TRUE(Shown("oilcan") && Shown("lantern")) << "the square's items are not back";
    for (int i = 0; i < 30; ++i)
        Frame();
    for (const TProbe& probe : kSquareProbes)
        EXPECT_TRUE(ShowsColour(probe.mX, probe.mY, probe.mColour));
    EXPECT_TRUE(WindowShowsTheFrame()) << "the square of the new game";
    EXPECT_FALSE(ShowsPicture("images/chapter/signboard.png", TPoint(280, 260))) << "the signboard is down";
    ASSERT_TRUE(CloseAndEnd());
}
