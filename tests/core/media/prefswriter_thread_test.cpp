// The preferences store's writer: a commit handed to it returns while the file is still being
// written (reads see it meanwhile), a commit that waits returns once the file has everything
// handed before it, a batch the disk refused goes first at the next commit, and no commit syncs
// on the caller's thread.
#include "tests/support/assetsupport.h"
#include "tests/support/logsupport.h"
#include "tests/support/prefssupport.h"

#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "core/media/tprefsdb.h"
#include "core/media/tprefswriter.h"

using namespace LF50;
using namespace WispTest;

namespace {

class PrefsWriterThreadTest : public TPrefsTest {
protected:
    void TearDown() override
    {
        TPrefsWriter::SetStepHookForTesting(nullptr);
        TPrefsTest::TearDown();
    }

    // Holds the writer at the start of each batch until the gate opens; notes the thread it
    // held.
    void HoldTheWriterAt(TGate& gate)
    {
        TPrefsWriter::SetStepHookForTesting([this, &gate](TPrefsWriteStep step) {
            if (step != TPrefsWriteStep::kBegin)
                return;
            mHeldThread = std::this_thread::get_id();
            gate.Pass();
        });
    }

    // Notes the thread that writes the batches.
    void NoteTheCommitThread()
    {
        TPrefsWriter::SetStepHookForTesting([this](TPrefsWriteStep step) {
            if (step == TPrefsWriteStep::kAwaited)
                return;
            std::lock_guard<std::mutex> guard(mCommitLock);
            mCommitThread = std::this_thread::get_id();
        });
    }
    std::thread::id CommitThread()
    {
        std::lock_guard<std::mutex> guard(mCommitLock);
        return mCommitThread;
    }

    std::thread::id mHeldThread;
    std::mutex mCommitLock;
    std::thread::id mCommitThread;
};

TEST_F(PrefsWriterThreadTest, AHandedCommitReturnsWhileTheWriterIsHeldAndAWaitingOneFollowsIt)
{
    TGate gate;
    TPrefsDB prefs;
    HoldTheWriterAt(gate);
    prefs.SetString("scene", "left", TPrefsDB::kGlobals, false);
    prefs.SetString("name", "Ada", 0, false);
    EXPECT_TRUE(prefs.CommitInBackground());
    ASSERT_TRUE(gate.WaitArrived()) << "the writer never took the batch";
    EXPECT_NE(mHeldThread, std::this_thread::get_id()) << "the commit ran on the caller's thread";
    EXPECT_EQ(Query("SELECT value FROM globals WHERE key = 'scene'"), "<none>") << "the writer is held";
    // Reads see the batch on its way, and a newer one over it.
    EXPECT_EQ(std::string(prefs.GetString("scene", "-", TPrefsDB::kGlobals).CStr()), "left");
    EXPECT_EQ(prefs.GetUserCount(), 1);
    prefs.SetString("scene", "left again", TPrefsDB::kGlobals, false);
    EXPECT_TRUE(prefs.CommitInBackground());
    EXPECT_EQ(std::string(prefs.GetString("scene", "-", TPrefsDB::kGlobals).CStr()), "left again");
    EXPECT_EQ(std::string(prefs.GetString("name", "-", 0).CStr()), "Ada");

    gate.Open();
    EXPECT_TRUE(prefs.Commit());
    EXPECT_EQ(Query("SELECT value FROM globals WHERE key = 'scene'"), "left again");
    EXPECT_EQ(Query("SELECT value FROM user_values WHERE key = 'name'"), "Ada");
}

// Batches handed while the disk is full stay queued in order: the next commit writes the refused
// one first, then the rest, and the reason is said once.
TEST_F(PrefsWriterThreadTest, BatchesTheDiskRefusedAreWrittenInOrderByTheNextCommit)
{
    TFaultVfs vfs;
    TLogCapture log;
    TPrefsDB prefs;
    vfs.SetDiskFull(true);
    prefs.SetString("name", "Ada", 0, false);
    prefs.SetInt("counter", 1, TPrefsDB::kGlobals, false);
    EXPECT_TRUE(prefs.CommitInBackground());
    prefs.SetInt("counter", 2, TPrefsDB::kGlobals, false);
    EXPECT_TRUE(prefs.CommitInBackground());
    EXPECT_FALSE(prefs.Commit());
    EXPECT_EQ(Query("SELECT count(*) FROM users"), "0");
    EXPECT_EQ(prefs.GetInt("counter", -1, TPrefsDB::kGlobals), 2) << "still on its way";
    EXPECT_EQ(std::string(prefs.GetString("name", "-", 0).CStr()), "Ada");
    vfs.SetDiskFull(false);
    EXPECT_TRUE(prefs.Commit());
    EXPECT_EQ(Query("SELECT value FROM globals WHERE key = 'counter'"), "2");
    EXPECT_EQ(Query("SELECT value FROM user_values WHERE key = 'name'"), "Ada");
    EXPECT_EQ(log.Matching("[TPrefs").size(), 1u);
    EXPECT_TRUE(log.Contains("full"));
}

// A commit, waited for or not, syncs nothing: the log takes it without a sync, and copying the log
// back into the file syncs, on a thread of its own, never the caller's. The one sync a commit may
// make is of the log's header, when it is the first written after a copy back emptied the log.
TEST_F(PrefsWriterThreadTest, CommitsSyncNothingAndTheLogIsCopiedBackOnAThreadOfItsOwn)
{
    TFaultVfs vfs;
    TPrefsDB prefs;
    NoteTheCommitThread();
    vfs.CountSyncs();
    // Enough pages for a few copies back.
    const std::string blob(64 * 1024, 'w');
    const int rounds = 4 * TPrefsWriter::kCheckpointPages / 16;
    for (int round = 0; round < rounds; ++round) {
        prefs.SetBytes(TString::Format("blob%d", round % 7), blob.data(), static_cast<int32_t>(blob.size()), 0, false);
        prefs.SetInt("round", round, TPrefsDB::kGlobals, false);
        EXPECT_TRUE(round % 5 == 0 ? prefs.Commit() : prefs.CommitInBackground());
    }
    EXPECT_TRUE(prefs.Commit());
    const std::thread::id commitThread = CommitThread();
    EXPECT_TRUE(vfs.WaitForSyncBeside({std::this_thread::get_id(), commitThread})) << "the log was never copied back";
    std::map<std::thread::id, int> syncs = vfs.SyncsByThread();
    EXPECT_EQ(syncs[std::this_thread::get_id()], 0) << "on the caller's thread";
    const int copiesBack = rounds * 16 / TPrefsWriter::kCheckpointPages;
    EXPECT_LE(syncs[commitThread], copiesBack) << "on the commit thread, of " << rounds << " commits";
    EXPECT_EQ(Query("SELECT value FROM globals WHERE key = 'round'"), std::to_string(rounds - 1));
}

// A save made once the log has been copied back finds it started again by the copy, which took
// the new header's sync: a player waiting for the save waits for no sync of the disk.
TEST_F(PrefsWriterThreadTest, ASaveAfterACopyBackFindsTheLogStartedAgainAndSyncsNothing)
{
    TFaultVfs vfs;
    TPrefsDB prefs;
    NoteTheCommitThread();
    vfs.CountSyncs();
    // Past the size at which the log is copied back, in one commit.
    const std::string blob((TPrefsWriter::kCheckpointPages + 2) * 4096, 'w');
    prefs.SetBytes("blob", blob.data(), static_cast<int32_t>(blob.size()), 0, false);
    ASSERT_TRUE(prefs.Commit());
    const std::thread::id commitThread = CommitThread();
    // The log's sync and the file's, then the new log's header.
    ASSERT_TRUE(vfs.WaitForSyncBeside({std::this_thread::get_id(), commitThread}, 3))
        << "the log was not started again after its copy back";
    vfs.CountSyncs();
    prefs.SetInt("round", 1, TPrefsDB::kGlobals, false);
    EXPECT_TRUE(prefs.Commit());
    std::map<std::thread::id, int> syncs = vfs.SyncsByThread();
    EXPECT_EQ(syncs[commitThread], 0) << "the save started the log again itself";
    EXPECT_EQ(syncs[std::this_thread::get_id()], 0);
    EXPECT_EQ(Query("SELECT value FROM globals WHERE key = 'round'"), "1");
}

// Two stores on one new file: the second's player was made on the row the first's took. While
// the batch that moves her is on its way, and once it is in, a value she never wrote reads as
// absent, never as the other player's.
TEST_F(PrefsWriterThreadTest, APlayerMovingToAFreeRowNeverReadsTheOtherProcesssPlayer)
{
    TPrefsDB first;
    TPrefsDB second;
    first.SetString("name", "Ada", 0, false);
    first.SetString("score", "9", 0, true);
    TGate begun;
    TGate committed;
    TPrefsWriter::SetStepHookForTesting([&](TPrefsWriteStep step) {
        if (step == TPrefsWriteStep::kBegin)
            begun.Pass();
        else if (step == TPrefsWriteStep::kCommitted)
            committed.Pass();
    });
    second.SetString("name", "Brin", 0, false);
    EXPECT_TRUE(second.CommitInBackground());
    const auto readsHerOwn = [&second] {
        return std::string(second.GetString("score", "-", 0).CStr()) == "-" &&
            std::string(second.GetString("name", "-", 0).CStr()) == "Brin";
    };
    ASSERT_TRUE(begun.WaitArrived());
    EXPECT_TRUE(readsHerOwn()) << "before the batch";
    begun.Open();
    ASSERT_TRUE(committed.WaitArrived());
    EXPECT_TRUE(readsHerOwn()) << "with the batch in the file";
    committed.Open();
    EXPECT_TRUE(second.Commit());
    EXPECT_TRUE(readsHerOwn()) << "once the store moved to her row";
    EXPECT_EQ(std::string(first.GetString("score", "-", 0).CStr()), "9");
}

// A batch that would have moved a new player to a free row is dropped (the file refuses a value it
// holds): the move is forgotten with it, and the player is made again by the next commit.
TEST_F(PrefsWriterThreadTest, ADroppedBatchLeavesNoMovedRowBehind)
{
    TLogCapture log;
    {
        TPrefsDB first;
        TPrefsDB second;
        first.SetString("name", "Ada", 0, true);
        EXPECT_EQ(Query("CREATE TRIGGER refuse BEFORE INSERT ON user_values WHEN new.key = 'refused'"
                        " BEGIN SELECT RAISE(ABORT, 'refused by hand'); END"),
                  "<none>");
        second.SetString("name", "Brin", 0, false);
        second.SetString("refused", "x", 0, false);
        EXPECT_FALSE(second.Commit());
        second.SetString("score", "5", 0, false);
        EXPECT_TRUE(second.Commit());
        EXPECT_EQ(std::string(second.GetString("score", "-", 0).CStr()), "5");
    }
    EXPECT_EQ(log.Matching("dropped").size(), 1u);
    Restart();
    TPrefsDB prefs;
    ASSERT_EQ(prefs.GetUserCount(), 2) << "the second store's player was made again";
    EXPECT_EQ(std::string(prefs.GetString("name", "-", 0).CStr()), "Ada");
    EXPECT_EQ(std::string(prefs.GetString("score", "-", 1).CStr()), "5");
}

} // namespace
