// The engine's log: every line goes to the debugger output and to "logfile.txt" in the user
// folder; lines logged before the file opens wait in memory and follow the next line.
#pragma once

#include <cstddef>

#include "core/foundation/tstring.h"

namespace LF50 {

// Logs one line (without its line end); any thread, never blocks on itself (recursive lock).
void LogLine(const TString& line);

// Opens (recreating it empty) "logfile.txt" in the folder, a UTF-8 path without a trailing
// separator. Lines waiting in memory are written with the next LogLine. Closes a file open
// before and drops the waiting lines then. An empty folder or a file that cannot be opened is
// said once on standard error (with the path and the reason: for a missing folder, why it could
// not be made); lines then keep going to the debugger output (standard error) only.
void OpenLogFile(const TString& folder);

// Closes the log file and drops the lines waiting in memory.
void CloseLogFile();

// Lines waiting for a log file are kept up to this many bytes; beyond it the oldest go, so a
// program that can never open its log does not grow without end.
constexpr size_t kLogPendingLimit = 1 << 20;

} // namespace LF50
