// The game's hooks into the engine: its start entry, its system-event hook and the release of
// its singletons at shutdown.
#pragma once

#include "core/foundation/tinputevent.h"

// The game's start entry, called once by the engine's start-up; false ends the program.
bool GameMain(const char* commandLine);
// Receives every event the engine's shell makes; false ends the program.
bool OnSystemEvent(LF50::TInputEvent& event);
// The display GameMain applies, for the engine to make its device at that size.
bool StartDisplay(bool& fullScreen, bool& letterbox);
// Deletes the loading screen, stops the sound controller and deletes the player profiles.
void ShutdownGameSingletons();
