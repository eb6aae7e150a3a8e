// Windows that another program destroyed on the desktop (X11: a task bar or a kill tool calling
// XDestroyWindow). SDL reports no such event, and Xlib's default answer to a call on the dead
// window ends the process. The desktop's word of the destruction is looked for as soon as SDL has
// collected it, an X error on one of our windows is taken as the same word, and the window's SDL
// side is then let go: the program is asked to close as a close signal asks, and nothing calls on
// the dead window again. Internal to platform/win32; display thread.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "platform/win32/win32_types.h"

namespace Win32Internal {

// Watches the desktop's window behind a window from its creation (0, where SDL runs on no such
// desktop, watches nothing); the first watch installs the X error handler.
void WatchDesktopWindow(SDL_Window* sdl, std::uintptr_t desktopWindow);
// The program destroys the window itself: no longer watched.
void StopWatchingDesktopWindow(std::uintptr_t desktopWindow);
// After SDL collected the desktop's events: a destruction among them, and any noted by the error
// handler, lets go of the window at once, before the events ahead of it are translated.
void TakeDesktopWindowsGone();
// A desktop event that SDL handed over, as it is translated; a destruction lets go at once.
void NoteDesktopWindowEvent(const SDL_SysWMmsg& message);
// Lets go of a window whose desktop window is gone: its picture and its SDL window are released,
// every later call on it leaves SDL alone, and the program is asked to close.
void LetGoOfGoneWindow(HWND window);

} // namespace Win32Internal
