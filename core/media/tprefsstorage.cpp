// TPrefsStorage: the preferences database on SQLite.
#include "core/media/tprefsstorage.h"

#include <sqlite3.h>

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
    if (!Commit() && mMode == TMode::kFile && !mInFlight.empty())
        LogLine(TString::Format("[TPrefsStorage::Close] Not written to \"%s\", lost with this exit: %s", mPath,
                                DescribeInFlight().c_str()));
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
    if (OpenFile(path))
        return true;
    const int error = mDb != nullptr ? sqlite3_errcode(mDb) : SQLITE_CANTOPEN;
    sqlite3_close(mDb);
    mDb = nullptr;
    // A folder that may not be written: SQLite can neither find nor make the log's index there.
    if ((error == SQLITE_CANTOPEN || error == SQLITE_READONLY) && OpenReadOnly(path))
        return true;
    if (error != SQLITE_NOTADB && error != SQLITE_CORRUPT)
        return false;
    return MoveAside(path) && OpenFile(path);
}

bool TPrefsStorage::OpenFile(const TString& path)
{
    if (sqlite3_open_v2(path.CStr(), &mDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        return false;
    sqlite3_busy_timeout(mDb, kPrefsReaderBusyMs);
    // SQLite falls back to reading a file it may not write.
    const bool readOnly = sqlite3_db_readonly(mDb, "main") != 0;
    // The first statement reads the header (and rolls a killed transaction back, or replays a
    // killed process's log): a file that is not a database shows here. Its log then stays for
    // MoveAside: SQLite would remove it as the connection closes.
    int keepLog = 1;
    sqlite3_file_control(mDb, "main", SQLITE_FCNTL_PERSIST_WAL, &keepLog);
    if (sqlite3_exec(mDb, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    keepLog = 0;
    sqlite3_file_control(mDb, "main", SQLITE_FCNTL_PERSIST_WAL, &keepLog);
    if (readOnly) {
        SayReadOnly(path);
        return true;
    }
    if (!ChooseJournal(path) || !CreateSchema())
        return false;
    mWriter = TPrefsWriter::Start(path);
    if (mWriter == nullptr)
        return false;
    mMode = TMode::kFile;
    return true;
}

bool TPrefsStorage::OpenReadOnly(const TString& path)
{
    std::error_code error;
    const std::filesystem::path file(path.CStr());
    if (!std::filesystem::is_regular_file(file, error))
        return false;
    // A log and its index left by a killed process are read as they are (SQLite keeps the index in
    // memory when it cannot write it).
    bool opened = sqlite3_open_v2(path.CStr(), &mDb, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_exec(mDb, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK;
    // Without a log there is nothing but the file to read, and nobody can write beside it: the
    // file is read as one that never changes, which needs no index.
    const std::uintmax_t logBytes = std::filesystem::file_size(PrefsPathWithSuffix(file, "-wal"), error);
    if (!opened && (error || logBytes == 0)) {
        sqlite3_close(mDb);
        mDb = nullptr;
        const std::string uri = "file:" + PrefsUriPath(file.string()) + "?immutable=1";
        opened = sqlite3_open_v2(uri.c_str(), &mDb, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK &&
            sqlite3_exec(mDb, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    if (!opened) {
        sqlite3_close(mDb);
        mDb = nullptr;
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

bool TPrefsStorage::ChooseJournal(const TString& path)
{
    // Earlier files kept a rollback journal: they take the log at their first opening here.
    bool logged = false;
    {
        TPrefsStatement mode(mDb, "PRAGMA journal_mode = WAL");
        logged = mode.Step() == SQLITE_ROW && mode.Text(0) == "wal";
    }
    if (!logged)
        LogLine(
            TString::Format("[TPrefsStorage::Open] \"%s\" keeps no write-ahead log here: each commit syncs.", path));
    return TPrefsWriter::SetSync(mDb);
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
    if (!mInstallHanded) {
        batch->mMakeInstall = true;
        batch->mInstallKey = std::string(mInstallKey.View());
        mInstallHanded = true;
    }
    batch->mRemovedUsers = std::exchange(mRemovedUsers, {});
    for (size_t i = 0; i < mUsers.size(); ++i) {
        TPlayer& player = mUsers[i];
        const auto number = static_cast<int64_t>(i);
        if (!player.mHanded) {
            batch->mNewUsers.emplace_back(player.mId, number);
            player.mHanded = true;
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
    mInFlight.push_back(TInFlight{number, std::move(batch)});
}

void TPrefsStorage::DropCommitted()
{
    if (mWriter == nullptr)
        return;
    const uint64_t committed = mWriter->GetCommitted();
    while (!mInFlight.empty() && mInFlight.front().mNumber <= committed)
        mInFlight.pop_front();
    if (mInFlight.empty())
        TakeRebase();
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

std::string TPrefsStorage::DescribeInFlight() const
{
    std::set<std::string, TPrefsNoCaseLess> globals;
    std::map<int64_t, std::set<std::string, TPrefsNoCaseLess>> players;
    size_t removals = 0;
    for (const TInFlight& flight : mInFlight) {
        const TPrefsBatch& batch = *flight.mBatch;
        for (const auto& [key, value] : batch.mGlobals)
            globals.insert(key);
        for (const auto& [row, values] : batch.mUsers) {
            for (const auto& [key, value] : values)
                players[row].insert(key);
        }
        removals += batch.mRemovedUsers.size();
    }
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
        const auto player =
            std::find_if(mUsers.begin(), mUsers.end(), [row = row](const TPlayer& p) { return p.mId == row; });
        add(player != mUsers.end() ? "player " + std::to_string(player - mUsers.begin()) + ": " + list(keys)
                                   : "a removed player's " + list(keys));
    }
    if (removals > 0)
        add("the removal of " + std::to_string(removals) + " player(s)");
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
        mUsers.push_back(TPlayer{users.Int(0), true, {}});
}

TPrefsStorage::TPlayer& TPrefsStorage::GetUserView(int32_t user)
{
    while (mUsers.size() <= static_cast<size_t>(user))
        mUsers.push_back(TPlayer{mNextUserRow++, false, {}});
    return mUsers[static_cast<size_t>(user)];
}

std::optional<TPrefsBytes> TPrefsStorage::GetGlobalValue(const TString& key)
{
    return ReadValue(TView::kGlobals, mInstall, mPendingGlobals, key);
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
    return ReadValue(TView::kUser, player.mId, player.mPending, key);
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

std::optional<TPrefsBytes> TPrefsStorage::ReadValue(TView view, int64_t scope, const TPrefsValues& pending,
                                                    const TString& key)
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
