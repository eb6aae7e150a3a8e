// Window classes and windows over SDL2: each window is an SDL window showing its client area.
#include "platform/win32/win32_window.h"

#include <algorithm>

#include "platform/win32/win32_activation.h"
#include "platform/win32/win32_cursor_internal.h"
#include "platform/win32/win32_display.h"
#include "platform/win32/win32_error.h"
#include "platform/win32/win32_frame.h"
#include "platform/win32/win32_instance_internal.h"
#include "platform/win32/win32_message.h"
#include "platform/win32/win32_present_internal.h"
#include "platform/win32/win32_screen_internal.h"
#include "platform/win32/win32_sdlevents.h"
#include "platform/win32/win32_signals_internal.h"
#include "platform/win32/win32_text.h"
#include "platform/win32/win32_thread.h"
#include "platform/win32/win32_windowgone.h"
#include "platform/win32/win32_windowtable.h"

using namespace Win32Internal;

namespace {

// Keeps a record of each window in a shared table and carries its state over to an SDL window. The
// usual path is to lock the record, change it, copy out the SDL handle, unlock, and only then call
// SDL or send messages, because the window procedure may call back into these functions. A class
// must be registered before a window can be created from it. Creation of a visible window, showing
// and moving all end in ApplyPlacement, which brings frame, size, position and visibility to the
// desktop in one fixed order.
constexpr DWORD ERROR_INVALID_INDEX = 1413;

bool IsAtom(LPCWSTR name)
{
    // Values below 0x10000 are numbers carried in a pointer, as MAKEINTRESOURCEW makes them, and
    // must not be read as text. Null passes this test too, so callers that accept null check for
    // it first.
    return reinterpret_cast<std::uintptr_t>(name) < 0x10000;
}

// Class names and titles compare without regard to ASCII case, as on Windows.
std::u16string Folded(LPCWSTR text)
{
    std::u16string out(text, WideLength(text));
    for (auto& unit : out) {
        if (unit >= u'A' && unit <= u'Z')
            unit = static_cast<char16_t>(unit - u'A' + u'a');
    }
    return out;
}

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

void SyncVisibility(SDL_Window* sdl, bool wanted)
{
    // SDL's own flag is compared, not the record's style, so a window that is already as wanted
    // gets no further call.
    const bool shown = (SDL_GetWindowFlags(sdl) & SDL_WINDOW_SHOWN) != 0;
    if (wanted && !shown)
        SDL_ShowWindow(sdl);
    else if (!wanted && shown)
        SDL_HideWindow(sdl);
}

// Gives the SDL window the frame, full-screen state, size and position of the record, then
// reports a changed client size with WM_SIZE. Display thread, lock not held; SDL is called
// without the lock, since it may wait for the desktop.
void ApplyPlacement(HWND window)
{
    RECT screen{};
    const bool haveScreen = ScreenRect(screen);
    SDL_Window* sdl = nullptr;
    Uint32 sdlId = 0;
    bool fullScreen = false, wasFullScreen = false, caption = false, visible = false, report = false, moved = false;
    RECT client{};
    {
        TLockedWindow record(window, EWindowCheck::Quiet);
        if (!record)
            return;
        sdl = record->mSdl;
        sdlId = record->mSdlId;
        caption = (record->mStyle & WS_CAPTION) != 0;
        visible = (record->mStyle & WS_VISIBLE) != 0;
        // Full screen follows from the rectangle and the style alone: the window must match the
        // screen exactly and have no caption. WS_CAPTION is two bits, and either of them counts as
        // a caption here.
        fullScreen = haveScreen && SameRect(record->mRect, screen) && !caption && !FakeScreenSet();
        wasFullScreen = record->mFullScreen;
        record->mFullScreen = fullScreen;
        client = ClientAreaOnScreen(*record);
        // Compared with the origin of the last placement, so that MarkWindowPlaced hears only of
        // real moves.
        moved = record->mPlacedOrigin.x != client.left || record->mPlacedOrigin.y != client.top;
        record->mPlacedOrigin = POINT{client.left, client.top};
        // WM_SIZE is due only when the client size differs from the one last reported, and not
        // while minimised. The new size is stored before the message goes out, so a nested
        // placement from the WM_SIZE handler does not report it again.
        report = !record->mMinimized && (record->mReportedWidth != client.right - client.left ||
                                         record->mReportedHeight != client.bottom - client.top);
        if (report) {
            record->mReportedWidth = client.right - client.left;
            record->mReportedHeight = client.bottom - client.top;
        }
    }
    // Full screen is left before the size and position are set, so that these apply to an ordinary
    // window; entering it comes after them.
    if (wasFullScreen && !fullScreen)
        SDL_SetWindowFullscreen(sdl, 0);
    // Sized and placed in every case: the full-screen request is the desktop's to honour, and
    // the window matches the screen meanwhile.
    SDL_SetWindowBordered(sdl, caption ? SDL_TRUE : SDL_FALSE);
    // SDL takes no zero sizes, so an empty client area still gets a window of 1 by 1, while
    // WM_SIZE reports the true 0.
    SDL_SetWindowSize(sdl, std::max<int>(1, client.right - client.left), std::max<int>(1, client.bottom - client.top));
    SDL_SetWindowPosition(sdl, client.left, client.top);
    if (fullScreen && !wasFullScreen)
        SDL_SetWindowFullscreen(sdl, SDL_WINDOW_FULLSCREEN_DESKTOP);
    SyncVisibility(sdl, visible);
    if (moved)
        MarkWindowPlaced(sdlId, POINT{client.left, client.top});
    // Sent last, because the procedure may move or even destroy the window, and nothing after this
    // uses it. A client area of 1024 by 768 travels as lParam 0x03000400, the height in the upper
    // half.
    if (report)
        SendMessageW(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right - client.left, client.bottom - client.top));
}

} // namespace

ATOM RegisterClassExW(const WNDCLASSEXW* windowClass)
{
    // The order matters: the name is tested for null and for an atom before its first character is
    // read.
    if (!windowClass || windowClass->cbSize != sizeof(WNDCLASSEXW) || !windowClass->lpfnWndProc ||
        !windowClass->lpszClassName || IsAtom(windowClass->lpszClassName) || windowClass->lpszClassName[0] == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto& tables = Tables();
    std::lock_guard<std::mutex> lock(tables.mLock);
    const std::u16string name = Folded(windowClass->lpszClassName);
    if (tables.mClasses.count(name)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    // Only the procedure matters here: double clicks are never made, whatever the class style
    // says, and the frame presented by the device covers the whole client area.
    tables.mClasses[name].mProc = windowClass->lpfnWndProc;
    // Atoms are small non-zero numbers unique per class.
    return static_cast<ATOM>(0xC000 + tables.mClasses.size());
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE)
{
    if (!className || IsAtom(className)) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    auto& tables = Tables();
    std::lock_guard<std::mutex> lock(tables.mLock);
    const std::u16string name = Folded(className);
    auto found = tables.mClasses.find(name);
    if (found == tables.mClasses.end()) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    for (const auto& [handle, record] : tables.mWindows) {
        // Both names are already folded, the record's at creation, so a plain comparison ignores
        // case.
        if (record->mClassName == name) {
            SetLastError(ERROR_CLASS_HAS_WINDOWS);
            return FALSE;
        }
    }
    tables.mClasses.erase(found);
    return TRUE;
}

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND, HMENU, HINSTANCE, LPVOID)
{
    if (!className || IsAtom(className)) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return nullptr;
    }
    TWindowClass windowClass;
    {
        auto& tables = Tables();
        std::lock_guard<std::mutex> lock(tables.mLock);
        const auto it = tables.mClasses.find(Folded(className));
        if (it == tables.mClasses.end()) {
            SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
            return nullptr;
        }
        // Copied so that the lock can be dropped before the display is started and the SDL window
        // is made.
        windowClass = it->second;
    }
    if (!EnsureDisplay()) {
        // With SDL video running, the refusal means that the caller is not on the display's
        // thread; otherwise there is no display to use.
        SetLastError(SDL_WasInit(SDL_INIT_VIDEO) ? ERROR_ACCESS_DENIED : ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    auto record = std::make_unique<TWindowRecord>();
    record->mThread = GetCurrentThreadId();
    record->mProc = windowClass.mProc;
    record->mClassName = Folded(className);
    // A null name gives an empty title, as WideLength answers 0 for null.
    record->mTitle.assign(windowName ? windowName : u"", WideLength(windowName));
    // The minimised state is held in mMinimized, not in the stored style; the style getters add
    // WS_MINIMIZE back when needed.
    record->mStyle = style & ~WS_MINIMIZE;
    record->mExStyle = exStyle;
    // The record holds edges, not sizes: x 100 with width 640 gives right 740. A negative width or
    // height counts as 0.
    record->mRect = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
    const RECT client = ClientAreaOnScreen(*record);
    // SDL gets the client area, not the window rectangle, and the window starts hidden so that its
    // border can be set before anyone sees it.
    record->mSdl = SDL_CreateWindow(Utf16ToUtf8(record->mTitle).c_str(), client.left, client.top,
                                    std::max<int>(1, client.right - client.left),
                                    std::max<int>(1, client.bottom - client.top), SDL_WINDOW_HIDDEN);
    if (!record->mSdl) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    if (!(style & WS_CAPTION))
        SDL_SetWindowBordered(record->mSdl, SDL_FALSE);
    record->mSdlId = SDL_GetWindowID(record->mSdl);
    record->mDesktopWindow = DesktopWindowOf(record->mSdl);
    WatchDesktopWindow(record->mSdl, record->mDesktopWindow);
    // Counting the initial size as already reported keeps the first ApplyPlacement from sending
    // WM_SIZE unless the client area has changed since.
    record->mReportedWidth = client.right - client.left;
    record->mReportedHeight = client.bottom - client.top;
    record->mEventOrigin = POINT{client.left, client.top};
    record->mPlacedOrigin = record->mEventOrigin;
    CurrentQueue();
    HWND handle = nullptr;
    int liveWindows = 0;
    {
        auto& tables = Tables();
        std::lock_guard<std::mutex> lock(tables.mLock);
        // The handle is a number from a counter that steps by 0x10, and it is the key of the
        // table; it is not the address of the record.
        handle = reinterpret_cast<HWND>(tables.mNextHandle);
        tables.mNextHandle += 0x10;
        record->mHandle = handle;
        // The table owns the record from here on, so the local pointer is empty and later steps
        // use the handle. The count is taken under the same lock.
        tables.mWindows[reinterpret_cast<std::uintptr_t>(handle)] = std::move(record);
        liveWindows = static_cast<int>(tables.mWindows.size());
    }
    NoteWindowCount(liveWindows);
    InstallCloseSignals();
    ApplyCursorState();
    // Showing comes last because ApplyPlacement finds the window by its handle, which works only
    // once the record is in the table.
    if (style & WS_VISIBLE)
        ApplyPlacement(handle);
    return handle;
}

BOOL DestroyWindow(HWND window)
{
    auto& tables = Tables();
    {
        TLockedWindow record(window, EWindowCheck::Owned);
        if (!record)
            return FALSE;
        if (record->mDestroying)
            return TRUE; // called again from its own WM_DESTROY
        // Set before WM_DESTROY is sent, so a nested call from the handler returns at once instead
        // of sending the message again.
        record->mDestroying = true;
    }
    // Sent with the lock released and the record still in the table, so the handler can go on
    // using the handle.
    SendMessageW(window, WM_DESTROY, 0, 0);
    std::unique_ptr<TWindowRecord> record;
    int liveWindows = 0;
    {
        std::lock_guard<std::mutex> lock(tables.mLock);
        auto it = tables.mWindows.find(reinterpret_cast<std::uintptr_t>(window));
        // Taking the record out of the table keeps it alive past the lock: the teardown below
        // works on it unlocked, and it is freed on return.
        record = std::move(it->second);
        tables.mWindows.erase(it);
        liveWindows = static_cast<int>(tables.mWindows.size());
        if (tables.mForeground == window)
            tables.mForeground = nullptr;
        // Senders waiting on this window get 0.
        if (TMessageQueue* queue = QueueOfThreadLocked(record->mThread)) {
            std::erase_if(queue->mSent, [window](TSentMessage* sent) {
                if (sent->mWindow != window)
                    return false;
                sent->mDone = true;
                return true;
            });
        }
    }
    // Notified after the lock is released, so a woken sender can take the lock straight away and
    // find mDone set.
    tables.mSentDone.notify_all();
    NoteWindowCount(liveWindows);
    // The presentation goes first, while the SDL window it is given through the record still
    // exists.
    ReleasePresentation(*record);
    SDL_DestroyWindow(record->mSdl);
    StopWatchingDesktopWindow(record->mDesktopWindow);
    return TRUE;
}

BOOL IsWindow(HWND window)
{
    // A window of another instance is not in this program's table, so it has to be recognised
    // before the lookup.
    if (IsForeignInstanceWindow(window))
        return TRUE;
    return TLockedWindow(window, EWindowCheck::Quiet) ? TRUE : FALSE;
}

BOOL ShowWindow(HWND window, int command)
{
    if (IsForeignInstanceWindow(window))
        return FALSE; // the other instance restores itself when asked for the front
    TLockedWindow record(window, EWindowCheck::Owned);
    if (!record)
        return FALSE;
    // Read before the switch changes the style, since the answer is the earlier visibility, even
    // for an unknown command.
    const BOOL wasVisible = (record->mStyle & WS_VISIBLE) ? TRUE : FALSE;
    SDL_Window* sdl = record->mSdl;
    // Copied while the record is locked; the cases below need the state from before the call after
    // they have unlocked.
    const bool minimized = record->mMinimized;
    switch (command) {
    case SW_HIDE:
        record->mStyle &= ~WS_VISIBLE;
        record.Unlock();
        // The user's screen first; SDL's own hiding may wait for the window manager.
        WithdrawFromDesktop(sdl);
        SDL_HideWindow(sdl);
        // Hiding a window that is not the active one leaves the activation as it is.
        if (GetForegroundWindow() == window)
            DeactivateApplication();
        break;
    case SW_SHOW:
    case SW_SHOWNORMAL:
    case SW_RESTORE:
        record->mStyle |= WS_VISIBLE;
        if (command != SW_SHOW)
            record->mMinimizeUnanswered = false;
        record.Unlock();
        ApplyPlacement(window);
        // SW_SHOW does not ask SDL to restore a minimised window; only SW_SHOWNORMAL and
        // SW_RESTORE do.
        if (minimized && command != SW_SHOW) {
            SDL_RestoreWindow(sdl);
            NoteRestored(window);
        }
        SDL_RaiseWindow(sdl);
        ActivateWindow(window);
        break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
        record->mStyle |= WS_VISIBLE;
        // Already minimised (the desktop did it, and this is the program's answer to the
        // deactivation): showing the SDL window again would put it back on the screen.
        if (minimized)
            break;
        record->mMinimizeUnanswered = true;
        record.Unlock();
        SDL_ShowWindow(sdl);
        SDL_MinimizeWindow(sdl);
        NoteMinimized(window);
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        break;
    }
    return wasVisible;
}

BOOL IsIconic(HWND window)
{
    const TLockedWindow record(window, EWindowCheck::Quiet);
    return record && record->mMinimized ? TRUE : FALSE;
}

LONG SetWindowLongW(HWND window, int index, LONG value)
{
    TLockedWindow record(window, EWindowCheck::Owned);
    if (!record)
        return 0;
    LONG previous = 0;
    if (index == GWL_STYLE) {
        previous = static_cast<LONG>(record->mStyle | (record->mMinimized ? WS_MINIMIZE : 0));
        // WS_MINIMIZE in the new value is dropped, so a window cannot be minimised through its
        // style.
        record->mStyle = static_cast<DWORD>(value) & ~WS_MINIMIZE;
        SDL_Window* sdl = record->mSdl;
        record.Unlock();
        // Uses the caller's value because the record is unlocked by now. Only visibility is
        // applied here; frame and full screen wait for the next ApplyPlacement.
        SyncVisibility(sdl, (static_cast<DWORD>(value) & WS_VISIBLE) != 0);
    } else if (index == GWL_EXSTYLE) {
        previous = static_cast<LONG>(record->mExStyle);
        record->mExStyle = static_cast<DWORD>(value);
    } else {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    // A previous value of 0 is a valid answer, so the cleared error code is what tells it from a
    // failure.
    SetLastError(ERROR_SUCCESS);
    return previous;
}

LONG GetWindowLongW(HWND window, int index)
{
    const TLockedWindow record(window, EWindowCheck::Exists);
    if (!record)
        return 0;
    if (index == GWL_STYLE)
        return static_cast<LONG>(record->mStyle | (record->mMinimized ? WS_MINIMIZE : 0));
    if (index == GWL_EXSTYLE)
        return static_cast<LONG>(record->mExStyle);
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
}

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags)
{
    TLockedWindow record(window, EWindowCheck::Owned);
    if (!record)
        return FALSE;
    RECT rect = record->mRect;
    if (!(flags & SWP_NOMOVE)) {
        // The far edges shift by the distance moved before left and top are overwritten, which
        // keeps the size. From left 10 and right 110, a move to x 50 gives right 150 and then left
        // 50, still 100 wide.
        rect.right += x - rect.left;
        rect.bottom += y - rect.top;
        rect.left = x;
        rect.top = y;
    }
    if (!(flags & SWP_NOSIZE)) {
        // Measured from the corner as it stands after the move above, so the move has to come
        // first.
        rect.right = rect.left + std::max(0, width);
        rect.bottom = rect.top + std::max(0, height);
    }
    record->mRect = rect;
    if (flags & SWP_SHOWWINDOW)
        record->mStyle |= WS_VISIBLE;
    // Applied after the show flag, so hiding wins when both are given.
    if (flags & SWP_HIDEWINDOW)
        record->mStyle &= ~WS_VISIBLE;
    SDL_Window* sdl = record->mSdl;
    record.Unlock();
    // Only the two topmost values have an effect; HWND_TOP and HWND_BOTTOM leave the stacking
    // order alone.
    if (!(flags & SWP_NOZORDER)) {
        if (insertAfter == HWND_TOPMOST)
            SDL_SetWindowAlwaysOnTop(sdl, SDL_TRUE);
        else if (insertAfter == HWND_NOTOPMOST)
            SDL_SetWindowAlwaysOnTop(sdl, SDL_FALSE);
    }
    // Runs even when neither position nor size changes, which is how a style set earlier by
    // SetWindowLongW reaches the desktop.
    ApplyPlacement(window);
    return TRUE;
}

BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL, DWORD)
{
    if (!rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The frame depends on the style alone; the menu and extended style are ignored. With a plain
    // border of 1 pixel, {0, 0, 800, 600} becomes {-1, -1, 801, 601}.
    const TInsets frame = FrameOf(style);
    rect->left -= frame.left;
    rect->top -= frame.top;
    rect->right += frame.right;
    rect->bottom += frame.bottom;
    return TRUE;
}

BOOL GetClientRect(HWND window, RECT* rect)
{
    const TLockedWindow record(window, EWindowCheck::Exists);
    if (!record)
        return FALSE;
    if (!rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Worked out from the record without asking SDL; subtracting the screen position makes the
    // result start at (0, 0).
    const RECT client = ClientAreaOnScreen(*record);
    *rect = RECT{0, 0, client.right - client.left, client.bottom - client.top};
    return TRUE;
}

BOOL GetWindowRect(HWND window, RECT* rect)
{
    const TLockedWindow record(window, EWindowCheck::Exists);
    if (!record)
        return FALSE;
    if (!rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *rect = record->mRect;
    return TRUE;
}

BOOL ClientToScreen(HWND window, POINT* point)
{
    const TLockedWindow record(window, EWindowCheck::Quiet);
    if (!record || !point)
        return FALSE;
    // With the client area at (104, 134) on the screen, the client point (10, 20) becomes (114,
    // 154).
    const RECT client = ClientAreaOnScreen(*record);
    point->x += client.left;
    point->y += client.top;
    return TRUE;
}

BOOL ScreenToClient(HWND window, POINT* point)
{
    const TLockedWindow record(window, EWindowCheck::Quiet);
    if (!record || !point)
        return FALSE;
    const RECT client = ClientAreaOnScreen(*record);
    // The reverse of ClientToScreen; a point left of or above the client area comes out negative.
    point->x -= client.left;
    point->y -= client.top;
    return TRUE;
}

BOOL SetForegroundWindow(HWND window)
{
    if (IsForeignInstanceWindow(window))
        return RequestForeignFront() ? TRUE : FALSE;
    SDL_Window* sdl = nullptr;
    {
        TLockedWindow record(window, EWindowCheck::Owned);
        if (!record)
            return FALSE;
        // Only the SDL handle leaves this block, so the record is unlocked when the activation
        // sends its messages.
        sdl = record->mSdl;
    }
    SDL_RaiseWindow(sdl);
    ActivateWindow(window);
    return TRUE;
}

HWND GetForegroundWindow()
{
    auto& tables = Tables();
    std::lock_guard<std::mutex> lock(tables.mLock);
    return tables.mForeground;
}

BOOL SetWindowTextW(HWND window, LPCWSTR text)
{
    SDL_Window* sdl = nullptr;
    std::u16string title(text ? text : u"", WideLength(text));
    {
        TLockedWindow record(window, EWindowCheck::Owned);
        if (!record)
            return FALSE;
        record->mTitle = title;
        sdl = record->mSdl;
    }
    // Uses the local copy of the title, so the record need not stay locked while SDL works.
    SDL_SetWindowTitle(sdl, Utf16ToUtf8(title).c_str());
    return TRUE;
}

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName)
{
    // Null is let through, since it means that any class or title will do.
    if ((className && IsAtom(className)) || (windowName && IsAtom(windowName)))
        return nullptr;
    {
        auto& tables = Tables();
        std::lock_guard<std::mutex> lock(tables.mLock);
        const std::u16string wantedClass = className ? Folded(className) : std::u16string();
        const std::u16string wantedTitle = windowName ? Folded(windowName) : std::u16string();
        for (const auto& [handle, record] : tables.mWindows) {
            if (className && record->mClassName != wantedClass)
                continue;
            // The record keeps the title as it was written, so it is folded for each comparison,
            // unlike the class name.
            if (windowName && Folded(record->mTitle.c_str()) != wantedTitle)
                continue;
            return record->mHandle;
        }
    }
    // Asked only after no window of this program matched, and with the table lock released.
    return ForeignInstanceWindow();
}

HICON LoadIconW(HINSTANCE, LPCWSTR)
{
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
}

HGDIOBJ GetStockObject(int object)
{
    // Brushes are only handed to window classes here; the black one is a named constant.
    static int blackBrush = BLACK_BRUSH;
    // The address of the static serves as a non-null handle that stays valid for the life of the
    // program.
    return object == BLACK_BRUSH ? static_cast<HGDIOBJ>(&blackBrush) : nullptr;
}
