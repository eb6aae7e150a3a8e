// Lua coroutines with a machine stack of their own: a coroutine created with a stack size runs
// on a fiber, so it may yield from inside protected calls, engine functions and any nesting of
// C calls; the library functions that scripts see and the C API the script host uses.
//
// Rules for engine code:
// - A suspended fiber coroutine's Lua thread may be called into from outside (lua_pcall on it,
//   as deferred calls do); a yield inside such a call raises Lua's yield error. Raise nothing
//   on that thread outside a protected call: its error handler lies on the parked stack.
// - Keep a coroutine referenced while resuming it, and never close its Lua state from inside
//   one of its coroutines.
// - Objects with destructors that are alive in a C++ frame across a yield are destroyed when
//   the coroutine is collected before it ends, after its Lua thread is gone: such destructors
//   must not use Lua.
// Main thread only, like the Lua states themselves; the bookkeeping is per thread.
#pragma once

#include <lua.hpp>

namespace LF50 {

// Installs the coroutine library into the table `coroutine` of L's globals (created when
// missing): create, resume, yield, status, wrap and running. Plain coroutines behave as in
// stock Lua; `coroutine.create(f, cstacksize)` and `coroutine.wrap(f, cstacksize)` with a
// size of 0 or more make a fiber coroutine. Opening Lua's base library installs the stock
// functions again, so call this after every opening of the base library.
void LuaOpenCoroutines(lua_State* L);

// Pushes a new coroutine on L and returns it, as lua_newthread does: a plain coroutine when
// stackBytes is negative, otherwise one that runs on its own machine stack. Sizes are those
// chosen for 32-bit frames and are doubled; the stack is never smaller than the main thread's
// (its stack limit) and never larger than 64 MiB. It is reserved address space, committed only
// as it is touched, and allocated at the first resume. The caller moves the body function onto
// the new coroutine. May raise a memory error on L. Every coroutine of a state that has fiber
// coroutines is made here or by the library (never by lua_newthread directly).
lua_State* LuaNewCoroutine(lua_State* L, int stackBytes);

// lua_resume for every kind of coroutine: resumes co with the nargs values on top of its
// stack. Answers 0 when the body has returned (its results on co's stack), LUA_YIELD when it
// yielded (exactly the yielded values on co's stack) or an error status with the error value
// on top of co's stack. A coroutine that is not suspended answers LUA_ERRRUN with "cannot
// resume non-suspended coroutine"; resuming deeper than LUAI_MAXCCALLS nested machine stacks
// answers LUA_ERRRUN with "C stack overflow"; a stack that cannot be allocated, LUA_ERRMEM
// with "not enough memory". In each of these cases the arguments are dropped.
int LuaResumeCoroutine(lua_State* co, int nargs);

// Yields the nresults values on top of L's stack from a C function, which returns at once with
// `return LuaYieldCoroutine(L, n);`. In a fiber coroutine this switches back to the resumer
// from any depth and returns, when resumed, the number of values passed (on top of the stack).
// Elsewhere it is lua_yield, which raises "attempt to yield across metamethod/C-call boundary"
// where stock Lua cannot yield. Raises no error of its own.
int LuaYieldCoroutine(lua_State* L, int nresults);

// lua_status that knows fiber coroutines: LUA_YIELD while one is suspended in a yield (Lua's
// own status stays 0 then), the error status after its body failed, 0 otherwise.
int LuaCoroutineStatus(lua_State* L);

// The nesting depth of calls active on L (the levels lua_getstack reaches). It stays the same
// while a coroutine stays suspended, and grows while engine code runs a call on top of a
// suspended coroutine's stack.
int LuaCallDepth(lua_State* L);

// True when L is a coroutine made to run on its own machine stack.
bool LuaIsFiberCoroutine(lua_State* L);

} // namespace LF50
