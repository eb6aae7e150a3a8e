// The close watch: a script that never returns must not keep the program from closing. Once a
// close request has waited more than kCloseWaitMilliseconds for the main thread, a watcher
// thread arms an instruction-count hook on the engine's Lua states that may be running; the
// hook raises the Lua error "interrupted: the program is closing" in the running script, so the
// main thread comes back and serves the close. A script that catches the error and goes on
// meets it at every instruction once the close has waited twice as long. The hook is armed
// only while a close is pending.
//
// Depends on: Lua 5.1, the platform's pending close request (win32_signals.h), the log.
// Lock order: the watch lock alone, never held while Lua runs on the main thread. The watcher
// sets hooks from its own thread, as Lua's own interpreter does from a signal handler: Lua reads
// a thread's hook between instructions.
#pragma once

#include <cstdint>

#include <lua.hpp>

namespace LF50 {

// How long a close request may wait for the main thread before the running script is stopped.
constexpr int64_t kCloseWaitMilliseconds = 2000;
// The Lua error the stopped script meets.
constexpr const char* kCloseInterruptMessage = "interrupted: the program is closing";

// A state the watcher arms while it is registered: every script host's own state (its root
// state, or the coroutine a script runs in). Unwatch before the state (or its anchor) goes.
// Main thread.
void LuaWatchState(lua_State* L);
void LuaUnwatchState(lua_State* L);

// Marks L as running for the scope: coroutine resumes wrap the switch into the coroutine, so
// that the watcher reaches a coroutine no script host knows. Once the hook is due, L is armed
// at entry. Main thread; scopes nest.
class TLuaRunScope {
public:
    explicit TLuaRunScope(lua_State* L);
    ~TLuaRunScope();
    TLuaRunScope(const TLuaRunScope&) = delete;
    TLuaRunScope& operator=(const TLuaRunScope&) = delete;

private:
    lua_State* mState;
};

// Starts the watcher thread, which looks at the pending close request every 50 ms; a second
// start does nothing. StopLuaCloseWatch joins it and disarms what it armed.
void StartLuaCloseWatch();
void StopLuaCloseWatch();

// One look of the watcher at the time now (MonotonicMilliseconds): arms every watched and
// running state when a close request has waited more than kCloseWaitMilliseconds (at every
// instruction beyond twice that), disarms them once none is pending. Answers whether the hook is armed afterwards. Any thread.
bool LuaCloseWatchStep(int64_t now);

} // namespace LF50
