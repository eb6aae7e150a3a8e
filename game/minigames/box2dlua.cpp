// The box2d Lua table, the field, body and fixture objects and their methods.
#include "game/minigames/box2dlua.h"

#include <cmath>

#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_joint.h>
#include <box2d/b2_shape.h>
#include <box2d/b2_world.h>

#include "core/foundation/tflavour.h"
#include "core/foundation/tlog.h"
#include "core/gui/twindowscript.h"
#include "core/script/luaconvert.h"
#include "core/script/luautils.h"
#include "core/script/tluaobjectwrapper.h"
#include "core/script/tluatable.h"
#include "game/base/box2dreaders.h"
#include "game/base/windowlookup.h"
#include "game/minigames/tphysicsfield.h"

using namespace LF50;

namespace {

// Scripts give and read body angles in degrees while Box2D keeps radians: SetTransform divides by
// this factor and GetAngle multiplies by it, so 90 from a script is stored as about 1.5708 and
// read back as 90.
constexpr float kDegreesPerRadian = 180.0f / b2_pi;

// --- Arguments -------------------------------------------------------------------------------

float B2LuaNumber(lua_State* L, int n)
{
    // Narrowing can turn a large Lua number such as 1e300 into infinity, so the check comes after
    // the cast. Infinity and NaN become 0, as does an argument that is missing or no number, for
    // which lua_tonumber already answers 0.
    const auto value = static_cast<float>(lua_tonumber(L, n));
    return std::isfinite(value) ? value : 0.0f;
}

// Lua's own truth rule applies: a missing argument, nil and false are false, and everything else
// is true, the number 0 included.
bool B2LuaBool(lua_State* L, int n)
{
    return lua_toboolean(L, n) != 0;
}

// {x, y} of argument n; (0, 0) for anything but a table, 0 for fields that are no finite numbers.
b2Vec2 B2LuaVec2(lua_State* L, int n)
{
    if (!lua_istable(L, n))
        return b2Vec2(0.0f, 0.0f);
    lua_getfield(L, n, "x");
    lua_getfield(L, n, "y");
    // x was pushed first and so lies under y, at -2. Both fields stay on the stack until they are
    // converted; the pop then leaves the stack as it was found.
    const b2Vec2 v(B2LuaNumber(L, -2), B2LuaNumber(L, -1));
    lua_pop(L, 2);
    return v;
}

// Leaves a new {x, y} table on the stack and answers 1, the result count, so that a method can
// return this call directly. Changing the table in a script does not move anything in the world.
int B2PushVec2(lua_State* L, const b2Vec2& v)
{
    lua_createtable(L, 0, 2);
    lua_pushnumber(L, v.x);
    lua_setfield(L, -2, "x");
    lua_pushnumber(L, v.y);
    lua_setfield(L, -2, "y");
    return 1;
}

// --- box2d's functions -----------------------------------------------------------------------

// The type a fixture table gets: none, its shape carries the type.
constexpr int kNoTypeStamp = -1;

// Returns the table argument with "type" set to the Box2D enum value the constructor stands for,
// the number the readers take back.
int B2StampType(lua_State* L, int type)
{
    // lua_isnone tells a call without an argument from one with nil, which the message then
    // reports as "no value" or "nil". luaL_argerror does not return.
    if (!lua_istable(L, 1)) {
        const char* got = lua_isnone(L, 1) ? "no value" : luaL_typename(L, 1);
        return luaL_argerror(L, 1, lua_pushfstring(L, "%s expected, got %s", "table", got));
    }
    // Cuts extra arguments off so that the table is on top, where the returned count of 1 picks it
    // up. It is the caller's own table, changed in place, not a copy.
    lua_settop(L, 1);
    if (type != kNoTypeStamp) {
        // The number means something only to the reader of that kind of table: createStaticBody
        // and createCircleShape both stamp 0, as b2_staticBody and b2Shape::e_circle are each the
        // first of their enum.
        lua_pushnumber(L, type);
        lua_setfield(L, 1, "type");
    }
    return 1;
}

int B2Debug(lua_State* /*L*/)
{
    return 0;
}
int B2CreateStaticBody(lua_State* L)
{
    return B2StampType(L, b2_staticBody);
}
int B2CreateDynamicBody(lua_State* L)
{
    return B2StampType(L, b2_dynamicBody);
}
int B2CreateFixture(lua_State* L)
{
    return B2StampType(L, kNoTypeStamp);
}
int B2CreateCircleShape(lua_State* L)
{
    return B2StampType(L, b2Shape::e_circle);
}
int B2CreatePolygonShape(lua_State* L)
{
    return B2StampType(L, b2Shape::e_polygon);
}
int B2CreateEdgeShape(lua_State* L)
{
    return B2StampType(L, b2Shape::e_edge);
}
int B2CreateChainShape(lua_State* L)
{
    return B2StampType(L, b2Shape::e_chain);
}
int B2CreateFrictionJoint(lua_State* L)
{
    return B2StampType(L, e_frictionJoint);
}

// --- Field objects ---------------------------------------------------------------------------

TPhysicsField* B2Field(lua_State* L)
{
    // Never null: GetObjectFromLuaArg raises a Lua error for a wrong or disarmed object. The same
    // holds for the body and fixture lookups below, so the methods use the result unchecked.
    return static_cast<TPhysicsField*>(GetObjectFromLuaArg(L, kBox2dFieldMeta));
}

int FieldDetachEntity(lua_State* L)
{
    TPhysicsField* field = B2Field(L);
    field->DetachEntity(LuaToString(L, 2), LuaToString(L, 3));
    return 0;
}

int FieldAttachEntity(lua_State* L)
{
    TPhysicsField* field = B2Field(L);
    // The offset is read before the strings are made. Reading its fields can run a metamethod that
    // raises, and a Lua error that jumps out of the function would skip the destructors of strings
    // already built.
    const b2Vec2 offset = B2LuaVec2(L, 4);
    field->AttachEntity(LuaToString(L, 2), LuaToString(L, 3), offset);
    return 0;
}

int FieldGetGravity(lua_State* L)
{
    // Gravity crosses in Box2D's own units in both directions. The field's scale, which body
    // positions and linear velocities go through, is not applied here.
    return B2PushVec2(L, B2Field(L)->GetWorld().GetGravity());
}

int FieldSetGravity(lua_State* L)
{
    TPhysicsField* field = B2Field(L);
    field->GetWorld().SetGravity(B2LuaVec2(L, 2));
    return 0;
}

int FieldGetAllowSleeping(lua_State* L)
{
    lua_pushboolean(L, B2Field(L)->GetWorld().GetAllowSleeping() ? 1 : 0);
    return 1;
}

int FieldSetAllowSleeping(lua_State* L)
{
    TPhysicsField* field = B2Field(L);
    // Turning sleeping off also makes Box2D wake the bodies that are asleep.
    field->GetWorld().SetAllowSleeping(B2LuaBool(L, 2));
    return 0;
}

int FieldWakeAllBodies(lua_State* L)
{
    TPhysicsField* field = B2Field(L);
    // Goes over the world's own list, so unnamed bodies, which have no Lua object, are woken too.
    for (b2Body* body = field->GetWorld().GetBodyList(); body != nullptr; body = body->GetNext()) {
        // SetAwake(true) sets the flag and resets the sleep time; an awake body keeps its time.
        if (!body->IsAwake())
            body->SetAwake(true);
    }
    return 0;
}

int FieldToggleDebugDraw(lua_State* L)
{
    TPhysicsField* field = B2Field(L);
    field->SetDebugDraw(!field->IsDebugDraw());
    return 0;
}

int FieldShowDebugDraw(lua_State* L)
{
    TPhysicsField* field = B2Field(L);
    field->SetDebugDraw(B2LuaBool(L, 2));
    return 0;
}

// The null pair ends the list: B2SetMethods has no count and stops at the first null name, so it
// must stay last in each method list.
const luaL_Reg kFieldMethods[] = {
    {"DetachEntity", &FieldDetachEntity},
    {"AttachEntity", &FieldAttachEntity},
    {"GetGravity", &FieldGetGravity},
    {"SetGravity", &FieldSetGravity},
    {"GetAllowSleeping", &FieldGetAllowSleeping},
    {"SetAllowSleeping", &FieldSetAllowSleeping},
    {"WakeAllBodies", &FieldWakeAllBodies},
    {nullptr, nullptr},
};

// Only where the flavour has them (TFlavour::FieldHasPreUpdateAndDebugDraw).
const luaL_Reg kFieldDebugDrawMethods[] = {
    {"ToggleDebugDraw", &FieldToggleDebugDraw},
    {"ShowDebugDraw", &FieldShowDebugDraw},
    {nullptr, nullptr},
};

// --- Body objects ----------------------------------------------------------------------------

b2Lua::Tb2bodyLuaWrapper* B2BodyWrapper(lua_State* L)
{
    // The address in the userdata is the one the Tb2AbstractLuaWrapper base constructor stored as
    // its this. The cast from void* does not adjust it, so that base must stay at the very start
    // of Tb2bodyLuaWrapper; another base put before it would shift the pointer.
    return static_cast<b2Lua::Tb2bodyLuaWrapper*>(GetObjectFromLuaArg(L, kBox2dBodyMeta));
}

// Box2D ends the program on these while the world steps (a contact function runs then).
bool B2RefusedWhileStepping(const b2Body& body, const char* method)
{
    if (!body.GetWorld()->IsLocked())
        return false;
    // The script is not interrupted: the method returns normally without having changed the body,
    // and the log line is the sole sign of it.
    LogLine(TString::Format("[Tb2bodyLuaWrapper::%s] The world is stepping: the call is ignored.", method));
    return true;
}

int BodyGetName(lua_State* L)
{
    b2Lua::Tb2bodyLuaWrapper* wrapper = B2BodyWrapper(L);
    const TString name = wrapper->GetName();
    lua_pushlstring(L, name.CStr(), name.ByteLength());
    return 1;
}

int BodySetTransform(lua_State* L)
{
    b2Lua::Tb2bodyLuaWrapper* wrapper = B2BodyWrapper(L);
    // Script lengths are world lengths times the body's scale. With a scale of 100, a script
    // position of 250 becomes 2.5 in the world, and GetPosition multiplies it back to 250.
    const b2Vec2 position = wrapper->GetInverseScale() * B2LuaVec2(L, 2);
    const float angle = B2LuaNumber(L, 3) / kDegreesPerRadian;
    b2Body* body = wrapper->GetObject();
    // The lock is tested first, so a call during a step is logged whatever its position. A
    // position that IsWorldVector refuses is dropped without a log line. A missing angle was read
    // as 0 and turns the body back to 0.
    if (!B2RefusedWhileStepping(*body, "SetTransform") && IsWorldVector(position))
        body->SetTransform(position, angle);
    return 0;
}

int BodyGetPosition(lua_State* L)
{
    b2Lua::Tb2bodyLuaWrapper* wrapper = B2BodyWrapper(L);
    return B2PushVec2(L, wrapper->GetScale() * wrapper->GetObject()->GetPosition());
}

int BodyGetAngle(lua_State* L)
{
    // Box2D does not wrap the angle: a body that has made two full turns from 0 answers 720, not
    // 0.
    lua_pushnumber(L, B2BodyWrapper(L)->GetObject()->GetAngle() * kDegreesPerRadian);
    return 1;
}

int BodySetFixedRotation(lua_State* L)
{
    b2Body* body = B2BodyWrapper(L)->GetObject();
    // When the flag changes, Box2D also sets the angular velocity to 0 and recomputes the body's
    // mass, so fixture densities changed earlier take effect here.
    body->SetFixedRotation(B2LuaBool(L, 2));
    return 0;
}

int BodyIsFixedRotation(lua_State* L)
{
    lua_pushboolean(L, B2BodyWrapper(L)->GetObject()->IsFixedRotation() ? 1 : 0);
    return 1;
}

int BodySetAwake(lua_State* L)
{
    b2Body* body = B2BodyWrapper(L)->GetObject();
    // Putting a body to sleep also clears its velocities and the forces gathered for the next
    // step; waking it later does not bring them back.
    body->SetAwake(B2LuaBool(L, 2));
    return 0;
}

int BodyIsAwake(lua_State* L)
{
    lua_pushboolean(L, B2BodyWrapper(L)->GetObject()->IsAwake() ? 1 : 0);
    return 1;
}

int BodySetActive(lua_State* L)
{
    b2Body* body = B2BodyWrapper(L)->GetObject();
    // "Active" in scripts is Box2D's enabled flag. Changing it adds or removes the body's
    // collision proxies, and disabling destroys its contacts, which cannot be done in the middle
    // of a step.
    if (!B2RefusedWhileStepping(*body, "SetActive"))
        body->SetEnabled(B2LuaBool(L, 2));
    return 0;
}

int BodyIsActive(lua_State* L)
{
    lua_pushboolean(L, B2BodyWrapper(L)->GetObject()->IsEnabled() ? 1 : 0);
    return 1;
}

int BodySetLinearVelocity(lua_State* L)
{
    b2Lua::Tb2bodyLuaWrapper* wrapper = B2BodyWrapper(L);
    const b2Vec2 velocity = wrapper->GetInverseScale() * B2LuaVec2(L, 2);
    // A velocity the world cannot take leaves the old one in place, without a log line.
    if (IsWorldVector(velocity))
        wrapper->GetObject()->SetLinearVelocity(velocity);
    return 0;
}

int BodyGetLinearVelocity(lua_State* L)
{
    b2Lua::Tb2bodyLuaWrapper* wrapper = B2BodyWrapper(L);
    return B2PushVec2(L, wrapper->GetScale() * wrapper->GetObject()->GetLinearVelocity());
}

int BodySetAngularVelocity(lua_State* L)
{
    b2Body* body = B2BodyWrapper(L)->GetObject();
    // Angular velocity stays in radians per second, unlike the angle: one full turn per second is
    // about 6.283 here. B2LuaNumber has already replaced a value that is not finite by 0.
    body->SetAngularVelocity(B2LuaNumber(L, 2));
    return 0;
}

int BodyGetAngularVelocity(lua_State* L)
{
    lua_pushnumber(L, B2BodyWrapper(L)->GetObject()->GetAngularVelocity());
    return 1;
}

int BodySetLinearDamping(lua_State* L)
{
    b2Body* body = B2BodyWrapper(L)->GetObject();
    body->SetLinearDamping(B2LuaNumber(L, 2));
    return 0;
}

int BodyGetLinearDamping(lua_State* L)
{
    lua_pushnumber(L, B2BodyWrapper(L)->GetObject()->GetLinearDamping());
    return 1;
}

int BodySetAngularDamping(lua_State* L)
{
    b2Body* body = B2BodyWrapper(L)->GetObject();
    body->SetAngularDamping(B2LuaNumber(L, 2));
    return 0;
}

int BodyGetAngularDamping(lua_State* L)
{
    lua_pushnumber(L, B2BodyWrapper(L)->GetObject()->GetAngularDamping());
    return 1;
}

// Box2D's inverse mass of the body.
float B2InverseMass(const b2Body& body)
{
    // A mass of 4 gives 0.25. A body without mass gives 0, so that no linear push counts as moving
    // it and nothing is divided by 0.
    const float mass = body.GetMass();
    return mass > 0.0f ? 1.0f / mass : 0.0f;
}

// Box2D's inverse rotational inertia about the centre of mass, taken back from the inertia about
// the origin it answers: close enough for a bound, as every mass a body is given keeps the
// centred inertia clear of 0 (IsMassAcceptable).
float B2InverseInertia(const b2Body& body)
{
    // A body of fixed rotation does not turn under any torque, which an inverse inertia of 0
    // expresses.
    if (body.IsFixedRotation())
        return 0.0f;
    const b2Vec2 centre = body.GetLocalCenter();
    // The parallel axis rule run backwards. With mass 2, centre (3, 0) and a centred inertia of 5,
    // Box2D answers 5 + 2 * 9 = 23, and 23 - 18 gives 5 back, whose inverse is 0.2.
    const float inertia = body.GetInertia() - body.GetMass() * b2Dot(centre, centre);
    return inertia > 0.0f ? 1.0f / inertia : 0.0f;
}

// Whether an Apply call leaves the body something a world can step: an impulse the velocities it
// gives, a force or torque the accelerations. Finite arguments still overflow through a light
// body or a far point, and a body that reaches infinity turns NaN and never comes back. Calls
// Box2D ignores (a body that is not dynamic, or asleep and not woken) pass; a refused call is
// logged and neither wakes nor changes the body.
bool B2ApplyAccepted(const b2Body& body, bool wake, const b2Vec2& linear, float angular, bool impulse,
                     const char* method)
{
    if (body.GetType() != b2_dynamicBody || (!wake && !body.IsAwake()))
        return true;
    // For a force or torque these two hold accelerations, despite their names; the length of a
    // step does not enter.
    b2Vec2 velocity = B2InverseMass(body) * linear;
    float spin = B2InverseInertia(body) * angular;
    // An impulse changes the velocity at once, so the sum is what must fit. An impulse of 10 on a
    // mass of 2 moving at 3 is judged as 5 + 3 = 8; a force of 10 is judged as 5 alone.
    if (impulse) {
        velocity += body.GetLinearVelocity();
        spin += body.GetAngularVelocity();
    }
    if (IsWorldVector(velocity) && IsWorldNumber(spin))
        return true;
    LogLine(TString::Format("[Tb2bodyLuaWrapper::%s] The body cannot take the result: the call is ignored.", method));
    return false;
}

// The moment about the body's centre of a force or impulse at a point, as Box2D takes it.
float B2Moment(const b2Body& body, const b2Vec2& point, const b2Vec2& force)
{
    // The arm runs from the centre of mass, not from the body's origin. A point 2 to the right of
    // the centre with a force of (0, 3) gives 2 * 3 = 6, and a force aimed through the centre
    // gives 0.
    return b2Cross(point - body.GetWorldCenter(), force);
}

int BodyApplyForce(lua_State* L)
{
    b2Lua::Tb2bodyLuaWrapper* wrapper = B2BodyWrapper(L);
    const float k = wrapper->GetInverseScale();
    // Force and point are both brought down by the scale: at a scale of 100, a script force of 500
    // acts as 5. A missing point is the world's origin, not the body's centre, and may give a long
    // arm.
    const b2Vec2 force = k * B2LuaVec2(L, 2);
    const b2Vec2 point = k * B2LuaVec2(L, 3);
    // Without this argument wake is false, and Box2D then ignores the call for a sleeping body.
    const bool wake = B2LuaBool(L, 4);
    b2Body* body = wrapper->GetObject();
    if (B2ApplyAccepted(*body, wake, force, B2Moment(*body, point, force), false, "ApplyForce"))
        body->ApplyForce(force, point, wake);
    return 0;
}

int BodyApplyForceToCenter(lua_State* L)
{
    b2Lua::Tb2bodyLuaWrapper* wrapper = B2BodyWrapper(L);
    const b2Vec2 force = wrapper->GetInverseScale() * B2LuaVec2(L, 2);
    const bool wake = B2LuaBool(L, 3);
    b2Body* body = wrapper->GetObject();
    // A force on the centre has no arm, so its moment is 0 and only the linear part is judged.
    if (B2ApplyAccepted(*body, wake, force, 0.0f, false, "ApplyForceToCenter"))
        body->ApplyForceToCenter(force, wake);
    return 0;
}

int BodyApplyTorque(lua_State* L)
{
    b2Body* body = B2BodyWrapper(L)->GetObject();
    // Torque is passed on unscaled, as is the angular impulse below; only the calls that take
    // vectors apply the scale.
    const float torque = B2LuaNumber(L, 2);
    const bool wake = B2LuaBool(L, 3);
    if (B2ApplyAccepted(*body, wake, b2Vec2(0.0f, 0.0f), torque, false, "ApplyTorque"))
        body->ApplyTorque(torque, wake);
    return 0;
}

int BodyApplyLinearImpulse(lua_State* L)
{
    b2Lua::Tb2bodyLuaWrapper* wrapper = B2BodyWrapper(L);
    const float k = wrapper->GetInverseScale();
    const b2Vec2 impulse = k * B2LuaVec2(L, 2);
    const b2Vec2 point = k * B2LuaVec2(L, 3);
    const bool wake = B2LuaBool(L, 4);
    b2Body* body = wrapper->GetObject();
    // The moment is taken from the scaled point and impulse, the same values Box2D is handed, so
    // that the check judges what the call would do.
    if (B2ApplyAccepted(*body, wake, impulse, B2Moment(*body, point, impulse), true, "ApplyLinearImpulse"))
        body->ApplyLinearImpulse(impulse, point, wake);
    return 0;
}

int BodyApplyAngularImpulse(lua_State* L)
{
    b2Body* body = B2BodyWrapper(L)->GetObject();
    const float impulse = B2LuaNumber(L, 2);
    const bool wake = B2LuaBool(L, 3);
    if (B2ApplyAccepted(*body, wake, b2Vec2(0.0f, 0.0f), impulse, true, "ApplyAngularImpulse"))
        body->ApplyAngularImpulse(impulse, wake);
    return 0;
}

const luaL_Reg kBodyMethods[] = {
    {"GetName", &BodyGetName},
    {"SetTransform", &BodySetTransform},
    {"GetPosition", &BodyGetPosition},
    {"GetAngle", &BodyGetAngle},
    {"SetFixedRotation", &BodySetFixedRotation},
    {"IsFixedRotation", &BodyIsFixedRotation},
    {"SetAwake", &BodySetAwake},
    {"IsAwake", &BodyIsAwake},
    {"SetActive", &BodySetActive},
    {"IsActive", &BodyIsActive},
    {"SetLinearVelocity", &BodySetLinearVelocity},
    {"GetLinearVelocity", &BodyGetLinearVelocity},
    {"SetAngularVelocity", &BodySetAngularVelocity},
    {"GetAngularVelocity", &BodyGetAngularVelocity},
    {"SetLinearDamping", &BodySetLinearDamping},
    {"GetLinearDamping", &BodyGetLinearDamping},
    {"SetAngularDamping", &BodySetAngularDamping},
    {"GetAngularDamping", &BodyGetAngularDamping},
    {"ApplyForce", &BodyApplyForce},
    {"ApplyForceToCenter", &BodyApplyForceToCenter},
    {"ApplyTorque", &BodyApplyTorque},
    {"ApplyLinearImpulse", &BodyApplyLinearImpulse},
    {"ApplyAngularImpulse", &BodyApplyAngularImpulse},
    {nullptr, nullptr},
};

// --- Fixture objects -------------------------------------------------------------------------

b2Fixture* B2Fixture(lua_State* L)
{
    // The wrapper's destructor disarms its userdata, so a fixture reached this way still has its
    // wrapper. The cast needs the base at the start of Tb2fixtureLuaWrapper, as for bodies.
    return static_cast<b2Lua::Tb2fixtureLuaWrapper*>(GetObjectFromLuaArg(L, kBox2dFixtureMeta))->GetObject();
}

int FixtureGetName(lua_State* L)
{
    auto* wrapper = static_cast<b2Lua::Tb2fixtureLuaWrapper*>(GetObjectFromLuaArg(L, kBox2dFixtureMeta));
    const TString name = wrapper->GetName();
    lua_pushlstring(L, name.CStr(), name.ByteLength());
    return 1;
}

int FixtureGetBody(lua_State* L)
{
    // A body without a record or a Lua object gives the script no value. Otherwise it gets the
    // very object that stands in the field's bodies table, so the two compare equal.
    const Tb2bodyUserData* data = GetBodyUserData(B2Fixture(L)->GetBody());
    if (data == nullptr || data->mLuaWrapper == nullptr)
        return 0;
    data->mLuaWrapper->Push(L);
    return 1;
}

int FixtureGetDensity(lua_State* L)
{
    lua_pushnumber(L, B2Fixture(L)->GetDensity());
    return 1;
}

int FixtureSetDensity(lua_State* L)
{
    b2Fixture* fixture = B2Fixture(L);
    // Box2D ends the program on a negative density, and on the mass of a density that leaves
    // the body no rotational inertia once a type or fixed-rotation change recomputes it.
    const float density = std::fmax(B2LuaNumber(L, 2), 0.0f);
    // Judged before anything is stored, so a refused density leaves the fixture as it was. A
    // density of -3, or none at all, reaches this line as 0.
    if (!IsMassAcceptable(*fixture->GetBody(), fixture, *fixture->GetShape(), density)) {
        LogLine(TString::Format("[Tb2fixtureLuaWrapper::SetDensity] A density of %g gives a mass Box2D cannot take: "
                                "the call is ignored.",
                                static_cast<double>(density)));
        return 0;
    }
    // Box2D stores the density but leaves the body's mass alone; the new value counts from the
    // next time the mass is recomputed.
    fixture->SetDensity(density);
    return 0;
}

int FixtureGetFriction(lua_State* L)
{
    lua_pushnumber(L, B2Fixture(L)->GetFriction());
    return 1;
}

int FixtureSetFriction(lua_State* L)
{
    b2Fixture* fixture = B2Fixture(L);
    // Box2D does not carry the new friction into contacts that already exist; they keep the value
    // mixed when they began. Restitution behaves the same way.
    fixture->SetFriction(B2LuaNumber(L, 2));
    return 0;
}

int FixtureGetRestitution(lua_State* L)
{
    lua_pushnumber(L, B2Fixture(L)->GetRestitution());
    return 1;
}

int FixtureSetRestitution(lua_State* L)
{
    b2Fixture* fixture = B2Fixture(L);
    fixture->SetRestitution(B2LuaNumber(L, 2));
    return 0;
}

int FixtureIsSensor(lua_State* L)
{
    lua_pushboolean(L, B2Fixture(L)->IsSensor() ? 1 : 0);
    return 1;
}

int FixtureSetSensor(lua_State* L)
{
    b2Fixture* fixture = B2Fixture(L);
    // A real change of the flag also wakes the fixture's body.
    fixture->SetSensor(B2LuaBool(L, 2));
    return 0;
}

int FixtureGetFilterData(lua_State* L)
{
    // The reference points into the fixture, but the table gets copies of the numbers: a script
    // that edits the table must hand it to SetFilterData for the change to count.
    const b2Filter& filter = B2Fixture(L)->GetFilterData();
    lua_createtable(L, 0, 3);
    lua_pushnumber(L, filter.categoryBits);
    lua_setfield(L, -2, "categoryBits");
    lua_pushnumber(L, filter.maskBits);
    lua_setfield(L, -2, "maskBits");
    lua_pushnumber(L, filter.groupIndex);
    lua_setfield(L, -2, "groupIndex");
    return 1;
}

int FixtureSetFilterData(lua_State* L)
{
    b2Fixture* fixture = B2Fixture(L);
    // Anything but a table is ignored silently and the filter stays as it is.
    if (!lua_istable(L, 2))
        return 0;
    // The handle and filter live only after every check that can raise.
    b2Filter filter = fixture->GetFilterData();
    {
        const std::unique_ptr<TLuaTable> table = TLuaTable::FromStack(L, 2);
        if (table != nullptr)
            ReadB2FilterDef(filter, *table);
    }
    // Besides storing the filter, Box2D marks the fixture's existing contacts to be filtered
    // again, so touching pairs are judged by the new bits as well.
    fixture->SetFilterData(filter);
    return 0;
}

// Swallows assignments to a fixture object. Without a __newindex, Lua would raise an error on such
// an assignment instead.
int FixtureNewIndex(lua_State* /*L*/)
{
    return 0;
}

const luaL_Reg kFixtureMethods[] = {
    {"GetName", &FixtureGetName},
    {"GetBody", &FixtureGetBody},
    {"GetDensity", &FixtureGetDensity},
    {"SetDensity", &FixtureSetDensity},
    {"GetFriction", &FixtureGetFriction},
    {"SetFriction", &FixtureSetFriction},
    {"GetRestitution", &FixtureGetRestitution},
    {"SetRestitution", &FixtureSetRestitution},
    {"IsSensor", &FixtureIsSensor},
    {"SetSensor", &FixtureSetSensor},
    {"GetFilterData", &FixtureGetFilterData},
    {"SetFilterData", &FixtureSetFilterData},
    {nullptr, nullptr},
};

// --- Registration ----------------------------------------------------------------------------

// Stack: metatable, table. Sets the methods into the table, each a closure over the metatable,
// which GetObjectFromLuaArg compares without a registry lookup.
void B2SetMethods(lua_State* L, const luaL_Reg* methods)
{
    for (const luaL_Reg* f = methods; f->name != nullptr; ++f) {
        // With the method table on top, -2 is the metatable. Its copy becomes upvalue 1 of the
        // closure, which takes it off the stack, so the method table is on top again for the next
        // round.
        lua_pushvalue(L, -2);
        lua_pushcclosure(L, f->func, 1);
        lua_setfield(L, -2, f->name);
    }
}

// A metatable whose __index looks in the method table (methods, then moreMethods when set), then
// in the object's own table there.
void B2RegisterIndexedMetatable(lua_State* L, const char* metatableName, const char* indexName, const luaL_Reg* methods,
                                const luaL_Reg* moreMethods = nullptr)
{
    // When the name is already registered this pushes the existing metatable, whose fields are
    // then set anew. The method table below is a new one each time.
    luaL_newmetatable(L, metatableName);
    lua_newtable(L);
    B2SetMethods(L, methods);
    if (moreMethods != nullptr)
        B2SetMethods(L, moreMethods);
    // The method table is shared: the registry entry lets B2SetOwnTable add tables of single
    // objects, and the __index closure searches the same table. Methods have string keys and
    // objects are their own keys, so they cannot collide.
    lua_pushvalue(L, -1);
    lua_setfield(L, LUA_REGISTRYINDEX, indexName);
    lua_pushcclosure(L, &MethodOrFieldIndex, 1);
    lua_setfield(L, -2, "__index");
    // Lua's getmetatable then answers true instead of the metatable, and its setmetatable refuses
    // to replace it. The C API calls used here are not affected.
    lua_pushboolean(L, 1);
    lua_setfield(L, -2, "__metatable");
    lua_pop(L, 1);
}

// registry[indexName][object on top] = value under it; pops both.
void B2SetOwnTable(lua_State* L, const char* indexName)
{
    lua_getfield(L, LUA_REGISTRYINDEX, indexName);
    if (!lua_istable(L, -1)) {
        // Even without an index table the object and its value are popped, together with what the
        // lookup pushed, so callers can count on a balanced stack.
        lua_pop(L, 3);
        return;
    }
    // Turns object, value, table into table, object, value, the order lua_rawset needs. A nil
    // value removes the entry, which is how the destructor and UnregisterFromLua let go of the
    // object's own table.
    lua_insert(L, -3);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

} // namespace

void RegisterBox2dLua()
{
    TWindowScript* script = WindowScript();
    lua_State* L = script != nullptr ? script->GetLuaState() : nullptr;
    if (L == nullptr) {
        LogLine("[RegisterBox2dLua] No window script: box2d is not registered.");
        return;
    }
    RegisterBox2dLua(L);
}

// Builds the global box2d with its functions and an empty world table, then the metatables of the
// three object classes. It must run before a field registers itself: TPhysicsField::RegisterInLua
// looks for the world table in the registry and gives up without it.
void RegisterBox2dLua(lua_State* L)
{
    static const luaL_Reg kFunctions[] = {
        {"debug", &B2Debug},
        {"createStaticBody", &B2CreateStaticBody},
        {"createDynamicBody", &B2CreateDynamicBody},
        {"createFixture", &B2CreateFixture},
        {"createCircleShape", &B2CreateCircleShape},
        {"createPolygonShape", &B2CreatePolygonShape},
        {"createEdgeShape", &B2CreateEdgeShape},
        {"createChainShape", &B2CreateChainShape},
        {"createFrictionJoint", &B2CreateFrictionJoint},
        {nullptr, nullptr},
    };
    const int top = lua_gettop(L);
    RegisterLuaUtilsMetatables(L);
    lua_newtable(L);
    MakeReadOnlyProxy(L);
    // The backing table's values are weak: the registry keeps the functions.
    lua_newtable(L);
    for (const luaL_Reg* f = kFunctions; f->name != nullptr; ++f) {
        lua_pushcfunction(L, f->func);
        lua_pushvalue(L, -1);
        lua_setfield(L, -3, f->name);
        lua_pushstring(L, f->name);
        lua_insert(L, -2);
        lua_pushvalue(L, -4);
        lua_insert(L, -3);
        // The stack is now box2d, functions, box2d, name, function: the shuffling above puts the
        // proxy under the key and value. The pop of 2 after it leaves box2d and functions for the
        // next round.
        BackingTableSet(L);
        lua_pop(L, 2);
    }
    // This entry is what keeps the functions alive; without it the collector could take them and
    // calls such as box2d.createFixture would find nil.
    lua_setfield(L, LUA_REGISTRYINDEX, "box2d.functions");
    lua_newtable(L);
    MakeReadOnlyProxy(L);
    lua_pushvalue(L, -1);
    // The registry copy has two uses: it holds the world table, which box2d refers to weakly, and
    // gives the field code a way to it that does not depend on the global box2d.
    lua_setfield(L, LUA_REGISTRYINDEX, kBox2dWorldKey);
    lua_pushstring(L, "world");
    lua_insert(L, -2);
    BackingTableSet(L);
    lua_pop(L, 1);
    lua_setfield(L, LUA_GLOBALSINDEX, "box2d");

    // The flavour is asked once, here: where it lacks debug draw the two methods are not there at
    // all, and calling one is an error in the script.
    B2RegisterIndexedMetatable(L, kBox2dFieldMeta, kBox2dFieldIndex, kFieldMethods,
                               TFlavour::Current().FieldHasPreUpdateAndDebugDraw() ? kFieldDebugDrawMethods : nullptr);
    B2RegisterIndexedMetatable(L, kBox2dBodyMeta, kBox2dBodyIndex, kBodyMethods);
    luaL_newmetatable(L, kBox2dFixtureMeta);
    // Fixtures have no tables of their own, so the metatable doubles as the method table. The copy
    // gives B2SetMethods the two stack slots it expects, both the same table.
    lua_pushvalue(L, -1);
    B2SetMethods(L, kFixtureMethods);
    lua_pop(L, 1);
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, &FixtureNewIndex);
    lua_setfield(L, -2, "__newindex");
    lua_pushboolean(L, 1);
    lua_setfield(L, -2, "__metatable");
    lua_settop(L, top);
}

// Every method of the three classes gets its C++ object through here. Argument 1 may be the
// userdata or a table that carries it as __object. It either returns a live pointer of the named
// class or raises, and leaves the stack as it was.
void* GetObjectFromLuaArg(lua_State* L, const char* metatableName)
{
    int index = 1;
    if (lua_istable(L, 1)) {
        lua_getfield(L, 1, "__object");
        // Light userdata is refused first because it is a bare pointer, with no block of its own
        // to read an object's address from.
        if (lua_type(L, -1) == LUA_TLIGHTUSERDATA)
            luaL_error(L, "A light userdata is no %s object.", metatableName);
        if (lua_type(L, -1) != LUA_TUSERDATA)
            luaL_error(L, "The table does not have a userdata member called __object.");
        // An absolute index, as the metatables pushed below would shift a relative one.
        index = lua_gettop(L);
    } else if (lua_type(L, 1) != LUA_TUSERDATA) {
        luaL_argerror(L, 1, "must be userdata or a table with a userdata member called __object");
    }
    // The metatable names the object's class; a disarmed object has none.
    bool ours = false;
    if (lua_getmetatable(L, index) != 0) {
        // The methods carry their class's metatable; other callers look it up.
        if (lua_istable(L, lua_upvalueindex(1)))
            lua_pushvalue(L, lua_upvalueindex(1));
        else
            lua_getfield(L, LUA_REGISTRYINDEX, metatableName);
        // Comparing identity keeps one class's object out of another's methods: a fixture given to
        // a body method fails here, before its address is read as a body's.
        ours = lua_rawequal(L, -1, -2) != 0;
        lua_pop(L, 2);
    }
    void* object =
        ours && lua_objlen(L, index) >= sizeof(void*) ? *static_cast<void**>(lua_touserdata(L, index)) : nullptr;
    if (object == nullptr)
        luaL_error(L, "A %s object expected (a disarmed one is gone with its field).", metatableName);
    if (index != 1)
        lua_pop(L, 1);
    return object;
}

// Clears the stored address and takes the metatable away, so a script that kept the object finds
// no methods on it, and a method it saved earlier raises instead of using a deleted object. Pops
// the top value whatever its type.
void DisarmTopUserData(lua_State* L)
{
    if (lua_type(L, -1) == LUA_TUSERDATA && lua_objlen(L, -1) >= sizeof(void*)) {
        *static_cast<void**>(lua_touserdata(L, -1)) = nullptr;
        lua_pushnil(L);
        lua_setmetatable(L, -2);
    }
    lua_pop(L, 1);
}

namespace b2Lua {

template <class T>
Tb2AbstractLuaWrapper<T>::Tb2AbstractLuaWrapper(lua_State* L, T* object, const char* metatableName) : mObject(object)
{
    // The userdata stores this address, not a copy, so the wrapper must stay where it was made for
    // as long as it lives; the user data records hold it by pointer.
    PushTypedUserData(L, this, metatableName);
    // Takes the new userdata off the stack and keeps hold of it, so it is not collected while the
    // wrapper lives, even when no script refers to it.
    mLuaObject = std::make_unique<TLuaObjectWrapper>(L);
}

template <class T>
Tb2AbstractLuaWrapper<T>::~Tb2AbstractLuaWrapper()
{
    // For a body this runs after ~Tb2bodyLuaWrapper, which still needs the object to find its
    // entry in the index table.
    mLuaObject->Push();
    DisarmTopUserData(mLuaObject->GetState());
}

template <class T>
void Tb2AbstractLuaWrapper<T>::Push(lua_State* L) const
{
    // The stack given is the caller's, which in a method call can be that of a coroutine and not
    // the one GetState answers.
    mLuaObject->Push(L);
}

template <class T>
lua_State* Tb2AbstractLuaWrapper<T>::GetState() const
{
    return mLuaObject->GetState();
}

// Looked up in the body's record at each call, with an empty name when there is none. These
// specialisations must come before the explicit instantiations below.
template <>
TString Tb2AbstractLuaWrapper<b2Body>::GetName() const
{
    const Tb2bodyUserData* data = GetBodyUserData(mObject);
    return data != nullptr ? data->mName : TString();
}

template <>
int Tb2AbstractLuaWrapper<b2Body>::GetId() const
{
    const Tb2bodyUserData* data = GetBodyUserData(mObject);
    return data != nullptr ? data->mId : 0;
}

template <>
TString Tb2AbstractLuaWrapper<b2Fixture>::GetName() const
{
    const Tb2fixtureUserData* data = GetFixtureUserData(mObject);
    return data != nullptr ? data->mName : TString();
}

template <>
int Tb2AbstractLuaWrapper<b2Fixture>::GetId() const
{
    const Tb2fixtureUserData* data = GetFixtureUserData(mObject);
    return data != nullptr ? data->mId : 0;
}

// The template's members are defined in this source file, so the two instantiations needed
// elsewhere are generated here.
template class Tb2AbstractLuaWrapper<b2Body>;
template class Tb2AbstractLuaWrapper<b2Fixture>;

Tb2bodyLuaWrapper::Tb2bodyLuaWrapper(lua_State* L, b2Body* body, float scale)
    : Tb2AbstractLuaWrapper<b2Body>(L, body, kBox2dBodyMeta)
{
    // The inverse is tested too: a scale of 1e-40 is above 0, yet its inverse of 1e40 does not fit
    // a float. A refused scale leaves both members at their initial values, so they stay a
    // matching pair.
    if (std::isfinite(scale) && scale > 0.0f && std::isfinite(1.0f / scale)) {
        mScale = scale;
        mInverseScale = 1.0f / scale;
    }
    lua_newtable(L);
    MakeReadOnlyProxy(L);
    lua_pushvalue(L, -1);
    mFixturesTable = std::make_unique<TLuaObjectWrapper>(L);
    // Builds {fixtures = proxy} and files it as the body's own table, where __index finds it when
    // a script reads body.fixtures. The proxy is also kept in mFixturesTable, through which
    // AddFixture fills it.
    lua_createtable(L, 0, 1);
    lua_insert(L, -2);
    lua_setfield(L, -2, "fixtures");
    mLuaObject->Push(L);
    lua_insert(L, -2);
    B2SetOwnTable(L, kBox2dBodyIndex);
}

Tb2bodyLuaWrapper::~Tb2bodyLuaWrapper()
{
    lua_State* L = mLuaObject->GetState();
    mLuaObject->Push();
    // A nil value drops the body's own table from the index. The index holds the object as a key,
    // so leaving the entry would keep the dead object and its fixtures table alive.
    lua_pushnil(L);
    B2SetOwnTable(L, kBox2dBodyIndex);
    mFixturesTable->Push();
    ReleaseProxy(L);
    lua_pop(L, 1);
}

void Tb2bodyLuaWrapper::AddFixture(const TString& name, int id, const Tb2AbstractLuaWrapper<b2Fixture>& fixture)
{
    lua_State* L = mFixturesTable->GetState();
    mFixturesTable->Push();
    // Named fixtures are found by name and unnamed ones by number, as in fixtures[1]. Lua keeps
    // the number 1 and the string "1" apart, so a fixture named "1" does not hide the first
    // unnamed one.
    if (name.IsSet())
        lua_pushlstring(L, name.CStr(), name.ByteLength());
    else
        lua_pushnumber(L, id);
    fixture.Push(L);
    BackingTableSet(L);
    lua_pop(L, 2);
}

Tb2fixtureLuaWrapper::Tb2fixtureLuaWrapper(lua_State* L, b2Fixture* fixture)
    : Tb2AbstractLuaWrapper<b2Fixture>(L, fixture, kBox2dFixtureMeta)
{
}

} // namespace b2Lua

// Makes the field's Lua object with its bodies table and enters it in box2d.world under the
// field's name. Bodies must be added afterwards: AddBodyToLua does nothing while mLuaObject is
// null.
void TPhysicsField::RegisterInLua()
{
    TWindowScript* script = WindowScript();
    lua_State* L = script != nullptr ? script->GetLuaState() : nullptr;
    if (L == nullptr)
        return;
    lua_getfield(L, LUA_REGISTRYINDEX, kBox2dWorldKey);
    const bool registered = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (!registered) {
        LogLine(TString::Format("[TPhysicsField::RegisterInLua] box2d is not registered: %s has no Lua object.",
                                GetName()));
        return;
    }
    PushTypedUserData(L, this, kBox2dFieldMeta);
    // One copy goes into mLuaObject; the other stays at the bottom of the stack for the own table
    // and the world entry.
    lua_pushvalue(L, -1);
    mLuaObject = std::make_unique<TLuaObjectWrapper>(L);
    lua_newtable(L);
    MakeReadOnlyProxy(L);
    lua_pushvalue(L, -1);
    mBodiesTable = std::make_unique<TLuaObjectWrapper>(L);
    lua_createtable(L, 0, 1);
    lua_insert(L, -2);
    lua_setfield(L, -2, "bodies");
    lua_pushvalue(L, -2);
    lua_insert(L, -2);
    B2SetOwnTable(L, kBox2dFieldIndex);
    // Stack: field object.
    lua_getfield(L, LUA_REGISTRYINDEX, kBox2dWorldKey);
    lua_pushstring(L, GetName().CStr());
    lua_pushvalue(L, -3);
    // A field already entered under this name is replaced in the table but keeps its own object.
    BackingTableSet(L);
    lua_pop(L, 3);
}

// Undoes RegisterInLua. Without a Lua object, because registration failed or this has already run,
// it does nothing. The references are reset last, as each step before needs them to push the
// object or the bodies table.
void TPhysicsField::UnregisterFromLua()
{
    if (mLuaObject == nullptr)
        return;
    lua_State* L = mLuaObject->GetState();
    const int top = lua_gettop(L);
    mBodiesTable->Push();
    ReleaseProxy(L);
    lua_settop(L, top);
    // Another field of the same name may hold the entry by now.
    lua_getfield(L, LUA_REGISTRYINDEX, kBox2dWorldKey);
    lua_pushstring(L, GetName().CStr());
    BackingTableGet(L);
    mLuaObject->Push();
    // Compares the entry with this field's object itself, so that closing an old field does not
    // remove a newer one that took over its name.
    const bool ours = lua_rawequal(L, -1, -2) != 0;
    lua_settop(L, top);
    if (ours) {
        lua_getfield(L, LUA_REGISTRYINDEX, kBox2dWorldKey);
        lua_pushstring(L, GetName().CStr());
        lua_pushnil(L);
        BackingTableSet(L);
        lua_settop(L, top);
    }
    mLuaObject->Push();
    lua_pushnil(L);
    B2SetOwnTable(L, kBox2dFieldIndex);
    mLuaObject->Push();
    DisarmTopUserData(L);
    lua_settop(L, top);
    mBodiesTable.reset();
    mLuaObject.reset();
}

// Expects data.mName to be set, as it becomes the key in the bodies table. The wrapper copies the
// field's scale at this moment and belongs to data, so deleting the record disarms the object.
void TPhysicsField::AddBodyToLua(b2Body* body, Tb2bodyUserData& data)
{
    if (mLuaObject == nullptr)
        return;
    lua_State* L = mLuaObject->GetState();
    data.mLuaWrapper = std::make_unique<b2Lua::Tb2bodyLuaWrapper>(L, body, mScale);
    mBodiesTable->Push();
    lua_pushlstring(L, data.mName.CStr(), data.mName.ByteLength());
    data.mLuaWrapper->Push(L);
    BackingTableSet(L);
    lua_pop(L, 2);
}

// The body must have gone through AddBodyToLua first; a fixture of a body without a Lua object
// gets none either. The name and id must be set by now, since AddFixture takes its key from them.
void TPhysicsField::AddFixtureToLua(b2Fixture* fixture, Tb2fixtureUserData& data)
{
    Tb2bodyUserData* body = GetBodyUserData(fixture->GetBody());
    if (body == nullptr || body->mLuaWrapper == nullptr)
        return;
    data.mLuaWrapper = std::make_unique<b2Lua::Tb2fixtureLuaWrapper>(body->mLuaWrapper->GetState(), fixture);
    body->mLuaWrapper->AddFixture(data.mName, data.mId, *data.mLuaWrapper);
}
