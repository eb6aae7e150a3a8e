// WispvaleSaver started as its own process: preview and password end at once with exit code 0
// before the game starts; the saver runs until a close request (SIGTERM) with its log in its own
// user folder; it runs beside the game; a second saver ends while the first runs; under a real
// (virtual) display, with and without a window manager, taking the screen is no move of the
// pointer, a drift of a screen pixel a move ends nothing and a move of two screen pixels ends it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "tests/support/programsupport.h"
#include "tests/support/virtualdisplay.h"

using namespace WispTest;

namespace {

constexpr const char* kGameStarted = "[GameMain] The game's services";

class SaverProgramTest : public TProgramTest {
protected:
    fs::path SaverLog() const { return mHome / "data" / "Ashgrove" / "ScreenSaver" / "logfile.txt"; }
    fs::path GameLog() const { return mHome / "data" / WISP_PUBLISHER_NAME / "Wispvale" / "logfile.txt"; }
    bool WaitForFileText(const fs::path& file, const std::string& text, std::chrono::milliseconds limit) const
    {
        return WaitFor([&] { return ReadFile(file).find(text) != std::string::npos; }, limit);
    }
};

TEST_F(SaverProgramTest, PreviewAndPasswordEndWithCodeZeroBeforeTheGameStarts)
{
    const std::vector<std::vector<std::string>> commandLines = {{"/p", "1"}, {"/a"}, {"/p", "/c:5"}};
    for (const std::vector<std::string>& arguments : commandLines) {
        SCOPED_TRACE(arguments[0]);
        std::error_code ignored;
        fs::remove_all(mHome / "data", ignored);
        const pid_t saver = Launch("dummy", {}, "WispvaleSaver", arguments);
        const std::optional<int> code = WaitForExit(saver, 30s);
        // "/p /c:5" holds "/c": the configuration run, which a close request ends.
        if (arguments.size() == 2 && arguments[1] == "/c:5") {
            EXPECT_FALSE(code.has_value());
            ASSERT_TRUE(WaitForFileText(SaverLog(), kGameStarted, 30s));
            ASSERT_EQ(::kill(saver, SIGTERM), 0);
            EXPECT_EQ(WaitForExit(saver, 30s), std::optional<int>(0));
            continue;
        }
        ASSERT_EQ(code, std::optional<int>(0));
        EXPECT_EQ(ReadFile(SaverLog()).find(kGameStarted), std::string::npos) << ReadFile(SaverLog());
    }
}

TEST_F(SaverProgramTest, TheSaverRunsBesideTheGameWithItsOwnLogAndEndsOnSigterm)
{
    const pid_t game = Launch("dummy");
    ASSERT_TRUE(WaitForFileText(GameLog(), kGameStarted, 30s)) << "the game did not start";
    const pid_t saver = Launch("dummy", {}, "WispvaleSaver", {"/s"});
    ASSERT_TRUE(WaitForFileText(SaverLog(), kGameStarted, 30s)) << "the saver did not start beside the game";
    EXPECT_FALSE(WaitForExit(saver, 300ms).has_value());
    // Without a runtime folder each program's lock lies in its own data folder.
    const auto locksIn = [](const fs::path& folder) {
        size_t locks = 0;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder, error))
            locks += entry.path().extension() == ".lock" ? 1 : 0;
        return locks;
    };
    EXPECT_EQ(locksIn(SaverLog().parent_path()), 1u) << "the saver's lock is not in its own folder";
    EXPECT_EQ(locksIn(GameLog().parent_path()), 1u);
    EXPECT_EQ(locksIn(GameLog().parent_path().parent_path()), 0u) << "a lock in the publisher's folder";

    // A second saver brings the first one forward and ends; the first runs on.
    const pid_t second = Launch("dummy", {}, "WispvaleSaver", {"/s"});
    EXPECT_EQ(WaitForExit(second, 30s), std::optional<int>(0));
    EXPECT_FALSE(WaitForExit(saver, 100ms).has_value());

    ASSERT_EQ(::kill(saver, SIGTERM), 0);
    EXPECT_EQ(WaitForExit(saver, 30s), std::optional<int>(0));
    EXPECT_EQ(CountOf(ReadFile(SaverLog()), "[TPlatform::Shutdown] Engine shut down; closing the log."), 1u);
    EXPECT_FALSE(WaitForExit(game, 100ms).has_value()) << "the saver's end ended the game";
    ASSERT_EQ(::kill(game, SIGTERM), 0);
    EXPECT_EQ(WaitForExit(game, 30s), std::optional<int>(0));
}

TEST_F(SaverProgramTest, UnderARealDisplayTakingTheScreenIsNoMoveButAMoveOfTwoPixelsEndsTheSaver)
{
    TVirtualDisplay display(1024, 768);
    ASSERT_TRUE(display.Started()) << "no virtual display (Xvfb)";
    // The pointer stands still where the saver's window appears and then takes the whole screen:
    // the display's first report of it is made against the window's first place.
    display.MovePointer(300, 200);
    // The desktop's session-bus library, which SDL loads on a real display, keeps a buffer to the
    // end that the leak checker reports; the dummy display's runs check the program's leaks.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    const std::string noLeakCheck = std::string(sanitizer != nullptr ? sanitizer : "") + ":detect_leaks=0";
    const pid_t saver = Launch("x11", {{"DISPLAY", display.Name()}, {"ASAN_OPTIONS", noLeakCheck}}, "WispvaleSaver",
                               {"/s"});
    ASSERT_TRUE(WaitForFileText(SaverLog(), kGameStarted, 60s)) << "the saver did not start";
    ASSERT_FALSE(WaitForExit(saver, 2s).has_value()) << "taking the screen ended the saver";

    // A drift of a pixel a move, in either axis, ends nothing.
    for (const auto& [x, y] : {std::pair{301, 200}, std::pair{301, 201}, std::pair{302, 202}}) {
        display.MovePointer(x, y);
        ASSERT_FALSE(WaitForExit(saver, 300ms).has_value()) << "a one-pixel move to " << x << ", " << y;
    }
    EXPECT_FALSE(WaitForExit(saver, 1s).has_value()) << "a one-pixel drift ended the saver";

    display.MovePointer(304, 202);
    EXPECT_EQ(WaitForExit(saver, 30s), std::optional<int>(0)) << "a move of two pixels did not end the saver\n"
                                                         << ReadFile(StderrPath(0));
}

// On a desktop the window manager places the saver's window, frames it and then lets it take the
// screen, each in its own time. The screens are those of common desktops; on the smaller one the
// 1024 x 768 design is larger than the screen, so a screen pixel is more than a design pixel. A
// pointer near the top edge stands where the frame's title bar comes: the window slides from
// under it as it is framed, and back as it takes the screen.
TEST_F(SaverProgramTest, UnderAWindowManagerOnePixelDriftEndsNothingAndAMoveOfTwoPixelsEndsTheSaver)
{
    struct TCase {
        int mWidth;
        int mHeight;
        int mX;
        int mY;
    };
    for (const TCase& c : {TCase{1024, 768, 614, 512}, TCase{800, 600, 480, 400}, TCase{1024, 768, 477, 6}}) {
        SCOPED_TRACE(std::to_string(c.mWidth) + " x " + std::to_string(c.mHeight) + ", the pointer at " +
                     std::to_string(c.mX) + ", " + std::to_string(c.mY));
        std::error_code ignored;
        fs::remove_all(mHome / "data", ignored);
        TVirtualDisplay display(c.mWidth, c.mHeight);
        ASSERT_TRUE(display.Started()) << "no virtual display (Xvfb)";
        ASSERT_TRUE(display.StartWindowManager()) << "no window manager (openbox)";
        const int x = c.mX, y = c.mY;
        display.MovePointer(x, y);
        const char* sanitizer = std::getenv("ASAN_OPTIONS");
        const std::string noLeakCheck = std::string(sanitizer != nullptr ? sanitizer : "") + ":detect_leaks=0";
        const pid_t saver = Launch("x11", {{"DISPLAY", display.Name()}, {"ASAN_OPTIONS", noLeakCheck}},
                                   "WispvaleSaver", {"/s"});
        ASSERT_TRUE(WaitForFileText(SaverLog(), kGameStarted, 60s)) << "the saver did not start";
        ASSERT_FALSE(WaitForExit(saver, 2s).has_value()) << "taking the screen ended the saver\n" << ReadFile(SaverLog());

        // A pixel a move, in either axis and both: far enough that a screen pixel counted as more
        // would show.
        int atX = x, atY = y;
        for (const auto& [stepX, stepY] : {std::pair{1, 0}, std::pair{0, 1}, std::pair{1, 1}, std::pair{1, 0},
                                           std::pair{0, 1}, std::pair{1, 1}, std::pair{-1, 0}, std::pair{0, -1}}) {
            atX += stepX;
            atY += stepY;
            display.MovePointer(atX, atY);
            ASSERT_FALSE(WaitForExit(saver, 300ms).has_value()) << "a one-pixel move to " << atX << ", " << atY;
        }
        EXPECT_FALSE(WaitForExit(saver, 1s).has_value()) << "a one-pixel drift ended the saver";

        display.MovePointer(atX + 2, atY);
        EXPECT_EQ(WaitForExit(saver, 30s), std::optional<int>(0)) << "a move of two pixels did not end the saver";
    }
}

} // namespace
