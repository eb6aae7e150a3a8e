// Which links the GUI may hand to the system shell: web addresses only, since anything else
// (a file, a program) could run on the player's machine.
#pragma once

#include "core/foundation/tstring.h"

namespace LF50 {

// True when the text starts with "http://" or "https://" (any case).
bool IsWebAddress(const TString& target);

} // namespace LF50
