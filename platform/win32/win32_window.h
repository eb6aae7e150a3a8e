// Window classes and windows over SDL2: creation, styles, placement, visibility, activation and
// title, the screen size and the desktop work area. A window is an SDL window showing the client
// area; the frame around it is the desktop's own, modelled here by fixed metrics (see
// AdjustWindowRectEx). Windows belong to the thread that creates them, which must be the thread
// that first used the display (the engine's main thread); calls that touch the display from
// another thread fail with ERROR_ACCESS_DENIED. The screen itself is in win32_screen.h.
#pragma once

#include "platform/win32/win32_types.h"

using WNDPROC = LRESULT (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

struct WNDCLASSEXW {
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
    HICON hIconSm;
};

// Class styles. Double-click messages are never produced here, whatever the class asks:
// every press reaches the window as a button-down message.
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_DBLCLKS = 0x0008;
constexpr UINT CS_OWNDC = 0x0020;

constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_CAPTION = WS_BORDER | WS_DLGFRAME;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_RESTORE = 9;

inline const HWND HWND_TOP = nullptr;
inline const HWND HWND_BOTTOM = reinterpret_cast<HWND>(1);
inline const HWND HWND_TOPMOST = reinterpret_cast<HWND>(-1);
inline const HWND HWND_NOTOPMOST = reinterpret_cast<HWND>(-2);

constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_FRAMECHANGED = 0x0020;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;

constexpr int BLACK_BRUSH = 4;

// Registers a window class by name. Fails (0) without a procedure or name, or when the name is
// already registered (ERROR_CLASS_ALREADY_EXISTS).
ATOM RegisterClassExW(const WNDCLASSEXW* windowClass);
// Removes a registered class. Fails (FALSE) for an unknown name (ERROR_CLASS_DOES_NOT_EXIST)
// and while a window of the class exists (ERROR_CLASS_HAS_WINDOWS). The instance is not used.
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance);

// Creates a top-level window of a registered class; (x, y, width, height) is the window
// rectangle including the frame of the style. The window stays hidden unless the style has
// WS_VISIBLE. Parent, menu, instance and creation parameter are not used. Null on failure
// (unknown class: ERROR_CLASS_DOES_NOT_EXIST; no display: ERROR_NOT_SUPPORTED).
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
// Sends WM_DESTROY to the window procedure, then closes the window; its queued messages are
// dropped when they come to be dispatched.
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);

// SW_HIDE, SW_SHOW, SW_SHOWNORMAL, SW_RESTORE (shown, restored and activated), SW_MINIMIZE and
// SW_SHOWMINIMIZED (shown minimised, deactivated). Answers whether the window was visible before.
BOOL ShowWindow(HWND window, int command);
BOOL IsIconic(HWND window);

// GWL_STYLE and GWL_EXSTYLE. A style change shows or hides the window at once when WS_VISIBLE
// changes; the frame (caption or none, full screen) follows at the next SetWindowPos.
LONG SetWindowLongW(HWND window, int index, LONG value);
LONG GetWindowLongW(HWND window, int index);

// Places the window rectangle (screen pixels). HWND_TOPMOST/HWND_NOTOPMOST set or clear
// "always on top". A WS_POPUP window without caption that covers the whole screen is shown
// full screen on the desktop.
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);

// Grows a client rectangle to the window rectangle of the style: a caption adds a 30-pixel
// title bar, a thick frame 4 pixels and a dialog frame 2 pixels on each side, a plain border 1.
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle);
BOOL GetClientRect(HWND window, RECT* rect);
BOOL GetWindowRect(HWND window, RECT* rect);
BOOL ClientToScreen(HWND window, POINT* point);
BOOL ScreenToClient(HWND window, POINT* point);

// Raises the window and makes it this program's active window: WM_ACTIVATEAPP and WM_ACTIVATE
// are sent at once when it was not active. A window of another running instance (from
// FindWindowW) is asked to come to the front through the single-instance lock.
BOOL SetForegroundWindow(HWND window);
// The active window of this program, or null while another application has the focus.
HWND GetForegroundWindow();
BOOL SetWindowTextW(HWND window, LPCWSTR text);

// A window of this program with the given class name (and title, when given); failing that, the
// main window of another running instance found through the single-instance lock
// (CreateMutexW, win32_instance.h); else null.
HWND FindWindowW(LPCWSTR className, LPCWSTR windowName);

// Icons are program resources, which this platform does not have: always null
// (ERROR_RESOURCE_NAME_NOT_FOUND); a window class without icons is valid.
HICON LoadIconW(HINSTANCE instance, LPCWSTR name);
// BLACK_BRUSH; null for other stock objects.
HGDIOBJ GetStockObject(int object);
