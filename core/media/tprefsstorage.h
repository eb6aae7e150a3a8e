// TPrefsStorage: the SQLite file behind TPrefsDB. It selects the install row, keeps the install's
// players in order, reads and writes key/value rows (through the owner's cipher for every value
// but "lastkey"). Writes wait in memory, where reads see them, until a commit hands all of them to
// the writer (TPrefsWriter) as one transaction: Commit waits until the file has it, CommitInBackground
// returns at once. The file keeps a write-ahead log, so a commit costs no sync, and a killed
// process leaves every commit that returned intact and none in part. What a failed commit could
// not write stays queued for the next one, unless the file refuses it for what it holds (then it
// is dropped with a line). Rows are numbered here; where another process on the same file took a
// row first, the writer gives a free one and the storage moves to it once nothing is in flight.
//
// Threads: the storage is used from one thread (the main thread); it owns the reading
// connection, the pending writes and the batches in flight, and it owns the writer, whose threads
// write the batches (see TPrefsWriter for their locks). Reads look at the pending writes, then at
// the batches in flight, newest first, then at the file, so that they never wait for a commit.
//
// Schema (keys fold ASCII case; values are bytes):
//   metaglobals (key, value)            "lastkey": the install key of the last start + a zero byte
//   install     (id, key)               one row per install key
//   globals     (install, key, value)   the install's global values
//   users       (id, install, number)   players; number is the player index, from 0
//   user_values (user, key, value)      a player's values, by the player row's id
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/tstring.h"
#include "core/media/tprefswriter.h"

struct sqlite3;

namespace LF50 {

class KeyCipher;

class TPrefsStorage {
public:
    // Opens (or creates) the database at path; an empty path, or a file that cannot be opened,
    // gives a database in memory whose commits are skipped. A file that opens only for reading
    // is read, and its commits are skipped (one log line). A file the disk does not let be
    // written now (full) is read, and its commits wait until it does (one log line). A file that
    // is not a database is renamed aside with its side files and a fresh one made. The cipher
    // (owned by the caller) outlives the storage.
    TPrefsStorage(const TString& path, KeyCipher& cipher);
    // Commits what is pending and waits for the writer, its last try; a clean close leaves the
    // one file. What is still not written then is named in one log line.
    ~TPrefsStorage();
    TPrefsStorage(const TPrefsStorage&) = delete;
    TPrefsStorage& operator=(const TPrefsStorage&) = delete;

    // The install key chosen at opening.
    const TString& GetInstallKey() const { return mInstallKey; }

    // Values of the install's globals; reads give nothing when the key is absent.
    std::optional<TPrefsBytes> GetGlobalValue(const TString& key);
    void SetGlobalValue(const TString& key, std::string_view bytes);
    // Values of player user (0 .. count - 1); reads never create a player, writes create the
    // missing players up to user.
    std::optional<TPrefsBytes> GetUserValue(int32_t user, const TString& key);
    void SetUserValue(int32_t user, const TString& key, std::string_view bytes);

    int32_t GetUserCount() const { return static_cast<int32_t>(mUsers.size()); }
    // Removes player user with its values; later players move down by one. Commits.
    void RemoveUser(int32_t user);
    // Writes everything pending, and everything handed before, in order: true when it is all in
    // the file. On failure the batch that failed and those after it stay queued for the next
    // commit (reads still see them), and one log line gives each new reason.
    bool Commit();
    // Hands everything pending to the writer as one transaction and returns at once: false when
    // there is no file to write it to (the writes then stay pending, as for Commit).
    bool CommitInBackground();
    // False without a file that takes commits, now or once the disk has room.
    bool KeepsChanges() const { return mMode == TMode::kFile || mMode == TMode::kWaiting; }

private:
    // kWaiting: the file is read from a copy in memory, and changes stay pending until it opens
    // for writing.
    enum class TMode { kMemory, kReadOnly, kWaiting, kFile };
    enum class TView { kMeta, kGlobals, kUser };

    struct TPlayer {
        int64_t mId = 0;      // the player's row, chosen when the player is made
        bool mHanded = false; // its row is in the file or on the way there
        // The batch that makes its row; 0 when the file had it at opening.
        uint64_t mMadeIn = 0;
        TPrefsValues mPending;
    };
    struct TInFlight {
        uint64_t mNumber = 0;
        std::shared_ptr<const TPrefsBatch> mBatch;
    };

    bool Open(const TString& path);
    // The file for reading and writing, with its writer: SQLITE_OK, else the code of the step
    // that failed (nothing is kept open then). A file that opens only for reading is read.
    int OpenFile(const TString& path);
    // The file as one that may only be read, where the read-write opening could not make the
    // files SQLite keeps beside it.
    bool OpenReadOnly(const TString& path);
    void SayReadOnly(const TString& path);
    // The file read into memory while the disk does not let it be written: code says why.
    bool OpenWaiting(const TString& path, int code);
    // Opens the file for writing again, taking the place of the copy in memory: true once it is.
    bool TryResume();
    // Write-ahead log and sync at the checkpoints only: SQLITE_OK, also when the file takes no
    // log (one line); else the code of the step that failed.
    int ChooseJournal(sqlite3* db, const TString& path);
    void OpenInMemory();
    bool MoveAside(const TString& path);
    bool CreateSchema();
    void SelectInstallKey();
    void SelectInstallRow();
    void LoadUsers();
    // The row numbers the file has not used yet.
    int64_t NextFreeRow(const char* sql);
    // Player user, appending players until it exists.
    TPlayer& GetUserView(int32_t user);
    bool Execute(const char* sql, const char* origin);
    bool HasPending() const;
    // Moves the pending writes into a batch for the writer.
    void HandPending();
    // Forgets the batches the file now holds.
    void DropCommitted();
    // Moves to the rows the file gave in place of rows another process had taken.
    void TakeRebase();
    // Gives the players and the install made by dropped batches rows to make again.
    void MakeAgainWhatWasDropped(const TPrefsBatch& batch, uint64_t number);
    // The keys and players of the batches in flight and of what is pending, for the line of a
    // close that loses them.
    std::string DescribeUnwritten() const;

    // The pending value, else the newest batch in flight's, else the file's row of scope, once it
    // is handed and the batch madeIn that makes it is in the file (0: the file had it at opening).
    std::optional<TPrefsBytes> ReadValue(TView view, int64_t scope, bool handed, uint64_t madeIn,
                                         const TPrefsValues& pending, const TString& key);
    std::optional<TPrefsBytes> FindValue(TView view, int64_t scope, const TString& key);
    static void Put(TPrefsValues& pending, const TString& key, TPrefsBytes stored);
    TPrefsBytes DecodeValue(const TPrefsBytes& stored);
    std::optional<TPrefsBytes> EncodeValue(std::string_view bytes);

    KeyCipher& mCipher;
    TString mPath;
    sqlite3* mDb = nullptr;
    TMode mMode = TMode::kMemory;
    TString mInstallKey;
    int64_t mInstall = 0;
    // The install row is in the file or on the way there, made by the batch mInstallMadeIn.
    bool mInstallHanded = false;
    uint64_t mInstallMadeIn = 0;
    int64_t mNextUserRow = 1;
    std::vector<TPlayer> mUsers;
    TPrefsValues mPendingMeta;
    TPrefsValues mPendingGlobals;
    // Rows of removed players, deleted by the next commit; after a removal the commit also
    // numbers the players again.
    std::vector<int64_t> mRemovedUsers;
    bool mRenumber = false;
    // Null unless the mode is kFile.
    std::unique_ptr<TPrefsWriter> mWriter;
    // Handed to the writer and not known to be in the file yet, oldest first.
    std::deque<TInFlight> mInFlight;
    // Batches the writer dropped that are still in flight here.
    std::vector<uint64_t> mDropped;
    // The last batch in the file, or dropped, when the batches in flight were last looked at.
    uint64_t mSeenCommitted = 0;
};

} // namespace LF50
