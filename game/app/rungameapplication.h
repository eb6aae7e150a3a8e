// The game program's entry: the settings, the identity settings, the single-instance test and
// the whole life of the engine's application object.
#pragma once

#include <string>

#include "core/app/tgamehooks.h"
#include "platform/win32/win32_types.h"

// The game program's hooks: GameMain, OnSystemEvent, ShutdownGameSingletons, StartDisplay.
LF50::TGameHooks GameProgramHooks();

// The arguments after the program's name, separated by spaces, as the engine reads them.
std::string CommandLineOf(int argc, char** argv);

// The program's start once main has installed the close signals: loads the settings file,
// writes the identity settings, then RunGameApplication. Answers the process exit code.
int WinMain(HINSTANCE instance, HINSTANCE previous, const char* commandLine, int show);

// Ends at once with 0 when another instance of the same product runs (its window comes to the
// front); otherwise RunApplication with the program's hooks (the game's by default).
int RunGameApplication(const char* commandLine, HINSTANCE instance, const LF50::TGameHooks& hooks = GameProgramHooks());

// The application's life with the game's hooks: created, initialised, run when that succeeded,
// then shut down in every case and deleted. The exit code is 0, or 1 when it could not start
// (also when the content folder "assets" is missing beside the program, which is logged).
int RunApplication(const char* commandLine, HINSTANCE instance, const LF50::TGameHooks& hooks = GameProgramHooks());
