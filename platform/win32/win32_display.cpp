// The start of SDL video and the thread that owns the display.
#include "platform/win32/win32_display.h"

#include <SDL.h>

#include <mutex>

#include "platform/win32/win32_thread.h"
#include "platform/win32/win32_windowtable.h"

namespace Win32Internal {

bool EnsureDisplay()
{
    static std::mutex startLock;
    std::lock_guard<std::mutex> start(startLock);
    auto& tables = Tables();
    const DWORD self = GetCurrentThreadId();
    {
        std::lock_guard<std::mutex> lock(tables.mLock);
        if (tables.mDisplayThread != 0)
            return tables.mDisplayThread == self;
    }
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        // Signals are ours (they become close requests); SDL must not turn them into SDL_QUIT.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // The engine minimises its full-screen window itself when it loses the focus.
        SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
        // The click that activates the window is delivered, as on Windows.
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return false;
    }
    SDL_StartTextInput();
    std::lock_guard<std::mutex> lock(tables.mLock);
    tables.mDisplayThread = self;
    return true;
}

bool OnDisplayThread()
{
    auto& tables = Tables();
    std::lock_guard<std::mutex> lock(tables.mLock);
    return tables.mDisplayThread != 0 && tables.mDisplayThread == GetCurrentThreadId();
}

} // namespace Win32Internal
