// The desktop's events, as SDL reports them, turned into window messages (see win32_input.h for
// what each event becomes). Internal to platform/win32; display thread only.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "platform/win32/win32_types.h"

namespace Win32Internal {

// Collects the desktop's events into SDL's queue.
void PumpSdlEvents();
// Translates one waiting SDL event, if any, into messages. False when SDL had none.
bool TranslateOneSdlEvent();
// Whether a window's close (or the quit SDL adds after the last window's) waits in SDL's queue;
// nothing is taken from it.
bool HasSdlCloseEvent();
// The window's client area was placed at origin by the program. The desktop made the events it
// has sent so far against the old place: they are collected and a mark queued behind them, so
// that their points are read against that place and the later ones against the new.
void MarkWindowPlaced(Uint32 sdlId, POINT origin);
// The desktop's own window behind an SDL window (an X11 window), whose pointer events say where
// the window stood when the desktop made them; 0 where SDL runs on no such desktop.
std::uintptr_t DesktopWindowOf(SDL_Window* window);
// Takes the SDL window off the desktop at once, where the desktop has its own windows (X11).
// SDL's hiding of a full-screen window first asks the window manager to end the full screen and
// waits for it to comply (a tenth of a second and more), with the last frame on the user's screen.
void WithdrawFromDesktop(SDL_Window* window);

} // namespace Win32Internal
