// The metrics store on a hand-moved engine clock: stopwatches, field quoting, the play-time
// file, the paths that stay in the user folder and the "ComputerSpecs" rows.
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
#include "core/foundation/tsettings.h"
#include "core/media/tmetricsstore.h"

using namespace LF50;
using namespace WispTest;

namespace {

// The marker text lets a test tell a missing file from an empty one.
std::string FileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return "<none>";
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// Settings outlive a single store, so TearDown clears the specs text. Otherwise a store in a later
// test would add specs rows when it is destroyed.
class MetricsStoreTest : public ::testing::Test {
protected:
    void SetUp() override { SetFileFolders(mTree.Root().string().c_str(), "", "", "", ""); }
    void TearDown() override
    {
        ResetFileLayer();
        SetConfigValue(SettingKeys::kSpecs, "");
    }

    TManualClock mClock{1000};
    TTempTree mTree;
};

// The clock moves first and the value is set afterwards, so the advance is the time since the
// previous step.
struct TTimerStep {
    int32_t mAdvanceMs;
    const char* mValue;
};

// After the last step the clock moves once more before the stopwatch is read, which shows whether
// it was left running or stopped.
struct TTimerCase {
    const char* mName;
    std::vector<TTimerStep> mSteps;
    int32_t mAdvanceAfterMs;
    int32_t mExpectedMs;
};

TEST_F(MetricsStoreTest, EveryKeyIsAStopwatchRunningWhileItsValueIsNotZero)
{
    // In the first case the watch runs from the 5 to the 0, 2000 + 2000 = 4000 ms, and the last
    // 5000 do not count. In the second, 1000 ms before the stop and 500 after the new start give
    // 1500, without the 3000 ms pause.
    const TTimerCase cases[] = {
        {"5, 7, 0 two seconds apart: the 7 does not restart it", {{0, "5"}, {2000, "7"}, {2000, "0"}}, 5000, 4000},
        {"stopped and started again keeps its time", {{0, "1"}, {1000, "0"}, {3000, "1"}}, 500, 1500},
        {"restart while running starts again at 0", {{0, "1"}, {3000, "restart"}}, 1000, 1000},
        {"any text starting restart, also while stopped", {{0, "1"}, {3000, "0"}, {1000, "restarted"}}, 250, 250},
        {"0 on a stopped watch changes nothing", {{0, "0"}, {2000, "0"}}, 1000, 0},
    };
    for (const TTimerCase& test : cases) {
        // A new store for each case, since all of them use the same key and would otherwise carry
        // time over.
        TMetricsStore store;
        for (const TTimerStep& step : test.mSteps) {
            mClock.Advance(step.mAdvanceMs);
            store.SetValue("key", step.mValue);
        }
        mClock.Advance(test.mAdvanceAfterMs);
        EXPECT_EQ(store.GetTimerMs("key"), test.mExpectedMs) << test.mName;
    }
}

TEST_F(MetricsStoreTest, ElapsedTimeKeysSetAStoppedStopwatchNamedAfterTheSeparator)
{
    TMetricsStore store;
    store.SetValue("elapsed-time(level)", "90000");
    // The time set by the key must not grow while the clock moves, which shows that the stopwatch
    // is stopped.
    mClock.Advance(5000);
    EXPECT_EQ(store.GetTimerMs("level)"), 90000) << "the name keeps the closing bracket";
    EXPECT_EQ(store.GetTimerMs("level"), 0);
    // The text is padded with spaces on the left to 12 characters. The name begins after the 12
    // characters of elapsed-time and one separator, and the tests use a bracket, an underscore and
    // a colon there.
    EXPECT_EQ(std::string(store.GetElapsedText("elapsed-time(level)").CStr()), "       90000");
    EXPECT_EQ(std::string(store.GetElapsedText("elapsed-time_never").CStr()), "           0");
    store.SetValue("run", "1");
    mClock.Advance(1234);
    EXPECT_EQ(std::string(store.GetElapsedText("elapsed-time:run").CStr()), "        1234") << "running: up to now";
}

TEST_F(MetricsStoreTest, FieldsAreQuotedUnlessTheyStartWithADigitAndHoldNoComma)
{
    // A minus sign is not a digit, so -3 is quoted. Inner quotes are doubled even in a field that
    // stays bare: 1"2 becomes 1""2.
    const struct {
        const char* mValue;
        const char* mField;
    } cases[] = {
        {"12", "12"},     {"2.5", "2.5"},     {"a,b", "\"a,b\""}, {"abc", "\"abc\""},
        {"", "\"\""},     {"1\"2", "1\"\"2"}, {"1,5", "\"1,5\""}, {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"-3", "\"-3\""},
    };
    for (const auto& test : cases)
        EXPECT_EQ(std::string(QuoteMetricsField(test.mValue).CStr()), test.mField) << test.mValue;
}

TEST_F(MetricsStoreTest, RowsCarryTheDateTheTimeAndTheTotalPlaySecondsFromTheTimeFile)
{
    // One hour from the file plus 2500 ms is 3602500 ms, written as 3602: the fraction is cut off.
    mTree.Write("data/time.dat", Int32Bytes(3600000));
    TMetricsStore store;
    ASSERT_TRUE(store.SetDataDir("data"));
    store.ReadTimeFile();
    mClock.Advance(2500);
    store.AppendLine("Row", {"12", "a,b", ""});
    store.AppendLine("Name \"as is\"", {});
    const std::string text = FileBytes(mTree.Path("data/metrics.txt"));
    // The match covers the whole file, so a header line or an extra row would fail it. The row
    // name is written without quoting, unlike the fields.
    const std::regex rows("Row,\\d\\d\\.\\d\\d\\.\\d{4},\\d\\d:\\d\\d:\\d\\d,3602,12,\"a,b\",\"\"\r\n"
                          "Name \"as is\",\\d\\d\\.\\d\\d\\.\\d{4},\\d\\d:\\d\\d:\\d\\d,3602\r\n");
    EXPECT_TRUE(std::regex_match(text, rows)) << text;
}

TEST_F(MetricsStoreTest, RowsWithoutAPathAreDroppedAndTheTimeFileIsLeftAlone)
{
    {
        // The inner scope destroys the store before the folder is checked, so anything its
        // destructor wrote would be noticed.
        TMetricsStore store;
        store.AppendLine("Row", {"1"});
        store.ReadTimeFile();
        store.WriteTimeFile();
        EXPECT_EQ(store.GetPreviousTotalMs(), 0);
    }
    EXPECT_TRUE(std::filesystem::is_empty(mTree.Root()));
}

TEST_F(MetricsStoreTest, PathsStayInsideTheUserFolder)
{
    const std::string user = mTree.Root().string();
    // A null entry means the setter is not called, while an empty folder is passed on and refused.
    // A leading slash is accepted for the output file and taken below the user folder, but as a
    // data folder /tmp is an absolute path outside it. An output file alone gives no time path.
    const struct {
        const char* mDir;
        const char* mOutput;
        std::string mMetricsPath; // empty: refused, no path
        std::string mTimePath;
    } cases[] = {
        {"data", nullptr, user + "/data/metrics.txt", user + "/data/time.dat"},
        {"data/", "out.csv", user + "/data/out.csv", user + "/data/time.dat"},
        {nullptr, "out.csv", user + "/out.csv", ""},
        {nullptr, "/sub/out.csv", user + "/sub/out.csv", ""},
        {".", nullptr, user + "/metrics.txt", user + "/time.dat"},
        {"../elsewhere", nullptr, "", ""},
        {"data/../../elsewhere", nullptr, "", ""},
        {"/tmp", nullptr, "", ""},
        {"", nullptr, "", ""},
        {nullptr, "../out.csv", "", ""},
    };
    for (const auto& test : cases) {
        TLogCapture log;
        TMetricsStore store;
        const std::string dir = test.mDir != nullptr ? test.mDir : "";
        if (test.mDir != nullptr) {
            // The expected return value follows from the path column: an accepted folder has a
            // time path, a refused one leaves it empty.
            EXPECT_EQ(store.SetDataDir(test.mDir), !test.mTimePath.empty()) << dir;
        }
        if (test.mOutput != nullptr) {
            EXPECT_EQ(store.SetOutputFile(test.mOutput), !test.mMetricsPath.empty()) << test.mOutput;
        }
        EXPECT_EQ(std::string(store.GetMetricsPath().CStr()), test.mMetricsPath) << dir;
        EXPECT_EQ(std::string(store.GetTimePath().CStr()), test.mTimePath) << dir;
        EXPECT_EQ(log.Contains("Refused"), test.mMetricsPath.empty()) << dir;
    }

    TMetricsStore inside;
    EXPECT_TRUE(inside.SetDataDir((user + "/abs").c_str())) << "absolute inside the user folder";
    EXPECT_EQ(std::string(inside.GetTimePath().CStr()), user + "/abs/time.dat");
    // Accepting a data folder also stores its full path in this setting.
    EXPECT_EQ(GetConfigValue(SettingKeys::kCollectSpecs, "").CStr(), user + "/abs");
}

TEST_F(MetricsStoreTest, TheTimeFileHoldsTheTotalAsFourLittleEndianBytesWrittenWhole)
{
    mTree.Write("time.dat", Int32Bytes(60000));
    TMetricsStore store;
    ASSERT_TRUE(store.SetDataDir("."));
    store.ReadTimeFile();
    EXPECT_EQ(store.GetPreviousTotalMs(), 60000);
    // The total is the time from the file plus the time on the clock since, 60000 + 70000 = 130000
    // ms.
    mClock.Advance(70000);
    EXPECT_EQ(store.GetTotalMs(), 130000);
    store.WriteTimeFile();
    EXPECT_EQ(FileBytes(mTree.Path("time.dat")), Int32Bytes(130000));
    EXPECT_FALSE(std::filesystem::exists(mTree.Path("time.dat.tmp")));

    // Two bytes are too few for the four-byte number. The earlier total stays at 60000 and not
    // 130000, because writing the file does not change it either.
    mTree.Write("time.dat", "ab");
    store.ReadTimeFile();
    EXPECT_EQ(store.GetPreviousTotalMs(), 60000) << "a short file changes nothing";
}

TEST_F(MetricsStoreTest, TheSpecsSettingBecomesTwoRowsWhenTheStoreGoes)
{
    const struct {
        const char* mSpecs;
        // Each child of the root gives one column, its name in the first row and its text in the
        // second. An element that is empty or holds only further elements gives an empty field,
        // and text that cannot be parsed gives no rows.
        std::string mExpected; // the rows without their time stamps
    } cases[] = {
        {"<specs><cpu>x86</cpu><ram>4096</ram><gpu/><os><name>x</name></os></specs>",
         "ComputerSpecFields,\"cpu\",\"ram\",\"gpu\",\"os\"\nComputerSpecs,\"x86\",4096,\"\",\"\"\n"},
        {"<specs/>", "ComputerSpecFields\nComputerSpecs\n"},
        {"not xml <", ""},
        {"", ""},
    };
    for (const auto& test : cases) {
        // Rows are appended, so those of the previous case have to go first.
        std::filesystem::remove(mTree.Path("metrics.txt"));
        SetConfigValue(SettingKeys::kSpecs, test.mSpecs);
        {
            // The store must be destroyed before the file is read, since the rows are written at
            // that moment.
            TMetricsStore store;
            ASSERT_TRUE(store.SetDataDir("."));
        }
        EXPECT_EQ(GetConfigValue(SettingKeys::kGetSpecs, "").CStr(), mTree.Root().string());
        const std::string text = FileBytes(mTree.Path("metrics.txt"));
        // The comma or carriage return after the stamps is put back by $1, so rows without fields
        // keep their line end. A missing file counts as empty text.
        const std::string stripped =
            std::regex_replace(text == "<none>" ? std::string() : text,
                               std::regex(",\\d\\d\\.\\d\\d\\.\\d{4},\\d\\d:\\d\\d:\\d\\d,\\d+(,|\r)"), "$1");
        EXPECT_EQ(std::regex_replace(stripped, std::regex("\r\n"), "\n"), test.mExpected) << test.mSpecs;
    }
}

} // namespace
