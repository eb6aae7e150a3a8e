// SDL events to Windows messages: keys, text, mouse, and the window's activation, size and close.
#include "platform/win32/win32_sdlevents.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>

#include "platform/win32/win32_activation.h"
#include "platform/win32/win32_frame.h"
#include "platform/win32/win32_input.h"
#include "platform/win32/win32_keymap.h"
#include "platform/win32/win32_message.h"
#include "platform/win32/win32_testing.h"
#include "platform/win32/win32_text.h"
#include "platform/win32/win32_window.h"
#include "platform/win32/win32_windowgone.h"
#include "platform/win32/win32_windowtable.h"

// Last: the desktop's headers behind it define plain names (None, Bool, Status) as macros.
#include <SDL_syswm.h>

using namespace Win32Internal;

namespace {

// The waiting window events a look for a close reads.
constexpr int kCloseLookWindowEvents = 64;
// The waiting button releases a look for a release on its way reads.
constexpr int kReleaseLookEvents = 16;

HWND WindowOf(Uint32 sdlId)
{
    const TLockedWindow record = TLockedWindow::OfSdl(sdlId);
    return record ? record->mHandle : nullptr;
}

// Appends an input message, stamped with the pointer's screen position, to the queue of the
// window's thread; the key-state change it carries applies when the owner takes it.
void PostInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int keyVk = 0, bool keyDown = false)
{
    const TLockedWindow record(window, EWindowCheck::Quiet);
    if (!record)
        return;
    TMessageQueue* queue = QueueOfThreadLocked(record->mThread);
    if (!queue)
        return;
    const RECT client = ClientAreaOnScreen(*record);
    TQueuedMessage queued = MakeQueuedMessage(window, message, wParam, lParam,
                                              POINT{client.left + record->mMouse.x, client.top + record->mMouse.y});
    queued.mKeyVk = keyVk;
    queued.mKeyDown = keyDown;
    queue->mInput.push_back(queued);
}

// The SDL event type of a placement mark, registered once; (Uint32)-1 when SDL has none left.
Uint32 PlacementMarkType()
{
    static const Uint32 type = SDL_RegisterEvents(1);
    return type;
}

// The client point of a pointer event as the window stands now. The desktop made the event
// against the place the window had then, which differs while a move the program made is still
// behind it in the queue (a window taking the screen under a still pointer); Windows reads the
// pointer's screen position against the window's place when the message is taken. Lock held.
POINT ClientPointLocked(const TWindowRecord& record, int x, int y)
{
    const RECT client = ClientAreaOnScreen(record);
    return POINT{x + record.mEventOrigin.x - client.left, y + record.mEventOrigin.y - client.top};
}

// The client point of the SDL pointer event made of the desktop's last pointer event: that
// event's screen point where it carried one. The pointer leaving the window as the window manager
// frames it (the window slides from under a still pointer) comes as a move whose point SDL clamps
// into the window, which read as a jump of the title bar's height. Lock held.
POINT TakeClientPointLocked(TWindowRecord& record, int x, int y)
{
    if (!record.mDesktopPointPending)
        return ClientPointLocked(record, x, y);
    record.mDesktopPointPending = false;
    const RECT client = ClientAreaOnScreen(record);
    return POINT{record.mDesktopPoint.x - client.left, record.mDesktopPoint.y - client.top};
}

void NotePlacementMark(const SDL_UserEvent& event)
{
    if (const TLockedWindow record = TLockedWindow::OfSdl(event.windowID))
        record->mEventOrigin = POINT{event.code, static_cast<LONG>(reinterpret_cast<std::intptr_t>(event.data1))};
}

// A pointer event of the desktop itself, which SDL hands over just before the SDL event it makes
// of it: its screen point less its window point is where the window stood when the desktop made
// it. A window manager places and frames a window without telling SDL in every case (SDL's own
// move reports stay silent where its wish and the manager's place agree at last), so this is the
// only word on the place the desktop's points are made against.
void NoteDesktopPointerEvent(const SDL_SysWMmsg& message)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    if (message.subsystem != SDL_SYSWM_X11)
        return;
    const XEvent& event = message.msg.x11.event;
    std::uintptr_t window = 0;
    POINT origin{};
    POINT screen{};
    switch (event.type) {
    case MotionNotify:
        window = event.xmotion.window;
        screen = POINT{event.xmotion.x_root, event.xmotion.y_root};
        origin = POINT{screen.x - event.xmotion.x, screen.y - event.xmotion.y};
        break;
    case ButtonPress:
    case ButtonRelease:
        window = event.xbutton.window;
        screen = POINT{event.xbutton.x_root, event.xbutton.y_root};
        origin = POINT{screen.x - event.xbutton.x, screen.y - event.xbutton.y};
        break;
    case EnterNotify:
    case LeaveNotify:
        window = event.xcrossing.window;
        screen = POINT{event.xcrossing.x_root, event.xcrossing.y_root};
        origin = POINT{screen.x - event.xcrossing.x, screen.y - event.xcrossing.y};
        break;
    default:
        return;
    }
    auto& tables = Tables();
    std::lock_guard<std::mutex> lock(tables.mLock);
    for (auto& [handle, record] : tables.mWindows) {
        if (record->mDesktopWindow != window)
            continue;
        record->mEventOrigin = origin;
        record->mDesktopPoint = screen;
        record->mDesktopPointPending = true;
    }
#else
    (void)message;
#endif
}

// Keyboard events without a known window go to the active window, which has the keyboard.
HWND KeyboardWindow(Uint32 sdlId)
{
    if (HWND window = WindowOf(sdlId))
        return window;
    return GetForegroundWindow();
}

bool IsExtendedKey(SDL_Scancode scancode)
{
    switch (scancode) {
    case SDL_SCANCODE_RCTRL: case SDL_SCANCODE_RALT: case SDL_SCANCODE_INSERT: case SDL_SCANCODE_DELETE:
    case SDL_SCANCODE_HOME: case SDL_SCANCODE_END: case SDL_SCANCODE_PAGEUP: case SDL_SCANCODE_PAGEDOWN:
    case SDL_SCANCODE_LEFT: case SDL_SCANCODE_RIGHT: case SDL_SCANCODE_UP: case SDL_SCANCODE_DOWN:
    case SDL_SCANCODE_KP_ENTER: case SDL_SCANCODE_KP_DIVIDE: case SDL_SCANCODE_NUMLOCKCLEAR:
    case SDL_SCANCODE_PRINTSCREEN: case SDL_SCANCODE_LGUI: case SDL_SCANCODE_RGUI: case SDL_SCANCODE_APPLICATION:
        return true;
    default:
        return false;
    }
}

// The key message names the key, not its side.
int GenericKey(int virtualKey)
{
    switch (virtualKey) {
    case VK_LSHIFT: case VK_RSHIFT: return VK_SHIFT;
    case VK_LCONTROL: case VK_RCONTROL: return VK_CONTROL;
    case VK_LMENU: case VK_RMENU: return VK_MENU;
    default: return virtualKey;
    }
}

bool Down(const BYTE* keys, int left, int right)
{
    return ((keys[left] | keys[right]) & 0x80) != 0;
}

// MK_* flags from the pumped button and key state. Lock held.
WPARAM MouseFlagsLocked()
{
    const auto& tables = Tables();
    WPARAM flags = tables.mMouseButtons;
    if (Down(tables.mAsyncKeys, VK_LSHIFT, VK_RSHIFT))
        flags |= MK_SHIFT;
    if (Down(tables.mAsyncKeys, VK_LCONTROL, VK_RCONTROL))
        flags |= MK_CONTROL;
    return flags;
}

void TranslateKey(const SDL_KeyboardEvent& event)
{
    const HWND window = KeyboardWindow(event.windowID);
    const int sideKey = VirtualKeyFromSdl(event.keysym);
    if (!window || !sideKey)
        return;
    const bool down = event.type == SDL_KEYDOWN;
    bool alt = false;
    bool control = false;
    {
        // A press counts itself as held; a release still counts the key as held (Alt's own
        // release is a system key, as on Windows).
        auto& tables = Tables();
        std::lock_guard<std::mutex> lock(tables.mLock);
        if (down)
            tables.mAsyncKeys[sideKey] |= 0x80;
        alt = Down(tables.mAsyncKeys, VK_LMENU, VK_RMENU);
        control = Down(tables.mAsyncKeys, VK_LCONTROL, VK_RCONTROL);
        if (!down)
            tables.mAsyncKeys[sideKey] &= static_cast<BYTE>(~0x80);
    }
    const int virtualKey = GenericKey(sideKey);
    const bool system = (alt && !control) || virtualKey == VK_F10;
    DWORD bits = 1;
    if (IsExtendedKey(event.keysym.scancode))
        bits |= 1u << 24;
    if (alt)
        bits |= 1u << 29;
    if (!down || event.repeat)
        bits |= 1u << 30;
    if (!down)
        bits |= 1u << 31;
    const UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    PostInput(window, message, static_cast<WPARAM>(virtualKey), static_cast<LPARAM>(bits), sideKey, down);
}

void TranslateText(const SDL_TextInputEvent& event)
{
    const HWND window = KeyboardWindow(event.windowID);
    if (!window)
        return;
    {
        // Characters typed with Alt (and without Control, which makes AltGr) are system
        // characters on Windows, never WM_CHAR.
        auto& tables = Tables();
        std::lock_guard<std::mutex> lock(tables.mLock);
        if (Down(tables.mAsyncKeys, VK_LMENU, VK_RMENU) && !Down(tables.mAsyncKeys, VK_LCONTROL, VK_RCONTROL))
            return;
    }
    const std::u16string units = Utf8ToUtf16(std::string_view(event.text, strnlen(event.text, sizeof(event.text))));
    for (const char16_t unit : units)
        PostInput(window, WM_CHAR, unit, 1);
}

void PressButtonsSdlDropped(const SDL_MouseMotionEvent& motion);

void TranslateMotion(const SDL_MouseMotionEvent& event)
{
    PressButtonsSdlDropped(event);
    HWND window = nullptr;
    WPARAM flags = 0;
    POINT point{};
    {
        const TLockedWindow record = TLockedWindow::OfSdl(event.windowID);
        if (!record)
            return;
        window = record->mHandle;
        point = TakeClientPointLocked(*record, event.x, event.y);
        record->mMouse = point;
        const RECT client = ClientAreaOnScreen(*record);
        if (point.x >= 0 && point.y >= 0 && point.x < client.right - client.left && point.y < client.bottom - client.top)
            record->mMouseInside = true;
        flags = MouseFlagsLocked();
    }
    PostInput(window, WM_MOUSEMOVE, flags, MAKELPARAM(point.x, point.y));
}

struct TSdlButtonKind {
    Uint8 mSdl;
    WPARAM mFlag;
    int mVirtualKey;
};
constexpr TSdlButtonKind kSdlButtonKinds[] = {
    {SDL_BUTTON_LEFT, MK_LBUTTON, VK_LBUTTON},
    {SDL_BUTTON_RIGHT, MK_RBUTTON, VK_RBUTTON},
    {SDL_BUTTON_MIDDLE, MK_MBUTTON, VK_MBUTTON},
};

// Buttons let go while another window had the pointer (a full-screen game minimises itself when
// it loses the focus): their release reached neither SDL nor us. SDL still counts them as held
// and drops the next press of each as nothing new. The press is taken where the pointer is first
// seen moving with the desktop's button down (the start of a drag), or else the release stands
// for the whole click. Display thread.
WPARAM gPressesSdlDrops = 0;
// Buttons whose press came here before the focus went and whose release has not come since: at
// the focus's return their release went elsewhere, whatever the desktop holds down by then (the
// press on a task bar that gave the focus back). A press made while the window had no focus (the
// click that brings it back) is not among them. Display thread.
WPARAM gHeldWhenTheFocusWent = 0;

// The desktop's buttons (SDL_BUTTON masks); a test may answer in its place.
std::function<Uint32()>& DesktopButtonsOverride()
{
    static std::function<Uint32()> answer;
    return answer;
}

Uint32 DesktopButtons()
{
    if (const auto& answer = DesktopButtonsOverride())
        return answer();
    return SDL_GetGlobalMouseState(nullptr, nullptr);
}

// The window lost the focus: the buttons held now were pressed here.
void NoteButtonsHeldWhenTheFocusWent()
{
    auto& tables = Tables();
    std::lock_guard<std::mutex> lock(tables.mLock);
    gHeldWhenTheFocusWent = tables.mMouseButtons;
}

// The window has the focus again: buttons pressed here before the focus went, whose release has
// neither come nor waits in SDL's queue, were let go away.
void ForgetButtonsLetGoAway()
{
    // A release the desktop made before the focus came back is in SDL's queue once pumped.
    PumpSdlEvents();
    SDL_Event waiting[kReleaseLookEvents];
    const int count = SDL_PeepEvents(waiting, kReleaseLookEvents, SDL_PEEKEVENT, SDL_MOUSEBUTTONUP, SDL_MOUSEBUTTONUP);
    Uint32 releasing = 0;
    for (int i = 0; i < count; ++i)
        releasing |= SDL_BUTTON(waiting[i].button.button);
    auto& tables = Tables();
    std::lock_guard<std::mutex> lock(tables.mLock);
    const WPARAM letGo = gHeldWhenTheFocusWent;
    gHeldWhenTheFocusWent = 0;
    for (const TSdlButtonKind& kind : kSdlButtonKinds) {
        const Uint32 mask = SDL_BUTTON(kind.mSdl);
        if ((tables.mMouseButtons & letGo & kind.mFlag) == 0 || (releasing & mask) != 0)
            continue;
        tables.mMouseButtons &= ~kind.mFlag;
        tables.mAsyncKeys[kind.mVirtualKey] &= static_cast<BYTE>(~0x80);
        gPressesSdlDrops |= kind.mFlag;
    }
}

void TranslateButton(const SDL_MouseButtonEvent& event);

// A press SDL dropped (see gPressesSdlDrops), made here once the desktop has that button down and
// no press of it waits in SDL's queue: the drag it starts then moves with the button held.
void PressButtonsSdlDropped(const SDL_MouseMotionEvent& motion)
{
    if (gPressesSdlDrops == 0)
        return;
    const Uint32 desktop = DesktopButtons();
    SDL_Event waiting[kReleaseLookEvents];
    const int count = SDL_PeepEvents(waiting, kReleaseLookEvents, SDL_PEEKEVENT, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONDOWN);
    Uint32 pressing = 0;
    for (int i = 0; i < count; ++i)
        pressing |= SDL_BUTTON(waiting[i].button.button);
    for (const TSdlButtonKind& kind : kSdlButtonKinds) {
        const Uint32 mask = SDL_BUTTON(kind.mSdl);
        if ((gPressesSdlDrops & kind.mFlag) == 0 || (desktop & mask) == 0 || (pressing & mask) != 0)
            continue;
        SDL_MouseButtonEvent press{};
        press.type = SDL_MOUSEBUTTONDOWN;
        press.timestamp = motion.timestamp;
        press.windowID = motion.windowID;
        press.which = motion.which;
        press.button = kind.mSdl;
        press.state = SDL_PRESSED;
        press.clicks = 1;
        press.x = motion.x;
        press.y = motion.y;
        TranslateButton(press);
    }
}

void TranslateButton(const SDL_MouseButtonEvent& event)
{
    UINT downMessage = 0, upMessage = 0;
    WPARAM flag = 0;
    int virtualKey = 0;
    switch (event.button) {
    case SDL_BUTTON_LEFT: downMessage = WM_LBUTTONDOWN; upMessage = WM_LBUTTONUP; flag = MK_LBUTTON; virtualKey = VK_LBUTTON; break;
    case SDL_BUTTON_RIGHT: downMessage = WM_RBUTTONDOWN; upMessage = WM_RBUTTONUP; flag = MK_RBUTTON; virtualKey = VK_RBUTTON; break;
    case SDL_BUTTON_MIDDLE: downMessage = WM_MBUTTONDOWN; upMessage = WM_MBUTTONUP; flag = MK_MBUTTON; virtualKey = VK_MBUTTON; break;
    default: return;
    }
    const bool down = event.type == SDL_MOUSEBUTTONDOWN;
    const bool pressDropped = !down && (gPressesSdlDrops & flag) != 0;
    gPressesSdlDrops &= ~flag;
    gHeldWhenTheFocusWent &= ~flag;
    if (pressDropped) {
        SDL_MouseButtonEvent press = event;
        press.type = SDL_MOUSEBUTTONDOWN;
        press.state = SDL_PRESSED;
        TranslateButton(press);
    }
    HWND window = nullptr;
    WPARAM flags = 0;
    POINT point{};
    {
        auto& tables = Tables();
        const TLockedWindow record = TLockedWindow::OfSdl(event.windowID);
        if (!record)
            return;
        window = record->mHandle;
        point = TakeClientPointLocked(*record, event.x, event.y);
        record->mMouse = point;
        if (down) {
            tables.mMouseButtons |= flag;
            tables.mAsyncKeys[virtualKey] |= 0x80;
        } else {
            tables.mMouseButtons &= ~flag;
            tables.mAsyncKeys[virtualKey] &= static_cast<BYTE>(~0x80);
        }
        flags = MouseFlagsLocked();
    }
    // SDL's click count is ignored: a fast second press is a press like any other.
    PostInput(window, down ? downMessage : upMessage, flags, MAKELPARAM(point.x, point.y), virtualKey, down);
}

void TranslateWheel(const SDL_MouseWheelEvent& event)
{
    int notches = event.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.y : event.y;
    if (notches == 0)
        return;
    HWND window = nullptr;
    WPARAM flags = 0;
    POINT screen{};
    {
        const TLockedWindow record = TLockedWindow::OfSdl(event.windowID);
        if (!record)
            return;
        window = record->mHandle;
        const RECT client = ClientAreaOnScreen(*record);
        screen = POINT{client.left + record->mMouse.x, client.top + record->mMouse.y};
        flags = MouseFlagsLocked();
    }
    const int delta = std::clamp(notches * WHEEL_DELTA, -32768, 32767);
    PostInput(window, WM_MOUSEWHEEL, MAKEWPARAM(static_cast<int>(flags), delta), MAKELPARAM(screen.x, screen.y));
}

// The desktop lost some of the window's picture, or the window a new surface: the next frame
// hands over all of it.
void ForgetShownPicture(HWND window)
{
    if (const TLockedWindow record{window, EWindowCheck::Quiet})
        record->mShownSurface = nullptr;
}

// A minimised window the desktop shows again is restored, whichever of its events said so. SDL
// under X11 reports a window brought back as "shown", which clears SDL's own minimised state, and
// then drops the "restored" that follows; other desktops send "restored" or only the focus. SDL's
// flags, as its newest events left them, tell whether the window is on the screen now.
void NoteBackOnTheDesktop(HWND window, Uint32 sdlId)
{
    SDL_Window* sdl = SDL_GetWindowFromID(sdlId);
    if (sdl != nullptr && (SDL_GetWindowFlags(sdl) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) == 0)
        NoteRestored(window);
}

// Whether the program's own minimise of the window still waits for the desktop's answer.
bool MinimizeUnanswered(HWND window)
{
    const TLockedWindow record{window, EWindowCheck::Quiet};
    return record && record->mMinimizeUnanswered;
}

// The desktop answered: the window is minimised or hidden, or back in use.
void NoteMinimizeAnswered(HWND window)
{
    if (const TLockedWindow record{window, EWindowCheck::Quiet})
        record->mMinimizeUnanswered = false;
}

// The desktop took the window off the screen without the program asking (a window manager that
// iconifies by unmapping alone): minimised, as Windows has no shown window off the screen.
void NoteHidden(HWND window)
{
    bool visible = false;
    if (const TLockedWindow record{window, EWindowCheck::Quiet})
        visible = (record->mStyle & WS_VISIBLE) != 0;
    if (visible)
        NoteMinimized(window);
}

void TranslateWindowEvent(const SDL_WindowEvent& event)
{
    const HWND window = WindowOf(event.windowID);
    if (!window)
        return;
    switch (event.event) {
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
        ForgetShownPicture(window);
        // Before the desktop answers the program's minimise, the window still shows as it was.
        if (!MinimizeUnanswered(window))
            NoteBackOnTheDesktop(window, event.windowID);
        break;
    case SDL_WINDOWEVENT_HIDDEN:
        NoteMinimizeAnswered(window);
        NoteHidden(window);
        break;
    case SDL_WINDOWEVENT_MOVED:
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
        if (event.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            ForgetShownPicture(window);
        SDL_Window* sdl = SDL_GetWindowFromID(event.windowID);
        int x = 0, y = 0, width = 0, height = 0;
        SDL_GetWindowPosition(sdl, &x, &y);
        SDL_GetWindowSize(sdl, &width, &height);
        if (event.event == SDL_WINDOWEVENT_MOVED) {
            x = event.data1;
            y = event.data2;
            // The desktop's events from here on are made against this place.
            if (const TLockedWindow record{window, EWindowCheck::Quiet})
                record->mEventOrigin = POINT{x, y};
        } else {
            width = event.data1;
            height = event.data2;
        }
        NoteClientArea(window, x, y, width, height);
        break;
    }
    case SDL_WINDOWEVENT_MINIMIZED:
        NoteMinimizeAnswered(window);
        NoteMinimized(window);
        break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
        NoteMinimizeAnswered(window);
        ForgetShownPicture(window);
        NoteRestored(window);
        break;
    case SDL_WINDOWEVENT_ENTER:
        if (const TLockedWindow record{window, EWindowCheck::Quiet})
            record->mMouseInside = true;
        break;
    case SDL_WINDOWEVENT_LEAVE: {
        bool notify = false;
        if (const TLockedWindow record{window, EWindowCheck::Quiet}) {
            record->mMouseInside = false;
            notify = record->mTrackLeave;
            record->mTrackLeave = false;
        }
        if (notify)
            PostInput(window, WM_MOUSELEAVE, 0, 0);
        break;
    }
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        // Restored first, so that the activation is a whole one.
        NoteMinimizeAnswered(window);
        NoteBackOnTheDesktop(window, event.windowID);
        ForgetButtonsLetGoAway();
        ActivateWindow(window);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        NoteButtonsHeldWhenTheFocusWent();
        if (GetForegroundWindow() == window)
            DeactivateApplication();
        break;
    case SDL_WINDOWEVENT_CLOSE:
        PostInput(window, WM_CLOSE, 0, 0);
        break;
    default:
        break;
    }
}

} // namespace

namespace Win32Internal {

void PumpSdlEvents()
{
    SDL_PumpEvents();
    TakeDesktopWindowsGone();
}

bool TranslateOneSdlEvent()
{
    // SDL_PeepEvents rather than SDL_PollEvent: polling stops at the end of each poll cycle, so
    // events pushed after a pump would wait for the next call.
    SDL_Event event;
    if (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) != 1)
        return false;
    if (event.type == PlacementMarkType()) {
        NotePlacementMark(event.user);
        return true;
    }
    if (event.type == SDL_SYSWMEVENT) {
        if (event.syswm.msg != nullptr) {
            NoteDesktopPointerEvent(*event.syswm.msg);
            NoteDesktopWindowEvent(*event.syswm.msg);
        }
        return true;
    }
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        TranslateKey(event.key);
        break;
    case SDL_TEXTINPUT:
        TranslateText(event.text);
        break;
    case SDL_MOUSEMOTION:
        TranslateMotion(event.motion);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        TranslateButton(event.button);
        break;
    case SDL_MOUSEWHEEL:
        TranslateWheel(event.wheel);
        break;
    case SDL_WINDOWEVENT:
        TranslateWindowEvent(event.window);
        break;
    default:
        // SDL_QUIT and the rest: closing goes through each window's own close event and signals.
        break;
    }
    return true;
}

bool HasSdlCloseEvent()
{
    if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0)
        return true;
    // Window events are few (a close, a focus, a size): the first ones hold a close that waits.
    SDL_Event events[kCloseLookWindowEvents];
    const int count = SDL_PeepEvents(events, kCloseLookWindowEvents, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
    for (int i = 0; i < count; ++i) {
        if (events[i].window.event == SDL_WINDOWEVENT_CLOSE)
            return true;
    }
    return false;
}

std::uintptr_t DesktopWindowOf(SDL_Window* window)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window != nullptr && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
        // From the first such window on, SDL hands over the desktop's own events too.
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
        return static_cast<std::uintptr_t>(info.info.x11.window);
    }
#else
    (void)window;
#endif
    return 0;
}

void WithdrawFromDesktop(SDL_Window* window)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    Display* display = info.info.x11.display;
    XWithdrawWindow(display, info.info.x11.window, DefaultScreen(display));
    XFlush(display);
#else
    (void)window;
#endif
}

void MarkWindowPlaced(Uint32 sdlId, POINT origin)
{
    const Uint32 type = PlacementMarkType();
    if (type == static_cast<Uint32>(-1))
        return;
    PumpSdlEvents();
    SDL_Event mark{};
    mark.user.type = type;
    mark.user.windowID = sdlId;
    mark.user.code = origin.x;
    mark.user.data1 = reinterpret_cast<void*>(static_cast<std::intptr_t>(origin.y));
    SDL_PushEvent(&mark);
}

} // namespace Win32Internal

void OverrideDesktopButtonsForTesting(std::function<uint32_t()> buttons)
{
    DesktopButtonsOverride() = std::move(buttons);
}
