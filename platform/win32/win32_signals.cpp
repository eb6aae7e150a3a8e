// SIGINT and SIGTERM as close requests: once a window exists, the signal asks the main window to
// close (WM_CLOSE at the next PeekMessageW), so the program ends as when its window is closed.
// A signal with no window, or a second one while the first is still waiting (the program is not
// pumping messages), takes the default action and ends the process.
#include "platform/win32/win32_signals.h"

#include <atomic>
#include <csignal>
#include <mutex>

namespace {

std::atomic<int> gLiveWindows{0};
std::atomic<int> gPendingClose{0};

void OnCloseSignal(int signalNumber)
{
    if (gLiveWindows.load() == 0 || gPendingClose.load() != 0) {
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        sigaction(signalNumber, &fallback, nullptr);
        raise(signalNumber);
        return;
    }
    gPendingClose.store(1);
}

} // namespace

namespace Win32Internal {

void InstallCloseSignals()
{
    static std::once_flag installed;
    std::call_once(installed, [] {
        struct sigaction action {};
        action.sa_handler = OnCloseSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGINT, &action, nullptr);
        sigaction(SIGTERM, &action, nullptr);
    });
}

bool TakeCloseRequest()
{
    return gPendingClose.exchange(0) != 0;
}

void NoteWindowCount(int liveWindows)
{
    gLiveWindows.store(liveWindows);
}

} // namespace Win32Internal
