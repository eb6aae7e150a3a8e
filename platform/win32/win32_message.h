// Per-thread message queues: posting, sending, peeking and dispatching Windows messages.
// PeekMessageW on the display thread first turns waiting SDL events into the messages a window
// procedure expects (see win32_input.h for what each event becomes). Retrieval order, as on
// Windows: messages sent from other threads are handled first, then posted messages, then
// WM_QUIT, then input. All functions are thread-safe; a window's messages go to the queue of
// the thread that created it.
#pragma once

#include "platform/win32/win32_types.h"

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_ACTIVATEAPP = 0x001C;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203; // never produced: see CS_DBLCLKS
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206; // never produced
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MBUTTONDBLCLK = 0x0209; // never produced
constexpr UINT WM_MOUSEWHEEL = 0x020A;
// Power and size-move notifications: handled by the engine's procedure, but SDL reports no such
// events on the desktop, so they are never produced here.
constexpr UINT WM_POWERBROADCAST = 0x0218;
constexpr UINT WM_ENTERSIZEMOVE = 0x0231;
constexpr UINT WM_EXITSIZEMOVE = 0x0232;
constexpr UINT WM_MOUSELEAVE = 0x02A3;
constexpr UINT WM_USER = 0x0400;

// WM_ACTIVATE: low word of wParam; the high word is non-zero while the window is minimised.
constexpr WORD WA_INACTIVE = 0;
constexpr WORD WA_ACTIVE = 1;
constexpr WORD WA_CLICKACTIVE = 2;

// WM_SIZE: wParam; lParam holds the client width (low word) and height (high word).
constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;

constexpr WPARAM PBT_APMSUSPEND = 0x0004;
constexpr WPARAM PBT_APMRESUMEAUTOMATIC = 0x0012;

// WM_MOUSEWHEEL: the high word of wParam is the signed distance in multiples of WHEEL_DELTA
// (positive: away from the user); the low word holds the MK_* flags; lParam the screen point.
constexpr int WHEEL_DELTA = 120;
constexpr SHORT GET_WHEEL_DELTA_WPARAM(WPARAM wParam) { return static_cast<SHORT>(HIWORD(wParam)); }

// Takes the next message for the calling thread. filter: null for every message of the thread,
// a window for that window's messages only, (HWND)-1 for thread messages only; first..last
// restrict the message numbers (0, 0: all). PM_REMOVE removes it; PM_NOREMOVE leaves it queued.
// FALSE when nothing is waiting.
BOOL PeekMessageW(MSG* message, HWND filter, UINT first, UINT last, UINT remove);
// For WM_KEYDOWN of Escape, Backspace, Enter and Tab (without Control), posts the WM_CHAR of that
// control character, since SDL gives no text for these keys; other characters come from SDL's
// text input. Non-zero for every key message, as on Windows.
BOOL TranslateMessage(const MSG* message);
// Calls the window procedure of message->hwnd; 0 for thread messages and destroyed windows.
LRESULT DispatchMessageW(const MSG* message);
// The default handling: WM_CLOSE destroys the window; everything else answers 0.
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Appends to the queue of the window's thread (null window: the calling thread's queue).
BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Calls the window procedure at once on the window's own thread; from another thread, waits until
// the owner handles it in its next PeekMessageW (0 when the window goes away meanwhile).
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Marks the calling thread's queue: WM_QUIT (wParam = exitCode) comes once the posted messages
// before it have been taken.
void PostQuitMessage(int exitCode);

// For work that holds the display thread for long, reading no messages meanwhile: whether the
// program has been asked to close. Collects the desktop's events (at most every
// kCloseLookPumpMilliseconds) and looks among them and among the thread's queued messages for a
// window's close; one found marks the close request pending (NoteCloseRequested, so a close
// signal and a window's close stop the work alike) and stays queued, to be served as usual once
// the work returns. Display thread; on another thread only a close signal or a request being
// served answers true.
bool PollCloseRequest();
constexpr int kCloseLookPumpMilliseconds = 20;
