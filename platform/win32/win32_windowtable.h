// Process-wide tables behind the window, message and input stand-ins: window classes, windows,
// the per-thread message queues and the thread that owns the display. Internal to platform/win32:
// the engine sees only the Win32-shaped headers.
//
// Locking: one mutex (TWin32Tables::mLock) guards every table below. It is never held while a
// window procedure runs, so procedures may call back into any Win32 function. SDL is only
// called on the display thread, which owns every window.
#pragma once

#include <SDL.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win32/win32_message.h"
#include "platform/win32/win32_window.h"

namespace Win32Internal {

struct TWindowClass {
    WNDPROC mProc = nullptr;
};

struct TWindowRecord {
    HWND mHandle = nullptr;
    DWORD mThread = 0;
    SDL_Window* mSdl = nullptr;
    Uint32 mSdlId = 0;
    WNDPROC mProc = nullptr;
    std::u16string mClassName;
    std::u16string mTitle;
    DWORD mStyle = 0;
    DWORD mExStyle = 0;
    RECT mRect{};            // window rectangle in screen pixels, frame included
    bool mMinimized = false;
    // The program minimised the window and the desktop has not answered yet (minimised, hidden or
    // given back the focus): until then the window still shows as it was, which is no restore.
    bool mMinimizeUnanswered = false;
    bool mDestroying = false; // WM_DESTROY is being sent
    bool mFullScreen = false; // shown full screen on the desktop
    bool mMouseInside = false;
    bool mTrackLeave = false;
    POINT mMouse{};          // last pointer position, client pixels
    POINT mEventOrigin{};    // client area's screen origin for the desktop's events translated so far
    std::uintptr_t mDesktopWindow = 0; // the desktop's own window (X11) behind the SDL window; 0 elsewhere
    // The screen point of the desktop's pointer event that the next SDL pointer event is made of
    // (SDL clamps the point of a crossing into the window); taken by that event.
    POINT mDesktopPoint{};
    bool mDesktopPointPending = false;
    POINT mPlacedOrigin{};   // client area's screen origin last given to the SDL window
    int mReportedWidth = -1;  // client size last reported by WM_SIZE
    int mReportedHeight = -1;
    int mPresentPath = 0;     // EPresentPath, picked at the first frame
    SDL_Renderer* mRenderer = nullptr;
    SDL_Texture* mTexture = nullptr;
    int mTextureWidth = 0;
    int mTextureHeight = 0;
    // What the window shows: the surface filled last and the frame size it got; cleared (the
    // whole picture goes at the next present) when the desktop asks the window to redraw.
    SDL_Surface* mShownSurface = nullptr;
    int mShownWidth = 0;
    int mShownHeight = 0;
    std::vector<SDL_Rect> mChangedRects; // kept from frame to frame
};

// A message with the key-state change it carries, applied when the owner takes it.
struct TQueuedMessage {
    MSG mMsg{};
    int mKeyVk = 0;
    bool mKeyDown = false;
};

// A SendMessageW from another thread, waiting for the owner to handle it.
struct TSentMessage {
    HWND mWindow = nullptr;
    UINT mMessage = 0;
    WPARAM mWParam = 0;
    LPARAM mLParam = 0;
    LRESULT mResult = 0;
    bool mDone = false;
};

struct TMessageQueue {
    DWORD mThread = 0;
    std::deque<TQueuedMessage> mPosted;
    std::deque<TQueuedMessage> mInput;
    std::deque<TSentMessage*> mSent;
    bool mQuit = false;
    int mQuitCode = 0;
    BYTE mKeyState[256] = {};
};

class TWin32Tables {
public:
    std::mutex mLock;
    std::condition_variable mSentDone; // signalled whenever a sent message is done
    std::map<std::u16string, TWindowClass> mClasses;
    std::map<std::uintptr_t, std::unique_ptr<TWindowRecord>> mWindows; // by handle, oldest first
    std::map<DWORD, TMessageQueue*> mQueues;
    std::uintptr_t mNextHandle = 0x10010;
    HWND mForeground = nullptr;
    DWORD mDisplayThread = 0;
    BYTE mAsyncKeys[256] = {};
    WPARAM mMouseButtons = 0; // MK_LBUTTON | MK_RBUTTON | MK_MBUTTON as pumped
};

// The tables; created on first use and never destroyed, so that late threads and static
// destructors never meet a dead table.
TWin32Tables& Tables();

// With the lock held:
TWindowRecord* FindWindowLocked(HWND window);
TWindowRecord* FindSdlWindowLocked(Uint32 sdlId);
TMessageQueue* QueueOfThreadLocked(DWORD thread);
// The oldest window still alive: the main window, which receives close requests from signals
// and front requests from other instances.
TWindowRecord* MainWindowLocked();

// What a failed window lookup tells the caller through the last error.
enum class EWindowCheck {
    Quiet,  // nothing: bookkeeping on behalf of another call, which reports for itself
    Exists, // ERROR_INVALID_WINDOW_HANDLE for an unknown handle
    Owned,  // as Exists, and ERROR_ACCESS_DENIED for a window of another thread (calls that
            // touch the display)
};

// The tables locked with one window looked up; tests false when the check fails. The lock is
// held until Unlock or the end of the scope; after that only the window's own thread, which
// alone destroys it, may still use the record.
class TLockedWindow {
public:
    TLockedWindow(HWND window, EWindowCheck check);
    // The window shown in an SDL window (quiet).
    static TLockedWindow OfSdl(Uint32 sdlId);

    explicit operator bool() const { return mRecord != nullptr; }
    TWindowRecord* operator->() const { return mRecord; }
    TWindowRecord& operator*() const { return *mRecord; }
    TWindowRecord* Get() const { return mRecord; }
    bool OwnedByCaller() const;

    // The held lock, for waiting on the tables' condition.
    std::unique_lock<std::mutex>& Lock() { return mLock; }
    void Unlock() { mLock.unlock(); }

private:
    TLockedWindow();

    std::unique_lock<std::mutex> mLock;
    TWindowRecord* mRecord = nullptr;
};

// A message for a queue, stamped with the current time; point is the pointer's screen position
// for input messages.
TQueuedMessage MakeQueuedMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, POINT point = {});

// The calling thread's queue, created on first use and removed when the thread ends.
TMessageQueue& CurrentQueue();

} // namespace Win32Internal
