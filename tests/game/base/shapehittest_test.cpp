// Exact click areas made of Box2D shapes: reading the "shapes" table, the point test and the
// developer outlines.
#include <gtest/gtest.h>

#include <lua.hpp>

#include "core/gui/twindowstyle.h"
#include "core/render/tdx9view.h"
#include "core/script/tluatable.h"
#include "game/base/draw2d.h"
#include "game/base/tshapehittestentity.h"
#include "tests/support/logsupport.h"
#include "tests/support/rendersupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

class ShapeHitTestTest : public ::testing::Test {
protected:
    void TearDown() override { lua_close(L); }

    // The value of a Lua expression as a table handle.
    std::unique_ptr<TLuaTable> Table(const std::string& expression)
    {
        EXPECT_EQ(luaL_dostring(L, ("return " + expression).c_str()), 0) << lua_tostring(L, -1);
        return std::make_unique<TLuaTable>(L);
    }

    lua_State* L = luaL_newstate();
};

TEST_F(ShapeHitTestTest, PointsHitTheCirclesAndPolygonsOfTheList)
{
    struct TProbe {
        float x;
        float y;
        bool hit;
    };
    struct TCase {
        const char* mShapes;
        std::vector<TProbe> mProbes;
    };
    const TCase cases[] = {
        {"{{type = 0, radius = 10, center = {x = 50, y = 50}}}",
         {{55, 50, true}, {61, 50, false}, {60, 50, true}, {50, 39, false}}},
        // Half sizes, turned by 90 degrees: 20 wide and 40 high around (30, 30).
        {"{{type = 2, hx = 20, hy = 10, center = {x = 30, y = 30}, angle = 90}}",
         {{39, 30, true}, {41, 30, false}, {30, 49, true}, {30, 51, false}}},
        {"{{type = 2, {x = 0, y = 0}, {x = 100, y = 0}, {x = 0, y = 100}}}",
         {{10, 10, true}, {49, 49, true}, {60, 60, false}, {-1, 10, false}}},
        // The second shape answers where the first does not.
        {"{{type = 0, radius = 5}, {type = 0, radius = 5, center = {x = 100, y = 0}}}",
         {{0, 4, true}, {100, 4, true}, {50, 0, false}}},
        // Edges and chains contain no point, not even their own.
        {"{{type = 1, {x = 0, y = 0}, {x = 100, y = 0}}, {type = 3, {x = 0, y = 0}, {x = 50, y = 50}, "
         "{x = 100, y = 0}}, {type = 3, loop = true, {x = 0, y = 0}, {x = 100, y = 0}, {x = 0, y = 100}}}",
         {{50, 0, false}, {0, 0, false}, {25, 25, false}, {10, 10, false}}},
        // Elements that are not tables are skipped; the ones after them still count.
        {"{5, 'circle', {type = 0, radius = 10}}", {{0, 0, true}}},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.mShapes);
        TShapeHitTestEntity entity;
        entity.SetShapes(Table(test.mShapes).get(), "item");
        for (const TProbe& p : test.mProbes)
            EXPECT_EQ(entity.HitTest(p.x, p.y), p.hit) << "at " << p.x << ", " << p.y;
    }
}

TEST_F(ShapeHitTestTest, EmptyAndMissingListsAnswerFalse)
{
    TShapeHitTestEntity entity;
    EXPECT_EQ(entity.GetShapes(), nullptr);
    EXPECT_FALSE(entity.HitTest(0.0f, 0.0f));

    entity.SetShapes(Table("{}").get(), "item");
    ASSERT_NE(entity.GetShapes(), nullptr);
    EXPECT_TRUE(entity.GetShapes()->empty());
    EXPECT_FALSE(entity.HasShapes());
    EXPECT_FALSE(entity.HitTest(TPoint(0, 0)));

    entity.SetShapes(Table("{{type = 0, radius = 3}}").get(), "item");
    EXPECT_TRUE(entity.HitTest(TVec2(1.0f, 1.0f)));
    entity.SetShapes(nullptr, "item");
    EXPECT_EQ(entity.GetShapes(), nullptr);
}

TEST_F(ShapeHitTestTest, ReadShapesTakesTheDescriptionsTag)
{
    TShapeHitTestEntity entity;
    entity.SetShapes(Table("{{type = 0, radius = 3}}").get(), "item");
    // Without the tag the old list goes and none replaces it.
    std::unique_ptr<TLuaTable> bare = Table("{name = 'lamp'}");
    entity.ReadShapes(TWindowStyle(bare.get()), "lamp");
    EXPECT_EQ(entity.GetShapes(), nullptr);

    std::unique_ptr<TLuaTable> described = Table("{name = 'lamp', shapes = {{type = 0, radius = 3}}}");
    entity.ReadShapes(TWindowStyle(described.get()), "lamp");
    ASSERT_NE(entity.GetShapes(), nullptr);
    EXPECT_EQ(entity.GetShapes()->size(), 1u);
}

// Tables Box2D would assert on (or quietly turn into another shape) make no shape and one log
// line naming the window.
TEST_F(ShapeHitTestTest, TablesBox2DWouldRefuseMakeNoShape)
{
    const char* cases[] = {
        "{type = 2, {x = 0, y = 0}, {x = 100, y = 0}}",
        // Three slots, two counted: not a two-point polygon.
        "{type = 2, {x = 0, y = 0}, 'corner', {x = 0, y = 100}}",
        "{type = 2, {x = 0, y = 0}, {x = 50, y = 0}, {x = 100, y = 0}}",
        // Welded into two points.
        "{type = 2, {x = 0, y = 0}, {x = 100, y = 0}, {x = 100.001, y = 0}}",
        "{type = 2, {x=0,y=0}, {x=10,y=0}, {x=20,y=1}, {x=30,y=3}, {x=40,y=6}, {x=50,y=10}, {x=60,y=15}, "
        "{x=70,y=21}, {x=0,y=50}}",
        "{type = 2, {x = 0, y = 0}, {x = 1e-4, y = 0}, {x = 0, y = 1e-4}}",
        // Three points apart, but with less area than Box2D takes.
        "{type = 2, {x = 0, y = 0}, {x = 0.01, y = 0}, {x = 0.02, y = 0.00001}}",
        "{type = 2, {x = 0, y = 0}, {x = 0/0, y = 0}, {x = 0, y = 100}}",
        "{type = 2, hx = 0, hy = 10}",
        "{type = 2, hx = -5, hy = -5}",
        "{type = 2, hx = 1e300, hy = 10}",
        "{type = 3, {x = 0, y = 0}}",
        "{type = 3, {x = 0, y = 0}, {x = 0.001, y = 0}, {x = 50, y = 0}}",
        "{type = 3, loop = true, {x = 0, y = 0}, {x = 100, y = 0}}",
        // The closing edge of a loop counts too.
        "{type = 3, loop = true, {x = 0, y = 0}, {x = 100, y = 0}, {x = 0, y = 100}, {x = 0, y = 0}}",
        "{type = 3, {x = 0, y = 0}, {x = 100, y = 0}, next = {x = 1/0, y = 0}}",
        "{type = 0, radius = 1/0}",
        "{type = 1, {x = 0, y = 0}, {x = -1/0, y = 0}}",
    };
    for (const char* shape : cases) {
        SCOPED_TRACE(shape);
        TLogCapture log;
        TShapeHitTestEntity entity;
        entity.SetShapes(Table(std::string("{") + shape + "}").get(), "lantern");
        ASSERT_NE(entity.GetShapes(), nullptr);
        EXPECT_TRUE(entity.GetShapes()->empty());
        const std::vector<std::string> lines = log.Lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("[ReadB2ShapeDef] Window \"lantern\""), std::string::npos) << lines[0];
    }
}

TEST_F(ShapeHitTestTest, UnknownTypesAreSkippedSilently)
{
    TLogCapture log;
    TShapeHitTestEntity entity;
    entity.SetShapes(Table("{{type = 4}, {type = -1}, {type = 'box'}, {type = 0, radius = 2}}").get(), "item");
    // A type that is not a number reads as 0, a circle.
    EXPECT_EQ(entity.GetShapes()->size(), 2u);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(ShapeHitTestTest, DrawShapesOutlinesCirclesAndPolygonsInGreen)
{
    TRenderHarness harness(64, 48);
    TShapeHitTestEntity entity;
    entity.SetShapes(Table("{{type = 0, radius = 8, center = {x = 16.5, y = 16.5}}, "
                           "{type = 2, {x = 30.5, y = 4.5}, {x = 60.5, y = 4.5}, {x = 60.5, y = 30.5}, "
                           "{x = 30.5, y = 30.5}}, {type = 1, {x = 0.5, y = 40.5}, {x = 60.5, y = 40.5}}}")
                         .get(),
                     "item");
    TDx9View::Instance()->BeginFrame();
    ASSERT_TRUE(harness.Renderer().BeginDraw());
    entity.DrawShapes();
    EXPECT_FALSE(harness.Renderer().Is2d());
    harness.Renderer().EndDraw();
    const std::vector<uint32_t> pixels = harness.ReadTarget();
    const auto at = [&](int x, int y) { return pixels.at(static_cast<size_t>(y) * 64 + x); };
    constexpr uint32_t kGreen = 0xFF00FF00u;
    EXPECT_EQ(at(24, 16), kGreen);
    EXPECT_NE(at(16, 16), kGreen);
    EXPECT_EQ(at(45, 4), kGreen);
    // The outline is closed: the edge from the last corner back to the first.
    EXPECT_EQ(at(30, 20), kGreen);
    EXPECT_NE(at(45, 20), kGreen);
    EXPECT_NE(at(30, 40), kGreen);
    ShutdownDraw2D();
}

} // namespace
