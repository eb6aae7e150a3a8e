// Activation and size bookkeeping shared by the SDL events and the window calls; each sends
// WM_ACTIVATEAPP / WM_ACTIVATE / WM_SIZE at once, on the calling (display) thread. Internal to
// platform/win32.
#pragma once

#include "platform/win32/win32_types.h"

namespace Win32Internal {

void ActivateWindow(HWND window);
void DeactivateApplication();
void NoteMinimized(HWND window);
void NoteRestored(HWND window);
// The desktop moved or resized the client area (screen pixels).
void NoteClientArea(HWND window, int x, int y, int width, int height);
// Another instance asked for the front: restore, raise and activate the main window.
void BringMainWindowToFront();

} // namespace Win32Internal
