// The play-metrics handler inside the game state, on a hand-moved engine clock: the game's
// start-of-run description end to end, earlier play time, swallowed keys and refused paths.
#include "tests/support/clocksupport.h"
#include "tests/support/filesupport.h"
#include "tests/support/logsupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/foundation/tpath.h"
#include "core/media/tgamestate.h"
#include "core/media/tglimmerloghandler.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Game-state clock steps are in milliseconds, so 15 * kMinute is 900000 ms, which the rows show as
// 900 seconds.
constexpr int32_t kMinute = 60000;

// The game state is one shared object, so each test adds a fresh handler in SetUp and tears the
// state down again. TearDown runs before the members are destroyed, so rows written at shutdown
// still find the temporary folder.
class MetricsHandlerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetFileFolders(mTree.Root().string().c_str(), "", "", "", "");
        TGameState::SetPlatformExists(true);
        TGameState::Get()->AddHandler(std::make_unique<TGlimmerlogHandler>());
    }
    void TearDown() override
    {
        // Tests that check shutdown rows have already called this themselves, so it has to accept
        // a second call. It comes before ResetFileLayer so that late rows still resolve against
        // the temporary user folder.
        TGameState::Teardown();
        ResetFileLayer();
    }

    void Set(const char* key, const char* value) { TGameState::Get()->SetState(key, value); }
    void Run(const std::vector<std::pair<const char*, const char*>>& pairs)
    {
        // The pairs are a list and not a map because order and repeated keys both matter to the
        // handler.
        for (const auto& [key, value] : pairs)
            Set(key, value);
    }
    // The rows of the metrics file with their three time-stamp columns cut out.
    std::vector<std::string> Rows(const std::string& relative = "metrics.txt") const
    {
        // A file that was never written gives no rows and no error, which is what the tests for an
        // empty result rely on.
        std::ifstream file(mTree.Path(relative), std::ios::binary);
        std::ostringstream bytes;
        bytes << file.rdbuf();
        std::vector<std::string> rows;
        // The lazy first group ends at the date, and the second keeps its leading comma, so
        // A,date,time,0,1 becomes A,1. A row without the three stamps is left out and shows up as
        // a missing entry.
        const std::regex row("([^\r]*?),\\d\\d\\.\\d\\d\\.\\d{4},\\d\\d:\\d\\d:\\d\\d,\\d+([^\r]*)\r\n");
        const std::string text = bytes.str();
        for (std::sregex_iterator it(text.begin(), text.end(), row), end; it != end; ++it)
            rows.push_back((*it)[1].str() + (*it)[2].str());
        return rows;
    }

    TManualClock mClock{500};
    TTempTree mTree;
};

// The game's own description at the start of a run.
const std::vector<std::pair<const char*, const char*>> kStartOfRun = {
    {"userdatadir", "."},
    {"SessionTime", "1"},
    {"begin-session", "SessionData"},
    {"add-value", "1.2"},
    {"add-timer", "SessionTime"},
    {"add-state", "LastGameHiScore"},
    {"add-state", "HighestSwarmLevel"},
    {"end-session", "SessionData"},
    {"begin-elapsed(15)", "Progress-15"},
    {"add-state", "PlayedSimpleGame"},
    {"end-elapsed(15)", "Progress-15"},
    {"begin-elapsed(30)", "Progress-30"},
    {"add-state", "PlayedSimpleGame"},
    {"end-elapsed(30)", "Progress-30"},
};

TEST_F(MetricsHandlerTest, TheStartOfRunDescriptionWritesStatusAtOnceProgressOnTimeAndTheSessionAtTheEnd)
{
    Run(kStartOfRun);
    // These values arrive after the session and progress blocks were closed, yet they appear in
    // those rows: add-state there keeps the key and looks its value up when the row is written.
    Run({{"LastGameHiScore", "500"},
         {"PlayedSimpleGame", "1"},
         {"begin-status", "SimpleGameComplete"},
         {"add-state", "LastGameHiScore"},
         {"end-status", ""}});
    EXPECT_EQ(Rows(), (std::vector<std::string>{"SimpleGameComplete,500"}));

    // One millisecond short of the mark. A query follows each clock step so that the handler gets
    // called and can write what is due.
    mClock.Advance(15 * kMinute - 1);
    EXPECT_FALSE(TGameState::Get()->QueryJumpToMenu());
    EXPECT_EQ(Rows().size(), 1u) << "not yet 15 minutes";
    mClock.Advance(1);
    EXPECT_FALSE(TGameState::Get()->QueryRestartMode());
    EXPECT_EQ(Rows(), (std::vector<std::string>{"SimpleGameComplete,500", "Progress-15,1"}));

    TGameState::Teardown();
    // In the session row 1.2 is the fixed value, 900 the seconds SessionTime ran since it was set
    // to 1, 500 the score, and the empty field HighestSwarmLevel, which was never set. Progress-30
    // is absent because only 15 minutes passed.
    EXPECT_EQ(Rows(),
              (std::vector<std::string>{"SimpleGameComplete,500", "Progress-15,1", "SessionData,1.2,900,500,\"\""}));
    std::ifstream time(mTree.Path("time.dat"), std::ios::binary);
    std::string bytes(4, '\0');
    time.read(bytes.data(), 4);
    EXPECT_EQ(bytes, Int32Bytes(15 * kMinute));
}

TEST_F(MetricsHandlerTest, EarlierPlayTimeSkipsThePassedMinutesAndWritesTheNextOnesOnTime)
{
    // With 20 minutes already played, the 15-minute row is never made up for, and the 30-minute
    // row falls due after 10 more minutes.
    mTree.Write("time.dat", Int32Bytes(20 * kMinute));
    Run(kStartOfRun);
    Set("PlayedSimpleGame", "3");
    mClock.Advance(10 * kMinute - 1);
    TGameState::Get()->GetState("anything");
    EXPECT_TRUE(Rows().empty());
    mClock.Advance(1);
    TGameState::Get()->GetState("anything");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Progress-30,3"}));
}

TEST_F(MetricsHandlerTest, KeysInsideABlockAreSwallowedAndBlocksDoNotNest)
{
    // Inside A, the second begin-status and the score of 5 are dropped, so A reports the earlier
    // 1. Block C is closed by end-whatever, so the 7 after it is stored again.
    Run({{"outputfile", "metrics.txt"},
         {"score", "1"},
         {"begin-status", "A"},
         {"begin-status", "B"},
         {"score", "5"},
         {"add-state", "score"},
         {"end-status", ""},
         {"begin-status", "C"},
         {"add-value", "x"},
         {"end-whatever", ""},
         {"score", "7"},
         {"end-level", "3"},
         {"begin-status", "D"},
         {"add-state", "score"},
         {"add-state", "end-level"},
         {"end-status", ""}});
    EXPECT_EQ(Rows(), (std::vector<std::string>{"A,1", "C,\"x\"", "D,7,3"}))
        << "an end key while idle is an ordinary key";
}

TEST_F(MetricsHandlerTest, SessionAndElapsedBlocksAreReopenedByName)
{
    // The two session parts join into one row. The elapsed blocks share the same minutes, so their
    // values join too, under the later name.
    Run({{"outputfile", "m.txt"},
         {"begin-session", "S"},
         {"add-value", "1"},
         {"end-session", ""},
         {"begin-session", "S"},
         {"add-value", "2"},
         {"end-session", ""},
         {"begin-elapsed(1)", "first"},
         {"add-value", "a"},
         {"end-elapsed", ""},
         {"begin-elapsed(1)", "second"},
         {"add-value", "b"},
         {"end-elapsed", ""}});
    mClock.Advance(kMinute);
    TGameState::Teardown();
    EXPECT_EQ(Rows("m.txt"), (std::vector<std::string>{"S,1,2", "second,\"a\",\"b\""}))
        << "session rows at shutdown, due elapsed rows when the handler goes";
}

TEST_F(MetricsHandlerTest, AnElapsedBlockWithoutMinutesWritesAnErrorRowAndIsSkipped)
{
    // The bad block still opens and swallows its keys up to the end key, so score stays unset and
    // the row After has an empty field.
    Run({{"userdatadir", "."},
         {"begin-elapsed", "Broken"},
         {"add-value", "1"},
         {"score", "9"},
         {"end-elapsed", ""},
         {"begin-status", "After"},
         {"add-state", "score"},
         {"end-status", ""}});
    mClock.Advance(60 * kMinute);
    TGameState::Teardown();
    EXPECT_EQ(
        Rows(),
        (std::vector<std::string>{"TGlimmerlogHandlerError,\"Incorrect time value in: begin-elapsed\"", "After,\"\""}));
}

TEST_F(MetricsHandlerTest, ElapsedTimeKeysReadBackAsMillisecondCounts)
{
    Set("elapsed-time(level)", "90000");
    EXPECT_EQ(std::string(TGameState::Get()->GetState("elapsed-time(level)").CStr()), "       90000")
        << "the stored text is replaced by the stopwatch";
    // This starts a different stopwatch from the one above, whose name kept its closing bracket,
    // so the count is 2000 and not 92000.
    Set("level", "1");
    mClock.Advance(2000);
    EXPECT_EQ(std::string(TGameState::Get()->GetState("elapsed-time:level").CStr()), "        2000");
}

TEST_F(MetricsHandlerTest, RefusedPathsAreLoggedAndWriteNothing)
{
    mTree.MakeFolder("user");
    // The user folder moves one level down, so the temporary root now lies outside it and a stray
    // file there would be found by the listing below.
    SetFileFolders(mTree.Path("user").c_str(), "", "", "", "");
    TLogCapture log;
    Run({{"userdatadir", "../"},
         {"userdatadir", mTree.Root().string().c_str()},
         {"outputfile", "../metrics.txt"},
         {"begin-elapsed(1)", "E"},
         {"add-value", "1"},
         {"end-elapsed", ""},
         {"begin-status", "S"},
         {"add-value", "1"},
         {"end-status", ""}});
    // Well past the one-minute mark, so the elapsed row is due and only the lack of a path keeps
    // it from being written.
    mClock.Advance(2 * kMinute);
    TGameState::Teardown();
    EXPECT_EQ(log.Matching("Refused").size(), 3u);
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(mTree.Root()))
        files.push_back(entry.path().filename().string());
    EXPECT_EQ(files, (std::vector<std::string>{"user"}));
}

} // namespace
