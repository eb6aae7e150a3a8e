// The saver's revisions of game window types.
#include "ScreenSaver/saverwindowtypes.h"

#include "ScreenSaver/saverdebugwindow.h"
#include "ScreenSaver/savergame.h"
#include "ScreenSaver/tsky.h"
#include "core/gui/twindowmanager.h"

namespace Saver {

void RegisterSaverWindowTypes(LF50::TWindowManager& manager)
{
    manager.RegisterWindowType("DebugWindow", &TDebugWindow::Create);
    manager.RegisterWindowType("GameWindow", &TGame::Create);
    manager.RegisterWindowType("Sky", &TSky::Create);
}

} // namespace Saver
