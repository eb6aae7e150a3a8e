// The developer tools' process-wide state that the game core touches: the debug window's two
// display flags and its trace. The game program never sets the flags; tests and the screen saver's
// keys do.
#pragma once

namespace LF50 {
class TString;
}

// Edit mode: the edit-mode texts of the debug window, the controller's edit keys and the 3D
// quad's corner nudging.
extern bool gDebugEditMode;
// The debug window's status text alone.
extern bool gDebugShowText;

// The developer tools' nudge mode: the captured item moves by key, drags skip copies and a
// take or elimination of the captured item only ends its drag. Cleared by each new game window.
extern bool gDeveloperNudge;

// Clears both flags for a new game window.
void ResetDebugToolFlags();

// The edit-mode flag: while it is set the developer aids show. The game program never sets it.
bool IsEditMode();
void SetEditMode(bool on);

// Receives a line of the developer trace; game/tools/tdebugwindow.cpp installs it as the program
// starts. Null uninstalls.
using TDebugTraceHook = void (*)(const LF50::TString& line);
void SetDebugTraceHook(TDebugTraceHook hook);
// Hands a line to the installed trace hook; nothing without one.
void DebugTrace(const LF50::TString& line);
