// TPrefsStorage: the preferences database on SQLite.
#include "core/media/tprefsstorage.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "core/foundation/keycipher.h"
#include "core/foundation/tfile.h"
#include "core/foundation/tfiledata.h"
#include "core/foundation/tlog.h"
#include "core/foundation/tsettings.h"

namespace LF50 {

namespace {

constexpr const char* kLastKey = "lastkey";
constexpr const char* kUnknownKey = "unknown";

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

// One prepared statement, finalised with its scope. A failed prepare leaves it empty, and every
// step of an empty statement answers SQLITE_ERROR.
class TStatement {
public:
    TStatement(sqlite3* db, const char* sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &mStatement, nullptr) != SQLITE_OK)
            mStatement = nullptr;
    }
    ~TStatement() { sqlite3_finalize(mStatement); }
    TStatement(const TStatement&) = delete;
    TStatement& operator=(const TStatement&) = delete;

    TStatement& Bind(int index, int64_t value)
    {
        sqlite3_bind_int64(mStatement, index, value);
        return *this;
    }
    TStatement& Bind(int index, std::string_view text)
    {
        sqlite3_bind_text(mStatement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    TStatement& BindBlob(int index, const TPrefsBytes& bytes)
    {
        // A zero-length blob must still be a blob, not NULL.
        sqlite3_bind_blob(mStatement, index, bytes.empty() ? "" : static_cast<const void*>(bytes.data()),
                          static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        return *this;
    }
    int Step() { return mStatement != nullptr ? sqlite3_step(mStatement) : SQLITE_ERROR; }
    int64_t Int(int column) const { return sqlite3_column_int64(mStatement, column); }
    TPrefsBytes Blob(int column) const
    {
        const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(mStatement, column));
        const int size = sqlite3_column_bytes(mStatement, column);
        return data != nullptr ? TPrefsBytes(data, data + size) : TPrefsBytes();
    }

private:
    sqlite3_stmt* mStatement = nullptr;
};

// The search of a value row by key; ?1 is the scope (install or player row), ?2 the key.
const char* FindSql(bool global, bool meta)
{
    if (meta)
        return "SELECT value FROM metaglobals WHERE key = ?2";
    return global ? "SELECT value FROM globals WHERE install = ?1 AND key = ?2"
                  : "SELECT value FROM user_values WHERE user = ?1 AND key = ?2";
}

// The ASCII folding of SQLite's NOCASE collation.
unsigned char PrefsFoldCase(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
}

// The statement of a commit that writes a value row: ?1 the scope, ?2 the key, ?3 the value. A
// write replaces the row, its key spelling included.
const char* WriteSql(bool global, bool meta)
{
    if (meta)
        return "INSERT INTO metaglobals (key, value) VALUES (?2, ?3) ON CONFLICT (key) DO UPDATE SET"
               " key = excluded.key, value = excluded.value";
    return global ? "INSERT INTO globals (install, key, value) VALUES (?1, ?2, ?3) ON CONFLICT (install, key)"
                    " DO UPDATE SET key = excluded.key, value = excluded.value"
                  : "INSERT INTO user_values (user, key, value) VALUES (?1, ?2, ?3) ON CONFLICT (user, key)"
                    " DO UPDATE SET key = excluded.key, value = excluded.value";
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
    Commit();
    sqlite3_close(mDb);
}

bool TPrefsStorage::TNoCaseLess::operator()(const std::string& a, const std::string& b) const
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return PrefsFoldCase(x) < PrefsFoldCase(y); });
}

bool TPrefsStorage::Open(const TString& path)
{
    if (path.IsEmpty())
        return false;
    if (OpenFile(path))
        return true;
    const int error = mDb != nullptr ? sqlite3_errcode(mDb) : SQLITE_CANTOPEN;
    sqlite3_close(mDb);
    mDb = nullptr;
    if (error != SQLITE_NOTADB && error != SQLITE_CORRUPT)
        return false;
    return MoveAside(path) && OpenFile(path);
}

bool TPrefsStorage::OpenFile(const TString& path)
{
    if (sqlite3_open_v2(path.CStr(), &mDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        return false;
    // SQLite falls back to reading a file it may not write.
    const bool readOnly = sqlite3_db_readonly(mDb, "main") != 0;
    // The first statement reads the header (and rolls a killed transaction back): a file that
    // is not a database shows here.
    if (sqlite3_exec(mDb, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    if (readOnly) {
        LogLine(TString::Format("[TPrefsStorage::Open] \"%s\" opens read-only: its values are read, but changes will "
                                "not be kept.",
                                path));
        mMode = TMode::kReadOnly;
        return true;
    }
    // A rollback journal leaves one file at rest; a full sync makes each commit durable.
    if (!Execute("PRAGMA journal_mode = DELETE; PRAGMA synchronous = FULL;", "TPrefsStorage::Open") || !CreateSchema())
        return false;
    mMode = TMode::kFile;
    return true;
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
    fs::path to = from;
    to += ".notadb";
    std::error_code error;
    for (int n = 1; fs::exists(to, error) || fs::exists(fs::path(to) += "-journal", error); ++n) {
        to = from;
        to += ".notadb." + std::to_string(n);
    }
    fs::rename(from, to, error);
    if (error) {
        LogLine(TString::Format("[TPrefsStorage::MoveAside] \"%s\" is not a database and cannot be moved aside: %s",
                                path, error.message().c_str()));
        return false;
    }
    // A journal beside it belongs to it; it goes along, never deleted.
    fs::path journal = from;
    journal += "-journal";
    if (fs::exists(journal, error))
        fs::rename(journal, fs::path(to) += "-journal", error);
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
    if (mInstall == 0 || !mPendingMeta.empty() || !mPendingGlobals.empty() || !mRemovedUsers.empty() || mRenumber)
        return true;
    return std::any_of(mUsers.begin(), mUsers.end(),
                       [](const TPlayer& player) { return player.mId == 0 || !player.mPending.empty(); });
}

bool TPrefsStorage::Commit()
{
    if (!HasPending())
        return true;
    // Without a writable file the changes live as long as the program.
    if (mMode != TMode::kFile)
        return false;
    int64_t install = 0;
    std::vector<int64_t> ids;
    if (sqlite3_exec(mDb, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK || !WriteBatch(install, ids) ||
        sqlite3_exec(mDb, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        const std::string reason = sqlite3_errmsg(mDb);
        if (sqlite3_get_autocommit(mDb) == 0)
            sqlite3_exec(mDb, "ROLLBACK", nullptr, nullptr, nullptr);
        if (reason != mCommitFailure)
            LogLine(TString::Format("[TPrefsStorage::Commit] Changes not saved, kept for the next commit: %s",
                                    reason.c_str()));
        mCommitFailure = reason;
        return false;
    }
    mCommitFailure.clear();
    mInstall = install;
    for (size_t i = 0; i < mUsers.size(); ++i) {
        mUsers[i].mId = ids[i];
        mUsers[i].mPending.clear();
    }
    mPendingMeta.clear();
    mPendingGlobals.clear();
    mRemovedUsers.clear();
    mRenumber = false;
    return true;
}

bool TPrefsStorage::WriteBatch(int64_t& install, std::vector<int64_t>& ids)
{
    install = mInstall;
    if (install == 0) {
        TStatement insert(mDb, "INSERT INTO install (key) VALUES (?1)");
        if (insert.Bind(1, mInstallKey.View()).Step() != SQLITE_DONE)
            return false;
        install = sqlite3_last_insert_rowid(mDb);
    }
    for (const int64_t id : mRemovedUsers) {
        TStatement values(mDb, "DELETE FROM user_values WHERE user = ?1");
        TStatement row(mDb, "DELETE FROM users WHERE id = ?1");
        if (values.Bind(1, id).Step() != SQLITE_DONE || row.Bind(1, id).Step() != SQLITE_DONE)
            return false;
    }
    ids.clear();
    for (size_t i = 0; i < mUsers.size(); ++i) {
        const auto number = static_cast<int64_t>(i);
        int64_t id = mUsers[i].mId;
        if (id == 0) {
            TStatement insert(mDb, "INSERT INTO users (install, number) VALUES (?1, ?2)");
            if (insert.Bind(1, install).Bind(2, number).Step() != SQLITE_DONE)
                return false;
            id = sqlite3_last_insert_rowid(mDb);
        } else if (mRenumber) {
            TStatement renumber(mDb, "UPDATE users SET number = ?2 WHERE id = ?1");
            if (renumber.Bind(1, id).Bind(2, number).Step() != SQLITE_DONE)
                return false;
        }
        ids.push_back(id);
    }
    for (const auto& [key, stored] : mPendingMeta) {
        if (!WriteRow(TView::kMeta, 0, key, stored))
            return false;
    }
    for (const auto& [key, stored] : mPendingGlobals) {
        if (!WriteRow(TView::kGlobals, install, key, stored))
            return false;
    }
    for (size_t i = 0; i < mUsers.size(); ++i) {
        for (const auto& [key, stored] : mUsers[i].mPending) {
            if (!WriteRow(TView::kUser, ids[i], key, stored))
                return false;
        }
    }
    return true;
}

bool TPrefsStorage::WriteRow(TView view, int64_t scope, const std::string& key, const TPrefsBytes& stored)
{
    TStatement write(mDb, WriteSql(view == TView::kGlobals, view == TView::kMeta));
    if (view != TView::kMeta)
        write.Bind(1, scope);
    return write.Bind(2, key).BindBlob(3, stored).Step() == SQLITE_DONE;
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
    TStatement find(mDb, "SELECT id FROM install WHERE key = ?1");
    if (find.Bind(1, mInstallKey.View()).Step() == SQLITE_ROW) {
        mInstall = find.Int(0);
        LoadUsers();
        return;
    }
    // A new install's row is committed at once.
    mInstall = 0;
    Commit();
}

void TPrefsStorage::LoadUsers()
{
    mUsers.clear();
    TStatement users(mDb, "SELECT id FROM users WHERE install = ?1 ORDER BY number, id");
    users.Bind(1, mInstall);
    while (users.Step() == SQLITE_ROW)
        mUsers.push_back(TPlayer{users.Int(0), {}});
}

TPrefsStorage::TPlayer& TPrefsStorage::GetUserView(int32_t user)
{
    if (static_cast<size_t>(user) >= mUsers.size())
        mUsers.resize(static_cast<size_t>(user) + 1);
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
    const int64_t id = mUsers[static_cast<size_t>(user)].mId;
    if (id != 0)
        mRemovedUsers.push_back(id);
    mUsers.erase(mUsers.begin() + user);
    mRenumber = true;
    Commit();
}

void TPrefsStorage::Put(TPendingValues& pending, const TString& key, TPrefsBytes stored)
{
    // Erased first, so that the key keeps the spelling of this write.
    const std::string name(key.View());
    pending.erase(name);
    pending.emplace(name, std::move(stored));
}

std::optional<TPrefsBytes> TPrefsStorage::ReadValue(TView view, int64_t scope, const TPendingValues& pending,
                                                    const TString& key)
{
    if (const auto found = pending.find(std::string(key.View())); found != pending.end())
        return DecodeValue(found->second);
    if (scope == 0)
        return std::nullopt;
    return FindValue(view, scope, key);
}

std::optional<TPrefsBytes> TPrefsStorage::FindValue(TView view, int64_t scope, const TString& key)
{
    TStatement find(mDb, FindSql(view == TView::kGlobals, view == TView::kMeta));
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
