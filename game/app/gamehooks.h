// The hooks through which the game's lower floors call the higher ones (the lock screen, the
// achievements, the skip bars, the puzzles, the console's generator commands, the debug trace),
// installed in one place as the program starts, for the game and the screen saver alike.
#pragma once

// Installs every hook of the table, in order. The first step of GameMain runs it; a test that
// builds game windows without GameMain calls it itself. Installing twice changes nothing.
void InstallGameHooks();
