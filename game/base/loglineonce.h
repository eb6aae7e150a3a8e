// Once-per-run log lines, so that per-frame and repeated calls do not flood the log.
#pragma once

#include "core/foundation/tstring.h"

// Logs line the first time it comes (the other once-only lines of the game).
void LogLineOnce(const LF50::TString& line);
// Forgets the lines said so far: a new run in the same process (a test's fresh game) says them
// again.
void ForgetLinesSaidOnce();
