// The display (SDL video) and the thread that owns it: every window belongs to that thread.
// Internal to platform/win32.
#pragma once

namespace Win32Internal {

// Starts SDL video on first use and makes the calling thread the display thread. False when
// there is no display (the reason is in SDL_GetError) or when called from another thread.
bool EnsureDisplay();
bool OnDisplayThread();

} // namespace Win32Internal
