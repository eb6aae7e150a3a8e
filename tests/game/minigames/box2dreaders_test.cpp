// Box2D shapes read from Lua tables at a scale.
#include <gtest/gtest.h>

#include <numbers>

#include <box2d/b2_chain_shape.h>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_edge_shape.h>
#include <box2d/b2_polygon_shape.h>
#include <lua.hpp>

#include "core/script/tluatable.h"
#include "game/minigames/box2dreaders.h"

using namespace LF50;

namespace {

// Each test writes a shape as a Lua table, has `ReadB2ShapeDef` turn it into a Box2D shape at a
// given factor, and compares the resulting fields with numbers worked out by hand. `Read` makes
// the shape, `As` checks its kind and gives typed access, and `ExpectPoints` compares its
// vertices. The Lua state is opened with the fixture and closed in `TearDown`, so no globals or
// stack entries pass from one test to the next.
class Box2DReadersTest : public ::testing::Test {
protected:
    void TearDown() override { lua_close(L); }

    std::unique_ptr<b2Shape> Read(const std::string& table, float factor)
    {
        // The chunk leaves its table on top of the stack for the handle built from `L`; if it
        // fails, the error text lies there instead, and that is what gets printed.
        EXPECT_EQ(luaL_dostring(L, ("return " + table).c_str()), 0) << lua_tostring(L, -1);
        const TLuaTable handle(L);
        return ReadB2ShapeDef(handle, factor, "test");
    }
    // The cast itself checks nothing, so the type is compared first. The reference points into the
    // caller's shape, which must therefore outlive it.
    template <class T>
    const T& As(const std::unique_ptr<b2Shape>& shape, b2Shape::Type type)
    {
        EXPECT_NE(shape, nullptr);
        EXPECT_EQ(shape->GetType(), type);
        return static_cast<const T&>(*shape);
    }

    lua_State* L = luaL_newstate();
};

// The length comes from `expected` alone, so `actual` must hold at least that many points; callers
// with a vertex array assert its count first.
void ExpectPoints(const b2Vec2* actual, const std::vector<b2Vec2>& expected)
{
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[i].x, expected[i].x, 1e-5f) << "point " << i;
        EXPECT_NEAR(actual[i].y, expected[i].y, 1e-5f) << "point " << i;
    }
}

TEST_F(Box2DReadersTest, PolygonsAndBoxesAreScaled)
{
    const std::unique_ptr<b2Shape> triangle = Read("{type = 2, {x=0,y=0}, {x=100,y=0}, {x=0,y=100}}", 0.01f);
    const auto& polygon = As<b2PolygonShape>(triangle, b2Shape::e_polygon);
    ASSERT_EQ(polygon.m_count, 3);
    // The hull starts at the right-most point and runs counter-clockwise.
    ExpectPoints(polygon.m_vertices, {{1, 0}, {0, 1}, {0, 0}});

    // `hx` and `hy` are half sizes, so 50 and 25 at 0.01 become 0.5 and 0.25. The factor leaves
    // the angle alone.
    const std::unique_ptr<b2Shape> box = Read("{type = 2, hx = 50, hy = 25, angle = 90}", 0.01f);
    const auto& turned = As<b2PolygonShape>(box, b2Shape::e_polygon);
    ASSERT_EQ(turned.m_count, 4);
    // 1 x 0.5 m turned by pi/2: its corner (-0.5, -0.25) goes to (0.25, -0.5).
    ExpectPoints(turned.m_vertices, {{0.25f, -0.5f}, {0.25f, 0.5f}, {-0.25f, 0.5f}, {-0.25f, -0.5f}});

    // The type is truncated, and a numeric string counts as its number.
    EXPECT_NE(Read("{type = 2.9, hx = 1, hy = 1}", 1.0f), nullptr);
    EXPECT_EQ(Read("{type = '2', hx = 1, hy = 1}", 1.0f)->GetType(), b2Shape::e_polygon);
}

TEST_F(Box2DReadersTest, CirclesTakeRadiusAndCentre)
{
    // With no type given the result is still a circle, and the missing `y` of the centre reads as
    // 0. The factor applies to radius and centre alike: 20 becomes 10, and 10 becomes 5.
    const std::unique_ptr<b2Shape> shape = Read("{radius = 20, center = {x = 10}}", 0.5f);
    const auto& circle = As<b2CircleShape>(shape, b2Shape::e_circle);
    EXPECT_EQ(circle.m_radius, 10.0f);
    EXPECT_EQ(circle.m_p.x, 5.0f);
    EXPECT_EQ(circle.m_p.y, 0.0f);
}

TEST_F(Box2DReadersTest, EdgesAreOneSidedOnlyWithBothGhosts)
{
    struct TCase {
        const char* mTable;
        bool mOneSided;
    };
    const TCase cases[] = {
        {"{type = 1, {x = 0, y = 0}, {x = 10, y = 0}, prev = {x = -10, y = 0}, next = {x = 20, y = 0}}", true},
        {"{type = 1, {x = 0, y = 0}, {x = 10, y = 0}, prev = {x = -10, y = 0}}", false},
        {"{type = 1, {x = 0, y = 0}, {x = 10, y = 0}, next = {x = 20, y = 0}}", false},
        {"{type = 1, {x = 0, y = 0}, {x = 10, y = 0}}", false},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.mTable);
        const std::unique_ptr<b2Shape> shape = Read(test.mTable, 2.0f);
        const auto& edge = As<b2EdgeShape>(shape, b2Shape::e_edge);
        EXPECT_EQ(edge.m_oneSided, test.mOneSided);
        ExpectPoints(&edge.m_vertex1, {{0, 0}, {20, 0}});
        // The ghosts are compared only where both were given: -10 and 20 at factor 2 become -20
        // and 40.
        if (test.mOneSided) {
            ExpectPoints(&edge.m_vertex0, {{-20, 0}});
            ExpectPoints(&edge.m_vertex3, {{40, 0}});
        }
    }
}

TEST_F(Box2DReadersTest, ChainsGetTheirGhostsOrStraightContinuations)
{
    // Without ghosts each end is extended by its own segment: (0, 0) - (10, 0) gives (-10, 0), and
    // (10, 10) + (0, 10) gives (10, 20).
    const std::unique_ptr<b2Shape> open = Read("{type = 3, {x = 0, y = 0}, {x = 10, y = 0}, {x = 10, y = 10}}", 1.0f);
    const auto& chain = As<b2ChainShape>(open, b2Shape::e_chain);
    ASSERT_EQ(chain.m_count, 3);
    ExpectPoints(&chain.m_prevVertex, {{-10, 0}});
    ExpectPoints(&chain.m_nextVertex, {{10, 20}});

    // Given ghosts replace those continuations and are scaled like the points, so (1, 2) becomes
    // (2, 4).
    const std::unique_ptr<b2Shape> ghosted =
        Read("{type = 3, {x = 0, y = 0}, {x = 10, y = 0}, prev = {x = 1, y = 2}, next = {x = 3, y = 4}}", 2.0f);
    const auto& withGhosts = As<b2ChainShape>(ghosted, b2Shape::e_chain);
    ExpectPoints(&withGhosts.m_prevVertex, {{2, 4}});
    ExpectPoints(&withGhosts.m_nextVertex, {{6, 8}});

    const std::unique_ptr<b2Shape> loop =
        Read("{type = 3, loop = true, {x = 0, y = 0}, {x = 10, y = 0}, {x = 10, y = 10}}", 1.0f);
    // A loop repeats its first point at the end.
    EXPECT_EQ(As<b2ChainShape>(loop, b2Shape::e_chain).m_count, 4);
}

} // namespace
