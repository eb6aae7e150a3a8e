// SDL keys to virtual-key codes. Internal to platform/win32.
#pragma once

#include <SDL.h>

namespace Win32Internal {

// The virtual key of an SDL key, 0 for keys without one (see win32_input.h for keypad rules).
int VirtualKeyFromSdl(const SDL_Keysym& key);

} // namespace Win32Internal
