// The developer tools' process-wide state that the game touches: the edit-mode flag, the debug
// window's status-text flag and the hook of its trace. The game program never sets the flags;
// tests and the screen saver's keys do.
#pragma once

namespace LF50 {
class TString;
}

// Edit mode: the debug window's edit-mode texts, the 3D quad's corner nudging and overlay, the
// grids' outlines, and the scene items' nudge (the captured item moves by key, drags skip copies,
// and a take or elimination of the captured item only ends its drag).
bool IsEditMode();
void SetEditMode(bool on);
// The debug window's status text alone.
extern bool gDebugShowText;

// Clears both flags for a new game window.
void ResetDebugToolFlags();

// Receives a line of the developer trace; game/tools/tdebugwindow.cpp installs it as the program
// starts. Null uninstalls.
using TDebugTraceHook = void (*)(const LF50::TString& line);
void SetDebugTraceHook(TDebugTraceHook hook);
// Hands a line to the installed trace hook; nothing without one.
void DebugTrace(const LF50::TString& line);
