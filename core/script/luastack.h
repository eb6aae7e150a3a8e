// Small helpers for engine code that works on a Lua stack: a scope that restores the stack
// size, and protected calls of engine helpers whose errors are logged instead of raised.
#pragma once

#include <string>

#include <lua.hpp>

namespace LF50 {

// Restores a state's stack size when the scope ends. Use it only in code that raises no Lua
// error, so that the destructor always runs.
class TLuaStackGuard {
public:
    explicit TLuaStackGuard(lua_State* L) : mState(L), mTop(lua_gettop(L)) {}
    ~TLuaStackGuard() { lua_settop(mState, mTop); }
    TLuaStackGuard(const TLuaStackGuard&) = delete;
    TLuaStackGuard& operator=(const TLuaStackGuard&) = delete;

private:
    lua_State* mState;
    int mTop;
};

// Calls function with the nargs values on top of L as its arguments, protected. On success the
// nresults results (LUA_MULTRET: all) replace the arguments and the answer is true. On an error
// the line "Lua error: %s" is logged with the error text (empty unless a string or a number),
// the arguments are gone and the answer is false.
bool LuaCallProtected(lua_State* L, lua_CFunction function, int nargs, int nresults);

// Logs the error value on top of L as "Lua error: %s" and pops it.
void LuaLogError(lua_State* L);

// Runs function with data as its only argument (a light userdata) in a protected call, for
// engine sequences of Lua API calls that allocate (and so may fail for memory). True when it
// returned; else the error is logged as "[where] text", the stack is as on entry and the answer
// is false. The function's results are dropped.
bool LuaRunProtected(lua_State* L, lua_CFunction function, void* data, const char* where);

// Pushes function as a Lua value without allocating once it has been pushed before on L's
// state (each is kept in the registry), so that engine code can call it with lua_pcall when
// memory has run out. False, with nothing pushed and the error logged as "Lua error: %s",
// when it cannot be made.
bool LuaPushCFunction(lua_State* L, lua_CFunction function);

// The calls active on L from level first on, as Lua's own traceback shows them: "stack
// traceback:" and a "\n\t" line per level, the middle of a deep stack elided. Empty when L has
// no such level. Raises no Lua error; may throw std::bad_alloc.
std::string LuaTraceback(lua_State* L, int first);

} // namespace LF50
