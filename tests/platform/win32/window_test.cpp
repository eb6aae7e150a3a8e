// Windows: classes, creation, placement and frame, visibility, title, activation, minimise and close.
#include "tests/support/win32support.h"

#include <functional>
#include <string>
#include <vector>

#include "platform/win32/win32_signals.h"

using namespace WispTest;

namespace {

// Drives windows from both sides and checks that the two views agree. Tests call Win32 functions
// and look at the SDL window, or push SDL events, pump them and look at the recorded messages and
// the Win32 state. The recorded messages are shared by the whole program, so tests clear them just
// before the step they measure. Messages sent directly are recorded before the call returns, while
// events and posted messages need PumpMessages first.
class WindowTest : public Win32WindowTest {};

RECT Rect(LONG left, LONG top, LONG right, LONG bottom)
{
    return RECT{left, top, right, bottom};
}

void ExpectRect(const RECT& actual, const RECT& expected)
{
    // Compared side by side, so that a failure names the edge that is wrong.
    EXPECT_EQ(actual.left, expected.left);
    EXPECT_EQ(actual.top, expected.top);
    EXPECT_EQ(actual.right, expected.right);
    EXPECT_EQ(actual.bottom, expected.bottom);
}

bool SdlShown(HWND window)
{
    // Reads SDL's own flag rather than the Win32 style, so it shows whether a change really
    // reached the SDL window.
    return (SDL_GetWindowFlags(GetSdlWindow(window)) & SDL_WINDOW_SHOWN) != 0;
}

LRESULT DefaultProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Recorded before the default handling, so that WM_CLOSE stands ahead of the WM_DESTROY which
    // that handling causes.
    RecordedMessages().push_back({window, message, wParam, lParam, 0});
    return DefWindowProcW(window, message, wParam, lParam);
}

TEST(WindowClassTest, RegistrationAndCreationCheckTheClass)
{
    // Classes live as long as the process: each run of the test registers its own.
    static int run = 0;
    // The last letter goes from A to Z with the run number, so the first 26 runs in one process
    // register different names.
    const std::u16string name = u"ClassTestClass" + std::u16string(1, static_cast<char16_t>(u'A' + run++ % 26));
    std::u16string upper = name;
    for (auto& c : upper)
        c = (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c;
    std::u16string lower = name;
    for (auto& c : lower)
        c = (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = DefaultProc;
    windowClass.lpszClassName = name.c_str();
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    // No icon 99 can be loaded, and the null icon must not stop the registration below.
    windowClass.hIcon = LoadIconW(nullptr, MAKEINTRESOURCEW(99));
    EXPECT_EQ(windowClass.hIcon, nullptr);
    EXPECT_NE(RegisterClassExW(&windowClass), 0);
    windowClass.lpszClassName = upper.c_str(); // class names ignore case
    EXPECT_EQ(RegisterClassExW(&windowClass), 0);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
    windowClass.lpfnWndProc = nullptr;
    // A name not used before, so that the missing procedure is the only reason for the refusal.
    windowClass.lpszClassName = u"OtherClass";
    EXPECT_EQ(RegisterClassExW(&windowClass), 0);

    EXPECT_EQ(CreateWindowExW(0, u"NoSuchClass", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_DOES_NOT_EXIST);
    // MAKEINTRESOURCEW(5) is a small number in the place of a pointer; creation must fail without
    // reading it as text.
    EXPECT_EQ(CreateWindowExW(0, MAKEINTRESOURCEW(5), u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);

    // Created through the lower-case spelling of the class name, which must find the class
    // registered in mixed case.
    HWND window = CreateWindowExW(0, lower.c_str(), u"Named", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                  nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(FindWindowW(name.c_str(), nullptr), window);
    // The title is compared without regard to case too, and a null title, as in the line above,
    // matches whatever the window is called.
    EXPECT_EQ(FindWindowW(name.c_str(), u"named"), window);
    EXPECT_EQ(FindWindowW(name.c_str(), u"Other title"), nullptr);
    EXPECT_EQ(FindWindowW(u"NoSuchClass", nullptr), nullptr);

    // The default procedure closes the window on WM_CLOSE.
    RecordedMessages().clear();
    // SendMessageW runs the procedure before it returns, so the window is already gone here
    // without any pumping.
    EXPECT_EQ(SendMessageW(window, WM_CLOSE, 0, 0), 0);
    const std::vector<UINT> expected{WM_CLOSE, WM_DESTROY};
    EXPECT_EQ(RecordedKinds(), expected);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(DestroyWindow(window));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    RecordedMessages().clear();
}

LRESULT SelfDestroyingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    RecordedMessages().push_back({window, message, wParam, lParam, 0});
    if (message == WM_DESTROY) {
        // The inner call must succeed without sending a second WM_DESTROY; otherwise this
        // procedure would call itself without end.
        EXPECT_TRUE(DestroyWindow(window));
    }
    return 0;
}

TEST(WindowClassTest, DestroyingAgainFromWmDestroyIsHarmless)
{
    // A static registers the class once per process; when the test is repeated, a second
    // registration of the name would fail.
    static const bool registered = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = SelfDestroyingProc;
        windowClass.lpszClassName = u"SelfDestroyingClass";
        return RegisterClassExW(&windowClass) != 0;
    }();
    ASSERT_TRUE(registered);
    HWND window = CreateWindowExW(0, u"SelfDestroyingClass", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    // Drops what was recorded during creation, so that the single WM_DESTROY below is the whole
    // list.
    RecordedMessages().clear();
    EXPECT_TRUE(DestroyWindow(window));
    EXPECT_EQ(RecordedKinds(), (std::vector<UINT>{WM_DESTROY}));
    EXPECT_FALSE(IsWindow(window));
    RecordedMessages().clear();
}

TEST_F(WindowTest, AWindowStaysHiddenUntilItsStyleOrShowWindowShowsIt)
{
    EXPECT_FALSE(SdlShown(mWindow));
    EXPECT_EQ(GetWindowLongW(mWindow, GWL_STYLE), static_cast<LONG>(WS_OVERLAPPEDWINDOW));
    const DWORD windowed = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    // The call returns the style it replaces. The new style contains WS_VISIBLE, which alone is
    // enough to show the window.
    EXPECT_EQ(SetWindowLongW(mWindow, GWL_STYLE, static_cast<LONG>(windowed)), static_cast<LONG>(WS_OVERLAPPEDWINDOW));
    EXPECT_TRUE(SdlShown(mWindow));
    // ShowWindow returns whether the window was visible before the call, not whether the call
    // worked: true for this hide, false for the show that follows.
    EXPECT_TRUE(ShowWindow(mWindow, SW_HIDE));
    EXPECT_FALSE(SdlShown(mWindow));
    EXPECT_FALSE(ShowWindow(mWindow, SW_SHOW));
    EXPECT_TRUE(SdlShown(mWindow));
    // An index the layer does not know reads as 0.
    EXPECT_EQ(GetWindowLongW(mWindow, 12345), 0);
}

TEST_F(WindowTest, PlacementFollowsTheFrameOfTheStyle)
{
    const DWORD windowed = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    // The wanted client area, 800 by 600 with its corner at (100, 50); the call widens it to the
    // outer rectangle.
    RECT frame = Rect(100, 50, 100 + 800, 50 + 600);
    ASSERT_TRUE(AdjustWindowRectEx(&frame, windowed, FALSE, 0));
    // Left 100 - 2 = 98, top 50 - 2 - 30 = 18, right 900 + 2 = 902, bottom 650 + 2 = 652.
    ExpectRect(frame, Rect(98, 18, 902, 652)); // 2-pixel dialog frame, 30-pixel caption
    RECT popup = Rect(0, 0, 10, 10);
    AdjustWindowRectEx(&popup, WS_POPUP, FALSE, 0);
    // A popup has neither frame nor caption, so its outer and client rectangles are the same.
    ExpectRect(popup, Rect(0, 0, 10, 10));
    RECT thick = Rect(0, 0, 10, 10);
    AdjustWindowRectEx(&thick, WS_OVERLAPPEDWINDOW, FALSE, 0);
    // The sizable frame is 4 pixels thick: left 0 - 4, top 0 - 4 - 30 = -34, right and bottom 10 +
    // 4 = 14.
    ExpectRect(thick, Rect(-4, -34, 14, 14));

    SetWindowLongW(mWindow, GWL_STYLE, static_cast<LONG>(windowed));
    RecordedMessages().clear();
    // SetWindowPos takes the outer size, here 804 by 634, and the layer must take the frame off
    // again to get the client area.
    ASSERT_TRUE(SetWindowPos(mWindow, HWND_NOTOPMOST, frame.left, frame.top, frame.right - frame.left,
                             frame.bottom - frame.top, SWP_FRAMECHANGED));
    RECT rect{};
    GetWindowRect(mWindow, &rect);
    ExpectRect(rect, frame);
    GetClientRect(mWindow, &rect);
    // 804 - 2 * 2 = 800 and 634 - 2 * 2 - 30 = 600; a client rectangle starts at (0, 0).
    ExpectRect(rect, Rect(0, 0, 800, 600));
    POINT point{0, 0};
    ClientToScreen(mWindow, &point);
    EXPECT_EQ(point.x, 100);
    EXPECT_EQ(point.y, 50);
    ScreenToClient(mWindow, &point);
    EXPECT_EQ(point.x, 0);
    EXPECT_EQ(point.y, 0);
    int width = 0, height = 0;
    // The SDL window is as large as the client area; the frame is not part of its size.
    SDL_GetWindowSize(GetSdlWindow(mWindow), &width, &height);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);

    // The size change was reported once, however many SDL events echo it.
    PumpMessages();
    const auto sizes = RecordedOf(WM_SIZE);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].mWParam, SIZE_RESTORED);
    // WM_SIZE carries the client width in the low word and the height in the high word.
    EXPECT_EQ(LOWORD(sizes[0].mLParam), 800);
    EXPECT_EQ(HIWORD(sizes[0].mLParam), 600);

    // The desktop moving or resizing the window updates the rectangle.
    RecordedMessages().clear();
    // SDL reports the size without the frame, so 700 by 500 becomes the client rectangle as it is.
    PushWindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 700, 500);
    PumpMessages();
    GetClientRect(mWindow, &rect);
    ExpectRect(rect, Rect(0, 0, 700, 500));
    EXPECT_EQ(RecordedOf(WM_SIZE).size(), 1u);
}

TEST_F(WindowTest, ScreenAndWorkAreaComeFromTheDisplayOrTheTestScreen)
{
    EXPECT_GT(GetSystemMetrics(SM_CXSCREEN), 0);
    EXPECT_GT(GetSystemMetrics(SM_CYSCREEN), 0);
    // An unknown metric reads as 0.
    EXPECT_EQ(GetSystemMetrics(42), 0);
    RECT work{};
    EXPECT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_GT(work.right - work.left, 0);

    const RECT screen = Rect(0, 0, 1920, 1080);
    // 40 pixels shorter than the screen, so that mixing up the two rectangles would show.
    const RECT area = Rect(0, 0, 1920, 1040);
    OverrideScreenForTesting(&screen, &area);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);
    EXPECT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    ExpectRect(work, area);

    // A caption-less popup covering the screen: the whole client area is the screen.
    SetWindowLongW(mWindow, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_VISIBLE));
    SetWindowPos(mWindow, HWND_NOTOPMOST, 0, 0, 1920, 1080, SWP_FRAMECHANGED);
    RECT client{};
    GetClientRect(mWindow, &client);
    ExpectRect(client, Rect(0, 0, 1920, 1080));
    // Null pointers end the override; left in place, it would give later tests the made-up screen.
    OverrideScreenForTesting(nullptr, nullptr);

    // Turning the screen saver on or off is reported as failed.
    EXPECT_FALSE(SystemParametersInfoW(SPI_SETSCREENSAVEACTIVE, TRUE, nullptr, 0));
}

TEST_F(WindowTest, TitleReachesTheSdlWindowAsUtf8)
{
    // One character takes two bytes in UTF-8 and the other four, with a surrogate pair in UTF-16,
    // so both kinds of conversion are covered.
    ASSERT_TRUE(SetWindowTextW(mWindow, u"Wisp \u00E9 \U0001F600"));
    EXPECT_STREQ(SDL_GetWindowTitle(GetSdlWindow(mWindow)), "Wisp \xC3\xA9 \xF0\x9F\x98\x80");
    // A null class name matches a window of whatever class, and WISP finds Wisp because case is
    // ignored.
    EXPECT_EQ(FindWindowW(nullptr, u"WISP \u00E9 \U0001F600"), mWindow);
}

TEST_F(WindowTest, FocusActivatesAndDeactivatesTheApplication)
{
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED); // repeated: nothing new
    PumpMessages();
    // On gaining the focus the application is told before the window; on losing it, further down,
    // the order is reversed.
    ASSERT_EQ(RecordedKinds(), (std::vector<UINT>{WM_ACTIVATEAPP, WM_ACTIVATE}));
    EXPECT_EQ(RecordedMessages()[0].mWParam, static_cast<WPARAM>(TRUE));
    // The low word of WM_ACTIVATE holds the new state and the high word is non-zero while the
    // window is minimised.
    EXPECT_EQ(RecordedMessages()[1].mWParam, MAKEWPARAM(WA_ACTIVE, 0));
    EXPECT_EQ(GetForegroundWindow(), mWindow);

    RecordedMessages().clear();
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    PumpMessages();
    ASSERT_EQ(RecordedKinds(), (std::vector<UINT>{WM_ACTIVATE, WM_ACTIVATEAPP}));
    EXPECT_EQ(RecordedMessages()[0].mWParam, MAKEWPARAM(WA_INACTIVE, 0));
    EXPECT_EQ(RecordedMessages()[1].mWParam, static_cast<WPARAM>(FALSE));
    EXPECT_EQ(GetForegroundWindow(), nullptr);

    // SetForegroundWindow activates at once.
    RecordedMessages().clear();
    EXPECT_TRUE(SetForegroundWindow(mWindow));
    // Nothing is pumped before this check, so both messages must have been sent inside the call.
    EXPECT_EQ(RecordedKinds(), (std::vector<UINT>{WM_ACTIVATEAPP, WM_ACTIVATE}));
}

TEST_F(WindowTest, MinimisingDeactivatesAndRestoringActivatesAgain)
{
    // The window has to be active first, or minimising would have nothing to deactivate.
    SetForegroundWindow(mWindow);
    RecordedMessages().clear();
    PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    PumpMessages();
    ASSERT_EQ(RecordedKinds(), (std::vector<UINT>{WM_ACTIVATE, WM_ACTIVATEAPP, WM_SIZE}));
    // The high word is already 1 although WM_SIZE comes later: the window counts as minimised
    // before its deactivation is sent.
    EXPECT_EQ(RecordedMessages()[0].mWParam, MAKEWPARAM(WA_INACTIVE, 1));
    EXPECT_EQ(RecordedMessages()[2].mWParam, SIZE_MINIMIZED);
    EXPECT_TRUE(IsIconic(mWindow));
    EXPECT_NE(GetWindowLongW(mWindow, GWL_STYLE) & static_cast<LONG>(WS_MINIMIZE), 0);

    // Focus (and an exposure) while still minimised, the window off the screen: active, but with
    // the minimised word set.
    RecordedMessages().clear();
    PushWindowEvent(SDL_WINDOWEVENT_EXPOSED);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    PumpMessages();
    // The focus gives the first two messages and the restore the last two. The second WM_ACTIVATE
    // clears the minimised word, and the exposure sends nothing.
    ASSERT_EQ(RecordedKinds(), (std::vector<UINT>{WM_ACTIVATEAPP, WM_ACTIVATE, WM_SIZE, WM_ACTIVATE}));
    EXPECT_EQ(RecordedMessages()[1].mWParam, MAKEWPARAM(WA_ACTIVE, 1));
    EXPECT_EQ(RecordedMessages()[2].mWParam, SIZE_RESTORED);
    // The client width is the outer 640 less the 4-pixel sizable frame on each side, 632.
    EXPECT_EQ(LOWORD(RecordedMessages()[2].mLParam), 640 - 8);
    EXPECT_EQ(RecordedMessages()[3].mWParam, MAKEWPARAM(WA_ACTIVE, 0));
    EXPECT_FALSE(IsIconic(mWindow));
}

// A minimised window comes back whichever events the desktop gives for it. SDL under X11 sends
// "shown" (clearing its own minimised state) and then no "restored"; the focus may come before or
// after; an event SDL made may be missed. Under the dummy driver SDL's hidden state stands for
// X11's unmapped window: SDL_HideWindow and SDL_ShowWindow change it as the desktop's map
// notices do, SDL_ShowWindow queueing its own "shown".
TEST_F(WindowTest, AMinimisedWindowComesBackForEveryOrderOfTheDesktopsEvents)
{
    // Each step is one thing the desktop may do. kPump delivers what has been queued so far, so
    // that later steps find the window already changed by it.
    enum EStep { kShow, kShowUnannounced, kExposed, kRestored, kFocus, kPump };
    const struct {
        const char* mName;
        std::vector<EStep> mSteps;
        // True where the steps include the focus: the window must then end up active, and
        // otherwise it must come back without being activated.
        bool mFocus;
    } cases[] = {
        {"shown, then the focus (X11)", {kShow, kFocus}, true},
        {"shown, exposed, the focus", {kShow, kExposed, kFocus}, true},
        {"the focus while still unmapped, then shown", {kFocus, kPump, kShow}, true},
        {"shown, restored, the focus", {kShow, kRestored, kFocus}, true},
        {"the focus and restored while unmapped, then shown", {kFocus, kRestored, kPump, kShow}, true},
        {"the focus alone, the shown event missed", {kShowUnannounced, kFocus}, true},
        {"shown alone", {kShow}, false},
        {"exposed alone, the shown event missed", {kShowUnannounced, kExposed}, false},
    };
    SDL_Window* sdl = GetSdlWindow(mWindow);
    const struct {
        const char* mName;
        std::function<void()> mMinimise;
    } minimisers[] = {
        // The desktop unmaps the window and says so; the full-screen program answers its
        // deactivation by minimising, which must not put the window back on the screen.
        {"by the desktop",
         [&] {
             SDL_HideWindow(sdl);
             PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
             PumpMessages();
             // Minimising a window that is already minimised must leave it hidden in SDL, which
             // the check below reads from SDL's flags.
             ShowWindow(mWindow, SW_MINIMIZE);
             PumpMessages();
             EXPECT_NE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_HIDDEN, 0u) << "shown again by the program";
         }},
        // The full-screen program steps aside when it loses the focus; the desktop unmaps it.
        {"by the program on losing the focus",
         [&] {
             PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
             PumpMessages();
             ShowWindow(mWindow, SW_MINIMIZE);
             // The hide comes after the program's own minimise, so here the desktop's "hidden"
             // event meets a window that is already minimised.
             SDL_HideWindow(sdl);
             PumpMessages();
         }},
    };
    for (const auto& minimiser : minimisers) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(minimiser.mName) + ", back by: " + c.mName);
            // Brings the window back to shown and active whatever the previous case left; some
            // cases end without the focus.
            ShowWindow(mWindow, SW_SHOW);
            PumpMessages();
            ASSERT_EQ(GetForegroundWindow(), mWindow);
            minimiser.mMinimise();
            ASSERT_TRUE(IsIconic(mWindow));
            ASSERT_EQ(GetForegroundWindow(), nullptr);
            RecordedMessages().clear();
            for (const EStep step : c.mSteps) {
                switch (step) {
                case kShow: SDL_ShowWindow(sdl); break;
                case kShowUnannounced:
                    SDL_ShowWindow(sdl);
                    // Throws away the "shown" that SDL has just queued, so only SDL's flags tell
                    // that the window is back. It drops every queued window event, so this step
                    // must come first in its case.
                    SDL_FlushEvent(SDL_WINDOWEVENT);
                    break;
                case kExposed: PushWindowEvent(SDL_WINDOWEVENT_EXPOSED); break;
                case kRestored: PushWindowEvent(SDL_WINDOWEVENT_RESTORED); break;
                case kFocus: PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED); break;
                case kPump: PumpMessages(); break;
                }
            }
            // Delivers the events that the steps left queued; most cases have no kPump of their
            // own.
            PumpMessages();
            EXPECT_FALSE(IsIconic(mWindow));
            const std::vector<TRecordedMessage> sizes = RecordedOf(WM_SIZE);
            ASSERT_FALSE(sizes.empty());
            // Only the last WM_SIZE counts, since a case may record more than one on the way back.
            EXPECT_EQ(sizes.back().mWParam, SIZE_RESTORED);
            EXPECT_EQ(LOWORD(sizes.back().mLParam), 640 - 8);
            const std::vector<TRecordedMessage> activations = RecordedOf(WM_ACTIVATE);
            if (c.mFocus) {
                EXPECT_EQ(GetForegroundWindow(), mWindow);
                ASSERT_FALSE(activations.empty());
                // An activation that came while the window was unmapped may carry the minimised
                // word, so the last one must have it cleared.
                EXPECT_EQ(activations.back().mWParam, MAKEWPARAM(WA_ACTIVE, 0)) << "active, but as if minimised";
            } else {
                EXPECT_EQ(GetForegroundWindow(), nullptr);
                // Being shown or exposed is no reason to take the focus: the window is restored
                // but stays inactive.
                EXPECT_TRUE(activations.empty());
            }
        }
    }
}

// The full-screen program minimises itself when it loses the focus. Until the desktop answers, the
// window still shows as it was: an exposure then is no restore. A window manager that iconifies by
// unmapping alone answers with "hidden", which leaves the window minimised until it is shown again;
// so does a window the desktop unmaps of its own accord.
TEST_F(WindowTest, AMinimiseStandsUntilTheDesktopShowsTheWindowAgain)
{
    SDL_Window* sdl = GetSdlWindow(mWindow);
    const struct {
        const char* mName;
        bool mProgramMinimises;
    } cases[] = {
        {"minimised by the program on losing the focus", true},
        {"unmapped by the desktop", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        ShowWindow(mWindow, SW_SHOW);
        PumpMessages();
        ASSERT_FALSE(IsIconic(mWindow));
        if (c.mProgramMinimises) {
            PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
            PumpMessages();
            ShowWindow(mWindow, SW_MINIMIZE);
            // SDL still has the window as shown at this point, so neither the exposure nor SDL's
            // flags may be taken for a restore.
            PushWindowEvent(SDL_WINDOWEVENT_EXPOSED);
            PumpMessages();
            EXPECT_TRUE(IsIconic(mWindow)) << "an exposure before the desktop's answer restored it";
        }
        SDL_HideWindow(sdl);
        // An exposure while the window is hidden must not bring it back either; in the second case
        // the hide alone has to minimise it.
        PushWindowEvent(SDL_WINDOWEVENT_EXPOSED);
        PumpMessages();
        EXPECT_TRUE(IsIconic(mWindow)) << "off the screen, yet not minimised";
        EXPECT_EQ(GetForegroundWindow(), nullptr);
        RecordedMessages().clear();
        // SDL queues its own "shown" here, and the focus pushed after it makes the window active
        // again.
        SDL_ShowWindow(sdl);
        PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
        PumpMessages();
        EXPECT_FALSE(IsIconic(mWindow)) << "shown again, yet still minimised";
        const std::vector<TRecordedMessage> sizes = RecordedOf(WM_SIZE);
        ASSERT_FALSE(sizes.empty());
        EXPECT_EQ(sizes.back().mWParam, SIZE_RESTORED);
    }
}

TEST_F(WindowTest, ShowWindowMinimisesAndRestoresAtOnce)
{
    SetForegroundWindow(mWindow);
    RecordedMessages().clear();
    ShowWindow(mWindow, SW_MINIMIZE);
    // Checked without pumping: ShowWindow itself sends the deactivation and the size message.
    EXPECT_EQ(RecordedKinds(), (std::vector<UINT>{WM_ACTIVATE, WM_ACTIVATEAPP, WM_SIZE}));
    EXPECT_TRUE(IsIconic(mWindow));
    EXPECT_EQ(GetForegroundWindow(), nullptr);

    RecordedMessages().clear();
    ShowWindow(mWindow, SW_RESTORE);
    PumpMessages();
    // The size comes before the activation here. The list is read after pumping, so it also proves
    // that SDL's events for the same change add no second set.
    EXPECT_EQ(RecordedKinds(), (std::vector<UINT>{WM_SIZE, WM_ACTIVATEAPP, WM_ACTIVATE}));
    EXPECT_FALSE(IsIconic(mWindow));
    EXPECT_EQ(GetForegroundWindow(), mWindow);
}

TEST_F(WindowTest, TheCloseButtonPostsWmCloseAndLeavesTheWindowToItsProcedure)
{
    PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    PumpMessages();
    // The button only asks. The fixture's procedure leaves the window alone on WM_CLOSE, so it
    // still exists afterwards.
    EXPECT_EQ(RecordedKinds(), (std::vector<UINT>{WM_CLOSE}));
    EXPECT_TRUE(IsWindow(mWindow));

    RecordedMessages().clear();
    EXPECT_TRUE(DestroyWindow(mWindow));
    // Destroying the window directly sends no WM_CLOSE first.
    EXPECT_EQ(RecordedKinds(), (std::vector<UINT>{WM_DESTROY}));
    EXPECT_FALSE(IsWindow(mWindow));
    // Events and messages of a destroyed window go nowhere.
    EXPECT_FALSE(PostMessageW(mWindow, WM_USER, 0, 0));
    // Posting to the dead handle fails, while sending to it returns 0 and reaches no procedure.
    EXPECT_EQ(SendMessageW(mWindow, WM_USER, 0, 0), 0);
}

// Work that holds the display thread looks for a close without reading its messages: a close
// waiting among the desktop's events or already queued marks the request pending and stays
// queued for the window; other events say nothing.
TEST_F(WindowTest, ALookForACloseFindsOneWaitingAndLeavesItQueued)
{
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    PushMotion(3, 4);
    // Neither a focus change nor a mouse move counts as a close, so the pending time stays 0,
    // which stands for no request.
    EXPECT_FALSE(PollCloseRequest());
    EXPECT_EQ(PendingCloseSince(), 0);
    const struct {
        const char* mWaiting;
        std::function<void()> mQueue;
    } cases[] = {
        {"among the desktop's events", [this] { PushWindowEvent(SDL_WINDOWEVENT_CLOSE); }},
        {"among the queued messages", [this] { PostMessageW(mWindow, WM_CLOSE, 0, 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mWaiting);
        // Empties the queues first; in the first round they still hold the focus and motion events
        // from above, which would otherwise be recorded with the close.
        PumpMessages();
        RecordedMessages().clear();
        c.mQueue();
        EXPECT_TRUE(PollCloseRequest());
        EXPECT_NE(PendingCloseSince(), 0);
        // The look must not have used up the close: pumping now still delivers exactly one
        // WM_CLOSE.
        PumpMessages();
        // Resets the pending time, so that the next round has to set it anew and no request is
        // left for later tests.
        ClearPendingClose();
        EXPECT_EQ(RecordedKinds(), std::vector<UINT>{WM_CLOSE});
    }
}

TEST_F(WindowTest, MessagesQueuedForAWindowAreDroppedWhenItIsDestroyed)
{
    PushMotion(1, 1);
    PostMessageW(mWindow, WM_USER, 0, 0);
    MSG message;
    // PM_NOREMOVE looks at the next message without taking it, so there is still something queued
    // when the window is destroyed.
    ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE));
    DestroyWindow(mWindow);
    // Drops the record of WM_DESTROY, so that whatever is recorded from here on could only come
    // from the queue.
    RecordedMessages().clear();
    PumpMessages();
    EXPECT_TRUE(RecordedMessages().empty());
}

} // namespace
