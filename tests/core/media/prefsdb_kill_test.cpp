// A writer killed at random points never corrupts the preferences file nor loses a counter it
// reported after a commit it waited for; the commits handed to the store's writer without a wait
// between them reach the file whole and in order, or not at all. The writer is its own program
// (started with exec), so the kill hits a process that holds the database the way the game does.
#include "tests/support/prefssupport.h"

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/media/tprefsdb.h"

using namespace LF50;
using namespace WispTest;

namespace {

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
            TWriterProcess writer(WISP_PREFS_WRITER, mTree.Path("user"));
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
        // Reports come after every third commit, which waits; the two before it do not.
        EXPECT_TRUE(stored >= last && stored <= last + 3) << "stored " << stored << ", last reported " << last;
        for (int counter : reported) {
            ASSERT_EQ(prefs.GetInt(TString::Format("c%d", counter), -1, counter % 3), counter);
        }
        for (int counter = last + 1; counter <= last + 4; ++counter) {
            EXPECT_EQ(prefs.GetInt(TString::Format("c%d", counter), -1, counter % 3), counter <= stored ? counter : -1)
                << "not in the order handed";
        }
        std::vector<char> blob(5000);
        EXPECT_EQ(prefs.GetBytes(TString::Format("blob%d", last % 5), blob.data(), 5000, last % 3), 0);
        EXPECT_EQ(blob.front(), static_cast<char>(last));
        EXPECT_EQ(blob.back(), static_cast<char>(last));
    }
}

} // namespace
