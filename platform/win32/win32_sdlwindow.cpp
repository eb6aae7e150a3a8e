// The SDL window behind a window handle.
#include "platform/win32/win32_sdlwindow.h"

#include "platform/win32/win32_windowtable.h"

using namespace Win32Internal;

SDL_Window* GetSdlWindow(HWND window)
{
    const TLockedWindow record(window, EWindowCheck::Quiet);
    return record ? record->mSdl : nullptr;
}
