// TPrefsWriter: the commit and checkpoint threads of the preferences store.
#include "core/media/tprefswriter.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "core/foundation/tlog.h"
#include "core/foundation/tthread.h"
#include "core/media/tprefsstatement.h"

namespace LF50 {

namespace {

// How long a connection of the writer waits for a lock another connection holds.
constexpr int kPrefsWriterBusyMs = 2000;
// How long a commit lets the copy back run first once the log has grown past twice its size.
constexpr std::chrono::milliseconds kCopyBackWaitLimit{20};

std::mutex gPrefsStepHookLock;
std::function<void(TPrefsWriteStep)> gPrefsStepHook;

void RunPrefsStepHook(TPrefsWriteStep step)
{
    std::function<void(TPrefsWriteStep)> hook;
    {
        std::lock_guard<std::mutex> guard(gPrefsStepHookLock);
        hook = gPrefsStepHook;
    }
    if (hook)
        hook(step);
}

// The ASCII folding of SQLite's NOCASE collation.
unsigned char PrefsFoldCase(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
}

// Waits a millisecond at a time for a lock another connection holds, up to kPrefsWriterBusyMs: a
// commit the player waits for goes on as soon as the copy back lets go of the log, where SQLite's
// own timeout would sleep on for up to a tenth of a second.
int PrefsWaitForLock(void*, int tries)
{
    if (tries >= kPrefsWriterBusyMs)
        return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 1;
}

// A connection of the writer; the file's journal mode comes with it.
sqlite3* OpenPrefsWriterConnection(const TString& path)
{
    sqlite3* db = nullptr;
    const std::string sizeLimit = "PRAGMA journal_size_limit = " + std::to_string(TPrefsWriter::kLogSizeLimitBytes);
    if (sqlite3_open_v2(path.CStr(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK || !TPrefsWriter::SetSync(db) ||
        sqlite3_exec(db, sizeLimit.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        LogLine(TString::Format("[TPrefsWriter::Start] \"%s\" does not open for the writer: %s", path,
                                db != nullptr ? sqlite3_errmsg(db) : "no memory"));
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_handler(db, &PrefsWaitForLock, nullptr);
    return db;
}

// The statement that writes a value row: ?1 the scope (install or player row), ?2 the key, ?3 the
// value. A write replaces the row, its key spelling included.
const char* PrefsWriteSql(bool global, bool meta)
{
    if (meta)
        return "INSERT INTO metaglobals (key, value) VALUES (?2, ?3) ON CONFLICT (key) DO UPDATE SET"
               " key = excluded.key, value = excluded.value";
    return global ? "INSERT INTO globals (install, key, value) VALUES (?1, ?2, ?3) ON CONFLICT (install, key)"
                    " DO UPDATE SET key = excluded.key, value = excluded.value"
                  : "INSERT INTO user_values (user, key, value) VALUES (?1, ?2, ?3) ON CONFLICT (user, key)"
                    " DO UPDATE SET key = excluded.key, value = excluded.value";
}

// A batch refused for a reason that can pass (space, a lock, the disk itself) waits for the next
// try; one refused for what it holds would be refused for ever.
bool PrefsRefusalPasses(int code)
{
    switch (code & 0xff) {
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_NOMEM:
    case SQLITE_PROTOCOL:
    case SQLITE_INTERRUPT:
    case SQLITE_PERM:
    case SQLITE_NOLFS:
        return true;
    default:
        return false;
    }
}

// True when sql, given ?1, finds a row.
bool PrefsRowFound(sqlite3* db, const char* sql, int64_t id)
{
    TPrefsStatement find(db, sql);
    return find.Bind(1, id).Step() == SQLITE_ROW;
}

int64_t PrefsNextRow(sqlite3* db, const char* sql)
{
    TPrefsStatement highest(db, sql);
    return highest.Step() == SQLITE_ROW ? highest.Int(0) + 1 : 1;
}

int64_t PrefsMappedRow(const std::map<int64_t, int64_t>& rows, int64_t row)
{
    const auto found = rows.find(row);
    return found != rows.end() ? found->second : row;
}

} // namespace

bool TPrefsWriter::RefusalPasses(int code)
{
    return PrefsRefusalPasses(code);
}

bool TPrefsNoCaseLess::operator()(const std::string& a, const std::string& b) const
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return PrefsFoldCase(x) < PrefsFoldCase(y); });
}

// Copies the write-ahead log back into the file when the commit thread asks, on its own
// connection, which it closes at its end.
class TPrefsWriter::TCheckpointThread : public TThread {
public:
    explicit TCheckpointThread(sqlite3* db) : mDb(db) { }
    ~TCheckpointThread() override
    {
        RequestStop();
        Join();
        sqlite3_close(mDb);
    }

    void Request()
    {
        std::lock_guard<std::mutex> guard(mLock);
        mWanted = true;
        mWake.notify_all();
    }
    // Waits until every request so far has been run, or for at most limit.
    void WaitIdle(std::chrono::milliseconds limit)
    {
        std::unique_lock<std::mutex> lock(mLock);
        mWake.wait_for(lock, limit, [this] { return (!mWanted && !mBusy) || IsStopRequested(); });
    }
    void RequestStop() override
    {
        TThread::RequestStop();
        std::lock_guard<std::mutex> guard(mLock);
        mWake.notify_all();
    }

protected:
    void Run(TThreadState&) override
    {
        std::unique_lock<std::mutex> lock(mLock);
        for (;;) {
            mWake.wait(lock, [this] { return mWanted || IsStopRequested(); });
            if (IsStopRequested())
                return;
            mWanted = false;
            mBusy = true;
            lock.unlock();
            // Passive: it copies what no reader still needs and never holds a commit up. What it
            // leaves waits for the next request, or for the last connection's close.
            int logFrames = 0;
            int copied = 0;
            if (sqlite3_wal_checkpoint_v2(mDb, "main", SQLITE_CHECKPOINT_PASSIVE, &logFrames, &copied) == SQLITE_OK &&
                logFrames > 0 && copied == logFrames)
                StartTheLogAgain();
            lock.lock();
            mBusy = false;
            mWake.notify_all();
        }
    }

private:
    // The first write after a full copy back starts the log from its beginning and syncs its new
    // header: a write of its own here takes that sync, so that a commit, which a player may be
    // waiting for, seldom meets it. It writes the file's header page with the version it holds:
    // a row rewritten with its own value writes no page at all and would leave the start to the
    // next commit. After a commit that came first it only adds that page to the log.
    void StartTheLogAgain()
    {
        if (sqlite3_exec(mDb, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
            return;
        std::string rewrite;
        {
            TPrefsStatement version(mDb, "PRAGMA user_version");
            if (version.Step() == SQLITE_ROW)
                rewrite = "PRAGMA user_version = " + std::to_string(version.Int(0));
        }
        if (rewrite.empty() || sqlite3_exec(mDb, rewrite.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK ||
            sqlite3_exec(mDb, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
            sqlite3_exec(mDb, "ROLLBACK", nullptr, nullptr, nullptr);
    }

    sqlite3* mDb;
    std::mutex mLock;
    std::condition_variable mWake;
    bool mWanted = false;
    bool mBusy = false;
};

class TPrefsWriter::TCommitThread : public TThread {
public:
    explicit TCommitThread(TPrefsWriter& writer) : mWriter(writer) { }
    ~TCommitThread() override
    {
        RequestStop();
        Join();
    }

    void RequestStop() override
    {
        TThread::RequestStop();
        std::lock_guard<std::mutex> guard(mWriter.mLock);
        mWriter.mWake.notify_all();
    }

protected:
    void Run(TThreadState&) override { mWriter.RunCommits(*this); }

private:
    TPrefsWriter& mWriter;
};

std::unique_ptr<TPrefsWriter> TPrefsWriter::Start(const TString& path)
{
    sqlite3* commitDb = OpenPrefsWriterConnection(path);
    sqlite3* checkpointDb = commitDb != nullptr ? OpenPrefsWriterConnection(path) : nullptr;
    if (checkpointDb == nullptr) {
        sqlite3_close(commitDb);
        return nullptr;
    }
    std::unique_ptr<TPrefsWriter> writer(new TPrefsWriter());
    writer->mDb = commitDb;
    writer->mCheckpointThread = std::make_unique<TCheckpointThread>(checkpointDb);
    // Also keeps the commits from copying the log back themselves.
    sqlite3_wal_hook(commitDb, &TPrefsWriter::OnLogGrown, writer.get());
    writer->mCommitThread = std::make_unique<TCommitThread>(*writer);
    // The commits at the frame's priority: a save someone waits for is not kept behind other
    // programs. The copy back, which only waits for the disk, below it.
    writer->mCheckpointThread->Start(-1);
    writer->mCommitThread->Start(0);
    if (!writer->mCheckpointThread->IsStarted() || !writer->mCommitThread->IsStarted()) {
        LogLine("[TPrefsWriter::Start] The writer's threads do not start.");
        return nullptr;
    }
    return writer;
}

TPrefsWriter::~TPrefsWriter()
{
    Close();
}

uint64_t TPrefsWriter::Close()
{
    if (!std::exchange(mClosed, true)) {
        Flush();
        // The commit thread first: its last commit may still ask for a checkpoint.
        mCommitThread.reset();
        mCheckpointThread.reset();
        sqlite3_close(mDb);
        mDb = nullptr;
    }
    return GetCommitted();
}

uint64_t TPrefsWriter::Hand(std::shared_ptr<const TPrefsBatch> batch)
{
    std::lock_guard<std::mutex> guard(mLock);
    mQueue.push_back(TQueued{++mHanded, std::move(batch)});
    mStalled = false;
    mWake.notify_all();
    return mHanded;
}

bool TPrefsWriter::Flush()
{
    std::unique_lock<std::mutex> lock(mLock);
    if (mQueue.empty())
        return mFailure.empty();
    mStalled = false;
    mWake.notify_all();
    RunPrefsStepHook(TPrefsWriteStep::kAwaited);
    mDone.wait(lock, [this] { return mQueue.empty() || mStalled; });
    return mQueue.empty() && mFailure.empty();
}

TPrefsRebase TPrefsWriter::TakeRebase()
{
    std::lock_guard<std::mutex> guard(mLock);
    if (!mQueue.empty())
        return {};
    return std::exchange(mRebase, {});
}

std::vector<uint64_t> TPrefsWriter::TakeDropped()
{
    std::lock_guard<std::mutex> guard(mLock);
    return std::exchange(mDropped, {});
}

int64_t TPrefsWriter::FileUserRow(int64_t row)
{
    std::lock_guard<std::mutex> guard(mLock);
    return PrefsMappedRow(mRebase.mUsers, row);
}

int64_t TPrefsWriter::FileInstallRow(int64_t row)
{
    std::lock_guard<std::mutex> guard(mLock);
    return PrefsMappedRow(mRebase.mInstalls, row);
}

bool TPrefsWriter::SetSync(sqlite3* db)
{
    // The journal mode is known once the file's header has been read.
    if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    bool logged = false;
    {
        TPrefsStatement mode(db, "PRAGMA journal_mode");
        logged = mode.Step() == SQLITE_ROW && mode.Text(0) == "wal";
    }
    return sqlite3_exec(db, logged ? "PRAGMA synchronous = NORMAL" : "PRAGMA synchronous = FULL", nullptr, nullptr,
                        nullptr) == SQLITE_OK;
}

void TPrefsWriter::SetStepHookForTesting(std::function<void(TPrefsWriteStep)> hook)
{
    std::lock_guard<std::mutex> guard(gPrefsStepHookLock);
    gPrefsStepHook = std::move(hook);
}

void TPrefsWriter::RunCommits(const TCommitThread& thread)
{
    std::unique_lock<std::mutex> lock(mLock);
    for (;;) {
        mWake.wait(lock, [&] { return thread.IsStopRequested() || (!mQueue.empty() && !mStalled); });
        // Asked to stop: what it can still write goes first.
        if (mQueue.empty() || mStalled)
            return;
        const TQueued next = mQueue.front();
        const std::string refused = mFailure;
        lock.unlock();
        // Commits faster than the log is copied back would grow it without bound: past twice the
        // copy-back size, the next one lets the copy run first (the commit thread itself never
        // syncs). Only a little while: a copy waiting for a busy disk must not hold a save that
        // the player waits for.
        // A batch the disk refused goes again once the copy back has had its try with whatever
        // room came back: the file takes what the log holds, and the log starts again in its own
        // room instead of growing into what the copy needs.
        if (!refused.empty())
            mCheckpointThread->Request();
        if (!refused.empty() || mLogPages.load(std::memory_order_relaxed) >= 2 * kCheckpointPages)
            mCheckpointThread->WaitIdle(kCopyBackWaitLimit);
        RunPrefsStepHook(TPrefsWriteStep::kBegin);
        std::string failure;
        const int result = Write(*next.mBatch, failure);
        if (result == SQLITE_OK)
            RunPrefsStepHook(TPrefsWriteStep::kCommitted);
        // What the log holds goes back into the file, so that the next try finds the log's room
        // free again once the disk takes the copy.
        else if (PrefsRefusalPasses(result))
            mCheckpointThread->Request();
        lock.lock();
        if (result == SQLITE_OK) {
            // The moved rows count from the commit on: readers look them up by the number.
            for (const auto& [row, given] : mTransactionRebase.mInstalls)
                mRebase.mInstalls[row] = given;
            for (const auto& [row, given] : mTransactionRebase.mUsers)
                mRebase.mUsers[row] = given;
            mQueue.pop_front();
            mCommitted.store(next.mNumber, std::memory_order_release);
            mFailure.clear();
        } else if (PrefsRefusalPasses(result)) {
            mStalled = true;
            if (failure != mFailure)
                LogLine(TString::Format("[TPrefsWriter::Write] Changes not saved, kept for the next commit: %s",
                                        failure.c_str()));
            mFailure = failure;
        } else {
            // Kept, it would hold every later batch back for the rest of the run.
            mQueue.pop_front();
            mDropped.push_back(next.mNumber);
            mCommitted.store(next.mNumber, std::memory_order_release);
            if (failure != mFailure)
                LogLine(TString::Format("[TPrefsWriter::Write] Changes dropped, the file refuses them: %s",
                                        failure.c_str()));
            mFailure = failure;
        }
        mTransactionRebase = TPrefsRebase();
        mDone.notify_all();
    }
}

int TPrefsWriter::Write(const TPrefsBatch& batch, std::string& failure)
{
    mStepCode = SQLITE_OK;
    mStepFailure.clear();
    mTransactionRebase = TPrefsRebase();
    if (ExecuteStep("BEGIN IMMEDIATE") && WriteRows(batch) && ExecuteStep("COMMIT"))
        return SQLITE_OK;
    failure = mStepFailure;
    if (sqlite3_get_autocommit(mDb) == 0)
        sqlite3_exec(mDb, "ROLLBACK", nullptr, nullptr, nullptr);
    return mStepCode != SQLITE_OK ? mStepCode : SQLITE_ERROR;
}

bool TPrefsWriter::StepDone(TPrefsStatement& statement)
{
    const int result = statement.Step();
    if (result == SQLITE_DONE || result == SQLITE_ROW)
        return true;
    mStepCode = sqlite3_extended_errcode(mDb);
    mStepFailure = sqlite3_errmsg(mDb);
    if (mStepCode == SQLITE_OK) {
        mStepCode = result;
        mStepFailure = sqlite3_errstr(result);
    }
    return false;
}

bool TPrefsWriter::ExecuteStep(const char* sql)
{
    TPrefsStatement statement(mDb, sql);
    return StepDone(statement);
}

bool TPrefsWriter::WriteRows(const TPrefsBatch& batch)
{
    int64_t install = PrefsMappedRow(mRebase.mInstalls, batch.mInstall);
    if (batch.mMakeInstall && !MakeInstall(batch, install))
        return false;
    for (const int64_t removed : batch.mRemovedUsers) {
        const int64_t id = TransactionUserRow(removed);
        TPrefsStatement values(mDb, "DELETE FROM user_values WHERE user = ?1");
        TPrefsStatement row(mDb, "DELETE FROM users WHERE id = ?1");
        if (!StepDone(values.Bind(1, id)) || !StepDone(row.Bind(1, id)))
            return false;
    }
    for (const auto& [id, number] : batch.mNewUsers) {
        if (!MakeUser(id, install, number))
            return false;
    }
    for (const auto& [id, number] : batch.mNumbers) {
        TPrefsStatement renumber(mDb, "UPDATE users SET number = ?2 WHERE id = ?1");
        if (!StepDone(renumber.Bind(1, TransactionUserRow(id)).Bind(2, number)))
            return false;
    }
    if (!WriteValues(false, true, 0, batch.mMeta) || !WriteValues(true, false, install, batch.mGlobals))
        return false;
    for (const auto& [id, values] : batch.mUsers) {
        if (!WriteValues(false, false, TransactionUserRow(id), values))
            return false;
    }
    return true;
}

bool TPrefsWriter::WriteValues(bool global, bool meta, int64_t scope, const TPrefsValues& values)
{
    for (const auto& [key, stored] : values) {
        TPrefsStatement write(mDb, PrefsWriteSql(global, meta));
        if (!meta)
            write.Bind(1, scope);
        if (!StepDone(write.Bind(2, key).BindBlob(3, stored)))
            return false;
    }
    return true;
}

bool TPrefsWriter::MakeInstall(const TPrefsBatch& batch, int64_t& install)
{
    // Another process started on the same new home may have made the row first: its key is this
    // install's, its row is the one to use.
    {
        TPrefsStatement find(mDb, "SELECT id FROM install WHERE key = ?1");
        if (find.Bind(1, batch.mInstallKey).Step() == SQLITE_ROW) {
            install = find.Int(0);
            if (install != batch.mInstall)
                mTransactionRebase.mInstalls[batch.mInstall] = install;
            return true;
        }
    }
    if (PrefsRowFound(mDb, "SELECT 1 FROM install WHERE id = ?1", install)) {
        install = PrefsNextRow(mDb, "SELECT max(id) FROM install");
        mTransactionRebase.mInstalls[batch.mInstall] = install;
    }
    TPrefsStatement insert(mDb, "INSERT INTO install (id, key) VALUES (?1, ?2)");
    return StepDone(insert.Bind(1, install).Bind(2, batch.mInstallKey));
}

int64_t TPrefsWriter::TransactionUserRow(int64_t row) const
{
    const auto moved = mTransactionRebase.mUsers.find(row);
    return moved != mTransactionRebase.mUsers.end() ? moved->second : PrefsMappedRow(mRebase.mUsers, row);
}

bool TPrefsWriter::MakeUser(int64_t row, int64_t install, int64_t number)
{
    int64_t id = TransactionUserRow(row);
    // A new player's row has no values yet: values under it belong to a player of another process.
    if (PrefsRowFound(mDb, "SELECT 1 FROM users WHERE id = ?1", id) ||
        PrefsRowFound(mDb, "SELECT 1 FROM user_values WHERE user = ?1", id)) {
        id = std::max(PrefsNextRow(mDb, "SELECT max(id) FROM users"),
                      PrefsNextRow(mDb, "SELECT max(user) FROM user_values"));
        mTransactionRebase.mUsers[row] = id;
    }
    TPrefsStatement insert(mDb, "INSERT INTO users (id, install, number) VALUES (?1, ?2, ?3)");
    return StepDone(insert.Bind(1, id).Bind(2, install).Bind(3, number));
}

int TPrefsWriter::OnLogGrown(void* writer, sqlite3*, const char*, int pages)
{
    auto* self = static_cast<TPrefsWriter*>(writer);
    self->mLogPages.store(pages, std::memory_order_relaxed);
    if (pages >= kCheckpointPages)
        self->mCheckpointThread->Request();
    return SQLITE_OK;
}

} // namespace LF50
