// The Box2D definition readers: bodies, fixtures, shapes, filters, friction joints, vectors.
#include "game/base/box2dreaders.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <box2d/b2_chain_shape.h>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_body.h>
#include <box2d/b2_edge_shape.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_friction_joint.h>
#include <box2d/b2_polygon_shape.h>

#include "core/foundation/tlog.h"
#include "core/script/tluatable.h"

using namespace LF50;

namespace {

// Single-precision pi, as the tables' degrees have always been converted.
constexpr float kShapePi = 3.1415927f;
// Beyond this the products Box2D forms overflow single precision.
constexpr float kShapeLargestCoordinate = 1.0e7f;
// Box2D asserts on a polygon whose area is not above its epsilon; a margin keeps our own sum's
// rounding on the safe side.
constexpr float kShapeSmallestArea = 16.0f * b2_epsilon;

bool Usable(float value)
{
    return std::isfinite(value) && std::fabs(value) <= kShapeLargestCoordinate;
}

bool Usable(const b2Vec2& v)
{
    return Usable(v.x) && Usable(v.y);
}

bool AllUsable(const std::vector<b2Vec2>& points)
{
    for (const b2Vec2& p : points) {
        if (!Usable(p))
            return false;
    }
    return true;
}

void Refuse(const TString& owner, const char* reason)
{
    LogLine(TString::Format("[ReadB2ShapeDef] Window \"%s\": %s", owner.CStr(), reason));
}

// A number as a float: the default for nil, 0 when it is not finite or no float holds it.
float FiniteNumber(const TLuaTable& table, const char* key, float defaultValue)
{
    const auto value = static_cast<float>(table.GetNumber(key, defaultValue));
    return std::isfinite(value) ? value : 0.0f;
}

// A length or velocity for Box2D: 0 when it is not finite or beyond what the world can step.
float WorldNumber(float value)
{
    return Usable(value) ? value : 0.0f;
}

b2Vec2 WorldVector(const b2Vec2& v)
{
    return b2Vec2(WorldNumber(v.x), WorldNumber(v.y));
}

// 16 bits of a number truncated toward zero, as the C conversion of an in-range value.
uint16_t Low16Bits(double value)
{
    if (!std::isfinite(value))
        return 0;
    const double truncated = std::trunc(value);
    const double wrapped = std::fmod(truncated, 65536.0);
    return static_cast<uint16_t>(static_cast<int32_t>(wrapped < 0.0 ? wrapped + 65536.0 : wrapped));
}

// The point elements 1 .. n: a slot per element, (0, 0) for an element that is not a table,
// which is not counted.
std::vector<b2Vec2> ReadPoints(const TLuaTable& table, float factor, int32_t& counted)
{
    const auto n = static_cast<int32_t>(table.GetLength());
    std::vector<b2Vec2> points(static_cast<size_t>(n), b2Vec2(0.0f, 0.0f));
    counted = 0;
    for (int32_t i = 0; i < n; ++i) {
        b2Vec2 p(0.0f, 0.0f);
        if (ReadVec2Element(i + 1, table, p)) {
            points[static_cast<size_t>(i)] = factor * p;
            ++counted;
        }
    }
    return points;
}

// The number of vertices Box2D's polygon set would keep, worked out the way it does (weld,
// then gift wrapping from the right-most point), or 0 when the set would assert on it: too
// few or too many points, a hull with fewer than 3 vertices or a loop that does not close
// within 8, a degenerate edge, no area.
int32_t PolygonHullCount(const b2Vec2* vertices, int32_t count)
{
    if (count < 3 || count > b2_maxPolygonVertices)
        return 0;
    b2Vec2 ps[b2_maxPolygonVertices];
    int32_t n = 0;
    const float weld = 0.5f * b2_linearSlop;
    for (int32_t i = 0; i < count; ++i) {
        bool unique = true;
        for (int32_t j = 0; j < n && unique; ++j)
            unique = b2DistanceSquared(vertices[i], ps[j]) >= weld * weld;
        if (unique)
            ps[n++] = vertices[i];
    }
    if (n < 3)
        return 0;
    int32_t i0 = 0;
    float x0 = ps[0].x;
    for (int32_t i = 1; i < n; ++i) {
        if (ps[i].x > x0 || (ps[i].x == x0 && ps[i].y < ps[i0].y)) {
            i0 = i;
            x0 = ps[i].x;
        }
    }
    int32_t hull[b2_maxPolygonVertices];
    int32_t m = 0;
    int32_t ih = i0;
    for (;;) {
        if (m >= b2_maxPolygonVertices)
            return 0;
        hull[m] = ih;
        int32_t ie = 0;
        for (int32_t j = 1; j < n; ++j) {
            if (ie == ih) {
                ie = j;
                continue;
            }
            const b2Vec2 r = ps[ie] - ps[hull[m]];
            const b2Vec2 v = ps[j] - ps[hull[m]];
            const float c = b2Cross(r, v);
            if (c < 0.0f)
                ie = j;
            if (c == 0.0f && v.LengthSquared() > r.LengthSquared())
                ie = j;
        }
        ++m;
        ih = ie;
        if (ie == i0)
            break;
    }
    if (m < 3)
        return 0;
    float area = 0.0f;
    const b2Vec2 s = ps[hull[0]];
    for (int32_t i = 0; i < m; ++i) {
        const b2Vec2 a = ps[hull[i]];
        const b2Vec2 b = ps[hull[i + 1 < m ? i + 1 : 0]];
        if ((b - a).LengthSquared() <= b2_epsilon * b2_epsilon)
            return 0;
        area += 0.5f * b2Cross(a - s, b - s);
    }
    return area > kShapeSmallestArea ? m : 0;
}

// Box2D's chain builders assert on consecutive points closer than its linear slop.
bool PointsApart(const std::vector<b2Vec2>& points, bool closed)
{
    const float slop = b2_linearSlop * b2_linearSlop;
    for (size_t i = 1; i < points.size(); ++i) {
        if (b2DistanceSquared(points[i - 1], points[i]) <= slop)
            return false;
    }
    return !closed || b2DistanceSquared(points.back(), points.front()) > slop;
}

std::unique_ptr<b2Shape> ReadCircle(const TLuaTable& table, float factor, const TString& owner)
{
    auto circle = std::make_unique<b2CircleShape>();
    circle->m_radius = static_cast<float>(table.GetNumber("radius", 0.0)) * factor;
    b2Vec2 centre(0.0f, 0.0f);
    ReadVec2Field("center", table, centre);
    circle->m_p = factor * centre;
    if (!Usable(circle->m_radius) || !Usable(circle->m_p)) {
        Refuse(owner, "a circle needs a finite centre and radius.");
        return nullptr;
    }
    return circle;
}

std::unique_ptr<b2Shape> ReadEdge(const TLuaTable& table, float factor, const TString& owner)
{
    b2Vec2 v1(0.0f, 0.0f);
    b2Vec2 v2(0.0f, 0.0f);
    ReadVec2Element(1, table, v1);
    ReadVec2Element(2, table, v2);
    v1 *= factor;
    v2 *= factor;
    // Box2D asserts on an edge without length when a circle touches it.
    if (!Usable(v1) || !Usable(v2) || b2DistanceSquared(v1, v2) <= b2_linearSlop * b2_linearSlop) {
        Refuse(owner, "an edge needs two finite points further apart than Box2D's slop.");
        return nullptr;
    }
    // Ghost vertices would make the edge one-sided, which no description asks for: they only
    // ever smoothed contacts.
    auto edge = std::make_unique<b2EdgeShape>();
    edge->SetTwoSided(v1, v2);
    return edge;
}

std::unique_ptr<b2Shape> ReadBox(const TLuaTable& table, float factor, const TString& owner)
{
    const float hx = static_cast<float>(table.GetNumber("hx", 0.0)) * factor;
    const float hy = static_cast<float>(table.GetNumber("hy", 0.0)) * factor;
    b2Vec2 centre(0.0f, 0.0f);
    ReadVec2Field("center", table, centre);
    centre *= factor;
    const float angle = static_cast<float>(table.GetNumber("angle", 0.0)) * kShapePi / 180.0f;
    // Box2D refuses a box on a dynamic body whose half sizes do not pass its slop.
    const bool sized = Usable(hx) && Usable(hy) && hx > b2_linearSlop && hy > b2_linearSlop &&
        4.0f * hx * hy > kShapeSmallestArea;
    if (!sized || !Usable(centre) || !std::isfinite(angle)) {
        Refuse(owner, "a box needs finite half sizes above Box2D's slop and a finite centre and angle.");
        return nullptr;
    }
    auto polygon = std::make_unique<b2PolygonShape>();
    polygon->SetAsBox(hx, hy, centre, angle);
    return polygon;
}

std::unique_ptr<b2Shape> ReadPolygon(const TLuaTable& table, float factor, const TString& owner)
{
    if (table.GetLength() == 0)
        return ReadBox(table, factor, owner);
    int32_t counted = 0;
    std::vector<b2Vec2> points = ReadPoints(table, factor, counted);
    // The polygon takes the first counted slots, whatever the elements that made them.
    points.resize(static_cast<size_t>(counted));
    if (!AllUsable(points) || PolygonHullCount(points.data(), counted) < 3) {
        Refuse(owner, "a polygon needs 3 to 8 finite points whose hull keeps 3.");
        return nullptr;
    }
    auto polygon = std::make_unique<b2PolygonShape>();
    polygon->Set(points.data(), counted);
    return polygon;
}

std::unique_ptr<b2Shape> ReadChain(const TLuaTable& table, float factor, const TString& owner)
{
    int32_t counted = 0;
    std::vector<b2Vec2> points = ReadPoints(table, factor, counted);
    points.resize(static_cast<size_t>(counted));
    const bool loop = table.GetBool("loop", false);
    if (counted < (loop ? 3 : 2) || !AllUsable(points) || !PointsApart(points, loop)) {
        Refuse(owner, loop ? "a loop needs 3 finite points, no two neighbours closer than Box2D's slop."
                           : "a chain needs 2 finite points, no two neighbours closer than Box2D's slop.");
        return nullptr;
    }
    auto chain = std::make_unique<b2ChainShape>();
    if (loop) {
        chain->CreateLoop(points.data(), counted);
        return chain;
    }
    // Without ghosts the chain's ends continue straight on.
    b2Vec2 next = 2.0f * points[points.size() - 1] - points[points.size() - 2];
    b2Vec2 prev = 2.0f * points[0] - points[1];
    if (ReadVec2Field("next", table, next))
        next *= factor;
    if (ReadVec2Field("prev", table, prev))
        prev *= factor;
    if (!Usable(next) || !Usable(prev)) {
        Refuse(owner, "a chain's ghost points must be finite.");
        return nullptr;
    }
    chain->CreateChain(points.data(), counted, prev, next);
    return chain;
}

// The table's "type" (truncated, default 0) as a Box2D enum value below count, or -1 when it is
// none of them: the scripts write Box2D's own numbers.
int ReadBox2dType(const TLuaTable& table, int count)
{
    const double type = std::trunc(table.GetNumber("type", 0.0));
    return type >= 0.0 && type < count ? static_cast<int>(type) : -1;
}

} // namespace

bool ReadVec2Field(const char* key, const TLuaTable& table, b2Vec2& v)
{
    const std::unique_ptr<TLuaTable> field = table.GetTable(key);
    if (field == nullptr)
        return false;
    ReadVec2Fields(*field, v);
    return true;
}

bool ReadVec2Element(int32_t index, const TLuaTable& table, b2Vec2& v)
{
    const std::unique_ptr<TLuaTable> element = table.GetTable(static_cast<double>(index));
    if (element == nullptr)
        return false;
    ReadVec2Fields(*element, v);
    return true;
}

void ReadVec2Fields(const TLuaTable& table, b2Vec2& v)
{
    v.x = static_cast<float>(table.GetNumber("x", v.x));
    v.y = static_cast<float>(table.GetNumber("y", v.y));
}

std::unique_ptr<b2Shape> ReadB2ShapeDef(const TLuaTable& table, float factor, const TString& owner)
{
    switch (ReadBox2dType(table, b2Shape::e_typeCount)) {
    case b2Shape::e_circle:
        return ReadCircle(table, factor, owner);
    case b2Shape::e_edge:
        return ReadEdge(table, factor, owner);
    case b2Shape::e_polygon:
        return ReadPolygon(table, factor, owner);
    case b2Shape::e_chain:
        return ReadChain(table, factor, owner);
    default:
        return nullptr;
    }
}

bool IsMassAcceptable(const b2Body& body, const b2Fixture* fixture, const b2Shape& shape, float density)
{
    // Box2D's own sums for a dynamic body, in its order: a new fixture comes first in the list.
    float mass = 0.0f;
    float inertia = 0.0f;
    b2Vec2 centre(0.0f, 0.0f);
    const auto add = [&](const b2Shape& part, float partDensity) {
        if (partDensity == 0.0f)
            return;
        b2MassData data;
        part.ComputeMass(&data, partDensity);
        mass += data.mass;
        centre += data.mass * data.center;
        inertia += data.I;
    };
    if (fixture == nullptr)
        add(shape, density);
    for (const b2Fixture* f = body.GetFixtureList(); f != nullptr; f = f->GetNext())
        add(*f->GetShape(), f == fixture ? density : f->GetDensity());
    if (!std::isfinite(mass) || !std::isfinite(inertia) || !std::isfinite(centre.x) || !std::isfinite(centre.y))
        return false;
    if (mass > 0.0f)
        centre *= 1.0f / mass;
    if (inertia <= 0.0f)
        return true;
    // A margin over Box2D's test, for a compiler that rounds these steps differently.
    const float shifted = inertia - mass * b2Dot(centre, centre);
    return std::isfinite(shifted) && shifted > 1.0e-6f * inertia;
}

bool IsWorldNumber(float value)
{
    return Usable(value);
}

bool IsWorldVector(const b2Vec2& v)
{
    return Usable(v);
}

b2Vec2 ReadVec2OrZero(const TLuaTable& table)
{
    return b2Vec2(FiniteNumber(table, "x", 0.0f), FiniteNumber(table, "y", 0.0f));
}

void ReadB2BodyDef(b2BodyDef& def, const TLuaTable& table, float factor)
{
    def = b2BodyDef();
    const int type = ReadBox2dType(table, b2_dynamicBody + 1);
    if (type >= 0)
        def.type = static_cast<b2BodyType>(type);
    b2Vec2 position(0.0f, 0.0f);
    ReadVec2Field("position", table, position);
    def.position = WorldVector(factor * position);
    def.angle = WorldNumber(FiniteNumber(table, "angle", 0.0f) * kShapePi / 180.0f);
    def.enabled = table.GetBool("active", true);
    def.bullet = table.GetBool("bullet", false);
    def.fixedRotation = table.GetBool("fixedRotation", false);
    def.linearDamping = std::max(FiniteNumber(table, "linearDamping", 0.0f), 0.0f);
    def.angularDamping = std::max(FiniteNumber(table, "angularDamping", 0.0f), 0.0f);
    b2Vec2 velocity(0.0f, 0.0f);
    ReadVec2Field("linearVelocity", table, velocity);
    def.linearVelocity = WorldVector(factor * velocity);
    def.angularVelocity = WorldNumber(FiniteNumber(table, "angularVelocity", 0.0f));
}

std::unique_ptr<b2Shape> ReadB2FixtureDef(const TLuaTable& table, b2FixtureDef& def, float factor,
                                          const TString& owner)
{
    def = b2FixtureDef();
    std::unique_ptr<b2Shape> shape;
    if (const std::unique_ptr<TLuaTable> shapeTable = table.GetTable("shape"))
        shape = ReadB2ShapeDef(*shapeTable, factor, owner);
    def.shape = shape.get();
    def.isSensor = table.GetBool("isSensor", false);
    def.density = std::max(FiniteNumber(table, "density", 1.0f), 0.0f);
    def.friction = FiniteNumber(table, "friction", 1.0f);
    def.restitution = FiniteNumber(table, "restitution", 0.0f);
    if (const std::unique_ptr<TLuaTable> filter = table.GetTable("filter"))
        ReadB2FilterDef(def.filter, *filter);
    return shape;
}

void ReadB2FilterDef(b2Filter& filter, const TLuaTable& table)
{
    filter.categoryBits = Low16Bits(table.GetNumber("categoryBits", filter.categoryBits));
    filter.maskBits = Low16Bits(table.GetNumber("maskBits", filter.maskBits));
    filter.groupIndex = static_cast<int16>(Low16Bits(table.GetNumber("groupIndex", filter.groupIndex)));
}

void ReadB2JointDef(b2FrictionJointDef& def, const TLuaTable& table)
{
    def = b2FrictionJointDef();
    def.bodyA = nullptr;
    def.bodyB = nullptr;
    def.userData.pointer = 0;
    b2Vec2 anchor(0.0f, 0.0f);
    ReadVec2Field("localAnchorA", table, anchor);
    def.localAnchorA = WorldVector(anchor);
    anchor.SetZero();
    ReadVec2Field("localAnchorB", table, anchor);
    def.localAnchorB = WorldVector(anchor);
    def.collideConnected = table.GetBool("collideConnected", false);
    def.maxForce = std::max(FiniteNumber(table, "maxForce", 0.0f), 0.0f);
    def.maxTorque = std::max(FiniteNumber(table, "maxTorque", 0.0f), 0.0f);
}
