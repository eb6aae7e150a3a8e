// The saver's scene saves: its own progress storage.
#include "ScreenSaver/saverscenesaves.h"

#include "ScreenSaver/saverprogress.h"

namespace Saver {

void TSaverSceneSaves::LoadScene(::TGame& game, LF50::TWindow* scene)
{
    Saver::LoadScene(game, scene);
}

void TSaverSceneSaves::SaveSceneAndCommon(::TGame& game, LF50::TWindow* scene)
{
    mProgress.SaveSceneAndCommon(game, scene);
}

} // namespace Saver
