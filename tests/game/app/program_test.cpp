// The game program started headless as its own process: it starts, keeps running until a close
// request (SIGTERM) and then shuts down with exit code 0, also when the signals come in a burst
// or before its window exists; a second instance ends at once while the first runs; a log that
// cannot be opened is said on standard error; a program that cannot open its window ends with a
// non-zero code; a window that another program destroys on a real (virtual) display ends the game
// as a close signal does.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <signal.h>
#include <string>
#include <vector>

#include "tests/support/programsupport.h"
#include "tests/support/virtualdisplay.h"

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

constexpr const char* kCloseLine = "[TApplication::OnCloseRequest] Close requested by SIGTERM.";
constexpr const char* kShutdownLine = "[TPlatform::Shutdown] Engine shut down; closing the log.";

using WispTest::CountOf;
using WispTest::ReadFile;

class GameProgramTest : public WispTest::TProgramTest {};

TEST_F(GameProgramTest, RunsUntilACloseRequestThenShutsDownWithExitCodeZero)
{
    const pid_t game = Launch("dummy");
    ASSERT_TRUE(WaitForLog("[GameMain]", 30s)) << "the start-up did not reach the game";
    EXPECT_FALSE(WaitForExit(game, 300ms).has_value()) << "the main loop keeps the program running";
    ASSERT_EQ(::kill(game, SIGTERM), 0);
    const std::optional<int> code = WaitForExit(game, 30s);
    ASSERT_TRUE(code.has_value()) << "no exit after the close request";
    EXPECT_EQ(*code, 0);
    const std::string log = LogText();
    EXPECT_EQ(CountOf(log, kCloseLine), 1u) << log;
    EXPECT_EQ(CountOf(log, kShutdownLine), 1u) << log;
}

// A task bar or a kill tool destroys the game's window under a window manager, once the game draws
// into it. The game ends as a close signal ends it (its progress kept, without asking), with exit
// code 0 and one line naming the cause; no call on the dead window reaches Xlib's error handler,
// which would end it with code 1.
TEST_F(GameProgramTest, AWindowDestroyedByAnotherProgramEndsTheGameAsACloseSignalDoes)
{
    constexpr const char* kDestroyedLine =
        "[TApplication::OnCloseRequest] Close requested by another program destroying the window.";
    constexpr const char* kQuitLine =
        "[OnSystemEvent] Closed by its window destroyed by another program: the game quits without asking.";
    WispTest::TVirtualDisplay display(1024, 768);
    ASSERT_TRUE(display.Started()) << "no virtual display (Xvfb)";
    ASSERT_TRUE(display.StartWindowManager()) << "no window manager (openbox)";
    // The desktop's session-bus library, which SDL loads on a real display, keeps a buffer to the
    // end that the leak checker reports; the dummy display's runs check the program's leaks.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    const std::string noLeakCheck = std::string(sanitizer != nullptr ? sanitizer : "") + ":detect_leaks=0";
    const pid_t game = Launch("x11", {{"DISPLAY", display.Name()}, {"ASAN_OPTIONS", noLeakCheck}});
    ASSERT_TRUE(WaitForLog("[GameMain]", 60s)) << "the start-up did not reach the game";
    ASSERT_FALSE(WaitForExit(game, 1s).has_value()) << ReadFile(StderrPath(0));
    ASSERT_EQ(display.DestroyWindowsOf(game), 1);
    EXPECT_EQ(WaitForExit(game, 30s), std::optional<int>(0)) << ReadFile(StderrPath(0));
    const std::string log = LogText();
    EXPECT_EQ(CountOf(log, kDestroyedLine), 1u) << log;
    EXPECT_EQ(CountOf(log, kQuitLine), 1u) << log;
    EXPECT_EQ(CountOf(log, kShutdownLine), 1u) << log;
}

TEST_F(GameProgramTest, OnlyTheDeveloperOptionTurnsCheatModeOn)
{
    constexpr const char* kDeveloperLine = "[GameMain] Developer mode: cheat mode is on for this run.";
    const struct {
        const char* mName;
        std::vector<std::string> mArguments;
        size_t mDeveloperLines;
    } cases[] = {
        {"a player's start", {}, 0},
        {"./run.sh --developer", {"--developer"}, 1},
        {"another option", {"--developers"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        std::error_code ignored;
        fs::remove_all(mHome / "data", ignored);
        const pid_t game = Launch("dummy", {}, "Wispvale", c.mArguments);
        ASSERT_TRUE(WaitForLog("[GameMain] The game's services", 30s)) << "the start-up did not reach the game";
        ASSERT_EQ(::kill(game, SIGTERM), 0);
        EXPECT_EQ(WaitForExit(game, 30s), std::optional<int>(0));
        EXPECT_EQ(CountOf(LogText(), kDeveloperLine), c.mDeveloperLines) << LogText();
    }
}

TEST_F(GameProgramTest, CloseSignalsInABurstOrBeforeTheWindowShutDownCleanly)
{
    struct Case {
        const char* mName;
        bool mBeforeTheWindow; // sent as soon as the program catches the signal, else once it runs
        int mSignals;
    };
    const Case cases[] = {
        {"two quick signals while running", false, 2},
        {"one signal at the program's first step", true, 1},
        {"three signals at the program's first step", true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        std::error_code ignored;
        fs::remove_all(mHome / "data", ignored);
        const pid_t game = Launch("dummy");
        if (c.mBeforeTheWindow)
            ASSERT_TRUE(WaitUntilCatchingSigterm(game, 30s));
        else
            ASSERT_TRUE(WaitForLog("[GameMain]", 30s));
        for (int i = 0; i < c.mSignals; ++i)
            ASSERT_EQ(::kill(game, SIGTERM), 0);
        const std::optional<int> code = WaitForExit(game, 30s);
        ASSERT_TRUE(code.has_value()) << "no exit after the close request";
        EXPECT_EQ(*code, 0) << "143 is the end by the signal's default action, without shutdown";
        const std::string log = LogText();
        EXPECT_EQ(CountOf(log, kShutdownLine), 1u) << log;
        if (c.mBeforeTheWindow) {
            // Waiting for the window, the signals can only merge.
            EXPECT_EQ(CountOf(log, kCloseLine), 1u) << log;
            EXPECT_EQ(CountOf(log, "[GameMain]"), 1u) << "the start-up completes before the close";
        } else {
            // The pump may take the first signal before the second arrives.
            EXPECT_GE(CountOf(log, kCloseLine), 1u) << log;
        }
    }
}

TEST_F(GameProgramTest, ASecondInstanceEndsAtOnceWhileTheFirstRuns)
{
    const pid_t first = Launch("dummy");
    ASSERT_TRUE(WaitForLog("[GameMain]", 30s));
    const std::string logBefore = LogText();

    const pid_t second = Launch("dummy");
    const std::optional<int> code = WaitForExit(second, 20s);
    ASSERT_TRUE(code.has_value()) << "the second instance keeps running";
    EXPECT_EQ(*code, 0);
    EXPECT_FALSE(WaitForExit(first, 300ms).has_value()) << "the first instance goes on";
    EXPECT_EQ(LogText().rfind(logBefore, 0), 0u) << "the second instance started no engine (it would recreate the log)";

    ASSERT_EQ(::kill(first, SIGTERM), 0);
    EXPECT_EQ(WaitForExit(first, 30s), std::optional<int>(0));
    // Once the first has ended, the next start runs.
    const pid_t third = Launch("dummy");
    EXPECT_FALSE(WaitForExit(third, 3s).has_value()) << "the lock went with the first instance";
}

TEST_F(GameProgramTest, ALogThatCannotBeOpenedIsSaidOnceOnStandardError)
{
    // The data folder is a file: neither the user folder nor its log can be made.
    const fs::path blocker = mHome / "data";
    std::ofstream(blocker) << "not a folder";
    const pid_t game = Launch("dummy");
    ASSERT_TRUE(WaitFor([&] { return ReadFile(StderrPath(0)).find("[OpenLogFile]") != std::string::npos; }, 30s));
    ASSERT_EQ(::kill(game, SIGTERM), 0);
    EXPECT_EQ(WaitForExit(game, 30s), std::optional<int>(0));
    const std::string errors = ReadFile(StderrPath(0));
    EXPECT_EQ(CountOf(errors, "[OpenLogFile]"), 1u) << errors;
    EXPECT_NE(errors.find((blocker / WISP_PUBLISHER_NAME / "Wispvale" / "logfile.txt").string() + ": " + std::strerror(ENOTDIR)),
              std::string::npos)
        << errors;
}

TEST_F(GameProgramTest, AProgramThatCannotOpenItsWindowEndsWithANonZeroCode)
{
    const pid_t game = Launch("no-such-video-driver");
    const std::optional<int> code = WaitForExit(game, 30s);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 1);
}

TEST_F(GameProgramTest, AContentScriptThatNeverReturnsIsStoppedAndTheCloseRequestEndsTheProgram)
{
    struct Case {
        const char* mName;
        const char* mMainLoop;
        bool mErrorLogged; // the script's own failure is logged where it ends (not in a coroutine)
    };
    const Case cases[] = {
        {"a loop in the main-loop script itself", "while true do end\n", true},
        {"a loop in the window script's coroutine", "return function() while true do end end\n", false},
        {"a loop that catches errors, in a coroutine it resumes",
         "local co = coroutine.create(function() while true do pcall(function() for i = 1, 100 do end end) end end)\n"
         "return function() coroutine.resume(co) end\n",
         false},
    };
    UseOwnProgramFolder({});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        std::ofstream(mProgramFolder / "assets" / "scripts" / "base" / "mainloop.lua", std::ios::trunc) << c.mMainLoop;
        std::error_code ignored;
        fs::remove_all(mHome / "data", ignored);
        const pid_t game = Launch("dummy");
        ASSERT_TRUE(WaitForLog("[GameMain]", 30s));
        EXPECT_FALSE(WaitForExit(game, 300ms).has_value());
        ASSERT_EQ(::kill(game, SIGTERM), 0);
        // The grace time of the close request, then the shutdown of the sanitizer build.
        const std::optional<int> code = WaitForExit(game, 15s);
        ASSERT_TRUE(code.has_value()) << "the looping script kept the program from closing";
        EXPECT_EQ(*code, 0);
        const std::string log = LogText();
        EXPECT_EQ(CountOf(log, "[LuaCloseWatchStep]"), 1u) << log;
        if (c.mErrorLogged) {
            EXPECT_NE(log.find("interrupted: the program is closing"), std::string::npos) << log;
        }
        EXPECT_EQ(CountOf(log, kShutdownLine), 1u) << log;
    }
}

TEST_F(GameProgramTest, WithoutItsContentFolderTheProgramSaysWhereItLookedAndEndsWithOne)
{
    UseOwnProgramFolder({}, false);
    const pid_t game = Launch("dummy");
    const std::optional<int> code = WaitForExit(game, 30s);
    ASSERT_TRUE(code.has_value()) << "the program runs without its content";
    EXPECT_EQ(*code, 1);
    const std::string said = (mProgramFolder / "assets").string() + " is missing";
    EXPECT_NE(ReadFile(StderrPath(0)).find(said), std::string::npos) << ReadFile(StderrPath(0));
    EXPECT_NE(LogText().find(said), std::string::npos) << LogText();
}

TEST_F(GameProgramTest, AUserFolderThatCannotBeMadeIsReportedAndTheInstanceLockStillHolds)
{
    // A file in the folders' path stops their creation, for root too.
    const fs::path blocker = mHome / "file";
    std::ofstream(blocker) << "not a folder";
    const std::map<std::string, std::string> unwritable = {
        {"HOME", (blocker / "home").string()},
        {"XDG_DATA_HOME", (blocker / "data").string()},
        {"XDG_STATE_HOME", (blocker / "state").string()},
        {"XDG_CONFIG_HOME", (blocker / "config").string()},
    };
    const pid_t first = Launch("dummy", unwritable);
    ASSERT_TRUE(WaitFor([&] { return ReadFile(StderrPath(0)).find("[GameMain]") != std::string::npos; }, 30s))
        << "the log goes to standard error: " << ReadFile(StderrPath(0));
    const std::string errors = ReadFile(StderrPath(0));
    const std::string logFile = (blocker / "data" / WISP_PUBLISHER_NAME / "Wispvale" / "logfile.txt").string();
    EXPECT_NE(errors.find("[OpenLogFile] Cannot open the log file " + logFile + ": " + std::strerror(ENOTDIR) +
                          "; the log goes to standard error."),
              std::string::npos)
        << errors;

    const pid_t second = Launch("dummy", unwritable);
    const std::optional<int> code = WaitForExit(second, 20s);
    ASSERT_TRUE(code.has_value()) << "a second instance runs beside the first";
    EXPECT_EQ(*code, 0);
    EXPECT_FALSE(WaitForExit(first, 300ms).has_value()) << "the first instance goes on";
    ASSERT_EQ(::kill(first, SIGTERM), 0);
    EXPECT_EQ(WaitForExit(first, 30s), std::optional<int>(0));

    // With no folder at all for the lock, the program runs without the guard and says so.
    std::map<std::string, std::string> nowhere = unwritable;
    nowhere["TMPDIR"] = (blocker / "tmp").string();
    const pid_t unguarded = Launch("dummy", nowhere);
    EXPECT_TRUE(WaitFor([&] { return ReadFile(StderrPath(2)).find("[GameMain]") != std::string::npos; }, 30s));
    EXPECT_NE(ReadFile(StderrPath(2)).find("[TSingleInstance::Acquire] No single-instance lock"), std::string::npos)
        << ReadFile(StderrPath(2));
    ASSERT_EQ(::kill(unguarded, SIGTERM), 0);
    EXPECT_EQ(WaitForExit(unguarded, 30s), std::optional<int>(0));
}

} // namespace
