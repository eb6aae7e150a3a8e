// Scene item input through the window manager: the hit test, the order of the hooks and texts a
// click runs, drags and their anchors, radial turning, the use of a held item, cursor kinds and
// tips. The scripts' hooks write into a Lua trace that the tests read back.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/tassetmanager.h"
#include "core/foundation/tinputevent.h"
#include "core/gui/twindowmanager.h"
#include "core/script/tstringtable.h"
#include "game/app/gamemain.h"
#include "game/base/toolservices.h"
#include "game/core/tgame.h"
#include "game/scene/tgameitem.h"
#include "tests/support/gamesupport.h"
#include "tests/support/imagesupport.h"
#include "tests/support/rendersupport.h"
#include "tests/support/windowtypesupport.h"

using namespace LF50;

namespace {

// Converts the radians that GetAngle returns into the degrees the radial test's table is written
// in.
constexpr float kPi = 3.14159265f;

// A SpreadsheetML sheet in which the first cell of a row is the key and the second its text. The
// cursor test looks up all three keys: tip_door through a Tip field, church through a scene name
// and oilcan through countableName.
const char* const kTipStrings =
    "<?xml version=\"1.0\"?>\n<Workbook xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n"
    "<Worksheet ss:Name=\"Tips\"><Table>\n"
    "<Row><Cell><Data ss:Type=\"String\">tip_door</Data></Cell>"
    "<Cell><Data ss:Type=\"String\">The cellar door</Data></Cell></Row>\n"
    "<Row><Cell><Data ss:Type=\"String\">church</Data></Cell>"
    "<Cell><Data ss:Type=\"String\">To the church</Data></Cell></Row>\n"
    "<Row><Cell><Data ss:Type=\"String\">oilcan</Data></Cell>"
    "<Cell><Data ss:Type=\"String\">Oil can</Data></Cell></Row>\n"
    "</Table></Worksheet></Workbook>\n";

// The scripts' side: every hook and game function the item input reaches notes its call.
const char* const kTraceScript =
    "trace = {} "
    "function note(s) trace[#trace + 1] = s end "
    "GameInfo = { gameItemPreClick = function() note('pre') end, "
    "             gameItemPostClick = function() note('post') end } "
    "function ItemFound(n) note('found:' .. n) end "
    "function ItemUse(target, held) note('use:' .. target .. '+' .. held) return useAnswer end "
    "function Common_ItemInUseTable(name) note('table:' .. name) return inTable end "
    "function ItemWrongUse() note('wrong') end "
    "function GoInventory(n) note('inventory:' .. n) end";

// Shared ground of the tests: a game window with the trace script loaded, two half-clear pictures
// and a linked string table. A test makes items from Lua field text, sends mouse events through
// the window manager and compares the trace, which starts afresh at each read. A trace left unread
// therefore shows up in the next comparison.
class GameItemInputTest : public WispTest::TGameTest {
protected:
    // The order matters: the assets are written before the string table loads its file, and the
    // game exists before the trace script runs. The fatal assertions stop a test early, since the
    // later steps use mGame without checking it.
    void SetUp() override
    {
        WispTest::TGameTest::SetUp();
        mAssets.GetLoader();
        WispTest::RegisterProgramWindowTypes(*mManager, {"GameItem"});
        // Left half opaque, right half clear; the trace image the other way round.
        std::vector<uint32_t> left(40 * 20, 0);
        std::vector<uint32_t> right(40 * 20, 0);
        // Each pixel is set in just one of the two pictures and stays 0, fully clear, in the
        // other. Column 19 is the last opaque one in the left picture and column 20 the first in
        // the right one.
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 40; ++x)
                (x < 20 ? left : right)[y * 40 + x] = 0xFF804020u;
        }
        WriteAsset("images/left.png", WispTest::EncodeArgbPng(40, 20, left));
        WriteAsset("images/right.png", WispTest::EncodeArgbPng(40, 20, right));
        WriteAsset("strings.xml", kTipStrings);
        ASSERT_TRUE(mStrings.LoadFile("strings.xml"));
        LinkStringTable(&mStrings);
        mGame = MakeGame();
        ASSERT_NE(mGame, nullptr);
        // Eval gives an empty string for a chunk that runs and returns nothing, so this comparison
        // also catches a script that does not load.
        ASSERT_EQ(Eval(kTraceScript), "");
        // The capture flag and the edit mode are not fixture members, so they are set here and
        // again in TearDown to keep one test from changing the input of the next.
        gScreenMouseCaptured = false;
        SetEditMode(false);
    }
    // Runs also after a failed assertion, so a test that sets the capture flag need not clear it
    // itself. The singletons are shut down after the base class has taken its own part down.
    void TearDown() override
    {
        gScreenMouseCaptured = false;
        SetEditMode(false);
        WispTest::TGameTest::TearDown();
        ShutdownGameSingletons();
    }

    // The fields are the inside of a Lua table, written as text. Without a parent the item goes
    // straight under the game window, where its x and y are the ones mouse events use; under
    // another item they count from that item's corner.
    TGameItem* Make(const std::string& fields, TWindow* parent = nullptr)
    {
        return MakeItemUnder(parent != nullptr ? parent : mGame, fields);
    }
    // The trace since the last read, joined by spaces.
    std::string Trace() { return TakeTrace(); }
    // A whole click in place: button down, then up at the same point with no move between. Tests
    // that need a held item or a drag send the two events on their own.
    void Press(int32_t x, int32_t y)
    {
        Event(kEventButtonDown, x, y, kMouseLeft);
        Event(kEventLeftButtonUp, x, y);
    }

    // Members are destroyed in reverse order after TearDown, so the harness, declared first,
    // outlives the asset manager and the string table.
    WispTest::TRenderHarness mHarness{64, 48};
    TAssetManager mAssets;
    TStringTable mStrings;
    // Null until SetUp has made the game; Make uses it as the default parent.
    TGame* mGame = nullptr;
};

TEST_F(GameItemInputTest, AClickRunsTheHooksAndTextsInTheirOrder)
{
    // The two texts read different Lua globals, thisItem and clickItem, and both must name the
    // pressed item, so the trace shows that each was set before its text ran.
    const std::string texts = ", OnClick = \"note('click:' .. thisItem)\", OnLocate = \"note('locate:' .. clickItem)\"";
    struct Case {
        const char* label;
        std::string fields;
        const char* trace;
    };
    // The labels explain the state bits: 0x1 is available and 0x100 a trigger, while 0x10 adds
    // flying into the inventory, 0x200 found and 0x10000 inactive. Thus 0x10101 is an available
    // trigger that is inactive: the pre and post hooks still run, but its texts and ItemFound do
    // not.
    const Case cases[] = {
        {"an available trigger", "state = 0x101" + texts, "pre click:subject locate:subject post found:subject"},
        {"an inactive trigger runs only the hooks", "state = 0x10101" + texts, "pre post"},
        {"an available object", "state = 0x1", "pre post found:subject"},
        {"an unavailable trigger", "state = 0x100" + texts, ""},
        {"an item flying into the inventory", "state = 0x111" + texts, ""},
        {"a found item", "state = 0x301" + texts, ""},
    };
    for (const Case& c : cases) {
        TGameItem* item = Make("name = 'subject', x = 100, y = 100, w = 40, h = 20, " + c.fields);
        ASSERT_NE(item, nullptr) << c.label;
        // The item covers (100, 100) to (140, 120), so this presses its centre.
        Press(120, 110);
        EXPECT_EQ(Trace(), c.trace) << c.label;
        // A plain click must not leave the item in hand, or the next case's press would count as a
        // use of a held item.
        EXPECT_EQ(mGame->GetCapturedItem(), nullptr) << c.label;
        // The cases share one name and one rectangle. The old item is destroyed and a frame run
        // before the next is made, so that a press or a lookup by name cannot meet two of them.
        mManager->SafeDestroyWindow(item);
        Frame();
    }

    // While the screen mouse is captured the item takes the press and does nothing.
    Make("name = 'quiet', x = 100, y = 100, w = 40, h = 20, state = 0x101" + texts);
    // The item has the same state and texts as the first case, which gives a full trace, so the
    // empty trace here comes from this flag alone.
    gScreenMouseCaptured = true;
    Press(120, 110);
    EXPECT_EQ(Trace(), "");
}

TEST_F(GameItemInputTest, ADragOnlyItemIsDraggedFromThePressPointAndReleasedInPlace)
{
    // State 0x8 is the drag-only bit without the available bit. The OnClick text is there to show
    // that it does not run.
    TGameItem* lever = Make("name = 'lever', x = 100, y = 100, w = 40, h = 20, state = 0x8, "
                            "OnBeginDrag = \"note('begin:' .. thisItem)\", OnDrag = \"note('drag')\", "
                            "OnEndDrag = \"note('end:' .. thisItem)\", OnClick = \"note('click')\"");
    ASSERT_NE(lever, nullptr);
    Event(kEventButtonDown, 110, 105, kMouseLeft);
    EXPECT_EQ(Trace(), "begin:lever") << "no click without itAvailable";
    EXPECT_EQ(mGame->GetCapturedItem(), lever);
    // The anchor is the press point in game coordinates, which is (10, 5) inside the item.
    EXPECT_EQ(lever->GetDragAnchor(), TPoint(110, 105));

    // The item keeps the grab point under the pointer, also outside its old rectangle.
    Event(kEventMouseMove, 300, 205);
    // The grab point stays under the pointer: 300 - 10 gives left 290 and 205 - 5 gives top 200,
    // with the size of 40 by 20 unchanged.
    EXPECT_EQ(lever->GetRect(), TRect(290, 200, 330, 220));
    EXPECT_EQ(Trace(), "drag");
    // Letting go ends the drag and frees the captured item but does not move it back, as the
    // unchanged rectangle below shows.
    Event(kEventLeftButtonUp, 300, 205);
    EXPECT_EQ(Trace(), "end:lever");
    EXPECT_EQ(mGame->GetCapturedItem(), nullptr);
    EXPECT_EQ(lever->GetRect(), TRect(290, 200, 330, 220));
}

TEST_F(GameItemInputTest, TheDragAnchorIsTheCentreLessTheOffset)
{
    struct Case {
        int32_t offsetX;
        int32_t offsetY;
    };
    // One axis at a time, so that a swapped or dropped offset would show, then no offset at all.
    for (const Case& c : {Case{5, 0}, Case{0, 5}, Case{0, 0}}) {
        const std::string fields =
            "name = 'cup', x = 100, y = 100, w = 40, h = 20, state = 1, offset_x = " + std::to_string(c.offsetX) +
            ", offset_y = " + std::to_string(c.offsetY);
        TGameItem* cup = Make(fields);
        ASSERT_NE(cup, nullptr);
        // The press point (3, 4) must not matter: unlike a drag-only item, this one is held by its
        // centre (120, 110). A true result means that the item itself is dragged and not a copy.
        ASSERT_TRUE(cup->BeginDrag(TPoint(3, 4)));
        EXPECT_EQ(cup->GetDragAnchor(), TPoint(120 - c.offsetX, 110 - c.offsetY)) << fields;
        // The first move puts the centre at the pointer plus the offset.
        Event(kEventMouseMove, 400, 300);
        // The item moves by the pointer less the anchor. With offset (5, 0) the anchor is (115,
        // 110), so moving to (400, 300) shifts the item by (285, 190) and its centre from (120,
        // 110) to (405, 300).
        EXPECT_EQ(cup->GetCenter(), TPoint(400 + c.offsetX, 300 + c.offsetY)) << fields;
        cup->CancelDrag();
        mManager->SafeDestroyWindow(cup);
        Frame();
    }
}

TEST_F(GameItemInputTest, ARadialItemTurnsByTheAngleBetweenAnchorAndPointer)
{
    // Pivot at (20, 10) in item coordinates; the anchor is the centre pressed from (30, 10) in
    // nudge-free mode with itOnlyDrag, so a = (10, 0).
    struct Case {
        TPoint pointer;
        float startDegrees;
        float expectedDegrees;
    };
    // The turn is the angle from a = (10, 0) to the pointer less the pivot. Pointer (30, 20) gives
    // (10, 10), which is 45 degrees; (10, 11) gives (-10, 1), which is 180 - 5.71 = 174.29. From
    // 170 degrees a turn of 45 makes 215, which wraps to 215 - 360 = -145.
    const Case cases[] = {
        {{20, 20}, 0.0f, 0.0f},      // a quarter turn: inside the dead zone, unchanged
        {{30, 20}, 0.0f, 45.0f},     // clockwise on screen (y down) is positive
        {{30, 0}, 0.0f, -45.0f},     // the other way wraps below zero and back into (-pi, pi]
        {{10, 11}, 0.0f, 174.29f},   // nearly opposite
        {{20, 10}, 30.0f, 30.0f},    // the pointer on the pivot: unchanged
        {{40, 10}, 170.0f, 170.0f},  // no turn from the start angle
        {{30, 20}, 170.0f, -145.0f}, // past pi wraps once
    };
    for (const Case& c : cases) {
        // State 0x4008 is the radial bit together with drag-only. The angle field is given in
        // degrees, although GetAngle answers in radians.
        TGameItem* wheel = Make("name = 'wheel', x = 100, y = 100, w = 40, h = 20, state = 0x4008, angle = " +
                                std::to_string(c.startDegrees));
        ASSERT_NE(wheel, nullptr);
        ASSERT_TRUE(wheel->BeginDrag(TPoint(30, 10)));
        // The pointer is in item coordinates here, like the press point, and the update is called
        // directly without a mouse event.
        wheel->UpdateDrag(c.pointer);
        // The tolerance covers the expected 174.29, which is rounded, and the trip through
        // radians.
        EXPECT_NEAR(wheel->GetAngle() * 180.0f / kPi, c.expectedDegrees, 0.05f)
            << c.pointer.x << "," << c.pointer.y << " from " << c.startDegrees;
        EXPECT_EQ(wheel->GetRect(), TRect(100, 100, 140, 120)) << "a radial item does not move";
        wheel->CancelDrag();
        mManager->SafeDestroyWindow(wheel);
        Frame();
    }
}

TEST_F(GameItemInputTest, TheHitTestUsesTheRectangleThenShapesThenTracedPixels)
{
    // Has a picture with a clear half but no tracing bit, so its whole rectangle counts.
    TGameItem* plain = Make("name = 'plain', x = 100, y = 100, image = 'images/left', state = 1");
    TGameItem* circle = Make("name = 'circle', x = 0, y = 0, w = 40, h = 20, state = 1, "
                             "shapes = {{type = 0, radius = 5, center = {x = 30, y = 10}}}");
    // Bit 0x800000 turns on the pixel test; the rest of the state is the plain available bit.
    TGameItem* pixels = Make("name = 'pixels', x = 100, y = 200, image = 'images/left', state = 0x800001");
    TGameItem* turned = Make("name = 'turned', x = 100, y = 300, image = 'images/left', state = 0x800001, "
                             "angle = 180");
    // The trace picture is opaque where the shown one is clear, so the results tell which of the
    // two is asked.
    TGameItem* traced = Make("name = 'traced', x = 200, y = 300, image = 'images/left', "
                             "traceImage = 'images/right', state = 0x800001");
    struct Case {
        TGameItem* item;
        TPoint point;
        bool hit;
    };
    // The pictures size the items when they load.
    for (TGameItem* item : {plain, pixels, turned, traced}) {
        // The circle is not in this list because it has no picture and its size comes from w and
        // h.
        ASSERT_NE(item, nullptr);
        item->LoadImage();
    }
    // Points are in item coordinates. The right edge is outside: x = 40 misses a 40 wide item. (5,
    // 5) lies in the circle item's rectangle but 25 to the left of its centre of radius 5. At 180
    // degrees the point (5, 10) falls on the clear half of the picture, so the turned item's
    // results are the reverse of those for pixels.
    const Case cases[] = {
        {plain, {35, 10}, true},  {plain, {40, 10}, false}, {plain, {-1, 0}, false},   {circle, {30, 12}, true},
        {circle, {5, 5}, false},  {pixels, {5, 10}, true},  {pixels, {35, 10}, false}, {turned, {5, 10}, false},
        {turned, {35, 10}, true}, {traced, {5, 10}, false}, {traced, {35, 10}, true},
    };
    for (const Case& c : cases) {
        // Covers the circle, whose pointer the loading loop above did not check.
        ASSERT_NE(c.item, nullptr);
        EXPECT_EQ(c.item->HitTest(c.point), c.hit) << c.item->GetName().CStr() << " " << c.point.x << "," << c.point.y;
    }

    // A press on the clear half falls through to the game window.
    Press(135, 210);
    EXPECT_EQ(Trace(), "");
    Press(105, 210);
    EXPECT_EQ(Trace(), "pre post found:pixels");
}

TEST_F(GameItemInputTest, AClickWithAHeldItemHandsThePairToTheUseLogic)
{
    TGameItem* can = Make("name = 'oilcan', x = 600, y = 600, w = 30, h = 30, state = 0x3, "
                          "OnEndDrag = \"note('end:' .. thisItem)\"");
    TGameItem* lantern = Make("name = 'lantern', x = 100, y = 100, w = 40, h = 20, state = 0x101, "
                              "OnClick = \"note('click:' .. capturedItem)\"");
    ASSERT_NE(can, nullptr);
    ASSERT_NE(lantern, nullptr);
    // Puts the can in hand directly, without a drag. The steps below send only button downs and
    // rely on it still being held from one to the next.
    mGame->SetCapturedItem(can);

    // The scripts take the pair.
    ASSERT_EQ(Eval("useAnswer = true inTable = true"), "");
    // With an item in hand the pre and post hooks do not run. OnClick comes first and already sees
    // the held item in capturedItem; then ItemUse is asked, and its true answer ends the matter
    // before the use table is looked at.
    Event(kEventButtonDown, 120, 110, kMouseLeft);
    EXPECT_EQ(Trace(), "click:oilcan use:lantern+oilcan");

    // A wrong use: not taken but listed.
    ASSERT_EQ(Eval("useAnswer = false"), "");
    // After a false answer Common_ItemInUseTable decides whether the pair's failure is reported
    // through ItemWrongUse.
    Event(kEventButtonDown, 120, 110, kMouseLeft);
    EXPECT_EQ(Trace(), "click:oilcan use:lantern+oilcan table:lantern wrong");

    // Not listed either: no wrong-use report.
    ASSERT_EQ(Eval("inTable = false"), "");
    Event(kEventButtonDown, 120, 110, kMouseLeft);
    EXPECT_EQ(Trace(), "click:oilcan use:lantern+oilcan table:lantern");

    // Drops are locked: the press is taken and nothing runs.
    ASSERT_EQ(Eval("LockItemDrop(true)"), "");
    Event(kEventButtonDown, 120, 110, kMouseLeft);
    EXPECT_EQ(Trace(), "");
    // Without this the shelf steps below would meet the same lock and leave an empty trace.
    ASSERT_EQ(Eval("LockItemDrop(false)"), "");

    // A shelf that accepts items offers the held item to the items under it in its subtree.
    TGameItem* shelf = Make("name = 'shelf', x = 300, y = 300, w = 200, h = 100, state = 0x400001");
    ASSERT_NE(shelf, nullptr);
    // A drop target is an available trigger.
    TGameItem* hook = Make("name = 'hook', x = 10, y = 10, w = 20, h = 20, state = 0x101, "
                           "OnUse = \"note('onuse:' .. thisItem .. '+' .. capturedItem)\"",
                           shelf);
    ASSERT_NE(hook, nullptr);
    // The hook covers (310, 310) to (330, 330) in the game, and the can now covers (305, 305) to
    // (335, 335). The press at (450, 350) only hits the shelf, so the target is found by where the
    // held item lies and not by the pointer. The hook's OnUse text takes the use and ItemUse is
    // not called.
    can->MoveTo(TPoint(305, 305));
    Event(kEventButtonDown, 450, 350, kMouseLeft);
    EXPECT_EQ(Trace(), "onuse:hook+oilcan");
    // Held away from the hook, nothing takes it and it goes back to the inventory.
    can->MoveTo(TPoint(450, 350));
    Event(kEventButtonDown, 450, 350, kMouseLeft);
    EXPECT_EQ(Trace(), "inventory:oilcan");
}

TEST_F(GameItemInputTest, AHeldItemPressedOrLetGoOnALooseItemIsUsedOnIt)
{
    TGameItem* can = Make("name = 'oilcan', x = 600, y = 600, w = 30, h = 30, state = 0x3");
    ASSERT_NE(can, nullptr);
    struct Case {
        const char* label;
        const char* lantern;
        bool drag;
        const char* answers;
        const char* trace;
    };
    // The target has no trigger bit here. A use that is neither taken nor listed sends the can
    // back through GoInventory, which the trigger in the test above does not do. Adding 0x10 to
    // the state makes the lantern no target, so ItemUse is not even asked.
    const Case cases[] = {
        {"pressed, a fitting use", "state = 0x1", false, "useAnswer = true inTable = true", "use:lantern+oilcan"},
        {"let go after a drag, a fitting use", "state = 0x1", true, "useAnswer = true inTable = true",
         "use:lantern+oilcan"},
        {"a wrong use", "state = 0x1", true, "useAnswer = false inTable = true",
         "use:lantern+oilcan table:lantern wrong"},
        {"no use at all: back to the inventory", "state = 0x1", false, "useAnswer = false inTable = false",
         "use:lantern+oilcan table:lantern inventory:oilcan"},
        {"flying into the inventory: not a target", "state = 0x11", true, "useAnswer = true inTable = true",
         "inventory:oilcan"},
    };
    for (const Case& c : cases) {
        TGameItem* lantern = Make(std::string("name = 'lantern', x = 100, y = 100, w = 40, h = 20, ") + c.lantern);
        ASSERT_NE(lantern, nullptr) << c.label;
        ASSERT_EQ(Eval(c.answers), "") << c.label;
        // Earlier cases carried the can to the lantern; every case starts from the same far
        // corner.
        can->MoveTo(TPoint(600, 600));
        // (15, 15) is the middle of the 30 by 30 can, so the pointer is taken to be at (615, 615),
        // where the release below happens.
        ASSERT_TRUE(can->BeginDrag(TPoint(15, 15))) << c.label;
        if (!c.drag) {
            // Let go in place: the item stays in hand.
            Event(kEventLeftButtonUp, 615, 615);
            EXPECT_EQ(mGame->GetCapturedItem(), can) << c.label;
        }
        // Carries the can to the lantern in both ways of use; they differ only in whether a
        // release or a new press ends the carrying.
        Event(kEventMouseMove, 120, 110);
        if (c.drag)
            Event(kEventLeftButtonUp, 120, 110);
        else
            Event(kEventButtonDown, 120, 110, kMouseLeft);
        EXPECT_EQ(Trace(), c.trace) << c.label;
        // Takes the can out of hand whatever the case did with it, so that the next BeginDrag
        // starts clean.
        can->CancelDrag();
        mManager->SafeDestroyWindow(lantern);
        Frame();
        // Drops whatever the cancelled drag and the destroyed lantern may have noted, which would
        // otherwise stand in front of the next case's trace.
        Trace();
    }
}

TEST_F(GameItemInputTest, CursorKindsAndTipsFollowTheMouse)
{
    struct Case {
        const char* label;
        std::string fields;
        int cursor;
        const char* tip;
    };
    // Expected kinds are 1 for normal, 2 for go, 8 for zoom and 9 for an available object; 7 means
    // the kind set before the move is still there, as with a no-zoom trigger or an OnSetCursor
    // text. Nothing is clicked, so the church tip comes from the scene name written in the
    // OnLocate text and not from running it.
    const Case cases[] = {
        {"a zoom trigger", "state = 0x101, OnClick = 'x = 1'", 8, ""},
        {"a go trigger", "state = 0x100101, OnClick = 'x = 1'", 2, ""},
        {"a no-zoom trigger", "state = 0x40101, OnClick = 'x = 1'", 7, ""},
        {"an object without a string", "state = 0x1", 9, ""},
        {"an object named in the strings", "state = 0x1, countableName = 'oilcan'", 9, "Oil can"},
        {"a trigger named in the strings", "state = 0x101, OnClick = 'x = 1', countableName = 'oilcan'", 8, "Oil can"},
        {"an unavailable item has no name tip", "state = 0x0, countableName = 'oilcan'", 1, ""},
        {"an unavailable item", "state = 0x0", 1, ""},
        {"a trigger's own tip", "state = 0x101, OnClick = 'x = 1', Tip = 'tip_door'", 8, "The cellar door"},
        {"a scene tip", "state = 0x101, OnLocate = \"Switch_SceneTo('church', 1)\"", 8, "To the church"},
        {"a hidden-object scene has none", "state = 0x101, OnLocate = \"Switch_SceneTo('ISpy_barn')\"", 8, ""},
        {"a script chooses its cursor", "state = 0x101, OnClick = 'x = 1', OnSetCursor = 'x = 2'", 7, ""},
    };
    for (const Case& c : cases) {
        TGameItem* item = Make("name = 'subject', x = 100, y = 100, w = 40, h = 20, " + c.fields);
        ASSERT_NE(item, nullptr) << c.label;
        // Kind 7 is never written by an item: it shows the item left the kind alone.
        mGame->SetCursorKind(7);
        // A leftover tip, so that an expected empty text proves that the move cleared it.
        mGame->SetTip("stale", mGame->GetTipColor());
        Event(kEventMouseMove, 120, 110);
        EXPECT_EQ(mGame->GetCursorKind(), c.cursor) << c.label;
        EXPECT_EQ(mGame->GetTipText(), TString(c.tip)) << c.label;
        mManager->SafeDestroyWindow(item);
        Frame();
    }

    // While clicks are locked the cursor is the normal one.
    Make("name = 'locked', x = 100, y = 100, w = 40, h = 20, state = 0x101, OnClick = 'x = 1'");
    // The item is the zoom trigger of the first case, which shows 8 when clicks are not locked.
    ASSERT_EQ(Eval("LockMouseClick()"), "");
    mGame->SetCursorKind(7);
    Event(kEventMouseMove, 120, 110);
    EXPECT_EQ(mGame->GetCursorKind(), 1);
}

TEST_F(GameItemInputTest, AClickThatTakesTheItemAwayClearsItsNameTipAndItsTakeCursor)
{
    struct Case {
        const char* label;
        const char* onClick;
        const char* tipAfter;
        int cursorAfter;
    };
    // ResetItemState with 1 takes the available bit away, and the tip and cursor go with it. An
    // item that its click destroys leaves both as they were.
    const Case cases[] = {
        {"made unavailable by its click", "ResetItemState('subject', 1)", "", 1},
        {"still there after its click", "x = 1", "Oil can", 9},
        {"destroyed by its click", "DestroyWindow('subject')", "Oil can", 9},
    };
    for (const Case& c : cases) {
        TGameItem* item = Make(std::string("name = 'subject', x = 100, y = 100, w = 40, h = 20, state = 0x1, "
                                           "countableName = 'oilcan', OnClick = \"") + c.onClick + "\"");
        ASSERT_NE(item, nullptr) << c.label;
        // Hovering first sets the name tip and cursor 9. The press below comes without a further
        // move, so a later difference is the work of the click.
        Event(kEventMouseMove, 120, 110);
        ASSERT_EQ(mGame->GetTipText(), TString("Oil can")) << c.label;
        ASSERT_EQ(mGame->GetCursorKind(), 9) << c.label;
        Press(120, 110);
        EXPECT_EQ(mGame->GetTipText(), TString(c.tipAfter)) << c.label;
        EXPECT_EQ(mGame->GetCursorKind(), c.cursorAfter) << c.label;
        // One case destroys the item in its own click, after which the pointer must not be used;
        // the lookup by name tells whether it is still there.
        if (mGame->FindByName("subject") != nullptr)
            mManager->SafeDestroyWindow(item);
        Frame();
        // Two cases leave the tip standing. Emptying it makes the check after the next hover show
        // that the new item wrote it.
        mGame->SetTip("", mGame->GetTipColor());
    }
}

TEST_F(GameItemInputTest, HoverRunsEnterOnceAndLeaveWhenThePointerGoes)
{
    TGameItem* sign = Make("name = 'sign', x = 100, y = 100, w = 40, h = 20, state = 1, "
                           "OnMouseEnter = \"note('enter:' .. thisItem)\", OnMouseLeave = \"note('leave')\", "
                           "OnMouseMove = function(x, y) note('move:' .. x .. ',' .. y) end");
    ASSERT_NE(sign, nullptr);
    // The first move runs OnMouseMove before OnMouseEnter, with the position in item coordinates:
    // (110, 105) less (100, 100) is (10, 5). The second move stays inside and so brings no second
    // enter.
    Event(kEventMouseMove, 110, 105);
    Event(kEventMouseMove, 111, 105);
    EXPECT_EQ(Trace(), "move:10,5 enter:sign move:11,5");
    EXPECT_TRUE(sign->IsHovered());
    // Far outside the sign, so it gets a leave but no further move.
    Event(kEventMouseMove, 500, 500);
    EXPECT_EQ(Trace(), "leave");
    EXPECT_FALSE(sign->IsHovered());
}

TEST_F(GameItemInputTest, ADragCopyIsMadeFromQuotedNamesAndDraggedInsteadOfTheItem)
{
    // The dragimage value holds a quote, two closing braces and a comment sign. Put unquoted into
    // Lua text it would end the string and the tables early and run Evil = 1; quoted properly it
    // is just an odd name.
    TGameItem* rope = Make("name = 'rope', x = 100, y = 100, w = 40, h = 20, state = 1, "
                           "dragimage = \"x' } } Evil = 1 --\"");
    ASSERT_NE(rope, nullptr);
    // False although a drag has begun: it is the copy that is captured, not the item asked.
    EXPECT_FALSE(rope->BeginDrag(TPoint(5, 5))) << "a copy is dragged";
    // The global was never set, so the name was not run as code.
    EXPECT_EQ(Eval("return Evil"), "nil");
    TGameItem* copy = AsGameItem(mGame->GetCapturedItem());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, rope);
    EXPECT_EQ(copy->GetName(), TString("x' } } Evil = 1 --"));
    EXPECT_TRUE(copy->HasAllStates(itTemporal | itUsable));
    EXPECT_EQ(copy->GetRect().left, 100);
    EXPECT_EQ(copy->GetParent(), mGame);
    // Found again, not made again.
    EXPECT_EQ(rope->CreateDragCopy(), copy);
}

TEST_F(GameItemInputTest, ADragCopyCoversTheItemWithTheItemsPictureScale)
{
    struct Case {
        const char* label;
        std::string fields;
        int32_t copyBaseWidth;
        int32_t copyBaseHeight;
    };
    // The copy's base size is the item's picture at the item's scale (kept as it was without a
    // picture); its window is the item's own size.
    const Case cases[] = {
        {"a picture drawn larger than it is", "image = 'images/left', w = 100, h = 50", 40, 20},
        {"a scaled picture drawn smaller", "image = 'images/left', scale = 2, w = 30, h = 16", 80, 40},
        {"no picture", "w = 60, h = 30", -1, -1},
    };
    int index = 0;
    for (const Case& c : cases) {
        // A copy is found again by its name, and the ropes are not destroyed between cases, so
        // each case needs names of its own.
        const std::string name = "rope" + std::to_string(index++);
        TGameItem* rope = Make("name = '" + name + "', x = 100, y = 100, state = 1, dragimage = '" + name + "_end', " +
                               c.fields);
        ASSERT_NE(rope, nullptr) << c.label;
        rope->LoadImage();
        // The result is not checked, as it is false when a copy is dragged; the captured item read
        // next is what counts.
        rope->BeginDrag(TPoint(5, 5));
        TGameItem* copy = AsGameItem(mGame->GetCapturedItem());
        ASSERT_NE(copy, nullptr) << c.label;
        ASSERT_NE(copy, rope) << c.label;
        EXPECT_EQ(copy->GetRect().GetWidth(), rope->GetBaseWidth()) << c.label;
        EXPECT_EQ(copy->GetRect().GetHeight(), rope->GetBaseHeight()) << c.label;
        if (c.copyBaseWidth >= 0) {
            EXPECT_EQ(copy->GetBaseWidth(), c.copyBaseWidth) << c.label;
            EXPECT_EQ(copy->GetBaseHeight(), c.copyBaseHeight) << c.label;
        }
        rope->CancelDrag();
    }
}

} // namespace
