// SIGINT and SIGTERM become a close request for the main window.
#include "tests/support/win32support.h"

#include <csignal>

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
}

} // namespace
