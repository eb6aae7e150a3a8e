// The game's loading screen: the engine window that paints frames of its own while scenes build.
// Scene items draw it as they are made, the start entry runs its script into it. Main thread only.
#pragma once

namespace LF50 {
class TWindow;
}

// The loading screen, made on first use.
LF50::TWindow* GetLoadingScreen();
// Deletes it (the game's shutdown, while the platform still exists).
void ReleaseLoadingScreen();
