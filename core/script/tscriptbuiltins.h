// The built-in globals of every script state: the opened libraries, _ALERT, DebugOut,
// toparams and the DumpTable and GetClosure chunks.
#pragma once

#include <lua.hpp>

namespace LF50 {

// Opens base, package, table and string (again, on a coroutine: functions a script replaced
// get their standard versions back), the coroutine and chunk-loader replacements, then sets
// the built-in globals. Errors inside the built-in chunks are ignored. Runs protected: false,
// with a log line, when memory ran out on the way.
bool InstallScriptBuiltins(lua_State* L);

// _ALERT, the error handler of every protected call the host makes: logs "Lua error: %s"
// with its argument as text (a string as is, a number converted, anything else empty) and
// returns nothing, so the error value becomes nil.
int LuaAlert(lua_State* L);

} // namespace LF50
