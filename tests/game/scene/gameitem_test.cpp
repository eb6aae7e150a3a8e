// Scene items: the description with its defaults, the state word and its refusals, the timed
// records stepped by hand, the fades, attached windows, the flash's private copy and item paths.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/tassetmanager.h"
#include "core/foundation/tclock.h"
#include "core/gui/twindowmanager.h"
#include "core/render/ttexture.h"
#include "core/render/ttexturedata.h"
#include "game/app/gamemain.h"
#include "game/base/gamemath.h"
#include "game/core/tgame.h"
#include "game/scene/tgameinventory.h"
#include "game/scene/tgameitem.h"
#include "tests/support/gamesupport.h"
#include "tests/support/imagesupport.h"
#include "tests/support/logsupport.h"
#include "tests/support/rendersupport.h"
#include "tests/support/windowtypesupport.h"

using namespace LF50;

namespace {

// Makes scene items from strings of Lua fields inside a test game and checks their state,
// geometry, counts and textures after each step. The fixture writes three one-colour pictures,
// makes the game and seeds the random generator, so each test starts from the same conditions.
// Time reaches an item by two ways: Step feeds StepAnimations a chosen number of seconds, while
// Animate and Frame go through the frame delta and the game clock and so obey a pause. Items hang
// under the game window or another item, but the inventory stays owned by the fixture and must
// leave the window tree before it is destroyed within a test. Larger tests walk a table of cases,
// and the expected rectangles follow from a 1024 by 768 scene.
constexpr uint32_t kImagePixel = 0xFF102030u;

class GameItemTest : public WispTest::TGameTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first, then the window types and the Lua function, then the
        // pictures, and the game last, so that whatever an item description names already exists
        // when a test makes the item.
        WispTest::TGameTest::SetUp();
        mAssets.GetLoader();
        WispTest::RegisterProgramWindowTypes(*mManager, {"GameItem"});
        // As GameMain does; the path test calls it.
        RegisterUpdateItemCenter(mScript);
        WriteAsset("images/box.png", WispTest::EncodeArgbPng(40, 20, std::vector<uint32_t>(40 * 20, kImagePixel)));
        WriteAsset("images/wide.png", WispTest::EncodeArgbPng(200, 100, std::vector<uint32_t>(200 * 100, kImagePixel)));
        WriteAsset("images/hud.png", WispTest::EncodeArgbPng(16, 16, std::vector<uint32_t>(16 * 16, kImagePixel)));
        mGame = MakeGame();
        ASSERT_NE(mGame, nullptr);
        // Seeded after MakeGame, so that random numbers drawn while the game is made cannot shift
        // the sequence a test sees.
        SeedGameRand(1);
    }
    void TearDown() override
    {
        // The inventory may still be a child of the game window here, so it goes before the base
        // fixture takes the game down.
        mInventory.reset();
        WispTest::TGameTest::TearDown();
        // The items made the loading screen, which must go before the window name index.
        ShutdownGameSingletons();
    }

    // An item made from the GameItem fields under parent (the game window when null).
    TGameItem* Make(const std::string& fields, TWindow* parent = nullptr)
    {
        // The result is a plain pointer that tests seldom delete: an item stays under its parent,
        // and FindByName can still reach it later in the same test.
        return MakeItemUnder(parent != nullptr ? parent : mGame, fields);
    }
    // Steps by hand, count ticks of dt seconds.
    static void Step(TGameItem* item, float dt, int count = 1)
    {
        // Each tick passes exactly dt, with neither the game clock nor the frame delta involved,
        // so the expected values can be worked out by hand.
        for (int i = 0; i < count; ++i)
            item->StepAnimations(dt);
    }
    void AddInventory()
    {
        // The unique_ptr keeps ownership although the window becomes a child of the game. Calling
        // this again while the old inventory is still attached would destroy a window that the
        // game still lists, so a test must remove it first.
        mInventory = std::make_unique<TGameInventory>();
        mInventory->SetName("GameInventory");
        mGame->AddChild(mInventory.get(), false);
    }

    // Members are destroyed in reverse order, so the asset manager goes before the render harness
    // it was built after.
    WispTest::TRenderHarness mHarness{64, 48};
    TAssetManager mAssets;
    TGame* mGame = nullptr;
    // Made by hand and owned by the test, so that a test adds it only where it needs one.
    std::unique_ptr<TGameInventory> mInventory;
};

TEST_F(GameItemTest, DescriptionKeysTakeTheirDefaultsAndPlacement)
{
    // Twenty names go past the limit of attached windows and fifteen just reach it; both must give
    // 15, which pins the limit from both sides.
    std::string twenty;
    for (int i = 1; i <= 20; ++i)
        twenty += "'w" + std::to_string(i) + "', ";
    std::string fifteen;
    for (int i = 1; i <= 15; ++i)
        fifteen += "'w" + std::to_string(i) + "', ";
    struct Case {
        std::string fields;
        TRect rect;
        int32_t count;
        int32_t attached;
        float originX;
    };
    // A coordinate near 80000 means an offset from the scene's centre (512, 384). For 'centred', x
    // is 512 + 0 - 20 = 492 and y is 384 + (300 - 80000) - 10 = -79326. For 'fitted2', maxh 20 is
    // the tighter limit, so 200 by 100 shrinks to 40 by 20, and x is 512 + 10 - 20 = 502. For
    // 'pivot', 500 - 350 = 150 lies beyond the width of 100, so the origin stops at 100.
    const Case cases[] = {
        // Without w, h, image or animation the item is one pixel until its image loads.
        {"name = 'plain', x = 10, y = 20", TRect(10, 20, 11, 21), 1, 0, 0.0f},
        {"name = 'coins', x = 10, y = 20, maxcount = 3", TRect(10, 20, 11, 21), 0, 0, 0.0f},
        {"name = 'given', x = 10, y = 20, maxcount = 3, count = 2", TRect(10, 20, 11, 21), 2, 0, 0.0f},
        {"name = 'many', x = 0, y = 0, attach = { " + twenty + "}", TRect(0, 0, 1, 1), 1, 15, 0.0f},
        {"name = 'some', x = 0, y = 0, attach = { " + fifteen + "}", TRect(0, 0, 1, 1), 1, 15, 0.0f},
        {"name = 'pivot', x = 350, y = 0, w = 100, h = 10, global_origin_x = 500", TRect(350, 0, 450, 10), 1, 0,
         100.0f},
        // One axis in the centring range centres both; the picture sizes the item.
        {"name = 'centred', image = 'images/box', x = 80000, y = 300", TRect(492, -79326, 532, -79306), 1, 0, 0.0f},
        {"name = 'fitted', image = 'images/wide', x = 80000, y = 80000, maxw = 100", TRect(462, 359, 562, 409), 1, 0,
         0.0f},
        {"name = 'fitted2', image = 'images/wide', x = 80010, y = 80000, maxw = 100, maxh = 20",
         TRect(502, 374, 542, 394), 1, 0, 0.0f},
    };
    // The items are left in the game after the loop, because the lookups of 'many' and 'pivot'
    // below need them.
    for (const Case& c : cases) {
        TGameItem* item = Make(c.fields);
        ASSERT_NE(item, nullptr) << c.fields;
        EXPECT_EQ(item->GetRect(), c.rect) << c.fields;
        EXPECT_EQ(item->GetCount(), c.count) << c.fields;
        EXPECT_EQ(item->GetAttachCount(), c.attached) << c.fields;
        EXPECT_FLOAT_EQ(item->GetOrigin().x, c.originX) << c.fields;
        // None of the cases gives a countableName, so the item's own name stands in for it.
        EXPECT_EQ(item->GetCountableName(), item->GetName()) << c.fields;
        EXPECT_EQ(item->GetUseCount(), 1) << c.fields;
        EXPECT_EQ(item->GetState(), 0u) << c.fields;
    }
    // Index 14 is the last one kept. It holds w15, so the first fifteen names survive in their
    // order and the later ones are dropped.
    EXPECT_EQ(AsGameItem(mGame->FindByName("many"))->GetAttachName(14), TString("w15"));
    EXPECT_TRUE(AsGameItem(mGame->FindByName("pivot"))->HasGlobalOriginX());

    // A trigger with a click script gives up the pixel test; one marked as no zoom area keeps it.
    TGameItem* door = Make("name = 'door', state = 0x100, OnClick = 'x = 1'");
    EXPECT_EQ(door->GetState(), uint32_t(itTrigger | itNoPixelMap));
    EXPECT_TRUE(door->HasClickScript());
    TGameItem* quiet = Make("name = 'quiet', state = 0x40100, OnClick = 'x = 1'");
    EXPECT_EQ(quiet->GetState(), uint32_t(itTrigger | itNotZoomArea));
    // The same OnClick is given as for 'door', yet with the extra bit 0x40000 in the state the
    // item reports no click script.
    EXPECT_FALSE(quiet->HasClickScript());
    // No visible key is given: the state word alone turns the window's visible flag off.
    TGameItem* hidden = Make("name = 'hidden', state = 0x800");
    EXPECT_FALSE(hidden->HasFlags(TWindow::kFlagVisible));
    // The forced fade screen fades on its own clock, which runs while the game is paused.
    EXPECT_NE(Make("name = 'ForcedFadeScreen', x = 0, y = 0")->GetOwnTimer(), nullptr);
    EXPECT_EQ(hidden->GetOwnTimer(), nullptr);
}

TEST_F(GameItemTest, RandomPlacementAndPhaseComeFromTheSeededGenerator)
{
    // Draws the numbers by hand in the order the item must draw them: the morph phase first, then
    // x, then y. One more or one fewer draw while the item is made would shift the values and fail
    // the test.
    SeedGameRand(42);
    const int32_t phase = GameRand() % 5001;
    const int32_t r1 = GameRand();
    const int32_t r2 = GameRand();
    // The same seed again replays the three numbers for the item itself.
    SeedGameRand(42);
    TGameItem* item = Make("name = 'roamer', x = 0, y = 0, w = 24, h = 8, randompos = true");
    EXPECT_EQ(item->GetMorphPhase(), phase);
    // The item keeps 16 pixels clear on both sides. With a width of 24 the modulus is 969, so left
    // runs from 16 to 984 and the right edge is at most 1008, which is 1024 - 16.
    EXPECT_EQ(item->GetRect().left, r1 % (1024 - 24 - 32 + 1) + 16);
    EXPECT_EQ(item->GetRect().top, r2 % (768 - 8 - 32 + 1) + 16);
    EXPECT_EQ(item->GetRect().GetWidth(), 24);

    // No room left inside the margins: the item stays where it was put.
    TGameItem* wide = Make("name = 'wide', x = 5, y = 6, w = 1000, h = 8, randompos = true");
    // Across, 1024 - 1000 - 32 is -8, so nothing fits. Down there would be room, yet y stays at 6
    // too: one axis without room cancels the placement of both.
    EXPECT_EQ(wide->GetRect(), TRect(5, 6, 1005, 14));
}

TEST_F(GameItemTest, SetStateRunsTheTransitionOfItsFlags)
{
    // Mode 1 sets the flags, 0 clears them and 2 runs a set again even when the flags are already
    // there. The expected word is the one right after the call, before any tick.
    struct Case {
        const char* label;
        uint32_t initial;
        uint32_t flags;
        int32_t mode;
        bool withInventory;
        bool result;
        uint32_t expected;
        bool visible;
    };
    // The returned bool does not tell whether the word changed. Disabling an item returns false
    // although the flag is set and the window hides, and a temporary item returns false although
    // its elimination has begun. Setting flags that are already set returns true and changes
    // nothing.
    const Case cases[] = {
        {"a trigger refuses a take", itTrigger | itAvailable, itGoInventory, 1, true, false, itTrigger | itAvailable,
         true},
        {"a trigger refuses usable", itTrigger, itUsable, 1, true, false, itTrigger, true},
        {"a temporary item is eliminated instead", itTemporal | itAvailable, itGoInventory, 1, true, false,
         itTemporal | itGoEliminate, true},
        {"flags 0 clear the word", itAvailable | itHidden, 0, 1, false, true, 0, true},
        {"flags already set change nothing", itAvailable | itHidden, itHidden, 1, false, true, itAvailable | itHidden,
         true},
        {"the swap flag is not kept", itAvailable, itSwapImages, 1, false, true, itAvailable, true},
        {"disabled hides", itAvailable, itDisabled, 1, false, false, itAvailable | itDisabled, false},
        {"clearing disabled shows", itDisabled, itDisabled, 0, false, true, 0, true},
        {"a flag without a transition", 0, itTaskDone, 1, false, false, itTaskDone, true},
        {"a replay of a plain flag", itTaskDone, itTaskDone, 2, false, false, itTaskDone, true},
        {"a replay runs the found transition again", itIspyEliminate | itAvailable, itIspyEliminate, 2, false, true,
         itIspyEliminate, true},
        {"found", itAvailable | itHidden, itIspyEliminate, 1, false, true, itIspyEliminate, true},
        {"eliminated", itAvailable, itGoEliminate, 1, false, true, itGoEliminate, true},
        {"no inventory refuses a take", itAvailable, itGoInventory, 1, false, false, itAvailable, true},
        {"taken", itAvailable | itHidden | itInactive, itGoInventory, 1, true, true, itGoInventory | itUsable, true},
    };
    for (const Case& c : cases) {
        if (c.withInventory)
            AddInventory();
        TGameItem* item =
            Make("name = 'subject', x = 100, y = 100, w = 40, h = 20, state = " + std::to_string(c.initial));
        // Capturing starts after the item is made, so only lines logged by SetState itself are
        // counted.
        const WispTest::TLogCapture log;
        EXPECT_EQ(item->SetState(c.flags, c.mode), c.result) << c.label;
        EXPECT_EQ(item->GetState(), c.expected) << c.label;
        EXPECT_EQ(item->HasFlags(TWindow::kFlagVisible), c.visible) << c.label;
        // The && binds tighter than the ?:, so one line is expected exactly when a take is asked
        // for without an inventory. The refusals with an inventory present must stay silent.
        EXPECT_EQ(log.Matching("[TGameItem::SetState]").size(), !c.withInventory && (c.flags & itGoInventory) ? 1u : 0u)
            << c.label;
        // Each case makes an item of the same name, so the old one is taken out of the window and
        // deleted before the next.
        mGame->RemoveChild(item);
        delete item;
        if (mInventory != nullptr) {
            // Detached before the reset, or the game would keep a pointer to a destroyed child.
            mGame->RemoveChild(mInventory.get());
            mInventory.reset();
        }
    }
}

TEST_F(GameItemTest, ATakeGoesIntoTheInventoryOrIsRefusedWhenItIsFull)
{
    AddInventory();
    TGameItem* key = Make("name = 'key', x = 100, y = 100, w = 40, h = 20, state = 1");
    ASSERT_TRUE(key->SetState(itGoInventory, 1));
    // The slot is reserved as soon as the take is accepted, while the item is still flying toward
    // it.
    EXPECT_EQ(mInventory->FindSlot(key), 0);
    EXPECT_TRUE(mGame->HasMovingItem(key));
    EXPECT_TRUE(key->GetMove().mActive) << "the flight toward its slot";

    // Clearing the flag takes the item off the moving list.
    key->SetState(itGoInventory, 0);
    EXPECT_FALSE(mGame->HasMovingItem(key));

    // A full row refuses a new item, which keeps its state.
    for (int i = 1; i < TGameInventory::kMaxSlots; ++i)
        ASSERT_TRUE(mInventory->AddItem(Make("name = 'filler" + std::to_string(i) + "', x = 0, y = 0, w = 4, h = 4")));
    // The loop adds one item fewer than kMaxSlots. The row is full all the same because 'key'
    // still holds slot 0, although its take flag was cleared.
    ASSERT_TRUE(mInventory->IsFull());
    // The item starts as available, and the refusal must leave exactly that word and add nothing
    // to the moving list.
    TGameItem* stone = Make("name = 'stone', x = 300, y = 100, w = 40, h = 20, state = 1");
    const WispTest::TLogCapture log;
    EXPECT_FALSE(stone->SetState(itGoInventory, 1));
    EXPECT_EQ(stone->GetState(), uint32_t(itAvailable));
    EXPECT_FALSE(mGame->HasMovingItem(stone));
    EXPECT_EQ(log.Matching("[TGameItem::SetState] stone is not taken: the inventory is full.").size(), 1u);

    // A countable entry in the full row still takes a coin: it merges.
    mInventory->RemoveItem(AsGameItem(mGame->FindByName("filler33")));
    // Taking out filler33 opens one slot and the purse fills it, so the row is full again when the
    // coin comes. The name exists only while kMaxSlots is above 33.
    TGameItem* purse = Make("name = 'coins', x = 0, y = 0, w = 4, h = 4, maxcount = 5");
    ASSERT_TRUE(mInventory->AddItem(purse));
    TGameItem* coin = Make("name = 'coin', countableName = 'coins', x = 200, y = 200, w = 10, h = 10, state = 1");
    EXPECT_TRUE(coin->SetState(itGoInventory, 1));
    EXPECT_TRUE(coin->HasState(itMerged));
    EXPECT_TRUE(purse->HasState(itUsable));
    EXPECT_EQ(mInventory->FindSlot(coin), -1) << "the coin flies itself, held by its entry";
    // At its arrival the entry counts it and the coin is hidden.
    const int32_t count = purse->GetCount();
    // The count was read after the take was accepted, so the rise by one must come from the
    // arrival. The limit of 500 ticks, ten seconds, ends the loop even if the flight never does.
    for (int i = 0; i < 500 && coin->GetMove().mActive; ++i)
        Step(coin, 0.02f);
    EXPECT_EQ(purse->GetCount(), count + 1);
    EXPECT_FALSE(coin->HasFlags(TWindow::kFlagVisible));
}

TEST_F(GameItemTest, AnEliminationSwellsFadesAndEndsHiddenAtBaseSize)
{
    TGameItem* cobweb = Make("name = 'cobweb', x = 100, y = 100, w = 40, h = 20, state = 1");
    ASSERT_TRUE(cobweb->SetState(itGoEliminate, 1));
    // A running record holds one count, which must be given back when it ends.
    EXPECT_EQ(cobweb->GetRunningCount(), 1);
    Step(cobweb, 0.25f);
    // Half way: alpha 0.5, 1.5 times the size about the centre (120, 110), 8 pixels left.
    EXPECT_FLOAT_EQ(cobweb->GetAlpha(), 0.5f);
    // The size 40 by 20 becomes 60 by 30 around a centre moved from 120 to 112, which gives the
    // rectangle (82, 95, 142, 125).
    EXPECT_EQ(cobweb->GetRect(), TRect(120 - 8 - 30, 110 - 15, 120 - 8 + 30, 110 + 15));
    EXPECT_TRUE(cobweb->HasFlags(TWindow::kFlagVisible));
    // The second quarter second brings the total to 0.5 and ends the elimination in that same
    // tick, with no extra tick as a timed move needs.
    Step(cobweb, 0.25f);
    EXPECT_FALSE(cobweb->HasFlags(TWindow::kFlagVisible));
    EXPECT_EQ(cobweb->GetRect().GetWidth(), 40);
    EXPECT_EQ(cobweb->GetRect().GetHeight(), 20);
    // It is the visible flag that hides the item at the end, not its alpha. Size and alpha are
    // back to normal, so an item shown again would not appear swollen or transparent.
    EXPECT_FLOAT_EQ(cobweb->GetAlpha(), 1.0f);
    EXPECT_FALSE(cobweb->HasState(itGoEliminate | itAvailable));
    EXPECT_EQ(cobweb->GetRunningCount(), 0);
    EXPECT_FALSE(cobweb->Animate()) << "the task ends";

    // An item whose window is not shown is eliminated at once.
    TGameItem* unseen = Make("name = 'unseen', x = 0, y = 0, w = 10, h = 10, visible = false");
    // The false result goes with no record started: nothing is left to step and the flag does not
    // stay in the word.
    EXPECT_FALSE(unseen->SetState(itGoEliminate, 1));
    EXPECT_FALSE(unseen->HasState(itGoEliminate));
    EXPECT_FALSE(unseen->GetElimination().mActive);
}

TEST_F(GameItemTest, AFoundItemPulsesForTwoThirdsThenFliesWithOneTurn)
{
    TGameItem* ring = Make("name = 'ring', x = 200, y = 300, w = 40, h = 40, state = 1");
    ASSERT_TRUE(ring->SetState(itIspyEliminate, 1));
    EXPECT_FALSE(ring->HasState(itAvailable));
    // The pulse is sampled at 0.1 s, in its swelling part, and at 0.3 s, in its shrinking part.
    // Three more ticks lead to 0.6 s, just short of the two thirds of a second at which the flight
    // starts.
    Step(ring, 0.1f);
    EXPECT_GT(ring->GetRect().GetWidth(), 40) << "swollen by the pulse";
    Step(ring, 0.2f);
    EXPECT_LT(ring->GetRect().GetWidth(), 40) << "shrunk by the pulse";
    Step(ring, 0.1f, 3);
    EXPECT_TRUE(ring->GetFoundFlight().mActive) << "0.6 s";
    EXPECT_FALSE(ring->GetMove().mActive);
    Step(ring, 0.1f);
    EXPECT_FALSE(ring->GetFoundFlight().mActive) << "0.7 s";
    ASSERT_TRUE(ring->GetMove().mActive);
    EXPECT_EQ(ring->GetMove().mTarget, TPoint(0, 0)) << "no hidden-object window: no HUD entry";
    // Held by reference, so the check after the loop reads the spin as it is then, not a copy from
    // the start of the flight.
    const TGameItem::TSpin& spin = ring->GetSpin();
    EXPECT_TRUE(spin.mActive);
    // The spin lasts as long as the flight, and speed times period is one full turn, so both end
    // together.
    EXPECT_FLOAT_EQ(spin.mPeriod, ring->GetMove().mDuration);
    EXPECT_FLOAT_EQ(spin.mSpeed * spin.mPeriod, kTwoPiF);
    const float flight = ring->GetMove().mDuration;
    EXPECT_FLOAT_EQ(flight, ring->ComputeMoveDuration(TPoint(0, 0), 1.25f));
    // At most 200 ticks, four seconds, so a flight that never ends fails the checks below instead
    // of hanging the test.
    for (int i = 0; i < 200 && ring->GetMove().mActive; ++i)
        Step(ring, 0.02f);
    EXPECT_FALSE(ring->GetMove().mActive);
    EXPECT_FALSE(spin.mActive);
    // The angle is left at a full turn and not wrapped back to zero.
    EXPECT_FLOAT_EQ(ring->GetAngle(), kTwoPiF);
    EXPECT_EQ(ring->GetCenter(), TPoint(0, 0));
    // At its end the found item fades out over a second and is hidden.
    ASSERT_NE(ring->GetFade(), nullptr);
    // From here the item runs through Animate, which takes its time from the frame delta. Three
    // frames of 0.5 s cover the fade of one second with time to spare.
    mGame->SetFrameDelta(0.5f);
    ring->Animate();
    ring->Animate();
    ring->Animate();
    EXPECT_EQ(ring->GetFade(), nullptr);
    EXPECT_FALSE(ring->HasFlags(TWindow::kFlagVisible));
}

TEST_F(GameItemTest, MovesEndWhereTheyAimAndTakeTheAttachedWindowsAlong)
{
    TGameItem* tag = Make("name = 'tag', x = 300, y = 300, w = 10, h = 10");
    // The name 'nothing' belongs to no window, so every move below also shows that a missing
    // attached window is passed over.
    TGameItem* cart = Make("name = 'cart', x = 100, y = 100, w = 40, h = 20, attach = { 'tag', 'nothing' }");
    // Already there: refused.
    EXPECT_FALSE(cart->BeginMoveCenterTo(TPoint(120, 110), 1.0f, false));
    // Zero seconds: at the target after the first tick.
    ASSERT_TRUE(cart->BeginMoveCenterTo(TPoint(220, 110), 0.0f, false));
    Step(cart, 0.02f);
    EXPECT_FALSE(cart->GetMove().mActive);
    EXPECT_EQ(cart->GetCenter(), TPoint(220, 110));
    // The tag moves by the cart's offset, not to its place: the cart went 100 to the right, so the
    // tag's left goes from 300 to 400 and its y stays.
    EXPECT_EQ(tag->GetRect().left, 400);
    EXPECT_EQ(tag->GetCenter(), TPoint(405, 305));
    // The second move record too, also with no duration.
    ASSERT_TRUE(cart->BeginMoveCenterToEx(TPoint(220, 210), 0.0f, false));
    Step(cart, 0.02f);
    EXPECT_EQ(cart->GetCenter(), TPoint(220, 210));
    EXPECT_EQ(tag->GetRect().top, 400);
    // A timed move lags a tick: the step moves by the time before it, and ends the tick after.
    ASSERT_TRUE(cart->BeginMoveCenterTo(TPoint(320, 210), 1.0f, false));
    // The three ticks move by 0, 0.5 and 1.0 of the way, so the centre's x reads 220, 270 and 320.
    // A move of one second thus takes 1.5 s of half-second ticks.
    Step(cart, 0.5f);
    EXPECT_EQ(cart->GetCenter(), TPoint(220, 210));
    Step(cart, 0.5f);
    EXPECT_EQ(cart->GetCenter(), TPoint(270, 210));
    Step(cart, 0.5f);
    EXPECT_EQ(cart->GetCenter(), TPoint(320, 210));
    EXPECT_FALSE(cart->GetMove().mActive);
    EXPECT_EQ(cart->GetRunningCount(), 0);
    // Both calls ask about the same distance of 768 pixels. A second argument of 0 gives no time
    // at all, and -2 gives a positive half second.
    EXPECT_FLOAT_EQ(cart->ComputeMoveDuration(TPoint(320 + 768, 210), 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(cart->ComputeMoveDuration(TPoint(320 + 768, 210), -2.0f), 0.5f);
}

TEST_F(GameItemTest, ColourScaleAndSizeMorphsStepToTheirTargets)
{
    TGameItem* lamp = Make("name = 'lamp', x = 100, y = 100, w = 40, h = 20");
    // The second colour is a target, not a difference. After a quarter, red is 1 - 0.25 = 0.75,
    // and alpha, on its way from 1 to -1, is 0.5. The clamp shows only at the end, where alpha
    // would be -1.
    lamp->StartColorMorph(1.0f, TColor(1, 0, 0, 1), TColor(0, 0, 1, -1));
    Step(lamp, 0.25f);
    EXPECT_EQ(lamp->GetColor(), TColor(0.75f, 0, 0.25f, 0.5f));
    Step(lamp, 1.0f);
    EXPECT_EQ(lamp->GetColor(), TColor(0, 0, 1, 0)) << "alpha clamped";
    EXPECT_FALSE(lamp->GetColorMorph().mActive);

    // The colour before this has alpha 0, so the tint must bring the alpha back to 1 as well as
    // the three channels.
    lamp->BeginTintMorph(1.0f);
    Step(lamp, 1.0f);
    EXPECT_EQ(lamp->GetColor(), TColor(0.92549f, 0.7372549f, 0.4745098f, 1.0f));

    ASSERT_TRUE(lamp->BeginScaleMorph(2.0f, 1.0f));
    EXPECT_FALSE(lamp->BeginScaleMorph(2.0f, 1.0f)) << "already on its way";
    // Half way from scale 1 to 2 is 1.5, so 40 by 20 becomes 60 by 30 about the unmoved centre
    // (120, 110).
    Step(lamp, 0.5f);
    EXPECT_EQ(lamp->GetRect(), TRect(120 - 30, 110 - 15, 120 + 30, 110 + 15));
    Step(lamp, 0.5f);
    EXPECT_EQ(lamp->GetRect(), TRect(120 - 40, 110 - 20, 120 + 40, 110 + 20));
    EXPECT_FALSE(lamp->BeginScaleMorph(2.0f, 1.0f)) << "already at that scale";

    // Gives the HUD image a size of its own to start from: it goes from 10 to 20 wide, so 15 half
    // way, while the window goes from 80 to 20.
    lamp->SetHudImageSize(10, 10);
    ASSERT_TRUE(lamp->BeginResize(20, 30, 1.0f));
    Step(lamp, 0.5f);
    // Half way from 80 by 40 to 20 by 30 is 50 by 35. The odd height puts 17 pixels above the
    // centre and 18 below it.
    EXPECT_EQ(lamp->GetRect(), TRect(120 - 25, 110 - 17, 120 + 25, 110 + 18));
    EXPECT_EQ(lamp->GetHudImageWidth(), 15);
    Step(lamp, 0.5f);
    EXPECT_EQ(lamp->GetRect(), TRect(110, 95, 130, 125));
    EXPECT_EQ(lamp->GetHudImageHeight(), 30);
    EXPECT_FALSE(lamp->BeginResize(20, 30, 1.0f)) << "already that size";
    EXPECT_EQ(lamp->GetRunningCount(), 0);
}

TEST_F(GameItemTest, RecordsStepInOrderAndTheEarlyOnesHoldTheRest)
{
    TGameItem* bell = Make("name = 'bell', x = 100, y = 100, w = 40, h = 20");
    // Started first and left running through the whole test: its elapsed time shows which ticks
    // were held back by the other records.
    bell->StartColorMorph(1.0f, TColor(1, 1, 1, 1), TColor(0, 0, 0, 1));
    // While the item is eliminated nothing else steps.
    ASSERT_TRUE(bell->SetState(itGoEliminate, 1));
    Step(bell, 0.25f);
    // Two ticks end the elimination of 0.5 s. The tick that ends it does not reach the colour
    // morph either, so after the third tick the morph has seen 0.25 s, not 0.5.
    EXPECT_FLOAT_EQ(bell->GetColorMorph().mElapsed, 0.0f);
    Step(bell, 0.25f);
    Step(bell, 0.25f);
    EXPECT_FLOAT_EQ(bell->GetColorMorph().mElapsed, 0.25f) << "steps once the elimination is over";

    // A pulse holds the later records while it runs and ends without giving back its count.
    bell->ModifyFlags(TWindow::kFlagVisible, true);
    // Taken while only the colour morph is running; the later checks compare against this number.
    const int32_t running = bell->GetRunningCount();
    bell->BeginPulse(1.5f);
    Step(bell, 0.5f);
    EXPECT_FLOAT_EQ(bell->GetColorMorph().mElapsed, 0.25f);
    Step(bell, 0.5f);
    EXPECT_FALSE(bell->GetPulse().mActive);
    EXPECT_EQ(bell->GetRect().GetWidth(), 40) << "back to its size: sin(3 pi) is 0";
    EXPECT_EQ(bell->GetRunningCount(), running + 1);

    // The colour morph ends and gives back its count; a rotation from a start angle by an angle
    // over a time does not, as no spin does.
    Step(bell, 1.0f);
    // The morph had 0.25 s behind it, so one more second passes its duration of 1 s.
    EXPECT_FALSE(bell->GetColorMorph().mActive);
    EXPECT_EQ(bell->GetRunningCount(), running);
    bell->BeginRotate(1.0f, -2.0f, 2.0f);
    Step(bell, 1.0f);
    // From 1.0 by -2.0 over 2 s: one second in, the angle is 1 - 1 = 0, with no tick of lag. The
    // next tick passes the end, and the angle stops at 1 - 2 = -1.
    EXPECT_FLOAT_EQ(bell->GetAngle(), 0.0f);
    Step(bell, 1.5f);
    EXPECT_FLOAT_EQ(bell->GetAngle(), -1.0f);
    EXPECT_FALSE(bell->GetSpin().mActive);
    EXPECT_EQ(bell->GetRunningCount(), running + 1);
}

TEST_F(GameItemTest, SwapsBlendIntoTheHudImageAndCrossFadeBack)
{
    TGameItem* badge = Make("name = 'badge', image = 'images/box', hudimage = 'images/hud', swapimage = 'images/wide', "
                            "swaped = true, x = -100, y = 0");
    EXPECT_EQ(badge->GetHudImageWidth(), 16);
    // The description starts the badge on its swap image, so the blend begins at 1 and the
    // cross-fade below has something to lead back from.
    EXPECT_FLOAT_EQ(badge->GetSwapBlend(), 1.0f);
    ASSERT_TRUE(badge->SetState(itSwapImages, 1));
    // The flag only starts the blend into the HUD image and leaves the word at once; the progress
    // is kept in the record.
    EXPECT_FALSE(badge->HasState(itSwapImages));
    Step(badge, 0.25f);
    EXPECT_FLOAT_EQ(badge->GetHudImageFactor(), 0.25f);
    Step(badge, 1.0f);
    EXPECT_FLOAT_EQ(badge->GetHudImageFactor(), 1.0f);
    EXPECT_FALSE(badge->GetSwapToHud().mActive);

    // The cross-fade leads from the swap image back to the image.
    badge->BeginSwapImage(1.0f);
    Step(badge, 0.25f);
    // The blend runs downward, 1 - 0.25, because 1 stands for the swap image fully shown.
    EXPECT_FLOAT_EQ(badge->GetSwapBlend(), 0.75f);
    Step(badge, 1.0f);
    EXPECT_FALSE(badge->IsSwapped());
    EXPECT_FLOAT_EQ(badge->GetSwapBlend(), 0.0f);
    // Both the blend and the cross-fade must have given back their counts.
    EXPECT_EQ(badge->GetRunningCount(), 0);
    // Only while the swap image is shown.
    badge->BeginSwapImage(1.0f);
    EXPECT_FALSE(badge->GetSwapFade().mActive);
}

TEST_F(GameItemTest, TheTwoMoveRecordsBlendTheHudImageWithTheirOwnExceptions)
{
    // The field second picks the call: BeginMoveCenterToEx when true, BeginMoveCenterTo when
    // false.
    struct Case {
        uint32_t state;
        bool second;
        float factor;
    };
    // A quarter of the move: the factor follows it unless the record's exception holds.
    const Case cases[] = {
        {0, false, 0.25f},
        {itMerged, false, 0.25f},
        {itIspyEliminate, false, 0.25f},
        {itMerged | itIspyEliminate, false, 0.0f},
        {0, true, 0.25f},
        {itMerged, true, 0.0f},
        {itIspyEliminate, true, 0.0f},
    };
    // In the first record only both flags together keep the factor at 0, while in the second
    // either one alone is enough.
    for (const Case& c : cases) {
        TGameItem* star =
            Make("name = 'star', image = 'images/box', hudimage = 'images/hud', x = -100, y = 0, state = " +
                 std::to_string(c.state));
        ASSERT_TRUE(c.second ? star->BeginMoveCenterToEx(TPoint(300, 300), 1.0f, false)
                             : star->BeginMoveCenterTo(TPoint(300, 300), 1.0f, false));
        // Two ticks are needed for a quarter of the way, since the first tick of a timed move
        // still moves by zero.
        Step(star, 0.25f);
        Step(star, 0.25f);
        EXPECT_FLOAT_EQ(star->GetHudImageFactor(), c.factor) << c.state << (c.second ? " second" : " first");
        mGame->RemoveChild(star);
        delete star;
    }
}

TEST_F(GameItemTest, ATakenItemEndsItsFlightInItsSlot)
{
    AddInventory();
    TGameItem* key = Make("name = 'key', x = 100, y = 100, w = 40, h = 20, state = 1");
    ASSERT_TRUE(key->SetState(itGoInventory, 1));
    for (int i = 0; i < 500 && key->GetMove().mActive; ++i)
        Step(key, 0.02f);
    EXPECT_FALSE(key->GetMove().mActive);
    // At the end of the flight the item becomes a child of the inventory window and leaves the
    // game's moving list.
    EXPECT_EQ(key->GetParent(), mInventory.get());
    EXPECT_FALSE(key->HasState(itGoInventory | itAvailable));
    EXPECT_TRUE(key->HasState(itUsable));
    EXPECT_FALSE(mGame->HasMovingItem(key));

    // The game finishes every flight at once, as before a save.
    TGameItem* map = Make("name = 'map', x = 300, y = 100, w = 40, h = 20, state = 1");
    TGameItem* rope = Make("name = 'rope', x = 500, y = 100, w = 40, h = 20, state = 1");
    ASSERT_TRUE(map->SetState(itGoInventory, 1));
    ASSERT_TRUE(rope->SetState(itGoInventory, 1));
    // Only the map gets a tick, so the call below has to finish one flight under way and one that
    // has not moved yet.
    Step(map, 0.02f);
    EXPECT_EQ(Eval("ProcessMovingToInventoryItems()"), "");
    for (TGameItem* item : {map, rope}) {
        EXPECT_EQ(item->GetParent(), mInventory.get()) << item->GetName().CStr();
        EXPECT_FALSE(item->GetMove().mActive) << item->GetName().CStr();
        EXPECT_FALSE(mGame->HasMovingItem(item)) << item->GetName().CStr();
    }
    // The key from the first half is still there, and the map and the rope join it.
    EXPECT_EQ(mInventory->GetCount(), 3);
}

TEST_F(GameItemTest, TheTaskStandsStillWhileTheGameIsPaused)
{
    TGameItem* cart = Make("name = 'cart', x = 100, y = 100, w = 40, h = 20");
    ASSERT_TRUE(cart->BeginMoveCenterTo(TPoint(220, 110), 1.0f, false));
    mGame->SetFrameDelta(0.5f);
    // The frame delta stays at 0.5, yet the two calls add nothing to the elapsed time: the pause
    // of the game clock decides, not the delta.
    gGameClock->Pause();
    cart->Animate();
    cart->Animate();
    EXPECT_FLOAT_EQ(cart->GetMove().mElapsed, 0.0f);
    gGameClock->Resume();
    cart->Animate();
    cart->Animate();
    // The paused calls did not use up the first tick either. After the resume one call moves by
    // zero and the next by half: 120 + 50 = 170.
    EXPECT_EQ(cart->GetCenter(), TPoint(170, 110));
}

TEST_F(GameItemTest, TheForcedFadeScreenFadesOnItsOwnClockWhileTheGameIsPaused)
{
    TGameItem* curtain = Make("name = 'ForcedFadeScreen', x = 0, y = 0, w = 1024, h = 768");
    TGameItem* cart = Make("name = 'cart', x = 100, y = 100, w = 40, h = 20");
    // Paused before either fade begins, so both start under the same conditions and only the
    // curtain's own timer can make the difference.
    gGameClock->Pause();
    curtain->FadeTo(0.0f, 1.0f);
    cart->FadeTo(0.0f, 1.0f);
    for (int i = 0; i < 30; ++i)
        Frame(20);
    // Thirty frames of 20 ms are 0.6 s, which would bring a fade of one second to about 0.4. The
    // bound of 0.6 leaves room for timing.
    EXPECT_LT(curtain->GetAlpha(), 0.6f);
    EXPECT_FLOAT_EQ(cart->GetAlpha(), 1.0f) << "the game's items wait for the game";
    gGameClock->Resume();
}

TEST_F(GameItemTest, FadesCountTheirTaskAndCompleteAtOnceUnderAHiddenParent)
{
    TGameItem* shelf = Make("name = 'shelf', x = 0, y = 0, w = 200, h = 200, visible = false");
    // The script counts its own runs, so the checks can tell whether it ran never, once or twice.
    TGameItem* jar =
        Make("name = 'jar', x = 10, y = 10, w = 20, h = 20, OnOnceAppear = 'appeared = (appeared or 0) + 1'", shelf);
    jar->FadeTo(0.0f, 1.0f);
    EXPECT_EQ(jar->GetFade(), nullptr);
    EXPECT_FLOAT_EQ(jar->GetAlpha(), 0.0f);
    // The fade's outcome, alpha, hidden state and visible flag, is applied at once; only the
    // record and the script are left out.
    EXPECT_TRUE(jar->HasState(itHidden));
    EXPECT_FALSE(jar->HasFlags(TWindow::kFlagVisible));
    jar->FadeTo(1.0f, 1.0f);
    EXPECT_FALSE(jar->HasState(itHidden));
    EXPECT_TRUE(jar->HasFlags(TWindow::kFlagVisible));
    EXPECT_EQ(jar->GetRunningCount(), 0);
    EXPECT_EQ(Eval("return appeared"), "nil") << "no fade ran";

    // Under a shown parent: a timed fade holds the task, its end runs OnOnceAppear.
    shelf->ModifyFlags(TWindow::kFlagVisible, true);
    jar->FadeTo(0.0f, 1.0f);
    EXPECT_EQ(jar->GetRunningCount(), 1);
    // Two frames of 0.6 s make 1.2 s and pass the one-second fade, which a single frame would not.
    mGame->SetFrameDelta(0.6f);
    jar->Animate();
    jar->Animate();
    EXPECT_EQ(jar->GetRunningCount(), 0);
    EXPECT_TRUE(jar->HasState(itHidden));
    // Despite its name the script ran at the end of a fade out, so it is tied to the end of a fade
    // and not to its direction.
    EXPECT_EQ(Eval("return appeared"), "1");
    // A hidden item fades in from transparent; an immediate fade ends at once, once more.
    jar->FadeTo(1.0f, 0.0f);
    // Zero seconds under a shown parent still counts as a fade that ran: the script runs again,
    // unlike under the hidden shelf.
    EXPECT_FLOAT_EQ(jar->GetAlpha(), 1.0f);
    EXPECT_FALSE(jar->HasState(itHidden));
    EXPECT_EQ(jar->GetRunningCount(), 0);
    EXPECT_EQ(Eval("return appeared"), "2");
    // A fade stopped half way gives back its count.
    jar->FadeTo(0.0f, 1.0f);
    jar->StopFade();
    EXPECT_EQ(jar->GetRunningCount(), 0);
}

TEST_F(GameItemTest, AFlashBrightensAPrivateCopyOnly)
{
    TGameItem* lit = Make("name = 'lit', image = 'images/box', x = -100, y = 0");
    TGameItem* other = Make("name = 'other', image = 'images/box', x = -100, y = 50");
    // The texture must load and be shared first, or the later difference between the two items
    // would prove nothing.
    ASSERT_NE(lit->GetImageTexture(), nullptr);
    ASSERT_EQ(lit->GetImageTexture(), other->GetImageTexture()) << "one cached texture";
    ASSERT_TRUE(lit->BeginFlash(1.0f));
    EXPECT_NE(lit->GetImageTexture(), other->GetImageTexture());
    // Five ticks of a quarter: the fifth passes the duration and still adds its share.
    Step(lit, 0.25f, 4);
    // Four ticks add up to exactly the duration, and the flash is still active; it takes the fifth
    // tick to end it.
    EXPECT_TRUE(lit->GetFlash().mActive);
    Step(lit, 0.25f);
    EXPECT_FALSE(lit->GetFlash().mActive);

    // Reads the pixel at x 7, y 5, inside the 40 by 20 picture; the pitch counts pixels, not
    // bytes. A failed lock gives 0, which matches neither expected colour, so it shows up as a
    // failed check.
    auto pixelOf = [](const std::shared_ptr<TTexture>& texture) {
        uint32_t* pixels = nullptr;
        int32_t pitch = 0;
        if (!texture->Lock(&pixels, &pitch, TTextureData::kLockReadOnly))
            return 0u;
        const uint32_t pixel = pixels[pitch * 5 + 7];
        texture->Unlock();
        return pixel;
    };
    // Each tick adds 63, which is 255 * 0.25 cut to a whole number. Five ticks give 315, more than
    // a channel holds, so every colour channel must stop at 255 without carrying into its
    // neighbour.
    const uint32_t add = 5 * 63;
    auto channel = [add](uint32_t value) { return std::min<uint32_t>(255, value + add); };
    EXPECT_EQ(pixelOf(lit->GetImageTexture()), 0xFF000000u | channel(0x10) << 16 | channel(0x20) << 8 | channel(0x30));
    // The cached texture still has the written colour, so the flash did not reach the other item
    // through it.
    EXPECT_EQ(pixelOf(other->GetImageTexture()), kImagePixel);
    EXPECT_FALSE(Make("name = 'bare', x = 0, y = 0")->BeginFlash(1.0f)) << "no image to flash";

    // The Lua entry restarts the flash by the item's name.
    EXPECT_EQ(Eval("MorphItemTexture('other', 0, 2)"), "");
    EXPECT_TRUE(other->GetFlash().mActive);
    // The third argument of the Lua call arrives as the duration in seconds.
    EXPECT_FLOAT_EQ(other->GetFlash().mDuration, 2.0f);
    EXPECT_NE(other->GetImageTexture(), lit->GetImageTexture());
}

TEST_F(GameItemTest, ACountableCopyIsMadeFromQuotedNames)
{
    TGameItem* coin = Make("name = 'coin', countableName = 'coins', x = 30, y = 40, w = 10, h = 10, maxcount = 5");
    // The copy is a separate item that carries the countable name and takes over the coin's place,
    // while the coin itself is hidden.
    TGameItem* copy = coin->CreateCountableCopy();
    ASSERT_NE(copy, coin);
    EXPECT_EQ(copy->GetName(), TString("coins"));
    EXPECT_EQ(copy->GetRect().left, 30);
    // The copy starts at 1, whereas an item described with maxcount and no count starts at 0.
    EXPECT_EQ(copy->GetCount(), 1);
    EXPECT_TRUE(copy->HasState(itUsable));
    EXPECT_FALSE(coin->HasFlags(TWindow::kFlagVisible));
    // Found again, not made again.
    EXPECT_EQ(coin->CreateCountableCopy(), copy);

    // A name that would end the literal stays a name.
    TGameItem* bad = Make("name = 'bad', countableName = \"x' } } Evil = 1 --\", x = 0, y = 0, w = 4, h = 4");
    // The name holds a quote, two closing braces, an assignment and comment dashes. Put unquoted
    // into the description it would end the table and set Evil, so Evil staying nil and the whole
    // name coming back show that it is quoted.
    TGameItem* badCopy = bad->CreateCountableCopy();
    EXPECT_EQ(Eval("return Evil"), "nil");
    ASSERT_NE(badCopy, bad);
    EXPECT_EQ(badCopy->GetName(), TString("x' } } Evil = 1 --"));

    // A script's own InitCountableItems builds the countable its way.
    ASSERT_EQ(Eval("function InitCountableItems(t) t.w = 7 t.h = 9 return GameItem(t) end"), "");
    TGameItem* gem = Make("name = 'gem', countableName = 'gems', x = 0, y = 0, w = 4, h = 4, maxcount = 3");
    TGameItem* gems = gem->CreateCountableCopy();
    ASSERT_NE(gems, gem);
    // The script function sets only w and h, and the item still ends up with the countable name.
    EXPECT_EQ(gems->GetName(), TString("gems"));
}

TEST_F(GameItemTest, ItemPathsNameAScopeAndAnItem)
{
    // scope and rest are what SplitItemPath must leave in its two arguments; it changes the path
    // in place.
    struct Case {
        const char* path;
        bool split;
        const char* scope;
        const char* rest;
    };
    const Case cases[] = {
        {"cellar:door", true, "cellar", "door"},
        {"door", false, "", "door"},
        {":door", false, "", ":door"},
        {"a:b:c", true, "a", "b:c"},
        {"a:", true, "a", ""},
    };
    // The split is at the first colon, so 'a:b:c' leaves 'b:c'. A colon at the very start does not
    // count and the path stays whole, while one at the end gives a scope with an empty rest.
    for (const Case& c : cases) {
        TString path(c.path);
        TString scope;
        EXPECT_EQ(SplitItemPath(path, scope), c.split) << c.path;
        EXPECT_EQ(scope, TString(c.scope)) << c.path;
        EXPECT_EQ(path, TString(c.rest)) << c.path;
        TString head;
        TString whole(c.path);
        // This one takes its arguments the other way round, and without a split the head receives
        // the whole path instead of staying empty.
        EXPECT_EQ(SplitItemPathHead(head, whole), c.split) << c.path;
        EXPECT_EQ(head, TString(c.split ? c.scope : c.path)) << c.path;
    }

    TGameItem* cellar = Make("name = 'cellar', x = 0, y = 0, w = 500, h = 500");
    TGameItem* door = Make("name = 'door', x = 10, y = 10, w = 40, h = 40, state = 1", cellar);
    TString path("cellar:door");
    // Resolving also strips the scope from the string passed in, so a path must be set anew before
    // each call.
    EXPECT_EQ(ResolveItemScope(path), cellar);
    EXPECT_EQ(path, TString("door"));
    path = "attic:door";
    // An unknown scope and a path without any scope both give null, so the result alone does not
    // tell them apart.
    EXPECT_EQ(ResolveItemScope(path), nullptr);
    path = "door";
    EXPECT_EQ(ResolveItemScope(path), nullptr);

    // The Lua functions reach the item through its path.
    EXPECT_EQ(Eval("SetItemState('cellar:door', 0x80) return IsItemState('door', 0x80), IsItemState('door', 0x4)"),
              "true false");
    // The Lua side used the number 0x80, and IsItemState found the same door by its bare name
    // although it lies inside the cellar.
    EXPECT_TRUE(door->HasState(itTaskDone));
    // Moving the window does not touch the stored centre, which stays at 10 + 20 = 30 on both axes
    // until UpdateItemCenter makes it 100 + 20 = 120.
    door->SetPosition(100, 100);
    EXPECT_EQ(door->GetCenter(), TPoint(30, 30));
    // An unknown name and a call without arguments pass without an error, so the empty result
    // covers all three calls.
    EXPECT_EQ(Eval("UpdateItemCenter('cellar:door') UpdateItemCenter('nothing') UpdateItemCenter()"), "");
    EXPECT_EQ(door->GetCenter(), TPoint(120, 120));
}

} // namespace
