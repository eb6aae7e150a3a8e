// The walkthrough's road on the square: cursors and tips, the oil can and the lantern taken into
// the bar and used, the hints, the tasks, the guide book, the achievement and the snapshot.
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
#include "core/foundation/tloader.h"
#include "core/foundation/tpath.h"
#include "core/foundation/tsettings.h"
#include "core/gui/ttext.h"
#include "core/gui/ttextgraphic.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowscript.h"
#include "core/media/tsoundinstance.h"
#include "core/render/timagecodecs.h"
#include "game/app/gamemain.h"
#include "game/core/gamescenes.h"
#include "game/ui/tsettings.h"
#include "game/core/tgame.h"
#include "game/base/tgametimer.h"
#include "game/core/thintanimation.h"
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
#include "game/tools/twindow3deditor.h"
#include "game/ui/tachievements.h"
#include "game/ui/texwidgets.h"
#include "game/scene/tfxemitter.h"
#include "game/ui/tgamepause.h"
#include "game/ui/tlockscreen.h"
#include "game/ui/tsoundcontoller.h"
#include "game/ui/ttasklistwindow.h"
#include "game/ui/ttheoramoviewindow.h"
#include "game/base/twindowrgba.h"
#include "game/scene/tfxsprite.h"
#include "tests/support/appsupport.h"
#include "tests/support/clocksupport.h"
#include "tests/support/filesupport.h"
#include "tests/support/logsupport.h"

#include "tests/support/walkthroughsupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// The desktop, where snapshots go, in a temporary folder while it lives.
class TSnapshotDesktop {
public:
    TSnapshotDesktop() : mFolders(GetFileFolders())
    {
        SetFileFolders(mFolders.mUser, mFolders.mCommon, TString(mDesktop.Root().string().c_str()), mFolders.mTemp,
                       mFolders.mDocuments);
    }
    ~TSnapshotDesktop()
    {
        SetFileFolders(mFolders.mUser, mFolders.mCommon, mFolders.mDesktop, mFolders.mTemp, mFolders.mDocuments);
    }
    TSnapshotDesktop(const TSnapshotDesktop&) = delete;
    TSnapshotDesktop& operator=(const TSnapshotDesktop&) = delete;
    const std::filesystem::path& Root() const { return mDesktop.Root(); }

private:
    TTempTree mDesktop;
    TFileFolders mFolders;
};

} // namespace

// The chapter's tasks in the HUD, done one by one as the lantern is lit and used on the cellar
// door; lighting the lantern completes the Lamplighter achievement, and its notice says so.
TEST_F(WalkthroughTest, TheChapterTasksAreDoneAndTheLanternMakesALamplighter)
{
    TGameScript display;
    const TAchievement* lamplighter = nullptr;
    ASSERT_TRUE(StartWithAchievement(display, "Lamplighter", lamplighter));
    EXPECT_STREQ(lamplighter->GetText().CStr(), "Lamplighter: light the square's lantern (0/1)");

    ASSERT_TRUE(NewGame());
    Frame();
    EXPECT_EQ(TaskStack(), (std::vector<std::string>{"taskwindow_lantern@0", "taskwindow_cellar@28"}));
    auto* cellar = static_cast<TTaskWindow*>(Find("taskwindow_cellar"));
    ASSERT_NE(cellar, nullptr);
    ASSERT_NE(cellar->GetTextWindow(), nullptr);
    EXPECT_STREQ(cellar->GetTextWindow()->GetText().CStr(), "Open the cellar");

    ASSERT_TRUE(LightTheLantern());
    EXPECT_EQ(TaskStack(), (std::vector<std::string>{"taskwindow_cellar@0"}));
    EXPECT_TRUE(lamplighter->IsCompleted());
    EXPECT_TRUE(FramesUntil([&] { return LabelOf("achievement_notice_text") == "Lamplighter: the lantern burns"; }, 10))
        << LabelOf("achievement_notice_text");

    ASSERT_TRUE(DownTheOpenedCellarDoor());
    EXPECT_EQ(TaskStack(), (std::vector<std::string>{}));
    EXPECT_EQ(Find("taskwindow_cellar"), nullptr);
}

// The inventory road: cursor kinds and the door's tip over the square, the oil can and the
// lantern taken by clicks into the bar, the can dragged out of its slot and used on the lantern
// (the lit lantern takes its place), and the lit lantern used on the cellar door. Saving and
// resuming with the inventory waits for the common save.
TEST_F(WalkthroughTest, TheOilCanLightsTheLanternAndTheLanternOpensTheCellar)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(NewGame());
    TGame* game = GetGame();
    TGameInventory* inventory = TGameInventory::GetInstance();
    ASSERT_NE(inventory, nullptr);
    ASSERT_EQ(inventory->GetParent(), game);
    // The scripts open the game to clicks once the chapter begins.
    ASSERT_TRUE(FramesUntil([] { return !gScreenMouseCaptured; }));
    const auto moveTo = [&](int x, int y) {
        PushMotion(x, y);
        Frame();
    };
    const auto press = [&](int x, int y) {
        PushButton(SDL_BUTTON_LEFT, true, x, y);
        Frame();
        PushButton(SDL_BUTTON_LEFT, false, x, y);
        Frame();
    };

    // Cursor kinds and tips as the pointer crosses the square.
    struct Over {
        const char* mName;
        int mCursor;
        const char* mTip;
    };
    for (const Over& over : {Over{"cellardoor", 8, "The cellar door"}, Over{"bucket", 9, ""}}) {
        const TPoint centre = CentreOf(over.mName);
        moveTo(centre.x, centre.y);
        EXPECT_EQ(game->GetCursorKind(), over.mCursor) << over.mName;
        EXPECT_EQ(std::string(game->GetTipText().CStr()), over.mTip) << over.mName;
    }
    moveTo(600, 300);
    EXPECT_EQ(game->GetCursorKind(), 1) << "over the bare square";

    // The oil can and the lantern are taken with a click each and fly into the bar.
    for (const char* name : {"oilcan", "lantern"}) {
        const TPoint centre = CentreOf(name);
        press(centre.x, centre.y);
        TWindow* item = Find(name);
        ASSERT_TRUE(FramesUntil([&] { return item->GetParent() == inventory; })) << name;
    }
    EXPECT_EQ(RunLua("return GetInventoryItems()"), "oilcan,lantern,");
    // Two items in three slots: nothing to scroll to.
    for (const char* name : {"scrollLeft", "scrollRight", "it_scrool_left_effect", "it_scrool_right_effect"})
        EXPECT_FALSE(Find(name)->HasFlags(TWindow::kFlagVisible)) << name;
    const int32_t slotY = (inventory->GetGlobalRect().top + inventory->GetGlobalRect().bottom) / 2;
    EXPECT_EQ(CentreOf("oilcan"), TPoint(68, slotY));
    EXPECT_EQ(CentreOf("lantern"), TPoint(168, slotY));
    EXPECT_EQ(RunLua("return IsItemState('oilcan', 0x1)"), "false") << "no longer on the square";

    // The can is picked out of its slot and dragged over the lantern's, the pointer just above the
    // bar; the press there uses it on the lantern, which lights.
    moveTo(68, slotY);
    PushButton(SDL_BUTTON_LEFT, true, 68, slotY);
    Frame();
    TGameItem* can = AsGameItem(Find("oilcan"));
    ASSERT_EQ(game->GetCapturedItem(), can);
    PushButton(SDL_BUTTON_LEFT, false, 68, slotY);
    Frame();
    const int aboveBar = inventory->GetGlobalRect().top - 6;
    moveTo(168, aboveBar);
    EXPECT_EQ(can->GetRectCenter(), TPoint(168, aboveBar)) << "the can follows the pointer";
    const TRect canRect = can->GetGlobalRect();
    const TRect lanternRect = Find("lantern")->GetGlobalRect();
    ASSERT_LT(lanternRect.top, canRect.bottom) << "the can overlaps the lantern's slot";
    press(168, aboveBar);
    EXPECT_EQ(game->GetCapturedItem(), nullptr);
    TWindow* lit = Find("lantern_lit");
    ASSERT_TRUE(FramesUntil([&] { return lit->GetParent() == inventory; }));
    EXPECT_EQ(RunLua("return GetInventoryItems()"), "lantern_lit,");
    EXPECT_FALSE(Find("lantern")->HasFlags(TWindow::kFlagVisible));
    EXPECT_FALSE(can->HasFlags(TWindow::kFlagVisible)) << "the oil is spent: the can faded away";

    // The lit lantern is used on the cellar door: the door opens (a drop is no knock), the lantern
    // goes back and the cellar shows.
    const TPoint litSlot = CentreOf("lantern_lit");
    moveTo(litSlot.x, litSlot.y);
    PushButton(SDL_BUTTON_LEFT, true, litSlot.x, litSlot.y);
    Frame();
    ASSERT_EQ(game->GetCapturedItem(), lit);
    PushButton(SDL_BUTTON_LEFT, false, litSlot.x, litSlot.y);
    Frame();
    const TPoint door = CentreOf("cellardoor");
    moveTo(door.x, door.y);
    press(door.x, door.y);
    EXPECT_EQ(game->GetCapturedItem(), nullptr);
    EXPECT_FALSE(TheCellarDoorRattles()) << "a drop on the door is no knock";
    EXPECT_EQ(RunLua("return GetSwitchScenesTriggerAvailibility('village', 'cellardoor')"), "true")
        << "the door opens";
    ASSERT_TRUE(FramesUntil([&] { return lit->GetParent() == inventory && !AsGameItem(lit)->GetMove().mActive; }));
    EXPECT_EQ(CentreOf("lantern_lit"), TPoint(68, slotY)) << "back in its slot";
    EXPECT_EQ(RunLua("return GetInventoryItems()"), "lantern_lit,");
    ASSERT_TRUE(FramesUntil([&] { return Shown("Cellar"); }, 50)) << "no cellar";
    EXPECT_EQ(LuaString("SoundScene"), "cellar");

    EXPECT_TRUE(CloseAndEnd());
}

// The hint button flies the hint from itself to the oil can, the first step of the square's road;
// once the game clock has run 30 s an item of the square sparkles.
TEST_F(WalkthroughTest, TheHintFliesToTheOilCanAndTheSquareSparkles)
{
    TGameScript display;
    ASSERT_TRUE(ToTheOpenSquare(display));
    TWindow* button = Find("hint_button");
    ASSERT_NE(button, nullptr);
    EXPECT_FLOAT_EQ(HintMeter(), 1.0f) << "the button is not ready";
    Click(button);
    EXPECT_LT(HintMeter(), 0.01f) << "the hint did not empty the meter";
    EXPECT_EQ(LuaString("HintTarget"), "oilcan");
    ASSERT_NE(gGame, nullptr);
    const THintAnimation& hint = *gGame->GetHintFx().front();
    EXPECT_NE(hint.GetState(), THintAnimation::kIdle);
    // The oil can's centre: 170 + 64 / 2, 616 + 64 / 2.
    EXPECT_FLOAT_EQ(hint.GetTarget().x, 202.0f);
    EXPECT_FLOAT_EQ(hint.GetTarget().y, 648.0f);
    ASSERT_TRUE(FramesUntil([&] { return hint.GetState() == THintAnimation::kCircling; }, 60)) << "no circling";
    EXPECT_LE(std::hypot(hint.GetPosition().x - 202.0f, hint.GetPosition().y - 648.0f), 80.5f);
    ASSERT_TRUE(FramesUntil([&] { return hint.GetState() == THintAnimation::kIdle; }, 200)) << "the hint stays";

    // The sparkle timer chooses one of the square's items, which shows the shared sparkle.
    ASSERT_TRUE(FramesUntil([] { return gGame->GetSparklingItem() != nullptr; }, 1600)) << "no sparkle in 30 s";
    TGameItem* sparkling = AsGameItem(gGame->GetSparklingItem());
    ASSERT_NE(sparkling, nullptr);
    ASSERT_NE(sparkling->GetParent(), nullptr);
    EXPECT_STREQ(sparkling->GetParent()->GetName().CStr(), "village");
    ASSERT_TRUE(FramesUntil([&] { return sparkling->GetLastSparkleMs() != 0; }, 5)) << "the item did not take it";
    const TPoint centre = sparkling->GetGlobalCenter();
    const TMat3& placed = gGame->CreateItemSparkleFx()->GetTransform().mMatrix;
    EXPECT_FLOAT_EQ(placed.m[6], static_cast<float>(centre.x) + sparkling->GetSparkleOffset().x);
    EXPECT_FLOAT_EQ(placed.m[7], static_cast<float>(centre.y) + sparkling->GetSparkleOffset().y);
}

// The pointer over the square is the chapter's own cursor picture for what lies under it (the
// hand over the cellar door, the use cursor over the bucket, the arrow over bare ground), the tip
// names items from the string tables, a use the chapter has no answer for puts a line under the
// title, and each use done closes its key of the use table.
TEST_F(WalkthroughTest, CursorsAndTipsFollowThePointerAndAWrongUseAnswersWithALine)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(NewGame());
    TGame* game = GetGame();
    TGameInventory* inventory = TGameInventory::GetInstance();
    ASSERT_NE(inventory, nullptr);
    ASSERT_TRUE(FramesUntil([] { return !gScreenMouseCaptured; }));
    const auto moveTo = [&](int x, int y) {
        PushMotion(x, y);
        Frame();
        Frame();
    };
    const auto press = [&](int x, int y) {
        PushButton(SDL_BUTTON_LEFT, true, x, y);
        Frame();
        PushButton(SDL_BUTTON_LEFT, false, x, y);
        Frame();
    };
    EXPECT_EQ(RunLua("return tostring(GetActionAvailable('village:oilcan')) .. ' ' .. "
                     "tostring(GetActionAvailable('village:lantern_lit'))"),
              "true true");

    struct Over {
        const char* mName;
        const char* mCursor;
        const char* mTip;
    };
    for (const Over& over : {Over{"cellardoor", "hand", "The cellar door"}, Over{"bucket", "use", ""}}) {
        const TPoint centre = CentreOf(over.mName);
        moveTo(centre.x, centre.y);
        EXPECT_TRUE(ShowsCursor(over.mCursor, centre)) << over.mName;
        EXPECT_EQ(std::string(game->GetTipText().CStr()), over.mTip) << over.mName;
    }
    moveTo(600, 300);
    EXPECT_TRUE(ShowsCursor("cursor", TPoint(600, 300))) << "over the bare square";
    EXPECT_FALSE(ShowsCursor("use", TPoint(600, 300))) << "over the bare square";

    for (const char* name : {"oilcan", "lantern"}) {
        const TPoint centre = CentreOf(name);
        press(centre.x, centre.y);
        TWindow* item = Find(name);
        ASSERT_TRUE(FramesUntil([&] { return item->GetParent() == inventory; })) << name;
    }
    const int32_t slotY = (inventory->GetGlobalRect().top + inventory->GetGlobalRect().bottom) / 2;
    moveTo(68, slotY);
    EXPECT_EQ(std::string(game->GetTipText().CStr()), "Oil can") << "the slot's tip from the string tables";

    // The can carried to the cellar door: the chapter has no use for the pair, the door stays shut
    // and a line under the title says so.
    PushButton(SDL_BUTTON_LEFT, true, 68, slotY);
    Frame();
    TGameItem* can = AsGameItem(Find("oilcan"));
    ASSERT_EQ(game->GetCapturedItem(), can);
    PushButton(SDL_BUTTON_LEFT, false, 68, slotY);
    Frame();
    const TPoint door = CentreOf("cellardoor");
    moveTo(door.x, door.y);
    ASSERT_EQ(RunLua("return GetCapturedItem()"), "oilcan");
    press(door.x, door.y);
    EXPECT_FALSE(TheCellarDoorRattles()) << "a drop on the door is no knock";
    EXPECT_EQ(RunLua("return GetSwitchScenesTriggerAvailibility('village', 'cellardoor')"), "false")
        << "the door stays shut";
    // The door takes part in a use still open: the wrong-use line answers.
    auto* welcome = static_cast<TText*>(Find("welcome"));
    EXPECT_EQ(std::string(welcome->GetText().CStr()), "That does not go together.");

    // The right button sends the can back; then it lights the lantern and its use closes.
    PushButton(SDL_BUTTON_RIGHT, true, door.x, door.y);
    Frame();
    PushButton(SDL_BUTTON_RIGHT, false, door.x, door.y);
    ASSERT_TRUE(FramesUntil([&] { return can->GetParent() == inventory && !can->GetMove().mActive; }));
    EXPECT_EQ(RunLua("return GetInventoryItems()"), "oilcan,lantern,");
    ASSERT_TRUE(FramesUntil([&] { return std::string(welcome->GetText().CStr()) != "That does not go together."; },
                            200))
        << "the wrong-use line stays";
    moveTo(68, slotY);
    PushButton(SDL_BUTTON_LEFT, true, 68, slotY);
    Frame();
    ASSERT_EQ(game->GetCapturedItem(), can);
    PushButton(SDL_BUTTON_LEFT, false, 68, slotY);
    Frame();
    const int aboveBar = inventory->GetGlobalRect().top - 6;
    moveTo(168, aboveBar);
    press(168, aboveBar);
    EXPECT_EQ(game->GetCapturedItem(), nullptr);
    EXPECT_EQ(can->GetUseCount(), 0) << "the can's one use is spent";
    EXPECT_EQ(RunLua("return tostring(GetActionAvailable('village:oilcan')) .. ' ' .. "
                     "tostring(GetActionAvailable('village:lantern_lit'))"),
              "false true");
    EXPECT_NE(std::string(welcome->GetText().CStr()), "That does not go together.") << "the right use is answered";
}

// The HUD's guide button opens the guide book over the square: its contents and its first page
// with the page's title, lines and picture where guide.xml places it; Next and Previous leaf
// across the pages and into the next chapter. The game holds while the book is open, and Close or
// Escape closes it without opening the pause, the square and its time going on as they stood.
TEST_F(WalkthroughTest, TheGuideButtonOpensTheGuideBookWhichLeafsThroughItsPagesHoldingTheGame)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(NewGame());
    for (int i = 0; i < 10; ++i)
        Frame();
    ASSERT_TRUE(Shown("guide_button")) << "no guide button on the HUD";
    EXPECT_EQ(LabelOf("guide_button"), "Guide");

    // A page as guide.xml gives it: the chapter's title, the lines, and each picture with its
    // position on the page.
    struct Picture {
        const char* mFile;
        TPoint mAt;
    };
    struct Page {
        const char* mTitle;
        std::vector<std::string> mLines;
        std::vector<Picture> mPictures;
        const char* mNumber;
    };
    const Page pages[] = {
        {"The village square",
         {"Night has fallen over the square and the lantern on the cobbles is cold.",
          "Look around: the well, the inn sign and the cellar door hide more than they show."},
         {{"images/guide/square.png", TPoint(0, 46)}},
         "Page 1 of 3"},
        {"The village square",
         {"Take the oil can and the lantern into your bag.", "Use the oil can on the lantern, and it will burn again.",
          "Carry the lit lantern to the cellar door to open it."},
         {{"images/guide/oilcan.png", TPoint(0, 46)}, {"images/guide/cellardoor.png", TPoint(250, 46)}},
         "Page 2 of 3"},
        {"The cellar",
         {"Eight things wait in the dark. The lantern's light shows where they lie.",
          "Find them all within a minute to earn \"Quick eyes\"."},
         {{"images/guide/cellar.png", TPoint(0, 46)}},
         "Page 3 of 3"},
    };
    const auto showsPage = [&](const Page& page) {
        SCOPED_TRACE(page.mNumber);
        EXPECT_EQ(LabelOf("guide_page_title"), page.mTitle);
        EXPECT_EQ(LabelOf("guide_page_number"), page.mNumber);
        for (size_t i = 0; i < page.mLines.size(); ++i)
            EXPECT_EQ(LabelOf(("guide_line" + std::to_string(i + 1)).c_str()), page.mLines[i]);
        EXPECT_EQ(Find(("guide_line" + std::to_string(page.mLines.size() + 1)).c_str()), nullptr)
            << "a line of another page stays";
        TWindow* sheet = Find("guide_page");
        ASSERT_NE(sheet, nullptr);
        const TRect origin = sheet->GetGlobalRect();
        for (const Picture& picture : page.mPictures)
            EXPECT_TRUE(ShowsPicture(picture.mFile, TPoint(origin.left + picture.mAt.x, origin.top + picture.mAt.y)));
    };

    const struct {
        const char* mName;
        std::function<void()> mClose;
    } ways[] = {
        {"Close", [&] { Click(Find("guide_close")); }},
        {"Escape", [&] { PressEscape(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.mName);
        Click(Find("guide_button"));
        ASSERT_TRUE(FramesUntil([&] { return Find("guide_page_title") != nullptr; }, 10)) << "no guide";
        EXPECT_FALSE(ShowsColour(kLitWindow.mX, kLitWindow.mY, kLitWindow.mColour)) << "the book is not over the square";
        EXPECT_EQ(LabelOf("guide_title"), "Lantern Night: the guide");
        EXPECT_EQ(LabelOf("guide_chapter1"), "The village square");
        EXPECT_EQ(LabelOf("guide_chapter2"), "The cellar");
        const double held = LuaNumber("GameTotalTime");

        showsPage(pages[0]);
        EXPECT_FALSE(Shown("guide_previous")) << "a page before the first";
        for (const int page : {1, 2}) {
            Click(Find("guide_next"));
            showsPage(pages[page]);
            EXPECT_TRUE(Shown("guide_previous"));
        }
        EXPECT_FALSE(Shown("guide_next")) << "a page after the last";
        Click(Find("guide_previous"));
        showsPage(pages[1]);
        EXPECT_TRUE(Shown("guide_next"));
        for (int i = 0; i < 50; ++i)
            Frame();
        EXPECT_EQ(LuaNumber("GameTotalTime"), held) << "the game's time went on under the guide";

        way.mClose();
        ASSERT_TRUE(FramesUntil([&] { return Find("guide_page_title") == nullptr; }, 10)) << "the guide stays";
        EXPECT_EQ(Find("pause_resume"), nullptr) << "the guide's Escape opened the pause";
        Frame();
        EXPECT_TRUE(ShowsColour(kLitWindow.mX, kLitWindow.mY, kLitWindow.mColour));
        const double resumed = LuaNumber("GameTotalTime");
        EXPECT_NEAR(resumed - held, 0.0, 0.1) << "the time of the guide was counted";
        for (int i = 0; i < 50; ++i)
            Frame();
        EXPECT_NEAR(LuaNumber("GameTotalTime") - resumed, 1.0, 0.021);
    }
}

// The pointer over the cellar door shows the door's tip beside it, drawn over the square, and
// leaving the door takes it away; the cobweb shows the use cursor, and a click brushes it away.
TEST_F(WalkthroughTest, TheDoorsTipShowsAtThePointerAndTheCobwebGoesWhenClicked)
{
    TGameScript display;
    ASSERT_TRUE(ToTheOpenSquare(display));
    const auto moveTo = [&](int x, int y) {
        PushMotion(x, y);
        Frame();
        Frame();
    };
    auto* tip = static_cast<TText*>(Find("Tip"));
    ASSERT_NE(tip, nullptr) << "the game window has no tip";
    ASSERT_TRUE(tip->IsKindOf(TText::GetClassId()));

    const TPoint door = CentreOf("cellardoor");
    moveTo(door.x, door.y);
    EXPECT_EQ(std::string(tip->GetText().CStr()), "The cellar door");
    const TRect at = tip->GetGlobalRect();
    EXPECT_GE(at.left, door.x) << "beside the pointer";
    EXPECT_LE(at.left, door.x + 40);
    EXPECT_GE(at.top, door.y);
    EXPECT_LE(at.top, door.y + 40);
    const std::vector<uint32_t> shown = Pixels(at);

    moveTo(600, 300);
    EXPECT_EQ(std::string(tip->GetText().CStr()), "") << "the tip stays after leaving the door";
    moveTo(600, 302);
    EXPECT_NE(Pixels(at), shown) << "the tip's text is not drawn";

    moveTo(door.x, door.y);
    EXPECT_EQ(std::string(tip->GetText().CStr()), "The cellar door") << "the tip does not come back";

    TGameItem* cobweb = AsGameItem(Find("cobweb"));
    ASSERT_NE(cobweb, nullptr);
    const TPoint web = CentreOf("cobweb");
    moveTo(web.x, web.y);
    EXPECT_TRUE(ShowsCursor("use", web));
    EXPECT_EQ(std::string(tip->GetText().CStr()), "") << "the cobweb has no tip";
    PushButton(SDL_BUTTON_LEFT, true, web.x, web.y);
    Frame();
    PushButton(SDL_BUTTON_LEFT, false, web.x, web.y);
    ASSERT_TRUE(FramesUntil([&] { return !cobweb->HasFlags(TWindow::kFlagVisible); }, 100))
        << "a click on the cobweb does nothing";
    moveTo(web.x + 1, web.y);
    EXPECT_FALSE(ShowsCursor("use", TPoint(web.x + 1, web.y))) << "the use cursor stays where the cobweb was";
    EXPECT_TRUE(ShowsCursor("cursor", TPoint(web.x + 1, web.y)));
}

// A click on the oil can takes it, and its name and the hand that offered it go with it at once:
// the pointer has not moved, yet neither the tip nor the cursor speaks of a can flying into the bar.
TEST_F(WalkthroughTest, TheOilCansNameAndTakeCursorGoWithTheCanWhenAClickTakesIt)
{
    TGameScript display;
    ASSERT_TRUE(ToTheOpenSquare(display));
    auto* tip = static_cast<TText*>(Find("Tip"));
    ASSERT_NE(tip, nullptr) << "the game window has no tip";
    TWindow* can = Find("oilcan");
    ASSERT_NE(can, nullptr);
    const TPoint centre = CentreOf("oilcan");
    PushMotion(centre.x, centre.y);
    Frame();
    Frame();
    ASSERT_EQ(std::string(tip->GetText().CStr()), "Oil can");
    ASSERT_EQ(GetGame()->GetCursorKind(), 9) << "no take cursor over the can";

    PushButton(SDL_BUTTON_LEFT, true, centre.x, centre.y);
    Frame();
    PushButton(SDL_BUTTON_LEFT, false, centre.x, centre.y);
    Frame();
    EXPECT_EQ(std::string(tip->GetText().CStr()), "") << "the tip names the can it no longer points at";
    EXPECT_EQ(GetGame()->GetCursorKind(), 1) << "the take cursor stays where the can was";
    ASSERT_TRUE(FramesUntil([&] { return can->GetParent() == TGameInventory::GetInstance(); }))
        << "the click did not take the can";
    EXPECT_EQ(std::string(tip->GetText().CStr()), "");
}

// The square's hint follows the road: at the start it points at the oil can, not the well, and
// empties the meter along the button's foot; a second press while the meter fills again does
// nothing; once it is full (20 s of game time) the hint points at the lantern, the oil can's
// target.
TEST_F(WalkthroughTest, TheSquaresHintFollowsTheRoadAndRecharges)
{
    TGameScript display;
    ASSERT_TRUE(ToTheOpenSquare(display));
    ASSERT_TRUE(FramesUntil([&] { return AsBaseDialog(Find("village"))->GetAlpha() >= 1.0f; }, 30));
    ASSERT_NE(gGame, nullptr);
    const THintAnimation& hint = *gGame->GetHintFx().front();
    TWindow* button = Find("hint_button");
    ASSERT_NE(button, nullptr);
    const auto exactCentreOf = [&](const char* name) {
        const TRect rect = Find(name)->GetGlobalRect();
        return TVec2(static_cast<float>(rect.left + rect.right) * 0.5f, static_cast<float>(rect.top + rect.bottom) * 0.5f);
    };
    // A point of the meter's groove a third along, and whether it shows the lantern light.
    const TRect buttonRect = button->GetGlobalRect();
    const int meterX = buttonRect.left + 40;
    const int meterY = buttonRect.top + 30;
    const auto lit = [&] {
        const uint32_t pixel = BackBufferPixel(meterX, meterY);
        const int red = static_cast<int>((pixel >> 16) & 0xFF);
        const int blue = static_cast<int>(pixel & 0xFF);
        return red > 0xB0 && red - blue > 0x60;
    };
    EXPECT_TRUE(lit()) << "the ready button's meter is not full";

    Click(button);
    EXPECT_EQ(LuaString("HintTarget"), "oilcan");
    EXPECT_NE(hint.GetState(), THintAnimation::kIdle);
    EXPECT_FLOAT_EQ(hint.GetTarget().x, exactCentreOf("oilcan").x);
    EXPECT_FLOAT_EQ(hint.GetTarget().y, exactCentreOf("oilcan").y);
    Frame();
    EXPECT_FALSE(lit()) << "the hint did not empty the meter";
    ASSERT_TRUE(FramesUntil([&] { return hint.GetState() == THintAnimation::kIdle; }, 200)) << "the hint stays";

    // Pressed again at once: nothing flies and the recharge goes on.
    ASSERT_TRUE(TakeIntoTheBar("oilcan"));
    float recharged = HintMeter();
    ASSERT_GT(recharged, 0.0f);
    Click(button);
    EXPECT_EQ(hint.GetState(), THintAnimation::kIdle);
    EXPECT_GE(HintMeter(), recharged) << "the press started the recharge again";
    EXPECT_FALSE(lit());

    // Past half the recharge the meter glows a third along; the button still waits.
    for (int i = 0; i < 100; ++i)
        Frame(100);
    EXPECT_TRUE(lit()) << "the meter did not fill";
    recharged = HintMeter();
    Click(button);
    EXPECT_EQ(hint.GetState(), THintAnimation::kIdle);
    EXPECT_GE(HintMeter(), recharged) << "the press started the recharge again";

    ASSERT_TRUE(UntilTheHintRecharges());
    Click(button);
    EXPECT_LT(HintMeter(), 0.01f) << "the hint did not empty the meter";
    EXPECT_EQ(LuaString("HintTarget"), "lantern");
    EXPECT_NE(hint.GetState(), THintAnimation::kIdle);
    EXPECT_FLOAT_EQ(hint.GetTarget().x, exactCentreOf("lantern").x);
    EXPECT_FLOAT_EQ(hint.GetTarget().y, exactCentreOf("lantern").y);
}

// The oil can is dragged out of the bar as a player drags: pressed in its slot, moved and let go
// over the target. Let go on the cellar door, it does not fit and the chapter says so; let go on
// the lantern, in its slot or still standing in the square, the lantern lights, its task is done
// and the Lamplighter is earned.
TEST_F(WalkthroughTest, TheOilCanDraggedOntoTheLanternInItsSlotLightsItAndAWrongDropIsAnswered)
{
    TGameScript display;
    const TAchievement* lamplighter = nullptr;
    ASSERT_TRUE(StartWithAchievement(display, "Lamplighter", lamplighter));
    ASSERT_TRUE(NewGame());
    TGame* game = GetGame();
    TGameInventory* inventory = TGameInventory::GetInstance();
    ASSERT_NE(inventory, nullptr);
    ASSERT_TRUE(FramesUntil([] { return !gScreenMouseCaptured; }));
    for (const char* name : {"oilcan", "lantern"}) {
        PressAt(CentreOf(name).x, CentreOf(name).y);
        TWindow* item = Find(name);
        ASSERT_TRUE(FramesUntil([&] { return item->GetParent() == inventory && !AsGameItem(item)->GetMove().mActive; }))
            << name;
    }
    TGameItem* can = AsGameItem(Find("oilcan"));
    const TPoint canSlot = CentreOf("oilcan");
    auto* line = static_cast<TText*>(Find("welcome"));
    ASSERT_NE(line, nullptr);
    const std::string welcomeLine = line->GetText().CStr();

    // On the cellar door the can does not fit: the line says so for three seconds of game time and
    // the can stays in hand; a click on the bar's empty slot puts it back.
    Drag(canSlot, CentreOf("cellardoor"));
    EXPECT_STREQ(line->GetText().CStr(), "That does not go together.");
    for (int i = 0; i < 140; ++i)
        Frame();
    EXPECT_STREQ(line->GetText().CStr(), "That does not go together.") << "the line went before its time";
    EXPECT_TRUE(FramesUntil([&] { return welcomeLine == line->GetText().CStr(); }, 20))
        << "the wrong-use line stays: " << line->GetText().CStr();
    EXPECT_EQ(game->GetCapturedItem(), can);
    EXPECT_EQ(RunLua("return IsItemState('cellardoor', 0x20)"), "false");
    PressAt(canSlot.x + 200, canSlot.y);
    EXPECT_EQ(game->GetCapturedItem(), nullptr);
    ASSERT_TRUE(FramesUntil([&] { return can->GetParent() == inventory && !can->GetMove().mActive; }));
    EXPECT_EQ(CentreOf("oilcan"), canSlot);
    EXPECT_FALSE(lamplighter->IsCompleted());

    // On the lantern's slot it lights the lantern.
    Drag(canSlot, CentreOf("lantern"));
    EXPECT_EQ(game->GetCapturedItem(), nullptr);
    TWindow* lit = Find("lantern_lit");
    ASSERT_TRUE(FramesUntil([&] { return lit->GetParent() == inventory; }));
    EXPECT_EQ(RunLua("return GetInventoryItems()"), "lantern_lit,");
    EXPECT_FALSE(Find("lantern")->HasFlags(TWindow::kFlagVisible));
    EXPECT_EQ(TaskStack(), (std::vector<std::string>{"taskwindow_cellar@0"}));
    EXPECT_TRUE(lamplighter->IsCompleted());

    EXPECT_TRUE(CloseAndEnd());
}

TEST_F(WalkthroughTest, TheOilCanDraggedOntoTheLanternStandingInTheSquareLightsIt)
{
    TGameScript display;
    const TAchievement* lamplighter = nullptr;
    ASSERT_TRUE(StartWithAchievement(display, "Lamplighter", lamplighter));
    ASSERT_TRUE(NewGame());
    TGame* game = GetGame();
    TGameInventory* inventory = TGameInventory::GetInstance();
    ASSERT_NE(inventory, nullptr);
    ASSERT_TRUE(FramesUntil([] { return !gScreenMouseCaptured; }));
    const TPoint canAtFirst = CentreOf("oilcan");
    PushMotion(canAtFirst.x, canAtFirst.y);
    Frame();
    PushButton(SDL_BUTTON_LEFT, true, canAtFirst.x, canAtFirst.y);
    Frame();
    PushButton(SDL_BUTTON_LEFT, false, canAtFirst.x, canAtFirst.y);
    Frame();
    TGameItem* can = AsGameItem(Find("oilcan"));
    ASSERT_TRUE(FramesUntil([&] { return can->GetParent() == inventory && !can->GetMove().mActive; }));

    const TPoint from = CentreOf("oilcan");
    const TPoint to = CentreOf("lantern");
    PushMotion(from.x, from.y);
    Frame();
    PushButton(SDL_BUTTON_LEFT, true, from.x, from.y);
    Frame();
    ASSERT_EQ(game->GetCapturedItem(), can);
    for (int step = 1; step <= 4; ++step) {
        PushMotion(from.x + (to.x - from.x) * step / 4, from.y + (to.y - from.y) * step / 4);
        Frame();
    }
    PushButton(SDL_BUTTON_LEFT, false, to.x, to.y);
    Frame();
    EXPECT_EQ(game->GetCapturedItem(), nullptr);
    EXPECT_FALSE(Find("lantern")->HasFlags(TWindow::kFlagVisible)) << "the lit lantern takes its place";
    TWindow* lit = Find("lantern_lit");
    ASSERT_TRUE(FramesUntil([&] { return lit->GetParent() == inventory; })) << "and flies into the bar";
    EXPECT_EQ(RunLua("return GetInventoryItems()"), "lantern_lit,");
    EXPECT_FALSE(can->HasFlags(TWindow::kFlagVisible)) << "the oil is spent";
    EXPECT_EQ(TaskStack(), (std::vector<std::string>{"taskwindow_cellar@0"}));
    EXPECT_TRUE(lamplighter->IsCompleted());

    EXPECT_TRUE(CloseAndEnd());
}

// The Lamplighter earned by play: the oil can dragged onto the lantern in the bar. Its notice shows
// over the square for a few seconds of game time, lets a click through to the square under it, and
// fades out. The menu's achievements dialog then lists it as earned for Ada, after a new program
// start too; Bram, a second player, has not earned it, and Ada, chosen again, has.
TEST_F(WalkthroughTest, TheLamplighterEarnedByPlayIsNoticedAndListedForItsPlayerOnly)
{
    TGameScript display;
    ASSERT_TRUE(StartToTheMenu(display));
    ASSERT_TRUE(NewGame());
    TGameInventory* inventory = TGameInventory::GetInstance();
    ASSERT_NE(inventory, nullptr);
    ASSERT_TRUE(FramesUntil([] { return !gScreenMouseCaptured; }));
    ASSERT_TRUE(TakeIntoTheBar("oilcan"));
    ASSERT_TRUE(TakeIntoTheBar("lantern"));
    EXPECT_FALSE(Shown("achievement_notice")) << "a notice before anything was earned";

    Drag(CentreOf("oilcan"), CentreOf("lantern"));
    ASSERT_TRUE(FramesUntil([&] { return Shown("achievement_notice"); }, 5)) << "no notice";

    // One second in: the banner stands over the square with the notice's text.
    for (int i = 0; i < 50; ++i)
        Frame();
    auto* notice = dynamic_cast<TWindowRGBA*>(Find("achievement_notice"));
    ASSERT_NE(notice, nullptr);
    EXPECT_FLOAT_EQ(notice->GetAlpha(), 1.0f);
    EXPECT_EQ(LabelOf("achievement_notice_title"), "Achievement earned");
    EXPECT_EQ(LabelOf("achievement_notice_text"), "Lamplighter: the lantern burns");
    const TRect banner = notice->GetGlobalRect();
    const int middle = (banner.top + banner.bottom) / 2;
    EXPECT_TRUE(ShowsColour(banner.left + 2, middle, 0xFFCC9E52, 24)) << "no brass frame";

    // A click on the banner is a click on the square: on empty ground there, it counts towards
    // the padlock as any click that nothing uses.
    TLockScreen* lock = FindLockScreen();
    ASSERT_NE(lock, nullptr);
    const int32_t clicks = lock->GetClickCount();
    PressAt(banner.right - 40, middle);
    EXPECT_EQ(lock->GetClickCount(), clicks + 1) << "the banner took the click";

    // Still there four seconds in, fading a little later, gone before six.
    for (int i = 0; i < 150; ++i)
        Frame();
    EXPECT_TRUE(Shown("achievement_notice")) << "the notice went too soon";
    ASSERT_TRUE(FramesUntil([&] { return notice->GetAlpha() < 1.0f; }, 40)) << "the notice does not fade";
    EXPECT_TRUE(Shown("achievement_notice"));
    ASSERT_TRUE(FramesUntil([&] { return !Shown("achievement_notice"); }, 60)) << "the notice stays";
    EXPECT_FALSE(ShowsColour(banner.left + 2, middle, 0xFFCC9E52, 24)) << "the banner is still drawn";

    // The achievements dialog's state line of the Lamplighter.
    const auto lamplighterState = [&]() -> std::string {
        Click(Find("menu_achievements"));
        if (!FramesUntil([&] { return Find("achievements_close") != nullptr; }, 20))
            return "no achievements dialog";
        std::string state = "no Lamplighter listed";
        for (int row = 1; Find(("achievement_text" + std::to_string(row)).c_str()) != nullptr; ++row) {
            if (LabelOf(("achievement_text" + std::to_string(row)).c_str()).find("Lamplighter") == 0)
                state = LabelOf(("achievement_state" + std::to_string(row)).c_str());
        }
        Click(Find("achievements_close"));
        if (!FramesUntil([&] { return Find("achievements_close") == nullptr; }, 20))
            return "the dialog stays";
        return state;
    };
    const auto choosePlayer = [&](const char* button) {
        Click(Find("changeplayer"));
        ASSERT_TRUE(FramesUntil([&] { return Find("newname") != nullptr; })) << "no player choice";
        if (button == nullptr) {
            ASSERT_TRUE(CreatePlayer("Bram"));
            return;
        }
        Click(Find(button));
        ASSERT_TRUE(FramesUntil([&] { return Find("menu_new_game") != nullptr; })) << "no menu";
    };

    PressEscape();
    ASSERT_TRUE(FramesUntil([&] { return Find("pause_save_menu") != nullptr; }, 20)) << "no pause";
    Click(Find("pause_save_menu"));
    ASSERT_TRUE(FramesUntil([&] { return GetGame() == nullptr && Find("menu_achievements") != nullptr; }))
        << "no way back to the menu";
    EXPECT_EQ(lamplighterState(), "Earned");

    EndTheProgram();
    ASSERT_TRUE(StartToTheMenu(display));
    EXPECT_EQ(RunLua("return GetPropertyStr('name')"), "Ada");
    EXPECT_EQ(lamplighterState(), "Earned") << "lost with the program's end";

    ASSERT_NO_FATAL_FAILURE(choosePlayer(nullptr));
    EXPECT_EQ(lamplighterState(), "Not earned yet") << "Bram has Ada's";
    ASSERT_NO_FATAL_FAILURE(choosePlayer("button0"));
    EXPECT_EQ(lamplighterState(), "Earned") << "Ada lost hers to Bram";
}

// Each button of the HUD names what it does in a tip beside the pointer, wherever on the button the
// pointer rests: the tip is as large as its text, one line that it holds whole, on the screen and
// clear of the pointer.
TEST_F(WalkthroughTest, EachHudButtonsTipIsSizedToItsTextAndWholeOnTheScreen)
{
    TGameScript display;
    ASSERT_TRUE(ToTheOpenSquare(display));
    auto* tip = dynamic_cast<TExText*>(Find("Tip"));
    ASSERT_NE(tip, nullptr) << "the game window has no tip";
    ASSERT_NE(tip->GetTextGraphic(), nullptr);
    const struct {
        const char* mButton;
        const char* mTip;
    } hud[] = {
        {"guide_button", "The guide book"},
        {"snapshot_button", "A picture of the screen on your desktop (F12)"},
        {"hint_button", "Where to look next"},
        {"menu_button", "Pause, options and saving (Esc)"},
    };
    const TRect screen(0, 0, 1024, 768);
    for (const auto& entry : hud) {
        ASSERT_NE(Find(entry.mButton), nullptr) << entry.mButton;
        const TRect button = Find(entry.mButton)->GetGlobalRect();
        for (const TPoint at : {CentreOf(entry.mButton), TPoint(button.left + 2, button.top + 2),
                                TPoint(button.right - 2, button.bottom - 2)}) {
            SCOPED_TRACE(testing::Message() << entry.mButton << " at " << at.x << ", " << at.y);
            PushMotion(at.x, at.y);
            Frame();
            Frame();
            ASSERT_TRUE(tip->HasFlags(TWindow::kFlagVisible));
            EXPECT_EQ(std::string(tip->GetText().CStr()), entry.mTip);
            const TRect box = tip->GetGlobalRect();
            // With its plate.
            const TRect drawn = tip->GetDrawnRect();
            EXPECT_EQ(drawn.Intersect(screen), drawn) << "off the screen: " << drawn.left << ", " << drawn.top
                                                       << ", " << drawn.right << ", " << drawn.bottom;
            EXPECT_FALSE(at.x >= drawn.left && at.x < drawn.right && at.y >= drawn.top && at.y < drawn.bottom)
                << "the pointer covers its tip";
            // The text's lines, where the tip draws them: all inside the tip, which is no larger.
            const TRect text = tip->GetTextGraphic()->GetBounds(1.0f);
            EXPECT_EQ(tip->GetTextGraphic()->GetLineCount(), 1);
            EXPECT_LE(text.right, box.GetWidth()) << "the text runs out of its tip";
            EXPECT_LE(text.GetHeight(), box.GetHeight()) << "the text runs out of its tip";
            EXPECT_LE(box.GetWidth() - text.GetWidth(), 2) << "a tip wider than its text";
            EXPECT_LE(box.GetHeight() - text.GetHeight(), 2) << "a tip higher than its text";
            PushMotion(600, 150);
            Frame();
            Frame();
            EXPECT_EQ(std::string(tip->GetText().CStr()), "") << "the tip stays off the button";
        }
    }
}

// A snapshot taken while a tip shows is a picture of the scene: none of the tip's pixels are in it,
// whether the pointer rests on an item or on the Snapshot button itself.
TEST_F(WalkthroughTest, ASnapshotTakenWhileATipShowsHasNoTipInIt)
{
    TGameScript display;
    ASSERT_TRUE(ToTheOpenSquare(display));
    const TSnapshotDesktop desktop;
    auto* tip = dynamic_cast<TExText*>(Find("Tip"));
    ASSERT_NE(tip, nullptr) << "the game window has no tip";
    const auto pressF12 = [&] { PressKey(SDL_SCANCODE_F12, SDLK_F12); };
    const auto clickSnapshot = [&] { Click(Find("snapshot_button")); };
    const struct {
        const char* mWay;
        const char* mOver;
        std::function<void()> mTake;
        const char* mFile;
    } ways[] = {
        {"F12 over the oil can", "oilcan", pressF12, "screenshot_1.jpg"},
        {"F12 over the Snapshot button", "snapshot_button", pressF12, "screenshot_2.jpg"},
        {"a click on the Snapshot button", "snapshot_button", clickSnapshot, "screenshot_3.jpg"},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.mWay);
        const TPoint over = CentreOf(way.mOver);
        PushMotion(over.x, over.y);
        Frame();
        Frame();
        ASSERT_NE(std::string(tip->GetText().CStr()), "") << "no tip";
        const TRect box = tip->GetDrawnRect();
        const std::vector<uint32_t> withTip = Pixels(box);
        way.mTake();
        TDecodedImage picture;
        const std::filesystem::path shot = desktop.Root() / way.mFile;
        ASSERT_TRUE(LoadJpegImage(TString(("::" + shot.string()).c_str()), picture)) << "no picture on the desktop";
        ASSERT_EQ(picture.mWidth, 1024);
        ASSERT_EQ(picture.mHeight, 768);
        PushMotion(600, 150);
        Frame();
        Frame();
        const std::vector<uint32_t> scene = Pixels(box);
        // The tip's pixels: where it changes the scene plainly. The picture there is nearer the
        // scene than the tip, but for a few of the picture's compression artefacts.
        const auto distance = [](uint32_t a, uint32_t b) {
            int most = 0;
            for (int shift = 0; shift < 24; shift += 8)
                most = std::max(most, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
            return most;
        };
        int tipPixels = 0;
        int tipInPicture = 0;
        for (int y = box.top; y < box.bottom; ++y) {
            for (int x = box.left; x < box.right; ++x) {
                const size_t i = static_cast<size_t>((y - box.top) * box.GetWidth() + (x - box.left));
                if (distance(withTip[i], scene[i]) < 64)
                    continue;
                ++tipPixels;
                const uint32_t shown = picture.mPixels[static_cast<size_t>(y * picture.mWidth + x)];
                if (distance(shown, withTip[i]) < distance(shown, scene[i]))
                    ++tipInPicture;
            }
        }
        ASSERT_GT(tipPixels, 50) << "the tip is not drawn";
        EXPECT_LE(tipInPicture, tipPixels / 20) << tipInPicture << " of the tip's " << tipPixels << " pixels";
    }
}

// The snapshot: F12 or the HUD's button puts a picture of the screen on the desktop, each beside
// the last under the next number, and the line under the title says where for a few seconds.
TEST_F(WalkthroughTest, F12AndTheSnapshotButtonPutAPictureOfTheScreenOnTheDesktop)
{
    TGameScript display;
    ASSERT_TRUE(ToTheOpenSquare(display));
    const TSnapshotDesktop desktop;
    const std::string welcome = LabelOf("welcome");
    const struct {
        const char* mWay;
        std::function<void()> mTake;
        const char* mFile;
    } ways[] = {
        {"F12", [&] { PressKey(SDL_SCANCODE_F12, SDLK_F12); }, "screenshot_1.jpg"},
        {"the button", [&] { Click(Find("snapshot_button")); }, "screenshot_2.jpg"},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.mWay);
        const std::filesystem::path shot = desktop.Root() / way.mFile;
        way.mTake();
        TDecodedImage picture;
        ASSERT_TRUE(LoadJpegImage(TString(("::" + shot.string()).c_str()), picture)) << "no picture on the desktop";
        EXPECT_EQ(picture.mWidth, 1024);
        EXPECT_EQ(picture.mHeight, 768);
        EXPECT_EQ(LabelOf("welcome"), "The picture lies on your desktop.");
        EXPECT_TRUE(FramesUntil([&] { return LabelOf("welcome") == welcome; }, 200)) << "the line stays";
    }
    EXPECT_TRUE(std::filesystem::exists(desktop.Root() / ways[0].mFile)) << "the second snapshot replaced the first";
}
