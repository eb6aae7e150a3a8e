// The developer tools' window types: added to the game's table as the program starts, so that the
// program's start-up registers them beside the game's own without knowing the tools.
#include "game/app/gamemain.h"
#include "game/tools/tdebugwindow.h"
#include "game/tools/tsplineeditor.h"
#include "game/tools/twindow3deditor.h"

namespace {

const bool kToolWindowTypesAdded = [] {
    AddGameWindowTypes({
        {"DebugWindow", &TDebugWindow::Create},
        {"DebugSwitch", &TDebugSwitch::Create},
        {"Window3DEditor", &TWindow3DEditor::Create},
        {"SplineEditor", &TSplineEditor::Create},
    });
    return true;
}();

} // namespace
