// TPrefsStorage: the SQLite file behind TPrefsDB. It selects the install row, keeps the install's
// players in order, reads and writes key/value rows (through the owner's cipher for every value
// but "lastkey"). Writes wait in memory, where reads see them, until a commit writes all of them
// in one transaction: a full disk or a killed process leaves the last commit intact, and what a
// failed commit could not write stays pending for the next one. Main thread only.
//
// Schema (keys fold ASCII case; values are bytes):
//   metaglobals (key, value)            "lastkey": the install key of the last start + a zero byte
//   install     (id, key)               one row per install key
//   globals     (install, key, value)   the install's global values
//   users       (id, install, number)   players; number is the player index, from 0
//   user_values (user, key, value)      a player's values, by the player row's id
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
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
    // gives a database in memory whose commits are skipped. A file that opens only for reading
    // is read, and its commits are skipped (one log line). A file that is not a database is
    // renamed aside and a fresh one made. The cipher (owned by the caller) outlives the storage.
    TPrefsStorage(const TString& path, KeyCipher& cipher);
    // Commits what is pending.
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
    // Writes everything pending in one transaction: true when it is all in the file. On failure
    // nothing of it is in the file, it all stays pending, and one log line gives the reason.
    bool Commit();

private:
    enum class TMode { kMemory, kReadOnly, kFile };
    enum class TView { kMeta, kGlobals, kUser };

    // Orders keys as the key columns compare them: ASCII letters without case.
    struct TNoCaseLess {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    // Stored bytes written since the last commit; the map key keeps the spelling last written.
    using TPendingValues = std::map<std::string, TPrefsBytes, TNoCaseLess>;
    struct TPlayer {
        int64_t mId = 0; // the row in the file; 0 until a commit writes it
        TPendingValues mPending;
    };

    bool Open(const TString& path);
    bool OpenFile(const TString& path);
    void OpenInMemory();
    bool MoveAside(const TString& path);
    bool CreateSchema();
    void SelectInstallKey();
    void SelectInstallRow();
    void LoadUsers();
    // Player user, appending players until it exists.
    TPlayer& GetUserView(int32_t user);
    bool Execute(const char* sql, const char* origin);
    bool HasPending() const;
    // The statements of a commit; install and ids receive the rows it made.
    bool WriteBatch(int64_t& install, std::vector<int64_t>& ids);
    bool WriteRow(TView view, int64_t scope, const std::string& key, const TPrefsBytes& stored);

    // The pending value, else the file's row of scope (none when scope is 0).
    std::optional<TPrefsBytes> ReadValue(TView view, int64_t scope, const TPendingValues& pending, const TString& key);
    std::optional<TPrefsBytes> FindValue(TView view, int64_t scope, const TString& key);
    static void Put(TPendingValues& pending, const TString& key, TPrefsBytes stored);
    TPrefsBytes DecodeValue(const TPrefsBytes& stored);
    std::optional<TPrefsBytes> EncodeValue(std::string_view bytes);

    KeyCipher& mCipher;
    sqlite3* mDb = nullptr;
    TMode mMode = TMode::kMemory;
    TString mInstallKey;
    int64_t mInstall = 0; // 0 until a commit writes the install row
    std::vector<TPlayer> mUsers;
    TPendingValues mPendingMeta;
    TPendingValues mPendingGlobals;
    // Rows of removed players, deleted by the next commit; after a removal the commit also
    // numbers the players again.
    std::vector<int64_t> mRemovedUsers;
    bool mRenumber = false;
    // The reason of the last failed commit, so that a disk that stays full is reported once.
    std::string mCommitFailure;
};

} // namespace LF50
