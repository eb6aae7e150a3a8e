// One update of a physics field against the bare Box2D step, in the same run: a field of 100
// balls bouncing in a walled box without gravity (so nothing ever sleeps and each iteration does
// the same work), 50 of them carrying a scene item, against b2World::Step on an identical world
// plus the same item moves in a plain loop over (body, item) pairs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <box2d/b2_body.h>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_edge_shape.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_world.h>
#include <lua.hpp>

#include "core/gui/twindowstyle.h"
#include "core/script/tluatable.h"
#include "game/minigames/tphysicsfield.h"
#include "game/scene/tgameitem.h"

using namespace LF50;

namespace {

constexpr int kBalls = 100;
constexpr int kItems = 50;
// Pixels per Box2D unit on the bare side. Lengths and velocities are divided by it on the way into
// the world and positions multiplied by it on the way out, so the radius of 10 pixels becomes 0.1.
constexpr float kScale = 100.0f;
constexpr float kRadius = 10.0f;
constexpr float kLeft = 0.0f, kTop = 0.0f, kRight = 1000.0f, kBottom = 1000.0f;

// Ball i's start in pixels and its velocity in pixels per second.
b2Vec2 BallPosition(int i)
{
    // A grid of ten columns and ten rows; the integer division picks the row. Ball 0 starts at
    // (50, 50) and ball 99 at (860, 860), so with 90 pixels between centres and a radius of 10 no
    // ball starts touching another or a wall.
    return b2Vec2(50.0f + 90.0f * static_cast<float>(i % 10), 50.0f + 90.0f * static_cast<float>(i / 10));
}

b2Vec2 BallVelocity(int i)
{
    // x runs from 100 to 299 and y from -150 to 149, so no ball starts at rest. Ball 7 gets (159,
    // -79): 259 % 200 is 59 and 371 % 300 is 71.
    return b2Vec2(100.0f + static_cast<float>((i * 37) % 200), -150.0f + static_cast<float>((i * 53) % 300));
}

// Builds a Lua chunk that returns the field's description as one table, with lengths and speeds
// left in pixels. Walls and balls come from the same constants and functions as in BuildWorld; a
// change to one builder has to be made in the other, or the two benchmarks stop simulating the
// same world.
std::string FieldDescription()
{
    std::string text = "return { name = 'bench', world = { gravity = {}, bodies = { { name = 'walls', shapes = {";
    const float corners[4][2] = {{kLeft, kTop}, {kRight, kTop}, {kRight, kBottom}, {kLeft, kBottom}};
    for (int i = 0; i < 4; ++i) {
        const float* a = corners[i];
        // The modulo closes the box: the last wall runs from corner 3 back to corner 0.
        const float* b = corners[(i + 1) % 4];
        text += "{type = 1, {x = " + std::to_string(a[0]) + ", y = " + std::to_string(a[1]) + "}, {x = " +
            std::to_string(b[0]) + ", y = " + std::to_string(b[1]) + "}},";
    }
    text += "} },";
    for (int i = 0; i < kBalls; ++i) {
        const b2Vec2 p = BallPosition(i);
        const b2Vec2 v = BallVelocity(i);
        // BM_FieldUpdate looks the bodies up by these names, so the two spellings must agree.
        text += "{ name = 'ball" + std::to_string(i) + "', type = 2, position = {x = " + std::to_string(p.x) +
            ", y = " + std::to_string(p.y) + "}, linearVelocity = {x = " + std::to_string(v.x) +
            ", y = " + std::to_string(v.y) + "}, fixtures = { {shape = {type = 0, radius = " +
            std::to_string(kRadius) + "}, friction = 0, restitution = 1} } },";
    }
    return text + "} } }";
}

// The same world through Box2D alone; bodies in the same creation order.
std::vector<b2Body*> BuildWorld(b2World& world)
{
    const float k = 1.0f / kScale;
    // A default body definition is a static body at the origin, so the wall corners can be given
    // directly in world coordinates.
    b2BodyDef wallsDef;
    b2Body* walls = world.CreateBody(&wallsDef);
    const b2Vec2 corners[4] = {{kLeft, kTop}, {kRight, kTop}, {kRight, kBottom}, {kLeft, kBottom}};
    for (int i = 0; i < 4; ++i) {
        b2EdgeShape edge;
        edge.SetTwoSided(k * corners[i], k * corners[(i + 1) % 4]);
        walls->CreateFixture(&edge, 1.0f);
    }
    // Ball i sits at index i, which BM_BareStep relies on for its pairs. The world owns the
    // bodies, so the pointers last only as long as it does.
    std::vector<b2Body*> balls;
    for (int i = 0; i < kBalls; ++i) {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position = k * BallPosition(i);
        def.linearVelocity = k * BallVelocity(i);
        b2Body* body = world.CreateBody(&def);
        b2CircleShape circle;
        circle.m_radius = k * kRadius;
        b2FixtureDef fixture;
        // A pointer to a local is enough here, because CreateFixture clones the shape.
        fixture.shape = &circle;
        fixture.density = 1.0f;
        fixture.friction = 0.0f;
        // Box2D takes the larger restitution of two touching fixtures and the geometric mean of
        // their frictions, so the balls' 1 and 0 also decide contacts with the walls, which keep
        // their defaults.
        fixture.restitution = 1.0f;
        body->CreateFixture(&fixture);
        balls.push_back(body);
    }
    return balls;
}

std::vector<std::unique_ptr<TGameItem>> MakeItems()
{
    std::vector<std::unique_ptr<TGameItem>> items;
    for (int i = 0; i < kItems; ++i) {
        auto item = std::make_unique<TGameItem>();
        item->SetName(("item" + std::to_string(i)).c_str());
        // As wide as a ball: twice kRadius. BM_BareStep subtracts half of this, so the two change
        // together.
        item->SetSize(20, 20);
        items.push_back(std::move(item));
    }
    return items;
}

void BM_FieldUpdate(benchmark::State& state)
{
    lua_State* L = luaL_newstate();
    // The table that the chunk returns stays on the Lua stack, where the handle below picks it up.
    luaL_dostring(L, FieldDescription().c_str());
    auto field = std::make_unique<TPhysicsField>();
    {
        // The handle goes before its state.
        TLuaTable description(L);
        TWindowStyle style(&description);
        field->PostChildrenInit(style);
    }
    std::vector<std::unique_ptr<TGameItem>> items = MakeItems();
    // Item i rides on ball 2 * i, so every second ball carries one, the last being ball 98.
    // BM_BareStep pairs them the same way.
    for (int i = 0; i < kItems; ++i)
        field->AttachEntity(field->FindBody(("ball" + std::to_string(2 * i)).c_str()), items[i].get(), b2Vec2(0, 0));
    // The first update only fills the accumulator to one step.
    field->Advance(TPhysicsField::kStep);
    for (auto _ : state)
        field->Advance(TPhysicsField::kStep);
    benchmark::DoNotOptimize(items[0]->GetCenter());
    // The field goes first, while the items it was given as raw pointers still exist and the Lua
    // state is still open. Left to the end of the scope, the items would be destroyed before it.
    field.reset();
    lua_close(L);
}

void BM_BareStep(benchmark::State& state)
{
    b2World world(b2Vec2(0.0f, 0.0f));
    const std::vector<b2Body*> balls = BuildWorld(world);
    std::vector<std::unique_ptr<TGameItem>> items = MakeItems();
    struct TPair {
        b2Body* mBody;
        TGameItem* mItem;
    };
    // Resolved before the timed loop, so that it holds no look-up by name. Both pointers are
    // borrowed, from the world and from the items vector.
    std::vector<TPair> pairs;
    for (int i = 0; i < kItems; ++i)
        pairs.push_back({balls[static_cast<size_t>(2 * i)], items[static_cast<size_t>(i)].get()});
    for (auto _ : state) {
        world.Step(TPhysicsField::kStep, TPhysicsField::kVelocityIterations, TPhysicsField::kPositionIterations);
        for (const TPair& pair : pairs) {
            const b2Vec2 at = kScale * pair.mBody->GetPosition();
            // From the ball's centre to the item's top left corner, rounded to the nearest pixel:
            // a centre at 50.6 gives 40.6 and then 41, where a bare cast would give 40.
            pair.mItem->SetPosition(static_cast<int32_t>(std::lround(at.x - 10.0f)),
                                    static_cast<int32_t>(std::lround(at.y - 10.0f)));
            pair.mItem->UpdateCenter();
            pair.mItem->SetAngle(pair.mBody->GetAngle());
        }
    }
    benchmark::DoNotOptimize(items[0]->GetCenter());
}

BENCHMARK(BM_FieldUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareStep)->Unit(benchmark::kMicrosecond);

} // namespace
