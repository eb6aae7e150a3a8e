// How the Lua value handles find the script host behind a Lua state.
#pragma once

#include <lua.hpp>

namespace LF50 {

class TLuaObjectWrapper;
class TScript;

// The script host that made L's Lua universe: the light userdata in the global `_SCRIPT`.
// Null when the global is missing, null, or of any other type (a script cannot make the engine
// take one of its own values for a script host).
TScript* LuaFindScript(lua_State* L);

// The state a handle taking a value from L records: the root state of L's script when L is
// one of that script's coroutines, else L itself.
lua_State* LuaAnchorState(lua_State* L);

// Hands the handle to the script behind its state, which deletes it at its next resume or run
// (or when it is destroyed). False, with nothing done, when the state has no script host; the
// caller then still owns the handle.
bool ScheduleScriptOwnedDelete(TLuaObjectWrapper* handle);

} // namespace LF50
