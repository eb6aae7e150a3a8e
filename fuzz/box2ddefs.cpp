// Fuzz target: bytes made into a physics field's description (scale, gravity, bodies of every
// type with positions, angles, velocities and dampings at the edges of float, shapes and fixture
// tables of every kind, filters, attachments, friction joints and joints of other types), built
// under a game window, stepped, then written and read back. Box2D asserts on any definition it
// cannot take, so every table the field lets through must be one Box2D takes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include <lua.hpp>

#include "core/foundation/tlog.h"
#include "core/gui/twindowstyle.h"
#include "core/script/tluatable.h"
#include "fuzz/fuzzbytes.h"
#include "fuzz/fuzzlua.h"
#include "fuzz/fuzzwindowtree.h"
#include "game/base/tbuffer.h"
#include "game/core/tgame.h"
#include "game/minigames/tphysicsfield.h"
#include "game/scene/tgameitem.h"
#include "platform/win32/win32_debugoutput.h"

using namespace LF50;

namespace {

// The keys of the mask, each a value or a point as its kind says.
void SetKeys(lua_State* L, TFuzzBytes& bytes, const char* const* numbers, int numberCount, const char* const* points,
             int pointCount)
{
    // One 16-bit mask picks the keys: the low bits stand for the numbers in order, the next bits
    // for the points. A body has seven numbers and two points, so bit 0 sets "angle", bit 7
    // "position" and bit 8 "linearVelocity". Both counts together must stay within 16, or the last
    // keys could never be chosen. A clear bit leaves its key out of the table.
    const uint16_t mask = static_cast<uint16_t>(bytes.Next() | bytes.Next() << 8);
    for (int k = 0; k < numberCount; ++k) {
        if (mask & (1u << k)) {
            PushFuzzValue(L, bytes, "pebble");
            lua_setfield(L, -2, numbers[k]);
        }
    }
    for (int k = 0; k < pointCount; ++k) {
        if (mask & (1u << (numberCount + k))) {
            PushFuzzPoint(L, bytes, "pebble");
            lua_setfield(L, -2, points[k]);
        }
    }
}

// Leaves one new table on top of the stack, as the other Push functions here do; the caller must
// store it in its own table, or the -2 indices that follow would point at the wrong one.
void PushShape(lua_State* L, TFuzzBytes& bytes)
{
    lua_createtable(L, 4, 8);
    lua_pushnumber(L, bytes.Next() % 5);
    lua_setfield(L, -2, "type");
    const char* numbers[] = {"radius", "hx", "hy", "angle", "loop", "name"};
    const char* points[] = {"center", "prev", "next"};
    SetKeys(L, bytes, numbers, 6, points, 3);
    // Up to nine points go in the array part, whatever the type drawn above, so a shape can carry
    // keys and points that do not belong to its type.
    const int elements = bytes.Next() % 10;
    for (int i = 1; i <= elements; ++i) {
        PushFuzzPoint(L, bytes, "pebble");
        lua_rawseti(L, -2, i);
    }
}

void PushFixture(lua_State* L, TFuzzBytes& bytes)
{
    lua_createtable(L, 0, 8);
    PushShape(L, bytes);
    lua_setfield(L, -2, "shape");
    const char* numbers[] = {"density", "friction", "restitution", "isSensor", "name"};
    SetKeys(L, bytes, numbers, 5, nullptr, 0);
    if (bytes.Next() & 1) {
        lua_createtable(L, 0, 3);
        const char* filter[] = {"categoryBits", "maskBits", "groupIndex"};
        SetKeys(L, bytes, filter, 3, nullptr, 0);
        lua_setfield(L, -2, "filter");
    }
}

void PushBody(lua_State* L, TFuzzBytes& bytes, int index)
{
    lua_createtable(L, 0, 16);
    lua_pushnumber(L, bytes.Next() % 4);
    lua_setfield(L, -2, "type");
    // One byte value in four leaves the body nameless. Otherwise the name follows the index, which
    // starts at 1: body 1 is "b", body 4 is "a" and body 5 is "b" again, so five bodies can share
    // a name.
    if (bytes.Next() % 4 != 0) {
        const char* names[] = {"a", "b", "c", "d"};
        lua_pushstring(L, names[index % 4]);
        lua_setfield(L, -2, "name");
    }
    const char* numbers[] = {"angle",  "active", "bullet", "fixedRotation", "linearDamping", "angularDamping",
                             "angularVelocity"};
    const char* points[] = {"position", "linearVelocity"};
    SetKeys(L, bytes, numbers, 7, points, 2);
    const int shapes = bytes.Next() % 4;
    lua_createtable(L, shapes, 0);
    for (int i = 1; i <= shapes; ++i) {
        PushShape(L, bytes);
        lua_rawseti(L, -2, i);
    }
    lua_setfield(L, -2, "shapes");
    const int fixtures = bytes.Next() % 3;
    lua_createtable(L, fixtures, 0);
    for (int i = 1; i <= fixtures; ++i) {
        PushFixture(L, bytes);
        lua_rawseti(L, -2, i);
    }
    lua_setfield(L, -2, "fixtures");
    // An odd byte adds a list of one attachment, naming either the item made at start-up or the
    // physics field itself.
    if (bytes.Next() & 1) {
        lua_createtable(L, 1, 0);
        lua_createtable(L, 0, 2);
        lua_pushstring(L, (bytes.Next() & 1) ? "pebble" : "field");
        lua_setfield(L, -2, "name");
        PushFuzzPoint(L, bytes, "pebble");
        lua_setfield(L, -2, "offset");
        lua_rawseti(L, -2, 1);
        lua_setfield(L, -2, "attachedEntities");
    }
}

void PushDescription(lua_State* L, TFuzzBytes& bytes)
{
    lua_createtable(L, 0, 8);
    lua_pushstring(L, "field");
    lua_setfield(L, -2, "name");
    const char* numbers[] = {"scale", "debugDraw"};
    SetKeys(L, bytes, numbers, 2, nullptr, 0);
    lua_createtable(L, 0, 2);
    if (bytes.Next() & 1) {
        PushFuzzPoint(L, bytes, "pebble");
        lua_setfield(L, -2, "gravity");
    }
    // At most five bodies; once the input has run out every byte reads 0, which gives empty lists
    // and ends the description quickly.
    const int bodies = bytes.Next() % 6;
    lua_createtable(L, bodies, 0);
    for (int i = 1; i <= bodies; ++i) {
        PushBody(L, bytes, i);
        lua_rawseti(L, -2, i);
    }
    lua_setfield(L, -2, "bodies");
    // The bodies list is already in the world table, so this second store puts the world into the
    // description.
    lua_setfield(L, -2, "world");
    const int joints = bytes.Next() % 4;
    lua_createtable(L, joints, 0);
    for (int i = 1; i <= joints; ++i) {
        lua_createtable(L, 0, 8);
        const char* names[] = {"a", "b", "c", "d"};
        // Both ends are drawn from the four body names without checking which exist: a joint may
        // name a missing body, or the same one twice.
        lua_pushstring(L, names[bytes.Next() % 4]);
        lua_setfield(L, -2, "bodyA");
        lua_pushstring(L, names[bytes.Next() % 4]);
        lua_setfield(L, -2, "bodyB");
        // Three byte values in four give type 9; the rest take any number, NaN and infinities
        // included.
        lua_pushnumber(L, (bytes.Next() & 3) != 0 ? 9 : bytes.Number());
        lua_setfield(L, -2, "type");
        const char* jointNumbers[] = {"maxForce", "maxTorque", "collideConnected"};
        const char* jointPoints[] = {"localAnchorA", "localAnchorB"};
        SetKeys(L, bytes, jointNumbers, 3, jointPoints, 2);
        lua_rawseti(L, -2, i);
    }
    lua_setfield(L, -2, "joints");
}

// Made once and shared by every input, so each run must leave the stack empty and the game without
// its field.
lua_State* gDefsState = nullptr;
TGame* gDefsGame = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    SetDebugOutputSink([](const char16_t*) { });
    gDefsState = luaL_newstate();
    TScreen* screen = MakeFuzzScreen();
    gDefsGame = AddFuzzWindow<TGame>(screen, "GameField");
    // The item bears the same word the fuzz values use as text, so an attachment called "pebble"
    // has a window to name.
    AddFuzzWindow<TGameItem>(gDefsGame, "pebble");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    lua_State* L = gDefsState;
    lua_settop(L, 0);
    TFuzzBytes bytes(data, size);
    PushDescription(L, bytes);
    {
        // The inner block ends the table wrapper, the style and the buffers before the stack is
        // cleared and collected below.
        TLuaTable description(L);
        TWindowStyle style(&description);
        auto* field = AddFuzzWindow<TPhysicsField>(gDefsGame, "field");
        field->PostChildrenInit(style);
        // Four advances of one and a half steps make six steps of time, with odd calls ending
        // halfway through a step.
        for (int i = 0; i < 4; ++i)
            field->Advance(TPhysicsField::kStep * 1.5f);
        TBuffer written;
        field->Serialize(written);
        TBuffer again;
        again.Assign(written.GetData(), written.GetSize());
        // A record the field has just written must be accepted when read back, so a refusal is a
        // failure whatever the description was.
        if (!field->Deserialize(again))
            abort();
        // Stepping once more makes the simulation run on the state that was read back.
        field->Advance(TPhysicsField::kStep * 1.5f);
        delete field;
    }
    // Values still on the stack count as in use, so it is emptied first for the collection to free
    // this input's tables.
    lua_settop(L, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
    CloseLogFile();
    return 0;
}
