// SIGINT and SIGTERM as close requests: the handler stores the signal number and nothing else
// (a lock-free atomic store is async-signal-safe); PeekMessageW takes it once a window exists
// and posts WM_CLOSE to the main window. Signals that arrive before the request is taken merge
// into it, so neither a burst of signals nor one before the first window ends the process. A window
// destroyed by another program makes the same request.
#include "platform/win32/win32_signals.h"
#include "platform/win32/win32_signals_internal.h"

#include <atomic>
#include <csignal>
#include <ctime>
#include <mutex>

namespace {

static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free flag");

std::atomic<int> gLiveWindows{0};
// The first signal not yet taken as a close request; 0 when none waits.
std::atomic<int> gPendingSignal{0};
// The signal of the close request posted last, until the application reports it.
std::atomic<int> gDeliveredSignal{0};
static_assert(std::atomic<int64_t>::is_always_lock_free, "the signal handler stamps the close request");
// When the close request still being served came; 0 when none is.
std::atomic<int64_t> gCloseSince{0};

// clock_gettime is async-signal-safe, so the handler may stamp the request itself.
void StampCloseRequest()
{
    int64_t none = 0;
    gCloseSince.compare_exchange_strong(none, MonotonicMilliseconds());
}

void OnCloseSignal(int signalNumber)
{
    int none = 0;
    gPendingSignal.compare_exchange_strong(none, signalNumber);
    StampCloseRequest();
}

} // namespace

void InstallCloseSignalHandler()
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

int64_t MonotonicMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Never 0, which means "no request".
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000 + 1;
}

int64_t PendingCloseSince()
{
    return gCloseSince.load();
}

void NoteCloseRequested()
{
    StampCloseRequest();
}

void ClearPendingClose()
{
    gCloseSince.store(0);
}

int TakeDeliveredCloseSignal()
{
    return gDeliveredSignal.exchange(0);
}

namespace Win32Internal {

void InstallCloseSignals()
{
    InstallCloseSignalHandler();
}

bool TakeCloseRequest()
{
    // A signal that came before any window waits for one.
    if (gLiveWindows.load() == 0)
        return false;
    const int signalNumber = gPendingSignal.exchange(0);
    if (signalNumber == 0)
        return false;
    gDeliveredSignal.store(signalNumber);
    return true;
}

void NoteWindowCount(int liveWindows)
{
    gLiveWindows.store(liveWindows);
}

void RequestCloseForGoneWindow()
{
    int none = 0;
    gPendingSignal.compare_exchange_strong(none, kWindowDestroyedCloseSignal);
    StampCloseRequest();
}

} // namespace Win32Internal
