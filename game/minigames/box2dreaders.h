// Box2D definitions read from Lua tables: the shape reader and the small vector readers it
// shares with the other definition readers. Lengths in a table are multiplied by the caller's
// factor (1 for hit-test shapes in pixels); angles are degrees.
//
// Box2D asserts on shapes it cannot build, so the shape reader checks every table first and
// refuses what Box2D would not take: no shape and one log line naming the owner.
#pragma once

#include <cstdint>
#include <memory>

#include <box2d/b2_math.h>

#include "core/foundation/tstring.h"

class b2Shape;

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

// A new shape from a shape table, or null. "type" 0 circle ("radius", "center"), 1 edge
// (elements 1 and 2, optional ghosts "prev" and "next": both make it one-sided), 2 polygon
// (3 to 8 point elements, or without elements a box "hx", "hy", "center", "angle"), 3 chain
// (point elements, "loop", optional ghosts "prev" and "next", extrapolated when missing).
// Another type gives null silently; a table Box2D would refuse gives null and a log line that
// names the owner (the window the shape is for).
std::unique_ptr<b2Shape> ReadB2ShapeDef(const LF50::TLuaTable& table, float factor,
                                        const LF50::TString& owner = LF50::TString());
