// Box2D shapes read from Lua tables at a scale.
#include <gtest/gtest.h>

#include <numbers>

#include <box2d/b2_chain_shape.h>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_edge_shape.h>
#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_friction_joint.h>
#include <box2d/b2_polygon_shape.h>
#include <lua.hpp>

#include "core/script/tluatable.h"
#include "game/base/box2dreaders.h"

using namespace LF50;

namespace {

// Feeds small Lua tables to the readers and checks the Box2D shapes and definitions that come
// back. Each test evaluates a table text in the fixture's own Lua state, wraps the result in a
// handle and passes it on with a scale factor where the reader takes one. Lengths, positions and
// linear velocities are multiplied by that factor; angles are given in degrees and angular
// velocities stay as they are. Many cases give missing, fractional, infinite or oversized values,
// because content scripts can hold them and the expected results fix what each reader makes of
// them.
class Box2DReadersTest : public ::testing::Test {
protected:
    void TearDown() override { lua_close(L); }

    // The "return " prefix turns the table text into a chunk that leaves the table on top of the
    // Lua stack, where the handle picks it up. A text that does not compile leaves its error
    // message there instead, which the failed check prints.
    std::unique_ptr<b2Shape> Read(const std::string& table, float factor)
    {
        EXPECT_EQ(luaL_dostring(L, ("return " + table).c_str()), 0) << lua_tostring(L, -1);
        const TLuaTable handle(L);
        return ReadB2ShapeDef(handle, factor, "test");
    }
    // The reference points into the caller's shape, so that unique_ptr must be kept in a variable
    // for as long as the result is used. The type check comes first because static_cast itself
    // checks nothing.
    template <class T>
    const T& As(const std::unique_ptr<b2Shape>& shape, b2Shape::Type type)
    {
        EXPECT_NE(shape, nullptr);
        EXPECT_EQ(shape->GetType(), type);
        return static_cast<const T&>(*shape);
    }

    // A handle on the table the Lua text evaluates to.
    TLuaTable Table(const std::string& table)
    {
        EXPECT_EQ(luaL_dostring(L, ("return " + table).c_str()), 0) << lua_tostring(L, -1);
        return TLuaTable(L);
    }

    // GoogleTest builds a new fixture object for each test, so no test sees another's Lua values.
    // No Lua libraries are opened, so the tables must do with plain expressions, such as 1/0 for
    // infinity.
    lua_State* L = luaL_newstate();
};

// Reads as many points as are expected, so the caller checks a shape's own count first. A single
// b2Vec2 passes as an array of one; for an edge, two points from m_vertex1 on take in m_vertex2,
// which Box2D declares right after it.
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

    // hx and hy are half extents: 50 and 25 at 0.01 become 0.5 and 0.25. The angle is in degrees
    // and is not scaled.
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
    // A table without a type gives a circle. The radius becomes 20 * 0.5 = 10 and the centre's x
    // 10 * 0.5 = 5, while the missing y reads as 0.
    const std::unique_ptr<b2Shape> shape = Read("{radius = 20, center = {x = 10}}", 0.5f);
    const auto& circle = As<b2CircleShape>(shape, b2Shape::e_circle);
    EXPECT_EQ(circle.m_radius, 10.0f);
    EXPECT_EQ(circle.m_p.x, 5.0f);
    EXPECT_EQ(circle.m_p.y, 0.0f);
}

TEST_F(Box2DReadersTest, EdgesAreAlwaysTwoSided)
{
    // Ghosts would make the edge one-sided in this Box2D; they are not read.
    for (const char* table : {"{type = 1, {x = 0, y = 0}, {x = 10, y = 0}, prev = {x = -10, y = 0}, next = {x = 20, y = 0}}",
                              "{type = 1, {x = 0, y = 0}, {x = 10, y = 0}, prev = {x = -10, y = 0}}",
                              "{type = 1, {x = 0, y = 0}, {x = 10, y = 0}}"}) {
        SCOPED_TRACE(table);
        const std::unique_ptr<b2Shape> shape = Read(table, 2.0f);
        const auto& edge = As<b2EdgeShape>(shape, b2Shape::e_edge);
        EXPECT_FALSE(edge.m_oneSided);
        ExpectPoints(&edge.m_vertex1, {{0, 0}, {20, 0}});
    }
    // Box2D asserts on an edge without length once a circle touches it.
    EXPECT_EQ(Read("{type = 1, {x = 5, y = 5}, {x = 5, y = 5.001}}", 1.0f), nullptr);
    // With the second point left out there is no edge either.
    EXPECT_EQ(Read("{type = 1, {x = 0.2, y = 0}}", 0.01f), nullptr);
}

TEST_F(Box2DReadersTest, ChainsGetTheirGhostsOrStraightContinuations)
{
    // Without prev and next, the ghosts extend the end segments by their own length: (0,0) -
    // (10,0) gives (-10,0) before the start, and (10,10) + (0,10) gives (10,20) after the end.
    const std::unique_ptr<b2Shape> open = Read("{type = 3, {x = 0, y = 0}, {x = 10, y = 0}, {x = 10, y = 10}}", 1.0f);
    const auto& chain = As<b2ChainShape>(open, b2Shape::e_chain);
    ASSERT_EQ(chain.m_count, 3);
    ExpectPoints(&chain.m_prevVertex, {{-10, 0}});
    ExpectPoints(&chain.m_nextVertex, {{10, 20}});

    // Ghosts given in the table are scaled like the other points: (1,2) * 2 = (2,4).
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

TEST_F(Box2DReadersTest, BodyDefinitionsTakeTheirKeysScaledAndCheckedNumbers)
{
    struct TCase {
        const char* mTable;
        b2BodyType mType;
        b2Vec2 mPosition;
        float mAngle;
        b2Vec2 mVelocity;
        float mAngularVelocity, mLinearDamping, mAngularDamping;
        bool mEnabled, mBullet, mFixedRotation;
    };
    const float quarter = 3.1415927f / 2.0f;
    // In the second case type 2.7 is cut to 2, the position becomes (1, 0.5) and the velocity's y
    // 20 * 0.01 = 0.2, while the angular velocity stays 2. An unknown type such as 7 falls back to
    // a static body. The velocity of 1e12 in the last case is expected as 0 although a float could
    // hold it.
    const TCase cases[] = {
        {"{}", b2_staticBody, {0, 0}, 0, {0, 0}, 0, 0, 0, true, false, false},
        {"{type = 2.7, position = {x = 100, y = 50}, angle = 90, linearVelocity = {y = 20}, angularVelocity = 2, "
         "linearDamping = 0.5, angularDamping = 0.25, active = false, bullet = 1, fixedRotation = true}",
         b2_dynamicBody, {1, 0.5f}, quarter, {0, 0.2f}, 2, 0.5f, 0.25f, false, true, true},
        {"{type = 1}", b2_kinematicBody, {0, 0}, 0, {0, 0}, 0, 0, 0, true, false, false},
        {"{type = 7}", b2_staticBody, {0, 0}, 0, {0, 0}, 0, 0, 0, true, false, false},
        // Numbers that are not finite, or that no float holds, read as 0; dampings never below 0.
        {"{type = 2, position = {x = 0/0, y = 1e300}, angle = 1/0, angularVelocity = -1/0, linearDamping = -3, "
         "angularDamping = 0/0, linearVelocity = {x = 1e12}}",
         b2_dynamicBody, {0, 0}, 0, {0, 0}, 0, 0, 0, true, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.mTable);
        b2BodyDef def;
        // Set against Box2D's default, so the awake check below shows that the reader resets the
        // flag instead of leaving it alone.
        def.awake = false;
        ReadB2BodyDef(def, Table(c.mTable), 0.01f);
        EXPECT_EQ(def.type, c.mType);
        ExpectPoints(&def.position, {c.mPosition});
        EXPECT_NEAR(def.angle, c.mAngle, 1e-6f);
        ExpectPoints(&def.linearVelocity, {c.mVelocity});
        EXPECT_EQ(def.angularVelocity, c.mAngularVelocity);
        EXPECT_EQ(def.linearDamping, c.mLinearDamping);
        EXPECT_EQ(def.angularDamping, c.mAngularDamping);
        EXPECT_EQ(def.enabled, c.mEnabled);
        EXPECT_EQ(def.bullet, c.mBullet);
        EXPECT_EQ(def.fixedRotation, c.mFixedRotation);
        // Sleeping, the awake flag and the gravity scale are Box2D's defaults.
        EXPECT_TRUE(def.awake);
        EXPECT_TRUE(def.allowSleep);
        EXPECT_EQ(def.gravityScale, 1.0f);
    }
}

TEST_F(Box2DReadersTest, FixturesDefaultToDensityAndFrictionOne)
{
    b2FixtureDef def;
    // Box2D's own defaults are density 0 and friction 0.2, so the ones expected here come from the
    // reader.
    std::unique_ptr<b2Shape> shape = ReadB2FixtureDef(Table("{shape = {type = 0, radius = 50}}"), def, 0.01f);
    ASSERT_NE(shape, nullptr);
    // The definition only borrows the shape; the returned unique_ptr must live until Box2D has
    // cloned it into a fixture.
    EXPECT_EQ(def.shape, shape.get());
    EXPECT_EQ(shape->m_radius, 0.5f);
    EXPECT_EQ(def.density, 1.0f);
    EXPECT_EQ(def.friction, 1.0f);
    EXPECT_EQ(def.restitution, 0.0f);
    EXPECT_FALSE(def.isSensor);
    EXPECT_EQ(def.filter.categoryBits, 1);
    EXPECT_EQ(def.filter.maskBits, 0xFFFF);
    EXPECT_EQ(def.filter.groupIndex, 0);

    // The half width is 0.4 * 0.01 = 0.004. The definition is reused on purpose: a refused shape
    // must clear the old pointer, yet the other keys are still read. A density that is not a
    // number becomes 0, not the default 1 of a missing key.
    shape = ReadB2FixtureDef(Table("{shape = {type = 2, hx = 0.4, hy = 5}, density = 0/0, friction = 0.5, "
                                   "restitution = 0.25, isSensor = true, filter = {categoryBits = 2}}"),
                             def, 0.01f);
    // A box thinner than Box2D's slop is refused, as its polygons are.
    EXPECT_EQ(shape, nullptr);
    EXPECT_EQ(def.shape, nullptr);
    EXPECT_EQ(def.density, 0.0f);
    EXPECT_EQ(def.friction, 0.5f);
    EXPECT_EQ(def.restitution, 0.25f);
    EXPECT_TRUE(def.isSensor);
    EXPECT_EQ(def.filter.categoryBits, 2);
    EXPECT_EQ(def.filter.maskBits, 0xFFFF);

    // Without a shape key there is no fixture shape, whatever else the table holds.
    EXPECT_EQ(ReadB2FixtureDef(Table("{density = 3}"), def, 1.0f), nullptr);
}

TEST_F(Box2DReadersTest, FiltersKeepSixteenBitsOverTheCurrentValues)
{
    struct TCase {
        const char* mTable;
        uint16_t mCategory, mMask;
        int16_t mGroup;
    };
    // Only the low 16 bits count: 65537 is 0x10001 and gives 1, -1 gives 0xFFFF, and 32768 is
    // 0x8000, which is -32768 as a signed group. A missing key keeps the current value, but one
    // that is present without a usable number gives 0.
    const TCase cases[] = {
        {"{}", 4, 8, -2},
        {"{categoryBits = 65537}", 1, 8, -2},
        {"{categoryBits = 3.9, maskBits = -1, groupIndex = 32768}", 3, 0xFFFF, -32768},
        {"{maskBits = 1/0, groupIndex = 'x'}", 4, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.mTable);
        b2Filter filter;
        // None of these is a Box2D default, so a kept value can be told from a reset one.
        filter.categoryBits = 4;
        filter.maskBits = 8;
        filter.groupIndex = -2;
        ReadB2FilterDef(filter, Table(c.mTable));
        EXPECT_EQ(filter.categoryBits, c.mCategory);
        EXPECT_EQ(filter.maskBits, c.mMask);
        EXPECT_EQ(filter.groupIndex, c.mGroup);
    }
}

TEST_F(Box2DReadersTest, FrictionJointAnchorsStayInMetres)
{
    b2FrictionJointDef def;
    // Starts as true so that the later check proves the reader puts it back to false.
    def.collideConnected = true;
    ReadB2JointDef(def, Table("{localAnchorA = {x = 50}, localAnchorB = {x = 1, y = 0/0}, maxForce = 12, "
                              "maxTorque = -4}"));
    EXPECT_EQ(def.type, e_frictionJoint);
    // The joint reader takes no factor, so 50 stays 50, unlike a body's position.
    ExpectPoints(&def.localAnchorA, {{50, 0}});
    ExpectPoints(&def.localAnchorB, {{1, 0}});
    EXPECT_FALSE(def.collideConnected);
    EXPECT_EQ(def.maxForce, 12.0f);
    // A negative limit is raised to 0.
    EXPECT_EQ(def.maxTorque, 0.0f);
    // The table names no bodies; the caller has to set both before it creates the joint.
    EXPECT_EQ(def.bodyA, nullptr);
    EXPECT_EQ(def.bodyB, nullptr);
}

} // namespace
