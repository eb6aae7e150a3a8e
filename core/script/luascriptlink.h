// How the Lua value handles meet the script host behind a Lua state.
#pragma once

#include <lua.hpp>

namespace LF50 {

class TLuaObjectWrapper;

// The state a handle taking a value from L records: the root state of L's script when L is
// one of that script's coroutines, else L itself.
lua_State* LuaAnchorState(lua_State* L);

// Hands the handle to the script behind its state (TScript::FromState), which deletes it at
// its next resume or run (or when it is destroyed). False, with nothing done, when the state
// has no script host; the caller then still owns the handle.
bool ScheduleScriptOwnedDelete(TLuaObjectWrapper* handle);

} // namespace LF50
