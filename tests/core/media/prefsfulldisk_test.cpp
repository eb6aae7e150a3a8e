// The preferences database on a disk that refuses writes from the start, or fills and is freed:
// what the file holds is shown, changes wait in memory, and they land as soon as the disk takes
// them, within the run. Each case runs on a small real file system where the tests may mount one,
// and on the file-system shim that answers "full".
#include "tests/support/logsupport.h"
#include "tests/support/prefssupport.h"

#include <sqlite3.h>

#include <filesystem>
#include <optional>
#include <string>

#include "core/media/tprefsdb.h"
#include "core/media/tprefswriter.h"

using namespace LF50;
using namespace WispTest;

namespace {


std::string PrefsText(const TString& text)
{
    return text.CStr();
}

enum class TDisk { kSmallFileSystem, kShim };

// A disk that fills and is freed: a small file system over the user folder, or the shim.
class PrefsFullDiskStartTest : public TPrefsTest, public ::testing::WithParamInterface<TDisk> {
protected:
    void SetUp() override
    {
        TPrefsTest::SetUp();
        if (GetParam() == TDisk::kShim) {
            mShim.emplace();
            return;
        }
        mSmall.emplace(mTree.Path("user"), 512);
        if (!mSmall->Mounted())
            GTEST_SKIP() << "no right to mount a small file system here";
    }
    void TearDown() override
    {
        mShim.reset();
        mSmall.reset();
        TPrefsTest::TearDown();
    }

    void Fill()
    {
        if (mShim)
            mShim->SetDiskFull(true);
        else
            mSmall->Fill();
    }
    void Free()
    {
        if (mShim)
            mShim->SetDiskFull(false);
        else
            mSmall->Free();
    }

    std::optional<TFaultVfs> mShim;
    std::optional<TSmallDisk> mSmall;
};

// A player saved; the disk full at the next start: she and her progress are shown, one line says
// saving waits, her saves are refused while it is full and land once it has room, in the same run.
TEST_P(PrefsFullDiskStartTest, ASavedPlayerIsShownOnAFullStartAndHerSavesLandOnceThereIsRoom)
{
    {
        TPrefsDB prefs;
        prefs.SetString("name", "Ada", 0, false);
        prefs.SetString("progress", "square", 0, false);
        prefs.SetString("title", "Wisp", TPrefsDB::kGlobals, false);
        prefs.SetCurrentUser(0);
        ASSERT_TRUE(prefs.Commit());
    }
    Restart();
    Fill();
    TLogCapture log;
    {
        TPrefsDB prefs;
        EXPECT_EQ(log.Matching("cannot be written now").size(), 1u);
        EXPECT_TRUE(prefs.KeepsChanges()) << "its changes are kept once the disk has room";
        ASSERT_EQ(prefs.GetUserCount(), 1);
        EXPECT_EQ(prefs.GetCurrentUser(), 0);
        EXPECT_EQ(PrefsText(prefs.GetString("name", "-", 0)), "Ada");
        EXPECT_EQ(PrefsText(prefs.GetString("progress", "-", 0)), "square");
        EXPECT_EQ(PrefsText(prefs.GetString("title", "-", TPrefsDB::kGlobals)), "Wisp");
        prefs.SetString("progress", "well", 0, false);
        EXPECT_FALSE(prefs.CommitInBackground());
        EXPECT_FALSE(prefs.Commit());
        EXPECT_EQ(PrefsText(prefs.GetString("progress", "-", 0)), "well") << "the refused save is still read";
        Free();
        EXPECT_TRUE(prefs.Commit()) << "the disk has room again";
        EXPECT_EQ(log.Matching("takes changes again").size(), 1u);
        EXPECT_EQ(Query("SELECT count(*) FROM users"), "1");
        prefs.SetString("progress", "cellar", 0, false);
        EXPECT_TRUE(prefs.CommitInBackground());
    }
    EXPECT_TRUE(log.Matching("[TPrefsStorage::Close]").empty());
    Restart();
    TPrefsDB prefs;
    ASSERT_EQ(prefs.GetUserCount(), 1);
    EXPECT_EQ(PrefsText(prefs.GetString("name", "-", 0)), "Ada");
    EXPECT_EQ(PrefsText(prefs.GetString("progress", "-", 0)), "cellar");
}

// The first start of all on a full disk: nothing to show, but the run's player and progress are
// kept once the disk has room, and the next start shows them.
TEST_P(PrefsFullDiskStartTest, AFirstStartOnAFullDiskKeepsTheRunOnceThereIsRoom)
{
    Fill();
    TLogCapture log;
    {
        TPrefsDB prefs;
        EXPECT_EQ(log.Matching("cannot be written now").size(), 1u);
        EXPECT_EQ(prefs.GetUserCount(), 0);
        prefs.SetString("name", "Ada", 0, false);
        prefs.SetCurrentUser(0);
        EXPECT_FALSE(prefs.Commit());
        EXPECT_EQ(PrefsText(prefs.GetString("name", "-", 0)), "Ada");
        Free();
        prefs.SetString("progress", "lantern", 0, false);
        EXPECT_TRUE(prefs.Commit());
    }
    EXPECT_TRUE(log.Matching("[TPrefsStorage::Close]").empty());
    Restart();
    TPrefsDB prefs;
    ASSERT_EQ(prefs.GetUserCount(), 1);
    EXPECT_EQ(prefs.GetCurrentUser(), 0);
    EXPECT_EQ(PrefsText(prefs.GetString("name", "-", 0)), "Ada");
    EXPECT_EQ(PrefsText(prefs.GetString("progress", "-", 0)), "lantern");
}

// Still full at exit: the exit line names what never landed, and the file keeps what it had.
TEST_P(PrefsFullDiskStartTest, AnExitStillFullNamesWhatNeverLanded)
{
    {
        TPrefsDB prefs;
        prefs.SetString("name", "Ada", 0, true);
    }
    Restart();
    Fill();
    TLogCapture log;
    {
        TPrefsDB prefs;
        prefs.SetString("progress", "well", 0, false);
        EXPECT_FALSE(prefs.Commit());
    }
    const std::vector<std::string> lost = log.Matching("[TPrefsStorage::Close]");
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_NE(lost[0].find("player 0: progress"), std::string::npos) << lost[0];
    Free();
    Restart();
    TPrefsDB prefs;
    EXPECT_EQ(PrefsText(prefs.GetString("name", "-", 0)), "Ada");
    EXPECT_EQ(PrefsText(prefs.GetString("progress", "-", 0)), "-");
}

INSTANTIATE_TEST_SUITE_P(Disks, PrefsFullDiskStartTest,
                         ::testing::Values(TDisk::kSmallFileSystem, TDisk::kShim),
                         [](const ::testing::TestParamInfo<TDisk>& info) {
                             return info.param == TDisk::kShim ? "Shim" : "SmallFileSystem";
                         });

class PrefsSmallDiskTest : public TPrefsTest { };

// A nearly full disk: the log is copied back into the file as saves go, so it never takes the
// room a save needs; filled, a save is refused, and freed, every save after it lands, and the
// next start finds a file it can write.
TEST_F(PrefsSmallDiskTest, ADiskFilledAndFreedTakesEverySaveAfter)
{
    TSmallDisk disk(mTree.Path("user"), 300);
    if (!disk.Mounted())
        GTEST_SKIP() << "no right to mount a small file system here";
    TLogCapture log;
    int lastRound = 0;
    {
        TPrefsDB prefs;
        const std::string scene(6 * 1024, 's');
        // Five scenes saved in turn; a new key a save makes the file grow.
        const auto save = [&](int round, bool newKey = false) {
            prefs.SetBytes(TString::Format(newKey ? "extra%d" : "scene%d", newKey ? round : round % 5), scene.data(),
                           static_cast<int32_t>(scene.size()), 0, false);
            prefs.SetInt("round", round, TPrefsDB::kGlobals, false);
            return prefs.Commit();
        };
        for (int round = 0; round < 24; ++round)
            ASSERT_TRUE(save(round)) << "round " << round;
        EXPECT_LE(disk.FileBytes("prefsdb2.dat-wal"), static_cast<uintmax_t>(TPrefsWriter::kLogSizeLimitBytes) + 8192);
        // The log's own room may take a save or two once the disk is full.
        disk.Fill();
        int refused = -1;
        for (int round = 24; round < 64 && refused < 0; ++round) {
            if (!save(round, true))
                refused = round;
        }
        ASSERT_GE(refused, 0) << "the full disk took every save";
        disk.Free();
        for (int round = refused + 1; round <= refused + 40; ++round)
            ASSERT_TRUE(save(round)) << "round " << round << " after the disk was freed";
        lastRound = refused + 40;
    }
    EXPECT_TRUE(log.Matching("[TPrefsStorage::Close]").empty());
    Restart();
    TPrefsDB prefs;
    EXPECT_TRUE(log.Matching("cannot be written now").empty()) << "the next start found a full disk";
    EXPECT_EQ(prefs.GetInt("round", -1, TPrefsDB::kGlobals), lastRound);
}

// A profile copied without the log's index into a folder that may not be written: the log is read
// with it, from a private copy, and nothing is written beside it.
TEST_F(PrefsSmallDiskTest, ACopiedProfileWithItsLogButNoIndexIsReadInAReadOnlyFolder)
{
    {
        TPrefsDB prefs;
        prefs.SetString("name", "Ada", 0, true);
    }
    // The last change lies in the log alone, as in a copy taken while the game ran.
    const std::string copied = mTree.Path("copied");
    std::filesystem::create_directories(copied);
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(DatabasePath().c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "PRAGMA wal_autocheckpoint = 0; UPDATE user_values SET value = 'Brin'"
                                   " WHERE key = 'name'",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        std::filesystem::copy_file(DatabasePath(), copied + "/prefsdb2.dat");
        std::filesystem::copy_file(DatabasePath() + "-wal", copied + "/prefsdb2.dat-wal");
        sqlite3_close(db);
    }
    std::filesystem::remove_all(mTree.Path("user"));
    std::filesystem::rename(copied, mTree.Path("user"));
    ASSERT_GT(std::filesystem::file_size(DatabasePath() + "-wal"), 0u);
    ASSERT_FALSE(std::filesystem::exists(DatabasePath() + "-shm"));
    Restart();
    TReadOnlyFolder folder(mTree.Path("user"));
    if (folder.StillWritable())
        GTEST_SKIP() << "the folder can still be written";
    TLogCapture log;
    {
        TPrefsDB prefs;
        EXPECT_TRUE(log.Contains("changes will not be kept"));
        ASSERT_EQ(prefs.GetUserCount(), 1);
        EXPECT_EQ(PrefsText(prefs.GetString("name", "-", 0)), "Brin") << "the log was read with the file";
    }
    EXPECT_FALSE(std::filesystem::exists(DatabasePath() + "-shm"));
}

} // namespace
