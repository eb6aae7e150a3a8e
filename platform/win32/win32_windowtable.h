// Process-wide tables behind the window, message and input stand-ins: window classes, windows,
// the per-thread message queues and the display (SDL video) itself. Internal to platform/win32:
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
    bool mDestroying = false; // WM_DESTROY is being sent
    bool mFullScreen = false; // shown full screen on the desktop
    bool mMouseInside = false;
    bool mTrackLeave = false;
    POINT mMouse{};          // last pointer position, client pixels
    int mReportedWidth = -1;  // client size last reported by WM_SIZE
    int mReportedHeight = -1;
    SDL_Renderer* mRenderer = nullptr;
    SDL_Texture* mTexture = nullptr;
    int mTextureWidth = 0;
    int mTextureHeight = 0;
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

// The screen rectangle (the first display, or the test screen); false without display.
bool ScreenRect(RECT& rect);
// A test screen is set (see win32_testing.h).
bool FakeScreenSet();

// The client area of a window in screen pixels (its rectangle less the frame of its style).
RECT ClientAreaOnScreen(const TWindowRecord& window);

// The calling thread's queue, created on first use and removed when the thread ends.
TMessageQueue& CurrentQueue();

// Starts SDL video on first use and makes the calling thread the display thread. False when
// there is no display (the reason is in SDL_GetError) or when called from another thread.
bool EnsureDisplay();
bool OnDisplayThread();

// Appends an input message to the queue of the window's thread.
void PostInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int keyVk = 0, bool keyDown = false);

// Activation and size bookkeeping shared by the SDL events and the window calls; each sends
// WM_ACTIVATEAPP / WM_ACTIVATE / WM_SIZE at once, on the calling (display) thread.
void ActivateWindow(HWND window);
void DeactivateApplication();
void NoteMinimized(HWND window);
void NoteRestored(HWND window);
// The desktop moved or resized the client area (screen pixels).
void NoteClientArea(HWND window, int x, int y, int width, int height);
// Another instance asked for the front: restore, raise and activate the main window.
void BringMainWindowToFront();

// Collects the desktop's events into SDL's queue.
void PumpSdlEvents();
// Translates one waiting SDL event, if any, into messages. False when SDL had none.
bool TranslateOneSdlEvent();

// The virtual key of an SDL key, 0 for keys without one (see win32_input.h for keypad rules).
int VirtualKeyFromSdl(const SDL_Keysym& key);

// Signals: SIGINT and SIGTERM become close requests once a window exists.
void InstallCloseSignals();
bool TakeCloseRequest();
void NoteWindowCount(int liveWindows);

// The other running instance found through the single-instance lock (win32_instance.h).
// Its main window is represented by one proxy handle while that lock's handle is open.
HWND ForeignInstanceWindow();
bool IsForeignInstanceWindow(HWND window);
// Asks the other instance to come to the front; false (logged) when it cannot be reached.
bool RequestForeignFront();
// True when another instance asked this one for the front since the last call.
bool TakeFrontRequest();

// Shows the cursor counter and shape on the desktop (once the display has started).
void ApplyCursorState();

// Releases the SDL renderer and texture that presented frames into the window.
void ReleasePresentation(TWindowRecord& window);

} // namespace Win32Internal
