// The box2d Lua table: its definition helpers, field, body and fixture objects in pixels and
// degrees, objects passed wrongly or kept after their field went, and fields sharing a name.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>

#include "game/app/gamemain.h"
#include "game/base/tbuffer.h"
#include "game/core/tgame.h"
#include "game/minigames/box2dlua.h"
#include "game/minigames/tphysicsfield.h"
#include "tests/support/logsupport.h"
#include "tests/support/meshsupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// A static floor with a named fixture and two unnamed ones, and a dynamic ball with a named
// fixture, at scale 50.
constexpr const char* kField = R"({ name = 'field', scale = 50, world = { bodies = {
    { name = 'floor', position = {x = 300, y = 400},
      fixtures = { {name = 'top', shape = {type = 2, hx = 200, hy = 10}},
                   {shape = {type = 0, radius = 5}}, {shape = {type = 0, radius = 6}} } },
    { name = 'ball', type = 2, position = {x = 100, y = 200},
      fixtures = { {name = 'skin', shape = {type = 0, radius = 10}, density = 2} } },
    { type = 2, position = {x = 500, y = 100}, shapes = { {type = 0, radius = 10} } } } } })";

// Each test gets its own game and a registered box2d table. A test usually builds a field from a
// description, drives it through Lua chunks and then, where a Lua round trip could hide a mistake,
// reads the Box2D body directly.
class Box2dLuaTest : public TMeshTest {
protected:
    void SetUp() override
    {
        TMeshTest::SetUp();
        mGame = MakeGame();
        // A fatal failure in SetUp makes gtest skip the test body but still run TearDown, so no
        // test runs with a null game.
        ASSERT_NE(mGame, nullptr);
        RegisterBox2dLua();
    }
    void TearDown() override
    {
        // Teardown mirrors SetUp: the base class lets go first, and the game singletons go last.
        TMeshTest::TearDown();
        ShutdownGameSingletons();
    }
    TPhysicsField* Field(const std::string& description = kField) { return Make<TPhysicsField>(description, mGame); }
    // Runs the chunk (with abs: the window script has no math library) and expects it to pass
    // its asserts.
    void Check(const std::string& chunk)
    {
        // Eval gives back an empty string for a chunk that raises no error and returns nothing, so
        // a failed assert shows up as its error text. The helper is a local on the same line as
        // the chunk, which leaves no global abs behind.
        EXPECT_EQ(Eval("local function abs(x) return x < 0 and -x or x end " + chunk), "") << chunk;
    }

    TGame* mGame = nullptr;
};

TEST_F(Box2dLuaTest, TheCreatorsStampTheirTypeAndRefuseWhatIsNoTable)
{
    // Each helper must return the very table it was given, not a copy. The numbers repeat because
    // bodies and shapes count separately: 0 is a static body and also a circle, 2 a dynamic body
    // and also a polygon. A fixture has no such number, so its type field stays as it was.
    // Counting with select tells a debug call that returns nothing (0) from one that returns nil
    // (1).
    Check(R"(
        local types = {createStaticBody = 0, createDynamicBody = 2, createCircleShape = 0,
                       createPolygonShape = 2, createEdgeShape = 1, createChainShape = 3,
                       createFrictionJoint = 9}
        for name, type in pairs(types) do
            local t = {}
            assert(box2d[name](t) == t and t.type == type, name)
        end
        local f = {type = 'kept'}
        assert(box2d.createFixture(f) == f and f.type == 'kept')
        assert(select('#', box2d.debug({})) == 0)
    )");
    const std::string number = Eval("box2d.createFixture(5)");
    EXPECT_NE(number.find("bad argument #1"), std::string::npos) << number;
    EXPECT_NE(number.find("table expected, got number"), std::string::npos) << number;
    EXPECT_NE(Eval("box2d.createDynamicBody()").find("table expected, got no value"), std::string::npos);
}

TEST_F(Box2dLuaTest, WritesToBox2dAndItsWorldAreIgnored)
{
    Field();
    // Ignored means silently: a write that raised an error would make the chunk fail. That
    // getmetatable answers true shows a __metatable field hiding the real metatable from scripts.
    // Two collections run because objects with finalizers are freed in a later cycle than the one
    // that finds them, and the table's contents must outlast both.
    Check(R"(
        local world = box2d.world
        box2d.world = 5
        box2d.createStaticBody = nil
        box2d.world.field = 7
        box2d.world.other = 8
        assert(box2d.world == world and type(box2d.createStaticBody) == 'function')
        assert(getmetatable(box2d.world.field) == true and box2d.world.other == nil)
        collectgarbage() collectgarbage()
        assert(type(box2d.createChainShape) == 'function' and box2d.world.field ~= nil)
    )");
}

TEST_F(Box2dLuaTest, BodiesSpeakPixelsAndDegrees)
{
    TPhysicsField* field = Field();
    // The order matters here. Box2D ignores velocities set on a static body, which is why the
    // floor reads back zeros. Putting a body to sleep clears its velocity, so the impulse with
    // false as its last argument must leave the ball asleep at 0, while the same impulse with true
    // wakes it and moves it. 0/0 is NaN and stands for the number that is not finite. Damping
    // values such as 0.5 and 0.25 are exact in a float, so they are compared with ==.
    Check(R"(
        local ball = box2d.world.field.bodies.ball
        assert(ball:GetName() == 'ball')
        ball:SetTransform({x = 100, y = 50}, 90)
        local p = ball:GetPosition()
        assert(abs(p.x - 100) < 1e-3 and abs(p.y - 50) < 1e-3)
        assert(abs(ball:GetAngle() - 90) < 1e-3)
        ball:SetLinearVelocity({x = 10, y = -5})
        local v = ball:GetLinearVelocity()
        assert(abs(v.x - 10) < 1e-4 and abs(v.y + 5) < 1e-4)
        ball:SetAngularVelocity(2)
        assert(abs(ball:GetAngularVelocity() - 2) < 1e-6)
        ball:SetLinearDamping(0.5) ball:SetAngularDamping(0.25)
        assert(ball:GetLinearDamping() == 0.5 and ball:GetAngularDamping() == 0.25)
        ball:SetFixedRotation(true) assert(ball:IsFixedRotation())
        ball:SetFixedRotation(false)
        local floor = box2d.world.field.bodies.floor
        floor:SetLinearVelocity({x = 10, y = 0})
        floor:SetAngularVelocity(3)
        local fv = floor:GetLinearVelocity()
        assert(fv.x == 0 and fv.y == 0 and floor:GetAngularVelocity() == 0)
        ball:SetAwake(false) assert(not ball:IsAwake())
        assert(ball:GetLinearVelocity().x == 0)
        ball:ApplyLinearImpulse({x = 50, y = 0}, ball:GetPosition(), false)
        assert(not ball:IsAwake() and ball:GetLinearVelocity().x == 0)
        ball:ApplyLinearImpulse({x = 50, y = 0}, ball:GetPosition(), true)
        assert(ball:IsAwake() and ball:GetLinearVelocity().x > 0)
        ball:SetActive(false) assert(not ball:IsActive())
        ball:SetActive(true) assert(ball:IsActive())
        -- what is no vector reads (0, 0); what is no finite number reads 0
        ball:SetTransform(5, 0/0)
        assert(ball:GetPosition().x == 0 and ball:GetAngle() == 0)
    )");
    // The chunk above would also pass if setter and getter both forgot to convert, so the body
    // itself is read. At scale 50, x = 100 pixels is 2 metres, y = 50 is 1 metre, and 90 degrees
    // is pi / 2. The transform is set again because the chunk left the ball at the origin.
    b2Body* ball = field->FindBody("ball");
    Eval("box2d.world.field.bodies.ball:SetTransform({x = 100, y = 50}, 90)");
    EXPECT_NEAR(ball->GetPosition().x, 2.0f, 1e-5f);
    EXPECT_NEAR(ball->GetPosition().y, 1.0f, 1e-5f);
    EXPECT_NEAR(ball->GetAngle(), b2_pi / 2, 1e-5f);
}

TEST_F(Box2dLuaTest, TheFieldObjectKeepsGravityUnscaledAndRulesSleepAndDrawing)
{
    TPhysicsField* field = Field();
    // Sleeping is allowed again before the ball is put to sleep, so that WakeAllBodies has
    // something to wake. Drawing is switched on and then toggled, which must end in off. The write
    // to bodies.floor is dropped like the writes to the world table.
    Check(R"(
        local f = box2d.world.field
        f:SetGravity({x = 0, y = 9.8})
        local g = f:GetGravity()
        assert(g.x == 0 and abs(g.y - 9.8) < 1e-6)
        f:SetAllowSleeping(false) assert(f:GetAllowSleeping() == false)
        f:SetAllowSleeping(true)
        f.bodies.ball:SetAwake(false)
        f:WakeAllBodies()
        assert(f.bodies.ball:IsAwake())
        f:ShowDebugDraw(true)
        f:ToggleDebugDraw()
        f.bodies.floor = 5
        assert(f.bodies.floor:GetName() == 'floor')
    )");
    // Were gravity converted like a velocity, the world would hold 9.8 / 50 = 0.196 here.
    EXPECT_NEAR(field->GetWorld().GetGravity().y, 9.8f, 1e-6f);
    EXPECT_FALSE(field->IsDebugDraw());
}

TEST_F(Box2dLuaTest, FixturesCarryTheirMaterialFilterAndBody)
{
    TPhysicsField* field = Field();
    // The named fixture is reached by its name, and the numbers stop at 2 for the two unnamed
    // circles. The first filter holds Box2D's defaults. The second leaves out categoryBits, which
    // must still read 1 afterwards. Writes to a fixture object are ignored, even over a method
    // name, and a negative density is stored as 0.
    Check(R"(
        local floor = box2d.world.field.bodies.floor
        local top = floor.fixtures.top
        assert(top:GetName() == '' == false and top:GetName() == 'top')
        assert(floor.fixtures[1]:GetName() == '' and floor.fixtures[2] ~= nil and floor.fixtures[3] == nil)
        local filter = top:GetFilterData()
        assert(filter.categoryBits == 1 and filter.maskBits == 65535 and filter.groupIndex == 0)
        top:SetFilterData({maskBits = 65534, groupIndex = -3})
        filter = top:GetFilterData()
        assert(filter.categoryBits == 1 and filter.maskBits == 65534 and filter.groupIndex == -3)
        top:SetFriction(0.75) top:SetRestitution(0.5)
        assert(top:GetFriction() == 0.75 and top:GetRestitution() == 0.5)
        top:SetSensor(true) assert(top:IsSensor())
        top.GetName = 5
        top.anything = 1
        assert(type(top.GetName) == 'function' and top.anything == nil)
        assert(top:GetBody() == floor)
        local skin = box2d.world.field.bodies.ball.fixtures.skin
        skin:SetDensity(8)
        assert(skin:GetDensity() == 8)
        skin:SetDensity(-1)
        assert(skin:GetDensity() == 0)
    )");
    // Setting the density leaves the mass alone.
    const b2Body* ball = field->FindBody("ball");
    // The expected mass still uses the description's density of 2, not the later 8 or 0: the
    // radius is 10 / 50 = 0.2 metres, so 2 * pi * 0.04 is about 0.251. Box2D takes up a new
    // density only when the mass data is next reset.
    EXPECT_NEAR(ball->GetMass(), 2.0f * b2_pi * 0.2f * 0.2f, 1e-5f);
}

// A wheel whose tip lies far out at scale 100: without the hub, the tip's inertia about its own
// centre is lost in float cancellation, and Box2D ends the program on it at the next mass step.
constexpr const char* kWheel = R"({ name = 'field', scale = 100, world = { bodies = {
    { name = 'wheel', type = 2,
      fixtures = { {name = 'hub', shape = {type = 0, radius = 50}},
                   {name = 'tip', shape = {type = 0, radius = 0.5, center = {x = 100000}}} } } } } })";

TEST_F(Box2dLuaTest, ADensityThatLeavesTheBodyNoRotationalInertiaIsRefused)
{
    // At scale 100 the hub has a radius of 0.5 metres, and the tip one of 0.005 metres at x =
    // 1000. The tip's own share of inertia per unit of mass, 0.5 * 0.005 * 0.005 = 0.0000125,
    // vanishes beside 1000 * 1000 in a float, so subtracting the offset again leaves 0.
    TPhysicsField* field = Field(kWheel);
    b2Body* wheel = field->FindBody("wheel");
    ASSERT_NE(wheel, nullptr);
    TLogCapture log;
    // The description gives no density, so the 1 read back is the default that the refused call
    // left in place.
    ASSERT_EQ(Eval("local hub = box2d.world.field.bodies.wheel.fixtures.hub hub:SetDensity(0) return hub:GetDensity()"),
              "1");
    EXPECT_EQ(log.Matching("gives a mass Box2D cannot take").size(), 1u);
    // What leaves the body a mass Box2D takes is set: the hub alone.
    EXPECT_EQ(Eval("local f = box2d.world.field.bodies.wheel.fixtures f.tip:SetDensity(0) f.hub:SetDensity(3) "
                   "return f.tip:GetDensity(), f.hub:GetDensity()"),
              "0 3");
    // Still the one line from the refusal, so neither accepted density logged anything.
    EXPECT_EQ(log.Lines().size(), 1u);

    // The mass steps of a script and of a load find the densities Box2D takes.
    ASSERT_EQ(Eval("box2d.world.field.bodies.wheel:SetFixedRotation(true)"), "");
    TBuffer fixed;
    field->Serialize(fixed);
    ASSERT_EQ(Eval("box2d.world.field.bodies.wheel:SetFixedRotation(false)"), "");
    TBuffer turning;
    field->Serialize(turning);
    // The turning record is loaded last, so its state is what the checks below see. They go on
    // using the wheel pointer from before the loads, which relies on loading into the existing
    // body.
    for (TBuffer* record : {&fixed, &turning}) {
        record->SetPosition(0);
        ASSERT_TRUE(field->Deserialize(*record));
    }
    EXPECT_FALSE(wheel->IsFixedRotation());
    // With the tip at density 0 the hub alone counts: 3 * pi * 0.5 * 0.5, about 2.356.
    EXPECT_NEAR(wheel->GetMass(), 3.0f * b2_pi * 0.25f, 1e-4f);
    EXPECT_GT(wheel->GetInertia(), 0.0f);
}

TEST_F(Box2dLuaTest, AnApplyCallWhoseResultAWorldCannotStepIsIgnored)
{
    TPhysicsField* field = Field();
    b2Body* ball = field->FindBody("ball");
    // The refused calls fail in different ways. Some pass values close to the largest float, about
    // 3.4e38; 1e30 fits a float but its square does not; and the impulse of 1e6 is modest until a
    // lever arm of 3e38 multiplies it. Every accepted call must also turn the ball, so the last
    // one pushes 20 pixels right of its centre at x = 100.
    struct TCase {
        const char* mCall;
        bool mRefused;
    } cases[] = {
        {"ball:ApplyAngularImpulse(3e38, true)", true},
        {"ball:ApplyTorque(3e38, true)", true},
        {"ball:ApplyForceToCenter({x = 3e38, y = 0}, true)", true},
        {"ball:ApplyForce({x = 0, y = 3e38}, {x = 3e38, y = 0}, true)", true},
        {"ball:ApplyLinearImpulse({x = 1e30, y = 0}, ball:GetPosition(), true)", true},
        {"ball:ApplyLinearImpulse({x = 0, y = 1e6}, {x = 3e38, y = 0}, true)", true},
        {"ball:ApplyAngularImpulse(0.001, true)", false},
        {"ball:ApplyTorque(1, true)", false},
        {"ball:ApplyForce({x = 0, y = 50}, {x = 120, y = 200}, true)", false},
    };
    for (const TCase& c : cases) {
        // At rest and asleep: a refused call must not wake the ball either.
        ASSERT_EQ(Eval("ball = box2d.world.field.bodies.ball ball:SetTransform({x = 100, y = 200}, 0) "
                       "ball:SetAwake(false)"),
                  "");
        // A new capture for each case keeps the count to that case's own messages.
        TLogCapture log;
        ASSERT_EQ(Eval(c.mCall), "") << c.mCall;
        EXPECT_EQ(log.Matching("The body cannot take the result").size(), c.mRefused ? 1u : 0u) << c.mCall;
        EXPECT_EQ(ball->IsAwake(), !c.mRefused) << c.mCall;
        // Forces and torques reach the velocity only when the world steps, so a step has to run
        // before the checks. The small excess over kStep keeps float rounding from leaving the
        // time just short of a step.
        field->Advance(TPhysicsField::kStep * 1.001f);
        const b2Vec2 position = ball->GetPosition();
        EXPECT_TRUE(std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(ball->GetAngle()))
            << c.mCall;
        EXPECT_LT(std::fabs(ball->GetAngularVelocity()), 1e7f) << c.mCall;
        // Sleep set the angular velocity to exactly 0, so comparing with 0 is sound: a refused
        // call leaves it there, and an accepted one must have changed it.
        EXPECT_EQ(ball->GetAngularVelocity() != 0.0f, !c.mRefused) << c.mCall;
    }
}

TEST_F(Box2dLuaTest, AnObjectTableActsForItsObject)
{
    Field();
    // The methods are called with a dot so that a plain table can be passed as self. Its __object
    // member holds the real userdata, and the change must show on the ball itself.
    Check(R"(
        local ball = box2d.world.field.bodies.ball
        ball.SetTransform({__object = ball}, {x = 50, y = 0}, 0)
        assert(ball:GetPosition().x == 50)
        local skin = ball.fixtures.skin
        assert(skin.GetName({__object = skin}) == 'skin')
    )");
}

// Objects of the wrong class, light userdata, disarmed objects: each a Lua error.
TEST_F(Box2dLuaTest, WhatIsNoLiveObjectOfTheClassRaisesALuaError)
{
    TPhysicsField* field = Field();
    lua_State* L = mScript->GetOwnLuaState();
    // These pointers are the real addresses of a live field and body, so a rejection can only come
    // from their being light userdata, not from a bad address.
    lua_pushlightuserdata(L, field);
    lua_setglobal(L, "light");
    lua_pushlightuserdata(L, field->FindBody("ball"));
    lua_setglobal(L, "lightBody");
    // These are globals on purpose, since later chunks use them after the field is deleted. The
    // methods are fetched now because a disarmed object can no longer be indexed to find them.
    Check(R"(
        ball = box2d.world.field.bodies.ball
        skin = ball.fixtures.skin
        fieldObject = box2d.world.field
        getPosition = ball.GetPosition
        getName = skin.GetName
        getGravity = fieldObject.GetGravity
    )");
    // The first three pass a live object of another class. A light userdata gives a different
    // message when passed directly than when wrapped in __object, so both forms are listed.
    struct TCase {
        const char* mChunk;
        const char* mError;
    } cases[] = {
        {"return ball.GetPosition(skin)", "box2d.b2body object expected"},
        {"return skin.GetName(ball)", "box2d.b2fixture object expected"},
        {"return fieldObject.GetGravity(ball)", "box2d object expected"},
        {"return ball.GetPosition(light)", "must be userdata or a table with a userdata member called __object"},
        {"return ball.GetPosition(lightBody)", "must be userdata or a table with a userdata member called __object"},
        {"return ball.GetPosition({__object = lightBody})", "light userdata"},
        {"return ball.GetPosition({__object = 5})", "The table does not have a userdata member called __object."},
        {"return ball.GetPosition()", "must be userdata or a table with a userdata member called __object"},
    };
    for (const TCase& c : cases) {
        const std::string result = Eval(c.mChunk);
        EXPECT_NE(result.find(c.mError), std::string::npos) << c.mChunk << " -> " << result;
    }
    // The Lua globals still hold the userdata after this, so what follows tests objects that
    // outlive their field rather than collected ones.
    delete field;
    // A disarmed object has lost its metatable, so the colon syntax already fails while looking up
    // the method. Calling a method saved earlier gets past that lookup and reaches the class
    // check, which must reject the object too.
    struct TGone {
        const char* mChunk;
        const char* mError;
    } gone[] = {
        {"return ball:GetPosition()", "attempt to index"},
        {"return skin:GetName()", "attempt to index"},
        {"return fieldObject:GetGravity()", "attempt to index"},
        {"return getPosition(ball)", "box2d.b2body object expected"},
        {"return getName(skin)", "box2d.b2fixture object expected"},
        {"return getGravity(fieldObject)", "box2d object expected"},
    };
    for (const TGone& c : gone) {
        const std::string result = Eval(c.mChunk);
        EXPECT_NE(result.find(c.mError), std::string::npos) << c.mChunk << " -> " << result;
    }
    Check("assert(box2d.world.field == nil and getmetatable(ball) == nil)");
}

// The newer field takes over the shared name, as finding the body called other shows. Deleting the
// older field must clear the entry only if it is still its own, and deleting the newer one then
// empties it.
TEST_F(Box2dLuaTest, TheSecondFieldOfANameKeepsItsEntryWhenTheFirstGoes)
{
    TPhysicsField* first = Field();
    TPhysicsField* second = Field(R"({ name = 'field', world = { bodies = { {name = 'other'} } } })");
    Check("assert(box2d.world.field.bodies.other ~= nil)");
    delete first;
    Check("assert(box2d.world.field.bodies.other:GetName() == 'other')");
    delete second;
    Check("assert(box2d.world.field == nil)");
}

} // namespace
