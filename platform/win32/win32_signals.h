// SIGINT and SIGTERM as close requests once a window exists. Internal to platform/win32.
#pragma once

namespace Win32Internal {

void InstallCloseSignals();
// True when a close signal came since the last call.
bool TakeCloseRequest();
// The number of windows alive: without any, a close signal ends the process at once.
void NoteWindowCount(int liveWindows);

} // namespace Win32Internal
