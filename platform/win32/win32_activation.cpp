// Activation, minimising and size reports: the bookkeeping shared by the SDL events and the
// window calls, which sends WM_ACTIVATEAPP, WM_ACTIVATE and WM_SIZE as Windows would.
//
// A window is told it is active or inactive whenever that, or its minimised state while active,
// changes: a minimised window is never active (as on Windows), and a window activated while
// still minimised is told again once it is restored, so that its procedure sees an activation
// without the minimised word.
#include "platform/win32/win32_activation.h"

#include "platform/win32/win32_frame.h"
#include "platform/win32/win32_message.h"
#include "platform/win32/win32_window.h"
#include "platform/win32/win32_windowtable.h"

namespace Win32Internal {

void ActivateWindow(HWND window)
{
    auto& tables = Tables();
    TLockedWindow record(window, EWindowCheck::Quiet);
    if (!record || tables.mForeground == window)
        return;
    const HWND previous = tables.mForeground;
    TWindowRecord* previousRecord = FindWindowLocked(previous);
    const WORD previousMinimized = previousRecord && previousRecord->mMinimized ? 1 : 0;
    const WORD minimized = record->mMinimized ? 1 : 0;
    tables.mForeground = window;
    record.Unlock();
    if (previousRecord)
        SendMessageW(previous, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, previousMinimized), reinterpret_cast<LPARAM>(window));
    else
        SendMessageW(window, WM_ACTIVATEAPP, TRUE, 0);
    SendMessageW(window, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, minimized), reinterpret_cast<LPARAM>(previous));
}

void DeactivateApplication()
{
    auto& tables = Tables();
    std::unique_lock<std::mutex> lock(tables.mLock);
    const HWND previous = tables.mForeground;
    TWindowRecord* record = FindWindowLocked(previous);
    tables.mForeground = nullptr;
    if (!record)
        return;
    const WORD minimized = record->mMinimized ? 1 : 0;
    lock.unlock();
    SendMessageW(previous, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, minimized), 0);
    SendMessageW(previous, WM_ACTIVATEAPP, FALSE, 0);
}

void NoteMinimized(HWND window)
{
    auto& tables = Tables();
    TLockedWindow record(window, EWindowCheck::Quiet);
    if (!record || record->mMinimized)
        return;
    record->mMinimized = true;
    record->mReportedWidth = record->mReportedHeight = -1;
    // A minimised window does not stay active.
    const bool wasActive = tables.mForeground == window;
    if (wasActive)
        tables.mForeground = nullptr;
    record.Unlock();
    if (wasActive) {
        SendMessageW(window, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 1), 0);
        SendMessageW(window, WM_ACTIVATEAPP, FALSE, 0);
    }
    SendMessageW(window, WM_SIZE, SIZE_MINIMIZED, 0);
}

void NoteRestored(HWND window)
{
    auto& tables = Tables();
    TLockedWindow record(window, EWindowCheck::Quiet);
    if (!record || !record->mMinimized)
        return;
    record->mMinimized = false;
    const RECT client = ClientAreaOnScreen(*record);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    record->mReportedWidth = width;
    record->mReportedHeight = height;
    // Activated while minimised: now that it is restored, it is active in full.
    const bool active = tables.mForeground == window;
    record.Unlock();
    SendMessageW(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
    if (active)
        SendMessageW(window, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), 0);
}

void NoteClientArea(HWND window, int x, int y, int width, int height)
{
    TLockedWindow record(window, EWindowCheck::Quiet);
    if (!record || record->mMinimized)
        return;
    RECT rect{x, y, x + width, y + height};
    AdjustWindowRectEx(&rect, record->mStyle, FALSE, record->mExStyle);
    record->mRect = rect;
    if (record->mReportedWidth == width && record->mReportedHeight == height)
        return;
    record->mReportedWidth = width;
    record->mReportedHeight = height;
    record.Unlock();
    SendMessageW(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
}

void BringMainWindowToFront()
{
    HWND main = nullptr;
    {
        auto& tables = Tables();
        std::lock_guard<std::mutex> lock(tables.mLock);
        if (TWindowRecord* record = MainWindowLocked())
            main = record->mHandle;
    }
    if (main)
        ShowWindow(main, SW_RESTORE);
}

} // namespace Win32Internal
