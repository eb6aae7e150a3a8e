// The log: lines waiting for the file, line ends, reopening, debugger output and threads.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core/foundation/tlog.h"
#include "platform/win32/win32_debugoutput.h"

using namespace LF50;
namespace fs = std::filesystem;

namespace {

// Drives the process-wide log through its public calls and compares the bytes of logfile.txt with
// the text handed to the debug output sink. Each test gets a folder of its own and starts with the
// log file closed and a sink that collects into mDebug. A test then opens the log, writes with
// LogLine and reads back through FileText. The open file, the sink and the write hook belong to
// the process and not to the fixture, so TearDown has to reset them before the next test.
class LogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test name keep two runs of the binary, or two tests, from sharing
        // one logfile.txt.
        mFolder = fs::temp_directory_path() / ("wisp_log_" + std::to_string(::getpid()) + "_" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(mFolder);
        CloseLogFile();
        // The sink captures this, so it must be replaced before the fixture is destroyed. Lines
        // can come from several threads, hence the lock around mDebug.
        SetDebugOutputSink([this](const char16_t* text) {
            std::lock_guard<std::mutex> guard(mDebugLock);
            mDebug.emplace_back(text);
        });
    }
    void TearDown() override
    {
        // The hook goes first because it may hold references to locals of a test that has already
        // returned. The file is closed before its folder is removed.
        SetLogWriteHookForTesting({});
        CloseLogFile();
        SetDebugOutputSink({});
        fs::remove_all(mFolder);
    }

    std::string FileText() const
    {
        // LogLine can return before its line is on disk, so the text is flushed before it is read.
        // Binary mode keeps the \r\n pairs as they are.
        FlushLogFile();
        std::ifstream in(mFolder / "logfile.txt", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    TString Folder() const { return TString(mFolder.string().c_str()); }

    fs::path mFolder;
    std::mutex mDebugLock;
    std::vector<std::u16string> mDebug;
};

} // namespace

TEST_F(LogTest, LinesBeforeTheFileOpensFollowTheNextLine)
{
    LogLine("first");
    LogLine("[TDx9View::Init] Unable to create Direct3D!");
    OpenLogFile(Folder());
    EXPECT_EQ(FileText(), ""); // waiting lines go with the next line, not at opening
    LogLine("");
    EXPECT_EQ(FileText(), "first\r\n[TDx9View::Init] Unable to create Direct3D!\r\n\r\n");
    LogLine("after");
    EXPECT_EQ(FileText(), "first\r\n[TDx9View::Init] Unable to create Direct3D!\r\n\r\nafter\r\n");
}

TEST_F(LogTest, ReopeningTruncatesAndDropsNothingLoggedLater)
{
    OpenLogFile(Folder());
    LogLine("old run");
    OpenLogFile(Folder());
    EXPECT_EQ(FileText(), "");
    LogLine("new run");
    EXPECT_EQ(FileText(), "new run\r\n");
}

TEST_F(LogTest, NonAsciiGoesToTheFileAsUtf8AndToTheDebuggerAsUtf16)
{
    OpenLogFile(Folder());
    LogLine("Caf\xC3\xA9 \xF0\x9F\x8E\xB2");
    EXPECT_EQ(FileText(), "Caf\xC3\xA9 \xF0\x9F\x8E\xB2\r\n");
    ASSERT_EQ(mDebug.size(), 1u);
    // The four UTF-8 bytes F0 9F 8E B2 are one character above U+FFFF, so the debugger text holds
    // it as the surrogate pair D83C DFB2.
    EXPECT_EQ(mDebug[0], u"Caf\u00e9 \U0001F3B2\r\n");
}

TEST_F(LogTest, WithoutAFileTheWaitingTextStaysBounded)
{
    const std::string chunk(1000, 'x');
    // Each line is 1002 bytes with its line end, so the loop logs about three times the limit and
    // the oldest lines have to go.
    for (size_t i = 0; i < 3 * kLogPendingLimit / chunk.size(); ++i)
        LogLine(TString(chunk.c_str()));
    LogLine("newest");
    OpenLogFile(Folder());
    LogLine("opened");
    const std::string text = FileText();
    // The extra 64 bytes leave room for the line written after opening, "opened\r\n", which takes
    // 8.
    EXPECT_LE(text.size(), kLogPendingLimit + 64);
    // The file has to begin with a whole 1000-byte line. A cut in mid-line would leave a shorter
    // run of x before the first \r\n.
    EXPECT_EQ(text.compare(0, chunk.size() + 2, chunk + "\r\n"), 0) << "cut at a line start";
    EXPECT_NE(text.find("newest\r\nopened\r\n"), std::string::npos);
}

TEST_F(LogTest, AFolderThatCannotBeOpenedKeepsLoggingToTheDebugger)
{
    OpenLogFile(Folder() + "/missing/deeper");
    LogLine("still here");
    ASSERT_FALSE(mDebug.empty());
    EXPECT_EQ(mDebug.back(), u"still here\r\n");
}

TEST_F(LogTest, ALogThatCannotBeOpenedIsSaidOnceOnStandardErrorWithThePathAndTheReason)
{
    // A folder that already has the name logfile.txt makes opening the file for writing fail with
    // EISDIR.
    fs::create_directories(mFolder / "taken" / "logfile.txt");
    std::ofstream(mFolder / "file") << "not a folder";
    fs::create_directories(mFolder / "locked");
    // The owner can list and enter this folder but create nothing in it. The case using it expects
    // EACCES, although its game folder is as absent as the one in the ENOENT case.
    fs::permissions(mFolder / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    struct Case {
        const char* mName;
        std::string mFolder;
        std::string mSaid;
    };
    std::vector<Case> cases = {
        {"a missing folder", (mFolder / "missing").string(),
         (mFolder / "missing" / "logfile.txt").string() + ": " + std::strerror(ENOENT)},
        {"a folder in the file's place", (mFolder / "taken").string(),
         (mFolder / "taken" / "logfile.txt").string() + ": " + std::strerror(EISDIR)},
        {"a file in the folder's path", (mFolder / "file" / "a" / "b").string(),
         (mFolder / "file" / "a" / "b" / "logfile.txt").string() + ": " + std::strerror(ENOTDIR)},
        {"no user folder", "", "No user folder"},
    };
    // Permission bits do not stop root.
    if (::geteuid() != 0)
        cases.push_back({"a missing folder below one that cannot be written", (mFolder / "locked" / "game").string(),
                         (mFolder / "locked" / "game" / "logfile.txt").string() + ": " + std::strerror(EACCES)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        ::testing::internal::CaptureStderr();
        OpenLogFile(c.mFolder.c_str());
        LogLine("still here");
        LogLine("and here");
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("[OpenLogFile]"), std::string::npos) << said;
        // The first and the last match are at the same position only when the tag occurs once; its
        // absence is ruled out by the check before.
        EXPECT_EQ(said.find("[OpenLogFile]"), said.rfind("[OpenLogFile]")) << "once, not per line: " << said;
        EXPECT_NE(said.find(c.mSaid), std::string::npos) << said;
        EXPECT_NE(said.find("the log goes to standard error"), std::string::npos) << said;
        ASSERT_FALSE(mDebug.empty());
        EXPECT_EQ(mDebug.back(), u"and here\r\n");
    }
    ::testing::internal::CaptureStderr();
    // After the failures a usable folder must open again without a word on standard error.
    OpenLogFile(Folder());
    LogLine("opened");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    // A search and not an exact comparison, so lines still waiting from the failed cases may
    // precede this one.
    EXPECT_NE(FileText().find("opened\r\n"), std::string::npos);
}

using LogThreadTest = LogTest;

TEST_F(LogThreadTest, ConcurrentLinesNeverInterleave)
{
    OpenLogFile(Folder());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i)
                LogLine(TString::Format("thread %d line %d", t, i));
        });
    }
    for (auto& th : threads)
        th.join();
    std::istringstream lines(FileText());
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        ASSERT_FALSE(line.empty());
        // getline splits at \n and leaves the \r, so a line without it was broken by another
        // thread.
        EXPECT_EQ(line.back(), '\r');
        int t = -1, i = -1;
        EXPECT_EQ(std::sscanf(line.c_str(), "thread %d line %d", &t, &i), 2) << line;
        ++count;
    }
    EXPECT_EQ(count, 800);
}

TEST_F(LogThreadTest, ALineIsLoggedWhileTheDiskHoldsTheFilesWrite)
{
    OpenLogFile(Folder());
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    bool first = true;
    SetLogWriteHookForTesting([&entered, &first, released] {
        // Later writes pass straight through. A second set_value on the same promise would throw.
        if (!first)
            return;
        first = false;
        entered.set_value();
        released.wait();
    });
    std::thread holder([] { LogLine("held by the disk"); });
    // Once this is ready the first line's write is known to be in progress, so the second line
    // really meets a held file.
    ASSERT_EQ(entered.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);

    // The write of the first line is held; a frame's line must not wait for it.
    std::future<void> frame = std::async(std::launch::async, [] { LogLine("logged during a frame"); });
    // The result is only stored here and checked after the release, so that a failure still lets
    // both threads finish.
    const bool returned = frame.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    release.set_value();
    holder.join();
    frame.wait();
    EXPECT_TRUE(returned) << "LogLine waited for the file's write";
    // The held line was logged first and stays first in the file.
    EXPECT_EQ(FileText(), "held by the disk\r\nlogged during a frame\r\n");
    EXPECT_EQ(mDebug.size(), 2u);
}
