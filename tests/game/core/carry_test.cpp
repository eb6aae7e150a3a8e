// The carried item on the game window: the mini-game report, the window's click text, lifting an
// item to the game window. The scripts' hooks write into a Lua trace that the tests read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <lua.hpp>

#include "core/foundation/tassetmanager.h"
#include "core/foundation/tsettings.h"
#include "core/gui/tscreen.h"
#include "core/gui/ttext.h"
#include "core/gui/ttextgraphic.h"
#include "core/gui/twindowmanager.h"
#include "core/render/tanimatedsprite.h"
#include "core/script/tstringtable.h"
#include "game/rows/controlrows.h"
#include "game/rows/throwrows.h"
#include "game/app/gamemain.h"
#include "game/base/itemtext.h"
#include "game/core/tgame.h"
#include "game/scene/tgameinventory.h"
#include "game/scene/tgameitem.h"
#include "game/scene/timagewindow.h"
#include "game/ui/tcustomcursor.h"
#include "game/ui/tsettings.h"
#include "platform/win32/win32_cursor.h"
#include "tests/support/gamesupport.h"
#include "tests/support/imagesupport.h"
#include "tests/support/logsupport.h"
#include "tests/support/windowtypesupport.h"

using namespace LF50;

namespace {

const char* const kCarryTraceScript =
    "trace = {} "
    "function note(s) trace[#trace + 1] = s end "
    "function MiniGameDone(n) note('done:' .. tostring(n)) end "
    "accepts = {} listed = {} "
    "function ItemUse(target, held) note('use:' .. target) return accepts[target] end "
    "function Common_ItemInUseTable(name) note('table:' .. name) return listed[name] end "
    "function ItemWrongUse() note('wrong') end "
    "function GoInventory(n) note('inventory:' .. n) end "
    "function PutItemToWindow(w, i) note('put:' .. i .. '>' .. w) return putAnswer end "
    "function OnSetCursor(i) note('cursor:' .. i) end";

// Three rows for the text lookup: a plain label, the same label under the scope "cellar", and a
// label whose text holds a "#". The last exists so that a test can show such a text is passed over
// for one built from the label.
const char* const kItemStrings =
    "<?xml version=\"1.0\"?>\n<Workbook xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n"
    "<Worksheet ss:Name=\"Items\"><Table>\n"
    "<Row><Cell><Data ss:Type=\"String\">it_oil_can</Data></Cell>"
    "<Cell><Data ss:Type=\"String\">Oil can</Data></Cell></Row>\n"
    "<Row><Cell><Data ss:Type=\"String\">cellar:it_oil_can</Data></Cell>"
    "<Cell><Data ss:Type=\"String\">Dusty oil can</Data></Cell></Row>\n"
    "<Row><Cell><Data ss:Type=\"String\">it_hash</Data></Cell>"
    "<Cell><Data ss:Type=\"String\">Broken # text</Data></Cell></Row>\n"
    "</Table></Worksheet></Workbook>\n";

// Fixture for the carry tests: a game window with a string table linked in and the note stubs
// loaded. Fixtures built on it call its SetUp first, because Make and Trace need the game window
// and the Lua trace.
class CarryTest : public WispTest::TGameTest {
protected:
    void SetUp() override
    {
        // The base comes first because the steps below use the window manager, the asset folder
        // and the Lua state it provides.
        WispTest::TGameTest::SetUp();
        mAssets.GetLoader();
        // These types have to be known before a test's MakeDialog chunk or Make asks for them by
        // name.
        WispTest::RegisterProgramWindowTypes(*mManager, {"GameItem", "GameInventory", "ImageWindow"});
        WriteAsset("strings.xml", kItemStrings);
        ASSERT_TRUE(mStrings.LoadFile("strings.xml"));
        LinkStringTable(&mStrings);
        // mGameKeys is read at this point, so a test that wants more keys on the game window must
        // have set it before SetUp runs.
        mGame = MakeGame(mGameKeys);
        ASSERT_NE(mGame, nullptr);
        ASSERT_EQ(Eval(kCarryTraceScript), "");
        // This is a global that outlives a single test, so it is cleared here and again in
        // TearDown to keep one test's mouse capture out of the next.
        gScreenMouseCaptured = false;
    }
    void TearDown() override
    {
        gScreenMouseCaptured = false;
        WispTest::TGameTest::TearDown();
        ShutdownGameSingletons();
    }

    // A scene item under parent (the game window when null); its fields in Lua.
    TGameItem* Make(const std::string& fields, TWindow* parent = nullptr)
    {
        // The fields are the inside of a Lua table, written as "name = 'can', x = 1". Positions
        // count from the parent's corner, not from the screen.
        return MakeItemUnder(parent != nullptr ? parent : mGame, fields);
    }
    // The trace since the last read, joined by spaces.
    std::string Trace() { return TakeTrace(); }

    // Extra Lua fields for the game window. They are joined to fields already there, so a value
    // that is not empty starts with a comma.
    std::string mGameKeys;
    TAssetManager mAssets;
    TStringTable mStrings;
    TGame* mGame = nullptr;
};

// The same fixture with a click text on the game window, which notes the value of thisItem at the
// moment it runs.
class CarryClickTextTest : public CarryTest {
protected:
    // Set in the constructor because gtest builds the fixture before it calls SetUp, where the
    // game window is made from these keys.
    CarryClickTextTest() { mGameKeys = ", OnClick = \"note('click:' .. thisItem)\""; }
};

TEST_F(CarryTest, MiniGameDoneTellsTheScriptsTheWindowsName)
{
    EXPECT_TRUE(mGame->OnMiniGameDone("ISpy_barn"));
    EXPECT_EQ(Trace(), "done:ISpy_barn");

    // Without the scripts' function the report still counts as made; the script layer logs it.
    ASSERT_EQ(Eval("MiniGameDone = nil"), "");
    // The capture starts after the function has been removed, so the lines it collects come from
    // the report below.
    WispTest::TLogCapture log;
    EXPECT_TRUE(mGame->OnMiniGameDone("GameWheels"));
    EXPECT_FALSE(log.Lines().empty());
}

TEST_F(CarryTest, SetThisItemIsFalseWithoutAClickText)
{
    // With no OnClick there is nothing to run, and the call must also leave the global thisItem
    // unset, as the next line checks.
    EXPECT_FALSE(mGame->SetThisItem());
    EXPECT_EQ(Eval("return thisItem"), "nil");
}

TEST_F(CarryClickTextTest, SetThisItemRunsTheClickTextAsTheGameWindow)
{
    // A foreign name is planted first. The trace then shows GameField, which proves that thisItem
    // is overwritten before the click text runs.
    ASSERT_EQ(Eval("thisItem = 'lantern'"), "");
    EXPECT_TRUE(mGame->SetThisItem());
    EXPECT_EQ(Trace(), "click:GameField");
}

TEST_F(CarryTest, ToGlobalItemLiftsTheItemToTheGameWindowKeepingItsScreenPlace)
{
    // The offsets add up through the parents: the can ends at 100 + 30 + 7 = 137 across and 50 +
    // 20 + 9 = 79 down from the game window's corner. Lifting it must turn 7, 9 into that sum, or
    // it would jump on the screen.
    TGameItem* scene = Make("name = 'square', x = 100, y = 50, w = 600, h = 400");
    ASSERT_NE(scene, nullptr);
    TGameItem* shelf = Make("name = 'shelf', x = 30, y = 20, w = 200, h = 100", scene);
    ASSERT_NE(shelf, nullptr);
    TGameItem* can = Make("name = 'oilcan', x = 7, y = 9, w = 30, h = 30", shelf);
    ASSERT_NE(can, nullptr);
    // Taken while the can still hangs under the shelf; after the lift there would be nothing to
    // compare with.
    const TRect before = can->GetGlobalRect();

    ASSERT_EQ(Eval("ToGlobalItem('oilcan')"), "");
    EXPECT_EQ(can->GetParent(), mGame);
    const TRect after = can->GetGlobalRect();
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.right, before.right);
    EXPECT_EQ(after.bottom, before.bottom);

    // A direct child of the game window and a missing name stay as they are.
    ASSERT_EQ(Eval("ToGlobalItem('oilcan') ToGlobalItem('nothing')"), "");
    EXPECT_EQ(can->GetParent(), mGame);

    // An item below a nested window named "GameField" stops there.
    shelf->SetName("GameField");
    TGameItem* cup = Make("name = 'cup', x = 1, y = 2, w = 10, h = 10", can);
    ASSERT_NE(cup, nullptr);
    // The chain is now cup, can, shelf, square, game window, and both the shelf and the game
    // window are called GameField. Climbing from the cup meets the shelf first, so the lift ends
    // there.
    can->ReparentKeepPosition(shelf);
    RowToGlobalItem(*mGame, "cup");
    EXPECT_EQ(cup->GetParent(), shelf);

    // With no "GameField" above it the item is left where it is.
    shelf->SetName("shelf");
    // The game window has to lose the name too. It is still above the cup, and the search goes by
    // name, so it would otherwise be found and take the cup.
    mGame->SetName("board");
    RowToGlobalItem(*mGame, "cup");
    EXPECT_EQ(cup->GetParent(), shelf);
    mGame->SetName("GameField");
}

// A drop scene: two overlapping usable siblings (the one made first lies further back) with a
// child under the back one, and the carried can over all three.
class CarryDropTest : public CarryTest {
protected:
    // Screen places with the game window's corner as origin: back covers 100 to 200 both ways,
    // child 100 to 160, front 130 to 230 and the can 140 to 160. The can therefore overlaps all
    // three, and the order of the trace depends on depth alone.
    void SetUp() override
    {
        CarryTest::SetUp();
        mBack = Make("name = 'back', x = 100, y = 100, w = 100, h = 100, state = 0x101");
        ASSERT_NE(mBack, nullptr);
        ASSERT_NE(Make("name = 'child', x = 0, y = 0, w = 60, h = 60, state = 0x101, "
                       "OnClick = \"note('click:' .. thisItem .. '+' .. capturedItem)\"",
                       mBack),
                  nullptr);
        mFront = Make("name = 'front', x = 130, y = 130, w = 100, h = 100, state = 0x101");
        // Made last, so the can lies in front of its targets. Its OnEndDrag text makes the end of
        // a drag visible in the trace as "end:can".
        mCan = Make("name = 'can', x = 140, y = 140, w = 20, h = 20, state = 0x3, "
                    "OnEndDrag = \"note('end:' .. thisItem)\"");
        ASSERT_NE(mFront, nullptr);
        ASSERT_NE(mCan, nullptr);
        // The drop search works on the captured item, so the tests start with the can already in
        // hand.
        mGame->SetCapturedItem(mCan);
    }

    // The window tree owns the items and these are bare pointers. Once a script destroys an item
    // its pointer is stale, which is why the test that does so looks items up by name.
    TGameItem* mBack = nullptr;
    TGameItem* mFront = nullptr;
    TGameItem* mCan = nullptr;
};

// The full trace when the three targets refuse. For each one ItemUse is asked and then the use
// table; the child's click text runs before that, with the can as capturedItem. No "wrong"
// follows, because no target was listed.
constexpr const char* kNothingTakesIt =
    "click:child+can use:child table:child use:back table:back use:front table:front";

// The trace is compared whole, so it checks the order of the targets, the order of questions for a
// target and the point where the search stops. An accepted use ends it at once: with child
// accepting, neither back nor front is asked.
TEST_F(CarryDropTest, TheSearchGoesBackToFrontChildrenFirstAndReportsAWrongUseOnce)
{
    struct Case {
        const char* label;
        const char* answers;
        bool taken;
        const char* trace;
    };
    // In the third row child is listed. After "table:child" the use table is not asked again for
    // back or front, although their uses are still tried, and a single "wrong" closes the search
    // even though front is listed as well.
    const Case cases[] = {
        {"the back item's child first", "accepts = { child = true }", true, "click:child+can use:child"},
        {"then the back item itself", "accepts = { back = true }", true,
         "click:child+can use:child table:child use:back"},
        {"a listed item makes one wrong use", "listed = { child = true, front = true }", false,
         "click:child+can use:child table:child use:back use:front wrong"},
        {"nothing listed, no wrong use", "", false, kNothingTakesIt},
    };
    for (const Case& c : cases) {
        // Both tables are emptied before the row's own chunk, since the Lua state lives on from
        // row to row and an old answer would leak into the next case.
        ASSERT_EQ(Eval(std::string("accepts = {} listed = {} ") + c.answers), "") << c.label;
        EXPECT_EQ(mGame->TryDropOnOverlappedItem(), c.taken) << c.label;
        EXPECT_EQ(Trace(), c.trace) << c.label;
    }
    // Only the subtree of the scope is searched.
    EXPECT_FALSE(mGame->TryDropOnOverlappedItem(mBack));
    // The scope itself is not a target: the child of back is asked, but there is no "use:back".
    // The answers are still the empty tables of the last row.
    EXPECT_EQ(Trace(), "click:child+can use:child table:child");
}

TEST_F(CarryDropTest, LayersFullScreenHiddenAndFarItemsAreNotTargetsAndOnUseTakesAnything)
{
    struct Case {
        const char* label;
        std::string fields;
        // An extra item is made after front and so lies ahead of it. True brings front forward
        // again, which puts the extra item between back and front.
        bool frontAheadOfIt;
        bool taken;
        std::string trace;
    };
    // The can spans 140 to 160. An item starting at 161 misses it, while one starting at 160
    // counts as overlapped, so touching edges are enough. The layer row does not overlap the can
    // at all and still cuts the search off before front. The hook row has no "use:hook": its own
    // OnUse text replaces the question to ItemUse and counts as taken.
    const Case cases[] = {
        {"a window layer hides what lies in front of it", "name = 'WindowLayer', x = 0, y = 0, w = 5, h = 5, state = 1",
         true, false, "click:child+can use:child table:child use:back table:back"},
        {"a full-screen item", "name = 'screenitem', x = 0, y = 0, w = 1024, h = 768, state = 0x101", false, false,
         kNothingTakesIt},
        {"a hidden item", "name = 'ghost', x = 150, y = 150, w = 10, h = 10, state = 0x901", false, false,
         kNothingTakesIt},
        {"an item beside the can", "name = 'far', x = 161, y = 161, w = 10, h = 10, state = 0x101", false, false,
         kNothingTakesIt},
        {"an item touching the can's corner", "name = 'edge', x = 160, y = 160, w = 10, h = 10, state = 0x101", false,
         false, std::string(kNothingTakesIt) + " use:edge table:edge"},
        {"an item with a use text takes the can unasked",
         "name = 'hook', x = 150, y = 150, w = 10, h = 10, "
         "state = 0x101, OnUse = \"note('onuse:' .. thisItem .. '+' .. capturedItem)\"",
         false, true, std::string(kNothingTakesIt) + " onuse:hook+can"},
    };
    for (const Case& c : cases) {
        TGameItem* extra = Make(c.fields);
        ASSERT_NE(extra, nullptr) << c.label;
        if (c.frontAheadOfIt)
            mFront->BringToFront();
        // Read and thrown away, so that the comparison below sees the notes of the drop and
        // nothing from setting up the row.
        Trace();
        EXPECT_EQ(mGame->TryDropOnOverlappedItem(), c.taken) << c.label;
        EXPECT_EQ(Trace(), c.trace) << c.label;
        // The extra item goes and a frame passes before the next row, which must start from back,
        // child, front and can alone.
        mManager->SafeDestroyWindow(extra);
        Frame();
    }
}

TEST_F(CarryDropTest, ScriptsThatDestroyTheTargetOrTheCarriedItemEndTheSearchCleanly)
{
    // A lambda can serve as a Lua C function only when it captures nothing, so the window manager
    // is fetched through its Instance instead of the fixture's member.
    lua_register(mScript->GetOwnLuaState(), "DestroyItem", [](lua_State* L) -> int {
        TWindowManager* manager = TWindowManager::Instance();
        // An unknown name finds no window and is ignored. That matters because ItemUse may run
        // again in the same search after the doomed item is gone.
        if (TWindow* window = manager->GetScreen()->FindByName(lua_tostring(L, 1)))
            manager->SafeDestroyWindow(window);
        return 0;
    });
    // The item is destroyed from inside the hook, while the search is still walking over the
    // items. The answer is false, so the search cannot stop merely because the use was accepted.
    ASSERT_EQ(Eval("function ItemUse(target, held) note('use:' .. target) DestroyItem(doomed) return false end"), "");
    // The order matters. The child destroys itself while being asked, then back is the first
    // target left and does the same, and last the can goes while front is asked. Taking back first
    // would remove its child with it and leave the child's round without a subject.
    for (const char* doomed : {"child", "back", "can"}) {
        ASSERT_EQ(Eval(std::string("doomed = '") + doomed + "'"), "");
        EXPECT_FALSE(mGame->TryDropOnOverlappedItem()) << doomed;
        Frame();
        EXPECT_EQ(mScreen->FindByName(doomed), nullptr) << doomed;
        Trace();
    }
    // Destroying the can must also clear the captured item; a pointer left here would be used by
    // the next drop. With nothing carried the drop simply answers false.
    EXPECT_EQ(mGame->GetCapturedItem(), nullptr);
    EXPECT_FALSE(mGame->TryDropOnOverlappedItem());
}

TEST_F(CarryDropTest, ReturningTheCarriedItemHandsItToTheScriptsUnlessDropsAreLocked)
{
    RowLockItemDrop(*mGame, true);
    mGame->ReturnCapturedItem();
    // Under the lock the call does nothing: no hook is asked and the can stays in hand.
    EXPECT_EQ(Trace(), "");
    EXPECT_EQ(mGame->GetCapturedItem(), mCan);
    RowLockItemDrop(*mGame, false);
    mGame->ReturnCapturedItem();
    EXPECT_EQ(Trace(), "inventory:can");
    // The can is still captured, because the GoInventory stub takes note of the call and does
    // nothing else. Letting go is left to the scripts.
    EXPECT_EQ(Eval("return GetCapturedItem()"), "can");
    // A drag-only item is put down where it is.
    mCan->SetState(itOnlyDrag, 1);
    // The same call takes another way for a drag-only item: its OnEndDrag runs, GoInventory is not
    // asked, and the hand is empty afterwards.
    mGame->ReturnCapturedItem();
    EXPECT_EQ(Trace(), "end:can");
    EXPECT_EQ(Eval("return GetCapturedItem()"), "");
}

// The window losing the focus lets go of what the player holds: the button may go up while another
// window has the pointer, and the game would never hear it. A carried item goes back as a right
// click sends it; a piece dragged by the pointer goes back where the drag took it from, its drag
// over, also while the scripts lock drops, and the next click leaves it there.
TEST_F(CarryDropTest, LosingTheFocusLetsGoOfWhatIsHeld)
{
    // The second value tells the direction: 0 for losing the focus, 1 for getting it back.
    TInputEvent inactive(kEventActiveChanged, 0);
    TInputEvent active(kEventActiveChanged, 1);
    // The cursor hook is silenced, because its notes would mix with the few words this test
    // compares.
    ASSERT_EQ(Eval("function OnSetCursor(i) end"), "");
    Trace();
    OnSystemEvent(inactive);
    EXPECT_EQ(Trace(), "inventory:can");
    OnSystemEvent(active);
    // The inventory stub left the can captured, so it is put down here. The piece below has to be
    // picked up with an empty hand.
    mGame->EndDrag();
    Trace();

    // The piece covers 300 to 340 both ways, clear of the drop scene, so the press at 320, 320
    // hits its middle and nothing else.
    TGameItem* piece = Make("name = 'piece', x = 300, y = 300, w = 40, h = 40, state = 0x1, "
                            "OnEndDrag = \"note('end:' .. thisItem)\"");
    ASSERT_NE(piece, nullptr);
    piece->SetState(itOnlyDrag, 1);
    // Mouse events go in through the window manager as real input would, so that the held window
    // and the captured item are both set by the press.
    const auto send = [&](int32_t kind, int32_t x, int32_t y) {
        TInputEvent event(kind, 0, x, y);
        mManager->HandleEvent(event);
    };
    // Both rounds use the same piece, so the second also depends on the first having returned it
    // to 300, 300.
    for (const bool locked : {false, true}) {
        SCOPED_TRACE(locked ? "drops locked" : "drops open");
        RowLockItemDrop(*mGame, locked);
        send(kEventButtonDown, 320, 320);
        ASSERT_EQ(mGame->GetCapturedItem(), piece);
        // The pointer moves by 40 and 10 from the press, which takes the left edge from 300 to
        // 340. Without this check a drag that never started would pass the test of the return
        // below.
        send(kEventMouseMove, 360, 330);
        ASSERT_EQ(piece->GetRect().left, 340) << "the drag did not move the piece";
        OnSystemEvent(inactive);
        EXPECT_EQ(mGame->GetCapturedItem(), nullptr);
        // Two things hold the piece: the game's captured item and the window manager's held
        // window. Were one of them left set, later mouse events could still reach the piece.
        EXPECT_EQ(mManager->GetHeldWindow(), nullptr);
        EXPECT_EQ(Trace(), "end:piece");
        EXPECT_EQ(piece->GetRect().left, 300);
        EXPECT_EQ(piece->GetRect().top, 300);
        OnSystemEvent(active);
        // If the drag were still open, this move would put the left edge at 300 + (500 - 320) =
        // 480. The press and release then make sure that an ordinary click does not move the piece
        // either.
        send(kEventMouseMove, 500, 500);
        send(kEventButtonDown, 500, 500);
        send(kEventLeftButtonUp, 500, 500);
        EXPECT_EQ(piece->GetRect().left, 300) << "the next click moved it";
        EXPECT_EQ(mGame->GetCapturedItem(), nullptr);
        Trace();
    }
    RowLockItemDrop(*mGame, false);
}

// The two rows differ in the uses left. From 3 uses one is spent and the item stays usable in its
// slot; from 1 use it drops to 0 and loses both the usable state and the slot. The drag ends in
// either case.
TEST_F(CarryDropTest, ApplyingAnItemSpendsOneUseAndTheLastOneTakesItOutOfTheInventory)
{
    mManager->RunScriptWithParent(mGame,
                                  "MakeDialog { GameInventory { name = 'GameInventory', x = 0, y = 600, "
                                  "w = 400, h = 100, InventItemWidth = 80, InventItemHeight = 64 } }");
    // The inventory is reached through its single instance, which exists once the dialog above has
    // made the window.
    TGameInventory* inventory = TGameInventory::GetInstance();
    ASSERT_NE(inventory, nullptr);
    struct Case {
        int uses;
        int left;
        bool usable;
        bool inSlot;
    };
    for (const Case& c : {Case{3, 2, true, true}, Case{1, 0, false, false}}) {
        TGameItem* oil =
            Make("name = 'oil', x = 10, y = 10, w = 20, h = 20, state = 0x3, useCount = " + std::to_string(c.uses) +
                 ", OnEndDrag = \"note('end:' .. thisItem)\"");
        ASSERT_NE(oil, nullptr);
        ASSERT_TRUE(inventory->AddItem(oil));
        // This replaces the can that SetUp put in hand. Anything noted by the change is cleared on
        // the next line, so the trace below belongs to DoApplyItem.
        mGame->SetCapturedItem(oil);
        Trace();
        ASSERT_EQ(Eval("DoApplyItem('oil')"), "");
        EXPECT_EQ(Trace(), "end:oil") << c.uses;
        EXPECT_EQ(mGame->GetCapturedItem(), nullptr) << c.uses;
        EXPECT_EQ(oil->GetUseCount(), c.left) << c.uses;
        EXPECT_EQ(oil->HasState(itUsable), c.usable) << c.uses;
        EXPECT_EQ(inventory->FindSlot(oil) >= 0, c.inSlot) << c.uses;
        // Two frames of 300 ms make 600 ms, enough to pass the half-second fade.
        Frame(300);
        Frame(300);
        EXPECT_EQ(oil->GetAlpha(), 0.0f) << "faded out in half a second: " << c.uses;
        // Only the row with uses left still has the item in a slot; it is taken out before the
        // item is destroyed, so the next row finds the inventory empty.
        if (c.inSlot)
            inventory->RemoveItem(oil);
        mManager->SafeDestroyWindow(oil);
        Frame();
    }
    // A name that is no scene item does nothing.
    EXPECT_EQ(Eval("DoApplyItem('nothing') DoApplyItem('GameInventory')"), "");
}

// Three outcomes in a row on one can, each starting from where the last one left it: accepted by
// the well, already inside the well, and refused on the way back to the game window.
TEST_F(CarryDropTest, AFetchWindowTakesTheItemOrSendsItToTheInventoryAndTheDragEnds)
{
    mManager->RunScriptWithParent(mGame,
                                  "MakeDialog { GameInventory { name = 'GameInventory', x = 0, y = 600, "
                                  "w = 400, h = 100, InventItemWidth = 80, InventItemHeight = 64 } }");
    TGameItem* well = Make("name = 'well', x = 400, y = 400, w = 100, h = 100, state = 0x1");
    ASSERT_NE(well, nullptr);
    // The parent changes but the can must not move on the screen. It stays at 140, 140 although
    // the well starts at 400, 400.
    const TRect before = mCan->GetGlobalRect();
    ASSERT_EQ(Eval("putAnswer = true"), "");
    EXPECT_TRUE(mGame->DropItemIntoWindow(mCan, well));
    // The order counts: the scripts are asked first, and the drag ends after they have agreed.
    EXPECT_EQ(Trace(), "put:can>well end:can");
    EXPECT_EQ(mCan->GetParent(), well);
    EXPECT_EQ(mCan->GetGlobalRect().left, before.left);
    EXPECT_EQ(mCan->GetGlobalRect().top, before.top);
    EXPECT_EQ(mGame->GetCapturedItem(), nullptr);
    // Already there: nothing is asked.
    EXPECT_FALSE(mGame->DropItemIntoWindow(mCan, well));
    EXPECT_EQ(Trace(), "");
    // Refused: the item goes to the inventory.
    ASSERT_EQ(Eval("putAnswer = false"), "");
    // The answer is true here as well, so it means that the drop was dealt with, not that the
    // window took the item. There is no "end:can" this time, since the drag ended with the first
    // drop.
    EXPECT_TRUE(mGame->DropItemIntoWindow(mCan, mGame));
    EXPECT_EQ(Trace(), "put:can>GameField");
    EXPECT_TRUE(mCan->HasState(itGoInventory));
}

TEST_F(CarryTest, ThrowsFlyTheItemAndTheTrailFollowsUntilItLands)
{
    TGameItem* shelf = Make("name = 'shelf', x = 100, y = 50, w = 400, h = 400");
    ASSERT_NE(shelf, nullptr);
    TGameItem* cup = Make("name = 'cup', x = 10, y = 10, w = 40, h = 30, state = 1", shelf);
    ASSERT_NE(cup, nullptr);

    // The point is taken where the shelf is placed: the cup's centre lands on (300, 250) there.
    ASSERT_EQ(Eval("ThrowItemTo('cup', 300, 250, 0.2)"), "");
    // The thrown item stays set for the whole flight and becomes null on landing, which is what
    // the loops below wait for.
    EXPECT_EQ(mGame->GetThrownItem(), cup);
    EXPECT_TRUE(mGame->IsInventoryDrag()) << "the inventory waits while the cup flies";
    // The flight lasts 0.2 seconds and the loop allows 20 frames of 20 ms, or 400 ms. The limit
    // keeps a throw that never lands from hanging the test; the check after it fails instead.
    for (int i = 0; i < 20 && mGame->GetThrownItem() != nullptr; ++i)
        Frame(20);
    EXPECT_EQ(mGame->GetThrownItem(), nullptr);
    EXPECT_FALSE(mGame->IsInventoryDrag());
    // The shelf's corner at 100, 50 is taken off the point: 300 - 100 = 200 and 250 - 50 = 200.
    // The position compared is the cup's centre inside the shelf.
    EXPECT_EQ(cup->GetRectCenter(), TPoint(200, 200));

    // Inside the shelf, turned by 90 degrees; a size of 0 x 0 keeps the cup's.
    const float angleBefore = cup->GetAngle();
    ASSERT_EQ(Eval("ThrowItemToEx('cup', 50, 60, 0.2, 90, 0, 0)"), "");
    for (int i = 0; i < 20 && mGame->GetThrownItem() != nullptr; ++i)
        Frame(20);
    // Unlike the throw before, the point is already in the shelf's own coordinates, so 50, 60
    // arrives unchanged.
    EXPECT_EQ(cup->GetRectCenter(), TPoint(50, 60));
    EXPECT_EQ(cup->GetWidth(), 40);
    EXPECT_EQ(cup->GetHeight(), 30);
    // The script gives degrees and the item keeps radians, so 90 becomes about 1.571. The
    // difference to the earlier angle is compared, since the turn is added to it.
    EXPECT_NEAR(cup->GetAngle() - angleBefore, 3.14159265f / 2.0f, 0.01f);

    // Only scene items fly.
    ASSERT_EQ(Eval("ThrowItemTo('GameField', 1, 2, 0.2) ThrowItemToEx('nothing', 1, 2, 0.2, 0, 0, 0)"), "");
    EXPECT_EQ(mGame->GetThrownItem(), nullptr);
}

TEST_F(CarryTest, TheActionsMapFollowsTheUseTables)
{
    struct Case {
        const char* label;
        const char* script;
        const char* answers;
    };
    // The first two keys differ in one capital letter. Their separate answers show that keys are
    // compared with case.
    const char* const ask = "return GetActionAvailable('village:lantern'), GetActionAvailable('village:Lantern'), "
                            "GetActionAvailable('cellar:door')";
    // The rows run in order on one Lua state and each builds on the last. Setting cellar:door does
    // nothing while the key is unknown, whereas adding it creates it. LoadTables then builds the
    // map anew, so the added key is gone and village:Lantern is open again; a missing
    // DisabledUsesTable counts as empty.
    const Case cases[] = {
        {"every listed use is open",
         "UseTable = { { 'village:lantern', 'lantern' }, { 'village:Lantern' } } "
         "DisabledUsesTable = {} LoadTables()",
         "true true false"},
        {"a disabled key is closed", "DisabledUsesTable = { 'village:lantern' } LoadTables()", "false true false"},
        {"a key not loaded is not set", "SetActionAvailable('cellar:door') SetActionAvailable('village:lantern')",
         "true true false"},
        {"an added key is", "AddActionAvailable('cellar:door', true) SetActionUnavailable('village:Lantern')",
         "true false true"},
        {"loading again discards every flag", "DisabledUsesTable = nil LoadTables()", "true true false"},
        {"no tables, no keys", "UseTable = nil LoadTables()", "false false false"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Eval(c.script), "") << c.label;
        EXPECT_EQ(Eval(ask), c.answers) << c.label;
    }
}

TEST_F(CarryTest, AFinishedUseClosesTheKeyOfItsSceneAndItem)
{
    mManager->RunScriptWithParent(mGame,
                                  "MakeDialog { ImageWindow { name = 'village', x = 0, y = 0, w = 1024, "
                                  "h = 768, show = true } }");
    TWindow* village = mScreen->FindByName("village");
    ASSERT_NE(village, nullptr);
    // The lantern lies inside the image window and the other item straight on the game window.
    // This difference in parent decides the outcome below.
    ASSERT_NE(Make("name = 'lantern', x = 10, y = 10, w = 20, h = 20, state = 0x3", village), nullptr);
    ASSERT_NE(Make("name = 'loose', x = 10, y = 10, w = 20, h = 20, state = 0x3"), nullptr);
    ASSERT_EQ(Eval("UseTable = { { 'village:lantern' }, { 'GameField:loose' } } LoadTables()"), "");
    // The script global Item names the item and the key is built from its scene and its name. For
    // the loose item nothing is closed, although a key with the game window's name is in the
    // table.
    ASSERT_EQ(Eval("Item = 'lantern' SetActionApplied() Item = 'loose' SetActionApplied()"), "");
    EXPECT_EQ(Eval("return GetActionAvailable('village:lantern'), GetActionAvailable('GameField:loose')"),
              "false true");
}

TEST_F(CarryTest, SystemCursorsFollowTheKindsAndTheShowCounterMovesOneStepEachWay)
{
    struct Case {
        const char* name;
        LPCWSTR shape;
    };
    // The names are matched with case, so cursor/Hand falls back to the arrow while cursor/hand
    // gives the hand. An unknown name also gives the arrow.
    const Case cases[] = {
        {"cursor/hand", IDC_HAND},         {"cursor/cursor_left", IDC_SIZEWE},
        {"cursor/cursor_ab3", IDC_HELP},   {"cursor/ability_02_cursor", IDC_NO},
        {"cursor/cursor_up", IDC_SIZENS}, {"cursor/Hand", IDC_ARROW},
        {"cursor/mirror", IDC_HELP},       {"anything", IDC_ARROW},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Eval(std::string("ChangeCursor('") + c.name + "', 3, 4)"), "") << c.name;
        // LoadCursorW without a module returns the shared handle of a system cursor, so equal
        // shapes can be compared by handle.
        EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, c.shape)) << c.name;
    }
    // The hot spot is remembered even though a system cursor has its own and makes no use of this
    // one.
    EXPECT_EQ(mGame->GetCursorHotSpot(), std::make_pair(3, 4));

    // The counter as it stands: one step up and back.
    const auto counter = [] {
        // ShowCursor returns the counter after the change, so the earlier value is one less. From
        // 0 this gives 1, the next call goes back to 0, and the answer is 0.
        const int shown = ShowCursor(TRUE);
        ShowCursor(FALSE);
        return shown - 1;
    };
    const int start = counter();
    // Two hides lower the counter by one step, not two. One show is then enough to bring it back;
    // otherwise the cursor would stay hidden.
    ASSERT_EQ(Eval("HideCursor() HideCursor()"), "");
    EXPECT_EQ(counter(), start - 1);
    ASSERT_EQ(Eval("ShowCursor()"), "");
    EXPECT_EQ(counter(), start);

    // Without the custom cursor the scripts choose the system cursor on every update.
    ASSERT_EQ(Eval("return SetCursor(3)"), "true");
    Trace();
    // With the system cursor the hook is asked both from the frame and outside it, also for an
    // index that has not changed. The custom cursor test further down expects the opposite.
    mGame->UpdateCursor(true);
    mGame->UpdateCursor(false);
    EXPECT_EQ(Trace(), "cursor:3 cursor:3");
}

TEST_F(CarryTest, TheTipFollowsItsAnchorInItsColourAndGoesWhileClicksAreLocked)
{
    ASSERT_EQ(Eval("MakeDialog { Text { name = 'Tip', x = 0, y = 0, w = 200, h = 30, "
                   "font = { 'fonts/default', 20, { 0.25, 0.5, 0.75, 1 } }, label = '' } }"),
              "");
    ASSERT_NE(Make("name = 'TipBack', x = 0, y = 0, w = 10, h = 10"), nullptr);
    auto* tip = static_cast<TText*>(mScreen->FindByName("Tip"));
    TWindowRGBA* back = AsWindowRGBA(mScreen->FindByName("TipBack"));
    ASSERT_NE(tip, nullptr);
    ASSERT_NE(tip->GetTextGraphic(), nullptr);
    // Read before the first tip is set, since drawing a tip may change the colour and this is the
    // value it must return to.
    const TColor own = tip->GetTextGraphic()->GetColor();

    mGame->SetTip("The cellar door", TColor(0.0f, 0.0f, 0.0f, 0.0f));
    mGame->SetTipPos(TPoint(300, 200));
    ASSERT_EQ(Eval("ChangeCursorTipShift(5, 6)"), "");
    mGame->DrawTip();
    EXPECT_EQ(tip->GetText(), TString("The cellar door"));
    // The anchor plus the shift: 300 + 5 = 305 and 200 + 6 = 206. The position is applied when the
    // tip is drawn.
    EXPECT_EQ(tip->GetRect().left, 305);
    EXPECT_EQ(tip->GetRect().top, 206);
    EXPECT_EQ(tip->GetTextGraphic()->GetColor(), own) << "all zero: the window's own colour";

    const TColor red(1.0f, 0.0f, 0.0f, 1.0f);
    mGame->SetTip("Hot", red);
    mGame->DrawTip();
    EXPECT_EQ(tip->GetTextGraphic()->GetColor(), red);

    // A click lock clears the tip.
    back->SetAlpha(1.0f);
    ASSERT_EQ(Eval("LockMouseClick()"), "");
    // Drawing is the step that notices the lock. It clears both the window's text and the stored
    // tip, and takes the back to alpha 0; the back was set to 1 before so that the change can be
    // seen.
    mGame->DrawTip();
    EXPECT_EQ(tip->GetText(), TString());
    EXPECT_EQ(mGame->GetTipText(), TString());
    EXPECT_EQ(back->GetAlpha(), 0.0f);
}

TEST_F(CarryTest, ItemTextsComeFromTheTablesOrFromTheirLabels)
{
    struct Case {
        const char* name;
        const char* scope;
        const char* text;
    };
    // The name is lowered and loses its trailing underscores to form the label, so IT_Oil_Can__
    // finds it_oil_can. A scope is tried first and the plain label after it, as "barn" shows.
    // Without a usable text the label itself is dressed up: "it_" is dropped, also in the middle,
    // underscores become spaces and the rest is put in capitals, which turns old_it_box into OLD
    // BOX.
    const Case cases[] = {
        {"IT_Oil_Can__", "", "Oil can"},
        {"it_oil_can", "cellar", "Dusty oil can"},
        {"it_oil_can", "barn", "Oil can"},
        {"it_Rusty_Old_key_", "", "RUSTY OLD KEY"},
        {"it_hash", "", "HASH"},
        {"old_it_box", "", "OLD BOX"},
        {"cellar:it_oil_can", "", "Dusty oil can"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetItemString(c.name, c.scope), TString(c.text)) << c.name << " in " << c.scope;
    // The scoped label is asked quietly.
    WispTest::TLogCapture log;
    // This returns the label that was found, not its text. No row exists for barn, so the plain
    // label comes back, and the failed first try must not reach the log.
    EXPECT_EQ(ResolveItemTextLabel("it_oil_can", "barn"), TString("it_oil_can"));
    EXPECT_TRUE(log.Lines().empty());

    // The item's own name has no row in the table; its text is found through countableName.
    ASSERT_NE(Make("name = 'can2', countableName = 'it_oil_can', x = 0, y = 0, w = 5, h = 5"), nullptr);
    // Eval joins the results with spaces. The answers are "a Oil can", "Dusty oil can" and an
    // empty text for the unknown item, which explains the space at the end.
    EXPECT_EQ(Eval("return GetItemText('can2'), GetItemString('it_oil_can', 'cellar'), GetItemText('nothing')"),
              "a Oil can Dusty oil can ");
}

TEST_F(CarryTest, ImageNamesKeepTheFolderAndExtensionAroundANewName)
{
    struct Case {
        const char* path;
        const char* name;
        const char* replaced;
    };
    // The extension is sought in the file name only, so the dot in the folder v1.2 does not cut
    // the path. With no path at all the new name stands alone.
    const Case cases[] = {
        {"images/chapter/items/lantern.png", "lantern", "images/chapter/items/lantern_lit.png"},
        {"lantern.png", "lantern", "lantern_lit.png"},
        {"images/v1.2/lantern", "lantern", "images/v1.2/lantern_lit"},
        {"", "", "lantern_lit"},
    };
    for (const Case& c : cases) {
        // The same name is used for each row, so the item of the row before has to be destroyed
        // first.
        TGameItem* item = Make(std::string("name = 'pic', x = 0, y = 0, w = 5, h = 5, image = '") + c.path + "'");
        ASSERT_NE(item, nullptr) << c.path;
        EXPECT_EQ(Eval("return GetItemImageName('pic')"), c.name) << c.path;
        ASSERT_EQ(Eval("SetItemImage('pic', 'lantern_lit')"), "") << c.path;
        EXPECT_EQ(Eval("return GetItemImagePath('pic')"), c.replaced) << c.path;
        mManager->SafeDestroyWindow(item);
        Frame();
    }
    EXPECT_EQ(Eval("SetItemImage('nothing', 'x') return GetItemImageName('nothing'), GetItemImagePath('GameField')"),
              "");
}

TEST_F(CarryTest, CountsGoThroughTheCounterButTheMaximumTestReadsTheItem)
{
    // Three kinds of item: coins is its own counter, coin1 counts through coins but also has 3 of
    // 3 itself, and pebble names a counter that does not exist and falls back to its own numbers.
    ASSERT_NE(Make("name = 'coins', x = 0, y = 0, w = 5, h = 5, count = 2, maxcount = 5"), nullptr);
    ASSERT_NE(Make("name = 'coin1', countableName = 'coins', x = 0, y = 0, w = 5, h = 5, count = 3, maxcount = 3"),
              nullptr);
    ASSERT_NE(Make("name = 'pebble', countableName = 'nothing', x = 0, y = 0, w = 5, h = 5, count = 1, "
                   "maxcount = 4, useCount = 2"),
              nullptr);
    struct Case {
        const char* chunk;
        const char* answer;
    };
    // The rows run in order and keep their changes. First coin1 reports 2 of 5 from coins, yet
    // counts as full because its own 3 of 3 is tested. Setting its count to 4 changes coins, and
    // setting its maximum to 4 then makes coins full with 4 of 4.
    const Case cases[] = {
        {"return GetItemCount('coin1'), GetItemMaxCount('coin1'), IsItemCountMax('coin1')", "2 5 true"},
        {"return SetItemCount('coin1', 4), GetItemCount('coins'), IsItemCountMax('coin1')", "true 4 true"},
        {"return SetItemMaxCount('coin1', 4), IsItemCountMax('coins'), GetItemCountableName('coin1')",
         "true true coins"},
        {"return GetItemCount('pebble'), GetItemMaxCount('pebble'), GetItemUseCount('pebble')", "1 4 2"},
        {"SetItemUseCount('pebble', 7) return GetItemUseCount('pebble')", "7"},
        {"return GetItemCount('nothing'), SetItemCount('nothing', 1), SetItemMaxCount('nothing', 1), "
         "IsItemCountMax('nothing'), GetItemUseCount('nothing')",
         "0 false false false 0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.chunk), c.answer) << c.chunk;
}

} // namespace

// The player's custom cursor on: the profiles exist with their default switch and the display
// set-up has made the cursor window.
class CarryCustomCursorTest : public CarryTest {
protected:
    void SetUp() override
    {
        CarryTest::SetUp();
        WriteAsset("cursor/hand.xml", "<sequence name=\"hand\">\n"
                                      "  <img w=\"20\" h=\"20\" name=\"hand.png\"/>\n"
                                      "  <framelist><frame x=\"0\" y=\"0\" w=\"20\" h=\"20\"/></framelist>\n"
                                      "  <timeline name=\"main\" frametime=\"100\"><keyframe frame=\"1\"/></timeline>\n"
                                      "</sequence>\n");
        SetConfigValue(SettingKeys::kEncryptionKey, "lanternsWISP");
        ASSERT_NE(TSettings::Create(), nullptr);
        // This step makes the cursor window, so the pointer below can be fetched only after it.
        TSettings::Instance()->ApplyDisplaySettings();
        ASSERT_TRUE(TSettings::Instance()->IsCustomCursor());
        mWindow = TSettings::Instance()->GetCustomCursor();
        ASSERT_NE(mWindow, nullptr);
    }
    void TearDown() override
    {
        // The settings go before the base fixture, the reverse of SetUp, where they were created
        // last.
        TSettings::Destroy();
        CarryTest::TearDown();
    }
    static int ShowCounter()
    {
        // The counter can be read only by changing it, so it goes up and straight back; the value
        // before the change is one less than the one returned.
        const int shown = ShowCursor(TRUE);
        ShowCursor(FALSE);
        return shown - 1;
    }

    TCustomCursor* mWindow = nullptr;
};

TEST_F(CarryCustomCursorTest, ASpriteWithItsHotSpotReplacesTheSystemCursorUnlessItsImageIsMissing)
{
    const int start = ShowCounter();
    // The same name twice with different hot spots: the second call must reuse the picture but
    // still take over the new spot.
    ASSERT_EQ(Eval("ChangeCursor('cursor/hand', 3, 4) ChangeCursor('cursor/hand', 5, 6)"), "");
    EXPECT_EQ(mGame->GetCursorImageCount(), 1u) << "one picture per name";
    EXPECT_TRUE(mWindow->IsCursorActive());
    // The system cursor is hidden once although the sprite was chosen twice; a second step would
    // leave it hidden after a single show.
    EXPECT_EQ(ShowCounter(), start - 1);
    // The game makes only animated cursor sprites.
    const auto* sprite = static_cast<const TAnimatedSprite*>(mWindow->GetSprite().get());
    ASSERT_NE(sprite, nullptr);
    EXPECT_NE(sprite->GetAnimatedTexture(), nullptr);
    // The hot spot is the sprite's origin, and the values are those of the second call.
    EXPECT_FLOAT_EQ(sprite->GetTransform().mOrigin.x, 5.0f);
    EXPECT_FLOAT_EQ(sprite->GetTransform().mOrigin.y, 6.0f);

    // A name without a picture: the system arrow, shown once more, and the window stops drawing.
    SetCursor(LoadCursorW(nullptr, IDC_HAND));
    // The system cursor was set to the hand just before, so finding the arrow afterwards proves
    // that the call changed it.
    ASSERT_EQ(Eval("ChangeCursor('cursor/none', 1, 2)"), "");
    EXPECT_FALSE(mWindow->IsCursorActive());
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_ARROW));
    EXPECT_EQ(ShowCounter(), start);
    // A name whose picture is missing is kept as well, so it adds an entry next to cursor/hand.
    EXPECT_EQ(mGame->GetCursorImageCount(), 2u);
}

TEST_F(CarryCustomCursorTest, TheScriptsAreAskedOnceForEachNewIndexFromTheFrameOnly)
{
    struct Step {
        const char* label;
        const char* script;
        // Whether UpdateCursor is called as from the frame. Outside it a new index waits and the
        // scripts are not asked.
        bool fromFrame;
        const char* trace;
    };
    // The steps share one game and run in order. Index 8 is set outside the frame and noted only
    // when the frame comes. Setting 0 makes no call but forgets the applied index, which is why 8
    // is asked for a second time afterwards.
    const Step steps[] = {
        {"a new index", "SetCursor(2)", true, "cursor:2"},
        {"the same index again", "SetCursor(2)", true, ""},
        {"not from the frame", "SetCursor(8)", false, ""},
        {"from the frame at last", "", true, "cursor:8"},
        {"zero resets without asking", "SetCursor(0)", true, ""},
        {"the earlier index asks again", "SetCursor(8)", true, "cursor:8"},
    };
    Trace();
    for (const Step& step : steps) {
        ASSERT_EQ(Eval(step.script), "") << step.label;
        mGame->UpdateCursor(step.fromFrame);
        EXPECT_EQ(Trace(), step.trace) << step.label;
    }
    EXPECT_EQ(mGame->GetAppliedCursor(), 8);
}

TEST_F(CarryTest, ItemsSentToTheInventoryFlyWithTheTrailOrArePutInTheirSlotsAtOnce)
{
    TGameItem* can = Make("name = 'can', x = 500, y = 100, w = 40, h = 40, state = 0x3");
    TGameItem* cup = Make("name = 'cup', x = 600, y = 100, w = 40, h = 40, state = 0x3");
    ASSERT_NE(can, nullptr);
    ASSERT_NE(cup, nullptr);
    // No inventory yet, or no such item: nothing moves.
    EXPECT_EQ(Eval("return ThrowItemToInventory('can'), PutItemToInventory('cup')"), "false false");
    mManager->RunScriptWithParent(mGame,
                                  "MakeDialog { GameInventory { name = 'GameInventory', x = 0, y = 600, "
                                  "w = 400, h = 100, InventItemWidth = 80, InventItemHeight = 64 } }");
    TGameInventory* inventory = TGameInventory::GetInstance();
    ASSERT_NE(inventory, nullptr);
    EXPECT_EQ(Eval("return ThrowItemToInventory('nothing'), PutItemToInventory('GameField:nothing')"),
              "false false");

    // The name may carry its window in front, as "GameField:cup".
    EXPECT_EQ(Eval("return PutItemToInventory('GameField:cup')"), "true");
    EXPECT_GE(inventory->FindSlot(cup), 0);
    // The slot takes the cup over at once as a child of the inventory, with no flight in between.
    EXPECT_EQ(cup->GetParent(), inventory);
    EXPECT_EQ(mGame->GetThrownItem(), nullptr) << "no trail for an item put in its slot";

    EXPECT_EQ(Eval("return ThrowItemToInventory('can')"), "true");
    EXPECT_EQ(mGame->GetThrownItem(), can) << "the trail follows the can";
    EXPECT_TRUE(mGame->IsInventoryDrag());
    // At most 100 frames of 20 ms, or 2 seconds, so a can that never arrives fails the next check
    // and does not hang the test.
    for (int i = 0; i < 100 && mGame->GetThrownItem() != nullptr; ++i)
        Frame(20);
    EXPECT_EQ(mGame->GetThrownItem(), nullptr);
    EXPECT_FALSE(mGame->IsInventoryDrag());
    // The slot is checked after the landing, when the flight has ended and the inventory is no
    // longer waiting.
    EXPECT_GE(inventory->FindSlot(can), 0);
}
