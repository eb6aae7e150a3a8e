// The game's hooks into the engine: its start entry, its system-event hook and the release of
// its singletons at shutdown. The game program installs them before it runs the application;
// the engine never calls the game by name.
#pragma once

#include "core/foundation/tinputevent.h"

namespace LF50 {

// The game's start entry, called once during application initialisation with the command line
// (empty text when there is none); false ends the program.
using TGameMainHook = bool (*)(const char* commandLine);
// Receives every event the shell makes; false ends the program.
using TSystemEventHook = bool (*)(TInputEvent& event);
// Deletes the game's singletons (loading screen, sound controller, player profiles) while the
// platform still exists.
using TGameShutdownHook = void (*)();
// The display the start entry will apply (device size, full screen, letterbox), asked before the
// view is made so that its device and surfaces are made once, at the final size; false when the
// game cannot tell, and the device then starts at the window's size.
using TStartDisplayHook = bool (*)(int32_t& width, int32_t& height, bool& fullScreen, bool& letterbox);

struct TGameHooks {
    TGameMainHook mGameMain = nullptr;
    TSystemEventHook mOnSystemEvent = nullptr;
    TGameShutdownHook mShutdownGameSingletons = nullptr;
    TStartDisplayHook mStartDisplay = nullptr;
};

// Installs the hooks (main thread, before TApplication::Init). Empty members uninstall.
void SetGameHooks(const TGameHooks& hooks);

// Calls the start entry; without one nothing can run, which is logged and answers false.
bool CallGameMain(const char* commandLine);
// Calls the event hook; without one the event is dropped and the answer is true.
bool CallOnSystemEvent(TInputEvent& event);
// Asks the start display hook; false without one.
bool CallStartDisplay(int32_t& width, int32_t& height, bool& fullScreen, bool& letterbox);
// Calls the shutdown hook when there is one.
void CallShutdownGameSingletons();

} // namespace LF50
