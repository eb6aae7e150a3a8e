// The close signals' side of the window table and the message pump. Internal to platform/win32.
#pragma once

namespace Win32Internal {

// Installs the close-signal handler (InstallCloseSignalHandler).
void InstallCloseSignals();
// True when a close signal waits and a window exists to take it; the signal is then reported
// by TakeDeliveredCloseSignal.
bool TakeCloseRequest();
// The number of windows alive: a close signal waits while there is none.
void NoteWindowCount(int liveWindows);
// Another program destroyed a window on the desktop: a close request as a signal's, reported as
// kWindowDestroyedCloseSignal unless a signal came first.
void RequestCloseForGoneWindow();

} // namespace Win32Internal
