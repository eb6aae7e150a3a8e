// The box2d Lua binding against the least it could cost: 10,000 GetPosition and
// SetLinearVelocity calls from Lua on a body object, against the same calls through bare
// lua_CFunctions holding the b2Body pointer; and one step of a field of 100 boxes resting on a
// floor with 12 contact entries that match none, against the same field without entries.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <box2d/b2_body.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_world.h>
#include <lua.hpp>

#include "core/gui/twindowstyle.h"
#include "core/script/tluatable.h"
#include "game/minigames/box2dlua.h"
#include "game/minigames/tphysicsfield.h"

using namespace LF50;

namespace {

// Times two pairs of runs, where the difference within a pair is the cost of interest. The call
// pair runs one Lua chunk whose globals are bound either to the wrapper's methods or to closures
// over the raw body pointer, so the loop itself is common to both. The field pair builds a physics
// field from generated Lua text, settles it and times single steps. Setup stays outside the timed
// loops.
constexpr float kScale = 100.0f;
constexpr const char* kCalls = "for i = 1, 10000 do local p = GetPosition(body) SetLinearVelocity(body, p) end";

b2Body* BenchBody(b2World& world)
{
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.position.Set(1.0f, 2.0f);
    b2Body* body = world.CreateBody(&def);
    b2PolygonShape box;
    box.SetAsBox(0.1f, 0.1f);
    body->CreateFixture(&box, 1.0f);
    return body;
}

// The body comes from the closure's upvalue, so the Lua argument is ignored. The body at (1, 2)
// yields about {x = 100, y = 200}.
int BareGetPosition(lua_State* L)
{
    const b2Vec2 p = kScale * static_cast<b2Body*>(lua_touserdata(L, lua_upvalueindex(1)))->GetPosition();
    lua_createtable(L, 0, 2);
    lua_pushnumber(L, p.x);
    lua_setfield(L, -2, "x");
    lua_pushnumber(L, p.y);
    lua_setfield(L, -2, "y");
    return 1;
}

int BareSetLinearVelocity(lua_State* L)
{
    auto* body = static_cast<b2Body*>(lua_touserdata(L, lua_upvalueindex(1)));
    lua_getfield(L, 2, "x");
    lua_getfield(L, 2, "y");
    // Argument 2 is the table from GetPosition; after both lookups x lies at -2 and y at -1.
    // Dividing by the scale turns (100, 200) back into (1, 2). The world is never stepped, so each
    // pass sees the same position.
    body->SetLinearVelocity((1.0f / kScale) *
                            b2Vec2(static_cast<float>(lua_tonumber(L, -2)), static_cast<float>(lua_tonumber(L, -1))));
    return 0;
}

void BM_BodyObjectCalls(benchmark::State& state)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    RegisterBox2dLua(L);
    b2World world(b2Vec2(0.0f, 0.0f));
    b2Body* body = BenchBody(world);
    {
        // The inner block destroys the wrapper while the Lua state is still open.
        const b2Lua::Tb2bodyLuaWrapper wrapper(L, body, kScale);
        wrapper.Push(L);
        lua_setglobal(L, "body");
        // Methods are fetched once into globals, so the loop pays no lookup on the body object,
        // just as in the bare run.
        luaL_dostring(L, "local b = body GetPosition = b.GetPosition SetLinearVelocity = b.SetLinearVelocity");
        luaL_loadstring(L, kCalls);
        for (auto _ : state) {
            // lua_call consumes the function it runs, so a copy is pushed and the compiled chunk
            // stays for the next iteration.
            lua_pushvalue(L, -1);
            lua_call(L, 0, 0);
        }
        lua_pop(L, 1);
    }
    lua_close(L);
}

void BM_BareCFunctionCalls(benchmark::State& state)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    b2World world(b2Vec2(0.0f, 0.0f));
    b2Body* body = BenchBody(world);
    lua_pushlightuserdata(L, body);
    lua_pushcclosure(L, &BareGetPosition, 1);
    lua_setglobal(L, "GetPosition");
    lua_pushlightuserdata(L, body);
    lua_pushcclosure(L, &BareSetLinearVelocity, 1);
    lua_setglobal(L, "SetLinearVelocity");
    // A placeholder that keeps the argument count equal to the wrapper's run.
    lua_pushboolean(L, 1);
    lua_setglobal(L, "body");
    luaL_loadstring(L, kCalls);
    for (auto _ : state) {
        lua_pushvalue(L, -1);
        lua_call(L, 0, 0);
    }
    lua_close(L);
}

// 100 boxes in a row on a floor, asleep not allowed so every step solves the 100 contacts;
// with entries, 12 of them naming pairs that never touch and bodies that are not there.
std::string RestingDescription(bool entries)
{
    // The floor's top is at 1010 - 10 = 1000, exactly where the boxes' lower edges lie (990 + 10).
    // Boxes stand at x = 20 to 4970, 50 apart and 20 wide, so neighbours do not touch.
    std::string text =
        "return { name = 'bench', world = { bodies = { { name = 'floor', position = {x = 2600, y = 1010},"
        " shapes = { {type = 2, hx = 2600, hy = 10} } }, { name = 'lonely', position = {x = -500, y = 0},"
        " shapes = { {type = 0, radius = 10} } },";
    for (int i = 0; i < 100; ++i)
        text += "{ name = 'box" + std::to_string(i) + "', type = 2, position = {x = " + std::to_string(20 + 50 * i) +
            ", y = 990}, shapes = { {type = 2, hx = 10, hy = 10} } },";
    text += "} }";
    if (entries) {
        text += ", onBeginContact = {";
        for (int i = 0; i < 6; ++i)
            text += "{ call = f, {body = 'lonely'}, {body = 'box" + std::to_string(i) + "'} },";
        text += "}, onEndContact = {";
        for (int i = 0; i < 6; ++i)
            text +=
                "{ call = f, {body = 'box" + std::to_string(i) + "'}, {body = 'box" + std::to_string(i + 50) + "'} },";
        text += "}";
    }
    return text + " }";
}

void RunRestingStep(benchmark::State& state, bool entries)
{
    lua_State* L = luaL_newstate();
    // f must exist before the description runs, or its call fields would be nil.
    luaL_dostring(L, "function f(a, b) end");
    luaL_dostring(L, RestingDescription(entries).c_str());
    auto field = std::make_unique<TPhysicsField>();
    {
        TLuaTable description(L);
        TWindowStyle style(&description);
        field->PostChildrenInit(style);
    }
    field->GetWorld().SetAllowSleeping(false);
    // Settled first: the contacts exist and rest.
    for (int i = 0; i < 120; ++i)
        field->Advance(TPhysicsField::kStep);
    for (auto _ : state)
        field->Advance(TPhysicsField::kStep);
    state.counters["contacts"] = static_cast<double>(field->GetWorld().GetContactCount());
    // The field, built from this state's table, goes before the state is closed.
    field.reset();
    lua_close(L);
}

void BM_RestingStepWithEntries(benchmark::State& state)
{
    RunRestingStep(state, true);
}

void BM_RestingStepWithoutEntries(benchmark::State& state)
{
    RunRestingStep(state, false);
}

// One iteration is 10,000 passes of both calls: 1000 microseconds would mean 100 ns per pass.
BENCHMARK(BM_BodyObjectCalls)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareCFunctionCalls)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RestingStepWithEntries)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RestingStepWithoutEntries)->Unit(benchmark::kMicrosecond);

} // namespace
