// The developer tools' state that the game core touches. The tools are built later; until then
// each call says so in the log once.
#pragma once

// Clears the debug window's two display flags for a new game window.
void ResetDebugToolFlags();

// The edit-mode flag: while it is set the developer aids show. The game program never sets it.
bool IsEditMode();
void SetEditMode(bool on);
