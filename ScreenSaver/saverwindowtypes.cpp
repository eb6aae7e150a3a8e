// The saver's revisions of game window types.
#include "ScreenSaver/saverwindowtypes.h"

#include "ScreenSaver/saverdebugwindow.h"
#include "ScreenSaver/savergameitem.h"
#include "ScreenSaver/savergameitemex.h"
#include "ScreenSaver/savergame.h"
#include "ScreenSaver/saverispywindow.h"
#include "ScreenSaver/saverscene3d.h"
#include "ScreenSaver/tsky.h"
#include "core/gui/twindowmanager.h"

namespace Saver {

// Pairs each type name with the static Create function of a class, handing the pairs to the
// manager one by one. The names are the game's own, so a changed spelling would no longer replace
// the game's type.
void RegisterSaverWindowTypes(LF50::TWindowManager& manager)
{
    manager.RegisterWindowType("DebugWindow", &TDebugWindow::Create);
    // Inside this namespace the unqualified name finds the saver's class before the global
    // ::TGameItem.
    manager.RegisterWindowType("GameItem", &TGameItem::Create);
    manager.RegisterWindowType("GameItemEx", &TGameItemEx::Create);
    manager.RegisterWindowType("GameWindow", &TSaverGame::Create);
    manager.RegisterWindowType("ISpyWindow", &TISpyWindow::Create);
    manager.RegisterWindowType("ISpyWindowBW", &TISpyWindowBW::Create);
    manager.RegisterWindowType("Scene3D", &TScene3D::Create);
    manager.RegisterWindowType("Sky", &TSky::Create);
}

} // namespace Saver
