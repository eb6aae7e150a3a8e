// The game's hooks into the engine: its start entry, its system-event hook, the play metrics the
// start-up describes and the release of its singletons at shutdown.
#pragma once

#include <span>

#include "core/foundation/tinputevent.h"

namespace LF50 {
class TWindow;
class TWindowScript;
}

// The game's start entry, called once by the engine's start-up: the game's services, Lua
// libraries and window types, then the loading-screen and main-loop scripts. Answers true.
bool GameMain(const char* commandLine);

// What the steps of a start entry share.
struct TGameMainContext {
    const char* mCommandLine = "";
    // The window script as the step starts; null when the engine has none.
    LF50::TWindowScript* mScript = nullptr;
};
// One named step of the start entry. The screen saver's start entry runs the game's steps with
// some replaced and some added, found by these names.
struct TGameMainStep {
    const char* mName;
    void (*mRun)(TGameMainContext& context);
};
constexpr const char* kGameMainStepDeveloperMode = "developermode";
constexpr const char* kGameMainStepDisplay = "display";
constexpr const char* kGameMainStepAchievements = "achievements";
constexpr const char* kGameMainStepWindowTypes = "windowtypes";
// The game's steps in order.
std::span<const TGameMainStep> GameMainSteps();
// Runs the steps in order with the command line; answers true.
bool RunGameMainSteps(std::span<const TGameMainStep> steps, const char* commandLine);
// A close request: code 0 runs the quit-verify script (the game quits when it cannot run); a
// signal's number saves the progress of a game in play and quits without asking.
void VerifyQuit(const LF50::TInputEvent& event);
// Every event the engine's shell makes passes here: activation pauses and resumes the game, a
// close request asks the quit-verify script, then the window manager routes the event.
// Answers true.
bool OnSystemEvent(LF50::TInputEvent& event);
// What another program changes in the game's event handling: a filter that sees every event
// first (false ends the program at once) and its own handling of activation. Null keeps the
// game's.
struct TSystemEventPolicy {
    bool (*mFilter)(LF50::TInputEvent& event) = nullptr;
    void (*mOnActiveChanged)(bool active) = nullptr;
};
// The game's event handling under policy; OnSystemEvent is this under the game's own.
bool HandleSystemEvent(LF50::TInputEvent& event, const TSystemEventPolicy& policy);
// The display GameMain applies, for the engine to make its device at that size.
bool StartDisplay(int32_t& width, int32_t& height, bool& fullScreen, bool& letterbox);
// Sends the play-metrics description of a session and its progress reports.
void StartMetricsSession();
// Deletes the loading screen, stops the sound controller and deletes the player profiles.
void ShutdownGameSingletons();

// One window type of the game: its name and creator.
struct TGameWindowType {
    const char* mName;
    LF50::TWindow* (*mCreate)();
};
// The game's window types in registration order, the developer tools' last.
std::span<const TGameWindowType> GameWindowTypes();
