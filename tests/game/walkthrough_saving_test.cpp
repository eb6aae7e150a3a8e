// The walkthrough's saves: progress kept by the pause, the window's close, a signal or a kill,
// continued by each player, and a damaged save refused.
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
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
#include "core/foundation/tloader.h"
#include "core/foundation/tpath.h"
#include "core/foundation/tsettings.h"
#include "core/gui/tscreen.h"
#include "core/gui/ttext.h"
#include "core/gui/ttextgraphic.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowscript.h"
#include "core/media/tprefswriter.h"
#include "game/app/gamemain.h"
#include "game/base/tbuffer.h"
#include "game/base/twindowrgba.h"
#include "game/core/gamescenes.h"
#include "game/core/tgame.h"
#include "game/core/windowtreesave.h"
#include "game/minigames/tgamejoinpieces.h"
#include "game/minigames/tgamewheels.h"
#include "game/minigames/tphysicsfield.h"
#include "game/minigames/twindow3d.h"
#include "game/scene/tbasedialog.h"
#include "game/scene/tfxemitter.h"
#include "game/scene/tgameinventory.h"
#include "game/scene/tgameitem.h"
#include "game/scene/tgameitemex.h"
#include "game/scene/tispywindow.h"
#include "game/tools/tsplineeditor.h"
#include "game/tools/twindow3deditor.h"
#include "game/ui/tachievements.h"
#include "game/ui/texwidgets.h"
#include "game/ui/tgamepause.h"
#include "game/ui/tlockscreen.h"
#include "game/ui/tsettings.h"
#include "game/ui/tsoundcontoller.h"
#include "game/ui/ttasklistwindow.h"
#include "game/ui/ttheoramoviewindow.h"
#include "platform/win32/win32_shell.h"
#include "tests/support/appsupport.h"
#include "tests/support/assetsupport.h"
#include "tests/support/clocksupport.h"
#include "tests/support/filesupport.h"
#include "tests/support/logsupport.h"
#include "tests/support/prefssupport.h"

#include "tests/support/walkthroughsupport.h"

using namespace LF50;
using namespace WispTest;

// The lantern lit, the progress is saved by the pause's way back to the menu: Continue in the same
// run builds the chapter afresh and lays the save over it, so the chapter's flags, the HUD's task
// list and the square as a saved scene come back.
TEST_F(WalkthroughTest, TheProgressSavedAfterTheLanternComesBackWithItsFlagsAndTasks)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(NewGame());
    ASSERT_TRUE(LightTheLantern());
    TWindow* tasks = Find("tasks");
    ASSERT_NE(tasks, nullptr);
    const TRect where = tasks->GetGlobalRect();
    ASSERT_TRUE(FramesUntil([&] { return TaskStack() == std::vector<std::string>{"taskwindow_cellar@0"}; }, 100));
    ASSERT_TRUE(SaveAndReturnToTheMenu());

    ASSERT_TRUE(ContinueTheGame());
    Frame();
    EXPECT_EQ(RunLua("return tostring(ChapterFlags.lantern)"), "true");
    EXPECT_EQ(RunLua("return tostring(IsSceneSaved('village'))"), "true");
    ASSERT_NE(Find("tasks"), nullptr);
    EXPECT_EQ(Find("tasks")->GetGlobalRect().left, where.left);
    EXPECT_EQ(Find("tasks")->GetGlobalRect().top, where.top);
    EXPECT_TRUE(Shown("tasks"));
    EXPECT_EQ(TaskStack(), (std::vector<std::string>{"taskwindow_cellar@0"}));
}

// The progress saved once the oil can has lit the lantern outlives the engine: a new start on the
// same player continues it, and the square has the spent can removed, the lit lantern in
// the bar, the lantern's task done and the chapter's flags as they were.
TEST_F(WalkthroughTest, TheProgressSavedAfterTheLanternIsLitComesBackInANewStart)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(NewGame());
    TGameInventory* inventory = TGameInventory::GetInstance();
    ASSERT_NE(inventory, nullptr);
    ASSERT_TRUE(FramesUntil([] { return !gScreenMouseCaptured; }));
    for (const char* name : {"oilcan", "lantern"}) {
        const TPoint centre = CentreOf(name);
        PressAt(centre.x, centre.y);
        TWindow* item = Find(name);
        ASSERT_TRUE(FramesUntil([&] { return item->GetParent() == inventory; })) << name;
    }
    // The can, picked out of its slot, is used on the lantern's.
    const int32_t slotY = (inventory->GetGlobalRect().top + inventory->GetGlobalRect().bottom) / 2;
    PressAt(68, slotY);
    ASSERT_EQ(GetGame()->GetCapturedItem(), Find("oilcan"));
    PressAt(168, inventory->GetGlobalRect().top - 6);
    TWindow* lit = Find("lantern_lit");
    ASSERT_TRUE(FramesUntil([&] { return lit->GetParent() == inventory && !AsGameItem(lit)->GetMove().mActive; }));
    ASSERT_EQ(RunLua("return GetInventoryItems()"), "lantern_lit,");
    ASSERT_EQ(RunLua("return tostring(ChapterFlags.lantern)"), "true");
    const std::vector<std::string> tasks = TaskStack();
    ASSERT_TRUE(SaveAndReturnToTheMenu());

    EndTheProgram();
    ASSERT_TRUE(StartToTheMenu(display));
    EXPECT_TRUE(Find("menu_continue")->HasFlags(TWindow::kFlagVisible)) << "the player has progress";
    ASSERT_TRUE(ContinueTheGame());
    Frame();
    EXPECT_EQ(RunLua("return tostring(IsSceneSaved('village'))"), "true");

    EXPECT_EQ(RunLua("return tostring(ChapterFlags.lantern)"), "true");
    EXPECT_EQ(RunLua("return GetInventoryItems()"), "lantern_lit,");
    ASSERT_NE(Find("lantern_lit"), nullptr);
    EXPECT_EQ(Find("lantern_lit")->GetParent(), TGameInventory::GetInstance());
    EXPECT_EQ(Find("oilcan"), nullptr);
    TWindow* can = Find("oilcan_removed");
    ASSERT_NE(can, nullptr) << "the spent can left the square";
    EXPECT_FALSE(can->HasFlags(TWindow::kFlagVisible));
    TWindow* unlit = Find("lantern_removed");
    ASSERT_NE(unlit, nullptr) << "the unlit lantern left the square";
    EXPECT_FALSE(unlit->HasFlags(TWindow::kFlagVisible));
    EXPECT_EQ(TaskStack(), tasks);
}

// A save cut short (a crash of an old build, a damaged disk) is refused whole: the new start says
// so, keeps nothing of it, and the chapter plays from the beginning.
TEST_F(WalkthroughTest, ADamagedSaveIsRefusedAndTheChapterStartsAfresh)
{
    TGameScript display;
    ASSERT_TRUE(ACanSavedAndARestart(display));
    // The common blob loses all but its first bytes.
    TSettings* settings = TSettings::Instance();
    ASSERT_NE(settings, nullptr);
    const TString key = "savecommon_se";
    TBuffer whole;
    ASSERT_TRUE(settings->LoadPropertyBlob(whole, key));
    ASSERT_GT(whole.GetSize(), 3);
    TBuffer cut;
    cut.WriteBytes(whole.GetData(), 3);
    settings->SetPropertyBlob(key, cut);

    WispTest::TLogCapture log;
    ASSERT_TRUE(ContinueTheGame());
    Frame();
    EXPECT_FALSE(log.Matching("[TGame::LoadCommon] The blob \"savecommon_se\" stops at its click lock and saved "
                              "scenes.").empty());
    EXPECT_EQ(RunLua("return tostring(IsSceneSaved('village'))"), "false");
    EXPECT_EQ(RunLua("return GetInventoryItems()"), "");
    ASSERT_NE(Find("oilcan"), nullptr) << "the can is back on the square";
    EXPECT_EQ(Find("oilcan_removed"), nullptr);
    EXPECT_TRUE(TakeIntoTheBar("oilcan")) << "and can be taken again";
    EXPECT_EQ(RunLua("return GetInventoryItems()"), "oilcan,");
}

// Progress continued twice in one run, back to the menu between, is the save's once: the
// inventory's can is the only window of its name, and lookups by name find it in its slot.
TEST_F(WalkthroughTest, TheProgressLoadedTwiceInARunHoldsOneOilCan)
{
    TGameScript display;
    ASSERT_TRUE(ACanSavedAndARestart(display));
    for (int load = 0; load < 2; ++load) {
        SCOPED_TRACE(load);
        ASSERT_TRUE(ContinueTheGame());
        Frame();
        EXPECT_EQ(RunLua("return GetInventoryItems()"), "oilcan,");
        EXPECT_EQ(RunLua("return GetItemParentName('oilcan')"), TGameInventory::GetInstance()->GetName().CStr());
        std::vector<TWindow*> cans;
        TWindowManager::Instance()->GetScreen()->FindAllByName(cans, "oilcan");
        EXPECT_EQ(cans.size(), 1u);
        ASSERT_TRUE(SaveAndReturnToTheMenu());
    }
}

// The window's close during play keeps the progress: the oil can has lit the lantern, "Yes" saves
// and ends the program. A new run on the same profile offers Continue, which brings the square
// back as it was left: the spent can and the unlit lantern gone from it, the lit lantern in the
// bar, the lantern's task done, the chapter's flags and the cellar door as they were, and the
// signboard let down.
TEST_F(WalkthroughTest, TheWindowsCloseDuringPlayKeepsTheSquareThatContinueBringsBack)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    EXPECT_FALSE(Find("menu_continue")->HasFlags(TWindow::kFlagVisible)) << "nothing saved yet";
    ASSERT_TRUE(NewGame());
    ASSERT_TRUE(FramesUntil([] { return !gScreenMouseCaptured; }));
    ASSERT_TRUE(TakeIntoTheBar("oilcan"));
    ASSERT_TRUE(TakeIntoTheBar("lantern"));
    TGameInventory* inventory = TGameInventory::GetInstance();
    const int32_t slotY = (inventory->GetGlobalRect().top + inventory->GetGlobalRect().bottom) / 2;
    PressAt(68, slotY);
    ASSERT_EQ(GetGame()->GetCapturedItem(), Find("oilcan"));
    PressAt(168, inventory->GetGlobalRect().top - 6);
    TWindow* lit = Find("lantern_lit");
    ASSERT_TRUE(FramesUntil([&] { return lit->GetParent() == inventory && !AsGameItem(lit)->GetMove().mActive; }));
    ASSERT_EQ(RunLua("return GetInventoryItems()"), "lantern_lit,");
    const std::vector<std::string> tasks = TaskStack();
    ASSERT_EQ(tasks, (std::vector<std::string>{"taskwindow_cellar@0"}));
    const uint32_t door = AsGameItem(Find("cellardoor"))->GetState();

    ASSERT_TRUE(CloseAndEnd());
    EndTheProgram();
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(Find("menu_continue")->HasFlags(TWindow::kFlagVisible)) << "the player has progress";
    Click(Find("menu_continue"));
    ASSERT_TRUE(FramesUntil([] { return GetGame() != nullptr; })) << "Continue opens no game";
    Frame();

    EXPECT_EQ(RunLua("return GetInventoryItems()"), "lantern_lit,");
    ASSERT_NE(Find("lantern_lit"), nullptr);
    EXPECT_EQ(Find("lantern_lit")->GetParent(), TGameInventory::GetInstance());
    EXPECT_TRUE(Find("lantern_lit")->HasFlags(TWindow::kFlagVisible));
    EXPECT_EQ(Find("oilcan"), nullptr) << "the spent can is back on the square";
    EXPECT_EQ(Find("lantern"), nullptr) << "the unlit lantern is back on the square";
    for (const char* gone : {"oilcan_removed", "lantern_removed"}) {
        ASSERT_NE(Find(gone), nullptr) << gone;
        EXPECT_FALSE(Find(gone)->HasFlags(TWindow::kFlagVisible)) << gone;
    }
    EXPECT_EQ(TaskStack(), tasks);
    EXPECT_EQ(RunLua("return tostring(ChapterFlags.lantern)"), "true");
    ASSERT_NE(AsGameItem(Find("cellardoor")), nullptr);
    EXPECT_EQ(AsGameItem(Find("cellardoor"))->GetState(), door);
    EXPECT_EQ(LuaString("ActiveGameScene"), "village");
    // The lantern burns: the signboard comes down again.
    auto* board = static_cast<TWindow3D*>(Find("signboard"));
    ASSERT_NE(board, nullptr);
    ASSERT_TRUE(FramesUntil([&] { return !board->IsRunning() && board->GetVertex(TWindow3D::kRD).y == 380.0f; }, 60))
        << "the signboard stays up over the lit lantern";
    EXPECT_TRUE(CloseAndEnd());
}

// A signal ends the program without asking and keeps the progress: the player, down in the cellar
// with the lit lantern in the bar, comes back there with Continue, and the way up finds the square
// as she left it. New game then starts the chapter afresh, waiting for no disk, and the saved
// progress goes: the next run offers no Continue.
TEST_F(WalkthroughTest, ASignalKeepsTheProgressWithoutAskingAndNewGameStartsAfresh)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(DownToTheCellar());

    ASSERT_EQ(std::raise(SIGTERM), 0);
    bool asked = false;
    bool ended = false;
    for (int i = 0; i < 50 && !ended; ++i) {
        Advance(20);
        mClock->Advance(20);
        ended = Pump();
        asked = asked || Find("quit_yes") != nullptr;
        if (!ended)
            mApp->Tick();
    }
    EXPECT_TRUE(ended) << "the signal did not end the program";
    EXPECT_FALSE(asked) << "a signal asks";

    EndTheProgram();
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(Find("menu_continue")->HasFlags(TWindow::kFlagVisible)) << "the signal kept nothing";
    Click(Find("menu_continue"));
    ASSERT_TRUE(FramesUntil([] { return GetGame() != nullptr; })) << "Continue opens no game";
    ASSERT_TRUE(FramesUntil([&] { return Find("Cellar")->HasFlags(TWindow::kFlagVisible); }, 50))
        << "Continue is not in the cellar";
    EXPECT_EQ(LuaString("ActiveGameScene"), "Cellar");
    EXPECT_EQ(RunLua("return GetInventoryItems()"), "lantern_lit,");
    ASSERT_NE(Find("lantern_lit"), nullptr);
    EXPECT_EQ(Find("lantern_lit")->GetParent(), TGameInventory::GetInstance()) << "a second lantern";
    Click(Find("sceneBackArea"));
    ASSERT_TRUE(FramesUntil([&] { return Shown("village") && Find("cellardoor") != nullptr; }, 50)) << "no way up";
    EXPECT_EQ(AsGameItem(Find("cellardoor"))->GetImagePath(), TString("images/chapter/items/cellardoor_open"));
    for (const char* gone : {"oilcan_removed", "lantern_removed"}) {
        ASSERT_NE(Find(gone), nullptr) << gone << ": the square was not kept";
        EXPECT_FALSE(Find(gone)->HasFlags(TWindow::kFlagVisible)) << gone;
    }
    ASSERT_TRUE(CloseAndEnd());

    EndTheProgram();
    ASSERT_TRUE(StartToTheMenu(display));
    std::atomic<int> waited{0};
    TPrefsWriter::SetStepHookForTesting([&](TPrefsWriteStep step) {
        if (step == TPrefsWriteStep::kAwaited)
            ++waited;
    });
    ASSERT_TRUE(NewGame());
    Frame();
    TPrefsWriter::SetStepHookForTesting(nullptr);
    EXPECT_EQ(waited, 0) << "New game waited for the disk to clear the saved progress";
    EXPECT_EQ(RunLua("return GetInventoryItems()"), "");
    ASSERT_NE(Find("oilcan"), nullptr);
    EXPECT_EQ(RunLua("return GetItemParentName('oilcan')"), "village");
    EXPECT_TRUE(Find("oilcan")->HasFlags(TWindow::kFlagVisible));
    EXPECT_EQ(LuaString("ActiveGameScene"), "village");
    EXPECT_FALSE(Find("Cellar")->HasFlags(TWindow::kFlagVisible));
    EXPECT_EQ(TaskStack(), (std::vector<std::string>{"taskwindow_lantern@0", "taskwindow_cellar@28"}));
    EXPECT_EQ(RunLua("return tostring(ChapterFlags.lantern)"), "nil");
    EXPECT_EQ(RunLua("return tostring(IsGameProgressSaved(false))"), "false") << "the old progress stays";

    EndTheProgram();
    ASSERT_TRUE(StartToTheMenu(display));
    EXPECT_FALSE(Find("menu_continue")->HasFlags(TWindow::kFlagVisible));
}

// Continue is offered to every player who has progress, each to her own: Ada keeps the oil can in
// the bar, Bram, a second player, starts afresh and keeps the lantern; either one, chosen in the
// player choice, continues with what she or he left.
TEST_F(WalkthroughTest, EveryPlayerWithProgressContinuesHisOwnGame)
{
    TGameScript display;
    ASSERT_TRUE(ToTheOpenSquare(display));
    ASSERT_TRUE(TakeIntoTheBar("oilcan"));
    ASSERT_TRUE(CloseAndEnd());

    EndTheProgram();
    ASSERT_TRUE(StartToTheMenu(display));
    Click(Find("changeplayer"));
    ASSERT_TRUE(FramesUntil([&] { return Find("newname") != nullptr; })) << "no player choice";
    ASSERT_TRUE(CreatePlayer("Bram"));
    EXPECT_FALSE(Find("menu_continue")->HasFlags(TWindow::kFlagVisible)) << "Bram has no progress";
    ASSERT_TRUE(NewGame());
    ASSERT_TRUE(FramesUntil([] { return !gScreenMouseCaptured; }));
    EXPECT_EQ(RunLua("return GetInventoryItems()"), "") << "Bram starts with Ada's bar";
    ASSERT_TRUE(TakeIntoTheBar("lantern"));
    ASSERT_TRUE(CloseAndEnd());

    struct Player {
        const char* mChoice; // the player choice's button, or null for the player of the last run
        const char* mBar;
        const char* mOnTheSquare;
    };
    for (const Player& player : {Player{nullptr, "lantern,", "oilcan"}, Player{"button0", "oilcan,", "lantern"}}) {
        SCOPED_TRACE(player.mBar);
        EndTheProgram();
        ASSERT_TRUE(StartToTheMenu(display));
        if (player.mChoice != nullptr) {
            Click(Find("changeplayer"));
            ASSERT_TRUE(FramesUntil([&] { return Find(player.mChoice) != nullptr; })) << "no player choice";
            Click(Find(player.mChoice));
            ASSERT_TRUE(FramesUntil([&] { return Find("menu_continue") != nullptr; })) << "no menu";
        }
        ASSERT_TRUE(Find("menu_continue")->HasFlags(TWindow::kFlagVisible)) << "no Continue";
        Click(Find("menu_continue"));
        ASSERT_TRUE(FramesUntil([] { return GetGame() != nullptr; })) << "Continue opens no game";
        Frame();
        EXPECT_EQ(RunLua("return GetInventoryItems()"), player.mBar);
        ASSERT_NE(Find(player.mOnTheSquare), nullptr);
        EXPECT_EQ(RunLua(std::string("return GetItemParentName('") + player.mOnTheSquare + "')"), "village");
        ASSERT_TRUE(CloseAndEnd());
    }
}

// Going down to the cellar leaves the square, and the progress is kept then: a program that ends
// down there without a word (killed, or its power gone) continues in the cellar, its search listed,
// with the lit lantern in the bar.
TEST_F(WalkthroughTest, LeavingTheSquareForTheCellarKeepsTheProgress)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(DownToTheCellar());

    EndTheProgram();
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(Find("menu_continue")->HasFlags(TWindow::kFlagVisible)) << "nothing kept on the way down";
    Click(Find("menu_continue"));
    ASSERT_TRUE(FramesUntil([] { return GetGame() != nullptr; })) << "Continue opens no game";
    ASSERT_TRUE(FramesUntil([&] { return Find("Cellar")->HasFlags(TWindow::kFlagVisible); }, 50))
        << "Continue is not in the cellar";
    TISpyWindowBW* cellar = AsISpyWindowBW(Find("Cellar"));
    ASSERT_NE(cellar, nullptr);
    EXPECT_EQ(cellar->GetListCount(), 8);
    ASSERT_NE(cellar->GetHudText(0), nullptr);
    EXPECT_STRNE(cellar->GetHudText(0)->GetText().CStr(), "");
    EXPECT_TRUE(FramesUntil([&] { return !Shown("village"); }, 30)) << "the square shows with the cellar";
    EXPECT_EQ(RunLua("return GetInventoryItems()"), "lantern_lit,");
    EXPECT_EQ(Find("lantern_lit")->GetParent(), TGameInventory::GetInstance());
}

// The way up from the cellar hands the save of the scene left to the store's writer: held before
// it writes anything, the square shows and the frames go on, and the writer is let go from the
// main line. A switch that waited for the file would hold the main line until the gate gave up.
// Once written, the save is the one a new start continues: the square, not the cellar.
TEST_F(WalkthroughTest, TheWayUpFromTheCellarShowsTheSquareWhileItsSaveWaitsForTheWriter)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(DownToTheCellar());

    TGate gate;
    std::atomic<bool> letGo{false};
    std::atomic<bool> gaveUp{false};
    TPrefsWriter::SetStepHookForTesting([&](TPrefsWriteStep step) {
        if (step != TPrefsWriteStep::kBegin || letGo)
            return;
        gate.Pass();
        gaveUp = !letGo;
    });
    Click(Find("sceneBackArea"));
    const bool held = gate.WaitArrived();
    const bool up = FramesUntil(
        [&] { return Shown("village") && !Shown("Cellar") && LuaString("ActiveGameScene") == "village"; }, 50);
    letGo = true;
    gate.Open();
    TPrefsWriter::SetStepHookForTesting(nullptr);
    ASSERT_TRUE(held) << "the writer never took the switch's save";
    EXPECT_FALSE(gaveUp) << "the switch waited for the file";
    EXPECT_TRUE(up) << "the square did not show while the save waited";

    EndTheProgram();
    ASSERT_TRUE(StartToTheMenu(display));
    Click(Find("menu_continue"));
    ASSERT_TRUE(FramesUntil([] { return GetGame() != nullptr; })) << "Continue opens no game";
    EXPECT_TRUE(FramesUntil([&] { return Shown("village") && LuaString("ActiveGameScene") == "village"; }, 50))
        << "the way up was not kept";
}

// A find the player makes and leaves at once, while the item still flies to its entry, through
// the pause's save-and-menu: Continue shows it found, gone from the cellar and struck from the
// list, and the search goes on from there.
TEST_F(WalkthroughTest, AFindStillOnItsWayWhenThePlayerSavesAndLeavesIsKeptFound)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(DownToTheCellar());
    TISpyWindowBW* cellar = AsISpyWindowBW(Find("Cellar"));
    ASSERT_NE(cellar, nullptr);
    ASSERT_TRUE(FramesUntil([&] { return cellar->IsPrepared(); }, 50));
    std::vector<std::string> inSight;
    for (int32_t i = 0; i < cellar->GetListCount(); ++i) {
        if (!cellar->GetListed(i)->HasState(itHidden))
            inSight.push_back(cellar->GetListed(i)->GetName().CStr());
    }
    ASSERT_GE(inSight.size(), 2u);
    const std::string first = inSight[0];
    const TPoint firstCentre = AsGameItem(Find(first.c_str()))->GetRectCenter();
    Click(Find(first.c_str()));
    Frame();
    ASSERT_EQ(cellar->GetFoundCount(), 0) << "the find ended before the player could leave";
    PressEscape();
    ASSERT_TRUE(FramesUntil([&] { return Find("pause_save_menu") != nullptr; }, 10)) << "no pause dialog";
    Frame();
    EXPECT_TRUE(WindowShowsTheFrame()) << "the pause dialog over the search";
    Click(Find("pause_save_menu"));
    ASSERT_TRUE(FramesUntil([&] { return Find("menu_continue") != nullptr; }, 50)) << "no main menu";

    Click(Find("menu_continue"));
    ASSERT_TRUE(FramesUntil([&] { return Find("Cellar") != nullptr && Find("Cellar")->HasFlags(TWindow::kFlagVisible); }, 50))
        << "Continue is not in the cellar";
    cellar = AsISpyWindowBW(Find("Cellar"));
    ASSERT_NE(cellar, nullptr);
    ASSERT_TRUE(FramesUntil([&] { return cellar->IsPrepared(); }, 50));
    EXPECT_EQ(cellar->GetFoundCount(), 1) << "the find was lost with the save";
    const TWindow* item = Find(first.c_str());
    EXPECT_TRUE(item == nullptr || !item->HasFlags(TWindow::kFlagVisible)) << "the found item is back in the cellar";
    // The dark area the find lay in is lifted, though the find was still on its way.
    for (int32_t area = 0; area < 3; ++area) {
        if (!cellar->PolygonContains(area, firstCentre))
            continue;
        const auto* cover = dynamic_cast<const TGameItem*>(Find(("it_back_" + std::to_string(area + 1)).c_str()));
        ASSERT_NE(cover, nullptr);
        EXPECT_TRUE(FramesUntil([&] { return !cover->HasFlags(TWindow::kFlagVisible) || cover->GetAlpha() <= 0.0f; }, 60))
            << "the dark area over the find came back";
    }
    bool struck = false;
    for (int32_t slot = 0; slot < TISpyWindow::kMaxListed; ++slot) {
        TText* text = cellar->GetHudText(slot);
        if (text != nullptr && text->GetTextGraphic() != nullptr && text->GetTextGraphic()->GetColor() == TISpyWindow::kFoundColor)
            struck = true;
    }
    EXPECT_TRUE(struck) << "no entry of the list is struck";
    EXPECT_TRUE(WindowShowsTheFrame()) << "the search after Continue";

    // The search goes on: the next item in sight is found as ever.
    Click(Find(inSight[1].c_str()));
    EXPECT_TRUE(FramesUntil([&] { return cellar->GetFoundCount() == 2; }, 300));
    EXPECT_TRUE(WindowShowsTheFrame()) << "the second find";
}


// Two players' games in one run never share their state. Ada lights the lantern, opens the well's
// close-up and goes back to the menu with her progress saved; Bram, a new player, starts a new game
// from the chapter's first state (every global the chapter keeps stands as at the run's first new
// game), takes the oil can, saves and continues: the inn sign stays up over the unlit lantern, no
// close-up opens and his save holds nothing of hers. Ada then continues her own game, and Bram his
// once more, right after hers: what his save does not hold comes back as it first was.
TEST_F(WalkthroughTest, TwoPlayersGamesInOneRunNeverShareTheirState)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(NewGame());
    const std::string firstState = ChapterGlobals();
    ASSERT_TRUE(LightTheLantern());
    Click(Find("it_well"));
    ASSERT_TRUE(FramesUntil([&] { return AsBaseDialog(Find("wellcloseup"))->GetAlpha() >= 1.0f; }, 30));
    ASSERT_TRUE(SaveAndReturnToTheMenu());

    const auto bramsGame = [&](const char* step) {
        SCOPED_TRACE(step);
        ASSERT_TRUE(FramesUntil([] { return !gScreenMouseCaptured; }));
        EXPECT_EQ(RunLua("return tostring(ChapterFlags.lantern)"), "nil");
        EXPECT_EQ(RunLua("return GetInventoryItems()"), "oilcan,");
        EXPECT_TRUE(Shown("lantern")) << "the unlit lantern is gone from the square";
        EXPECT_FALSE(Shown("wellcloseup")) << "Ada's close-up opens";
        EXPECT_EQ(TaskStack(), (std::vector<std::string>{"taskwindow_lantern@0", "taskwindow_cellar@28"}));
        // The signboard stays folded up: its lower edge never comes down to the square.
        auto* board = static_cast<TWindow3D*>(Find("signboard"));
        ASSERT_NE(board, nullptr);
        for (int i = 0; i < 60; ++i) {
            Frame();
            ASSERT_FALSE(board->IsRunning()) << "the signboard comes down over the unlit lantern";
        }
        EXPECT_EQ(board->GetVertex(TWindow3D::kRD).y, 260.0f);
        EXPECT_FALSE(ShowsPicture("images/chapter/signboard.png", TPoint(280, 260)));
    };
    ASSERT_TRUE(PlayAs("Bram"));
    ASSERT_TRUE(NewGame());
    EXPECT_EQ(ChangedGlobals(firstState, ChapterGlobals()), std::vector<std::string>())
        << "the new game starts from what Ada's game left";
    ASSERT_TRUE(FramesUntil([] { return !gScreenMouseCaptured; }));
    ASSERT_TRUE(TakeIntoTheBar("oilcan"));
    ASSERT_TRUE(SaveAndReturnToTheMenu());
    ASSERT_TRUE(ContinueTheGame());
    bramsGame("Bram's Continue after his save");
    ASSERT_TRUE(SaveAndReturnToTheMenu());

    ASSERT_TRUE(PlayAs("Ada"));
    ASSERT_TRUE(ContinueTheGame());
    ASSERT_TRUE(FramesUntil([] { return !gScreenMouseCaptured; }));
    EXPECT_EQ(RunLua("return tostring(ChapterFlags.lantern)"), "true");
    EXPECT_EQ(RunLua("return GetInventoryItems()"), "lantern_lit,");
    EXPECT_TRUE(FramesUntil([&] { return Shown("wellcloseup"); }, 30)) << "Ada's close-up is not open again";
    ASSERT_TRUE(SaveAndReturnToTheMenu());

    ASSERT_TRUE(PlayAs("Bram"));
    ASSERT_TRUE(ContinueTheGame());
    bramsGame("Bram's Continue after Ada's");
}

// A program killed right after each milestone of the chapter keeps it. The chapter's player, the
// real game start-up as a program of its own on this test's folders, plays from the progress to
// the next milestone (the lantern lit, the well's winch turned, the search finished, the chest
// opened) and stops in the frame that reached it, where it is killed; Continue then brings the
// player back with the milestone done and nothing finished asked again, and the next round plays
// on from there.
TEST_F(WalkthroughTest, AKillRightAfterEachMilestoneKeepsIt)
{
    const auto checkLantern = [&] {
        EXPECT_EQ(RunLua("return tostring(ChapterFlags.lantern)"), "true");
        EXPECT_EQ(RunLua("return GetInventoryItems()"), "lantern_lit,");
        EXPECT_EQ(TaskStack(), (std::vector<std::string>{"taskwindow_cellar@0"}));
        auto* board = static_cast<TWindow3D*>(Find("signboard"));
        ASSERT_NE(board, nullptr);
        EXPECT_TRUE(FramesUntil([&] { return !board->IsRunning() && board->GetVertex(TWindow3D::kRD).y == 380.0f; }, 100))
            << "the signboard stays up over the lit lantern";
    };
    const auto checkWinch = [&] {
        ASSERT_TRUE(FramesUntil([&] { return Shown("wellcloseup"); }, 30)) << "the well's close-up is not open again";
        TGameWheels* winch = AsGameWheels(Find("Winch"));
        ASSERT_NE(winch, nullptr);
        TGameItem* gear = AsGameItem(Find("it_wheel2"));
        ASSERT_NE(gear, nullptr);
        EXPECT_FALSE(gear->HasState(itOnlyDrag)) << "the gear can be dragged again";
        EXPECT_EQ(CentreOf("it_wheel2"), winch->GetTarget(2)) << "the gear is out of its slot";
        TGameItem* raised = AsGameItem(Find("wellbucket_up"));
        ASSERT_NE(raised, nullptr);
        EXPECT_TRUE(FramesUntil([&] { return raised->HasFlags(TWindow::kFlagVisible) && raised->GetAlpha() >= 1.0f; }, 60))
            << "the bucket is down again";
    };
    const auto checkSearch = [&] {
        ASSERT_TRUE(FramesUntil([&] { return Shown("Cellar") && Shown("ChestLock"); }, 60))
            << "Continue is not at the chest in the cellar";
        EXPECT_EQ(RunLua("return tostring(CellarSearchDone())"), "true");
        TISpyWindowBW* cellar = AsISpyWindowBW(Find("Cellar"));
        ASSERT_NE(cellar, nullptr);
        // The finished search shows its list struck: nothing is to be found again.
        for (int32_t slot = 0; slot < TISpyWindow::kMaxListed; ++slot) {
            TText* text = cellar->GetHudText(slot);
            if (text == nullptr || text->GetText().IsEmpty())
                continue;
            EXPECT_TRUE(text->GetTextGraphic() != nullptr && text->GetTextGraphic()->GetColor() == TISpyWindow::kFoundColor)
                << text->GetText().CStr() << " is to be found again";
        }
    };
    const auto checkChest = [&] {
        ASSERT_TRUE(FramesUntil([&] { return EndCardWhole(); }, 100)) << "no end card";
        EXPECT_FALSE(Shown("ChestLock")) << "the chest is asked again";
        char time[32];
        const int ended = static_cast<int>(LuaNumber("ChapterEndTime"));
        std::snprintf(time, sizeof time, "Time played: %d:%02d", ended / 60, ended % 60);
        EXPECT_EQ(LabelOf("endcard_time"), time);
    };
    const std::function<void()> checks[] = {checkLantern, checkWinch, checkSearch, checkChest};
    for (int milestone = 1; milestone <= 4; ++milestone) {
        SCOPED_TRACE("milestone " + std::to_string(milestone));
        {
            TWriterProcess player(WISP_CHAPTER_PLAYER, mHome.Root().string());
            ASSERT_TRUE(player.Started());
            while (player.Reports().empty() || player.Reports().back() == 0)
                ASSERT_TRUE(player.WaitForReports(player.Reports().size() + 1)) << "the player stopped";
            player.Kill();
            ASSERT_EQ(player.Reports().back(), milestone);
        }
        TGameScript display;
        ASSERT_TRUE(StartToTheMenu(display));
        ASSERT_TRUE(Shown("menu_continue")) << "the kill kept nothing";
        ASSERT_TRUE(ContinueTheGame());
        checks[milestone - 1]();
        EndTheProgram();
    }
}

// The player saved with the oil can in the bar; her data folder is full at the next start. The menu
// greets her with Continue, which has her progress; one line says saving waits for room. Save and
// return is refused and told while the disk is full; with room again in the same run, it lands,
// and the start after has the lantern she took meanwhile.
TEST_F(WalkthroughTest, AFullDiskAtTheStartShowsThePlayerAndHerSavesLandOnceItHasRoom)
{
    TFaultVfs vfs;
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(NewGame());
    ASSERT_TRUE(FramesUntil([] { return !gScreenMouseCaptured; }));
    ASSERT_TRUE(TakeIntoTheBar("oilcan"));
    ASSERT_TRUE(SaveAndReturnToTheMenu());
    EndTheProgram();

    vfs.SetDiskFull(true);
    TLogCapture log;
    ASSERT_TRUE(StartToTheMenu(display));
    EXPECT_EQ(log.Matching("cannot be written now").size(), 1u);
    EXPECT_TRUE(log.Matching("[TPrefsStorage::OpenInMemory]").empty());
    ASSERT_TRUE(Shown("menu_continue")) << "the full disk hid her progress";
    ASSERT_TRUE(ContinueTheGame());
    EXPECT_EQ(RunLua("return GetInventoryItems()"), "oilcan,");
    ASSERT_TRUE(FramesUntil([] { return !gScreenMouseCaptured; }));
    ASSERT_TRUE(TakeIntoTheBar("lantern"));
    PressEscape();
    ASSERT_TRUE(FramesUntil([&] { return Find("pause_save_menu") != nullptr; }, 20));
    Click(Find("pause_save_menu"));
    ASSERT_TRUE(FramesUntil([&] { return Find("pause_save_menu") == nullptr; }, 20));
    Frame();
    ASSERT_NE(GetGame(), nullptr) << "back at the menu with the progress refused";
    EXPECT_TRUE(ARefusedSaveIsTold());

    vfs.SetDiskFull(false);
    ASSERT_TRUE(SaveAndReturnToTheMenu());
    EXPECT_EQ(log.Matching("takes changes again").size(), 1u);
    EndTheProgram();
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(ContinueTheGame());
    EXPECT_EQ(RunLua("return GetInventoryItems()"), "oilcan,lantern,");
    // The store's files go through the shim: it stays until they are closed.
    EndTheProgram();
}

// The disk fills in play. Save and return keeps the player in the square, the pause closed, and
// the notice over the top of the screen says the progress could not be saved; the log says it
// once. Asked again, it goes back to the menu. Once space returns, Save and return saves: Continue has the oil can in
// the bar. When the disk fills again, the close question's Yes keeps the player in the chapter,
// told; asked again the program ends, and one line names what could not be written.
TEST_F(WalkthroughTest, ASaveTheDiskRefusesIsToldToThePlayerOnceARefusal)
{
    TFaultVfs vfs;
    TLogCapture log;
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(NewGame());
    ASSERT_TRUE(FramesUntil([] { return !gScreenMouseCaptured; }));
    const auto saveAndReturn = [&] {
        PressEscape();
        if (!FramesUntil([&] { return Find("pause_save_menu") != nullptr; }, 20))
            return false;
        Click(Find("pause_save_menu"));
        return FramesUntil([&] { return Find("pause_save_menu") == nullptr; }, 20);
    };

    vfs.SetDiskFull(true);
    ASSERT_TRUE(saveAndReturn());
    Frame();
    ASSERT_NE(GetGame(), nullptr) << "back at the menu with the progress refused";
    EXPECT_FALSE(IsGameHeldByPause()) << "the pause stays over the notice";
    EXPECT_TRUE(ARefusedSaveIsTold()) << "in the square";
    EXPECT_EQ(log.Matching("did not take the save").size(), 1u);
    ASSERT_TRUE(saveAndReturn());
    ASSERT_TRUE(FramesUntil([&] { return Find("menu_continue") != nullptr; }, 50)) << "told, the player cannot leave";
    EXPECT_EQ(log.Matching("did not take the save").size(), 1u) << "one line a refusal";

    vfs.SetDiskFull(false);
    Click(Find("menu_continue"));
    ASSERT_TRUE(FramesUntil([] { return GetGame() != nullptr && !gScreenMouseCaptured; })) << "no game";
    ASSERT_TRUE(TakeIntoTheBar("oilcan"));
    ASSERT_TRUE(saveAndReturn());
    ASSERT_TRUE(FramesUntil([&] { return Find("menu_continue") != nullptr; }, 50)) << "a saved game stays";
    Click(Find("menu_continue"));
    ASSERT_TRUE(FramesUntil([] { return GetGame() != nullptr && !gScreenMouseCaptured; })) << "no game";
    EXPECT_EQ(RunLua("return GetInventoryItems()"), "oilcan,") << "the save after the space came back";

    vfs.SetDiskFull(true);
    Send(WM_CLOSE);
    ASSERT_TRUE(FramesUntil([&] { return Find("quit_yes") != nullptr; }, 50));
    Click(Find("quit_yes"));
    ASSERT_TRUE(FramesUntil([&] { return Find("quit_yes") == nullptr; }, 50));
    for (int i = 0; i < 5; ++i)
        Frame();
    ASSERT_NE(GetGame(), nullptr) << "the program ended with the progress refused";
    EXPECT_TRUE(ARefusedSaveIsTold()) << "in the square, after the leave question";
    EXPECT_EQ(log.Matching("did not take the save").size(), 2u) << "a new refusal, a new line";
    EXPECT_TRUE(CloseAndEnd()) << "told, the player cannot leave";
    EndTheProgram();
    const std::vector<std::string> lost = log.Matching("[TPrefsStorage::Close]");
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_NE(lost[0].find("player 0: "), std::string::npos) << lost[0];
}

// Past the square the disk refuses the save as the player leaves: in the well's close-up and on
// the chest's board by the leave question's Yes, in the cellar by Save and return, on the end card
// by its Back to the menu. Each time she stays where she is, and the notice over the top of the
// screen (over the cellar's list, the board, the end card) tells her. With the space back, the
// next milestone lands and ends that refusal, so the next one is told again. Asked again on the
// end card, she goes back to the menu.
TEST_F(WalkthroughTest, ASaveRefusedPastTheSquareIsToldWhereThePlayerIs)
{
    TFaultVfs vfs;
    TGameScript display;
    ASSERT_TRUE(ToTheOpenSquare(display));
    const auto yesToLeaving = [&] {
        Send(WM_CLOSE);
        if (!FramesUntil([&] { return Find("quit_yes") != nullptr; }, 50))
            return false;
        Click(Find("quit_yes"));
        return FramesUntil([&] { return Find("quit_yes") == nullptr; }, 50);
    };

    ASSERT_TRUE(SolveTheWinch());
    vfs.SetDiskFull(true);
    ASSERT_TRUE(yesToLeaving());
    ASSERT_NE(GetGame(), nullptr) << "the program ended with the progress refused";
    EXPECT_TRUE(Shown("wellcloseup"));
    EXPECT_TRUE(ARefusedSaveIsTold()) << "in the well's close-up";
    vfs.SetDiskFull(false);

    Click(Find("wellcloseup_back"));
    ASSERT_TRUE(FramesUntil([&] { return !Shown("wellcloseup"); }, 30));
    ASSERT_TRUE(LightTheLantern());
    ASSERT_TRUE(DownTheOpenedCellarDoor());
    vfs.SetDiskFull(true);
    PressEscape();
    ASSERT_TRUE(FramesUntil([&] { return Find("pause_save_menu") != nullptr; }, 20));
    Click(Find("pause_save_menu"));
    ASSERT_TRUE(FramesUntil([&] { return Find("pause_save_menu") == nullptr; }, 20));
    ASSERT_NE(GetGame(), nullptr) << "back at the menu with the progress refused";
    EXPECT_TRUE(Shown("Cellar"));
    EXPECT_TRUE(ARefusedSaveIsTold()) << "over the cellar's list";
    vfs.SetDiskFull(false);

    ASSERT_TRUE(SearchTheCellar());
    vfs.SetDiskFull(true);
    ASSERT_TRUE(yesToLeaving());
    ASSERT_NE(GetGame(), nullptr) << "the program ended with the progress refused";
    EXPECT_TRUE(Shown("ChestLock"));
    EXPECT_TRUE(ARefusedSaveIsTold()) << "over the chest's board";
    vfs.SetDiskFull(false);

    for (const char* quarter : {"emblem_1", "emblem_2", "emblem_3", "emblem_4"})
        ASSERT_TRUE(PutQuarterHome(quarter)) << quarter;
    ASSERT_TRUE(FramesUntil([&] { return EndCardWhole(); }, 150)) << "no end card";
    vfs.SetDiskFull(true);
    Click(Find("endcard_menu"));
    ASSERT_NE(GetGame(), nullptr) << "back at the menu with the progress refused";
    EXPECT_TRUE(EndCardWhole());
    EXPECT_TRUE(ARefusedSaveIsTold()) << "over the end card";
    Click(Find("endcard_menu"));
    EXPECT_TRUE(FramesUntil([&] { return GetGame() == nullptr && Find("menu_new_game") != nullptr; }, 50))
        << "told, the player cannot leave the end card";
}
