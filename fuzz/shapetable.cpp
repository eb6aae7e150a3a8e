// Fuzz target: bytes made into a "shapes" table of Lua values (shape tables with any keys,
// points, numbers at the edges of float, elements of the wrong type), read by the shape hit test
// and by the shape reader at other scales, then point-tested. Box2D asserts on any shape it
// cannot build, so every table the reader lets through must be one Box2D takes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include <box2d/b2_shape.h>
#include <lua.hpp>

#include "core/foundation/tlog.h"
#include "core/script/tluatable.h"
#include "fuzz/fuzzbytes.h"
#include "fuzz/fuzzlua.h"
#include "game/base/box2dreaders.h"
#include "game/base/tshapehittestentity.h"
#include "platform/win32/win32_debugoutput.h"

using namespace LF50;

namespace {

void PushShape(lua_State* L, TFuzzBytes& bytes)
{
    lua_createtable(L, 4, 8);
    const uint8_t type = bytes.Next();
    switch (type % 12) {
    case 8:
        lua_pushnumber(L, 2.9);
        break;
    case 9:
        lua_pushstring(L, "3");
        break;
    case 10:
        lua_pushnumber(L, -1);
        break;
    case 11:
        lua_pushnil(L);
        break;
    default:
        lua_pushnumber(L, type % 4);
        break;
    }
    lua_setfield(L, -2, "type");
    const uint8_t keys = bytes.Next();
    const char* numberKeys[] = {"radius", "hx", "hy", "angle"};
    for (int k = 0; k < 4; ++k) {
        if (keys & (1 << k)) {
            PushFuzzValue(L, bytes, "corner");
            lua_setfield(L, -2, numberKeys[k]);
        }
    }
    const char* pointKeys[] = {"center", "prev", "next"};
    for (int k = 0; k < 3; ++k) {
        if (keys & (16 << k)) {
            PushFuzzPoint(L, bytes, "corner");
            lua_setfield(L, -2, pointKeys[k]);
        }
    }
    if (keys & 128) {
        lua_pushboolean(L, bytes.Next() & 1);
        lua_setfield(L, -2, "loop");
    }
    const int elements = bytes.Next() % 12;
    for (int i = 1; i <= elements; ++i) {
        if (bytes.Next() % 8 == 0)
            PushFuzzValue(L, bytes, "corner");
        else
            PushFuzzPoint(L, bytes, "corner");
        lua_rawseti(L, -2, i);
    }
}

// Made before the first input and kept for the run: an input that keeps memory is then a leak
// libFuzzer reports.
lua_State* gFuzzState = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    // Refused tables log a line each.
    SetDebugOutputSink([](const char16_t*) { });
    gFuzzState = luaL_newstate();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    lua_State* L = gFuzzState;
    lua_settop(L, 0);
    TFuzzBytes bytes(data, size);
    const int count = bytes.Next() % 6;
    lua_createtable(L, count, 0);
    for (int i = 1; i <= count; ++i) {
        if (bytes.Next() % 6 == 0)
            PushFuzzValue(L, bytes, "corner");
        else
            PushShape(L, bytes);
        lua_rawseti(L, -2, i);
    }
    {
        const TLuaTable shapes(L);
        TShapeHitTestEntity entity;
        entity.SetShapes(&shapes, "fuzz");
        for (int i = 0; i < 4 && !bytes.Empty(); ++i) {
            const double x = bytes.Number();
            const double y = bytes.Number();
            entity.HitTest(static_cast<float>(x), static_cast<float>(y));
        }
        // The physics field reads the same tables in metres.
        for (const float factor : {0.01f, 100.0f}) {
            for (int i = 1; i <= count; ++i) {
                if (const std::unique_ptr<TLuaTable> shape = shapes.GetTable(static_cast<double>(i)))
                    ReadB2ShapeDef(*shape, factor, "fuzz");
            }
        }
    }
    lua_settop(L, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
    // Lines waiting for a log file that never opens.
    CloseLogFile();
    return 0;
}
