// The game program started headless as its own process: it starts, keeps running until a close
// request (SIGTERM) and then shuts down with exit code 0, also when the signals come in a burst
// or before its window exists; a second instance ends at once while the first runs; a log that
// cannot be opened is said on standard error; a program that cannot open its window ends with a
// non-zero code.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Declared by hand because POSIX leaves this to the program. Launch copies the inherited
// environment from it.
extern char** environ;

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

// Both lines are counted as exact text in the log, so a change of wording in the program makes the
// counts here fall to 0.
constexpr const char* kCloseLine = "[TApplication::OnCloseRequest] Close requested by SIGTERM.";
constexpr const char* kShutdownLine = "[TPlatform::Shutdown] Engine shut down; closing the log.";

// A file that does not exist gives an empty string, which lets the polling helpers read before the
// program has made it. Reading to the end of the stream instead of asking for a size also suits
// /proc files, which report a size of 0.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Counts occurrences that do not overlap, so "aa" is found twice in "aaaa". part must not be
// empty, as the search would then never move on.
size_t CountOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// Starts real processes and watches them from outside, through exit codes, signals, the log file
// and standard error. Each test has a temporary home that all its launches share, so a second
// launch meets the lock and the log of the first. mChildren holds the processes not yet reaped:
// Launch adds to it, WaitForExit removes from it, and TearDown ends what is left.
class GameProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test name keep the homes of tests running at the same time apart.
        mHome = fs::temp_directory_path() / ("wisp_program_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(mHome / "tmp");
    }
    void TearDown() override
    {
        // Children are left here when an ASSERT ended the test early or when the test leaves one
        // running on purpose. They are killed and reaped before the home is deleted, so that none
        // still writes into it. SIGKILL cannot be caught, so the waitpid does not hang on a
        // program that ignores requests.
        for (pid_t child : mChildren) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
        std::error_code ignored;
        fs::remove_all(mHome, ignored);
    }

    // Starts the program with its user folders in the temporary home and its standard error in
    // stderr<n>.txt there; environment entries of overrides replace the defaults.
    pid_t Launch(const std::string& videoDriver, const std::map<std::string, std::string>& overrides = {},
                 const std::string& programName = "Wispvale", std::vector<std::string> arguments = {})
    {
        // Programs come from the build's folder unless UseOwnProgramFolder was called earlier in
        // the test.
        const fs::path program = (mProgramFolder.empty() ? BuildProgramFolder() : mProgramFolder) / programName;
        EXPECT_TRUE(fs::exists(program)) << program;
        std::map<std::string, std::string> settings = {
            {"SDL_VIDEODRIVER", videoDriver},
            {"HOME", (mHome / "home").string()},
            {"XDG_DATA_HOME", (mHome / "data").string()},
            {"XDG_STATE_HOME", (mHome / "state").string()},
            {"XDG_CONFIG_HOME", (mHome / "config").string()},
            // The last folder of the single-instance lock: never shared with other tests.
            {"TMPDIR", (mHome / "tmp").string()},
        };
        for (const auto& [name, value] : overrides)
            settings[name] = value;
        std::vector<std::string> environment;
        // Variables that settings provides are left out of the inherited ones, since with a name
        // present twice it would be unclear which value counts. The whole XDG_ family goes, also
        // names without a replacement such as XDG_RUNTIME_DIR, so nothing leads the program to the
        // user's real folders.
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text = *entry;
            if (text.rfind("SDL_VIDEODRIVER=", 0) != 0 && text.rfind("HOME=", 0) != 0 && text.rfind("XDG_", 0) != 0 &&
                text.rfind("TMPDIR=", 0) != 0)
                environment.push_back(text);
        }
        for (const auto& [name, value] : settings)
            environment.push_back(name + "=" + value);
        // envp points into the strings of environment, so it is filled only when that vector is
        // complete: a later push_back could move the strings and leave the pointers dangling. The
        // list must end with a null pointer, as must argv.
        std::vector<char*> envp;
        for (std::string& text : environment)
            envp.push_back(text.data());
        envp.push_back(nullptr);

        // Every launch takes the next number, so the first writes stderr0.txt and a second
        // instance does not truncate the output of the first.
        const std::string errorFile = StderrPath(mLaunches++).string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::string path = program.string();
        // By convention the first argument is the program's path. path and arguments are copies
        // owned by this call, because argv needs writable characters.
        std::vector<char*> argv{path.data()};
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        pid_t child = -1;
        EXPECT_EQ(::posix_spawn(&child, path.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        // A failed start leaves -1, which must not get into the list: kill with -1 in TearDown
        // would signal every process the user may signal.
        if (child > 0)
            mChildren.push_back(child);
        return child;
    }

    // Goes from the running test program up two levels and into bin: a test at /build/tests/t
    // gives /build/bin.
    static fs::path BuildProgramFolder()
    {
        return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin";
    }

    // A program folder of the test's own, used by the next launches: the game program (a hard
    // link, else a copy: the program finds its content beside its own path) and a copy of the
    // sample content with the given files replaced, or no content at all.
    void UseOwnProgramFolder(const std::map<std::string, std::string>& replaced, bool withContent = true)
    {
        // Lies inside the temporary home, so TearDown removes it with the rest.
        mProgramFolder = mHome / "bin";
        fs::create_directories(mProgramFolder);
        std::error_code error;
        // A hard link fails when the temporary folder is on another file system than the build;
        // the copy then takes its place. A symbolic link would not do, because the program's own
        // path could resolve back to the build folder and its content.
        fs::create_hard_link(BuildProgramFolder() / "Wispvale", mProgramFolder / "Wispvale", error);
        if (error)
            fs::copy_file(BuildProgramFolder() / "Wispvale", mProgramFolder / "Wispvale");
        if (!withContent)
            return;
        // canonical resolves assets first, in case it is a symbolic link. The files must be real
        // copies, because the tests overwrite some of them and the build's content has to stay as
        // it is.
        fs::copy(fs::canonical(BuildProgramFolder() / "assets"), mProgramFolder / "assets", fs::copy_options::recursive);
        for (const auto& [name, text] : replaced)
            std::ofstream(mProgramFolder / "assets" / name, std::ios::binary | std::ios::trunc) << text;
    }

    fs::path StderrPath(size_t launch) const { return mHome / ("stderr" + std::to_string(launch) + ".txt"); }

    // The exit code once the child ends within the limit; nothing when it is still running.
    std::optional<int> WaitForExit(pid_t child, std::chrono::milliseconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        // The child is asked at least once, even with a limit of zero. With WNOHANG waitpid
        // returns 0 while the child runs, so only a result equal to child means that it ended.
        do {
            int status = 0;
            if (::waitpid(child, &status, WNOHANG) == child) {
                // The process is reaped now and its id may be given to another one, so TearDown
                // must no longer signal it.
                std::erase(mChildren, child);
                // An end by a signal is told as 128 plus its number, as shells do: SIGTERM is 15
                // and gives 143. It therefore cannot pass for the codes 0 and 1 that the tests
                // expect.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(5ms);
        } while (std::chrono::steady_clock::now() < end);
        return std::nullopt;
    }

    // The first moment the child catches SIGTERM (its handler is installed): main's first step.
    static bool WaitUntilCatchingSigterm(pid_t child, std::chrono::milliseconds limit)
    {
        // Polls without a pause, unlike the other waits, because the tests want to send their
        // signals as early in the start-up as they can.
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            std::istringstream status(ReadFile("/proc/" + std::to_string(child) + "/status"));
            std::string line;
            while (std::getline(status, line)) {
                // SigCgt is a hexadecimal mask of the caught signals, in which signal n has bit n
                // - 1. SIGTERM is 15, so bit 14 is tested and a mask of 4000 gives true. The
                // number starts after the 7 characters of the label; stoull skips the tab.
                if (line.rfind("SigCgt:", 0) == 0 && (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1) & 1) != 0)
                    return true;
            }
        }
        return false;
    }

    // The program's log file, empty until it exists.
    std::string LogText() const
    {
        // The log lies some folders below data, so the whole tree is searched by file name. The
        // tree may be missing or change while the program starts; with error codes instead of
        // exceptions that ends the search, and the next poll tries again.
        std::error_code error;
        for (auto it = fs::recursive_directory_iterator(mHome / "data", error);
             !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
            if (it->path().filename() == "logfile.txt")
                return ReadFile(it->path());
        }
        return {};
    }

    // Repeats the check every 20 ms until it holds or the limit has passed. A false result means
    // the time ran out, not that the program ended.
    bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) const
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (done())
                return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }
    bool WaitForLog(const std::string& text, std::chrono::milliseconds limit) const
    {
        return WaitFor([&] { return LogText().find(text) != std::string::npos; }, limit);
    }

    fs::path mHome;
    fs::path mProgramFolder;
    std::vector<pid_t> mChildren;
    // The number of the next launch. Tests pass the same count, from 0, to StderrPath.
    size_t mLaunches = 0;
};

TEST_F(GameProgramTest, RunsUntilACloseRequestThenShutsDownWithExitCodeZero)
{
    // SDL's dummy video driver needs no display, so the program can run on a machine without a
    // screen.
    const pid_t game = Launch("dummy");
    ASSERT_TRUE(WaitForLog("[GameMain]", 30s)) << "the start-up did not reach the game";
    // An early end would give a value here, whether it is a normal exit or a crash.
    EXPECT_FALSE(WaitForExit(game, 300ms).has_value()) << "the main loop keeps the program running";
    ASSERT_EQ(::kill(game, SIGTERM), 0);
    const std::optional<int> code = WaitForExit(game, 30s);
    ASSERT_TRUE(code.has_value()) << "no exit after the close request";
    EXPECT_EQ(*code, 0);
    const std::string log = LogText();
    EXPECT_EQ(CountOf(log, kCloseLine), 1u) << log;
    EXPECT_EQ(CountOf(log, kShutdownLine), 1u) << log;
}

TEST_F(GameProgramTest, OnlyTheDeveloperOptionTurnsCheatModeOn)
{
    constexpr const char* kDeveloperLine = "[GameMain] Developer mode: cheat mode is on for this run.";
    // The last case starts with the real option's text, so a check that compares only the
    // beginning would turn cheat mode on and fail here.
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
        // The log of the previous round has to go first. WaitForLog would otherwise find its text
        // at once, and the signal could reach the new program too early.
        fs::remove_all(mHome / "data", ignored);
        const pid_t game = Launch("dummy", {}, "Wispvale", c.mArguments);
        // Waits for more than the [GameMain] tag, because the developer line carries the same tag
        // and could end the wait by itself.
        ASSERT_TRUE(WaitForLog("[GameMain] The game's services", 30s)) << "the start-up did not reach the game";
        ASSERT_EQ(::kill(game, SIGTERM), 0);
        EXPECT_EQ(WaitForExit(game, 30s), std::optional<int>(0));
        // Counted after the exit, when the program can add nothing more to the log.
        EXPECT_EQ(CountOf(LogText(), kDeveloperLine), c.mDeveloperLines) << LogText();
    }
}

TEST_F(GameProgramTest, TheScreenSaverSaysItsOwnBehaviourIsNotBuiltAndRunsTheGame)
{
    // The saver is a program of its own, but it must reach the same start-up line and follow the
    // same close request as the game.
    const pid_t saver = Launch("dummy", {}, "WispvaleSaver");
    ASSERT_TRUE(WaitForLog("[GameMain]", 30s)) << "the saver did not reach the game";
    EXPECT_NE(LogText().find("[WispvaleSaver] Not built yet:"), std::string::npos);
    ASSERT_EQ(::kill(saver, SIGTERM), 0);
    const std::optional<int> code = WaitForExit(saver, 30s);
    ASSERT_TRUE(code.has_value()) << "no exit after the close request";
    EXPECT_EQ(*code, 0);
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
        // Without this the wait and the counts below would see the lines of the previous case.
        fs::remove_all(mHome / "data", ignored);
        const pid_t game = Launch("dummy");
        if (c.mBeforeTheWindow)
            ASSERT_TRUE(WaitUntilCatchingSigterm(game, 30s));
        else
            ASSERT_TRUE(WaitForLog("[GameMain]", 30s));
        // The signals go out without a pause. A standard signal that is already pending is not
        // queued again, so the program may see fewer of them than were sent.
        for (int i = 0; i < c.mSignals; ++i)
            ASSERT_EQ(::kill(game, SIGTERM), 0);
        const std::optional<int> code = WaitForExit(game, 30s);
        ASSERT_TRUE(code.has_value()) << "no exit after the close request";
        EXPECT_EQ(*code, 0) << "143 is the end by the signal's default action, without shutdown";
        const std::string log = LogText();
        // However many signals arrive, the shutdown may run only once.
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
    // Taken while the first instance runs, to be compared once the second has ended.
    const std::string logBefore = LogText();

    const pid_t second = Launch("dummy");
    const std::optional<int> code = WaitForExit(second, 20s);
    ASSERT_TRUE(code.has_value()) << "the second instance keeps running";
    // Finding another instance is a normal end, not an error.
    EXPECT_EQ(*code, 0);
    EXPECT_FALSE(WaitForExit(first, 300ms).has_value()) << "the first instance goes on";
    // Only the beginning is compared, because the first instance may have added lines in the
    // meantime.
    EXPECT_EQ(LogText().rfind(logBefore, 0), 0u) << "the second instance started no engine (it would recreate the log)";

    ASSERT_EQ(::kill(first, SIGTERM), 0);
    EXPECT_EQ(WaitForExit(first, 30s), std::optional<int>(0));
    // Once the first has ended, the next start runs.
    const pid_t third = Launch("dummy");
    // A refused start would end with code 0 well within this time. The third instance is left
    // running, and TearDown ends it.
    EXPECT_FALSE(WaitForExit(third, 3s).has_value()) << "the lock went with the first instance";
}

TEST_F(GameProgramTest, ALogThatCannotBeOpenedIsSaidOnceOnStandardError)
{
    // The data folder is a file: neither the user folder nor its log can be made.
    const fs::path blocker = mHome / "data";
    std::ofstream(blocker) << "not a folder";
    const pid_t game = Launch("dummy");
    // There is no log file to wait for in this test, so standard error of launch 0 shows how far
    // the program has come.
    ASSERT_TRUE(WaitFor([&] { return ReadFile(StderrPath(0)).find("[OpenLogFile]") != std::string::npos; }, 30s));
    ASSERT_EQ(::kill(game, SIGTERM), 0);
    // A log that cannot be opened does not stop the program: it still runs until the signal and
    // ends with 0.
    EXPECT_EQ(WaitForExit(game, 30s), std::optional<int>(0));
    const std::string errors = ReadFile(StderrPath(0));
    EXPECT_EQ(CountOf(errors, "[OpenLogFile]"), 1u) << errors;
    // The message must name the full path and the system's reason. The reason is ENOTDIR because a
    // regular file stands where the path needs a folder.
    EXPECT_NE(errors.find((blocker / WISP_PUBLISHER_NAME / "Wispvale" / "logfile.txt").string() + ": " + std::strerror(ENOTDIR)),
              std::string::npos)
        << errors;
}

TEST_F(GameProgramTest, AProgramThatCannotOpenItsWindowEndsWithANonZeroCode)
{
    // No signal is sent here, so the program has to end by itself. Code 1 also rules out a crash,
    // which WaitForExit would report as 128 or more.
    const pid_t game = Launch("no-such-video-driver");
    const std::optional<int> code = WaitForExit(game, 30s);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 1);
}

TEST_F(GameProgramTest, AContentScriptThatNeverReturnsIsStoppedAndTheCloseRequestEndsTheProgram)
{
    struct Case {
        const char* mName;
        // Becomes the whole text of mainloop.lua for one run.
        const char* mMainLoop;
        bool mErrorLogged; // the script's own failure is logged where it ends (not in a coroutine)
    };
    // The cases differ in where the loop runs and in what becomes of an error raised to stop it.
    // In the last one pcall catches such an error and the outer loop goes on, so a single
    // interruption would not be enough.
    const Case cases[] = {
        {"a loop in the main-loop script itself", "while true do end\n", true},
        {"a loop in the window script's coroutine", "return function() while true do end end\n", false},
        {"a loop that catches errors, in a coroutine it resumes",
         "local co = coroutine.create(function() while true do pcall(function() for i = 1, 100 do end end) end end)\n"
         "return function() coroutine.resume(co) end\n",
         false},
    };
    // One copy serves all the cases, with nothing replaced yet, as each round writes mainloop.lua
    // itself.
    UseOwnProgramFolder({});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        std::ofstream(mProgramFolder / "assets" / "scripts" / "base" / "mainloop.lua", std::ios::trunc) << c.mMainLoop;
        std::error_code ignored;
        fs::remove_all(mHome / "data", ignored);
        const pid_t game = Launch("dummy");
        ASSERT_TRUE(WaitForLog("[GameMain]", 30s));
        // The endless script keeps the process alive but must not crash it before the close
        // request.
        EXPECT_FALSE(WaitForExit(game, 300ms).has_value());
        ASSERT_EQ(::kill(game, SIGTERM), 0);
        // The grace time of the close request, then the shutdown of the sanitizer build.
        const std::optional<int> code = WaitForExit(game, 15s);
        ASSERT_TRUE(code.has_value()) << "the looping script kept the program from closing";
        EXPECT_EQ(*code, 0);
        const std::string log = LogText();
        // The watch reports itself once for a close, also when the script catches errors and has
        // to be interrupted repeatedly.
        EXPECT_EQ(CountOf(log, "[LuaCloseWatchStep]"), 1u) << log;
        if (c.mErrorLogged) {
            EXPECT_NE(log.find("interrupted: the program is closing"), std::string::npos) << log;
        }
        EXPECT_EQ(CountOf(log, kShutdownLine), 1u) << log;
    }
}

TEST_F(GameProgramTest, WithoutItsContentFolderTheProgramSaysWhereItLookedAndEndsWithOne)
{
    // The folder holds the program alone, without assets beside it.
    UseOwnProgramFolder({}, false);
    const pid_t game = Launch("dummy");
    const std::optional<int> code = WaitForExit(game, 30s);
    ASSERT_TRUE(code.has_value()) << "the program runs without its content";
    EXPECT_EQ(*code, 1);
    // The message must give the full path that was tried, and it is expected both on standard
    // error and in the log file, which still works in this test.
    const std::string said = (mProgramFolder / "assets").string() + " is missing";
    EXPECT_NE(ReadFile(StderrPath(0)).find(said), std::string::npos) << ReadFile(StderrPath(0));
    EXPECT_NE(LogText().find(said), std::string::npos) << LogText();
}

TEST_F(GameProgramTest, AUserFolderThatCannotBeMadeIsReportedAndTheInstanceLockStillHolds)
{
    // A file in the folders' path stops their creation, for root too.
    const fs::path blocker = mHome / "file";
    std::ofstream(blocker) << "not a folder";
    // Every user folder lies below a regular file and cannot be made. TMPDIR is not among them, so
    // a place for the lock remains, and both instances share it.
    const std::map<std::string, std::string> unwritable = {
        {"HOME", (blocker / "home").string()},
        {"XDG_DATA_HOME", (blocker / "data").string()},
        {"XDG_STATE_HOME", (blocker / "state").string()},
        {"XDG_CONFIG_HOME", (blocker / "config").string()},
    };
    const pid_t first = Launch("dummy", unwritable);
    // With no log file, WaitForLog would find nothing; the start-up line is expected on standard
    // error instead.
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
    // Takes away the last place as well, so that no folder is left for the lock.
    nowhere["TMPDIR"] = (blocker / "tmp").string();
    const pid_t unguarded = Launch("dummy", nowhere);
    // This is the third launch of the test, so its output is in stderr2.txt.
    EXPECT_TRUE(WaitFor([&] { return ReadFile(StderrPath(2)).find("[GameMain]") != std::string::npos; }, 30s));
    EXPECT_NE(ReadFile(StderrPath(2)).find("[TSingleInstance::Acquire] No single-instance lock"), std::string::npos)
        << ReadFile(StderrPath(2));
    ASSERT_EQ(::kill(unguarded, SIGTERM), 0);
    EXPECT_EQ(WaitForExit(unguarded, 30s), std::optional<int>(0));
}

} // namespace
