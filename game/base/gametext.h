// The game's lookup of string-table texts by label, through the window manager's string tables.
#pragma once

#include "core/foundation/tstring.h"

// The text of the label without substitution arguments; the string table's missing-text marker
// when the label or the string tables are missing.
LF50::TString LookUpGameText(const LF50::TString& label);
