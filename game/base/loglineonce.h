// Once-per-run log lines, so that per-frame and repeated calls do not flood the log.
#pragma once

#include "core/foundation/tstring.h"

// Logs line the first time it comes (the other once-only lines of the game).
void LogLineOnce(const LF50::TString& line);
