// Lua functions bound to a developer-tool window. A closure holds the window with its liveness
// handle: it acts on the window while it lives and afterwards does nothing (with one log line
// per name when asked to), so a script that keeps calling it after the window went cannot reach
// a deleted window.
#pragma once

#include <lua.hpp>

namespace LF50 {
class TWindow;
} // namespace LF50

// The work of one bound function: the live window and the Lua arguments; answers the result
// count. It must own nothing when it raises a Lua error (it should not raise at all).
using TToolWindowCall = int (*)(LF50::TWindow* window, lua_State* L);

// Sets the global name on the window script's state to a closure calling call on window. False,
// with a log line, when there is no window script or the assignment failed.
bool RegisterToolWindowFunction(LF50::TWindow* window, const char* name, TToolWindowCall call, bool logWhenGone);
