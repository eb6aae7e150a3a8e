// The developer tools' process-wide state that the game core touches: the debug window's two
// display flags. The game program never sets them; tests and the screen saver's keys do.
#pragma once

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
