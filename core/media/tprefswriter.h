// TPrefsWriter: the threads that write the preferences store's commits into its file, so that a
// save returns before the disk has it unless its caller asks to wait. The storage hands it
// batches in order; the commit thread writes each as one transaction on a connection of its own,
// in that order, into the write-ahead log (no sync), and the checkpoint thread copies the log back
// into the file on a third connection (the only writes that sync).
//
// Threads and locks: the storage's thread (the main thread) calls every public function and owns
// the writer. The commit thread owns the commit connection and runs the step hook; the checkpoint
// thread owns the checkpoint connection. mLock guards the queue, mHanded, mStalled, mFailure,
// mDropped and every change of mRebase; the commit thread sets mCommitted under it, and anyone
// reads mCommitted without it. The commit thread reads mRebase without the lock (it alone adds to
// it, once a transaction has committed) and alone uses mTransactionRebase. The checkpoint thread's
// lock is taken under no other lock. A batch is never changed once handed, so both threads read it
// without a lock.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/foundation/tstring.h"

struct sqlite3;

namespace LF50 {

class TPrefsStatement;

using TPrefsBytes = std::vector<uint8_t>;

// Orders keys as the key columns compare them: ASCII letters without case.
struct TPrefsNoCaseLess {
    bool operator()(const std::string& a, const std::string& b) const;
};
// Values as stored (through the cipher) by key; the map key keeps the spelling last written.
using TPrefsValues = std::map<std::string, TPrefsBytes, TPrefsNoCaseLess>;

// One commit: the rows it makes, removes and renumbers, and the values it writes.
struct TPrefsBatch {
    int64_t mInstall = 0;
    // The install row mInstall is made, with mInstallKey.
    bool mMakeInstall = false;
    std::string mInstallKey;
    // Players removed with their values, before the rest.
    std::vector<int64_t> mRemovedUsers;
    // New players, and earlier players at a new place: (row, number).
    std::vector<std::pair<int64_t, int64_t>> mNewUsers;
    std::vector<std::pair<int64_t, int64_t>> mNumbers;
    TPrefsValues mMeta;
    TPrefsValues mGlobals;
    // By the player's row.
    std::map<int64_t, TPrefsValues> mUsers;
};

// Rows a batch was to make that the file had already given to another process's rows, and the
// rows the file gave them instead: by the storage's row, the file's row.
struct TPrefsRebase {
    std::map<int64_t, int64_t> mInstalls;
    std::map<int64_t, int64_t> mUsers;
    bool IsEmpty() const { return mInstalls.empty() && mUsers.empty(); }
};

// Where the commit thread is in a batch, for a test's hold; kAwaited: a caller of Flush starts
// waiting for the queue (on the caller's thread).
enum class TPrefsWriteStep { kBegin, kCommitted, kAwaited };

class TPrefsWriter {
public:
    // Pages of write-ahead log after which the log is copied back into the file. Small, so that
    // the log never holds much that only it has, and a nearly full disk keeps room for a save.
    static constexpr int kCheckpointPages = 16;
    // The log's file is cut back to this once it starts again from its beginning: what a copy
    // back freed goes back to the disk, and a few saves' room stays with the log.
    static constexpr int kLogSizeLimitBytes = 128 * 1024;

    // Opens the writer's connections to the database at path (made, and in write-ahead mode) and
    // starts its threads; null, with one log line, when it cannot.
    static std::unique_ptr<TPrefsWriter> Start(const TString& path);
    // Writes what it can of the queue, ends the threads and closes the connections.
    ~TPrefsWriter();
    TPrefsWriter(const TPrefsWriter&) = delete;
    TPrefsWriter& operator=(const TPrefsWriter&) = delete;

    // Queues the batch behind the others and returns at once: its number, counted from 1. A
    // writer stopped at a batch the file refused for now (a full disk) tries it again; a batch the
    // file will never take (a row it refuses) is dropped with one line for each new reason, so
    // that the batches behind it land.
    uint64_t Hand(std::shared_ptr<const TPrefsBatch> batch);
    // Waits until every batch handed so far is in the file: true. False when a batch was
    // refused (one log line for each new reason): it and those behind it stay queued for the
    // next Hand or Flush, which tries them again; also false when the last batch tried was
    // dropped.
    bool Flush();
    // The rows given anew since the last call, once nothing is queued (the batches in the queue
    // still name the storage's rows): empty while batches are queued.
    TPrefsRebase TakeRebase();
    // The number of the last batch in the file, or dropped.
    uint64_t GetCommitted() const { return mCommitted.load(std::memory_order_acquire); }
    // The numbers of the batches dropped since the last call (the file refused them for what
    // they hold: the rows they were to make were not made).
    std::vector<uint64_t> TakeDropped();
    // The file's row of the storage's player or install row as the committed batches moved it;
    // the row itself when none did.
    int64_t FileUserRow(int64_t row);
    int64_t FileInstallRow(int64_t row);
    // The last try: writes what it can of the queue, ends the threads and closes the
    // connections. The number of the last batch in the file, or dropped.
    uint64_t Close();

    // True for a refusal that can pass (space, a lock, the disk itself); false for one the file
    // would repeat for ever (what a batch holds).
    static bool RefusalPasses(int code);
    // Sets the connection's sync to what the file's journal needs: none at a commit with a
    // write-ahead log (a killed process keeps every commit; the checkpoints sync), every commit
    // without one.
    static bool SetSync(sqlite3* db);

    // Runs hook on the commit thread before each batch's transaction and after its commit, and
    // on the caller's thread as Flush starts to wait, in every writer of this process; null
    // removes it.
    static void SetStepHookForTesting(std::function<void(TPrefsWriteStep)> hook);

private:
    class TCommitThread;
    class TCheckpointThread;
    struct TQueued {
        uint64_t mNumber = 0;
        std::shared_ptr<const TPrefsBatch> mBatch;
    };

    TPrefsWriter() = default;
    // The commit thread's loop, until stopped with nothing it can write.
    void RunCommits(const TCommitThread& thread);
    // One transaction: SQLITE_OK when it committed; else SQLite's code where the step failed,
    // and failure its reason.
    int Write(const TPrefsBatch& batch, std::string& failure);
    bool WriteRows(const TPrefsBatch& batch);
    // Steps the statement: true when it is done; else the code and reason, taken while the
    // statement still stands (finalising another statement resets the connection's code).
    bool StepDone(TPrefsStatement& statement);
    bool ExecuteStep(const char* sql);
    bool WriteValues(bool global, bool meta, int64_t scope, const TPrefsValues& values);
    // The batch's install row in the file, made when the batch makes it: false when it fails.
    bool MakeInstall(const TPrefsBatch& batch, int64_t& install);
    // The player row in the file for the storage's row, within the transaction; a new player
    // whose row the file has given to another gets a free one.
    int64_t TransactionUserRow(int64_t row) const;
    bool MakeUser(int64_t row, int64_t install, int64_t number);
    static int OnLogGrown(void* writer, sqlite3* db, const char* name, int pages);

    sqlite3* mDb = nullptr;
    std::unique_ptr<TCheckpointThread> mCheckpointThread;
    std::unique_ptr<TCommitThread> mCommitThread;
    std::mutex mLock;
    std::condition_variable mWake;
    std::condition_variable mDone;
    std::deque<TQueued> mQueue;
    uint64_t mHanded = 0;
    std::atomic<uint64_t> mCommitted{0};
    // Stopped at the queue's first batch until the next Hand or Flush.
    bool mStalled = false;
    // The reason of the last refused batch, so that a disk that stays full is reported once;
    // empty once a batch is in the file.
    std::string mFailure;
    // The rows moved by committed batches. Only the commit thread adds to it, under mLock;
    // TakeRebase empties it under mLock when nothing is queued.
    TPrefsRebase mRebase;
    // The rows moved by the transaction under way: they join mRebase once it commits, and are
    // forgotten with it when it fails.
    TPrefsRebase mTransactionRebase;
    // The code and reason of the step that failed in the transaction under way.
    int mStepCode = 0;
    std::string mStepFailure;
    std::vector<uint64_t> mDropped;
    bool mClosed = false;
    // The log's pages after the last commit (the commit thread's own count).
    std::atomic<int> mLogPages{0};
};

} // namespace LF50
