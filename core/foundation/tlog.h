// The engine's log: every line goes to the debugger output and to "logfile.txt" in the user
// folder; lines logged before the file opens wait in memory and follow the next line. The file is
// written by a thread of its own, so that a line logged during a frame never waits for the disk.
#pragma once

#include <cstddef>
#include <functional>

#include "core/foundation/tstring.h"

namespace LF50 {

// Logs one line (without its line end); any thread, never blocks on itself (recursive lock).
// The debugger output has the line on return; the file has it soon after, in the order logged.
void LogLine(const TString& line);

// Waits until the file has every line logged before the call (at once without a file).
void FlushLogFile();

// Opens (recreating it empty) "logfile.txt" in the folder, a UTF-8 path without a trailing
// separator. Lines waiting in memory are written with the next LogLine. Closes a file open
// before (with every line logged to it) and drops the waiting lines then. An empty folder or a file that cannot be opened is
// said once on standard error (with the path and the reason: for a missing folder, why it could
// not be made); lines then keep going to the debugger output (standard error) only.
void OpenLogFile(const TString& folder);

// Writes what the file has not had yet, closes it and drops the lines waiting in memory.
void CloseLogFile();

// Runs hook on the log's writing thread before each write into the file; null removes it.
void SetLogWriteHookForTesting(std::function<void()> hook);

// Lines waiting for a log file are kept up to this many bytes; beyond it the oldest go, so a
// program that can never open its log does not grow without end.
constexpr size_t kLogPendingLimit = 1 << 20;

} // namespace LF50
