// The watch on the desktop's windows behind ours, and the letting go of those that another program
// destroyed.
#include "platform/win32/win32_windowgone.h"

#include <array>
#include <atomic>
#include <vector>

#include "platform/win32/win32_present_internal.h"
#include "platform/win32/win32_signals_internal.h"
#include "platform/win32/win32_testing.h"
#include "platform/win32/win32_windowtable.h"

// Last: the desktop's headers behind it define plain names (None, Bool, Status) as macros.
#include <SDL_syswm.h>

using namespace Win32Internal;

namespace {

// The desktop events a look for a destruction reads: the unmap and the focus that come with it
// are among the first.
constexpr int kDestroyLookEvents = 256;

// The desktop's windows of ours, few at once (the program has one). The X error handler reads
// them, so they are lock-free slots rather than the locked window table.
struct TWatchedWindow {
    std::atomic<std::uintptr_t> mWindow{0};
    std::atomic<bool> mGone{false};
};
constexpr int kWatchedWindows = 16;
std::array<TWatchedWindow, kWatchedWindows> gWatched;

void MarkGone(std::uintptr_t desktopWindow)
{
    for (TWatchedWindow& watched : gWatched) {
        if (desktopWindow != 0 && watched.mWindow.load() == desktopWindow)
            watched.mGone.store(true);
    }
}

#if defined(SDL_VIDEO_DRIVER_X11)
Display* gDisplay = nullptr;
XErrorHandler gPreviousHandler = nullptr;

// A call on one of our windows that another program destroyed is noted, not fatal: the window is
// let go at the next look. Until then SDL's own calls on the dead window (the full screen it ends
// when the unmap arrives) go on to what they read of it, its parent or its place, and fail on
// windows that are not ours: such errors are taken as the same fallout. Any other error goes to
// the handler before ours (SDL's, then Xlib's, which end the process). Xlib forbids calls on the
// display from here, and the caller may hold the window table's lock: the slots alone are read.
int OnDesktopError(Display* display, XErrorEvent* error)
{
    if (error->error_code == BadWindow || error->error_code == BadDrawable) {
        bool anyGone = false;
        for (TWatchedWindow& watched : gWatched) {
            const std::uintptr_t window = watched.mWindow.load();
            if (window != 0 && window == error->resourceid)
                watched.mGone.store(true);
            anyGone = anyGone || (window != 0 && watched.mGone.load());
        }
        if (anyGone)
            return 0;
    }
    return gPreviousHandler != nullptr ? gPreviousHandler(display, error) : 0;
}

// The window the desktop says it destroyed; 0 for any other event.
std::uintptr_t DestroyedWindowOf(const SDL_SysWMmsg& message)
{
    if (message.subsystem != SDL_SYSWM_X11 || message.msg.x11.event.type != DestroyNotify)
        return 0;
    return static_cast<std::uintptr_t>(message.msg.x11.event.xdestroywindow.window);
}
#else
std::uintptr_t DestroyedWindowOf(const SDL_SysWMmsg&)
{
    return 0;
}
#endif

bool AnyWatched()
{
    for (const TWatchedWindow& watched : gWatched) {
        if (watched.mWindow.load() != 0)
            return true;
    }
    return false;
}

// The windows still held whose desktop window went.
std::vector<HWND> GoneWindows()
{
    std::vector<HWND> gone;
    auto& tables = Tables();
    std::lock_guard<std::mutex> lock(tables.mLock);
    for (const TWatchedWindow& watched : gWatched) {
        const std::uintptr_t desktopWindow = watched.mWindow.load();
        if (desktopWindow == 0 || !watched.mGone.load())
            continue;
        for (const auto& [handle, record] : tables.mWindows) {
            if (record->mDesktopWindow == desktopWindow && record->mSdl != nullptr)
                gone.push_back(record->mHandle);
        }
    }
    return gone;
}

} // namespace

namespace Win32Internal {

void WatchDesktopWindow(SDL_Window* sdl, std::uintptr_t desktopWindow)
{
    if (desktopWindow == 0)
        return;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (gDisplay == nullptr) {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(sdl, &info) || info.subsystem != SDL_SYSWM_X11)
            return;
        gDisplay = info.info.x11.display;
        gPreviousHandler = XSetErrorHandler(OnDesktopError);
    }
#else
    (void)sdl;
#endif
    for (TWatchedWindow& watched : gWatched) {
        std::uintptr_t none = 0;
        if (watched.mWindow.compare_exchange_strong(none, desktopWindow))
            return;
    }
}

void StopWatchingDesktopWindow(std::uintptr_t desktopWindow)
{
    for (TWatchedWindow& watched : gWatched) {
        if (desktopWindow != 0 && watched.mWindow.load() == desktopWindow) {
            watched.mGone.store(false);
            watched.mWindow.store(0);
        }
    }
}

void TakeDesktopWindowsGone()
{
    if (!AnyWatched())
        return;
    // The destruction waits in SDL's queue behind what the desktop sent before it (the unmap, the
    // focus): translated in order, those would call on the dead window first.
    std::array<SDL_Event, kDestroyLookEvents> waiting;
    const int count = SDL_PeepEvents(waiting.data(), kDestroyLookEvents, SDL_PEEKEVENT, SDL_SYSWMEVENT, SDL_SYSWMEVENT);
    for (int i = 0; i < count; ++i) {
        if (waiting[i].syswm.msg != nullptr)
            MarkGone(DestroyedWindowOf(*waiting[i].syswm.msg));
    }
    for (HWND window : GoneWindows())
        LetGoOfGoneWindow(window);
}

void NoteDesktopWindowEvent(const SDL_SysWMmsg& message)
{
    const std::uintptr_t destroyed = DestroyedWindowOf(message);
    if (destroyed == 0)
        return;
    MarkGone(destroyed);
    for (HWND window : GoneWindows())
        LetGoOfGoneWindow(window);
}

void LetGoOfGoneWindow(HWND window)
{
    // Only the window's own thread, the display thread, destroys it: the record outlives the lock.
    TWindowRecord* record = nullptr;
    SDL_Window* sdl = nullptr;
    {
        const TLockedWindow found(window, EWindowCheck::Quiet);
        if (!found || found->mSdl == nullptr)
            return;
        record = found.Get();
        sdl = found->mSdl;
        // From here on every call on the window finds no SDL window and leaves SDL alone.
        found->mSdl = nullptr;
    }
    ReleasePresentation(*record);
    // SDL hides a window it still counts as shown before destroying it, and its X11 hiding waits
    // for an unmap that a dead window never sends: such a window is left to SDL. The desktop's
    // unmap, which comes before the destruction, has cleared that state in every other case.
    if ((SDL_GetWindowFlags(sdl) & SDL_WINDOW_SHOWN) == 0)
        SDL_DestroyWindow(sdl);
#if defined(SDL_VIDEO_DRIVER_X11)
    // The errors of that destruction arrive while the window is still watched.
    if (gDisplay != nullptr)
        XSync(gDisplay, False);
#endif
    RequestCloseForGoneWindow();
}

} // namespace Win32Internal

void LoseDesktopWindowForTesting(HWND window)
{
    LetGoOfGoneWindow(window);
}
