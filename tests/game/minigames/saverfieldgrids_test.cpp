// The physics field and the grids in either program: the saver's field steps on a timer of its
// own, runs no pre-update callback and has no debug-draw methods; grid alphas are clamped bytes
// whose floats the saver keeps, cell colours come from bytes, and a fill pass counts a node by
// the unclamped alpha in the saver. A loaded record starts either program's field clock again.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include <box2d/b2_body.h>

#include "core/foundation/tflavour.h"
#include "game/app/gamemain.h"
#include "game/base/tbuffer.h"
#include "game/base/tgametimer.h"
#include "game/core/tgame.h"
#include "game/minigames/box2dlua.h"
#include "game/minigames/tcellgrid.h"
#include "game/minigames/tfillablegrid.h"
#include "game/minigames/tnodegrid.h"
#include "game/minigames/tphysicsfield.h"
#include "tests/support/flavoursupport.h"
#include "tests/support/meshsupport.h"

using namespace LF50;

namespace {

constexpr const char* kFallingBall = "world = { bodies = { {name = 'ball', type = 2, shapes = { {type = 0, radius = 10} }} } }";

class FieldGridFlavourTest : public WispTest::TMeshTest, public WispTest::TFlavourParam {
protected:
    FieldGridFlavourTest() : mFlavour(GetParam()) { }

    void SetUp() override
    {
        WispTest::TMeshTest::SetUp();
        mGame = MakeGame();
        ASSERT_NE(mGame, nullptr);
        RegisterBox2dLua();
    }
    void TearDown() override
    {
        WispTest::TMeshTest::TearDown();
        ShutdownGameSingletons();
    }
    bool IsSaver() const { return GetParam()->IsScreenSaver(); }
    TPhysicsField* Field(const std::string& fields)
    {
        return Make<TPhysicsField>("{ name = 'field', " + fields + " }", mGame);
    }
    // The clock the field steps by in this program.
    TGameTimer* ClockOf(TPhysicsField& field) const
    {
        return IsSaver() ? field.GetFieldTimer() : field.GetOwnTimer();
    }
    // Falling speed in sixtieths: each step adds 10 m/s² x 1/60 s.
    static float Steps(TPhysicsField& field) { return field.FindBody("ball")->GetLinearVelocity().y * 6.0f; }

    WispTest::TFlavourScope mFlavour;
    TGame* mGame = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Flavours, FieldGridFlavourTest,
                         ::testing::Values(&TFlavour::Game(), &TFlavour::ScreenSaver()), WispTest::FlavourParamName);

TEST_P(FieldGridFlavourTest, TheFieldStepsByItsClockAndRunsThePreUpdateCallbackOnlyInTheGame)
{
    EXPECT_EQ(Eval("calls = {}"), "");
    TPhysicsField* field = Field(std::string("preUpdateCallback = function() calls[#calls + 1] = 'pre' end, "
                                             "postUpdateCallback = function() calls[#calls + 1] = 'post' end, ") +
                                 kFallingBall);
    TGameTimer* clock = ClockOf(*field);
    ASSERT_NE(clock, nullptr);
    // The saver's base has no own clock: the field's timer is its own.
    EXPECT_EQ(field->GetOwnTimer() == nullptr, IsSaver());
    EXPECT_EQ(field->GetFieldTimer() != nullptr, IsSaver());
    clock->Restart();
    mGame->SetFrameDelta(5.0f);
    mClock.Advance(50);
    EXPECT_TRUE(field->Animate());
    EXPECT_NEAR(Steps(*field), 2.0f, 1e-4f);
    EXPECT_EQ(Eval("return table.concat(calls, ' ')"), IsSaver() ? "post" : "pre post");

    // Suspended, the clock reports nothing; resumed, it starts again from the resume.
    field->SetAnimationSuspended(true);
    mClock.Advance(100);
    EXPECT_TRUE(field->Animate());
    EXPECT_NEAR(Steps(*field), 2.0f, 1e-4f);
    field->SetAnimationSuspended(false);
    mClock.Advance(50);
    EXPECT_TRUE(field->Animate());
    EXPECT_NEAR(Steps(*field), 5.0f, 1e-4f);
}

TEST_P(FieldGridFlavourTest, ALoadedRecordStartsTheFieldsClockAgain)
{
    TPhysicsField* field = Field(kFallingBall);
    TGameTimer* clock = ClockOf(*field);
    ASSERT_NE(clock, nullptr);
    clock->Restart();
    TBuffer record;
    field->Serialize(record);
    // The second before the load (the load itself, the scene being made) is not stepped: the
    // ball falls only for the 50 ms after it.
    mClock.Advance(1000);
    record.SetPosition(0);
    ASSERT_TRUE(field->Deserialize(record));
    mClock.Advance(50);
    EXPECT_TRUE(field->Animate());
    EXPECT_NEAR(Steps(*field), 2.0f, 1e-4f);
}

TEST_P(FieldGridFlavourTest, TheDebugDrawMethodsExistOnlyInTheGame)
{
    TPhysicsField* field = Field(kFallingBall);
    const std::string toggled = Eval("box2d.world.field:ToggleDebugDraw()");
    const std::string shown = Eval("box2d.world.field:ShowDebugDraw(false)");
    if (IsSaver()) {
        EXPECT_NE(toggled.find("ToggleDebugDraw"), std::string::npos) << toggled;
        EXPECT_NE(shown.find("ShowDebugDraw"), std::string::npos) << shown;
        EXPECT_FALSE(field->IsDebugDraw());
    } else {
        EXPECT_EQ(toggled, "");
        EXPECT_EQ(shown, "");
    }
    // The rest of the table is there in both.
    EXPECT_EQ(Eval("local f = box2d.world.field f:SetAllowSleeping(false) assert(f:GetAllowSleeping() == false) "
                   "f:WakeAllBodies() assert(f:GetGravity().y == 10)"),
              "");
}

TEST_P(FieldGridFlavourTest, AlphasAreClampedBytesAndTheSaverKeepsTheirFloats)
{
    auto* nodes = Make<TNodeGrid>("{ name = 'nodes', w = 100, h = 100, rows = 1, columns = 1 }");
    auto* cells = Make<TCellGrid>("{ name = 'cells', w = 100, h = 100, rows = 1, columns = 1 }", mGame);
    const struct {
        float alpha;
        uint8_t byte;
    } cases[] = {
        {1.5f, 255}, {0.5f, 127}, {-0.5f, 0}, {std::numeric_limits<float>::quiet_NaN(), 0}, {0.2f, 51},
    };
    for (const auto& c : cases) {
        nodes->SetNodeAlpha(1, c.alpha);
        cells->SetCellAlpha(0, c.alpha);
        const TNodeGrid::Node& node = nodes->GetNodes()[1];
        const TCellGrid::Cell& cell = cells->GetCells()[0];
        EXPECT_EQ(node.mColor.GetAlpha(), c.byte) << c.alpha;
        EXPECT_EQ(cell.mColor.GetAlpha(), c.byte) << c.alpha;
        EXPECT_EQ(node.mFloatColor.a, c.byte / 255.0f) << c.alpha;
        EXPECT_EQ(cell.mFloatColor.a, c.byte / 255.0f) << c.alpha;
        for (uint32_t vertex : node.mVertices)
            EXPECT_EQ(nodes->GetVertices()[vertex].color.GetAlpha(), c.byte) << c.alpha;
        for (uint32_t vertex : cell.mVertices)
            EXPECT_EQ(cells->GetVertices()[vertex].color.GetAlpha(), c.byte) << c.alpha;
    }

    // Red from the game's 0..1 arguments: 1.0 in the cell's colour, 255 in each vertex, alpha kept.
    EXPECT_EQ(Eval("CellGrid_SetCellColorRGB('cells', 0, 0, 1, 0, 0)"), "");
    const TCellGrid::Cell& cell = cells->GetCells()[0];
    EXPECT_EQ(cell.mFloatColor, TColor(1, 0, 0, 51 / 255.0f));
    for (uint32_t vertex : cell.mVertices)
        EXPECT_EQ(cells->GetVertices()[vertex].color.GetValue(), 0x33FF0000u);
    // A reset takes the default alpha into the base and the cell back to it.
    EXPECT_EQ(Eval("CellGrid_Reset('cells')"), "");
    EXPECT_EQ(cells->GetCells()[0].mColor.GetValue(), 0xFFFFFFFFu);
    EXPECT_EQ(cells->GetCells()[0].mFloatColor, TColor(1, 1, 1, 1));
}

// A negative threshold shows the rule: the game compares the lowered alpha (stopped at 0), the
// saver the alpha less the step.
TEST_P(FieldGridFlavourTest, AFillPassCountsByTheUnclampedAlphaOnlyInTheSaver)
{
    AddFlatImage("opaque.png", 20, 20, 0xFFFFFFFFu);
    auto* grid = Make<TFillableGrid>(
        "{ name = 'fill', image = 'opaque.png', w = 20, h = 20, rows = 1, columns = 1, alphaThreshold = -0.05 }");
    ASSERT_EQ(grid->GetWeights().size(), 4u);
    ASSERT_FLOAT_EQ(grid->GetWeights()[0], 1.0f);
    grid->SetNodeAlpha(0, 0.05f);
    EXPECT_TRUE(grid->PaintNode(0, 0, 0.1f));
    EXPECT_EQ(grid->GetNodes()[0].mColor.GetAlpha(), 0u);
    EXPECT_EQ(grid->GetFilledCount(), IsSaver() ? 1 : 0);
}

} // namespace
