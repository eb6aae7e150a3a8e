// TPrefsStorage: the SQLite file behind TPrefsDB. It selects the install row, keeps the install's
// players in order, reads and writes key/value rows (through the owner's cipher for every value
// but "lastkey"), and keeps one transaction open between commits so that pending changes are
// visible to reads and a killed process leaves the last commit intact. Main thread only.
//
// Schema (keys fold ASCII case; values are bytes):
//   metaglobals (key, value)            "lastkey": the install key of the last start + a zero byte
//   install     (id, key)               one row per install key
//   globals     (install, key, value)   the install's global values
//   users       (id, install, number)   players; number is the player index, from 0
//   user_values (user, key, value)      a player's values, by the player row's id
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/foundation/tstring.h"

struct sqlite3;

namespace LF50 {

class KeyCipher;

using TPrefsBytes = std::vector<uint8_t>;

class TPrefsStorage {
public:
    // Opens (or creates) the database at path; an empty path, or a file that cannot be opened,
    // gives a database in memory whose commits are skipped. A file that is not a database is
    // renamed aside and a fresh one made. The cipher (owned by the caller) outlives the storage.
    TPrefsStorage(const TString& path, KeyCipher& cipher);
    // Commits what is pending.
    ~TPrefsStorage();
    TPrefsStorage(const TPrefsStorage&) = delete;
    TPrefsStorage& operator=(const TPrefsStorage&) = delete;

    // True when the database lives in a file (commits reach the disk).
    bool IsFileValid() const { return mFileValid; }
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
    // Makes the pending changes durable and opens the next transaction.
    void Commit();

private:
    enum class TView { kMeta, kGlobals, kUser };

    bool Open(const TString& path);
    bool OpenFile(const TString& path);
    void OpenInMemory();
    bool MoveAside(const TString& path);
    bool CreateSchema();
    void SelectInstallKey();
    void SelectInstallRow();
    void LoadUsers();
    // The id of player user's row, appending rows until it exists; nothing on a failed write.
    std::optional<int64_t> GetUserView(int32_t user);
    void EnsureTransaction();
    // After a failed statement: when SQLite rolled the transaction back, the players are read
    // again and the next transaction opened.
    void Recover();
    bool Execute(const char* sql, const char* origin);

    std::optional<TPrefsBytes> FindValue(TView view, int64_t scope, const TString& key);
    void WriteValue(TView view, int64_t scope, const TString& key, std::string_view bytes);
    TPrefsBytes DecodeValue(const TPrefsBytes& stored);
    std::optional<TPrefsBytes> EncodeValue(std::string_view bytes);

    KeyCipher& mCipher;
    sqlite3* mDb = nullptr;
    bool mFileValid = false;
    TString mInstallKey;
    int64_t mInstall = 0;
    // Row ids of the install's players, in player order.
    std::vector<int64_t> mUsers;
};

} // namespace LF50
