// TPrefsStorage: the preferences database on SQLite.
#include "core/media/tprefsstorage.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <utility>

#include "core/foundation/keycipher.h"
#include "core/foundation/tfile.h"
#include "core/foundation/tfiledata.h"
#include "core/foundation/tlog.h"
#include "core/foundation/tsettings.h"
#include "core/media/tprefsstatement.h"

namespace LF50 {

namespace {

constexpr const char* kLastKey = "lastkey";
constexpr const char* kUnknownKey = "unknown";
// How long the reading connection waits for a lock the writer holds (only a file without a
// write-ahead log makes it wait).
constexpr int kPrefsReaderBusyMs = 2000;
// The files SQLite keeps beside the database: they belong to it and go wherever it goes.
constexpr const char* kPrefsSideFiles[] = {"-journal", "-wal", "-shm"};

// Key columns fold ASCII case, as the row search of the game's earlier store did; the unique
// indexes are what ON CONFLICT replaces by. The player number has no unique index: SQLite would
// check it row by row while RemoveUser shifts the later players down.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS metaglobals (key TEXT COLLATE NOCASE NOT NULL, value BLOB NOT NULL);"
    "CREATE UNIQUE INDEX IF NOT EXISTS metaglobals_key ON metaglobals (key);"
    "CREATE TABLE IF NOT EXISTS install (id INTEGER PRIMARY KEY, key TEXT COLLATE NOCASE NOT NULL);"
    "CREATE UNIQUE INDEX IF NOT EXISTS install_key ON install (key);"
    "CREATE TABLE IF NOT EXISTS globals (install INTEGER NOT NULL, key TEXT COLLATE NOCASE NOT NULL,"
    " value BLOB NOT NULL);"
    "CREATE UNIQUE INDEX IF NOT EXISTS globals_key ON globals (install, key);"
    "CREATE TABLE IF NOT EXISTS users (id INTEGER PRIMARY KEY, install INTEGER NOT NULL, number INTEGER NOT NULL);"
    "CREATE INDEX IF NOT EXISTS users_number ON users (install, number);"
    "CREATE TABLE IF NOT EXISTS user_values (user INTEGER NOT NULL, key TEXT COLLATE NOCASE NOT NULL,"
    " value BLOB NOT NULL);"
    "CREATE UNIQUE INDEX IF NOT EXISTS user_values_key ON user_values (user, key);";

// The search of a value row by key; ?1 is the scope (install or player row), ?2 the key.
const char* FindSql(bool global, bool meta)
{
    if (meta)
        return "SELECT value FROM metaglobals WHERE key = ?2";
    return global ? "SELECT value FROM globals WHERE install = ?1 AND key = ?2"
                  : "SELECT value FROM user_values WHERE user = ?1 AND key = ?2";
}

std::filesystem::path PrefsPathWithSuffix(const std::filesystem::path& path, const char* suffix)
{
    std::filesystem::path result = path;
    result += suffix;
    return result;
}

// True when the database file or one of its side files is at path.
bool AnyPrefsFileAt(const std::filesystem::path& path, std::error_code& error)
{
    return std::filesystem::exists(path, error) ||
        std::any_of(std::begin(kPrefsSideFiles), std::end(kPrefsSideFiles),
                    [&](const char* side) { return std::filesystem::exists(PrefsPathWithSuffix(path, side), error); });
}

// The path as a file URI's path: every byte but the unreserved ones and '/' escaped.
std::string PrefsUriPath(const std::string& path)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '-' ||
            c == '.' || c == '_' || c == '~') {
            escaped += c;
        } else {
            escaped += '%';
            escaped += kHex[byte >> 4];
            escaped += kHex[byte & 15];
        }
    }
    return escaped;
}

// True when files can be made in folder: it exists, this user may write it, and it is not on a
// file system mounted read-only.
bool PrefsFolderTakesWrites(const std::filesystem::path& folder)
{
    struct statvfs system {};
    return ::faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) == 0 &&
        (::statvfs(folder.c_str(), &system) != 0 || (system.f_flag & ST_RDONLY) == 0);
}

// True when nothing can change the file while it is read: it lies on a file system mounted
// read-only, or nobody may write it.
bool PrefsFileCannotChange(const std::filesystem::path& file)
{
    struct statvfs system {};
    struct stat status {};
    if (::statvfs(file.c_str(), &system) == 0 && (system.f_flag & ST_RDONLY) != 0)
        return true;
    return ::stat(file.c_str(), &status) == 0 && (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// A database in memory with everything source holds; null when it cannot be read.
sqlite3* CopyPrefsToMemory(sqlite3* source)
{
    sqlite3* memory = nullptr;
    if (sqlite3_open_v2(":memory:", &memory, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        sqlite3_close(memory);
        return nullptr;
    }
    sqlite3_backup* backup = sqlite3_backup_init(memory, "main", source, "main");
    const int stepped = backup != nullptr ? sqlite3_backup_step(backup, -1) : SQLITE_ERROR;
    if (sqlite3_backup_finish(backup) != SQLITE_OK || stepped != SQLITE_DONE) {
        sqlite3_close(memory);
        return nullptr;
    }
    return memory;
}

// The file read where it lies, without the log's shared index, which needs room beside it: a
// connection that holds the file alone keeps the index in its own memory. Nothing is written,
// not even the log back into the file as it closes.
sqlite3* ReadPrefsInPlace(const std::filesystem::path& file)
{
    sqlite3* db = nullptr;
    sqlite3* memory = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr) == SQLITE_OK &&
        sqlite3_exec(db, "PRAGMA locking_mode = EXCLUSIVE; PRAGMA query_only = 1; SELECT count(*) FROM sqlite_master",
                     nullptr, nullptr, nullptr) == SQLITE_OK)
        memory = CopyPrefsToMemory(db);
    sqlite3_close(db);
    return memory;
}

// The file and its log copied into a private folder of the temporary files and read there, where
// they lie in a folder that may not be written.
sqlite3* ReadPrefsCopy(const std::filesystem::path& file)
{
    namespace fs = std::filesystem;
    std::error_code error;
    std::string folder = (fs::temp_directory_path(error) / "wisp-prefs-XXXXXX").string();
    if (error || ::mkdtemp(folder.data()) == nullptr)
        return nullptr;
    const fs::path copy = fs::path(folder) / "prefs.dat";
    sqlite3* memory = nullptr;
    const fs::path log = PrefsPathWithSuffix(file, "-wal");
    if (fs::copy_file(file, copy, error) &&
        (!fs::exists(log, error) || fs::copy_file(log, PrefsPathWithSuffix(copy, "-wal"), error))) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(copy.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
            sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK)
            memory = CopyPrefsToMemory(db);
        sqlite3_close(db);
    }
    fs::remove_all(folder, error);
    return memory;
}

// The file and its log as a database in memory, read in place or from a private copy.
sqlite3* ReadPrefsIntoMemory(const std::filesystem::path& file)
{
    if (sqlite3* memory = ReadPrefsInPlace(file))
        return memory;
    return ReadPrefsCopy(file);
}

} // namespace

TPrefsStorage::TPrefsStorage(const TString& path, KeyCipher& cipher) : mCipher(cipher)
{
    if (!Open(path))
        OpenInMemory();
    SelectInstallKey();
    // The last key is written as stored, not through the cipher; it rides with the next commit.
    TPrefsBytes lastKey(mInstallKey.View().begin(), mInstallKey.View().end());
    lastKey.push_back(0);
    Put(mPendingMeta, kLastKey, std::move(lastKey));
    SelectInstallRow();
}

TPrefsStorage::~TPrefsStorage()
{
    const bool written = Commit();
    // The writer's last try comes before anything is called lost.
    if (mWriter != nullptr) {
        mWriter->Close();
        DropCommitted();
    }
    if (!written && ((mMode == TMode::kFile && !mInFlight.empty()) || (mMode == TMode::kWaiting && HasPending())))
        LogLine(TString::Format("[TPrefsStorage::Close] Not written to \"%s\", lost with this exit: %s", mPath,
                                DescribeUnwritten().c_str()));
    // The writer's connections close first; the last connection copies the log back and
    // removes it with its index.
    mWriter.reset();
    sqlite3_close(mDb);
}

bool TPrefsStorage::Open(const TString& path)
{
    mPath = path;
    if (path.IsEmpty())
        return false;
    int code = OpenFile(path);
    if ((code & 0xff) == SQLITE_NOTADB || (code & 0xff) == SQLITE_CORRUPT) {
        if (!MoveAside(path))
            return false;
        code = OpenFile(path);
    }
    if (code == SQLITE_OK)
        return true;
    const std::filesystem::path file(path.CStr());
    std::error_code error;
    if (std::filesystem::is_directory(file, error))
        return false;
    if (!PrefsFolderTakesWrites(file.parent_path()))
        return OpenReadOnly(path);
    if (TPrefsWriter::RefusalPasses(code))
        return OpenWaiting(path, code);
    LogLine(TString::Format("[TPrefsStorage::Open] \"%s\" cannot be used (%s): changes are kept for this run only.",
                            path, sqlite3_errstr(code)));
    return false;
}

int TPrefsStorage::OpenFile(const TString& path)
{
    sqlite3* db = nullptr;
    const auto fail = [&db](int code) {
        sqlite3_close(db);
        return code != SQLITE_OK ? code : SQLITE_ERROR;
    };
    if (sqlite3_open_v2(path.CStr(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        return fail(db != nullptr ? sqlite3_extended_errcode(db) : SQLITE_NOMEM);
    sqlite3_busy_timeout(db, kPrefsReaderBusyMs);
    // SQLite falls back to reading a file it may not write.
    const bool readOnly = sqlite3_db_readonly(db, "main") != 0;
    // The first statement reads the header (and rolls a killed transaction back, or replays a
    // killed process's log): a file that is not a database shows here. Its log then stays for
    // MoveAside: SQLite would remove it as the connection closes.
    int keepLog = 1;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &keepLog);
    if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail(sqlite3_extended_errcode(db));
    keepLog = 0;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &keepLog);
    if (readOnly) {
        mDb = db;
        SayReadOnly(path);
        return SQLITE_OK;
    }
    if (const int journal = ChooseJournal(db, path); journal != SQLITE_OK)
        return fail(journal);
    // Made quietly: on a disk that is still full this is tried again at each commit.
    if (sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail(sqlite3_extended_errcode(db));
    std::unique_ptr<TPrefsWriter> writer = TPrefsWriter::Start(path);
    if (writer == nullptr)
        return fail(SQLITE_CANTOPEN);
    mDb = db;
    mWriter = std::move(writer);
    mMode = TMode::kFile;
    return SQLITE_OK;
}

bool TPrefsStorage::OpenReadOnly(const TString& path)
{
    std::error_code error;
    const std::filesystem::path file(path.CStr());
    if (!std::filesystem::is_regular_file(file, error))
        return false;
    // A log and its index left by a killed process are read as they are.
    bool opened = sqlite3_open_v2(path.CStr(), &mDb, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_exec(mDb, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK;
    // A file that nothing can change is read as one that never changes, which needs no index.
    if (!opened && PrefsFileCannotChange(file)) {
        sqlite3_close(mDb);
        mDb = nullptr;
        const std::string uri = "file:" + PrefsUriPath(file.string()) + "?immutable=1";
        opened = sqlite3_open_v2(uri.c_str(), &mDb, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK &&
            sqlite3_exec(mDb, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    if (!opened) {
        sqlite3_close(mDb);
        // SQLite can make no index of the log beside the file: its copy in memory is read.
        mDb = ReadPrefsIntoMemory(file);
        opened = mDb != nullptr;
    }
    if (!opened) {
        LogLine(TString::Format("[TPrefsStorage::Open] \"%s\" cannot be read here: its players and progress are not "
                                "shown, and changes will not be kept.",
                                path));
        return false;
    }
    sqlite3_busy_timeout(mDb, kPrefsReaderBusyMs);
    SayReadOnly(path);
    return true;
}

void TPrefsStorage::SayReadOnly(const TString& path)
{
    LogLine(TString::Format("[TPrefsStorage::Open] \"%s\" opens read-only: its values are read, but changes will "
                            "not be kept.",
                            path));
    mMode = TMode::kReadOnly;
}

bool TPrefsStorage::OpenWaiting(const TString& path, int code)
{
    const std::filesystem::path file(path.CStr());
    std::error_code error;
    const bool something = std::filesystem::file_size(file, error) > 0 && !error;
    mDb = something ? ReadPrefsIntoMemory(file) : nullptr;
    if (something && mDb == nullptr)
        LogLine(TString::Format("[TPrefsStorage::Open] \"%s\" cannot be read now: its players and progress are not "
                                "shown.",
                                path));
    if (mDb == nullptr && sqlite3_open_v2(":memory:", &mDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
            SQLITE_OK)
        return false;
    if (!CreateSchema())
        return false;
    mMode = TMode::kWaiting;
    // The log's index that cannot grow is a full disk too.
    LogLine(TString::Format("[TPrefsStorage::Open] \"%s\" cannot be written now (%s): changes are kept until the disk "
                            "takes them.",
                            path, sqlite3_errstr(code == SQLITE_IOERR_SHMSIZE ? SQLITE_FULL : code)));
    return true;
}

bool TPrefsStorage::TryResume()
{
    sqlite3* copy = std::exchange(mDb, nullptr);
    if (OpenFile(mPath) != SQLITE_OK) {
        mDb = copy;
        return false;
    }
    sqlite3_close(copy);
    if (mMode == TMode::kFile)
        LogLine(TString::Format("[TPrefsStorage::Commit] \"%s\" takes changes again.", mPath));
    return mMode == TMode::kFile;
}

int TPrefsStorage::ChooseJournal(sqlite3* db, const TString& path)
{
    // Earlier files kept a rollback journal: they take the log at their first opening here.
    std::string mode;
    {
        TPrefsStatement journal(db, "PRAGMA journal_mode = WAL");
        if (journal.Step() != SQLITE_ROW)
            return sqlite3_extended_errcode(db) != SQLITE_OK ? sqlite3_extended_errcode(db) : SQLITE_ERROR;
        mode = journal.Text(0);
    }
    if (mode != "wal")
        LogLine(
            TString::Format("[TPrefsStorage::Open] \"%s\" keeps no write-ahead log here: each commit syncs.", path));
    if (TPrefsWriter::SetSync(db))
        return SQLITE_OK;
    return sqlite3_extended_errcode(db) != SQLITE_OK ? sqlite3_extended_errcode(db) : SQLITE_ERROR;
}

void TPrefsStorage::OpenInMemory()
{
    sqlite3_close(mDb);
    mDb = nullptr;
    mMode = TMode::kMemory;
    if (sqlite3_open_v2(":memory:", &mDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK ||
        !CreateSchema())
        LogLine(TString::Format("[TPrefsStorage::OpenInMemory] No database: %s",
                                mDb != nullptr ? sqlite3_errmsg(mDb) : "no memory"));
}

bool TPrefsStorage::MoveAside(const TString& path)
{
    namespace fs = std::filesystem;
    const fs::path from(path.CStr());
    fs::path to = PrefsPathWithSuffix(from, ".notadb");
    std::error_code error;
    for (int n = 1; AnyPrefsFileAt(to, error); ++n)
        to = PrefsPathWithSuffix(from, (".notadb." + std::to_string(n)).c_str());
    fs::rename(from, to, error);
    if (error) {
        LogLine(TString::Format("[TPrefsStorage::MoveAside] \"%s\" is not a database and cannot be moved aside: %s",
                                path, error.message().c_str()));
        return false;
    }
    // A journal or log beside it belongs to it; it goes along, never deleted.
    for (const char* side : kPrefsSideFiles) {
        if (fs::exists(PrefsPathWithSuffix(from, side), error))
            fs::rename(PrefsPathWithSuffix(from, side), PrefsPathWithSuffix(to, side), error);
    }
    LogLine(TString::Format("[TPrefsStorage::MoveAside] \"%s\" is not a database; moved aside to \"%s\".", path,
                            to.string().c_str()));
    return true;
}

bool TPrefsStorage::CreateSchema()
{
    return Execute(kSchema, "TPrefsStorage::CreateSchema");
}

bool TPrefsStorage::Execute(const char* sql, const char* origin)
{
    char* message = nullptr;
    if (sqlite3_exec(mDb, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    LogLine(TString::Format("[%s] %s", origin, message != nullptr ? message : sqlite3_errmsg(mDb)));
    sqlite3_free(message);
    return false;
}

bool TPrefsStorage::HasPending() const
{
    if (!mInstallHanded || !mPendingMeta.empty() || !mPendingGlobals.empty() || !mRemovedUsers.empty() || mRenumber)
        return true;
    return std::any_of(mUsers.begin(), mUsers.end(),
                       [](const TPlayer& player) { return !player.mHanded || !player.mPending.empty(); });
}

bool TPrefsStorage::Commit()
{
    DropCommitted();
    if (!HasPending() && mInFlight.empty())
        return true;
    if (mMode == TMode::kWaiting && !TryResume())
        return false;
    // Without a writable file the changes live as long as the program.
    if (mMode != TMode::kFile)
        return false;
    if (HasPending())
        HandPending();
    const bool written = mWriter->Flush();
    DropCommitted();
    return written;
}

bool TPrefsStorage::CommitInBackground()
{
    if (!HasPending())
        return true;
    if (mMode == TMode::kWaiting && !TryResume())
        return false;
    if (mMode != TMode::kFile)
        return false;
    HandPending();
    DropCommitted();
    return true;
}

void TPrefsStorage::HandPending()
{
    auto batch = std::make_shared<TPrefsBatch>();
    batch->mInstall = mInstall;
    const bool makeInstall = !mInstallHanded;
    if (makeInstall) {
        batch->mMakeInstall = true;
        batch->mInstallKey = std::string(mInstallKey.View());
        mInstallHanded = true;
    }
    batch->mRemovedUsers = std::exchange(mRemovedUsers, {});
    std::vector<TPlayer*> made;
    for (size_t i = 0; i < mUsers.size(); ++i) {
        TPlayer& player = mUsers[i];
        const auto number = static_cast<int64_t>(i);
        if (!player.mHanded) {
            batch->mNewUsers.emplace_back(player.mId, number);
            player.mHanded = true;
            made.push_back(&player);
        } else if (mRenumber) {
            batch->mNumbers.emplace_back(player.mId, number);
        }
        if (!player.mPending.empty())
            batch->mUsers.emplace(player.mId, std::exchange(player.mPending, {}));
    }
    mRenumber = false;
    batch->mMeta = std::exchange(mPendingMeta, {});
    batch->mGlobals = std::exchange(mPendingGlobals, {});
    const uint64_t number = mWriter->Hand(batch);
    if (makeInstall)
        mInstallMadeIn = number;
    for (TPlayer* player : made)
        player->mMadeIn = number;
    mInFlight.push_back(TInFlight{number, std::move(batch)});
}

void TPrefsStorage::DropCommitted()
{
    if (mWriter == nullptr)
        return;
    const uint64_t committed = mWriter->GetCommitted();
    // Taken after the number: every batch dropped up to it is listed.
    for (const uint64_t dropped : mWriter->TakeDropped())
        mDropped.push_back(dropped);
    while (!mInFlight.empty() && mInFlight.front().mNumber <= committed) {
        const TInFlight& front = mInFlight.front();
        if (const auto dropped = std::find(mDropped.begin(), mDropped.end(), front.mNumber);
            dropped != mDropped.end()) {
            MakeAgainWhatWasDropped(*front.mBatch, front.mNumber);
            mDropped.erase(dropped);
        }
        mInFlight.pop_front();
    }
    mSeenCommitted = committed;
    if (mInFlight.empty())
        TakeRebase();
}

void TPrefsStorage::MakeAgainWhatWasDropped(const TPrefsBatch& batch, uint64_t number)
{
    if (batch.mMakeInstall && mInstallMadeIn == number) {
        mInstallHanded = false;
        mInstallMadeIn = 0;
    }
    for (const auto& [row, place] : batch.mNewUsers) {
        for (TPlayer& player : mUsers) {
            if (player.mId == row && player.mMadeIn == number) {
                player.mHanded = false;
                player.mMadeIn = 0;
            }
        }
    }
}

void TPrefsStorage::TakeRebase()
{
    const TPrefsRebase rebase = mWriter->TakeRebase();
    if (rebase.IsEmpty())
        return;
    if (const auto install = rebase.mInstalls.find(mInstall); install != rebase.mInstalls.end())
        mInstall = install->second;
    auto fileRow = [&rebase](int64_t row) {
        const auto found = rebase.mUsers.find(row);
        return found != rebase.mUsers.end() ? found->second : row;
    };
    for (TPlayer& player : mUsers) {
        if (player.mHanded)
            player.mId = fileRow(player.mId);
    }
    for (int64_t& removed : mRemovedUsers)
        removed = fileRow(removed);
    // Rows this storage numbers from now on stay clear of the rows the file gave.
    for (const auto& [row, given] : rebase.mUsers)
        mNextUserRow = std::max(mNextUserRow, given + 1);
}

std::string TPrefsStorage::DescribeUnwritten() const
{
    std::set<std::string, TPrefsNoCaseLess> meta;
    std::set<std::string, TPrefsNoCaseLess> globals;
    std::map<int64_t, std::set<std::string, TPrefsNoCaseLess>> players;
    size_t removals = mRemovedUsers.size();
    const auto addKeys = [](std::set<std::string, TPrefsNoCaseLess>& keys, const TPrefsValues& values) {
        for (const auto& [key, value] : values)
            keys.insert(key);
    };
    for (const TInFlight& flight : mInFlight) {
        const TPrefsBatch& batch = *flight.mBatch;
        addKeys(meta, batch.mMeta);
        addKeys(globals, batch.mGlobals);
        for (const auto& [row, values] : batch.mUsers)
            addKeys(players[row], values);
        removals += batch.mRemovedUsers.size();
    }
    addKeys(meta, mPendingMeta);
    addKeys(globals, mPendingGlobals);
    for (const TPlayer& player : mUsers)
        addKeys(players[player.mId], player.mPending);
    auto list = [](const std::set<std::string, TPrefsNoCaseLess>& keys) {
        std::string text;
        for (const std::string& key : keys)
            text += (text.empty() ? "" : ", ") + key;
        return text;
    };
    std::string text;
    auto add = [&text](const std::string& part) { text += (text.empty() ? "" : "; ") + part; };
    if (!globals.empty())
        add("the globals " + list(globals));
    for (const auto& [row, keys] : players) {
        if (keys.empty())
            continue;
        const auto player =
            std::find_if(mUsers.begin(), mUsers.end(), [row = row](const TPlayer& p) { return p.mId == row; });
        add(player != mUsers.end() ? "player " + std::to_string(player - mUsers.begin()) + ": " + list(keys)
                                   : "a removed player's " + list(keys));
    }
    if (removals > 0)
        add("the removal of " + std::to_string(removals) + " player(s)");
    if (text.empty() && !meta.empty())
        add("the store's own " + list(meta));
    return text.empty() ? "the rows of new players" : text;
}

void TPrefsStorage::SelectInstallKey()
{
    mInstallKey = kUnknownKey;
    std::unique_ptr<TFile> file = OpenFileNew("install.txt", kFileRead);
    if (file == nullptr) {
        TString key = GetConfigValue(SettingKeys::kInstallKey, TString()).Lowered();
        mInstallKey = mCipher.Transform(key.IsEmpty() ? TString(kUnknownKey) : key);
        return;
    }
    const int32_t size = FileDataSize(file.get());
    if (size > 0) {
        std::string text(static_cast<size_t>(size), '\0');
        text.resize(static_cast<size_t>(std::max(0, FileDataRead(file.get(), text.data(), size))));
        // The whole file is the key, a final line break included.
        mInstallKey = mCipher.Transform(TString(text.data(), text.size()).Lowered());
    } else if (std::optional<TPrefsBytes> last = FindValue(TView::kMeta, 0, kLastKey)) {
        last->push_back(0);
        mInstallKey = TString(reinterpret_cast<const char*>(last->data()));
    }
    FileDataClose(file.get());
}

void TPrefsStorage::SelectInstallRow()
{
    // Rows are numbered here, so that a batch on its way to the file needs no answer from it.
    // A player's values never outlive its row: a new player's row has no values yet.
    mNextUserRow = std::max(NextFreeRow("SELECT max(id) FROM users"), NextFreeRow("SELECT max(user) FROM user_values"));
    TPrefsStatement find(mDb, "SELECT id FROM install WHERE key = ?1");
    if (find.Bind(1, mInstallKey.View()).Step() == SQLITE_ROW) {
        mInstall = find.Int(0);
        mInstallHanded = true;
        LoadUsers();
        return;
    }
    // A new install's row is committed at once.
    mInstall = NextFreeRow("SELECT max(id) FROM install");
    mInstallHanded = false;
    Commit();
}

int64_t TPrefsStorage::NextFreeRow(const char* sql)
{
    TPrefsStatement highest(mDb, sql);
    return highest.Step() == SQLITE_ROW ? highest.Int(0) + 1 : 1;
}

void TPrefsStorage::LoadUsers()
{
    mUsers.clear();
    TPrefsStatement users(mDb, "SELECT id FROM users WHERE install = ?1 ORDER BY number, id");
    users.Bind(1, mInstall);
    while (users.Step() == SQLITE_ROW)
        mUsers.push_back(TPlayer{users.Int(0), true, 0, {}});
}

TPrefsStorage::TPlayer& TPrefsStorage::GetUserView(int32_t user)
{
    while (mUsers.size() <= static_cast<size_t>(user))
        mUsers.push_back(TPlayer{mNextUserRow++, false, 0, {}});
    return mUsers[static_cast<size_t>(user)];
}

std::optional<TPrefsBytes> TPrefsStorage::GetGlobalValue(const TString& key)
{
    return ReadValue(TView::kGlobals, mInstall, mInstallHanded, mInstallMadeIn, mPendingGlobals, key);
}

void TPrefsStorage::SetGlobalValue(const TString& key, std::string_view bytes)
{
    if (std::optional<TPrefsBytes> stored = EncodeValue(bytes))
        Put(mPendingGlobals, key, std::move(*stored));
}

std::optional<TPrefsBytes> TPrefsStorage::GetUserValue(int32_t user, const TString& key)
{
    if (user < 0 || user >= GetUserCount())
        return std::nullopt;
    const TPlayer& player = mUsers[static_cast<size_t>(user)];
    return ReadValue(TView::kUser, player.mId, player.mHanded, player.mMadeIn, player.mPending, key);
}

void TPrefsStorage::SetUserValue(int32_t user, const TString& key, std::string_view bytes)
{
    if (user < 0)
        return;
    if (std::optional<TPrefsBytes> stored = EncodeValue(bytes))
        Put(GetUserView(user).mPending, key, std::move(*stored));
}

void TPrefsStorage::RemoveUser(int32_t user)
{
    if (user < 0 || user >= GetUserCount())
        return;
    const TPlayer& player = mUsers[static_cast<size_t>(user)];
    if (player.mHanded)
        mRemovedUsers.push_back(player.mId);
    mUsers.erase(mUsers.begin() + user);
    mRenumber = true;
    Commit();
}

void TPrefsStorage::Put(TPrefsValues& pending, const TString& key, TPrefsBytes stored)
{
    // Erased first, so that the key keeps the spelling of this write.
    const std::string name(key.View());
    pending.erase(name);
    pending.emplace(name, std::move(stored));
}

std::optional<TPrefsBytes> TPrefsStorage::ReadValue(TView view, int64_t scope, bool handed, uint64_t madeIn,
                                                    const TPrefsValues& pending, const TString& key)
{
    const std::string name(key.View());
    if (const auto found = pending.find(name); found != pending.end())
        return DecodeValue(found->second);
    DropCommitted();
    for (auto batch = mInFlight.rbegin(); batch != mInFlight.rend(); ++batch) {
        const TPrefsBatch& written = *batch->mBatch;
        const TPrefsValues* values = &written.mGlobals;
        if (view == TView::kUser) {
            const auto player = written.mUsers.find(scope);
            if (player == written.mUsers.end())
                continue;
            values = &player->second;
        }
        if (const auto found = values->find(name); found != values->end())
            return DecodeValue(found->second);
    }
    // A row not in the file yet has no values there: the file's row of that number, if any,
    // belongs to another process. One that is there may have moved to a free row.
    if (!handed || madeIn > mSeenCommitted)
        return std::nullopt;
    if (mWriter != nullptr)
        scope = view == TView::kUser ? mWriter->FileUserRow(scope) : mWriter->FileInstallRow(scope);
    return FindValue(view, scope, key);
}

std::optional<TPrefsBytes> TPrefsStorage::FindValue(TView view, int64_t scope, const TString& key)
{
    TPrefsStatement find(mDb, FindSql(view == TView::kGlobals, view == TView::kMeta));
    if (view != TView::kMeta)
        find.Bind(1, scope);
    if (find.Bind(2, key.View()).Step() != SQLITE_ROW)
        return std::nullopt;
    return view == TView::kMeta ? find.Blob(0) : DecodeValue(find.Blob(0));
}

TPrefsBytes TPrefsStorage::DecodeValue(const TPrefsBytes& stored)
{
    const auto length = static_cast<uint32_t>(stored.size());
    TPrefsBytes value(stored.size());
    if (mCipher.Decrypt(stored.data(), length, value.data(), length) != 0)
        return TPrefsBytes();
    value.resize(mCipher.GetLastLength());
    return value;
}

std::optional<TPrefsBytes> TPrefsStorage::EncodeValue(std::string_view bytes)
{
    const auto length = static_cast<uint32_t>(bytes.size());
    TPrefsBytes stored(bytes.size() + KeyCipher::kEncryptSlack);
    if (mCipher.Encrypt(bytes.data(), length, stored.data(), static_cast<uint32_t>(stored.size())) != 0) {
        LogLine(TString::Format("[TPrefsStorage::EncodeValue] The cipher refused a value of %u bytes.", length));
        return std::nullopt;
    }
    stored.resize(mCipher.GetLastLength());
    return stored;
}

} // namespace LF50
