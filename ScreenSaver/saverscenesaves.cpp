// The saver's scene saves: not built yet.
#include "ScreenSaver/saverscenesaves.h"

#include "core/foundation/tlog.h"

namespace Saver {

void TSaverSceneSaves::LoadScene(::TGame&, LF50::TWindow*)
{
    // Said at every call: a scene switch is rare, and each one applies nothing.
    LF50::LogLine("[Saver::TGame] Not built yet: the saver's scene saves (nothing is loaded).");
}

void TSaverSceneSaves::SaveSceneAndCommon(::TGame&, LF50::TWindow*)
{
    LF50::LogLine("[Saver::TGame] Not built yet: the saver's scene saves (nothing is saved).");
}

} // namespace Saver
