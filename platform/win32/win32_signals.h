// SIGINT and SIGTERM as close requests. The handler only records the signal; the message pump
// turns it into one WM_CLOSE for the main window once that window exists, however many signals
// arrived before, so the program ends through its own shutdown as when its window is closed. A
// window that another program destroyed on the desktop asks for the close the same way.
#pragma once

#include <cstdint>

// Installs the handler for SIGINT and SIGTERM. Call it first in main: until then a signal takes
// the default action and ends the process without its shutdown. Later calls do nothing.
void InstallCloseSignalHandler();
// The cause of a close request when another program destroyed the program's window on the desktop:
// no signal came, and the close asks nobody, as a signal's. No signal has this number.
constexpr int kWindowDestroyedCloseSignal = -1;

// The signal whose close request was last posted to the main window, or
// kWindowDestroyedCloseSignal, reported once; 0 when there is none to report.
int TakeDeliveredCloseSignal();

// A close request the program has not finished serving, for watchers on other threads: the
// monotonic time in milliseconds (CLOCK_MONOTONIC, never 0) at which the first one came, by a
// close signal or NoteCloseRequested; 0 while none is pending. Any thread.
int64_t PendingCloseSince();
// The main window is being asked to close (its close message is served now). Main thread.
void NoteCloseRequested();
// The close request was answered by staying open: nothing is pending any more. Main thread.
void ClearPendingClose();
// Milliseconds of CLOCK_MONOTONIC, the clock of PendingCloseSince. Any thread.
int64_t MonotonicMilliseconds();
