// The inventory bar: slot geometry, scrolling and its buttons, takes and flights into slots on
// steps of game time, hover and the click that picks an item up, the Lua functions, the save
// record with its strict items reader, and damaged records.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/foundation/tassetmanager.h"
#include "core/foundation/tinputevent.h"
#include "core/gui/twindowmanager.h"
#include "core/script/luaquote.h"
#include "game/app/gamemain.h"
#include "game/base/tbuffer.h"
#include "game/base/toolservices.h"
#include "game/core/tgame.h"
#include "game/core/windowtreesave.h"
#include "game/scene/inventoryrecord.h"
#include "game/scene/tgameinventory.h"
#include "game/scene/tgameitem.h"
#include "tests/support/gamesupport.h"
#include "tests/support/imagesupport.h"
#include "tests/support/logsupport.h"
#include "tests/support/rendersupport.h"
#include "tests/support/windowtypesupport.h"

using namespace LF50;

namespace {

constexpr uint32_t kOpaque = 0xFF304050u;

class InventoryTest : public WispTest::TGameTest {
protected:
    void SetUp() override
    {
        WispTest::TGameTest::SetUp();
        mAssets.GetLoader();
        WispTest::RegisterProgramWindowTypes(*mManager, {"GameItem", "GameInventory"});
        WriteAsset("images/box.png", WispTest::EncodeArgbPng(40, 20, std::vector<uint32_t>(40 * 20, kOpaque)));
        mGame = MakeGame();
        ASSERT_NE(mGame, nullptr);
        ASSERT_EQ(Eval("trace = {} function note(s) trace[#trace + 1] = s end "
                       "function GoInventory(n) note('inventory:' .. n) end"),
                  "");
        for (const char* name : {"scrollLeft", "it_scrool_left_effect", "scrollRight", "it_scrool_right_effect"})
            Make(std::string("name = '") + name + "', x = 0, y = 0, w = 10, h = 10");
        SetEditMode(false);
        // The scripts release the screen mouse once the scene is ready.
        gScreenMouseCaptured = false;
    }
    void TearDown() override
    {
        WispTest::TGameTest::TearDown();
        ShutdownGameSingletons();
    }

    // The bar at (100, 600), 700 x 100, with the description's other keys.
    TGameInventory* MakeInventory(const std::string& keys = "")
    {
        mManager->RunScriptWithParent(
            mGame,
            ("MakeDialog { GameInventory { name = 'bar', x = 100, y = 600, w = 700, h = 100" + keys + " } }").c_str());
        return TGameInventory::GetInstance();
    }
    TGameItem* Make(const std::string& fields, TWindow* parent = nullptr)
    {
        TGameItem* item = MakeItemUnder(parent != nullptr ? parent : mGame, fields);
        if (item != nullptr)
            item->LoadImage();
        return item;
    }
    // An item with the box picture (inventory size 80 x 40) at x, y.
    TGameItem* Box(const std::string& name, int x = 300, int y = 100, const std::string& more = "")
    {
        return Make("name = " + QuoteForLua(TString(name.c_str())) + ", image = 'images/box', x = " +
                    std::to_string(x) + ", y = " + std::to_string(y) + ", state = 1" + more);
    }
    // Items put into their slots at once.
    std::vector<TGameItem*> Fill(TGameInventory* inventory, int count)
    {
        std::vector<TGameItem*> items;
        for (int i = 0; i < count; ++i) {
            items.push_back(Box("i" + std::to_string(i)));
            EXPECT_TRUE(inventory->TakeFromField(items.back()));
        }
        return items;
    }
    static void Fly(TGameItem* item)
    {
        for (int i = 0; i < 500 && item->GetMove().mActive; ++i)
            item->StepAnimations(0.02f);
    }
    bool Shown(const char* name) { return mGame->FindByName(name)->HasFlags(TWindow::kFlagVisible); }
    std::string Trace() { return TakeTrace(); }

    WispTest::TRenderHarness mHarness{64, 48};
    TAssetManager mAssets;
    TGame* mGame = nullptr;
};

TEST_F(InventoryTest, TheDescriptionSetsTheSlotGeometry)
{
    TGameInventory* inventory = MakeInventory(", CountTextOffset = {x = 3.7, y = -2.5}, "
                                              "CountTextFont = {'fonts/count', 18.9, nil, 2, {1, 0.5, 0, 1}}");
    ASSERT_NE(inventory, nullptr);
    EXPECT_EQ(inventory->GetName(), TString("GameInventory"));
    EXPECT_EQ(inventory->GetNumVisibleItems(), 6);
    EXPECT_EQ(inventory->GetSlotWidth(), 80);
    EXPECT_EQ(inventory->GetSlotHeight(), 60);
    EXPECT_EQ(inventory->GetCountTextOffset(), TPoint(3, -2));
    const TFontStyle& style = inventory->GetCountTextStyle();
    EXPECT_EQ(style.mFontName, TString("fonts/count"));
    EXPECT_EQ(style.mSize, 18);
    EXPECT_FLOAT_EQ(style.mColor.a, 1.0f) << "a missing colour keeps the inventory's white";
    EXPECT_EQ(style.OutlineMarkup("3/5"), TString("<outline color=\"ff7f00ff\" size='2'>3/5"));
    TFontStyle bare = style;
    bare.mOutlineSize = 0;
    EXPECT_EQ(bare.OutlineMarkup("3/5"), TString("3/5"));

    // Slot 0 is centred 60 pixels right of the left edge, each next one 100 further; mode 0 is
    // raised by MaxInventoryShift, mode 2 follows the bar's displacement, others the middle.
    std::vector<TGameItem*> items = Fill(inventory, 2);
    struct Case {
        int item;
        int mode;
        TPoint point;
    };
    for (const Case& c : {Case{0, 0, {160, 725}}, Case{1, 0, {260, 725}}, Case{1, 1, {260, 650}}}) {
        EXPECT_EQ(inventory->GetSlotPosition(items[c.item], c.mode), c.point) << c.item << " mode " << c.mode;
    }
    TGameItem* stranger = Box("stranger");
    EXPECT_EQ(inventory->GetSlotPosition(stranger, 1), TPoint(360, 650)) << "the next free slot";
    inventory->SetPosition(100, 590);
    EXPECT_EQ(inventory->GetSlotPosition(items[0], 2), TPoint(160, 640));
    // The items rest in their slots, children of the bar.
    EXPECT_EQ(items[1]->GetParent(), inventory);
    EXPECT_EQ(items[1]->GetRectCenter(), TPoint(160, 50));
    EXPECT_EQ(items[1]->GetRect().GetWidth(), 80);
}

TEST_F(InventoryTest, TheRowScrollsOneSlotAtATimeAndBackWhenItemsGo)
{
    TGameInventory* inventory = MakeInventory();
    std::vector<TGameItem*> items = Fill(inventory, 8);
    EXPECT_EQ(inventory->GetFirstVisible(), 2) << "each take shows the new item last";
    ASSERT_EQ(Eval("InventoryScroll(true) InventoryScroll(true)"), "");
    EXPECT_EQ(inventory->GetFirstVisible(), 0);
    EXPECT_FALSE(Shown("scrollLeft"));
    EXPECT_TRUE(Shown("scrollRight"));
    EXPECT_TRUE(Shown("it_scrool_right_effect"));
    struct Case {
        bool left;
        int first;
        bool leftOn;
        bool rightOn;
    };
    const Case cases[] = {{false, 1, true, true}, {false, 2, true, false}, {false, 2, true, false},
                          {true, 1, true, true},  {true, 0, false, true},  {true, 0, false, true}};
    for (const Case& c : cases) {
        ASSERT_EQ(Eval(std::string("InventoryScroll(") + (c.left ? "true" : "false") + ")"), "");
        EXPECT_EQ(inventory->GetFirstVisible(), c.first) << c.left;
        EXPECT_EQ(Shown("scrollLeft"), c.leftOn) << c.first;
        EXPECT_EQ(mGame->FindByName("scrollLeft")->HasFlags(TWindow::kFlagEnabled), c.leftOn) << c.first;
        EXPECT_EQ(Shown("scrollRight"), c.rightOn) << c.first;
    }
    // Items left of the row fade out, the shown ones stay.
    EXPECT_NE(items[0]->GetFade(), nullptr);

    // A new item thrown into 8 with 6 shown scrolls so that its slot is the last shown.
    TGameItem* ninth = Box("ninth");
    ASSERT_TRUE(inventory->ThrowItem(ninth, false));
    EXPECT_EQ(inventory->GetFirstVisible(), 3);
    Fly(ninth);
    EXPECT_EQ(ninth->GetParent(), inventory);
    EXPECT_EQ(inventory->FindSlot(ninth), 8);

    // Removing the last items scrolls back so that the row stays full.
    EXPECT_TRUE(inventory->RemoveItem(ninth));
    EXPECT_EQ(inventory->GetFirstVisible(), 2);
    EXPECT_TRUE(inventory->RemoveItem(items[7]));
    EXPECT_EQ(inventory->GetFirstVisible(), 1);
    EXPECT_FALSE(inventory->RemoveItem(ninth)) << "not held";
}

TEST_F(InventoryTest, TheLuaFunctionsNameAndRemoveSlotItems)
{
    TGameInventory* inventory = MakeInventory();
    EXPECT_EQ(Eval("return GetInventoryItems()"), "");
    TGameItem* key = Box("key");
    TGameItem* coin = Box("coin");
    TGameItem* coin2 = Box("coin");
    for (TGameItem* item : {key, coin, coin2})
        inventory->TakeFromField(item);
    EXPECT_EQ(Eval("return GetInventoryItems()"), "key,coin,coin,");
    EXPECT_EQ(Eval("return isItemInInventory('key'), isItemInInventory(''), isItemInInventory('rope')"),
              "true false false");
    ASSERT_EQ(Eval("RemoveItemName('coin')"), "");
    EXPECT_EQ(inventory->FindSlot(coin2), -1) << "the later one goes";
    EXPECT_FALSE(coin2->HasFlags(TWindow::kFlagVisible));
    EXPECT_EQ(inventory->FindSlot(coin), 1);

    // Once the inventory is gone the functions answer false, "" or nothing, with a log line.
    mManager->SafeDestroyWindow(inventory);
    Frame();
    ASSERT_EQ(TGameInventory::GetInstance(), nullptr);
    const WispTest::TLogCapture log;
    EXPECT_EQ(Eval("InventoryScroll(true) RemoveItemName('key') "
                   "return GetInventoryItems() == '', isItemInInventory('key')"),
              "true false");
    EXPECT_TRUE(log.Contains("[TGameInventory::GetInventoryItems] The inventory is gone."));
}

TEST_F(InventoryTest, ATakeFliesIntoItsSlotAndACountableEntryCountsAtArrival)
{
    TGameInventory* inventory = MakeInventory();
    TGameItem* lamp = Box("lamp", 500, 200);
    ASSERT_TRUE(lamp->SetState(itGoInventory, 1));
    EXPECT_TRUE(lamp->GetMove().mActive);
    EXPECT_EQ(lamp->GetMove().mTarget, TPoint(160, 725)) << "slot 0 raised by MaxInventoryShift";
    Fly(lamp);
    EXPECT_EQ(lamp->GetParent(), inventory);
    EXPECT_EQ(lamp->GetRectCenter(), TPoint(60, 50));
    EXPECT_EQ(lamp->GetRect().GetWidth(), 80);
    EXPECT_EQ(Eval("return GetInventoryItems()"), "lamp,");

    // A countable take: the copy flies into the entry, which counts one more at arrival.
    TGameItem* coins = Box("coins", 300, 100, ", maxcount = 3, count = 1");
    ASSERT_TRUE(inventory->TakeFromField(coins));
    TGameItem* coin = Box("coin", 600, 100, ", countableName = 'coins', maxcount = 3");
    ASSERT_TRUE(coin->SetState(itGoInventory, 1));
    EXPECT_TRUE(coin->HasState(itMerged));
    EXPECT_EQ(coins->GetCount(), 1);
    Fly(coin);
    EXPECT_EQ(coins->GetCount(), 2);
    EXPECT_FALSE(coin->HasFlags(TWindow::kFlagVisible));
    EXPECT_EQ(inventory->GetCount(), 2);

    // An item already at its target is placed at once.
    TGameItem* pin = Make("name = 'pin', image = 'images/box', x = 340, y = 715, state = 1");
    ASSERT_TRUE(pin->SetState(itGoInventory, 1));
    EXPECT_FALSE(pin->GetMove().mActive);
    EXPECT_EQ(pin->GetParent(), inventory);
}

TEST_F(InventoryTest, CountableTakesMergeIntoOneEntryThatTheSaveKeeps)
{
    TGameInventory* inventory = MakeInventory();
    const std::vector<std::string> names = {"coin1", "coin2", "coin3"};
    for (size_t i = 0; i < names.size(); ++i)
        Box(names[i], 300 + 100 * static_cast<int>(i), 100, ", countableName = 'coins', maxcount = 3");
    // The scripts' take: the first coin's copy, the entry of the coins, flies in; the later
    // coins fly into it and count there.
    for (const std::string& name : names)
        ASSERT_EQ(Eval("SetItemState('" + name + "', 16) ProcessMovingToInventoryItems()"), "") << name;
    EXPECT_EQ(Eval("return GetInventoryItems(), GetItemCount('coins'), GetItemMaxCount('coins')"), "coins, 3 3");
    TGameItem* coins = inventory->GetItemAt(0);
    ASSERT_NE(coins, nullptr);
    EXPECT_EQ(coins->GetParent(), inventory);
    EXPECT_TRUE(coins->HasFlags(TWindow::kFlagVisible));
    for (const std::string& name : names)
        EXPECT_FALSE(mGame->FindByName(name.c_str())->HasFlags(TWindow::kFlagVisible)) << name;
    // A window already in a slot gets no second one; thrown again, it stays in its own.
    EXPECT_FALSE(inventory->AddItem(coins));
    ASSERT_EQ(Eval("return ThrowItemToInventory('coins')"), "true");
    EXPECT_EQ(inventory->GetCount(), 1);
    Fly(coins);
    EXPECT_EQ(coins->GetRectCenter(), TPoint(60, 50));

    // The common save's inventory part: the record, then the bar's window tree.
    TBuffer buffer;
    inventory->SaveItems(buffer);
    SerializeWindowTree(buffer, inventory, false);
    inventory->ClearInventory();
    mManager->SafeDestroyWindow(coins);
    Frame();
    buffer.SetPosition(0);
    ASSERT_TRUE(inventory->LoadItems(buffer));
    ASSERT_TRUE(DeserializeWindowTree(buffer, mGame, inventory, false));
    EXPECT_EQ(Eval("return GetInventoryItems(), GetItemCount('coins'), GetItemMaxCount('coins')"), "coins, 3 3");
    ASSERT_NE(inventory->GetItemAt(0), nullptr);
    EXPECT_EQ(inventory->GetItemAt(0)->GetImagePath(), TString("images/box")) << "the coin's picture";
}

// A description's scale beyond the window limit, infinite or NaN: the item and the countable copy
// that flies for it take base sizes held within the limit, NaN as 0.
TEST_F(InventoryTest, CountableCopiesOfScaledItemsKeepTheirSizeWithinTheLimit)
{
    struct Case {
        const char* scale;
        int32_t width;
        int32_t height;
    };
    constexpr int32_t kLimit = TWindow::kCoordinateLimit;
    const Case cases[] = {{"1e30", kLimit, kLimit}, {"1/0", kLimit, kLimit}, {"0/0", 0, 0}, {"0.5", 20, 10}};
    MakeInventory();
    int index = 0;
    for (const Case& c : cases) {
        const std::string name = "coin" + std::to_string(index);
        const std::string countable = "coins" + std::to_string(index++);
        TGameItem* coin = Box(name, 300, 100, ", countableName = '" + countable + "', maxcount = 3, scale = " + c.scale);
        ASSERT_NE(coin, nullptr) << c.scale;
        EXPECT_EQ(coin->GetBaseWidth(), c.width) << c.scale;
        ASSERT_EQ(Eval("SetItemState('" + name + "', 16) ProcessMovingToInventoryItems()"), "") << c.scale;
        const TGameItem* copy = AsGameItem(mGame->FindByName(countable.c_str()));
        ASSERT_NE(copy, nullptr) << c.scale;
        EXPECT_EQ(copy->GetBaseWidth(), c.width) << c.scale;
        EXPECT_EQ(copy->GetBaseHeight(), c.height) << c.scale;
    }
}

TEST_F(InventoryTest, AnItemDestroyedInItsSlotLeavesTheRow)
{
    TGameInventory* inventory = MakeInventory();
    std::vector<TGameItem*> items = Fill(inventory, 4);
    // i3 is in hand, picked up from its slot.
    Event(kEventMouseMove, 465, 620);
    Event(kEventButtonDown, 465, 620, kMouseLeft);
    ASSERT_EQ(mGame->GetCapturedItem(), items[3]);
    ASSERT_TRUE(inventory->IsCarried(3));
    mGame->SetCapturedItem(nullptr);

    // A script destroys an item in a slot and the one in hand; they go at the frame's end.
    ASSERT_EQ(Eval("DestroyWindow('i1') DestroyWindow('i3')"), "");
    Frame();
    EXPECT_EQ(Eval("return GetInventoryItems(), isItemInInventory('i1')"), "i0,i2, false");
    EXPECT_EQ(inventory->GetCount(), 2);
    EXPECT_EQ(inventory->FindSlot(items[2]), 1);
    // The pointer over the bar finds the items that are left.
    Event(kEventMouseMove, 165, 620);
    EXPECT_EQ(inventory->GetSelectedSlot(), 0);
    Event(kEventMouseMove, 500, 620);
    EXPECT_EQ(inventory->GetSelectedSlot(), -1);
    // The row closes up on the bar's next tick.
    Frame(100);
    EXPECT_TRUE(items[2]->GetMove().mActive);
    Fly(items[2]);
    EXPECT_EQ(items[2]->GetRectCenter(), TPoint(160, 50));
    // The save holds only what is left.
    TBuffer buffer;
    inventory->SaveItems(buffer);
    buffer.SetPosition(0);
    std::vector<TSavedItem> saved;
    std::vector<TSavedEntry> entries;
    bool dropped = false;
    ASSERT_TRUE(ReadInventoryRecord(buffer, saved, entries, dropped));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].mName, "i2");
}

TEST_F(InventoryTest, AFullInventoryRefusesANewItemBeforeItFlies)
{
    TGameInventory* inventory = MakeInventory();
    Fill(inventory, TGameInventory::kMaxSlots);
    TGameItem* extra = Box("extra", 500, 200);
    const WispTest::TLogCapture log;
    EXPECT_FALSE(inventory->ThrowItem(extra, false));
    EXPECT_FALSE(extra->GetMove().mActive);
    EXPECT_EQ(extra->GetRect().left, 500);
    EXPECT_EQ(inventory->GetCount(), TGameInventory::kMaxSlots);
    EXPECT_TRUE(log.Contains("[TGameInventory::ThrowItem] extra is not taken: the inventory is full."));
}

TEST_F(InventoryTest, HoverGrowsTheItemAndAClickPicksItUpAndPutsItBack)
{
    TGameInventory* inventory = MakeInventory(", OnMouseClickEmpty = function() note('empty') end, "
                                              "OnMouseOverItem = function() note('over') end");
    TGameItem* key = Box("key", 300, 100, ", offset_x = 4, offset_y = 6, OnEndDrag = \"note('end')\"");
    inventory->TakeFromField(key);
    ASSERT_EQ(key->GetRectCenter(), TPoint(60, 50));

    // Over the slot: the item grows over 0.08 s by the selection scale; its text is the tip.
    Event(kEventMouseMove, 165, 620);
    EXPECT_EQ(inventory->GetSelectedSlot(), 0);
    EXPECT_EQ(key->GetResizeMorph().mTargetWidth, 100);
    EXPECT_EQ(Trace(), "over");
    // Over no slot: back to size, no selection.
    Event(kEventMouseMove, 500, 620);
    EXPECT_EQ(inventory->GetSelectedSlot(), -1);
    EXPECT_EQ(key->GetResizeMorph().mTargetWidth, 80);

    // A click while clicks are locked picks nothing up.
    Event(kEventMouseMove, 165, 620);
    ASSERT_EQ(Eval("LockMouseClick()"), "");
    Event(kEventButtonDown, 165, 620, kMouseLeft);
    EXPECT_EQ(Trace(), "over empty");
    EXPECT_EQ(mGame->GetCapturedItem(), nullptr);
    ASSERT_EQ(Eval("UnlockMouseClick()"), "");

    // The click picks it up: the entry keeps the item's offsets and is carried.
    Event(kEventButtonDown, 165, 620, kMouseLeft);
    EXPECT_EQ(mGame->GetCapturedItem(), key);
    EXPECT_TRUE(inventory->IsCarried(0));
    EXPECT_EQ(key->GetParent(), mGame);
    EXPECT_EQ(key->GetOffsetX(), 160 - 165);
    EXPECT_EQ(key->GetOffsetY(), 650 - 620);

    // A click on the bar with the item in hand puts it back with its own offsets.
    Event(kEventButtonDown, 400, 620, kMouseLeft);
    EXPECT_EQ(mGame->GetCapturedItem(), nullptr);
    EXPECT_FALSE(inventory->IsCarried(0));
    EXPECT_EQ(key->GetOffsetX(), 4);
    EXPECT_EQ(key->GetOffsetY(), 6);
    EXPECT_EQ(Trace(), "end");
    Fly(key);
    EXPECT_EQ(key->GetParent(), inventory);
}

TEST_F(InventoryTest, AHeldItemLetGoOnAnotherSlotIsUsedOnItOrGoesBackWithTheWrongUseAnswer)
{
    // At the game window's left edge (the later x wins), a carried item's place in the game window
    // reads as a place in the bar: it must not be taken for the slot it left.
    TGameInventory* inventory = MakeInventory(", x = 0");
    ASSERT_EQ(inventory->GetGlobalRect().left, 0);
    ASSERT_EQ(Eval("function ItemUse(target, held) note('use:' .. target .. '+' .. held) return useAnswer end "
                   "function Common_ItemInUseTable(name) note('table:' .. name) return inTable end "
                   "function ItemWrongUse() note('wrong') end"),
              "");
    TGameItem* can = Box("can");
    TGameItem* lamp = Box("lamp", 400, 100);
    inventory->TakeFromField(can);
    inventory->TakeFromField(lamp);
    ASSERT_EQ(can->GetRectCenter(), TPoint(60, 50));
    ASSERT_EQ(lamp->GetRectCenter(), TPoint(160, 50));
    struct Case {
        const char* label;
        bool drag;
        const char* answers;
        const char* trace;
        bool used;
    };
    const Case cases[] = {
        {"carried, a fitting use", false, "useAnswer = true inTable = true", "use:lamp+can", true},
        {"dragged, a fitting use", true, "useAnswer = true inTable = true", "use:lamp+can", true},
        {"dragged, a wrong use", true, "useAnswer = false inTable = true", "use:lamp+can table:lamp wrong", false},
        {"carried, no use at all", false, "useAnswer = false inTable = false", "use:lamp+can table:lamp", false},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Eval(c.answers), "") << c.label;
        Event(kEventMouseMove, 60, 620);
        Event(kEventButtonDown, 60, 620, kMouseLeft);
        ASSERT_EQ(mGame->GetCapturedItem(), can) << c.label;
        if (!c.drag) {
            // Let go where it was picked up: the click carries it.
            Event(kEventLeftButtonUp, 60, 620);
            EXPECT_EQ(mGame->GetCapturedItem(), can) << c.label;
            EXPECT_EQ(Trace(), "") << c.label;
        }
        Event(kEventMouseMove, 160, 620);
        Event(c.drag ? kEventLeftButtonUp : kEventButtonDown, 160, 620, c.drag ? 0 : kMouseLeft);
        EXPECT_EQ(Trace(), c.trace) << c.label;
        if (c.used) {
            // The scripts' use answered alone; here nothing spends the can, so it is put back.
            EXPECT_EQ(mGame->GetCapturedItem(), can) << c.label;
            Event(kEventButtonDown, 500, 620, kMouseLeft);
        }
        EXPECT_EQ(mGame->GetCapturedItem(), nullptr) << c.label << ": back to its slot";
        Fly(can);
        EXPECT_EQ(can->GetParent(), inventory) << c.label;
        EXPECT_EQ(can->GetRectCenter(), TPoint(60, 50)) << c.label;
        Trace();
    }
}

TEST_F(InventoryTest, AnItemThatOnlyRunsOnDragStaysInItsSlotWithItsOffsets)
{
    TGameInventory* inventory = MakeInventory();
    TGameItem* map = Box("map", 300, 100, ", offset_x = 2, OnDrag = \"note('drag:' .. thisItem)\"");
    inventory->TakeFromField(map);
    TGameItem* hidden = Box("hidden", 400, 100);
    inventory->TakeFromField(hidden);
    hidden->SetAlpha(0.0f);
    Event(kEventMouseMove, 165, 620);
    Event(kEventButtonDown, 165, 620, kMouseLeft);
    EXPECT_EQ(Trace(), "drag:map");
    EXPECT_EQ(mGame->GetCapturedItem(), nullptr);
    EXPECT_EQ(map->GetParent(), inventory);
    EXPECT_EQ(map->GetOffsetX(), 2);

    // An item of alpha 0 is selected with an empty tip.
    mGame->SetTip("stale", mGame->GetTipColor());
    Event(kEventMouseMove, 265, 620);
    EXPECT_EQ(inventory->GetSelectedSlot(), 1);
    EXPECT_EQ(mGame->GetTipText(), TString());
}

TEST_F(InventoryTest, AClickThatDragsACopyLeavesTheItemItsOwnOffsets)
{
    TGameInventory* inventory = MakeInventory();
    TGameItem* rope = Box("rope", 300, 100, ", offset_x = 3, offset_y = 7, dragimage = 'rope_end'");
    inventory->TakeFromField(rope);
    Event(kEventMouseMove, 165, 620);
    Event(kEventButtonDown, 165, 620, kMouseLeft);
    TWindow* held = mGame->GetCapturedItem();
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->GetName(), TString("rope_end"));
    EXPECT_FALSE(inventory->IsCarried(0)) << "the rope itself stays in its slot";
    EXPECT_EQ(rope->GetParent(), inventory);
    EXPECT_EQ(rope->GetOffsetX(), 3);
    EXPECT_EQ(rope->GetOffsetY(), 7);
}

TEST_F(InventoryTest, TheItemsTextIsReadByAStrictReader)
{
    struct Case {
        const char* label;
        std::string text;
        bool ok;
        size_t count;
    };
    const Case cases[] = {
        {"empty", "", true, 0},
        {"the saved shape",
         "GameItem {name='key', x=10, y=-20, w=80, h = 40, image='images/key', animation='', start=false, "
         "OnBeginDrag=[[note('a')]], OnEndDrag=[==[x = ']]']==]}, ",
         true, 1},
        {"escapes", "GameItem {name='it\\'s \\\\ \\010'}, GameItem {name='b'},", true, 2},
        {"no name", "GameItem {x=1}, ", false, 0},
        {"an unknown key", "GameItem {name='a', OnClick='x'}, ", false, 0},
        {"a key twice", "GameItem {name='a', name='b'}, ", false, 0},
        {"code instead of a value", "GameItem {name=os.exit()}, ", false, 0},
        {"a call after the entry", "GameItem {name='a'}, Evil() ", false, 0},
        {"a double-quoted literal", "GameItem {name=\"a\"}, ", false, 0},
        {"an unterminated literal", "GameItem {name='a}, ", false, 0},
        {"an unterminated long text", "GameItem {name='a', OnEndDrag=[=[x]]}, ", false, 0},
        {"a number too large", "GameItem {name='a', x=99999999999}, ", false, 0},
        {"a fraction", "GameItem {name='a', x=1.5}, ", false, 0},
        {"positions and sizes at the farthest", "GameItem {name='a', x=-1048576, y=1048576, w=1048576, h=0}, ", true, 1},
        {"a position farther than any window", "GameItem {name='a', x=2147483000}, ", false, 0},
        {"a size larger than any window", "GameItem {name='a', h=1048577}, ", false, 0},
        {"no comma after the entry", "GameItem {name='a'}", false, 0},
        {"a string for a number", "GameItem {name='a', x='1'}, ", false, 0},
    };
    for (const Case& c : cases) {
        std::vector<TSavedItem> items;
        EXPECT_EQ(ReadSavedItems(c.text, items), c.ok) << c.label;
        EXPECT_EQ(items.size(), c.count) << c.label;
    }
    std::vector<TSavedItem> items;
    ASSERT_TRUE(ReadSavedItems(cases[1].text, items));
    EXPECT_EQ(items[0].mY, -20);
    EXPECT_EQ(items[0].mOnEndDrag, "x = ']]'");
    ASSERT_TRUE(ReadSavedItems(cases[2].text, items));
    EXPECT_EQ(items[0].mName, "it's \\ \n");

    // What the writer makes, the reader reads back exactly, whatever the texts hold.
    const char* texts[] = {"", "]]", "a]", "]=]", "\nlead", "\rlead", "x' } Evil() --", "[[", "]==]]=]]"};
    std::string written;
    std::vector<TSavedItem> saved;
    for (const char* text : texts) {
        TSavedItem item;
        item.mName = std::string("n") + text;
        item.mImage = text;
        item.mOnBeginDrag = text;
        item.mOnEndDrag = std::string(text) + "]";
        item.mX = -3;
        saved.push_back(item);
        AppendSavedItem(written, item);
    }
    ASSERT_TRUE(ReadSavedItems(written, items)) << written;
    ASSERT_EQ(items.size(), saved.size());
    for (size_t i = 0; i < saved.size(); ++i) {
        EXPECT_EQ(items[i].mName, saved[i].mName) << i;
        EXPECT_EQ(items[i].mImage, saved[i].mImage) << i;
        EXPECT_EQ(items[i].mOnBeginDrag, saved[i].mOnBeginDrag) << i;
        EXPECT_EQ(items[i].mOnEndDrag, saved[i].mOnEndDrag) << i;
        EXPECT_EQ(items[i].mX, -3) << i;
    }
    // More entries than slots are refused.
    std::string many;
    for (int i = 0; i < 35; ++i)
        AppendSavedItem(many, saved[0]);
    EXPECT_FALSE(ReadSavedItems(many, items));
}

TEST_F(InventoryTest, SaveAndLoadRebuildTheItemsInTheirSlots)
{
    TGameInventory* inventory = MakeInventory();
    TGameItem* key = Box("key", 300, 100, ", OnEndDrag = \"note('end')\"");
    TGameItem* evil = Box("x' } } Evil = 1 --", 300, 100);
    TGameItem* rope = Box("rope", 300, 100, ", OnBeginDrag = \"note(']]')\"");
    for (TGameItem* item : {key, evil, rope})
        inventory->TakeFromField(item);
    // The rope is in hand: the save takes it back into its slot first, as the common save does.
    Event(kEventMouseMove, 365, 620);
    Event(kEventButtonDown, 365, 620, kMouseLeft);
    ASSERT_EQ(mGame->GetCapturedItem(), rope);
    ASSERT_TRUE(inventory->IsCarried(2));
    inventory->TakeFromField(rope);
    mGame->SetCapturedItem(nullptr);
    // The key is carried when the save is written.
    inventory->ClearItemFlights();
    Event(kEventMouseMove, 165, 620);
    Event(kEventButtonDown, 165, 620, kMouseLeft);
    ASSERT_EQ(mGame->GetCapturedItem(), key);
    mGame->SetCapturedItem(nullptr);

    TBuffer buffer;
    inventory->SaveItems(buffer);
    EXPECT_FALSE(inventory->IsCarried(2)) << "the item in hand went back";

    // A new game window's inventory reads it back.
    inventory->ClearInventory();
    for (TGameItem* item : {key, evil, rope})
        mManager->SafeDestroyWindow(item);
    Frame();
    ASSERT_EQ(inventory->GetCount(), 0);
    buffer.SetPosition(0);
    ASSERT_TRUE(inventory->LoadItems(buffer));
    EXPECT_EQ(Eval("return Evil"), "nil");
    EXPECT_EQ(Eval("return GetInventoryItems()"), "key,x' } } Evil = 1 --,rope,");
    TGameItem* newKey = inventory->GetItemAt(0);
    TGameItem* newRope = inventory->GetItemAt(2);
    ASSERT_NE(newKey, nullptr);
    ASSERT_NE(newRope, nullptr);
    EXPECT_TRUE(inventory->IsCarried(0));
    EXPECT_EQ(newKey->GetParent(), mGame) << "a carried item waits on the field";
    EXPECT_EQ(newRope->GetParent(), inventory);
    EXPECT_EQ(newRope->GetRectCenter(), TPoint(260, 50));
    EXPECT_EQ(newRope->GetRect().GetWidth(), 80);
    EXPECT_EQ(newRope->GetOnBeginDrag(), TString("note(']]')"));
    EXPECT_EQ(newRope->GetImagePath(), TString("images/box"));

    // The carried offsets went with the entry: the key comes back with its own.
    int32_t x = 0;
    int32_t y = 0;
    EXPECT_TRUE(inventory->TakeCarriedOffsets(newKey, x, y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

TEST_F(InventoryTest, DamagedRecordsFailWithALogLineAndKeepWhatWasRead)
{
    TGameInventory* inventory = MakeInventory();
    std::vector<TGameItem*> items = Fill(inventory, 2);
    TBuffer good;
    inventory->SaveItems(good);
    const int32_t size = good.GetPosition();

    // Every cut of the record fails cleanly.
    for (int32_t cut = 0; cut < size; ++cut) {
        inventory->ClearInventory();
        TBuffer cutBuffer;
        ASSERT_TRUE(cutBuffer.Assign(good.GetData(), cut));
        const WispTest::TLogCapture log;
        EXPECT_FALSE(inventory->LoadItems(cutBuffer)) << cut;
        EXPECT_TRUE(log.Contains("[TGameInventory::LoadItems]")) << cut;
    }

    // The items the text makes.
    std::string two;
    for (const char* name : {"n0", "n1"}) {
        TSavedItem item;
        item.mName = name;
        item.mImage = "images/box";
        AppendSavedItem(two, item);
    }
    // A full row's items, and an entry for each and two more.
    std::string full;
    std::vector<std::string> fullNames;
    for (int i = 0; i < TGameInventory::kMaxSlots + 2; ++i) {
        fullNames.push_back("m" + std::to_string(i));
        if (i >= TGameInventory::kMaxSlots)
            continue;
        TSavedItem item;
        item.mName = fullNames.back();
        item.mImage = "images/box";
        AppendSavedItem(full, item);
    }
    struct Case {
        const char* label;
        std::string text;
        std::vector<std::string> names;
        bool ok;
        const char* line;
        int count;
    };
    const Case cases[] = {
        {"a name without a window", two, {"n0", "ghost", "n1"}, true, "No window ghost", 2},
        {"text outside the form", "Evil()", {"n0"}, false, "not in the items form", 0},
        {"entries past the last slot", full, fullNames, true, "are dropped", TGameInventory::kMaxSlots},
        // A window has one slot, whatever the record says.
        {"one window named twice", two, {"n0", "n1", "n0"}, true, "", 2},
    };
    for (const Case& c : cases) {
        inventory->ClearInventory();
        TBuffer buffer;
        buffer.WriteString(TString(c.text.c_str()));
        buffer.WriteInt(static_cast<int32_t>(c.names.size()));
        for (const std::string& name : c.names) {
            buffer.WriteString(TString(name.c_str()));
            buffer.WriteChar(0);
        }
        buffer.SetPosition(0);
        const WispTest::TLogCapture log;
        EXPECT_EQ(inventory->LoadItems(buffer), c.ok) << c.label;
        if (*c.line != '\0') {
            EXPECT_TRUE(log.Contains(c.line)) << c.label;
        }
        EXPECT_EQ(inventory->GetCount(), c.count) << c.label;
        // The next case's text makes its own.
        inventory->ClearInventory();
        for (const std::string& name : std::set<std::string>(c.names.begin(), c.names.end())) {
            std::vector<TWindow*> made;
            mGame->FindAllByName(made, name.c_str());
            for (TWindow* window : made)
                mManager->SafeDestroyWindow(window);
        }
        Frame();
    }

    // A huge count ends with the buffer.
    inventory->ClearInventory();
    TBuffer huge;
    huge.WriteString(TString());
    huge.WriteInt(0x7fffffff);
    huge.WriteString(TString("i0"));
    huge.WriteChar(0);
    huge.SetPosition(0);
    EXPECT_FALSE(inventory->LoadItems(huge));
    EXPECT_EQ(inventory->GetCount(), 0) << "a damaged record makes nothing";
}

} // namespace
