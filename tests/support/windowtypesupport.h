// The program's window types for test fixtures: registered by name from the game's own table, so a
// fixture makes the windows with the classes the program makes them with.
#pragma once

#include <initializer_list>

namespace LF50 {
class TWindowManager;
}

namespace WispTest {

// Registers each named type with the creator the game's table (GameWindowTypes) gives it; a name
// the table lacks fails the test and is not registered. Installs the game's hooks first, as
// GameMain's first step does, so the windows reach each other as in the program.
void RegisterProgramWindowTypes(LF50::TWindowManager& manager, std::initializer_list<const char*> names);

} // namespace WispTest
