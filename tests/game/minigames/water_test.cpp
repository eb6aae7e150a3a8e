// The water window: its grid, the ripple and ring waves stepped on a hand-set frame delta, and
// the sources that clicks and WaterAddWave drop.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/core/tgame.h"
#include "game/minigames/twater.h"
#include "tests/support/logsupport.h"
#include "tests/support/meshsupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Builds TWater windows from script tables and checks their vertex grid, wave sources and drawn
// pixels against worked numbers. SetUp makes the game and one flat picture, and the tests then
// create their windows by name. Step sets the game's frame delta before it calls Animate, so the
// waves advance by exactly the seconds a test passes in. Sources come from AddSource, a click or a
// script call; the next Step ages them and moves the vertices, which are compared with the
// untouched base positions.
class WaterTest : public TMeshTest {
protected:
    void SetUp() override
    {
        TMeshTest::SetUp();
        mGame = MakeGame();
        ASSERT_NE(mGame, nullptr);
        // The size fits the default grid: ten vertices leave nine gaps, so 180 x 90 gives steps of
        // 20 x 10. VertexAt depends on these steps and on rows of ten; (560, 300) is row 5, column
        // 6, index 56.
        AddFlatImage("well.png", 180, 90, 0xFF3060A0u);
    }
    // One animation step with the game's frame delta set to seconds.
    void Step(TWater& water, float seconds)
    {
        mGame->SetFrameDelta(seconds);
        EXPECT_TRUE(water.Animate());
    }
    // The vertex at base position (x, y) of a grid at (440, 250) with 20 x 10 steps.
    static int32_t VertexAt(int x, int y) { return (y - 250) / 10 * 10 + (x - 440) / 20; }

    TGame* mGame = nullptr;
};

TEST_F(WaterTest, TheGridHasTenToTwoHundredFiftySixVerticesEachWay)
{
    // across and down are the counts after the limits are applied. A grid has (across - 1) * (down
    // - 1) cells of two triangles: 10 x 10 gives 81 cells, 162 triangles and 486 indices; 256 x 12
    // gives 255 * 11 * 2 = 5610 triangles and 16830 indices.
    struct Case {
        const char* keys;
        int32_t across, down, vertices, indices, triangles;
        // Null where the row makes no claim about the log.
        const char* logged;
    };
    const Case cases[] = {
        {"", 10, 10, 100, 486, 162, nullptr},
        {"horzVCount = 4, vertVCount = -1", 10, 10, 100, 486, 162, nullptr},
        {"horzVCount = 300, vertVCount = 12", 256, 12, 3072, 16830, 5610, "\"horzVCount\" 300 cut to 256"},
    };
    for (const Case& c : cases) {
        // Opened before the window is made, because the cut is reported during creation.
        TLogCapture log;
        auto* water =
            Make<TWater>(std::string("{ name = 'pond', image = 'well.png', x = 440, y = 250, ") + c.keys + " }");
        EXPECT_EQ(water->GetHorizontalCount(), c.across) << c.keys;
        EXPECT_EQ(water->GetVerticalCount(), c.down) << c.keys;
        EXPECT_EQ(water->GetVertexCount(), c.vertices) << c.keys;
        EXPECT_EQ(water->GetIndexCount(), c.indices) << c.keys;
        EXPECT_EQ(water->GetTriangleCount(), c.triangles) << c.keys;
        EXPECT_EQ(water->GetRect(), TRect(0, 0, 1024, 768)) << c.keys;
        if (c.logged != nullptr) {
            EXPECT_EQ(log.Matching(c.logged).size(), 1u) << c.keys;
        }
        // The last cell's triangles.
        const int32_t last = (c.down - 1) * c.across - 2;
        // For 10 x 10, last is 9 * 10 - 2 = 88, the left-up vertex of the cell in row 8, column 8.
        // The checked indices are then 88, 98 below it and 99, the grid's final vertex.
        const uint16_t* tail = water->GetIndices() + c.indices - 6;
        EXPECT_EQ(tail[0], last) << c.keys;
        EXPECT_EQ(tail[2], last + c.across) << c.keys;
        EXPECT_EQ(tail[5], last + c.across + 1) << c.keys;
        mScreen->DeleteChildren();
    }
    auto* water = Make<TWater>("{ name = 'pond', image = 'well.png', x = 440, y = 250 }");
    // Vertex 99 is the far corner: 440 + 180 = 620 and 250 + 90 = 340, with the texture
    // coordinates reaching exactly 1.
    const TVertex2d& corner = water->GetVertices()[99];
    EXPECT_FLOAT_EQ(corner.x, 620.0f);
    EXPECT_FLOAT_EQ(corner.y, 340.0f);
    EXPECT_FLOAT_EQ(corner.u, 1.0f);
    EXPECT_FLOAT_EQ(corner.v, 1.0f);
    // Without a picture the set-up stops: no grid and no sources from clicks.
    auto* dry = Make<TWater>("{ name = 'dry', waves = true, enabled = true }");
    EXPECT_EQ(dry->GetVertexCount(), 0);
    EXPECT_FALSE(dry->OnMouseDown(TPoint(10, 10)));
    EXPECT_EQ(dry->GetSourceCount(), 0);
    EXPECT_TRUE(dry->Animate());
}

TEST_F(WaterTest, ARingFrontReachesThirtyFourUnitsAfterASecond)
{
    // The second round passes a zero length and a negative radius and expects the same numbers, so
    // such values must act like absent keys.
    for (const char* lengths : {"", "waveLenght = 0, waveDecayRadius = -5, "}) {
        auto* water = Make<TWater>(std::string("{ name = 'pond', image = 'well.png', x = 440, y = 250, ") + lengths +
                                   "rippleActive = false }");
        ASSERT_TRUE(water->AddSource(500, 300));
        Step(*water, 1.0f);
        // A source starts at 0.01 and gains 0.1 a second.
        EXPECT_NEAR(water->GetSource(0).mValue, 0.11f, 1e-6) << lengths;
        // Horizontal distances count half: (560, 300) is 30 away, (500, 340) 40.
        const float moved = water->GetVertices()[VertexAt(560, 300)].y - 300.0f;
        // The strength left is 1 - 0.11 = 0.89 of an amplitude of 10. The phase is 11 - 12.566 =
        // -1.566, whose sine is almost -1, so with the factor 0.5 the vertex moves by about -4.45.
        EXPECT_NEAR(moved, 0.89f * 10.0f * std::sin(11.0f - 30.0f * 6.283f / 15.0f) * 0.5f, 1e-3) << lengths;
        // At 40 units the front has not arrived, so the comparison is exact: the vertex must not
        // have moved at all.
        EXPECT_EQ(water->GetVertices()[VertexAt(500, 340)].y, 340.0f) << lengths;
        EXPECT_EQ(water->GetVertices()[VertexAt(560, 300)].x, 560.0f) << lengths;
        for (int32_t i = 0; i < water->GetVertexCount(); ++i)
            EXPECT_LE(std::fabs(water->GetVertices()[i].y - water->GetBasePositions()[i].y), 10.0f) << i;
        mScreen->DeleteChildren();
    }
}

TEST_F(WaterTest, ASourceGoesOnTheFirstStepAtOneAndTheLastTakesItsPlace)
{
    auto* water = Make<TWater>("{ name = 'pond', image = 'well.png', x = 440, y = 250 }");
    ASSERT_TRUE(water->AddSource(500, 300));
    // Nine seconds take the value from 0.01 to 0.91, one step short of its end.
    Step(*water, 9.0f);
    ASSERT_EQ(water->GetSourceCount(), 1);
    EXPECT_NEAR(water->GetSource(0).mValue, 0.91f, 1e-5);
    ASSERT_TRUE(water->AddSource(400, 200));
    ASSERT_TRUE(water->AddSource(450, 260));
    // The first source reaches 1.01 and goes; 450, the last in the list, moves into slot 0 ahead
    // of 400. Its value of 0.11 below shows that the moved source is still advanced in this step,
    // and just once.
    Step(*water, 1.0f);
    ASSERT_EQ(water->GetSourceCount(), 2);
    EXPECT_EQ(water->GetSource(0).mX, 450);
    EXPECT_EQ(water->GetSource(1).mX, 400);
    EXPECT_NEAR(water->GetSource(0).mValue, 0.11f, 1e-6);
}

TEST_F(WaterTest, TheRippleMovesVerticesOnlySidewaysWithoutAmplitudeY)
{
    auto* water = Make<TWater>("{ name = 'pond', image = 'well.png', x = 440, y = 250, amplitudeX = 3, "
                               "phaseShiftX = 0.5, alpha = 0.5 }");
    Step(*water, 0.1f);
    EXPECT_FLOAT_EQ(water->GetPhase(), 0.5f);
    int sideways = 0;
    for (int32_t i = 0; i < water->GetVertexCount(); ++i) {
        const TVertex2d& v = water->GetVertices()[i];
        EXPECT_EQ(v.y, water->GetBasePositions()[i].y) << i;
        // i / 10 is the row and i % 10 the column. Each column adds the given shift of 0.5, each
        // row 0.01; vertex 37 has phase 0.5 + 0.03 + 3.5 = 4.03.
        const float expected = 3.0f * std::sin(0.5f + (i / 10) * 0.01f + (i % 10) * 0.5f);
        EXPECT_NEAR(v.x - water->GetBasePositions()[i].x, expected, 1e-4) << i;
        sideways += v.x != water->GetBasePositions()[i].x ? 1 : 0;
        // Alpha 0.5 becomes 0x7F, since 127.5 is cut and not rounded up.
        EXPECT_EQ(v.color.GetValue(), 0x7FFFFFFFu) << i;
    }
    // Guards against an empty grid, which would pass the loop without checking anything.
    EXPECT_GT(sideways, 50);

    // Under a hidden parent nothing moves on.
    TWindow* parent = TGuiTest::Make("hidden", TRect(0, 0, 1024, 768));
    parent->ModifyFlags(TWindow::kFlagVisible, false);
    auto* hidden = Make<TWater>("{ name = 'hidden pond', image = 'well.png' }", parent);
    Step(*hidden, 0.1f);
    EXPECT_EQ(hidden->GetPhase(), 0.0f);
}

TEST_F(WaterTest, ClicksAndStonesAddSourcesButNeverTakeTheClick)
{
    struct Case {
        const char* keys;
        TPoint click;
        int32_t sources;
    };
    // The area includes its left and top edges and excludes the right and bottom ones: 100 is
    // inside, while 99 and 100 + 50 = 150 are outside. Without area keys a click at (10, 10)
    // counts.
    const Case cases[] = {
        {"waves = true", {10, 10}, 1},
        {"waves = true, waveX = 100, waveY = 100, waveW = 50, waveH = 50", {100, 100}, 1},
        {"waves = true, waveX = 100, waveY = 100, waveW = 50, waveH = 50", {99, 120}, 0},
        {"waves = true, waveX = 100, waveY = 100, waveW = 50, waveH = 50", {150, 120}, 0},
        {"waves = true, waveX = 100, waveY = 100, waveW = 50, waveH = 50", {120, 150}, 0},
        {"waves = false", {10, 10}, 0},
    };
    for (const Case& c : cases) {
        auto* water =
            Make<TWater>(std::string("{ name = 'pond', image = 'well.png', enabled = true, ") + c.keys + " }");
        EXPECT_FALSE(water->OnMouseDown(c.click)) << c.keys;
        // Moving over the same point must not drop a second source, so the count below still comes
        // from the click alone.
        EXPECT_FALSE(water->OnMouseMove(c.click)) << c.keys;
        EXPECT_EQ(water->GetSourceCount(), c.sources) << c.keys;
        if (c.sources == 1) {
            EXPECT_EQ(water->GetSource(0).mX, c.click.x);
            EXPECT_FLOAT_EQ(water->GetSource(0).mValue, 0.01f);
        }
        mScreen->DeleteChildren();
    }
    // A script's stone ignores the area and the flag; a 21st is dropped.
    auto* water = Make<TWater>("{ name = 'pond', image = 'well.png' }");
    EXPECT_FALSE(water->HasFlags(TWindow::kFlagEnabled));
    // x = 2000 lies beyond the 1024 wide window and is kept; 6.9 is cut to 6.
    EXPECT_EQ(Eval("WaterAddWave('pond', 2000, 6.9)"), "");
    ASSERT_EQ(water->GetSourceCount(), 1);
    EXPECT_EQ(water->GetSource(0).mX, 2000);
    EXPECT_EQ(water->GetSource(0).mY, 6);
    // None of these three calls adds a source or disturbs the one already there.
    EXPECT_EQ(Eval("WaterAddWave('board', 1, 1) WaterAddWave('nothing', 1, 1) WaterAddWave()"), "");
    EXPECT_EQ(water->GetSourceCount(), 1);
    // One place is already taken, so of the 25 stones the first 19 fit and the rest are dropped
    // without stopping the loop.
    EXPECT_EQ(Eval("for i = 1, 25 do WaterAddWave('pond', i, i) end"), "");
    EXPECT_EQ(water->GetSourceCount(), TWater::kMaxSources);
    EXPECT_FALSE(water->AddSource(1, 1));
}

TEST_F(WaterTest, TheFirstDrawShowsThePictureAtTheWindowsAlpha)
{
    // With the ripple off the vertices stay at their base positions, so the picture's edges fall
    // on exact columns.
    auto* water = Make<TWater>("{ name = 'pond', image = 'well.png', x = 440, y = 250, rippleActive = false, "
                               "alpha = 0.5 }");
    std::vector<uint32_t> pixels = Render(*water);
    ASSERT_EQ(pixels.size(), 1024u * 768u);
    const auto at = [&pixels](int x, int y) { return pixels[static_cast<size_t>(y) * 1024 + x]; };
    // Half of 0x3060A0 over black, within a step of rounding.
    const uint32_t shown = at(500, 300);
    EXPECT_NEAR(static_cast<int>((shown >> 16) & 0xFF), 0x18, 1);
    EXPECT_NEAR(static_cast<int>((shown >> 8) & 0xFF), 0x30, 1);
    EXPECT_NEAR(static_cast<int>(shown & 0xFF), 0x50, 1);
    // Columns 439 and 620 are the nearest ones outside: the picture covers 440 to 619.
    EXPECT_EQ(at(439, 300), 0xFF000000u);
    EXPECT_EQ(at(620, 300), 0xFF000000u);
    EXPECT_EQ(water->GetVertices()[0].color.GetValue(), 0x7FFFFFFFu);
}

} // namespace
