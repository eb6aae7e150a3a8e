// The game state's Lua functions: GetState, _SetState, QueryMuteGame, QueryRestartMode and
// QueryJumpToMenu. Each call reaches the live game state (made on first use); once the game
// state is gone a call logs a line and answers nil (GetState) or false (the queries).
#pragma once

#include <lua.hpp>

namespace LF50 {

// Registers the five functions as globals of L (the window script's innermost state).
void RegisterGameStateFunctions(lua_State* L);

} // namespace LF50
