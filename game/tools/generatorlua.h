// Lua helpers of the content generators: running a script read fresh from the working folder and
// reading values without any call that could raise.
#pragma once

#include <cstdint>
#include <string>

struct lua_State;

// Runs the script at path (read fresh, so a table just rewritten is seen) in L, protected. False,
// with a log line, when it does not open, compile or run. A script that runs past the instruction
// limit (a loop that never ends) or while the program is asked to close is stopped with an error.
bool RunFreshScript(lua_State* L, const std::string& path);
// The instruction limit of RunFreshScript's scripts; returns the previous one. For tests.
int64_t SetGeneratorScriptLimit(int64_t instructions);
// The value at index as text when it is a string or a number.
bool RawLuaText(lua_State* L, int index, std::string& text);
// Pushes the global's value, raw (no metamethod can run).
void PushGlobalValueRaw(lua_State* L, const char* name);
