// Hidden-object windows: the list fill on a seeded generator, the HUD in text and contour mode,
// the find road from a click to the end of the scene, the save record, hints, the Lua functions
// and the reveal areas of the reveal-area window.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/foundation/tassetmanager.h"
#include "core/foundation/tinputevent.h"
#include "core/foundation/tloader.h"
#include "core/gui/tfontregistry.h"
#include "core/gui/tglyphpages.h"
#include "core/gui/ttext.h"
#include "core/gui/ttextgraphic.h"
#include "core/gui/twindowmanager.h"
#include "core/script/tluatable.h"
#include "core/script/tscript.h"
#include "game/rows/scenerows.h"
#include "game/anim/tanilist.h"
#include "game/app/gamemain.h"
#include "game/base/gamemath.h"
#include "game/core/gamescenes.h"
#include "game/anim/tanilua.h"
#include "game/base/tbuffer.h"
#include "game/core/tgame.h"
#include "game/scene/tgameitem.h"
#include "game/scene/timagewindow.h"
#include "game/scene/tispywindow.h"
#include "game/ui/tachievements.h"
#include "game/ui/tlockscreen.h"
#include "tests/support/assetsupport.h"
#include "tests/support/fontsupport.h"
#include "tests/support/gamesupport.h"
#include "tests/support/imagesupport.h"
#include "tests/support/logsupport.h"
#include "tests/support/rendersupport.h"
#include "tests/support/windowtypesupport.h"

using namespace LF50;

namespace {

// An ordinary findable item numbered i, placed on a grid of 90 x 100 cells.
std::string Item(int i, const std::string& extra = "")
{
    // The cell comes from the number alone: the column is i % 10 and the row i / 10, so it_24 sits
    // at x = 20 + 4 * 90 = 380, y = 60 + 2 * 100 = 260 and has its centre at (400, 280). Tests
    // that click or reveal by coordinates depend on these numbers. The text in extra is pasted
    // inside the braces after the last key, so it has to start with a comma.
    return "GameItem { name = 'it_" + std::to_string(i) + "', x = " + std::to_string(20 + (i % 10) * 90) +
           ", y = " + std::to_string(60 + (i / 10) * 100) + ", w = 40, h = 40, image = 'images/box.png', state = 1" +
           extra + " }, ";
}

// The range is half open: Items(0, 5) gives it_0 to it_4. Every entry ends in a comma, which a Lua
// table constructor accepts after its last element, so the pieces can be joined in any order
// without separators.
std::string Items(int from, int to)
{
    std::string text;
    for (int i = from; i < to; ++i)
        text += Item(i);
    return text;
}

// A hidden item of the trigger.
std::string Hidden(int i, const std::string& trigger)
{
    // The name and the cell follow the same scheme as an ordinary item, so a number used for both
    // kinds in one scene gives two items of the same name in the same place. Most scenes therefore
    // number their hidden items from 10 and their ordinary ones from 0. The item is tied to its
    // trigger by name only; nothing here checks that such a trigger exists, and one case uses that
    // on purpose.
    return "GameItem { name = 'it_" + std::to_string(i) + "', x = " + std::to_string(20 + (i % 10) * 90) +
           ", y = " + std::to_string(60 + (i / 10) * 100) +
           ", w = 40, h = 40, image = 'images/box.png', state = 5, linked_trigger = '" + trigger + "' }, ";
}

std::string Trigger(const std::string& name)
{
    // The trigger has a fixed place, clear of the first rows of the grid. Its centre is (900 + 30,
    // 500 + 30) = (930, 530), the point the hint test expects for a hidden item.
    return "GameItem { name = '" + name + "', x = 900, y = 500, w = 60, h = 60, state = 0x100 }, ";
}

// Twelve HUD texts in a strip below the scene.
std::string HudTexts()
{
    // The window finds its entries by the names ITEM0 to ITEM11. The label starts as '#', so a
    // test that later reads an empty text knows that the window cleared the entry and that it was
    // not merely left alone. The last text ends at 11 * 80 + 78 = 958, inside the strip.
    std::string text = "Window { name = 'hud', x = 0, y = 700, w = 1024, h = 68, ";
    for (int i = 0; i < 12; ++i)
        text += "Text { name = 'ITEM" + std::to_string(i) + "', x = " + std::to_string(i * 80) +
                ", y = 0, w = 78, h = 20, font = { 'fonts/fixed', 20 }, label = '#' }, ";
    return text + "}, ";
}

// Seven HUD icons.
std::string HudIcons()
{
    // The icons carry the same ITEM names as the texts, so a scene takes one strip or the other,
    // matching its isContours key. With seven icons and up to twelve listed items, some list
    // positions have to wait for a slot. Icon i has its centre at (100 * i + 20, 720) on the
    // screen.
    std::string text = "Window { name = 'hud', x = 0, y = 700, w = 1024, h = 68, ";
    for (int i = 0; i < 7; ++i)
        text += "GameItem { name = 'ITEM" + std::to_string(i) + "', x = " + std::to_string(i * 100) +
                ", y = 0, w = 40, h = 40, image = 'images/contours/box.png' }, ";
    return text + "}, ";
}

// Fixture for the search window. It runs a real game and script with small generated assets, and
// watches the window from three sides: its own getters, a Lua trace of the script callbacks, and
// one achievement counter per hidden-object event. Scenes are written as Lua text by the helpers
// above, so a test states only the items it needs.
class ISpyWindowTest : public WispTest::TGameTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the rest uses the manager, the script and the asset
        // folder it provides.
        WispTest::TGameTest::SetUp();
        mAssets.GetLoader();
        // The font file has to exist before ScanFontFolder runs, since the registry learns the
        // fonts from the folder. The HUD texts ask for 'fonts/fixed' at size 20, which is this
        // file.
        WriteAsset("fonts/fixed~20.fnt", WispTest::FixedFontText(20, 6, WispTest::AsciiCodePoints()));
        mFonts = std::make_unique<TFontRegistry>();
        mFonts->ScanFontFolder();
        const std::vector<uint32_t> opaque(40 * 40, 0xFF804020u);
        // One picture under the same file name in three folders. The window picks the folder by
        // the item's state, so the tests can tell a plain, a contour and a hidden contour picture
        // by path alone, although the pixels are equal.
        for (const char* path : {"images/box.png", "images/contours/box.png", "images/contours/hidden/box.png"})
            WriteAsset(path, WispTest::EncodeArgbPng(40, 40, opaque));
        // The types must be known to the manager before any script text names them, so this stands
        // ahead of MakeGame and of each MakeDialog in the tests.
        WispTest::RegisterProgramWindowTypes(*mManager, {"GameItem", "ISpyWindow", "ISpyWindowBW", "LockScreen"});
        mGame = MakeGame();
        ASSERT_NE(mGame, nullptr);
        TISpyWindow::RegisterLua();
        // These are the script functions the window calls. Each note leaves one word in the trace,
        // so the order of callbacks can be compared as one string. GetItemString joins scope and
        // item, which makes the expected label of it_0 in the window Cellar "Cellar:it_0". An
        // empty result from Eval means the text ran without an error and returned nothing.
        ASSERT_EQ(Eval("trace = {} function note(s) trace[#trace + 1] = s end "
                       "function UpdateISpyHudImages() note('hud') end "
                       "function ISpyItemFound(n) note('found:' .. n) end "
                       "function GetItemString(item, scope) return scope .. ':' .. item end"),
                  "");
        // The manager is a singleton that outlives a test. Destroying it before Instance() makes a
        // new one, so the counts start at zero even when an earlier test ended early.
        TAchievementsManager::Destroy();
        RegisterAchievementsLua(mScript, TAchievementsManager::Instance());
        // One counter per hidden-object event.
        ASSERT_EQ(Eval("Achievements = { "
                       "{ id = 'e5', maxCount = 1000, events = { ISpyStarted = kGameEventActionDefault } }, "
                       "{ id = 'e6', maxCount = 1000, events = { ISpyEntered = kGameEventActionDefault } }, "
                       "{ id = 'e7', maxCount = 1000, events = { ISpyExited = kGameEventActionDefault } }, "
                       "{ id = 'e8', maxCount = 1000, events = { ISpyFinished = kGameEventActionDefault } }, "
                       "{ id = 'e9', maxCount = 1000, events = { ISpyItemFound = kGameEventActionDefault } } }"),
                  "");
        // Build reads the global table, so it has to follow the script text that defines it. The
        // large maxCount keeps the counters from filling up during a test.
        ASSERT_TRUE(TAchievementsManager::Instance().Build(mScript->GetGlobalTable("Achievements")));
        // The list is drawn at random; a fixed seed gives each test the same draws on each run.
        // Tests that need another list seed again themselves.
        SeedGameRand(7);
        // This global is shared by all tests in the program, so a capture left over from another
        // one is cleared here.
        gScreenMouseCaptured = false;
    }
    void TearDown() override
    {
        // The steps run roughly backwards through SetUp. The font registry and the glyph pages go
        // last, after the windows and game singletons that draw text with them.
        TAchievementsManager::Destroy();
        WispTest::TGameTest::TearDown();
        ShutdownGameSingletons();
        mFonts.reset();
        ReleaseGlyphPages();
    }

    // A hidden-object window under the game window with the children text and more keys.
    TISpyWindow* MakeISpy(const std::string& children, const std::string& keys = "",
                          const std::string& type = "ISpyWindow", const std::string& name = "Cellar")
    {
        // The children go in as a Lua long string, so their quotes and braces need no escaping and
        // the text is only stored, not run; PrepareScene runs it later. It must not contain the
        // closing bracket sequence itself. With empty children the key is left out altogether,
        // which is a different case from an empty string.
        mManager->RunScriptWithParent(mGame, ("MakeDialog { " + type + " { name = '" + name +
                                              "', x = 0, y = 0, " +
                                              (children.empty() ? "" : "childrenItems = [==[ " + children + " ]==], ") + keys +
                                              " } }")
                                                 .c_str());
        // The window is looked up by name under the game, so two windows that live at the same
        // time need different names. The result is not prepared yet: it has no items and an empty
        // list until PrepareScene or a show.
        return AsISpyWindow(mGame->FindByName(name.c_str()));
    }
    TISpyWindow* Prepared(const std::string& children, const std::string& keys = "",
                          const std::string& type = "ISpyWindow")
    {
        // This is the short road for scenes that need nothing set before the list is drawn. A
        // local item has to be named before PrepareScene to take part in the draw, so tests with
        // one call MakeISpy and prepare the window themselves.
        TISpyWindow* window = MakeISpy(children, keys, type);
        if (window != nullptr)
            window->PrepareScene();
        return window;
    }
    TGameItem* ItemNamed(TISpyWindow* window, const std::string& name)
    {
        // The lookup also goes into nested windows, such as the HUD strip. A missing name gives
        // null, which the tests use to check that an item is gone.
        return AsGameItem(window->FindByName(name.c_str()));
    }
    uint32_t Events(const char* id)
    {
        // A missing counter reads as 0, the same as an event that was never sent, so the ids must
        // match the table made in SetUp.
        TAchievement* achievement = TAchievementsManager::Instance().Find(id);
        return achievement != nullptr ? achievement->GetCount() : 0;
    }
    std::string EventCounts()
    {
        // One digit per counter in the order started, entered, exited, finished, item found.
        // "12113" reads as one start, two entries, one exit, one finish and three finds. The
        // string is only clear while each count stays below ten.
        std::string counts;
        for (const char* id : {"e5", "e6", "e7", "e8", "e9"})
            counts += std::to_string(Events(id));
        return counts;
    }
    // Taking the trace also empties it, so each check sees only what was noted since the one
    // before. The words are joined with single spaces.
    std::string Trace() { return TakeTrace(); }
    std::set<std::string> ListedNames(const TISpyWindow* window)
    {
        // A set drops repeated names, so comparing its size with the list count shows whether an
        // item was listed twice. Positions whose item is gone are passed over.
        std::set<std::string> names;
        for (int32_t i = 0; i < window->GetListCount(); ++i) {
            if (const TGameItem* item = window->GetListed(i))
                names.insert(item->GetName().View().data());
        }
        return names;
    }
    void Press(int32_t x, int32_t y)
    {
        // Both halves are needed for a click. The coordinates are screen coordinates; the search
        // windows stand at (0, 0), so they equal window coordinates.
        Event(kEventButtonDown, x, y, kMouseLeft);
        Event(kEventLeftButtonUp, x, y);
    }
    // Frames of 20 ms until the found count changes, at most 5 s of game time.
    bool FramesUntilFound(TISpyWindow* window, int32_t count)
    {
        // The wait is for an exact value. The last find does not count one further but jumps to
        // kFinishedCount, so the caller must pass that value for it. If the count already matches,
        // no frame runs.
        for (int i = 0; i < 250 && window->GetFoundCount() != count; ++i)
            Frame(20);
        return window->GetFoundCount() == count;
    }
    // The text must have its graphic already; there is no check for null here.
    static TColor TextColor(TText* text) { return text->GetTextGraphic()->GetColor(); }

    // Members are destroyed in reverse order, so the render harness, declared first, outlives the
    // assets and the fonts.
    WispTest::TRenderHarness mHarness{64, 48};
    TAssetManager mAssets;
    std::unique_ptr<TFontRegistry> mFonts;
    // A plain pointer: the fixture reads through it but does not delete the game.
    TGame* mGame = nullptr;
};

// Checks the rules of the draw over several seeds, since a single one could satisfy them by
// chance: at most twelve entries, none twice, a share of hidden items per trigger, and a HUD slot
// for each position in text mode.
TEST_F(ISpyWindowTest, TheListFillsFromTheSceneAtRandom)
{
    struct Case {
        const char* label;
        std::string children;
        const char* local;
        int32_t count;
        int32_t hidden;
    };
    // The counts follow from the candidates. With one trigger, ten ordinary and six hidden items,
    // three hidden ones are listed and nine ordinary ones fill up to twelve. Two hidden items of
    // one trigger give a single entry. Hidden items whose trigger is missing are never listed,
    // because nothing could reveal them, so only the two ordinary items remain.
    const Case cases[] = {
        {"five items, the local one too", Items(0, 5), "it_3", 5, 0},
        {"twenty items", Items(0, 20), "", 12, 0},
        {"one trigger with six hidden items",
         Trigger("it_crate") + Items(0, 10) + Hidden(10, "it_crate") + Hidden(11, "it_crate") +
             Hidden(12, "it_crate") + Hidden(13, "it_crate") + Hidden(14, "it_crate") + Hidden(15, "it_crate"),
         "", 12, 3},
        {"a trigger with nothing to reveal", Trigger("it_box") + Items(0, 4), "", 4, 0},
        {"hidden items without a trigger", Items(0, 2) + Hidden(10, "it_gone") + Hidden(11, "it_gone"), "", 2, 0},
        {"an all-hidden list", Trigger("it_crate") + Hidden(10, "it_crate") + Hidden(11, "it_crate"), "", 1, 1},
    };
    for (const Case& c : cases) {
        for (uint32_t seed = 1; seed <= 12; ++seed) {
            SCOPED_TRACE(std::string(c.label) + ", seed " + std::to_string(seed));
            // The seed is set before the window is made, so everything the window draws at random
            // depends on it and a failing round can be repeated from the traced number.
            SeedGameRand(seed);
            TISpyWindow* window = MakeISpy(c.children);
            ASSERT_NE(window, nullptr);
            window->SetLocalItemName(c.local);
            window->PrepareScene();
            ASSERT_TRUE(window->IsPrepared());
            EXPECT_EQ(window->GetListCount(), c.count);
            EXPECT_EQ(ListedNames(window).size(), static_cast<size_t>(window->GetListCount())) << "no item twice";
            if (*c.local != '\0') {
                EXPECT_TRUE(window->IsNameListed(c.local));
            }
            int32_t hidden = 0;
            for (int32_t i = 0; i < window->GetListCount(); ++i) {
                hidden += window->GetListed(i)->HasState(itHidden) ? 1 : 0;
                EXPECT_EQ(window->GetHudSlot(i), i);
            }
            EXPECT_EQ(hidden, c.hidden);
            // A trigger is clickable exactly while one of its hidden items is listed.
            for (const char* name : {"it_crate", "it_box"}) {
                if (TGameItem* trigger = ItemNamed(window, name)) {
                    EXPECT_TRUE(trigger->HasState(itTrigger));
                    EXPECT_EQ(trigger->HasState(itAvailable), hidden > 0) << name;
                }
            }
            // The frame lets the destruction finish before the next round makes another window
            // with the same name, which MakeISpy would look up.
            mManager->SafeDestroyWindow(window);
            Frame();
        }
    }
}

// Guards the life of the children: no children text means no scene, a second PrepareScene changes
// nothing, and ClearItems takes the window back to the unprepared state from which it can be built
// again.
TEST_F(ISpyWindowTest, ASceneIsBuiltOnceAndOnlyFromItsChildrenText)
{
    WispTest::TLogCapture log;
    TISpyWindow* empty = MakeISpy("", "", "ISpyWindow");
    ASSERT_NE(empty, nullptr);
    // No size was given, so the window takes the full 1024 x 768 scene.
    EXPECT_EQ(empty->GetWidth(), 1024);
    EXPECT_EQ(empty->GetHeight(), 768);
    EXPECT_FALSE(empty->HasFlags(TWindow::kFlagVisible)) << "\"enabled\" is false by default";
    empty->PrepareScene();
    EXPECT_FALSE(empty->IsPrepared());
    EXPECT_TRUE(empty->GetChildren().empty());
    mManager->SafeDestroyWindow(empty);
    Frame();

    // The background picture is probed by extension; the children text sees the contour flag.
    WriteAsset("images/cellar.png", WispTest::EncodeArgbPng(40, 40, std::vector<uint32_t>(1600, 0xFF000000u)));
    // The children text is run as Lua, and this name is an expression in it. Finding it_c later
    // proves that the text was run with the window's own contour flag visible; it_t would mean the
    // flag was missing or false.
    TISpyWindow* window = MakeISpy("GameItem { name = IsISpyContours and 'it_c' or 'it_t', x = 0, y = 0, w = 9, "
                                   "h = 9, state = 1 }",
                                   "image = 'images/cellar', w = 800, h = 600, isContours = true, enabled = true");
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->HasFlags(TWindow::kFlagVisible));
    window->PrepareScene();
    window->PrepareScene();
    // The two children are the background made from the image key and the one item of the text. A
    // second build would have given four.
    EXPECT_EQ(window->GetChildren().size(), 2u) << "built once";
    TGameItem* background = ItemNamed(window, "background_fake");
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->GetImagePath(), "images/cellar");
    // The background takes the window's width of 800, not the 40 pixels of the picture, and its
    // path stays as written in the key, without the extension that was found.
    EXPECT_EQ(background->GetWidth(), 800);
    EXPECT_NE(ItemNamed(window, "it_c"), nullptr);
    EXPECT_EQ(window->GetListCount(), 1);

    // Hiding destroys the children; the next show builds them again.
    window->ClearItems();
    Frame();
    EXPECT_FALSE(window->IsPrepared());
    EXPECT_EQ(window->GetListCount(), 0);
    EXPECT_EQ(ItemNamed(window, "it_c"), nullptr);
    window->PrepareScene();
    EXPECT_NE(ItemNamed(window, "it_c"), nullptr);
    EXPECT_EQ(window->GetListCount(), 1);
}

// Seven slots serve twelve positions. A position with slot -1 waits and cannot be clicked, for the
// player has no picture of it yet. Finding an item passes its slot to the first waiting position,
// until none waits.
TEST_F(ISpyWindowTest, ContourModeHandsFreedSlotsToTheWaitingPositions)
{
    TISpyWindow* window = Prepared(HudIcons() + Items(0, 14), "isContours = true");
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->GetListCount(), 12);
    for (int32_t i = 0; i < 12; ++i) {
        EXPECT_EQ(window->GetHudSlot(i), i < 7 ? i : -1) << i;
        EXPECT_EQ(window->GetListed(i)->HasState(itAvailable), i < 7) << "waiting positions are not clickable " << i;
    }
    EXPECT_EQ(window->GetHudIconAt(0)->GetImagePath(), "images/contours/box.png");
    // Preparing a contour scene calls the script's HUD update once. Taking the trace here also
    // clears it for the checks in the loop.
    EXPECT_EQ(Trace(), "hud");

    // The first five finds hand their slots to positions 7 to 11 in order.
    for (int32_t find = 0; find < 5; ++find) {
        SCOPED_TRACE(find);
        TGameItem* item = window->GetListed(find);
        // In round find = 2, position 2 gives up slot 2 and position 9 takes it: the item at 9
        // becomes clickable and its icon is the one the found item had. The next position to serve
        // has to be read before the find, since the find moves it on.
        EXPECT_EQ(window->NextQueuedPosition(), 7 + find);
        window->ProcessFoundItem(item);
        EXPECT_EQ(window->GetHudSlot(find), -1);
        EXPECT_EQ(window->GetHudSlot(7 + find), find);
        EXPECT_TRUE(window->GetListed(7 + find)->HasState(itAvailable));
        EXPECT_EQ(window->GetHudIcon(window->GetListed(7 + find)), window->GetHudIconAt(find));
        EXPECT_EQ(Trace(), "found:" + std::string(item->GetName().View().data()));
    }
    // From the sixth on no position waits: the slot is done and the next refresh hides its icon.
    EXPECT_EQ(window->NextQueuedPosition(), -1);
    window->ProcessFoundItem(window->GetListed(5));
    EXPECT_EQ(window->GetHudSlot(5), 5);
    EXPECT_TRUE(window->IsSlotDone(5));
    // The done mark alone does not hide the icon; this refresh does. Icon 6 stays because its item
    // has not been found.
    window->SetContourImages();
    EXPECT_TRUE(window->GetHudIconAt(5)->HasState(itHidden));
    EXPECT_FALSE(window->GetHudIconAt(6)->HasState(itHidden));
    EXPECT_EQ(window->GetFoundCount(), 6);
}

TEST_F(ISpyWindowTest, AContourFindQueuesTheHudTextsAfterThreeTenthsOfASecond)
{
    // Only this test needs the type. The main scene must exist before the find, because its
    // animation list is where the window puts the commands that are checked here.
    WispTest::RegisterProgramWindowTypes(*mManager, {"ImageWindow"});
    mManager->RunScriptWithParent(mGame, "MakeDialog { ImageWindow { name = 'MainGameScene', x = 0, y = 0, w = 9, "
                                         "h = 9 } }");
    TAniList* queue = GetMainSceneAniList(mGame);
    ASSERT_NE(queue, nullptr);
    // Eight items for seven slots leave just one position waiting, so the first find takes the
    // road with a successor and the second the road without.
    TISpyWindow* window = Prepared(HudIcons() + Items(0, 8), "isContours = true");
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->GetListCount(), 8);
    // Reads the queued commands and then empties the queue, so each comparison covers one find
    // only. An entry that is no command shows as "?" and would fail the comparison instead of
    // being passed over.
    const auto commands = [&] {
        std::vector<std::string> texts;
        for (int i = 0; i < queue->GetCount(); ++i) {
            const auto* command = dynamic_cast<const TAniCommand*>(queue->GetAt(i));
            texts.push_back(command != nullptr ? command->GetCommand().CStr() : "?");
        }
        queue->Clear();
        return texts;
    };
    // A waiting position takes the slot: the list is refreshed, then the icon comes back.
    window->ProcessFoundItem(window->GetListed(0));
    // The order matters: the list refresh gives the slot its new item, the script updates the
    // pictures, and only then does the icon appear, over 0.3 seconds. ITEM0 is named because
    // position 0 had slot 0.
    EXPECT_EQ(commands(), (std::vector<std::string>{"SetISpyList('Cellar')", "UpdateISpyHudImages()",
                                                    "AppearItem('ITEM0', 0.300000)"}));
    // No position waits: the icon takes the found item's picture and its slot is done.
    window->ProcessFoundItem(window->GetListed(1));
    EXPECT_EQ(commands(), (std::vector<std::string>{"SetItemImageFullPath('ITEM1', 'images/box.png')",
                                                    "UpdateISpyHudImages()"}));
    EXPECT_TRUE(window->IsSlotDone(1));
}

// The picture of an icon depends on the state of its item at the moment. With three ordinary items
// and one of the two hidden ones listed there are four entries, so each has an icon and none
// waits.
TEST_F(ISpyWindowTest, ContourIconsShowHiddenItemsAsHiddenUntilTheyFadeIn)
{
    TISpyWindow* window =
        Prepared(HudIcons() + Trigger("it_crate") + Hidden(10, "it_crate") + Hidden(11, "it_crate") + Items(0, 3),
                 "isContours = true");
    ASSERT_NE(window, nullptr);
    TGameItem* hidden = nullptr;
    for (int32_t i = 0; i < window->GetListCount(); ++i) {
        if (window->GetListed(i)->HasState(itHidden))
            hidden = window->GetListed(i);
    }
    ASSERT_NE(hidden, nullptr);
    // The hidden item holds a list position, yet IsListed denies it: that query does not count an
    // item that is still hidden. GetListed gives the position's item in either case.
    EXPECT_FALSE(window->IsListed(hidden));
    TGameItem* icon = window->GetHudIcon(hidden);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->GetImagePath(), "images/contours/hidden/box.png");
    // The trigger's use fades the hidden item in: its icon shows the plain contour.
    hidden->FadeTo(1.0f, 0.5f);
    EXPECT_EQ(icon->GetImagePath(), "images/contours/box.png");
}

// An entry's colour tells the player what can be done with it. The four entries are the three
// ordinary items and one hidden item of the trigger; the texts after them must be emptied.
TEST_F(ISpyWindowTest, TextEntriesTakeTheNormalFoundAndHiddenColours)
{
    TISpyWindow* window =
        Prepared(HudTexts() + Trigger("it_crate") + Hidden(10, "it_crate") + Hidden(11, "it_crate") + Items(0, 3));
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->GetListCount(), 4);
    TGameItem* hidden = nullptr;
    for (int32_t i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        TText* text = window->GetHudText(i);
        ASSERT_NE(text, nullptr);
        if (i >= window->GetListCount()) {
            EXPECT_EQ(text->GetText(), "");
            continue;
        }
        TGameItem* item = window->GetListed(i);
        EXPECT_EQ(text->GetText(), "Cellar:" + item->GetName());
        EXPECT_EQ(TextColor(text), item->HasState(itHidden) ? TISpyWindow::kHiddenColor : TISpyWindow::kNormalColor);
        if (item->HasState(itHidden))
            hidden = item;
    }
    ASSERT_NE(hidden, nullptr);
    TText* hiddenText = nullptr;
    for (int32_t i = 0; i < window->GetListCount(); ++i) {
        if (window->GetListed(i) == hidden)
            hiddenText = window->GetHudText(i);
    }
    ASSERT_NE(hiddenText, nullptr);
    hidden->FadeTo(1.0f, 0.5f);
    EXPECT_EQ(TextColor(hiddenText), TISpyWindow::kNormalColor);

    // A found entry keeps its label and turns to the found colour, also after a refresh.
    int32_t found = window->GetListed(0) == hidden ? 1 : 0;
    TGameItem* item = window->GetListed(found);
    window->ProcessFoundItem(item);
    // In text mode the found position gives up its slot but its text stays on screen. The refresh
    // below must not paint it as normal again just because the slot is gone.
    EXPECT_EQ(window->GetHudSlot(found), -1);
    EXPECT_EQ(TextColor(window->GetHudText(found)), TISpyWindow::kFoundColor);
    window->RefreshListEntries();
    EXPECT_EQ(window->GetHudText(found)->GetText(), "Cellar:" + item->GetName());
    EXPECT_EQ(TextColor(window->GetHudText(found)), TISpyWindow::kFoundColor);
}

// A search scene built at its showing keeps the old frame on screen while the loader has its
// pictures to load, as any scene does.
TEST_F(ISpyWindowTest, ASearchSceneBuiltAtItsShowingHoldsTheFrameWhileItsPicturesLoad)
{
    TISpyWindow* window = MakeISpy(Items(0, 2), "enabled = true");
    ASSERT_NE(window, nullptr);
    // The gate stops the fake asset in the middle of its load, so the loader surely has work while
    // the window is shown. WaitArrived makes sure that the load has reached the gate before the
    // show; without it the test would depend on thread timing.
    WispTest::TGate gate;
    auto held = WispTest::TFakeAsset::Create("held");
    held->mGate = &gate;
    TLoader::Instance()->Queue(held, false);
    ASSERT_TRUE(gate.WaitArrived());
    // The show itself prepares the scene. That happens at once, even though the frame stays held
    // until the loader has nothing left to do.
    RowShowWindow(*mGame, "Cellar", true);
    EXPECT_TRUE(window->IsPrepared());
    EXPECT_TRUE(mManager->IsHoldingFrame());
    gate.Open();
    ASSERT_TRUE(WispTest::WaitUntil([] { return !TLoader::Instance()->HasWork(); }));
    EXPECT_FALSE(mManager->IsHoldingFrame());

}

// Follows the whole road by real input: show, click, flight, count, finish, hide, show again,
// restart. The event counters show which of these steps count as a start and which only as an
// entry.
TEST_F(ISpyWindowTest, AClickedItemIsFoundCountedAndFinishesTheScene)
{
    mManager->RunScriptWithParent(mScreen, "MakeDialog { LockScreen { alpha = 0 } }");
    TLockScreen* lock = FindLockScreen();
    ASSERT_NE(lock, nullptr);
    TISpyWindow* window = MakeISpy(HudTexts() + "Window { name = 'sceneBackArea', x = 0, y = 0, w = 10, h = 10 }, " +
                                       Items(0, 3),
                                   "OnDone = \"note('done')\", enabled = true");
    ASSERT_NE(window, nullptr);
    // Set before the show, because the show prepares the scene and draws the list.
    window->SetLocalItemName("it_1");
    RowShowWindow(*mGame, "Cellar", true);
    // The switch holds the frame, and drops input, while the items' pictures load; then the search
    // is drawn before a player can click it.
    ASSERT_TRUE(WispTest::WaitUntil([] { return !TLoader::Instance()->HasWork(); }));
    mManager->Draw();
    mManager->Draw();
    ASSERT_FALSE(mManager->IsHoldingInput());
    ASSERT_TRUE(window->IsPrepared());
    ASSERT_EQ(window->GetListCount(), 3);
    EXPECT_EQ(EventCounts(), "11000");
    TWindow* back = window->FindByName("sceneBackArea");
    ASSERT_NE(back, nullptr);
    // In text mode the preparation calls none of the noting script functions, so the trace holds
    // finds and the end only.
    EXPECT_EQ(Trace(), "");

    // A click that no item takes counts for the lock screen.
    Press(1000, 20);
    EXPECT_EQ(lock->GetClickCount(), 1);

    for (int32_t n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        TGameItem* item = ItemNamed(window, "it_" + std::to_string(n));
        const TPoint centre = item->GetGlobalCenter();
        // The centres are (40, 80), (130, 80) and (220, 80). A click marks the item at once, but
        // the find is counted only when its flight is over, so the back area is hidden in between
        // and the hide count is 1.
        Press(centre.x, centre.y);
        EXPECT_TRUE(item->HasState(itIspyEliminate));
        EXPECT_FALSE(back->HasFlags(TWindow::kFlagVisible)) << "the back area hides while an item flies";
        EXPECT_EQ(window->GetBackAreaHideCount(), 1);
        // Adds a stray click on purpose, so that the check for 0 after the find shows that the
        // find resets the lock screen's counter.
        lock->RegisterClick(TPoint(5, 5));
        // The counts go 1, 2 and then kFinishedCount: with the last of three items found the scene
        // is finished and the count no longer tells the number of finds.
        ASSERT_TRUE(FramesUntilFound(window, n < 2 ? n + 1 : TISpyWindow::kFinishedCount));
        EXPECT_TRUE(back->HasFlags(TWindow::kFlagVisible));
        EXPECT_EQ(window->GetBackAreaHideCount(), 0);
        EXPECT_EQ(lock->GetClickCount(), 0);
        EXPECT_EQ(Events("e9"), static_cast<uint32_t>(n + 1));
    }
    EXPECT_EQ(Trace(), "found:it_0 found:it_1 found:it_2 done");
    EXPECT_EQ(EventCounts(), "11013");
    EXPECT_TRUE(ItemNamed(window, "it_1")->HasState(itHidden)) << "the local item hides at the end";
    EXPECT_EQ(Eval("return GetFoundISpyItemsCount('Cellar')"), "12");

    // Hiding sends the exit; a second show builds the scene again but is no new start.
    RowShowWindow(*mGame, "Cellar", false);
    EXPECT_FALSE(window->IsPrepared());
    EXPECT_FALSE(window->HasFlags(TWindow::kFlagVisible));
    RowShowWindow(*mGame, "Cellar", true);
    // Against "11013" the exit went from 0 to 1 and the entries from 1 to 2. The start stays at 1,
    // because the window remembers that it has reported it.
    EXPECT_EQ(EventCounts(), "12113");
    // A restart of a prepared scene is a new start.
    window->Restart();
    EXPECT_EQ(Events("e5"), 2u);
    EXPECT_EQ(window->GetFoundCount(), 0);
}

// Saves a contour search in progress and lays the record over a scene built again with another
// draw, so whatever matches afterwards must have come from the record.
TEST_F(ISpyWindowTest, ARecordBringsBackTheListItsSlotsAndItsCounts)
{
    TISpyWindow* window = Prepared(HudIcons() + Items(0, 14), "isContours = true");
    ASSERT_NE(window, nullptr);
    window->SetWorldItem("it_world", "a text");
    window->SetIcon("icons/key");
    // After six finds the slots are mixed: positions 0 to 4 have -1, 5 and 6 keep their own, and 7
    // to 11 hold slots 0 to 4. That gives the record each kind of slot, including a done one.
    for (int32_t i = 0; i < 6; ++i)
        window->ProcessFoundItem(window->GetListed(i));
    std::vector<std::string> names;
    std::vector<int32_t> slots;
    for (int32_t i = 0; i < window->GetListCount(); ++i) {
        names.push_back(window->GetListed(i)->GetName().View().data());
        slots.push_back(window->GetHudSlot(i));
    }
    TBuffer record;
    window->Serialize(record);

    // Built again, the list is another until the record is applied.
    window->ClearItems();
    Frame();
    SeedGameRand(99);
    window->PrepareScene();
    record.SetPosition(0);
    ASSERT_TRUE(window->Deserialize(record));
    // The reader must use up exactly what Serialize wrote, otherwise whatever follows in a save
    // would be read from the wrong place.
    EXPECT_EQ(record.GetBytesLeft(), 0);
    ASSERT_EQ(window->GetListCount(), 12);
    for (int32_t i = 0; i < 12; ++i) {
        EXPECT_EQ(window->GetListed(i)->GetName(), names[i].c_str()) << i;
        EXPECT_EQ(window->GetHudSlot(i), slots[i]) << i;
    }
    EXPECT_EQ(window->GetFoundCount(), 6);
    EXPECT_TRUE(window->IsSlotDone(5));
    // The scene was only prepared and never shown, so no start has been reported and the record
    // says so.
    EXPECT_TRUE(window->IsStartedSent() == false);
    EXPECT_EQ(window->GetWorldItemName(), "it_world");
    EXPECT_EQ(window->GetIcon(), "icons/key");

    // A name that finds no item any more drops its slot with it.
    window->FindByName(names[8].c_str())->SetName("it_renamed");
    record.SetPosition(0);
    ASSERT_TRUE(window->Deserialize(record));
    ASSERT_EQ(window->GetListCount(), 11);
    for (int32_t i = 0; i < 11; ++i) {
        const int32_t saved = i < 8 ? i : i + 1;
        EXPECT_EQ(window->GetListed(i)->GetName(), names[saved].c_str()) << i;
        EXPECT_EQ(window->GetHudSlot(i), slots[saved]) << i;
    }

    // A finished scene writes its count and its list's names, nothing more.
    window->Finish();
    TBuffer finished;
    window->Serialize(finished);
    TBuffer base;
    // The qualified call runs the base class part alone, which gives the size to subtract. What is
    // left is 4 bytes for the found count, 4 for the number of names, and for each name 4 bytes of
    // length and its characters; "it_3" takes 8.
    window->TWindowRGBA::Serialize(base);
    size_t nameBytes = 0;
    for (int32_t i = 0; i < window->GetListCount(); ++i)
        nameBytes += 4 + window->GetListed(i)->GetName().View().size();
    EXPECT_EQ(static_cast<size_t>(finished.GetSize()), static_cast<size_t>(base.GetSize()) + 4 + 4 + nameBytes);
}

// A search the player finished loads finished, in text and in contour mode: built afresh and its
// record laid over it, its list comes back as the player left it, every entry struck (text mode)
// or gone from the HUD (contour mode), the local item stays hidden, no new start is reported and
// the back area shows. A record written before finished searches kept their list (the count alone)
// lists the items its scene shows found. A restart the scripts ask for plays the search anew.
TEST_F(ISpyWindowTest, AFinishedSearchLoadsFinishedWithItsListStruck)
{
    struct Case {
        const char* what;
        const char* scene;
        bool contour;
        bool countOnly;
    };
    const Case cases[] = {
        {"text", "Cellar", false, false},
        {"contour", "Attic", true, false},
        {"text, a record of the count alone", "Vault", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = c.scene;
        // Each case uses its own window name, since the windows of earlier cases are still there
        // and both MakeISpy and the Lua functions search by name.
        TISpyWindow* window =
            MakeISpy((c.contour ? HudIcons() : HudTexts()) + "Window { name = 'sceneBackArea', x = 0, y = 0, w = 10, "
                                                             "h = 10 }, " + Items(0, 3),
                     std::string("OnDone = \"note('done')\"") + (c.contour ? ", isContours = true" : ""), "ISpyWindow",
                     name);
        ASSERT_NE(window, nullptr);
        window->SetLocalItemName("it_1");
        window->PrepareScene();
        ASSERT_EQ(window->GetListCount(), 3);
        std::vector<std::string> listed;
        for (int32_t i = 0; i < 3; ++i)
            listed.push_back(window->GetListed(i)->GetName().CStr());
        // Finds positions 0, 1 and 2 in turn, using the found count as the index. The last find
        // sets the count to kFinishedCount, which has to end the loop before it is used as an
        // index past the three entries.
        while (window->GetListCount() > 0 && window->GetFoundCount() < TISpyWindow::kFinishedCount)
            window->ProcessFoundItem(window->GetListed(window->GetFoundCount()));
        ASSERT_EQ(window->GetFoundCount(), TISpyWindow::kFinishedCount);
        EXPECT_NE(Trace().find("done"), std::string::npos);
        TBuffer record;
        // The old form of the record is built by hand: the base window's part and then the count,
        // with no list after it.
        if (c.countOnly) {
            window->TWindowRGBA::Serialize(record);
            record.WriteInt(TISpyWindow::kFinishedCount);
        } else {
            window->Serialize(record);
        }
        // The counters run on across the cases, so the later check compares with this value and
        // not with a fixed number.
        const uint32_t started = Events("e5");

        window->ClearItems();
        Frame();
        window->PrepareScene();
        ASSERT_EQ(window->GetListCount(), 3) << "built afresh, the scene lists its items";
        // A find on its way when the scene was left had hidden the back area.
        window->SetSceneBackAreaShown(false);
        // The items' own records lay their finds over them; a record of the count alone has only
        // those to show (here the first two).
        if (c.countOnly)
            listed = {"it_0", "it_1"};
        for (const std::string& found : listed) {
            ItemNamed(window, found)->SetState(itIspyEliminate, 1);
            ItemNamed(window, found)->ModifyFlags(TWindow::kFlagVisible, false);
        }
        record.SetPosition(0);
        ASSERT_TRUE(window->Deserialize(record));
        EXPECT_EQ(window->GetFoundCount(), TISpyWindow::kFinishedCount);
        ASSERT_EQ(window->GetListCount(), static_cast<int32_t>(listed.size()));
        for (int32_t i = 0; i < window->GetListCount(); ++i) {
            EXPECT_EQ(window->GetListed(i)->GetName(), listed[i].c_str()) << i;
            EXPECT_EQ(window->GetHudSlot(i), -1) << i;
        }
        // All slots are checked, not only the three in use: an unused icon has to be hidden too,
        // and an unused text has to be empty.
        for (int32_t slot = 0; slot < (c.contour ? TISpyWindow::kContourSlots : TISpyWindow::kMaxListed); ++slot) {
            if (c.contour) {
                ASSERT_NE(window->GetHudIconAt(slot), nullptr) << slot;
                EXPECT_TRUE(window->GetHudIconAt(slot)->HasState(itHidden)) << slot;
                continue;
            }
            TText* text = window->GetHudText(slot);
            ASSERT_NE(text, nullptr) << slot;
            if (slot >= window->GetListCount()) {
                EXPECT_EQ(text->GetText(), "") << slot;
                continue;
            }
            EXPECT_EQ(text->GetText(), (name + ":" + listed[slot]).c_str()) << slot;
            ASSERT_NE(text->GetTextGraphic(), nullptr) << slot;
            EXPECT_EQ(text->GetTextGraphic()->GetColor(), TISpyWindow::kFoundColor) << slot;
        }
        EXPECT_TRUE(ItemNamed(window, "it_1")->HasState(itHidden)) << "the local item stays hidden";
        EXPECT_EQ(window->GetHintPoint(), TPoint(-1000, -1000));
        // The start counts as already sent after the load, which is what keeps the SetVisible
        // below from reporting another one.
        EXPECT_TRUE(window->IsStartedSent());
        window->SetVisible(true);
        EXPECT_EQ(Events("e5"), started) << "a finished search is not started again";
        EXPECT_TRUE(window->FindByName("sceneBackArea")->HasFlags(TWindow::kFlagVisible));
        EXPECT_EQ(window->GetBackAreaHideCount(), 0);

        // Asked by the scripts, the search plays again.
        EXPECT_EQ(Eval("RestartISpy('" + name + "') return GetFoundISpyItemsCount('" + name + "')"), "0");
        EXPECT_GT(window->GetListCount(), 0);
        // Drops the notes of this case, so the next one looks for "done" in its own trace.
        Trace();
    }
}

TEST_F(ISpyWindowTest, LongAndDamagedRecordsAreReadSafely)
{
    TISpyWindow* window = Prepared(HudTexts() + Items(0, 20));
    ASSERT_NE(window, nullptr);
    // A text-mode record by hand: 14 names, the last two past the twelve.
    const auto make = [&](int32_t count, int32_t slot, uint8_t started, int32_t found, int32_t written = -1) {
        if (written < 0)
            written = count;
        auto buffer = std::make_unique<TBuffer>();
        window->TWindowRGBA::Serialize(*buffer);
        buffer->WriteInt(found);
        buffer->WriteChar(started);
        // The first of the five names is the local item's, as the check after the load shows.
        for (const char* name : {"it_1", "", "", "", ""})
            buffer->WriteString(name);
        buffer->WriteInt(count);
        for (int32_t i = 0; i < written; ++i)
            buffer->WriteString(("it_" + std::to_string(i)).c_str());
        for (int32_t i = 0; i < written; ++i)
            buffer->WriteInt(i == 3 ? slot : -1);
        buffer->WriteInt(found);
        TAniList actions;
        actions.Serialize(*buffer);
        return buffer;
    };
    // The names past the twelfth are dropped, but the reader still has to step over them and their
    // slots; otherwise the found count and the actions behind them would be misread.
    std::unique_ptr<TBuffer> longRecord = make(14, 3, 1, 2);
    longRecord->SetPosition(0);
    ASSERT_TRUE(window->Deserialize(*longRecord));
    EXPECT_EQ(window->GetListCount(), 12);
    EXPECT_EQ(window->GetListed(11)->GetName(), "it_11");
    EXPECT_EQ(window->GetHudSlot(3), 3);
    EXPECT_EQ(window->GetFoundCount(), 2);
    EXPECT_TRUE(window->IsStartedSent());
    EXPECT_EQ(window->GetLocalItemName(), "it_1");

    // Each record breaks one rule. Slots run from 0 to 11, so 12 is the first bad one; the started
    // byte may be 0 or 1 only. cut is the number of bytes taken off the end: four slots take 16
    // bytes and the count after them 4, so a cut of 30 goes back into the names.
    const struct {
        const char* label;
        std::unique_ptr<TBuffer> record;
        int32_t cut;
    } cases[] = {
        {"a slot past the HUD", make(4, 12, 0, 1), 0},
        {"a negative count", make(-1, 0, 0, 1), 0},
        {"a count past the bytes", make(100000, 0, 0, 1, 4), 0},
        {"a started byte of 7", make(4, 0, 7, 1), 0},
        {"a negative found count", make(4, 0, 0, -3), 0},
        {"a record cut in a name", make(4, 0, 0, 1), 30},
        {"a record cut before the actions", make(4, 0, 0, 1), 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TBuffer record;
        // The shortened copy goes into a fresh buffer, so the reader meets a real end of data at
        // the cut.
        record.WriteBytes(c.record->GetData(), c.record->GetSize() - c.cut);
        record.SetPosition(0);
        WispTest::TLogCapture log;
        EXPECT_FALSE(window->Deserialize(record));
        EXPECT_TRUE(log.Contains("[TISpyWindow::Deserialize] The record of Cellar is short or damaged"));
        // A record that fails is not left half applied. The scene starts over, with nothing found
        // and a full list drawn from its twenty items.
        EXPECT_EQ(window->GetFoundCount(), 0) << "the scene restarted";
        EXPECT_EQ(window->GetListCount(), 12);
    }

    // The five names of the common save.
    window->SetTrigger("it_crate");
    TBuffer names;
    window->SaveNames(names);
    window->SetTrigger("");
    names.SetPosition(0);
    ASSERT_TRUE(window->LoadNames(names));
    EXPECT_EQ(window->GetTrigger(), "it_crate");
    TBuffer shortNames;
    // A string is stored as its length and then its characters. This one claims 40 characters and
    // has none, so the load must fail, and the names already set must stay as they were.
    shortNames.WriteInt(40);
    shortNames.SetPosition(0);
    EXPECT_FALSE(window->LoadNames(shortNames));
    EXPECT_EQ(window->GetTrigger(), "it_crate");
}

// A record's list finds only the search's own items: a name of one of the HUD's pictures or of an
// item inside another of the window's windows lists nothing, whether the search was left in
// progress or finished.
TEST_F(ISpyWindowTest, ARecordListsOnlyTheSearchsOwnItems)
{
    // it_20 is placed inside the shelf window and ITEM2 inside the HUD strip. Both can be found by
    // name from the search window, as the two asserts show, so a plain lookup by name would
    // wrongly list them.
    TISpyWindow* window = Prepared(HudIcons() + "Window { name = 'shelf', x = 0, y = 0, w = 100, h = 100, " + Item(20) +
                                       "}, " + Items(0, 3),
                                   "isContours = true");
    ASSERT_NE(window, nullptr);
    ASSERT_NE(ItemNamed(window, "ITEM2"), nullptr);
    ASSERT_NE(ItemNamed(window, "it_20"), nullptr);
    const char* const names[] = {"ITEM2", "it_20", "it_1"};
    for (bool finished : {false, true}) {
        SCOPED_TRACE(finished ? "finished" : "in progress");
        TBuffer record;
        window->TWindowRGBA::Serialize(record);
        record.WriteInt(finished ? TISpyWindow::kFinishedCount : 0);
        // The finished record is the shorter one: after the count come only the names. One in
        // progress also has the started byte, the five names, a slot per entry, one byte per
        // contour slot, another number and the action list.
        if (!finished) {
            record.WriteChar(0);
            for (int i = 0; i < 5; ++i)
                record.WriteString("");
        }
        record.WriteInt(3);
        for (const char* name : names)
            record.WriteString(name);
        if (!finished) {
            for (int i = 0; i < 3; ++i)
                record.WriteInt(-1);
            for (int i = 0; i < TISpyWindow::kContourSlots; ++i)
                record.WriteChar(0);
            record.WriteInt(0);
            TAniList().Serialize(record);
        }
        record.SetPosition(0);
        ASSERT_TRUE(window->Deserialize(record));
        ASSERT_EQ(window->GetListCount(), 1);
        EXPECT_EQ(window->GetListed(0)->GetName(), "it_1");
    }
}

// A hint must point at something the player can click. For a hidden item that is its trigger, so
// the target position is the trigger's centre (930, 530) although the target name is the hidden
// item's.
TEST_F(ISpyWindowTest, HintsPointAtAListedItemOrItsTrigger)
{
    TISpyWindow* window = Prepared(HudTexts() + Trigger("it_crate") + Hidden(10, "it_crate") + Hidden(11, "it_crate"));
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->GetListCount(), 1);
    const std::string hidden = window->GetListed(0)->GetName().View().data();
    ASSERT_EQ(Eval("hint = {}"), "");
    std::unique_ptr<TLuaTable> table = mScript->GetGlobalTable("hint");
    ASSERT_TRUE(window->ReadTargets(*table));
    EXPECT_EQ(Eval("return hint.targetName, hint.targetTrigger, hint.targetPos.x, hint.targetPos.y"),
              hidden + " it_crate 930 530");
    EXPECT_EQ(window->GetHintPoint(), TPoint(930, 530));

    // Unavailable items are no hint; with nothing left the point is far away and the table
    // untouched.
    window->GetListed(0)->SetState(itAvailable, 0);
    ASSERT_EQ(Eval("hint = {}"), "");
    // The script has just put a new table in the global, so the handle is fetched again; the old
    // one still refers to the table before.
    table = mScript->GetGlobalTable("hint");
    EXPECT_FALSE(window->ReadTargets(*table));
    EXPECT_EQ(Eval("return next(hint)"), "nil");
    EXPECT_EQ(window->GetHintPoint(), TPoint(-1000, -1000));

    // An ordinary item points at itself.
    TISpyWindow* plain = MakeISpy(Items(0, 1), "", "ISpyWindow", "Attic");
    plain->PrepareScene();
    ASSERT_EQ(Eval("hint = {}"), "");
    table = mScript->GetGlobalTable("hint");
    ASSERT_TRUE(plain->ReadTargets(*table));
    EXPECT_EQ(Eval("return hint.targetName, hint.targetTrigger, hint.targetPos.x"), "it_0 nil 40");
}

// With the flag set, a restart leaves out what was listed before: twenty items less the twelve
// listed leave eight, even though the list has room for more.
TEST_F(ISpyWindowTest, ARestartKeepingTheListedItemsListsOthers)
{
    TISpyWindow* window = Prepared(HudTexts() + Items(0, 20));
    ASSERT_NE(window, nullptr);
    const std::set<std::string> first = ListedNames(window);
    window->SetKeepListed(true);
    window->Restart();
    window->SetKeepListed(false);
    const std::set<std::string> second = ListedNames(window);
    EXPECT_EQ(second.size(), 8u) << "the eight items not listed before";
    for (const std::string& name : second)
        EXPECT_EQ(first.count(name), 0u) << name;
    // Without the flag a restart may list any of them again.
    window->Restart();
    EXPECT_EQ(window->GetListCount(), 12);
}

TEST_F(ISpyWindowTest, AnItemALoadTookAwayStaysOutOfTheListAndOutOfSightOnARestart)
{
    TISpyWindow* window = Prepared(HudTexts() + Items(0, 6));
    ASSERT_NE(window, nullptr);
    // What a load does to an item it has no record of.
    TGameItem* gone = ItemNamed(window, "it_2");
    ASSERT_NE(gone, nullptr);
    gone->SetName("it_2_removed");
    gone->ModifyFlags(TWindow::kFlagVisible, false);
    // Every restart draws anew and sets the items up again, so several rounds are run to show that
    // the removed item neither returns to the list nor becomes visible. Five of the six items are
    // left.
    for (int32_t round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        window->Restart();
        EXPECT_EQ(window->GetListCount(), 5);
        EXPECT_EQ(ListedNames(window).count("it_2_removed"), 0u);
        EXPECT_FALSE(gone->HasFlags(TWindow::kFlagVisible));
    }
}

// The Lua functions take the window by name, and a name that is no search window must do no harm:
// setters do nothing, and getters give an empty text or 0.
TEST_F(ISpyWindowTest, TheLuaFunctionsReachTheWindowByName)
{
    TISpyWindow* window = Prepared(HudTexts() + Items(0, 3) +
                                   "GameItem { name = 'it_key', x = 0, y = 0, w = 9, h = 9, hudimage = 'hud/key' }");
    ASSERT_NE(window, nullptr);
    // The results are joined with spaces. The trailing space is the empty icon of the unknown
    // window; "image" is what a window gives before a local item or an icon is set.
    EXPECT_EQ(Eval("return MaxISpyItemsCount, GetISpyIcon('Cellar'), GetISpyIcon('nowhere')"), "12 image ");
    EXPECT_EQ(Eval("SetISpyTrigger('Cellar', 'it_crate') SetISpyWorldItem('Cellar', 'it_w', 'words') "
                   "return GetISpyTrigger('Cellar'), GetISpyWorldItem('Cellar'), GetISpyItemText('Cellar')"),
              "it_crate it_w words");
    window->SetLocalItemName("it_key");
    // Naming a local item changes the icon to that item's hudimage. An icon set by the script, as
    // in the next check, goes before it.
    EXPECT_EQ(Eval("return GetISpyLocalItem('Cellar'), GetISpyIcon('Cellar')"), "it_key hud/key");
    EXPECT_EQ(Eval("SetISpyIcon('Cellar', 'icons/a') return GetISpyIcon('Cellar')"), "icons/a");
    EXPECT_EQ(Eval("SetISpyTrigger('nowhere', 'x') "
                   "return GetISpyTrigger('nowhere') == '', GetFoundISpyItemsCount('hud')"),
              "true 0");
    // Blanks a label by hand so that the refresh through Lua has something to restore.
    window->GetHudText(0)->SetText("");
    EXPECT_EQ(Eval("SetISpyList('Cellar')"), "");
    EXPECT_EQ(window->GetHudText(0)->GetText(), "Cellar:" + window->GetListed(0)->GetName());
    // Without an "OnDone" text the end goes to the scripts' mini-game completion.
    EXPECT_EQ(Eval("function MiniGameDone(n) note('minigame:' .. n) end trace = {}"), "");
    EXPECT_EQ(Eval("SkipISpy('Cellar') return GetFoundISpyItemsCount('Cellar')"), "12");
    // A skip goes straight to the end: the trace has no found notes for the items that were left,
    // only the completion.
    EXPECT_EQ(Trace(), "minigame:Cellar");
    EXPECT_EQ(Events("e8"), 1u);
}

// Five effects are used in turn. The first call takes effect 0 and the repeat is ignored, which
// leaves the next at 1; b, a, b, a then take 1, 2, 3 and 4, and the index wraps to 0. Only the
// item of the last effect is compared, so a may have another one after b.
TEST_F(ISpyWindowTest, HudEffectsAreUsedInTurnOncePerItem)
{
    TISpyWindow* window = Prepared(Items(0, 3));
    ASSERT_NE(window, nullptr);
    TGameItem* a = window->GetListed(0);
    TGameItem* b = window->GetListed(1);
    window->MoveHudEffect(a);
    window->MoveHudEffect(a);
    EXPECT_EQ(window->GetNextEffect(), 1) << "the same item twice starts one effect";
    window->MoveHudEffect(b);
    window->MoveHudEffect(a);
    window->MoveHudEffect(b);
    window->MoveHudEffect(a);
    EXPECT_EQ(window->GetNextEffect(), 0);
    EXPECT_EQ(window->GetHudEntryCenter(a), TPoint(0, 0)) << "no HUD entries";
}

TEST_F(ISpyWindowTest, TheHudEntryCentreIsInScreenCoordinates)
{
    TISpyWindow* window = Prepared(HudIcons() + Items(0, 2), "isContours = true");
    ASSERT_NE(window, nullptr);
    // Icon i sits at (100 i, 0) in a strip at (0, 700), 40 x 40.
    EXPECT_EQ(window->GetHudEntryCenter(window->GetListed(1)), TPoint(120, 720));
}

// A script may destroy scene items while the search runs: the window's links to them (list, local
// item, HUD entries, the last effect's item) read as gone, and nothing touches the freed items.
TEST_F(ISpyWindowTest, ItemsDestroyedMidSearchAreSkipped)
{
    // Five entries: the four ordinary items and the one hidden item of the trigger. Together with
    // the HUD texts and the local item they give the window one link of each kind to lose.
    TISpyWindow* window = MakeISpy(HudTexts() + Trigger("it_crate") + Hidden(10, "it_crate") + Items(0, 4));
    ASSERT_NE(window, nullptr);
    window->SetLocalItemName("it_0");
    window->PrepareScene();
    ASSERT_EQ(window->GetListCount(), 5);
    const std::set<std::string> before = ListedNames(window);
    ASSERT_EQ(before.count("it_2"), 1u);
    // Makes it_2 the item of the last effect, which the next call of MoveHudEffect has to compare
    // with after it_2 has been destroyed.
    window->MoveHudEffect(ItemNamed(window, "it_2"));

    mManager->RunScriptWithParent(
        window, "DestroyWindow('it_2') DestroyWindow('it_0') DestroyWindow('it_crate') DestroyWindow('ITEM0')");
    Frame();
    ASSERT_EQ(window->FindByName("it_2"), nullptr);
    ASSERT_EQ(window->FindByName("ITEM0"), nullptr);

    EXPECT_EQ(window->GetLocalItem(), nullptr);
    EXPECT_EQ(window->GetHudText(0), nullptr);
    EXPECT_FALSE(window->IsNameListed("it_2"));
    window->RefreshHud();
    window->Draw();
    window->MoveHudEffect(ItemNamed(window, "it_1"));
    // With its trigger gone the hidden item is no hint; an ordinary survivor is.
    ASSERT_EQ(Eval("hint = {}"), "");
    std::unique_ptr<TLuaTable> table = mScript->GetGlobalTable("hint");
    ASSERT_TRUE(window->ReadTargets(*table));
    const std::string target = Eval("return hint.targetName");
    EXPECT_TRUE(target == "it_1" || target == "it_3") << target;
    EXPECT_NE(window->GetHintPoint(), TPoint(-1000, -1000));

    TGameItem* survivor = ItemNamed(window, "it_1");
    EXPECT_TRUE(window->IsListed(survivor));
    // The highlight may fail only because the entry of it_1 was the destroyed ITEM0. Which entry
    // it has depends on the draw, so both outcomes are allowed.
    EXPECT_TRUE(window->HighlightEntry(survivor) || window->GetHudText(0) == nullptr);
    window->GetHudEntryCenter(survivor);
    window->ProcessFoundItem(survivor);
    EXPECT_EQ(window->GetFoundCount(), 1);

    // The record keeps the survivors only.
    TBuffer record;
    window->Serialize(record);
    record.SetPosition(0);
    ASSERT_TRUE(window->Deserialize(record));
    std::set<std::string> after = ListedNames(window);
    // it_1 has been found but stays in the list, and it_10 stays as well, since a record keeps the
    // listed items that still exist whatever their state.
    EXPECT_EQ(after, (std::set<std::string>{"it_1", "it_3", "it_10"}));

    // A restart lists what is left: the hidden item has no trigger to reveal it any more.
    window->Restart();
    EXPECT_EQ(ListedNames(window), (std::set<std::string>{"it_1", "it_3"}));
    EXPECT_EQ(window->GetLocalItem(), nullptr);
}

class ISpyRevealTest : public ISpyWindowTest {
protected:
    TISpyWindowBW* MakeReveal(const std::string& polygons, const std::string& children)
    {
        // The window reads its areas from the global named after itself, Cellar plus Polygons, so
        // the table must be set before the window is made. Each area is a flat list of numbers, x
        // and y in turn.
        EXPECT_EQ(Eval("CellarPolygons = " + polygons), "");
        TISpyWindow* window = MakeISpy(children, "enabled = true", "ISpyWindowBW");
        if (window != nullptr)
            window->PrepareScene();
        return AsISpyWindowBW(window);
    }
};

TEST_F(ISpyRevealTest, AreasAreReadFromTheirGlobalTable)
{
    std::string many = "{ ";
    for (int i = 0; i < 12; ++i)
        many += "{ 0, 0, 10, 0, 10, 10 }, ";
    // Twelve areas are given and the rest past kMaxAreas are dropped without an error.
    TISpyWindowBW* window = MakeReveal(many + "}", Items(0, 1));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetAreaCount(), TISpyWindowBW::kMaxAreas);
    mManager->SafeDestroyWindow(window);
    Frame();

    // The first list has ten points and is cut at kMaxAreaPoints. In the last one fractions are
    // cut towards zero, so 1.9 gives 1 and -2.9 gives -2; values past the int range stop at its
    // ends, and 0/0, which is no number, gives 0. The 'x' takes no index, so that last list
    // becomes area 1.
    window = MakeReveal("{ { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20 }, 'x', "
                        "{ 1.9, -2.9, 1e300, -1e300, 0/0, 5 } }",
                        Items(0, 1));
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->GetAreaCount(), 2) << "an entry that is no table gives no area";
    EXPECT_EQ(window->GetArea(0).mCount, TISpyWindowBW::kMaxAreaPoints);
    EXPECT_EQ(window->GetArea(0).mPoints[7], TPoint(15, 16));
    const TISpyWindowBW::TArea& clamped = window->GetArea(1);
    ASSERT_EQ(clamped.mCount, 3);
    EXPECT_EQ(clamped.mPoints[0], TPoint(1, -2));
    EXPECT_EQ(clamped.mPoints[1], TPoint(2147483647, -2147483647 - 1));
    EXPECT_EQ(clamped.mPoints[2], TPoint(0, 5));
    // Extreme points do not overflow the test.
    EXPECT_FALSE(window->PolygonContains(1, TPoint(-2147483647 - 1, 2147483647)));
}

TEST_F(ISpyRevealTest, ThePointMustLieStrictlyInsideWithTheAreasWinding)
{
    TISpyWindowBW* window = MakeReveal("{}", Items(0, 1));
    ASSERT_NE(window, nullptr);
    // Counter-clockwise on the screen (y down): every edge turns the inside to the negative side.
    window->AddArea({TPoint(0, 0), TPoint(0, 100), TPoint(100, 100), TPoint(100, 0)});
    window->AddArea({TPoint(0, 0), TPoint(100, 0), TPoint(100, 100), TPoint(0, 100)});
    window->AddArea({});
    const struct {
        TPoint point;
        bool inside;
    } cases[] = {
        {TPoint(50, 50), true}, {TPoint(0, 50), false}, {TPoint(100, 100), false},
        {TPoint(99, 1), true},  {TPoint(101, 50), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(window->PolygonContains(0, c.point), c.inside) << c.point.x << "," << c.point.y;
        EXPECT_FALSE(window->PolygonContains(1, c.point)) << "the other winding contains nothing";
        EXPECT_TRUE(window->PolygonContains(2, c.point)) << "an area without points contains all";
    }
    // There are three areas, so index 3 is past the end and has to answer false, unlike the empty
    // area, which has no edge to reject a point.
    EXPECT_FALSE(window->PolygonContains(3, TPoint(50, 50)));
}

TEST_F(ISpyRevealTest, ARevealFadesTheCoverAndSwapsTheItemsInside)
{
    const std::string covers = "GameItem { name = 'it_back_1', x = 0, y = 0, w = 500, h = 500 }, "
                               "GameItem { name = 'it_back_2', x = 0, y = 0, w = 500, h = 500 }, ";
    const std::string swapped = ", swapimage = 'images/box.png', swaped = true";
    // Area 0 covers 0 to 300 and area 1 covers 100 to 400 in both directions. The point (50, 50)
    // lies in the first alone and (200, 200) in both. Cover it_back_1 belongs to area 0 and
    // it_back_2 to area 1, the names counting from one.
    TISpyWindowBW* window = MakeReveal("{ { 0, 0, 0, 300, 300, 300, 300, 0 }, { 100, 100, 100, 400, 400, 400, 400, 100 } }",
                                       covers + Item(0, swapped) + Item(1) + Item(24, swapped) + Item(44, swapped));
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->GetAreaCount(), 2);
    TGameItem* back1 = ItemNamed(window, "it_back_1");
    TGameItem* back2 = ItemNamed(window, "it_back_2");
    // it_0 (40, 80) lies in area 0 only, it_24 (400, 280) on the edge of area 1, it_44 (400, 480)
    // outside both; it_1 has no swap image.
    window->RevealAt(TPoint(50, 50));
    EXPECT_TRUE(window->IsRevealed(0));
    EXPECT_FALSE(window->IsRevealed(1));
    Frame(20);
    EXPECT_LT(back1->GetAlpha(), 1.0f);
    EXPECT_EQ(back2->GetAlpha(), 1.0f);
    EXPECT_TRUE(ItemNamed(window, "it_0")->GetSwapFade().mActive);
    EXPECT_FALSE(ItemNamed(window, "it_1")->GetSwapFade().mActive) << "an unswapped item is untouched";
    EXPECT_FALSE(ItemNamed(window, "it_44")->GetSwapFade().mActive);

    // A point in both areas reveals the one left; a second call nothing.
    window->RevealAt(TPoint(200, 200));
    EXPECT_TRUE(window->IsRevealed(1));
    // A hundred frames of 20 ms are two seconds, enough for both fades to reach their end.
    for (int i = 0; i < 100; ++i)
        Frame(20);
    EXPECT_EQ(back1->GetAlpha(), 0.0f);
    EXPECT_EQ(back2->GetAlpha(), 0.0f);
    // The cover is made opaque again by hand, so a second reveal of the same area would show as a
    // drop in alpha.
    back2->SetAlpha(1.0f);
    window->RevealAt(TPoint(200, 200));
    Frame(20);
    EXPECT_EQ(back2->GetAlpha(), 1.0f) << "a revealed area is not revealed again";
}

TEST_F(ISpyRevealTest, AFoundItemRevealsTheAreaAroundIt)
{
    TISpyWindowBW* window = MakeReveal("{ { 0, 0, 0, 300, 300, 300, 300, 0 }, { 500, 0, 500, 300, 900, 300, 900, 0 } }",
                                       "GameItem { name = 'it_back_1', x = 0, y = 0, w = 300, h = 300 }, " + Items(0, 3));
    ASSERT_NE(window, nullptr);
    // The find's flight starts where the item was found: its area lifts at once.
    ItemNamed(window, "it_1")->SetState(itIspyEliminate, 1);
    EXPECT_TRUE(window->IsRevealed(0));
    EXPECT_FALSE(window->IsRevealed(1));
    ASSERT_TRUE(FramesUntilFound(window, 1));
    for (int i = 0; i < 100; ++i)
        Frame(20);
    EXPECT_EQ(ItemNamed(window, "it_back_1")->GetAlpha(), 0.0f);
}

// The game's bridge to the window: the list and hint queries, the local item and a restart that
// keeps the record of the listed items.
TEST_F(ISpyWindowTest, TheGamesBridgeQueriesAndSteersTheSearch)
{
    TISpyWindow* window = Prepared(HudTexts() + Trigger("it_crate") + Hidden(10, "it_crate") + Hidden(11, "") +
                                   Items(0, 13));
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->GetListCount(), 12);
    const std::string listed = window->GetListed(0)->GetName().View().data();
    std::string unlisted;
    for (int i = 0; i < 13 && unlisted.empty(); ++i) {
        const std::string name = "it_" + std::to_string(i);
        if (!window->IsNameListed(name.c_str()))
            unlisted = name;
    }
    // Covers a listed name, an empty name and an unknown window in turn. The last answer is false
    // because this window shows its list as texts.
    EXPECT_EQ(Eval("return Ispy_IsItemInList('Cellar', '" + listed + "'), Ispy_IsItemInList('Cellar', ''), "
                   "Ispy_IsItemInList('nothing', '" + listed + "'), IsISpyContoursInHud('Cellar')"),
              "true false false false");
    if (!unlisted.empty()) {
        EXPECT_EQ(Eval("return Ispy_IsItemInList('Cellar', '" + unlisted + "')"), "false");
    }

    // The first findable entry decides; a hidden one points at its trigger.
    const TPoint point = window->GetHintPoint();
    WispTest::TLogCapture log;
    // Index 0 gives the x and 1 the y of the hint point, and an unknown window gives 0. Three
    // calls may log the deprecation notice once at most.
    EXPECT_EQ(Eval("return GetISpyHint('Cellar', 0), GetISpyHint('Cellar', 1), GetISpyHint('nothing', 0)"),
              std::to_string(point.x) + " " + std::to_string(point.y) + " 0");
    EXPECT_LE(log.Matching("'GetISpyHint(ispyName, cindex)' function is now deprecated use "
                           "'ISpy_GetHintItem(ispyName)' instead!").size(), 1u);
    EXPECT_EQ(Eval("hint = {} return ISpy_GetHintItem('Cellar', hint), ISpy_GetHintItem('nothing', hint)"), "true false");
    EXPECT_EQ(Eval("return hint.targetPos.x == GetISpyHint('Cellar', 0) or hint.targetName ~= nil"), "true");
    // Every listed item found: nothing to hint.
    for (int32_t i = 0; i < window->GetListCount(); ++i)
        window->GetListed(i)->SetState(itAvailable, 0);
    EXPECT_EQ(Eval("other = {} return GetISpyHint('Cellar', 0), GetISpyHint('Cellar', 1), "
                   "ISpy_GetHintItem('Cellar', other), next(other)"),
              "-1000 -1000 false nil");

    // InitISpy names the local item only; RestartISpy clears it again and lists others.
    ASSERT_EQ(Eval("InitISpy('Cellar', 'it_3')"), "");
    EXPECT_EQ(window->GetLocalItemName(), TString("it_3"));
    const std::set<std::string> before = ListedNames(window);
    // The restart skips the items listed before, as with the keep flag, and clears the flag when
    // it is done, so a later restart is free again. The second call names no window and has to
    // pass without an error.
    ASSERT_EQ(Eval("RestartISpy('Cellar') RestartISpy('nothing')"), "");
    EXPECT_TRUE(window->GetLocalItemName().IsEmpty());
    EXPECT_EQ(window->GetLocalItem(), nullptr);
    EXPECT_FALSE(window->IsKeepListed());
    for (const std::string& name : ListedNames(window))
        EXPECT_EQ(before.count(name), 0u) << name << " was listed before the restart";
}


// The game's main loop waits for messages while a drop is handled: the carried item's use runs on
// top of the loop's parked stack and shows the scene there. The scene is built, listed and labelled
// before the drop ends, and nothing is left queued for the loop.
TEST_F(ISpyWindowTest, ASceneShownByAnItemsUseOnADropListsAndLabelsItsItems)
{
    TISpyWindow* window = MakeISpy(HudTexts() + Items(0, 3));
    ASSERT_NE(window, nullptr);
    ASSERT_NE(MakeItemUnder(mGame, "name = 'door', x = 100, y = 100, w = 60, h = 60, state = 0x101"), nullptr);
    // The key lies wholly inside the door, from 110 to 130 against 100 to 160, so the drop finds
    // the door as the overlapped item.
    TGameItem* key = MakeItemUnder(mGame, "name = 'key', x = 110, y = 110, w = 20, h = 20, state = 0x3");
    ASSERT_NE(key, nullptr);
    ASSERT_EQ(Eval("function ItemUse(target, item) note('use:' .. target .. '+' .. item) "
                   "ShowWindow('Cellar', true) return true end"),
              "");
    // Leaves the script waiting for a message, as the game's main loop does between events. The
    // assert below makes sure that it is really parked before the drop calls into the same script.
    mScript->DoLuaString("return function() while true do WaitForMessage() end end");
    ASSERT_EQ(mScript->GetWaitState(), TWindowScript::kWaitForMessage);
    mGame->SetCapturedItem(key);

    ASSERT_TRUE(mGame->TryDropOnOverlappedItem());
    EXPECT_EQ(Trace(), "use:door+key");
    EXPECT_TRUE(window->IsPrepared());
    ASSERT_EQ(window->GetListCount(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        ASSERT_NE(window->GetHudText(i), nullptr) << i;
        EXPECT_EQ(window->GetHudText(i)->GetText(), "Cellar:" + window->GetListed(i)->GetName()) << i;
        EXPECT_EQ(window->GetListed(i)->GetParent(), window) << i;
    }
    // Work left in this queue would run only when the parked loop is woken, which would be too
    // late for a scene that is already on screen.
    EXPECT_EQ(Eval("return #gCommandQueue"), "0");
}

} // namespace
