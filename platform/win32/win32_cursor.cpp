// The cursor show counter and the standard cursor shapes, applied to SDL on the display thread.
#include "platform/win32/win32_cursor.h"

#include <SDL.h>

#include <functional>
#include <iterator>
#include <mutex>

#include "platform/win32/win32_cursor_internal.h"
#include "platform/win32/win32_display.h"
#include "platform/win32/win32_error.h"

struct HCURSOR__ {
    int mId;
    SDL_SystemCursor mShape;
    SDL_Cursor* mSdl;
    // Made (or refused by the desktop): never asked for again.
    bool mMade;
};

namespace {

// The desktop has no help cursor: the arrow stands in for it.
HCURSOR__ gCursors[] = {
    {32512, SDL_SYSTEM_CURSOR_ARROW, nullptr, false},  {32644, SDL_SYSTEM_CURSOR_SIZEWE, nullptr, false},
    {32645, SDL_SYSTEM_CURSOR_SIZENS, nullptr, false}, {32646, SDL_SYSTEM_CURSOR_SIZEALL, nullptr, false},
    {32648, SDL_SYSTEM_CURSOR_NO, nullptr, false},     {32649, SDL_SYSTEM_CURSOR_HAND, nullptr, false},
    {32651, SDL_SYSTEM_CURSOR_ARROW, nullptr, false},
};

std::mutex gCursorLock;
int gShowCount = 0;
HCURSOR gCurrent = &gCursors[0];
bool gHiddenMade = false;
std::function<void()> gCursorMadeHook;

void MakeCursorLocked(HCURSOR__& cursor)
{
    if (cursor.mMade)
        return;
    cursor.mMade = true;
    if (gCursorMadeHook)
        gCursorMadeHook();
    cursor.mSdl = SDL_CreateSystemCursor(cursor.mShape);
}

// The first hiding makes the desktop's blank cursor.
void MakeHiddenLocked()
{
    if (gHiddenMade)
        return;
    gHiddenMade = true;
    if (gCursorMadeHook)
        gCursorMadeHook();
    SDL_ShowCursor(SDL_DISABLE);
}

// The desktop makes a cursor from its theme's files, the blank one of a hidden cursor too: made
// during a frame, they would hold it on the disk. All of them are made with the first window
// instead. Lock held, display thread.
void MakeEveryCursorLocked()
{
    for (HCURSOR__& cursor : gCursors)
        MakeCursorLocked(cursor);
    MakeHiddenLocked();
}

// Shows the state on the desktop; before the display starts it is only kept. Lock held.
void ApplyLocked()
{
    if (!SDL_WasInit(SDL_INIT_VIDEO) || !Win32Internal::OnDisplayThread())
        return;
    if (gCurrent) {
        MakeCursorLocked(*gCurrent);
        if (gCurrent->mSdl)
            SDL_SetCursor(gCurrent->mSdl);
    }
    const bool shown = gShowCount >= 0 && gCurrent;
    if (!shown)
        MakeHiddenLocked();
    SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

} // namespace

namespace Win32Internal {

void ApplyCursorState()
{
    std::lock_guard<std::mutex> lock(gCursorLock);
    if (SDL_WasInit(SDL_INIT_VIDEO) && Win32Internal::OnDisplayThread())
        MakeEveryCursorLocked();
    ApplyLocked();
}

} // namespace Win32Internal

void SetCursorMadeHookForTesting(std::function<void()> hook)
{
    std::lock_guard<std::mutex> lock(gCursorLock);
    gCursorMadeHook = std::move(hook);
}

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
