// SIGINT and SIGTERM become a close request for the main window; signals that come before any
// window, or several at once, become one close request and never end the process. A window that
// another program destroyed asks for the close the same way.
#include "tests/support/win32support.h"

#include <csignal>

#include "platform/win32/win32_signals.h"

using namespace WispTest;

namespace {

class SignalTest : public Win32WindowTest {};

TEST_F(SignalTest, SignalsBecomeWmCloseForTheMainWindow)
{
    HWND second = CreateRecordingWindow();
    ASSERT_NE(second, nullptr);
    for (int signalNumber : {SIGTERM, SIGINT}) {
        RecordedMessages().clear();
        ASSERT_EQ(std::raise(signalNumber), 0);
        PumpMessages();
        const auto closes = RecordedOf(WM_CLOSE);
        ASSERT_EQ(closes.size(), 1u) << signalNumber;
        EXPECT_EQ(closes[0].mWindow, mWindow); // the oldest window is the main window
        EXPECT_TRUE(IsWindow(mWindow));
    }
    DestroyWindow(second);
    // Served, as the program's close handling does: no close stays pending for the next test.
    ClearPendingClose();
}

// Another program destroyed the window on the desktop (the desktop's word of it played as X11
// gives it, after the unmap that comes first): the SDL window is let go, so that nothing calls on
// the dead window, and the program is asked to close once, as by a close signal.
TEST_F(SignalTest, AWindowDestroyedByAnotherProgramIsLetGoAndClosesTheProgramAsASignalDoes)
{
    SDL_Window* sdl = GetSdlWindow(mWindow);
    const Uint32 sdlId = SDL_GetWindowID(sdl);
    SDL_HideWindow(sdl);
    PumpMessages();
    TakeDeliveredCloseSignal();
    RecordedMessages().clear();
    LoseDesktopWindowForTesting(mWindow);
    LoseDesktopWindowForTesting(mWindow);
    EXPECT_EQ(GetSdlWindow(mWindow), nullptr) << "the dead window is still called on";
    EXPECT_EQ(SDL_GetWindowFromID(sdlId), nullptr) << "SDL's window is kept";
    PumpMessages();
    const auto closes = RecordedOf(WM_CLOSE);
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0].mWindow, mWindow);
    EXPECT_EQ(TakeDeliveredCloseSignal(), kWindowDestroyedCloseSignal);
    // The program's shutdown goes on with the window: frames and placement reach no SDL window.
    const uint32_t pixel = 0;
    EXPECT_FALSE(PresentPixelsToWindow(mWindow, &pixel, 1, 1, 4));
    ShowWindow(mWindow, SW_MINIMIZE);
    ShowWindow(mWindow, SW_HIDE);
    PumpMessages();
    EXPECT_TRUE(IsWindow(mWindow));
    ClearPendingClose();
}

TEST(CloseSignalTest, SignalsBeforeAnyWindowWaitForOneAndMergeIntoOneClose)
{
    InstallCloseSignalHandler();
    TakeDeliveredCloseSignal();
    for (int signalNumber : {SIGTERM, SIGINT, SIGTERM})
        ASSERT_EQ(std::raise(signalNumber), 0);
    EXPECT_EQ(PumpMessages(), -1) << "no window yet: the request waits";

    HWND window = CreateRecordingWindow();
    ASSERT_NE(window, nullptr);
    for (int round = 0; round < 2; ++round) {
        RecordedMessages().clear();
        PumpMessages();
        EXPECT_EQ(RecordedOf(WM_CLOSE).size(), 1u) << "round " << round;
        EXPECT_EQ(TakeDeliveredCloseSignal(), SIGTERM) << "the first signal names the request";
        EXPECT_EQ(TakeDeliveredCloseSignal(), 0) << "reported once";
        // A burst while the window lives merges the same way.
        ASSERT_EQ(std::raise(SIGTERM), 0);
        ASSERT_EQ(std::raise(SIGTERM), 0);
    }
    PumpMessages();
    TakeDeliveredCloseSignal();
    ClearPendingClose();
    DestroyWindow(window);
}

} // namespace
