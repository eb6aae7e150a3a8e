// A writer killed at random points never corrupts the preferences file nor loses a counter it
// reported after a commit. The writer is its own program (started with exec), so the kill
// hits a process that holds the database the way the game does.
#include "tests/support/prefssupport.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/media/tprefsdb.h"

using namespace LF50;
using namespace WispTest;

namespace {

// The writer process with its standard output on a pipe.
class TWriter {
public:
    explicit TWriter(const std::string& userFolder)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addclose(&actions, fds[1]);
        std::string program = WISP_PREFS_WRITER;
        std::string folder = userFolder;
        char* argv[] = {program.data(), folder.data(), nullptr};
        if (posix_spawn(&mPid, program.c_str(), &actions, nullptr, argv, environ) != 0)
            mPid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        mPipe = fds[0];
    }
    ~TWriter()
    {
        Kill();
        if (mPipe >= 0)
            ::close(mPipe);
    }
    TWriter(const TWriter&) = delete;
    TWriter& operator=(const TWriter&) = delete;

    bool Started() const { return mPid > 0 && mPipe >= 0; }
    // Reads reported counters until there are count of them; false when the writer stops or is
    // silent for too long.
    bool WaitForReports(size_t count)
    {
        while (mReports.size() < count) {
            pollfd ready{mPipe, POLLIN, 0};
            if (::poll(&ready, 1, 30000) <= 0 || !ReadSome())
                return false;
        }
        return true;
    }
    void Kill()
    {
        if (mPid <= 0)
            return;
        ::kill(mPid, SIGKILL);
        int status = 0;
        ::waitpid(mPid, &status, 0);
        mPid = -1;
        // What it reported before it died was committed too.
        while (ReadSome()) {
        }
    }
    const std::vector<int>& Reports() const { return mReports; }

private:
    bool ReadSome()
    {
        char buffer[4096];
        const ssize_t got = ::read(mPipe, buffer, sizeof buffer);
        if (got <= 0)
            return false;
        mPending.append(buffer, static_cast<size_t>(got));
        for (size_t end; (end = mPending.find('\n')) != std::string::npos; mPending.erase(0, end + 1))
            mReports.push_back(std::stoi(mPending.substr(0, end)));
        return true;
    }

    pid_t mPid = -1;
    int mPipe = -1;
    std::string mPending;
    std::vector<int> mReports;
};

class PrefsDBKillTest : public TPrefsTest { };

TEST_F(PrefsDBKillTest, EveryReportedCounterSurvivesAKillAtARandomPoint)
{
    const unsigned seed = std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::vector<int> reported;
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        {
            TWriter writer(mTree.Path("user"));
            ASSERT_TRUE(writer.Started());
            ASSERT_TRUE(writer.WaitForReports(std::uniform_int_distribution<size_t>(1, 40)(random)));
            std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(random)));
            writer.Kill();
            reported.insert(reported.end(), writer.Reports().begin(), writer.Reports().end());
        }
        EXPECT_EQ(Query("PRAGMA integrity_check"), "ok");
        Restart();
        TPrefsDB prefs;
        const int last = reported.back();
        const int stored = prefs.GetInt("counter", -1, TPrefsDB::kGlobals);
        EXPECT_TRUE(stored == last || stored == last + 1) << "stored " << stored << ", last reported " << last;
        for (int counter : reported) {
            ASSERT_EQ(prefs.GetInt(TString::Format("c%d", counter), -1, counter % 3), counter);
        }
        std::vector<char> blob(5000);
        EXPECT_EQ(prefs.GetBytes(TString::Format("blob%d", last % 5), blob.data(), 5000, last % 3), 0);
        EXPECT_EQ(blob.front(), static_cast<char>(last));
        EXPECT_EQ(blob.back(), static_cast<char>(last));
    }
}

} // namespace
