// The cursor show counter and the standard cursor shapes, applied to SDL on the display thread.
#include "platform/win32/win32_cursor.h"

#include <SDL.h>

#include <iterator>
#include <mutex>

#include "platform/win32/win32_cursor_internal.h"
#include "platform/win32/win32_display.h"
#include "platform/win32/win32_error.h"

struct HCURSOR__ {
    int mId;
    SDL_SystemCursor mShape;
    SDL_Cursor* mSdl;
};

namespace {

// The desktop has no help cursor: the arrow stands in for it.
HCURSOR__ gCursors[] = {
    {32512, SDL_SYSTEM_CURSOR_ARROW, nullptr},  {32644, SDL_SYSTEM_CURSOR_SIZEWE, nullptr},
    {32645, SDL_SYSTEM_CURSOR_SIZENS, nullptr}, {32646, SDL_SYSTEM_CURSOR_SIZEALL, nullptr},
    {32648, SDL_SYSTEM_CURSOR_NO, nullptr},     {32649, SDL_SYSTEM_CURSOR_HAND, nullptr},
    {32651, SDL_SYSTEM_CURSOR_ARROW, nullptr},
};

std::mutex gCursorLock;
int gShowCount = 0;
HCURSOR gCurrent = &gCursors[0];

// Shows the state on the desktop; before the display starts it is only kept. Lock held.
void ApplyLocked()
{
    if (!SDL_WasInit(SDL_INIT_VIDEO) || !Win32Internal::OnDisplayThread())
        return;
    if (gCurrent) {
        if (!gCurrent->mSdl)
            gCurrent->mSdl = SDL_CreateSystemCursor(gCurrent->mShape);
        if (gCurrent->mSdl)
            SDL_SetCursor(gCurrent->mSdl);
    }
    SDL_ShowCursor(gShowCount >= 0 && gCurrent ? SDL_ENABLE : SDL_DISABLE);
}

} // namespace

namespace Win32Internal {

void ApplyCursorState()
{
    std::lock_guard<std::mutex> lock(gCursorLock);
    ApplyLocked();
}

} // namespace Win32Internal

int ShowCursor(BOOL show)
{
    std::lock_guard<std::mutex> lock(gCursorLock);
    gShowCount += show ? 1 : -1;
    ApplyLocked();
    return gShowCount;
}

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name)
{
    const auto id = reinterpret_cast<std::uintptr_t>(name);
    if (!instance && id < 0x10000) {
        for (HCURSOR__& cursor : gCursors) {
            if (static_cast<std::uintptr_t>(cursor.mId) == id)
                return &cursor;
        }
    }
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor)
{
    std::lock_guard<std::mutex> lock(gCursorLock);
    const HCURSOR previous = gCurrent;
    gCurrent = cursor;
    ApplyLocked();
    return previous;
}

HCURSOR GetCursor()
{
    std::lock_guard<std::mutex> lock(gCursorLock);
    return gCurrent;
}
