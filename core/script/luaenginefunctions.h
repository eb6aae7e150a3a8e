// The engine's own global functions, kept by name as the engine binds them: a higher layer that
// later binds a function under the same name (the game's rows) can still reach the engine's one,
// whatever a script has put into the global since.
#pragma once

#include <lua.hpp>

namespace LF50 {

// Pops the function on top of L into the global name (an ordinary assignment) and keeps it as the
// engine's function of that name. It allocates, so it may raise: call it from a protected frame
// that owns nothing.
void SetEngineFunction(lua_State* L, const char* name);
// Pushes the engine's function kept under name, or nil when the engine bound none. It may raise
// for memory, as SetEngineFunction.
void PushEngineFunction(lua_State* L, const char* name);

} // namespace LF50
