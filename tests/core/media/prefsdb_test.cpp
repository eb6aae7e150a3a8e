// The preferences database: values across lifetimes, install keys, players, the byte reads,
// the current player and its cache, commits, and files that cannot be used as they are.
#include "tests/support/logsupport.h"
#include "tests/support/prefssupport.h"

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <utility>

#include "core/foundation/tsettings.h"
#include "core/media/tprefsdb.h"
#include "core/media/tprefswriter.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Shorthand for the two special player arguments; plain numbers from 0 up name players by their
// position.
constexpr int32_t kGlobals = TPrefsDB::kGlobals;
// Resolved by the store at the time of the call, so the same argument reads another player after
// SetCurrentUser, and reads the globals while no player is selected.
constexpr int32_t kCurrent = TPrefsDB::kCurrentUser;

// Copies up to the first zero byte, because std::string is built from a C string here. Values with
// inner zeros have to be compared through GetBytes instead.
std::string Text(const TString& text)
{
    return text.CStr();
}

// Reads in binary mode so the bytes compare exactly. A file that cannot be opened gives an empty
// string, so a missing file shows up as a failed comparison and not as an exception.
std::string DatabaseFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class PrefsDBTest : public TPrefsTest { };

TEST_F(PrefsDBTest, ValuesPlayersBytesAndTheCurrentPlayerSurviveARestart)
{
    // The explicit length keeps all six bytes: a, 0, b, 0, 0, c. Without it the string would end
    // after the first letter.
    const std::string blob("a\0b\0\0c", 6);
    {
        TPrefsDB prefs;
        // The sets in this block pass false for the commit argument and no Commit follows, so
        // closing the store at the end of the block must leave nothing unwritten.
        prefs.SetString("title", "Wisp", kGlobals, false);
        prefs.SetInt("volume", -7, kGlobals, false);
        prefs.SetString("name", "Ada", 0, false);
        prefs.SetString("name", "Brin", 1, false);
        prefs.SetBytes("save", blob.data(), static_cast<int32_t>(blob.size()), 1, false);
        prefs.SetCurrentUser(1);
    }
    // SQLite removes its log and index files when the last connection closes cleanly, so a
    // leftover here would mean that a connection stayed open or the close failed.
    for (const char* side : {"-journal", "-wal", "-shm"})
        EXPECT_FALSE(std::filesystem::exists(DatabasePath() + side)) << side << ": one file at rest";
    Restart();
    TPrefsDB prefs;
    EXPECT_EQ(Text(prefs.GetString("TITLE", "-", kGlobals)), "Wisp") << "keys fold letter case";
    EXPECT_EQ(prefs.GetInt("volume", 0, kGlobals), -7);
    // Two players exist because values were written for numbers 0 and 1.
    EXPECT_EQ(prefs.GetUserCount(), 2);
    EXPECT_EQ(prefs.GetCurrentUser(), 1);
    EXPECT_EQ(Text(prefs.GetString("name", "-", kCurrent)), "Brin");
    EXPECT_EQ(Text(prefs.GetString("name", "-", 0)), "Ada");
    // Filled with 'x' and not with zeros, so that the zero bytes of the value have to come from
    // the store for the comparison to pass.
    std::string read(blob.size(), 'x');
    EXPECT_EQ(prefs.GetBytes("save", read.data(), static_cast<int32_t>(read.size()), kCurrent), 0);
    EXPECT_EQ(read, blob);
    EXPECT_EQ(Text(prefs.GetString("save", "-", 1)), "a") << "text ends at the first zero byte";
}

// A file the store of a rollback journal left, killed inside a commit whose pages had reached
// the file: it opens with its last commit, takes the write-ahead log, and a clean close leaves it
// alone again.
TEST_F(PrefsDBTest, AFileLeftWithAHotRollbackJournalOpensWithItsLastCommit)
{
    // Large enough to span many database pages, so that rewriting it below changes far more than a
    // one-page cache can hold.
    const std::string big(200000, 'b');
    {
        TPrefsDB prefs;
        prefs.SetString("title", "kept", kGlobals, false);
        prefs.SetBytes("big", big.data(), static_cast<int32_t>(big.size()), kGlobals, true);
    }
    // The store is closed at this point, so the database is a single file and copying that one
    // file copies the whole of it.
    const std::string legacy = mTree.Path("user/legacy.dat");
    std::filesystem::copy_file(DatabasePath(), legacy);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(legacy.c_str(), &db), SQLITE_OK);
    // A cache of one page spills the changed pages into the file before the commit.
    ASSERT_EQ(sqlite3_exec(db,
                           "PRAGMA journal_mode = DELETE; PRAGMA cache_size = 1; BEGIN;"
                           " UPDATE globals SET value = zeroblob(300000);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // A journal with content holds the old pages needed to undo the update. Without it the copy
    // made next would have nothing to recover from.
    ASSERT_GT(std::filesystem::file_size(legacy + "-journal"), 0u);
    // Both files must be copied while the transaction is still open: ROLLBACK would restore the
    // pages and remove the journal. The copy of the database holds changed pages but no lock,
    // which is how a killed process leaves it.
    std::filesystem::copy_file(legacy, DatabasePath(), std::filesystem::copy_options::overwrite_existing);
    // SQLite looks for the journal under the database's own name with "-journal" added, so the
    // copy has to be renamed to match.
    std::filesystem::copy_file(legacy + "-journal", DatabasePath() + "-journal");
    // Ends the transaction on the legacy file only; the copies keep their half-written state.
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);

    Restart();
    {
        TPrefsDB prefs;
        EXPECT_EQ(Text(prefs.GetString("title", "-", kGlobals)), "kept");
        // A null buffer asks for the length alone. The answer must be 200000, the committed value,
        // and not the 300000 of the update that never committed.
        EXPECT_EQ(prefs.GetBytes("big", nullptr, 0, kGlobals), static_cast<int32_t>(big.size()));
        prefs.SetString("title", "written", kGlobals, true);
    }
    for (const char* side : {"-journal", "-wal", "-shm"})
        EXPECT_FALSE(std::filesystem::exists(DatabasePath() + side)) << side << ": one file at rest";
    // Write-ahead logging is recorded in the database file itself, so a new connection still
    // reports it after the store has closed.
    EXPECT_EQ(Query("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(Query("SELECT value FROM globals WHERE key = 'title'"), "written");
}

// Checks the stored form through SQL, since the store's own reads would hide a change in the
// format that keeps existing files readable.
TEST_F(PrefsDBTest, TheLastKeyIsTheInstallKeyWithOneZeroByteAndValuesAreStoredAsWritten)
{
    // Mixed case and a line break on purpose: the key is folded to lower case but its line break
    // is not trimmed.
    SetInstallFile("Lantern-Field\r\n");
    {
        TPrefsDB prefs;
        prefs.SetInt("score", 42, kGlobals, true);
    }
    // The length 16 is 13 letters and hyphen, 2 for the line break and 1 closing zero byte. The
    // row in install, checked next, holds the same key without that zero.
    EXPECT_EQ(Query("SELECT value FROM metaglobals WHERE key = 'lastkey'"), std::string("lantern-field\r\n\0", 16));
    EXPECT_EQ(Query("SELECT key FROM install"), "lantern-field\r\n");
    EXPECT_EQ(Query("SELECT value FROM globals WHERE key = 'score'"), "42");
    // Integers are kept as their decimal digits in a blob. A change to SQLite's integer type would
    // still print 42 above, so the type is checked separately.
    EXPECT_EQ(Query("SELECT typeof(value) FROM globals WHERE key = 'score'"), "blob");
}

// Describes two starts on the same database file. For the files, std::nullopt means there is none,
// while an empty string means a file with no content; the two lead to different keys. An empty
// setting means none is configured.
struct TInstallCase {
    const char* mName;
    std::optional<std::string> mFirstFile;
    const char* mFirstSetting;
    std::optional<std::string> mSecondFile;
    const char* mSecondSetting;
    // True when both starts must arrive at the same key, and so the second must see what the first
    // stored.
    bool mSameInstall;
};

class PrefsInstallKeyTest : public TPrefsTest, public ::testing::WithParamInterface<TInstallCase> { };

TEST_P(PrefsInstallKeyTest, TheSecondStartSeesTheFirstStartsValuesOnlyForTheSameKey)
{
    const TInstallCase& test = GetParam();
    // File and setting are both in place before the store is constructed, for this start and for
    // the second one.
    SetInstallFile(test.mFirstFile);
    SetConfigValue(SettingKeys::kInstallKey, test.mFirstSetting);
    {
        TPrefsDB prefs;
        prefs.SetString("probe", "here", kGlobals, false);
        // A player is written as well as a global, because both belong to the install: under
        // another key the player count must be 0, not 1.
        prefs.SetString("who", "first", 0, false);
    }
    Restart();
    SetInstallFile(test.mSecondFile);
    SetConfigValue(SettingKeys::kInstallKey, test.mSecondSetting);
    TPrefsDB prefs;
    EXPECT_EQ(Text(prefs.GetString("probe", "absent", kGlobals)), test.mSameInstall ? "here" : "absent");
    EXPECT_EQ(prefs.GetUserCount(), test.mSameInstall ? 1 : 0);
}

// Together the cases fix the order in which a key is found: install file, then setting. In
// FileBeforeSetting the first start uses "one" although the setting says "two", so a second start
// that really uses "two" finds nothing. An empty file does not fall through like a missing one: it
// takes the key of the last start, or "unknown" if there was none.
INSTANTIATE_TEST_SUITE_P(
    Keys, PrefsInstallKeyTest,
    ::testing::Values(TInstallCase{"LetterCase", "Key-A\n", "", "kEY-a\n", "", true},
                      TInstallCase{"LineBreakIsPartOfTheKey", "key", "", "key\n", "", false},
                      TInstallCase{"Changed", "one", "", "two", "", false},
                      TInstallCase{"EmptyFileReusesTheLastKey", "one", "", "", "", true},
                      TInstallCase{"EmptyFileWithoutLastKeyIsUnknown", "", "", std::nullopt, "", true},
                      TInstallCase{"SettingWhenThereIsNoFile", std::nullopt, "Setting", std::nullopt, "setting", true},
                      TInstallCase{"FileBeforeSetting", "one", "two", std::nullopt, "two", false},
                      TInstallCase{"NoneIsUnknown", std::nullopt, "", "unknown", "", true}),
    [](const ::testing::TestParamInfo<TInstallCase>& info) { return info.param.mName; });

TEST_F(PrefsDBTest, AnEarlierInstallKeepsItsRowsWhenAnotherKeyIsUsed)
{
    SetInstallFile("one");
    {
        TPrefsDB prefs;
        prefs.SetString("probe", "of one", kGlobals, false);
    }
    Restart();
    SetInstallFile("two");
    {
        TPrefsDB prefs;
        prefs.SetString("probe", "of two", kGlobals, false);
    }
    Restart();
    SetInstallFile("one");
    // The third start goes back to the first key. It must find "of one" although the second
    // install wrote the same key name in between, so rows are neither shared nor cleared when the
    // install changes.
    TPrefsDB prefs;
    EXPECT_EQ(Text(prefs.GetString("probe", "-", kGlobals)), "of one");
}

TEST_F(PrefsDBTest, WritesCreateMissingPlayersAndReadsNever)
{
    TPrefsDB prefs;
    prefs.SetString("name", "zero", 0, false);
    // Writing to number 3 also creates the numbers between, so the count goes from 1 to 4 and
    // players 1 and 2 exist without values.
    prefs.SetString("name", "three", 3, false);
    EXPECT_EQ(prefs.GetUserCount(), 4);
    EXPECT_EQ(Text(prefs.GetString("name", "empty", 1)), "empty");
    EXPECT_EQ(Text(prefs.GetString("name", "empty", 2)), "empty");
    EXPECT_EQ(Text(prefs.GetString("name", "default", 7)), "default");
    EXPECT_EQ(prefs.GetInt("name", 5, 7), 5);
    char byte = 0;
    // Player 7 does not exist. Text and integer reads give the caller's default, while a byte read
    // has no default and answers -1.
    EXPECT_EQ(prefs.GetBytes("name", &byte, 1, 7), -1);
    EXPECT_EQ(prefs.GetUserCount(), 4) << "reads created a player";
}

// Player numbers are positions, not fixed identities: a caller that holds a number across a
// removal may afterwards mean another player.
TEST_F(PrefsDBTest, RemovingAMiddlePlayerMovesTheLaterOnesDownAndCommits)
{
    TPrefsDB prefs;
    for (int32_t user = 0; user < 4; ++user)
        prefs.SetInt("id", 100 + user, user, false);
    prefs.RemoveUser(1);
    EXPECT_EQ(prefs.GetUserCount(), 3);
    EXPECT_EQ(prefs.GetInt("id", -1, 0), 100);
    // The ids start as 100, 101, 102, 103. Removing number 1 drops 101, so 102 moves from number 2
    // to 1 and 103 from 3 to 2.
    EXPECT_EQ(prefs.GetInt("id", -1, 1), 102);
    EXPECT_EQ(prefs.GetInt("id", -1, 2), 103);
    // The sets above did not commit and there is no call to Commit, so RemoveUser itself has to
    // bring the file up to date, pending values included.
    EXPECT_EQ(Query("SELECT count(*) FROM users"), "3") << "committed: another connection sees it";
    EXPECT_EQ(Query("SELECT count(*) FROM user_values"), "3") << "the player's values went with it";
    // Numbers that name no player are ignored; 3 is the first one past the end, as three players
    // are left.
    for (int32_t outside : {-3, -1, 3})
        prefs.RemoveUser(outside);
    EXPECT_EQ(prefs.GetUserCount(), 3);
    prefs.SetInt("id", 104, 3, false);
    EXPECT_EQ(prefs.GetUserCount(), 4) << "a new player after a removal gets the next number";
    EXPECT_EQ(prefs.GetInt("id", -1, 3), 104);
    EXPECT_EQ(prefs.GetInt("id", -1, 2), 103);
}

// One read of a player's bytes. A result of 0 means the value was copied, a positive result is the
// length of a value that was not copied, and -1 means there is no such value.
struct TBytesCase {
    const char* mName;
    const char* mKey;
    bool mNullBuffer;
    int32_t mCapacity;
    int32_t mUser;
    int32_t mResult;
    std::string mBuffer; // after the call
};

class PrefsBytesTest : public TPrefsTest, public ::testing::WithParamInterface<TBytesCase> { };

TEST_P(PrefsBytesTest, GetBytesAnswersZeroTheLengthOrMinusOne)
{
    const TBytesCase& test = GetParam();
    TPrefsDB prefs;
    prefs.SetBytes("blob", "xy\0z", 4, 0, false);
    prefs.SetBytes("empty", "", 0, 0, false);
    // Two bytes longer than the four-byte value, so a read that writes past the value, or writes
    // anything when it should not, changes the dots.
    std::string buffer(6, '.');
    EXPECT_EQ(prefs.GetBytes(test.mKey, test.mNullBuffer ? nullptr : buffer.data(), test.mCapacity, test.mUser),
              test.mResult);
    EXPECT_EQ(buffer, test.mBuffer);
}

// A buffer that is too small gets nothing, not a cut value: capacity 3 for 4 bytes answers 4 and
// leaves the dots. NullBuffer answers the length whatever the capacity says. EmptyValue answers 0
// where AbsentKey answers -1, so a value that is stored but empty can be told from one that is
// missing.
INSTANTIATE_TEST_SUITE_P(Reads, PrefsBytesTest,
                         ::testing::Values(TBytesCase{"Copied", "blob", false, 4, 0, 0, std::string("xy\0z..", 6)},
                                           TBytesCase{"NullBuffer", "blob", true, 100, 0, 4, "......"},
                                           TBytesCase{"OneByteShort", "blob", false, 3, 0, 4, "......"},
                                           TBytesCase{"EmptyValue", "empty", false, 0, 0, 0, "......"},
                                           TBytesCase{"AbsentKey", "other", false, 6, 0, -1, "......"},
                                           TBytesCase{"AbsentPlayer", "blob", false, 6, 1, -1, "......"},
                                           TBytesCase{"BelowTheModel", "blob", false, 6, -3, -1, "......"}),
                         [](const ::testing::TestParamInfo<TBytesCase>& info) { return info.param.mName; });

TEST_F(PrefsDBTest, TheCurrentPlayerIsReadFromCuruserAndMinusTwoMeansNone)
{
    TPrefsDB prefs;
    EXPECT_EQ(prefs.GetCurrentUser(), -1);
    // The selection lives in an ordinary global, so it can also be written as one. A stored -2 is
    // read back as -1, the single answer for no player.
    prefs.SetString("curuser", "-2", kGlobals, false);
    EXPECT_EQ(prefs.GetCurrentUser(), -1);
    // The setter normalises as well: -2 is stored as "-1", so the file holds one spelling for no
    // player.
    prefs.SetCurrentUser(-2);
    EXPECT_EQ(Text(prefs.GetString("curuser", "-", kGlobals)), "-1");
    // Player 2 does not exist yet. The selection is stored as given, and the number is not checked
    // against the player count.
    prefs.SetCurrentUser(2);
    EXPECT_EQ(Text(prefs.GetString("curuser", "-", kGlobals)), "2");
    EXPECT_EQ(prefs.GetUserCount(), 0) << "selecting a player creates nothing";

    // Without a current player, its values are the globals.
    prefs.SetCurrentUser(-1);
    prefs.SetString("music", "on", kCurrent, false);
    const char bytes[] = {'b', 0};
    prefs.SetBytes("raw", bytes, 2, kCurrent, false);
    EXPECT_EQ(Text(prefs.GetString("music", "-", kGlobals)), "on");
    char read[2] = {};
    // The same bytes must be found through both arguments, which shows that the write without a
    // current player went to the globals and not to a hidden player.
    EXPECT_EQ(prefs.GetBytes("raw", read, 2, kCurrent), 0);
    EXPECT_EQ(prefs.GetBytes("raw", read, 2, kGlobals), 0);
    EXPECT_EQ(prefs.GetUserCount(), 0);
}

// The commit argument is true in these calls to show that asking for a commit does not make an
// ignored write count.
TEST_F(PrefsDBTest, WritesForAPlayerBelowTheModelAreIgnored)
{
    TPrefsDB prefs;
    prefs.SetString("k", "v", -3, true);
    prefs.SetInt("k", 1, -100, true);
    prefs.SetBytes("k", "v", 1, -3, true);
    // An invalid number must not fall back to the globals, where the value would overwrite a real
    // setting.
    EXPECT_EQ(Text(prefs.GetString("k", "none", kGlobals)), "none");
    EXPECT_EQ(Text(prefs.GetString("k", "none", -3)), "none");
    EXPECT_EQ(prefs.GetUserCount(), 0);
}

TEST_F(PrefsDBTest, TheCacheNeverHoldsADefaultOrAStaleValue)
{
    TPrefsDB prefs;
    // Both players use the same key, so a cached value that outlives a change of player shows up
    // as the wrong name.
    prefs.SetString("name", "zero", 0, false);
    prefs.SetString("name", "one", 1, false);
    prefs.SetCurrentUser(0);

    // Absent key: every caller gets its own default.
    EXPECT_EQ(Text(prefs.GetString("hint", "first", kCurrent)), "first");
    EXPECT_EQ(Text(prefs.GetString("hint", "second", kCurrent)), "second");
    EXPECT_EQ(prefs.GetInt("hint", 9, kCurrent), 9);

    // Bytes written over a cached text are what the next read gives, whatever the key's case.
    EXPECT_EQ(Text(prefs.GetString("Name", "-", kCurrent)), "zero");
    // The read just before put the text in the cache under another spelling. The byte write has to
    // drop that entry, or the next read would still give "zero".
    prefs.SetBytes("name", "bytes", 5, kCurrent, false);
    EXPECT_EQ(Text(prefs.GetString("Name", "-", kCurrent)), "bytes");
    // Addressed to player 0 by number, not as the current player. As 0 is the current one, the
    // cached entry must be replaced all the same.
    prefs.SetString("NAME", "text", 0, false);
    EXPECT_EQ(Text(prefs.GetString("name", "-", kCurrent)), "text");

    // Changing the current player, also by a global write of "curuser", leaves nothing behind.
    prefs.SetCurrentUser(1);
    EXPECT_EQ(Text(prefs.GetString("name", "-", kCurrent)), "one");
    // Selects a player without SetCurrentUser. A global write of this key, in any letter case, has
    // to clear the cache just as the setter does.
    prefs.SetInt("curuser", 0, kGlobals, false);
    EXPECT_EQ(Text(prefs.GetString("name", "-", kCurrent)), "text");
    prefs.SetInt("CURUSER", 1, kGlobals, false);
    EXPECT_EQ(Text(prefs.GetString("name", "-", kCurrent)), "one");

    // Removing a player moves the later ones; the caller then selects the one it means.
    prefs.RemoveUser(0);
    // After the removal the player that was number 1 is number 0, while the stored selection may
    // still be the old number. Hence the explicit choice before reading.
    prefs.SetCurrentUser(0);
    EXPECT_EQ(Text(prefs.GetString("name", "-", kCurrent)), "one");
}

TEST_F(PrefsDBTest, PendingWritesAreReadBackAtOnceAndReachTheFileWithACommit)
{
    TPrefsDB prefs;
    prefs.SetString("a", "pending", kGlobals, false);
    EXPECT_EQ(Text(prefs.GetString("a", "-", kGlobals)), "pending");
    // Query reads through a connection of its own, so it sees only what is committed, while the
    // store already answers with the pending value.
    EXPECT_EQ(Query("SELECT value FROM globals WHERE key = 'a'"), "<none>");
    prefs.Commit();
    EXPECT_EQ(Query("SELECT value FROM globals WHERE key = 'a'"), "pending");
    prefs.SetString("b", "now", 0, true);
    EXPECT_EQ(Query("SELECT value FROM user_values WHERE key = 'b'"), "now");
    // Two spellings of one key in a single batch, over a row that already exists. They must end as
    // one row, which takes the value and the spelling written last.
    prefs.SetString("a", "replaced", kGlobals, false);
    prefs.SetString("A", "respelled", kGlobals, true);
    EXPECT_EQ(Query("SELECT key || '=' || value FROM globals WHERE key = 'a'"), "A=respelled");
    EXPECT_EQ(Query("SELECT count(*) FROM globals"), "1");
}

TEST_F(PrefsDBTest, TheEncryptionKeyIsRequiredButNeverLogged)
{
    {
        TLogCapture log;
        TPrefsDB prefs;
        prefs.SetString("k", "v", kGlobals, true);
        // The key must not appear even in a run where nothing goes wrong, as logs are kept and
        // passed on more freely than settings.
        EXPECT_FALSE(log.Contains(kKey));
        EXPECT_FALSE(log.Contains("No encryption key"));
    }
    SetConfigValue(SettingKeys::kEncryptionKey, "");
    // A new capture, started after the setting was emptied, so that the error line found can only
    // come from the second store.
    TLogCapture log;
    TPrefsDB prefs;
    EXPECT_TRUE(log.Contains("ERROR: No encryption key set before TPrefsDB construction!"));
    EXPECT_EQ(Text(prefs.GetString("k", "-", kGlobals)), "v") << "the database works all the same";
}

// A file at the database's path that SQLite cannot read as one, with the bytes it must still have
// after it is moved.
struct TNotADatabaseCase {
    const char* mName;
    std::string mBytes;
    // A file SQLite keeps beside the database, found beside this one: it goes along.
    const char* mSideFile;
};

class PrefsNotADatabaseTest : public TPrefsTest, public ::testing::WithParamInterface<TNotADatabaseCase> { };

TEST_P(PrefsNotADatabaseTest, TheFileIsMovedAsideUnchangedAndAFreshDatabaseWorks)
{
    const std::string bytes = GetParam().mBytes;
    const std::string side = GetParam().mSideFile != nullptr ? GetParam().mSideFile : "";
    mTree.Write("user/prefsdb2.dat", bytes);
    if (!side.empty())
        mTree.Write("user/prefsdb2.dat" + side, "its log");
    // Takes the first name a moved file would get, so the store has to go on to the next free one,
    // ".notadb.1".
    mTree.Write("user/prefsdb2.dat.notadb", "an earlier one");
    {
        TLogCapture log;
        TPrefsDB prefs;
        // Checked right after construction: the file is moved when the store opens, before the
        // first write.
        EXPECT_EQ(log.Matching("moved aside").size(), 1u);
        prefs.SetString("k", "fresh", kGlobals, false);
    }
    EXPECT_EQ(DatabaseFileBytes(DatabasePath() + ".notadb"), "an earlier one") << "never overwritten";
    EXPECT_EQ(DatabaseFileBytes(DatabasePath() + ".notadb.1"), bytes);
    if (!side.empty()) {
        // The log must move under the matching new name. Left behind, it would lie beside the
        // fresh database under the name SQLite uses for that database's own log.
        EXPECT_EQ(DatabaseFileBytes(DatabasePath() + ".notadb.1" + side), "its log");
    }
    for (const char* file : {"-journal", "-wal", "-shm"})
        EXPECT_FALSE(std::filesystem::exists(DatabasePath() + file)) << file << ": one file at rest";
    Restart();
    TPrefsDB prefs;
    EXPECT_EQ(Text(prefs.GetString("k", "-", kGlobals)), "fresh");
}

// The second case starts with the 16 bytes that open a real SQLite file and is filled up to 4096
// with junk, so looking at the header alone would take it for a database.
INSTANTIATE_TEST_SUITE_P(
    Files, PrefsNotADatabaseTest,
    ::testing::Values(TNotADatabaseCase{"Text", std::string(3000, 'z'), nullptr},
                      TNotADatabaseCase{"DatabaseHeaderThenJunk",
                                        std::string("SQLite format 3\0", 16) + std::string(4080, '\x7f'), nullptr},
                      TNotADatabaseCase{"TextWithALog", std::string(3000, 'z'), "-wal"}),
    [](const ::testing::TestParamInfo<TNotADatabaseCase>& info) { return info.param.mName; });

// Two ways to make the database path impossible to open: no folder to create the file in, or a
// folder where the file should be.
struct TUnopenableCase {
    const char* mName;
    bool mFolderMissing;
    bool mFolderAtPath;
};

class PrefsUnopenableTest : public TPrefsTest, public ::testing::WithParamInterface<TUnopenableCase> { };

TEST_P(PrefsUnopenableTest, TheDatabaseWorksInMemoryWithoutAWord)
{
    if (GetParam().mFolderMissing)
        std::filesystem::remove_all(mTree.Path("user"));
    if (GetParam().mFolderAtPath)
        mTree.MakeFolder("user/prefsdb2.dat");
    TLogCapture log;
    {
        TPrefsDB prefs;
        // Commits are requested on purpose: with no file behind the store they must neither fail
        // loudly nor lose the values for this run.
        prefs.SetString("k", "kept", kGlobals, true);
        prefs.SetString("name", "Ada", 2, true);
        prefs.Commit();
        EXPECT_EQ(Text(prefs.GetString("k", "-", kGlobals)), "kept");
        EXPECT_EQ(prefs.GetUserCount(), 3);
    }
    EXPECT_TRUE(log.Matching("Prefs").empty());
    Restart();
    TPrefsDB prefs;
    // The values lived only as long as the first store, so the next one starts empty and gives the
    // default.
    EXPECT_EQ(Text(prefs.GetString("k", "-", kGlobals)), "-");
}

INSTANTIATE_TEST_SUITE_P(Folders, PrefsUnopenableTest,
                         ::testing::Values(TUnopenableCase{"FolderMissing", true, false},
                                           TUnopenableCase{"FolderInTheWay", false, true}),
                         [](const ::testing::TestParamInfo<TUnopenableCase>& info) { return info.param.mName; });

// Both cases fill the disk during the batch. They differ in whether there is room again by the
// time of the commit, which decides whether the first commit must succeed.
struct TFullDiskCase {
    const char* mName;
    bool mFreedBeforeTheCommit;
};

class PrefsFullDiskTest : public TPrefsTest, public ::testing::WithParamInterface<TFullDiskCase> { };

// The disk fills while the players of a batch are written; the global counter comes last.
TEST_P(PrefsFullDiskTest, ACommitWritesTheWholeBatchOrNothingAndKeepsItPending)
{
    // Declared before the store, so it is in place when the store opens its file and is destroyed
    // after it.
    TFaultVfs vfs;
    TLogCapture log;
    TPrefsDB prefs;
    prefs.SetString("name", "Ada", 0, false);
    // This commit sets the state to fall back to: counter 1, one player, one value. The checks
    // after a refusal compare the file with exactly that.
    prefs.SetInt("counter", 1, kGlobals, true);
    vfs.SetDiskFull(true);
    // The batch adds players 1 and 2 and a value for player 0, so a partial write would show in
    // the count of players or of values.
    prefs.SetString("name", "Brin", 1, false);
    prefs.SetString("score", "7", 0, false);
    prefs.SetBytes("save", "xyz", 3, 2, false);
    if (GetParam().mFreedBeforeTheCommit)
        vfs.SetDiskFull(false);
    prefs.SetInt("counter", 2, kGlobals, false);
    const bool committed = prefs.Commit();
    EXPECT_EQ(committed, GetParam().mFreedBeforeTheCommit);
    if (!committed) {
        EXPECT_GT(vfs.RefusedWrites(), 0);
        // The refusal is logged once, and the line has to give SQLite's reason.
        EXPECT_EQ(log.Matching("[TPrefs").size(), 1u);
        EXPECT_TRUE(log.Contains("full"));
        EXPECT_EQ(Query("SELECT value FROM globals WHERE key = 'counter'"), "1") << "nothing of the batch";
        EXPECT_EQ(Query("SELECT count(*) FROM users"), "1");
        EXPECT_EQ(Query("SELECT count(*) FROM user_values"), "1");
        // The file has one player, the store three: the refused batch is still what reads are
        // answered from.
        EXPECT_EQ(prefs.GetUserCount(), 3) << "still pending";
        EXPECT_EQ(Text(prefs.GetString("name", "-", 1)), "Brin");
        vfs.SetDiskFull(false);
        // Nothing is set again before this commit, so all that reaches the file now comes from the
        // batch that was kept.
        EXPECT_TRUE(prefs.Commit());
    } else {
        EXPECT_TRUE(log.Matching("[TPrefs").empty());
    }
    EXPECT_EQ(Query("SELECT value FROM globals WHERE key = 'counter'"), "2");
    EXPECT_EQ(Query("SELECT count(*) FROM users"), "3");
    EXPECT_EQ(Query("SELECT group_concat(v) FROM (SELECT key || '=' || value AS v FROM user_values ORDER BY v)"),
              "name=Ada,name=Brin,save=xyz,score=7");
}

INSTANTIATE_TEST_SUITE_P(Disks, PrefsFullDiskTest,
                         ::testing::Values(TFullDiskCase{"FullAtTheCommit", false},
                                           TFullDiskCase{"FreedBeforeTheCommit", true}),
                         [](const ::testing::TestParamInfo<TFullDiskCase>& info) { return info.param.mName; });

// The disk is still full at exit: one line names what is lost, and the file keeps what it had.
TEST_F(PrefsDBTest, AnExitOnAFullDiskNamesWhatIsLostInOneLine)
{
    TFaultVfs vfs;
    TLogCapture log;
    {
        TPrefsDB prefs;
        prefs.SetString("name", "Ada", 0, false);
        // Commits both the title and player 0's name; these two are what the file must still hold
        // at the end.
        prefs.SetString("title", "Wisp", kGlobals, true);
        vfs.SetDiskFull(true);
        prefs.SetString("score", "7", 0, false);
        prefs.SetBytes("save", "xyz", 3, 0, false);
        prefs.SetString("volume", "5", kGlobals, false);
        prefs.SetString("name", "Brin", 1, false);
        // Returns without reporting a result, so the refusal is seen only in the log and by the
        // close.
        prefs.CommitInBackground();
    }
    const std::vector<std::string> lost = log.Matching("[TPrefsStorage::Close]");
    ASSERT_EQ(lost.size(), 1u) << "the close names what is lost";
    EXPECT_NE(lost[0].find("the globals volume"), std::string::npos) << lost[0];
    // The keys are listed as save, score although score was set first, so the test depends on the
    // order of the line, not on the order of the writes.
    EXPECT_NE(lost[0].find("player 0: save, score"), std::string::npos) << lost[0];
    EXPECT_NE(lost[0].find("player 1: name"), std::string::npos) << lost[0];
    EXPECT_EQ(log.Matching("[TPrefs").size(), 2u) << "the refusal and the close";
    vfs.SetDiskFull(false);
    EXPECT_EQ(Query("SELECT group_concat(v) FROM (SELECT key || '=' || value AS v FROM user_values ORDER BY v)"),
              "name=Ada");
    EXPECT_EQ(Query("SELECT value FROM globals WHERE key = 'title'"), "Wisp");
}

// Two games started together on a new home: each made its first player on the row the other
// took. The later commit moves its player to a free row, and its saves land from then on.
TEST_F(PrefsDBTest, TwoStoresOnOneNewFileKeepTheirPlayersApartAndKeepSaving)
{
    TLogCapture log;
    {
        // Both stores are open before either writes, so each sees no players and takes number 0
        // for its first one.
        TPrefsDB first;
        TPrefsDB second;
        first.SetString("name", "Ada", 0, true);
        second.SetString("name", "Brin", 0, false);
        EXPECT_TRUE(second.Commit());
        second.SetString("score", "5", 0, false);
        EXPECT_TRUE(second.Commit()) << "a later save lands";
        // Within this store the player keeps number 0, although the file now has Ada there.
        // Numbers held by the running game stay valid until the next start.
        EXPECT_EQ(Text(second.GetString("name", "-", 0)), "Brin") << "its own row, read from the file";
        EXPECT_EQ(Text(first.GetString("name", "-", 0)), "Ada");
        // Number 1 in this store's own count. In the file it follows Ada and Brin, so after the
        // restart it is number 2.
        second.SetString("name", "Cai", 1, true);
    }
    EXPECT_TRUE(log.Matching("[TPrefs").empty());
    Restart();
    TPrefsDB prefs;
    ASSERT_EQ(prefs.GetUserCount(), 3);
    EXPECT_EQ(Text(prefs.GetString("name", "-", 0)), "Ada");
    // Ada must have no score: the second store's later save has to follow its player to the new
    // row and not land in the row first chosen.
    EXPECT_EQ(Text(prefs.GetString("score", "-", 0)), "-");
    EXPECT_EQ(Text(prefs.GetString("name", "-", 1)), "Brin");
    EXPECT_EQ(Text(prefs.GetString("score", "-", 1)), "5");
    EXPECT_EQ(Text(prefs.GetString("name", "-", 2)), "Cai");
}

// Another process makes an install and a player on the rows this store chose, just before the
// store's first commit: the store's rows move to free ones.
TEST_F(PrefsDBTest, RowsAnotherProcessTookBeforeTheFirstCommitMoveToFreeRows)
{
    bool made = false;
    // Runs the inserts once, at the first kBegin. The step is tested before the exchange, so other
    // steps do not use up the single run. The inserts succeed from another connection, so the
    // writer does not yet hold the write lock at this step.
    TPrefsWriter::SetStepHookForTesting([&](TPrefsWriteStep step) {
        if (step != TPrefsWriteStep::kBegin || std::exchange(made, true))
            return;
        EXPECT_EQ(Query("INSERT INTO install (id, key) VALUES (1, 'elsewhere')"), "<none>");
        EXPECT_EQ(Query("INSERT INTO users (id, install, number) VALUES (1, 1, 0)"), "<none>");
        // A value for player row 2, which has no row in users. A store that looked only at users
        // would take 2 as free and its player would inherit this stray name.
        EXPECT_EQ(Query("INSERT INTO user_values (user, key, value) VALUES (2, 'name', 'Orphan')"), "<none>");
    });
    TLogCapture log;
    {
        TPrefsDB prefs;
        prefs.SetString("title", "Wisp", kGlobals, true);
        prefs.SetString("name", "Ada", 0, true);
        EXPECT_TRUE(prefs.Commit());
        EXPECT_EQ(Text(prefs.GetString("name", "-", 0)), "Ada");
    }
    // The hook captures local variables by reference, so it must be removed before they go out of
    // scope.
    TPrefsWriter::SetStepHookForTesting(nullptr);
    // Without this the test would pass even if the step never came and no rows were ever in the
    // way.
    ASSERT_TRUE(made);
    EXPECT_TRUE(log.Matching("[TPrefs").empty());
    EXPECT_EQ(Query("SELECT group_concat(id) FROM (SELECT id FROM install ORDER BY id)"), "1,2");
    EXPECT_EQ(Query("SELECT key FROM install WHERE id = 1"), "elsewhere");
    // Each pair is player row and install. The other process keeps 1/1; the store's player gets
    // 3/2, since row 1 is taken and row 2 still has a value attached.
    EXPECT_EQ(Query("SELECT group_concat(id || '/' || install) FROM (SELECT * FROM users ORDER BY id)"), "1/1,3/2");
    Restart();
    TPrefsDB prefs;
    EXPECT_EQ(Text(prefs.GetString("title", "-", kGlobals)), "Wisp");
    ASSERT_EQ(prefs.GetUserCount(), 1);
    EXPECT_EQ(Text(prefs.GetString("name", "-", 0)), "Ada");
}

// A batch the file refuses for what it holds is dropped with one line; the saves after it land.
TEST_F(PrefsDBTest, ABatchTheFileRefusesForWhatItHoldsIsDroppedAndLaterSavesLand)
{
    TLogCapture log;
    TPrefsDB prefs;
    prefs.SetString("kept", "1", kGlobals, true);
    // Stands in for any refusal that lies in the data: the trigger rejects one key and would
    // reject it again on each new try.
    EXPECT_EQ(Query("CREATE TRIGGER refuse BEFORE INSERT ON globals WHEN new.key = 'refused'"
                    " BEGIN SELECT RAISE(ABORT, 'refused by hand'); END"),
              "<none>");
    prefs.SetString("refused", "x", kGlobals, false);
    prefs.SetString("name", "Ada", 0, false);
    EXPECT_FALSE(prefs.Commit());
    prefs.SetString("later", "2", kGlobals, false);
    // This can succeed only because the refused value is gone. Were it kept pending, as on a full
    // disk, it would hit the trigger again and block the later saves with it.
    EXPECT_TRUE(prefs.Commit()) << "a later save lands";
    EXPECT_EQ(Query("SELECT value FROM globals WHERE key = 'later'"), "2");
    EXPECT_EQ(Query("SELECT value FROM globals WHERE key = 'kept'"), "1");
    const std::vector<std::string> lines = log.Matching("[TPrefs");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("dropped"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("refused by hand"), std::string::npos) << lines[0];
}

// The disk fills inside a player's removal, at its second statement: the refusal can pass, so
// the removal is kept for the next commit, not dropped.
TEST_F(PrefsDBTest, ARemovalRefusedAtItsSecondStatementByAFullDiskIsKept)
{
    TFaultVfs vfs;
    TLogCapture log;
    TPrefsDB prefs;
    prefs.SetString("name", "Ada", 0, false);
    prefs.SetString("name", "Brin", 1, true);
    // Deleting the player row writes more than the page cache holds, so the disk is met at once.
    EXPECT_EQ(Query("CREATE TABLE scratch (b BLOB)"), "<none>");
    // Fires when the row in users is deleted, so the removal meets the full disk part-way and not
    // at its start.
    EXPECT_EQ(Query("CREATE TRIGGER spill AFTER DELETE ON users BEGIN INSERT INTO scratch VALUES (zeroblob(8000000));"
                    " END"),
              "<none>");
    vfs.SetDiskFull(true);
    // Returns no result; that the removal did not reach the file shows in the Commit below.
    prefs.RemoveUser(0);
    EXPECT_FALSE(prefs.Commit());
    vfs.SetDiskFull(false);
    // The trigger has done its part. The retried removal then deletes just the player, without
    // writing the large blob.
    EXPECT_EQ(Query("DROP TRIGGER spill"), "<none>");
    EXPECT_TRUE(prefs.Commit());
    EXPECT_EQ(Query("SELECT count(*) FROM users"), "1");
    EXPECT_EQ(Query("SELECT value FROM user_values"), "Brin");
    const std::vector<std::string> lines = log.Matching("[TPrefsWriter::Write]");
    // One line, although both the removal and the Commit after it were tried on the full disk.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("kept for the next commit: database or disk is full"), std::string::npos) << lines[0];
}

// The disk is full when the store closes and has room by the writer's last try: nothing is
// called lost, and the file has it all.
TEST_F(PrefsDBTest, TheExitLineComesAfterTheLastTryAndNamesOnlyWhatItMissed)
{
    TFaultVfs vfs;
    TLogCapture log;
    bool closing = false;
    int awaited = 0;
    // Counts awaited commits once the store is closing, as the first condition stops the count
    // before that. The second of them frees the disk, just ahead of the last try.
    TPrefsWriter::SetStepHookForTesting([&](TPrefsWriteStep step) {
        if (step == TPrefsWriteStep::kAwaited && closing && ++awaited == 2)
            vfs.SetDiskFull(false);
    });
    {
        TPrefsDB prefs;
        prefs.SetString("name", "Ada", 0, true);
        vfs.SetDiskFull(true);
        prefs.SetString("score", "7", 0, false);
        prefs.CommitInBackground();
        // Set as the last step of the block, so that the awaited commit of the first set is not
        // counted and the count starts with the destructor.
        closing = true;
    }
    TPrefsWriter::SetStepHookForTesting(nullptr);
    EXPECT_EQ(awaited, 2) << "the close's commit, then the writer's last try";
    // The index is evaluated only if the check fails, when there is at least one line; on success
    // the message is not built.
    EXPECT_TRUE(log.Matching("[TPrefsStorage::Close]").empty()) << log.Matching("[TPrefsStorage::Close]")[0];
    EXPECT_EQ(Query("SELECT group_concat(v) FROM (SELECT key || '=' || value AS v FROM user_values ORDER BY v)"),
              "name=Ada,score=7");
}

// Two ways to deny writing, which the store must answer alike: values are read, and changes last
// for the run only.
struct TReadOnlyCase {
    const char* mName;
    // The folder may not be written, rather than the file: SQLite can make no index of the log.
    bool mFolder;
};

class PrefsReadOnlyTest : public TPrefsTest, public ::testing::WithParamInterface<TReadOnlyCase> { };

TEST_P(PrefsReadOnlyTest, AReadOnlyFileIsReadAndSaysOnceThatChangesWillNotBeKept)
{
    {
        TPrefsDB prefs;
        prefs.SetString("title", "Wisp", kGlobals, false);
        prefs.SetString("name", "Ada", 0, false);
        prefs.SetCurrentUser(0);
    }
    ASSERT_EQ(Query("PRAGMA journal_mode"), "wal");
    // Taken before writing is denied, to show at the end that the file did not change by a single
    // byte.
    const std::string before = DatabaseFileBytes(DatabasePath());
    Restart();
    // Held as optionals so that each case sets up just its own restriction, and so that the
    // folder's can be ended before the final checks.
    std::optional<TFaultVfs> vfs;
    std::optional<TReadOnlyFolder> folder;
    if (GetParam().mFolder) {
        folder.emplace(mTree.Path("user"));
        // Some accounts, such as root, may write whatever the folder's permissions say. The case
        // could then show nothing, so it is skipped.
        if (folder->StillWritable())
            GTEST_SKIP() << "the folder can still be written";
    } else {
        vfs.emplace();
        vfs->SetReadOnly(true);
    }
    TLogCapture log;
    {
        TPrefsDB prefs;
        // The warning comes at construction, before the game has made a change that would be lost.
        EXPECT_TRUE(log.Contains("changes will not be kept"));
        EXPECT_EQ(Text(prefs.GetString("title", "-", kGlobals)), "Wisp");
        EXPECT_EQ(prefs.GetCurrentUser(), 0);
        EXPECT_EQ(Text(prefs.GetString("name", "-", kCurrent)), "Ada");
        // Changes hold for this run.
        prefs.SetString("title", "Other", kGlobals, true);
        prefs.SetString("name", "Brin", 1, true);
        // Ada was number 0 and Brin number 1, so the removal leaves one player and moves Brin down
        // to 0, in memory only.
        prefs.RemoveUser(0);
        EXPECT_FALSE(prefs.Commit());
        EXPECT_EQ(Text(prefs.GetString("title", "-", kGlobals)), "Other");
        EXPECT_EQ(prefs.GetUserCount(), 1);
        EXPECT_EQ(Text(prefs.GetString("name", "-", 0)), "Brin");
    }
    // The two sets, the removal and the Commit each ask for a write, yet the line from the opening
    // stays the only one.
    EXPECT_EQ(log.Matching("[TPrefs").size(), 1u) << "one line, not one a commit";
    folder.reset();
    EXPECT_EQ(DatabaseFileBytes(DatabasePath()), before);
    // Side files are ruled out in the folder case only; for a read-only file the check passes
    // whatever lies beside it.
    for (const char* side : {"-journal", "-wal", "-shm"})
        EXPECT_TRUE(!GetParam().mFolder || !std::filesystem::exists(DatabasePath() + side)) << side;
}

INSTANTIATE_TEST_SUITE_P(Places, PrefsReadOnlyTest,
                         ::testing::Values(TReadOnlyCase{"File", false}, TReadOnlyCase{"Folder", true}),
                         [](const ::testing::TestParamInfo<TReadOnlyCase>& info) { return info.param.mName; });

} // namespace
