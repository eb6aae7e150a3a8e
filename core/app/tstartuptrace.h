// The start-up trace: every step of the application's initialisation, the engine start-up and
// the engine shutdown names itself to an installed hook, so that the order can be watched
// whatever each step writes to the log. Main thread only.
#pragma once

namespace LF50 {

// Receives the step's name ("window script", "file index", ...); null uninstalls.
using TStartupTraceHook = void (*)(const char* step);
void SetStartupTraceHook(TStartupTraceHook hook);
// Tells the installed hook that the named step runs now.
void TraceStartupStep(const char* step);

} // namespace LF50
