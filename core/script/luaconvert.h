// Conversions between Lua values and engine values shared by the bindings and the script code.
#pragma once

#include <lua.hpp>

#include "core/foundation/tstring.h"

namespace LF50 {

// Value n of L's stack as text: a string as it is, a number converted to its text in place
// (the stack slot becomes that string, Lua's rule), anything else the empty string.
TString LuaToString(lua_State* L, int n);

// Value n as a number: a number, or a string Lua converts to one; anything else 0.
float LuaToFloat(lua_State* L, int n);
// The same number truncated toward zero; NaN gives 0 and values beyond the int range stop
// at its ends.
int LuaToInt(lua_State* L, int n);
// The same number truncated toward zero to 64 bits (saturating, NaN 0), of which the low 32
// bits are kept: -1 gives 4294967295.
unsigned int LuaToUnsigned(lua_State* L, int n);

// Pushes the string's text (all its bytes).
void LuaPushString(lua_State* L, TString text);
// Pushes a number.
void LuaPushNumber(lua_State* L, int value);
void LuaPushNumber(lua_State* L, float value);
void LuaPushUnsigned(lua_State* L, unsigned int value);
// Pushes a new table {x = x, y = y} (mouse positions, points of windows).
void LuaPushPoint(lua_State* L, int x, int y);
// Pushes a new table and assigns x, y and z to it, in that order.
void LuaPushVec3(lua_State* L, float x, float y, float z);

} // namespace LF50
