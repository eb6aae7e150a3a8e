// The saver's scene saves: not built yet.
#include "ScreenSaver/saverscenesaves.h"

#include "game/base/notbuilt.h"

namespace Saver {

void TSaverSceneSaves::LoadScene(::TGame&, LF50::TWindow*)
{
    LogNotBuiltOnce("Saver::TGame", "the saver's scene saves (nothing is loaded)");
}

void TSaverSceneSaves::SaveSceneAndCommon(::TGame&, LF50::TWindow*)
{
    LogNotBuiltOnce("Saver::TGame", "the saver's scene saves (nothing is saved)");
}

} // namespace Saver
