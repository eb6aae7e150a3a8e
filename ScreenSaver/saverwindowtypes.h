// The window types the saver registers in place of the game's: its own revisions of game
// classes under the game's type names, registered after the game's so that they win.
#pragma once

namespace LF50 {
class TWindowManager;
} // namespace LF50

namespace Saver {

// Registers the saver's revisions ("DebugWindow", "GameItem", "GameItemEx", "GameWindow",
// "ISpyWindow", "ISpyWindowBW", "Scene3D", "Sky") on the manager's script.
void RegisterSaverWindowTypes(LF50::TWindowManager& manager);

} // namespace Saver
