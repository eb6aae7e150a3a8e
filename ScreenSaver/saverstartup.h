// The saver program's start-up and event handling: its identity settings, its start entry (the
// mode first, then the game's start-up steps with the saver's title, display and Lua view of the
// mode) and its event hook (the input filter first, then the game's handling).
#pragma once

#include "core/app/tgamehooks.h"
#include "platform/win32/win32_types.h"

namespace Saver {

// The saver's identity, written before the engine exists: publisher "Ashgrove" and game name
// "ScreenSaver" (so its log, preferences and saves live apart from the game's), Alt+Enter
// disabled, the texture culling, the deployment's encryption key and the play-service handles.
void SetGameIdentitySettings();

// The program's start: the settings file, the saver's identity, then the application under the
// single-instance rule with the saver's hooks. Answers the exit code.
int WinMain(HINSTANCE instance, HINSTANCE previous, const char* commandLine, int show);

// The start entry: false at once in preview and password modes, which ends the program;
// otherwise the game's steps with the saver's changes. Answers true then.
bool GameMain(const char* commandLine);
// The event hook: false (ending the saver) where the input filter says so; otherwise the
// game's handling, with the saver's activation: the game timers, then "Common_PauseGame(true)" or
// "(false)", run even where the scripts define no such function.
bool OnSystemEvent(LF50::TInputEvent& event);
// The display the start entry will apply, read from a scratch parse of the command line and the
// settings (the saver state is written only by GameMain); false in preview and password modes.
bool StartDisplay(int32_t& width, int32_t& height, bool& fullScreen, bool& letterbox);

// The saver's hooks for the application.
LF50::TGameHooks SaverHooks();

} // namespace Saver
