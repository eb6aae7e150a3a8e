// The one log line of a component that a later piece of work builds: said once per run for each
// origin and text, so that per-frame and repeated calls do not flood the log.
#pragma once

#include "core/foundation/tstring.h"

// Logs "[origin] Not built yet: what." the first time this origin and text come.
void LogNotBuiltOnce(const char* origin, const LF50::TString& what);
// Logs line the first time it comes (the other once-only lines of the game).
void LogLineOnce(const LF50::TString& line);
