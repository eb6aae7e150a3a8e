// Sound files that cannot be played, said once each per run: a damaged or missing file is asked
// for again at every click, scene and dialog, and one line that names it and says why is enough.
#pragma once

#include "core/foundation/tstring.h"

namespace LF50 {

// Logs "TSound Loader: No valid sound file found: <file> (<why>)" the first time the file comes
// in this run; nothing after that. Any thread.
void SaySoundFaultOnce(const TString& file, const TString& why);
// Begins a new run: every file is said again. The sound manager calls it when it is made.
void ForgetSoundFaults();

} // namespace LF50
