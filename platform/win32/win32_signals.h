// SIGINT and SIGTERM as close requests. The handler only records the signal; the message pump
// turns it into one WM_CLOSE for the main window once that window exists, however many signals
// arrived before, so the program ends through its own shutdown as when its window is closed.
#pragma once

// Installs the handler for SIGINT and SIGTERM. Call it first in main: until then a signal takes
// the default action and ends the process without its shutdown. Later calls do nothing.
void InstallCloseSignalHandler();
// The signal whose close request was last posted to the main window, reported once; 0 when
// there is none to report.
int TakeDeliveredCloseSignal();
