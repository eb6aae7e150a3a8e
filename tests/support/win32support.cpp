// Test support for the window stand-in: the recording window procedure, event pushing and the pump.
#include "tests/support/win32support.h"

namespace WispTest {

namespace {

// Gives window tests a message log that they can fill and inspect. The Push helpers queue SDL
// events carrying the test window's SDL id, and PumpMessages then draws messages from the queue
// and dispatches them to the recording procedure. That procedure appends to one list shared by all
// windows of the class, which RecordedOf and RecordedKinds read. A test must therefore pump after
// pushing and before checking, though TapKey does its own pumping.
LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    RecordedMessages().push_back({window, message, wParam, lParam, GetKeyState(VK_SHIFT)});
    return 0;
}

void Push(SDL_Event& event)
{
    // SDL_PushEvent gives 1 when queued, 0 when filtered and a negative value on error. A failed
    // assertion returns from Push alone, so the calling helper carries on.
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

} // namespace

std::vector<TRecordedMessage>& RecordedMessages()
{
    static std::vector<TRecordedMessage> messages;
    return messages;
}

std::vector<TRecordedMessage> RecordedOf(UINT message)
{
    // The result is a copy, so it survives later pumping or clearing of the shared list.
    std::vector<TRecordedMessage> out;
    for (const auto& recorded : RecordedMessages()) {
        if (recorded.mMessage == message)
            out.push_back(recorded);
    }
    return out;
}

std::vector<UINT> RecordedKinds()
{
    std::vector<UINT> kinds;
    for (const auto& recorded : RecordedMessages())
        kinds.push_back(recorded.mMessage);
    return kinds;
}

int PumpMessages()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        // WM_QUIT ends the pump undispatched, so it is never recorded, and messages behind it stay
        // queued.
        if (message.message == WM_QUIT)
            return static_cast<int>(message.wParam);
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return -1;
}

HWND CreateRecordingWindow(DWORD style, int width, int height)
{
    // The static initializer registers the class on the first call only, since a second
    // registration of the same name would fail. The result is kept, so a failure is reported again
    // on each later call.
    static const bool registered = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_OWNDC;
        windowClass.lpfnWndProc = RecordingProc;
        windowClass.lpszClassName = u"RecordingTestClass";
        return RegisterClassExW(&windowClass) != 0;
    }();
    EXPECT_TRUE(registered);
    return CreateWindowExW(0, u"RecordingTestClass", u"Test window", style, 0, 0, width, height, nullptr, nullptr,
                           nullptr, nullptr);
}

void Win32WindowTest::SetUp()
{
    mWindow = CreateRecordingWindow();
    ASSERT_NE(mWindow, nullptr) << "error " << GetLastError() << ": " << SDL_GetError();
    // Pump before clearing, so that messages left from creation are logged and then dropped, and
    // the test starts with an empty list.
    PumpMessages();
    RecordedMessages().clear();
}

void Win32WindowTest::TearDown()
{
    // A test may already have destroyed its window.
    if (IsWindow(mWindow))
        DestroyWindow(mWindow);
    PumpMessages();
    RecordedMessages().clear();
}

Uint32 Win32WindowTest::SdlId() const
{
    return SDL_GetWindowID(GetSdlWindow(mWindow));
}

void Win32WindowTest::PushKey(SDL_Scancode scancode, SDL_Keycode key, bool down, Uint16 mod, bool repeat)
{
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = SdlId();
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = key;
    event.key.keysym.mod = mod;
    Push(event);
}

void Win32WindowTest::TapKey(SDL_Scancode scancode, SDL_Keycode key, Uint16 mod)
{
    // Both events are queued before the pump, so the release is already waiting when the press is
    // handled.
    PushKey(scancode, key, true, mod);
    PushKey(scancode, key, false, mod);
    PumpMessages();
}

void Win32WindowTest::PushText(const char* utf8)
{
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = SdlId();
    // Text too long for the event's fixed buffer is cut, and the copy stays null-terminated.
    SDL_strlcpy(event.text.text, utf8, sizeof(event.text.text));
    Push(event);
}

void Win32WindowTest::PushMotion(int x, int y)
{
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = SdlId();
    event.motion.x = x;
    event.motion.y = y;
    Push(event);
}

void Win32WindowTest::PushButton(Uint8 button, bool down, int x, int y, Uint8 clicks)
{
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = SdlId();
    event.button.button = button;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = clicks;
    event.button.x = x;
    event.button.y = y;
    Push(event);
}

void Win32WindowTest::PushWheel(int y, Uint32 direction)
{
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.windowID = SdlId();
    event.wheel.y = y;
    event.wheel.direction = direction;
    Push(event);
}

void Win32WindowTest::PushWindowEvent(Uint8 windowEvent, int data1, int data2)
{
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = SdlId();
    event.window.event = windowEvent;
    event.window.data1 = data1;
    event.window.data2 = data2;
    Push(event);
}

} // namespace WispTest
