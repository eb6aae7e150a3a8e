// Lua helpers of the content generators: running a script read fresh from the working folder and
// reading values without any call that could raise.
#pragma once

#include <string>

struct lua_State;

// Runs the script at path (read fresh, so a table just rewritten is seen) in L, protected. False,
// with a log line, when it does not open, compile or run.
bool RunFreshScript(lua_State* L, const std::string& path);
// The value at index as text when it is a string or a number.
bool RawLuaText(lua_State* L, int index, std::string& text);
// Pushes the global's value, raw (no metamethod can run).
void PushGlobalValueRaw(lua_State* L, const char* name);
