// The screen and the desktop work area: the first display's, or a fake one set by tests.
#include "platform/win32/win32_screen.h"

#include <SDL.h>

#include <mutex>
#include <optional>

#include "platform/win32/win32_display.h"
#include "platform/win32/win32_error.h"
#include "platform/win32/win32_screen_internal.h"
#include "platform/win32/win32_testing.h"

namespace {

// Guards the two fake rectangles. Readers copy a fake out under it and let it go before they call
// EnsureDisplay or SDL, so it is not held while a display is being opened.
std::mutex gScreenLock;
std::optional<RECT> gFakeScreen;
// Independent of gFakeScreen: with only one of the two set, the other query still asks the real
// display.
std::optional<RECT> gFakeWorkArea;

} // namespace

namespace Win32Internal {

bool ScreenRect(RECT& rect)
{
    {
        std::lock_guard<std::mutex> lock(gScreenLock);
        if (gFakeScreen) {
            rect = *gFakeScreen;
            return true;
        }
    }
    // A failed EnsureDisplay is tolerated when SDL's video subsystem is already running, since the
    // queries below need only that.
    if (!EnsureDisplay() && !SDL_WasInit(SDL_INIT_VIDEO))
        return false;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0)
        return false;
    rect = RECT{0, 0, mode.w, mode.h};
    return true;
}

bool FakeScreenSet()
{
    std::lock_guard<std::mutex> lock(gScreenLock);
    return gFakeScreen.has_value();
}

} // namespace Win32Internal

using namespace Win32Internal;

// Each call replaces both fakes, so a null argument clears that fake even if an earlier call set
// it.
void OverrideScreenForTesting(const RECT* screen, const RECT* workArea)
{
    std::lock_guard<std::mutex> lock(gScreenLock);
    gFakeScreen = screen ? std::optional<RECT>(*screen) : std::nullopt;
    gFakeWorkArea = workArea ? std::optional<RECT>(*workArea) : std::nullopt;
}

int GetSystemMetrics(int index)
{
    RECT screen{};
    // The index is tested first, so an unsupported one answers 0 without opening a display.
    if ((index != SM_CXSCREEN && index != SM_CYSCREEN) || !ScreenRect(screen))
        return 0;
    // Subtracts because a fake screen need not start at 0: left 100 and right 900 give a width of
    // 800.
    return index == SM_CXSCREEN ? screen.right - screen.left : screen.bottom - screen.top;
}

BOOL SystemParametersInfoW(UINT action, UINT, LPVOID data, UINT)
{
    if (action != SPI_GETWORKAREA) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    if (!data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto* rect = static_cast<RECT*>(data);
    {
        std::lock_guard<std::mutex> lock(gScreenLock);
        if (gFakeWorkArea) {
            *rect = *gFakeWorkArea;
            return TRUE;
        }
    }
    if (!EnsureDisplay() && !SDL_WasInit(SDL_INIT_VIDEO)) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    // SDL answers a position and a size, while RECT holds edges: y 30 with h 1050 becomes top 30,
    // bottom 1080.
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    *rect = RECT{usable.x, usable.y, usable.x + usable.w, usable.y + usable.h};
    return TRUE;
}
