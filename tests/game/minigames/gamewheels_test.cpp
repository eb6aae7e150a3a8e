// The gear-train puzzle on gears placed by hand: the slots and distances of the set-up, the
// chain walk's mesh window and gear ratios, the drop onto a middle slot, gears dragged off or
// destroyed, the done text once, the skip on the manual clock, and a drag played through the
// window manager. A test script notes every text the dialog runs.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/tassetmanager.h"
#include "core/foundation/tinputevent.h"
#include "core/gui/twindowmanager.h"
#include "game/app/gamemain.h"
#include "game/core/tgame.h"
#include "game/scene/minigamehooks.h"
#include "game/minigames/tgamewheels.h"
#include "game/scene/tgameitem.h"
#include "game/ui/tsoundcontoller.h"
#include "tests/support/puzzlesupport.h"
#include "tests/support/logsupport.h"

using namespace LF50;

namespace {

// One gear: its name, its place now, its home (x0, y0), its square side, its "userdata" size
// (0: absent) and its state word.
struct TGear {
    std::string name;
    int x, y;
    int x0, y0;
    int side;
    int size;
    int state = 0;
};

std::string GearFields(const TGear& g)
{
    std::string fields = "GameItem { name = '" + g.name + "', x = " + std::to_string(g.x) +
        ", y = " + std::to_string(g.y) + ", x0 = " + std::to_string(g.x0) + ", y0 = " + std::to_string(g.y0) +
        ", w = " + std::to_string(g.side) + ", h = " + std::to_string(g.side) + ", state = " + std::to_string(g.state) +
        ", OnEndDrag = \"note('end ' .. thisItem)\"";
    if (g.size != 0)
        fields += ", userdata = " + std::to_string(g.size);
    return fields + " }";
}

// A train along the x axis: gear k's centre lies at centres[k], on y = 200.
std::vector<TGear> Train(const std::vector<int>& centres, const std::vector<int>& sides, const std::vector<int>& sizes)
{
    std::vector<TGear> gears;
    for (size_t i = 0; i < centres.size(); ++i) {
        const int x0 = centres[i] - sides[i] / 2;
        const int y0 = 200 - sides[i] / 2;
        gears.push_back({"it_wheel" + std::to_string(i + 1), x0, y0, x0, y0, sides[i], sizes[i]});
    }
    return gears;
}

class GameWheelsTest : public WispTest::TPuzzleTest {
protected:
    void SetUp() override
    {
        WispTest::TPuzzleTest::SetUp();
        SetUpPuzzle("GameWheels",
                    "function ItemUse(target, held) note('use ' .. target .. '+' .. held) return false end");
    }

    // The dialog "winch" at the origin over the gears; more is extra description fields.
    TGameWheels* MakeWheels(const std::vector<TGear>& gears, const std::string& more = "")
    {
        std::string text = "GameWheels { name = 'winch', x = 0, y = 0, w = 1024, h = 768, show = true, "
                           "OnDone = \"note('done')\"" +
            more;
        for (const TGear& g : gears)
            text += ", " + GearFields(g);
        return AsGameWheels(MakeDialog(text + " }"));
    }
    TGameItem* Gear(const char* name) { return AsGameItem(mGame->FindByName(name)); }

    TAssetManager mAssets;
};

TEST_F(GameWheelsTest, SetUpFindsTheGearsInOrderAndSlotsOnlyThoseAtHome)
{
    // Gear 2 is away; gear 4 is missing, so gear 5 is never looked at. Odd sides halve down.
    TGameWheels* wheels = MakeWheels({{"it_wheel1", 10, 20, 10, 20, 41, 10},
                                      {"it_wheel2", 300, 300, 100, 20, 60, 10},
                                      {"it_wheel3", 150, 20, 150, 20, 40, 10},
                                      {"it_wheel5", 400, 20, 400, 20, 40, 10}});
    ASSERT_NE(wheels, nullptr);
    EXPECT_EQ(wheels->GetClassName(), std::string("TGameWheels"));
    EXPECT_TRUE(wheels->IsKindOf(TBaseDialog::GetClassId()));
    ASSERT_EQ(wheels->GetWheelCount(), 3);
    EXPECT_EQ(wheels->GetTarget(1), TPoint(30, 40));
    EXPECT_EQ(wheels->GetTarget(2), TPoint(130, 50));
    EXPECT_EQ(wheels->GetTarget(3), TPoint(170, 40));
    EXPECT_EQ(wheels->GetSlot(1), Gear("it_wheel1"));
    EXPECT_EQ(wheels->GetSlot(2), nullptr);
    EXPECT_EQ(wheels->GetSlot(3), Gear("it_wheel3"));
    EXPECT_FLOAT_EQ(wheels->GetDistance(1), std::sqrt(100.0f * 100.0f + 10.0f * 10.0f));
    EXPECT_FLOAT_EQ(wheels->GetDistance(2), std::sqrt(40.0f * 40.0f + 10.0f * 10.0f));
    EXPECT_TRUE(IsDragMiniGameWindow(wheels));
}

TEST_F(GameWheelsTest, TwoGearsMeshOnlyWhileTheirRimsOverlapByZeroToTenPixels)
{
    struct Case {
        int distance;
        bool meshes;
    };
    // Widths 100 and 60: the overlap is 80 - distance.
    const Case cases[] = {{75, true}, {85, false}, {70, true}, {69, false}, {80, true}};
    for (const Case& c : cases) {
        TGameWheels* wheels = MakeWheels(Train({100, 100 + c.distance}, {100, 60}, {20, 10}));
        ASSERT_NE(wheels, nullptr);
        Gear("it_wheel1")->SetAngle(0.5f);
        Frame();
        EXPECT_EQ(wheels->IsDone(), c.meshes) << c.distance;
        EXPECT_EQ(Trace(), c.meshes ? "done" : "") << c.distance;
        EXPECT_FLOAT_EQ(Gear("it_wheel2")->GetAngle(), c.meshes ? -1.0f : 0.0f) << c.distance;
        mGame->RemoveChild(wheels);
        mManager->SafeDestroyWindow(wheels);
        Frame();
    }
}

TEST_F(GameWheelsTest, EachMeshedGearTurnsAgainstTheOneBeforeByTheirSizes)
{
    // Sizes 20, 10, 20, 10: every small gear turns twice as fast the other way.
    TGameWheels* wheels = MakeWheels(Train({100, 170, 240, 310}, {80, 60, 80, 60}, {20, 10, 20, 10}),
                                     ", mProcess = \"steps = (steps or 0) + 1\"");
    ASSERT_NE(wheels, nullptr);
    for (const float angle : {0.3f, -1.25f}) {
        Gear("it_wheel1")->SetAngle(angle);
        Frame();
        EXPECT_FLOAT_EQ(Gear("it_wheel2")->GetAngle(), -2.0f * angle);
        EXPECT_FLOAT_EQ(Gear("it_wheel3")->GetAngle(), angle);
        EXPECT_FLOAT_EQ(Gear("it_wheel4")->GetAngle(), -2.0f * angle);
    }
    EXPECT_EQ(Trace(), "done") << "done once, however often the chain turns";
    EXPECT_EQ(Eval("return steps"), "2") << "the process text runs every update";
    for (const char* name : {"it_wheel1", "it_wheel2", "it_wheel3", "it_wheel4"})
        EXPECT_FALSE(Gear(name)->HasState(itOnlyDrag));
}

TEST_F(GameWheelsTest, OneGearIsDoneWhenItStartsAtHomeAndNoGearIsNeverDoneByPlay)
{
    // Gears 1 and 3 without gear 2: N = 1.
    TGameWheels* home = MakeWheels({{"it_wheel1", 10, 10, 10, 10, 40, 10}, {"it_wheel3", 90, 10, 90, 10, 40, 10}});
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->GetWheelCount(), 1);
    Frame();
    EXPECT_TRUE(home->IsDone());
    EXPECT_EQ(Trace(), "done");
    mGame->RemoveChild(home);
    mManager->SafeDestroyWindow(home);

    TGameWheels* away = MakeWheels({{"it_wheel1", 30, 10, 10, 10, 40, 10}});
    ASSERT_NE(away, nullptr);
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_FALSE(away->IsDone()) << "slot 1 is filled only at set-up";
    mGame->RemoveChild(away);
    mManager->SafeDestroyWindow(away);

    TGameWheels* none = MakeWheels({{"wheel1", 10, 10, 10, 10, 40, 10}});
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->GetWheelCount(), 0);
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_FALSE(none->IsDone());
    EXPECT_EQ(Trace(), "");
    none->Skip();
    EXPECT_TRUE(none->IsDone());
    EXPECT_EQ(Trace(), "done");
}

TEST_F(GameWheelsTest, ADropTakesTheLowestCoveredMiddleSlotOrNothingWhenItIsTaken)
{
    // Five gears of side 60 every 55 pixels; the middle three start away.
    std::vector<TGear> gears = Train({100, 155, 210, 265, 320}, {60, 60, 60, 60, 60}, {10, 10, 10, 10, 10});
    for (int k : {1, 2, 3}) {
        gears[k].x = 100 * k;
        gears[k].y = 500;
        gears[k].state = itOnlyDrag;
    }
    TGameWheels* wheels = MakeWheels(gears);
    ASSERT_NE(wheels, nullptr);
    TGameItem* second = Gear("it_wheel2");
    TGameItem* third = Gear("it_wheel3");
    TGameItem* fourth = Gear("it_wheel4");

    // Covering no target: it stays where it was released.
    third->SetPosition(600, 600);
    wheels->Place(third);
    EXPECT_EQ(third->GetRect().left, 600);
    // Over the targets of slots 2 (155, 200) and 3 (210, 200): slot 2, centred on its target.
    third->SetPosition(151, 175);
    wheels->Place(third);
    EXPECT_EQ(wheels->GetSlot(2), third);
    EXPECT_EQ(third->GetRect(), TRect(125, 170, 185, 230));
    // The same cover once slot 2 is taken registers nothing, though slot 3 is free.
    second->SetPosition(151, 175);
    wheels->Place(second);
    EXPECT_EQ(wheels->GetSlot(3), nullptr);
    EXPECT_EQ(second->GetRect().left, 151);
    // The last gear's slot is never a drop target.
    second->SetPosition(300, 175);
    wheels->Place(second);
    EXPECT_EQ(second->GetRect().left, 300);
    EXPECT_EQ(wheels->GetSlot(5), Gear("it_wheel5")) << "slot 5 keeps its gear from set-up";
    // A right edge on target 4 covers it not; a left edge on it does.
    second->SetPosition(205, 175);
    wheels->Place(second);
    EXPECT_EQ(wheels->GetSlot(3), second);
    EXPECT_EQ(wheels->GetSlot(4), nullptr);
    fourth->SetPosition(265, 175);
    wheels->Place(fourth);
    EXPECT_EQ(wheels->GetSlot(4), fourth);
    EXPECT_EQ(fourth->GetRect(), TRect(235, 170, 295, 230));
}

TEST_F(GameWheelsTest, AGearDraggedOffOrDestroyedLeavesItsSlotAndTheChainStopsThere)
{
    TGameWheels* wheels = MakeWheels(Train({100, 170, 240, 310}, {80, 60, 80, 60}, {20, 10, 20, 10}));
    ASSERT_NE(wheels, nullptr);
    Gear("it_wheel1")->SetAngle(1.0f);
    wheels->Check();
    ASSERT_TRUE(wheels->IsDone());
    Trace();

    // Dragged off: out of its slot at the next walk, and the gears after it stand still.
    TGameItem* third = Gear("it_wheel3");
    third->SetPosition(third->GetRect().left + 1, third->GetRect().top);
    Gear("it_wheel1")->SetAngle(2.0f);
    wheels->Check();
    EXPECT_EQ(wheels->GetSlot(3), nullptr);
    EXPECT_FLOAT_EQ(Gear("it_wheel2")->GetAngle(), -4.0f);
    EXPECT_FLOAT_EQ(Gear("it_wheel4")->GetAngle(), -2.0f) << "still the angle of the first walk";

    // Destroyed while slotted: the slot reads empty and the walk stops before it.
    TGameItem* second = Gear("it_wheel2");
    wheels->RemoveChild(second);
    mManager->SafeDestroyWindow(second);
    Frame();
    EXPECT_EQ(Gear("it_wheel2"), nullptr);
    EXPECT_EQ(wheels->GetSlot(2), nullptr);
    wheels->Check();
    wheels->Skip();
    EXPECT_EQ(Trace(), "") << "done already: no second done text";
}

TEST_F(GameWheelsTest, AGearWithoutASizeKeepsItsAngleButItsLinkStillMeshes)
{
    WispTest::TLogCapture log;
    TGameWheels* wheels = MakeWheels(Train({100, 170, 240}, {80, 60, 80}, {20, 0, 20}));
    ASSERT_NE(wheels, nullptr);
    EXPECT_EQ(log.Matching("[TGameWheels::PostChildrenInit] it_wheel2 of winch has no gear size").size(), 1u);
    Gear("it_wheel1")->SetAngle(0.7f);
    Gear("it_wheel2")->SetAngle(0.25f);
    Frame();
    EXPECT_FLOAT_EQ(Gear("it_wheel2")->GetAngle(), 0.25f);
    // Gear 3 turns by 0 / 20 of gear 2: a finite angle.
    EXPECT_TRUE(std::isfinite(Gear("it_wheel3")->GetAngle()));
    EXPECT_FLOAT_EQ(Gear("it_wheel3")->GetAngle(), 0.0f);
    EXPECT_TRUE(wheels->IsDone());
}

TEST_F(GameWheelsTest, NothingIsWalkedWhileTheGameSavesOrLoads)
{
    TGameWheels* wheels = MakeWheels(Train({100, 170}, {80, 60}, {20, 10}));
    ASSERT_NE(wheels, nullptr);
    Gear("it_wheel1")->SetAngle(1.0f);
    for (int state : {1, 2}) {
        mGame->SetSerializeState(state);
        wheels->Check();
        EXPECT_FALSE(wheels->IsDone()) << state;
    }
    mGame->SetSerializeState(0);
    wheels->Check();
    EXPECT_TRUE(wheels->IsDone());
}

TEST_F(GameWheelsTest, SkipSendsTheGearsHomeFadingInThoseThatWereAway)
{
    std::vector<TGear> gears = Train({100, 170, 240}, {80, 60, 80}, {20, 10, 20});
    gears[1].x = 500;
    gears[1].y = 500;
    gears[1].state = itOnlyDrag;
    TGameWheels* wheels = MakeWheels(gears, ", OnSkipGame = \"note('skip text')\"");
    ASSERT_NE(wheels, nullptr);
    Frame();
    ASSERT_FALSE(wheels->IsDone());
    TGameItem* loose = Gear("it_wheel2");
    TGameItem* first = Gear("it_wheel1");

    wheels->Skip();
    EXPECT_TRUE(wheels->IsDone());
    EXPECT_EQ(Trace(), "done") << "the dialog's skip text is not this window's";
    EXPECT_EQ(loose->GetRect(), TRect(140, 170, 200, 230));
    EXPECT_EQ(wheels->GetSlot(2), loose);
    EXPECT_FALSE(loose->HasState(itOnlyDrag));
    EXPECT_FLOAT_EQ(loose->GetAlpha(), 0.0f);
    EXPECT_FLOAT_EQ(first->GetAlpha(), 1.0f) << "a gear at home does not fade";
    for (int i = 0; i < 12; ++i)
        Frame();
    EXPECT_GT(loose->GetAlpha(), 0.0f);
    EXPECT_LT(loose->GetAlpha(), 1.0f);
    for (int i = 0; i < 14; ++i)
        Frame();
    EXPECT_FLOAT_EQ(loose->GetAlpha(), 1.0f);
    wheels->Skip();
    EXPECT_EQ(Trace(), "");
}

TEST_F(GameWheelsTest, TheLooseGearDraggedOntoItsSlotCompletesTheTrain)
{
    std::vector<TGear> gears = Train({100, 170, 240}, {80, 60, 80}, {20, 10, 20});
    gears[1].x = 500;
    gears[1].y = 500;
    gears[1].state = itOnlyDrag;
    TGameWheels* wheels = MakeWheels(gears);
    ASSERT_NE(wheels, nullptr);
    TGameItem* loose = Gear("it_wheel2");
    Gear("it_wheel1")->SetAngle(0.4f);

    // Released beside every slot: it stays, the release sound plays.
    Event(kEventButtonDown, 510, 510, kMouseLeft);
    ASSERT_EQ(mGame->GetCapturedItem(), loose);
    Event(kEventMouseMove, 610, 520);
    Event(kEventLeftButtonUp, 610, 520);
    EXPECT_EQ(Trace(), "end it_wheel2");
    EXPECT_EQ(mGame->GetCapturedItem(), nullptr);
    EXPECT_EQ(loose->GetRect(), TRect(600, 510, 660, 570));
    EXPECT_TRUE(SoundPlayed());
    Frame();
    EXPECT_FALSE(wheels->IsDone());

    // Released over its slot's centre: it snaps onto it and the train turns.
    Event(kEventButtonDown, 610, 520, kMouseLeft);
    Event(kEventMouseMove, 160, 190);
    Event(kEventLeftButtonUp, 160, 190);
    EXPECT_EQ(loose->GetRect(), TRect(140, 170, 200, 230));
    Frame();
    EXPECT_EQ(Trace(), "end it_wheel2, done");
    EXPECT_FLOAT_EQ(loose->GetAngle(), -0.8f);
    EXPECT_FLOAT_EQ(Gear("it_wheel3")->GetAngle(), 0.4f);
    EXPECT_FALSE(loose->HasState(itOnlyDrag));
}

// A winch over the top band of the screen (0, 0, 1024 x 300), as the well's: its loose gear let go
// where the window would clip it (out of the player's sight and reach) goes back to where it was
// taken; one let go wholly inside stays where it was let go.
TEST_F(GameWheelsTest, ALooseGearLetGoOffTheWinchGoesBackToWhereItWasTaken)
{
    struct Case {
        const char* what;
        TPoint release;
        TRect rest;
    };
    // Taken at (530, 130) on the screen, its top left 30 pixels up and left of the pointer.
    const Case cases[] = {
        {"wholly below the winch", {530, 500}, TRect(500, 100, 560, 160)},
        {"across its bottom edge", {300, 290}, TRect(500, 100, 560, 160)},
        {"wholly inside", {800, 200}, TRect(770, 170, 830, 230)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<TGear> gears = Train({100, 170, 240}, {80, 60, 80}, {20, 10, 20});
        gears[1].x = 500;
        gears[1].y = 100;
        gears[1].state = itOnlyDrag;
        TGameWheels* wheels = MakeWheels(gears);
        ASSERT_NE(wheels, nullptr);
        wheels->SetSize(1024, 300);
        TGameItem* loose = Gear("it_wheel2");
        Event(kEventButtonDown, 530, 130, kMouseLeft);
        ASSERT_EQ(mGame->GetCapturedItem(), loose);
        Event(kEventMouseMove, c.release.x, c.release.y);
        Event(kEventLeftButtonUp, c.release.x, c.release.y);
        EXPECT_EQ(loose->GetRect(), c.rest);
        EXPECT_TRUE(loose->HasState(itOnlyDrag));
        EXPECT_EQ(mGame->GetCapturedItem(), nullptr);
        EXPECT_EQ(Trace(), "end it_wheel2");
        mGame->RemoveChild(wheels);
        mManager->SafeDestroyWindow(wheels);
        Frame();
    }
}

TEST_F(GameWheelsTest, APressOffersTheCarriedItemAndNamesTheWindowQuoted)
{
    TGameWheels* wheels = MakeWheels(Train({100}, {80}, {20}));
    ASSERT_NE(wheels, nullptr);
    wheels->SetName("o'clock winch");
    Event(kEventButtonDown, 700, 700, kMouseLeft);
    Event(kEventLeftButtonUp, 700, 700);
    EXPECT_EQ(Trace(), "click o'clock winch");
    mGame->SetCapturedItem(Gear("it_wheel1"));
    Event(kEventButtonDown, 700, 700, kMouseLeft);
    EXPECT_EQ(Trace(), "use o'clock winch+it_wheel1, click o'clock winch");
    mGame->SetCapturedItem(nullptr);
}

// The game's bridge: a solved or skipped wheels puzzle answers done, by name.
TEST_F(GameWheelsTest, SkipGameAndIsMiniGameDoneReachTheWheelsByName)
{
    std::vector<TGear> gears = Train({100, 170, 240}, {80, 60, 80}, {20, 10, 20});
    gears[1].x = 500;
    gears[1].y = 500;
    gears[1].state = itOnlyDrag;
    TGameWheels* wheels = MakeWheels(gears);
    ASSERT_NE(wheels, nullptr);
    Frame();
    EXPECT_EQ(Eval("return IsMiniGameDone('winch')"), "false");
    ASSERT_EQ(Eval("SkipGame('winch')"), "");
    EXPECT_TRUE(wheels->IsDone());
    EXPECT_EQ(Eval("return IsMiniGameDone('winch')"), "true");
    EXPECT_EQ(Trace(), "done");
    ASSERT_EQ(Eval("SkipGame('winch')"), "");
    EXPECT_EQ(Trace(), "");
}

} // namespace
