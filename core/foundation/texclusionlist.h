// The exclusion list: names read from "final.txt" at start-up that the folder scans leave out
// and that must-exist resolution treats as missing. Guarded by the exclusion-list lock.
#pragma once

#include "core/foundation/tstring.h"

namespace LF50 {

// Adds the tokens of text (split at spaces, tabs, CR and LF) to the list; the token "-*" empties
// the names collected so far. Separators "\" become "/". True when "-*" occurred.
bool ParseExclusionList(const TString& text);
// True when the name is not on the list.
bool FileNotExcluded(const TString& name);

} // namespace LF50
