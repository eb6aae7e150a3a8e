// Box2D definitions read from Lua tables: bodies, fixtures, shapes, filters, friction joints and
// the small vector readers they share. Lengths in a table are multiplied by the caller's factor
// (1 for hit-test shapes in pixels, 1 / scale for a physics field); angles are degrees.
//
// Box2D asserts on definitions it cannot build, and its assertions end the program. So every
// reader checks first: a number that is not finite (or that no float holds) reads as 0, a
// negative damping as 0, and a shape Box2D would refuse gives no shape and one log line naming
// the owner.
#pragma once

#include <cstdint>
#include <memory>

#include <box2d/b2_math.h>

#include "core/foundation/tstring.h"

class b2Body;
class b2Fixture;
class b2Shape;
struct b2BodyDef;
struct b2Filter;
struct b2FixtureDef;
struct b2FrictionJointDef;

namespace LF50 {
class TLuaTable;
} // namespace LF50

// Reads table[key] as {x, y} into v, v's values as defaults; false (v unchanged) when
// table[key] is not a table.
bool ReadVec2Field(const char* key, const LF50::TLuaTable& table, b2Vec2& v);
// The same for the array element table[index].
bool ReadVec2Element(int32_t index, const LF50::TLuaTable& table, b2Vec2& v);
// "x" and "y" of the table itself, v's values as defaults.
void ReadVec2Fields(const LF50::TLuaTable& table, b2Vec2& v);
// Finite and within the lengths, speeds and accelerations a world can step (1e7 a component).
bool IsWorldNumber(float value);
bool IsWorldVector(const b2Vec2& v);
// "x" and "y" of the table, 0 when missing or not finite.
b2Vec2 ReadVec2OrZero(const LF50::TLuaTable& table);

// A new shape from a shape table, or null. "type" is Box2D's b2Shape::Type: 0 circle ("radius", "center"), 1 edge
// (elements 1 and 2 further apart than Box2D's slop, always two-sided: "prev" and "next" are
// not read), 2 polygon (3 to 8
// point elements, or without elements a box "hx", "hy", "center", "angle" whose half sizes
// pass Box2D's linear slop), 3 chain
// (point elements, "loop", optional ghosts "prev" and "next", extrapolated when missing).
// Another type gives null silently; a table Box2D would refuse gives null and a log line that
// names the owner (the window the shape is for).
std::unique_ptr<b2Shape> ReadB2ShapeDef(const LF50::TLuaTable& table, float factor,
                                        const LF50::TString& owner = LF50::TString());

// Whether Box2D can take the body's mass once the fixture has the density, or once a fixture of
// the shape and density is added (fixture null), whatever type the body has or is given later:
// its mass step ends the program on a rotational inertia that is not above 0, which float
// cancellation gives a shape far from the body's centre.
bool IsMassAcceptable(const b2Body& body, const b2Fixture* fixture, const b2Shape& shape, float density);

// Fills def from a body table over Box2D's defaults: "type" (a b2BodyType: 0 static, 1 kinematic,
// 2 dynamic, anything else static), "position" and "linearVelocity" (x factor), "angle" (degrees),
// "active", "bullet", "fixedRotation", "linearDamping", "angularDamping", "angularVelocity"
// (radians per second). Sleeping, the awake flag and the gravity scale keep their defaults.
void ReadB2BodyDef(b2BodyDef& def, const LF50::TLuaTable& table, float factor);
// Fills def from a fixture table: "shape" (the returned shape, also set as def.shape; null when
// the table has none or it is refused), "isSensor", "density" (negative reads 0) and "friction" (default 1),
// "restitution", "filter". The caller owns the shape.
std::unique_ptr<b2Shape> ReadB2FixtureDef(const LF50::TLuaTable& table, b2FixtureDef& def, float factor,
                                          const LF50::TString& owner = LF50::TString());
// "categoryBits", "maskBits", "groupIndex" over the filter's current values, each truncated and
// kept in 16 bits (65537 becomes 1).
void ReadB2FilterDef(b2Filter& filter, const LF50::TLuaTable& table);
// A friction joint's "localAnchorA", "localAnchorB" (metres, unscaled), "collideConnected",
// "maxForce", "maxTorque" (negative reads 0); bodies and user data cleared for the caller.
void ReadB2JointDef(b2FrictionJointDef& def, const LF50::TLuaTable& table);
