// TPrefsDB: per-player and global preferences of this installation, with save blobs, in the
// file "user:prefsdb2.dat" (see TPrefsStorage). The game's player-profile service makes one at
// start-up. Main thread only; the storage's writer threads are its own.
//
// The player argument of every value operation: kCurrentUser, kGlobals, or a player index
// from 0. Writes for a player that does not exist create it and every player before it; reads
// never create one. Pending writes are visible to reads at once and reach the file with the
// next commit (a write with commit true, Commit, CommitInBackground, RemoveUser, or the
// destructor), all of them or, when the commit fails, none: they then stay queued for the next
// commit.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "core/foundation/keycipher.h"
#include "core/foundation/tstring.h"

namespace LF50 {

class TPrefsStorage;

class TPrefsDB {
public:
    static constexpr int32_t kCurrentUser = -2;
    static constexpr int32_t kGlobals = -1;
    static constexpr int32_t kNoUser = -1;

    // Reads the setting "encryptionkey" and opens the database of the install.
    TPrefsDB();
    // Commits what is pending.
    ~TPrefsDB();
    TPrefsDB(const TPrefsDB&) = delete;
    TPrefsDB& operator=(const TPrefsDB&) = delete;

    // The value as text (up to its first zero byte); defaultValue when the key or the player is
    // absent.
    TString GetString(const TString& key, const TString& defaultValue, int32_t user);
    void SetString(const TString& key, const TString& value, int32_t user, bool commit);
    // GetString parsed as a decimal integer (leading digits, 0 when there are none).
    int32_t GetInt(const TString& key, int32_t defaultValue, int32_t user);
    void SetInt(const TString& key, int32_t value, int32_t user, bool commit);
    // Copies the value into buffer: 0 when copied; the value's length when buffer is null or
    // capacity is smaller (nothing copied); -1 when the key or the player is absent.
    int32_t GetBytes(const TString& key, void* buffer, int32_t capacity, int32_t user);
    void SetBytes(const TString& key, const void* data, int32_t length, int32_t user, bool commit);
    // The value's bytes in one read (the form above needs a second read to learn the length);
    // nothing when the key or the player is absent.
    std::optional<std::vector<uint8_t>> GetBytes(const TString& key, int32_t user);

    // The current player, kNoUser when there is none.
    int32_t GetCurrentUser();
    // Stores the current player (not committed) and selects it.
    void SetCurrentUser(int32_t user);
    int32_t GetUserCount() const;
    // Removes the player and commits; later players move down by one. The caller adjusts the
    // current player.
    void RemoveUser(int32_t user);
    // True when every pending change, and every change handed before, is in the file.
    bool Commit();
    // Hands every pending change to the storage's writer as one commit and returns at once; false
    // when there is no file to keep them in. A kill before the writer has them loses them whole.
    bool CommitInBackground();
    // False when there is no file the changes can be kept in (the store says so once, at its
    // opening, when it found a file it may only read).
    bool KeepsChanges() const;
    // Counts every write and every change of the current player: a reader that keeps a value
    // reads it again only when the count has moved.
    uint64_t GetWriteCount() const { return mWrites; }

private:
    // Orders keys as the database finds them: ASCII letters without case.
    struct TNoCaseLess {
        bool operator()(const TString& a, const TString& b) const { return a.Compare(b, TString::kNoCase) < 0; }
    };

    bool IsCurrentUser(int32_t user) const { return user == kCurrentUser || user == mCurrentUser; }
    bool IsCurrentUserKey(const TString& key) const { return key.Compare(mCurrentUserKey, TString::kNoCase) == 0; }
    // Writes for the player argument; text is what the cache then holds for the key (nothing:
    // the cache forgets the key).
    void WriteValue(const TString& key, std::string_view bytes, int32_t user, bool commit, const TString* text);
    // A global write: the current player is read again at its next use.
    void WriteGlobal(const TString& key, std::string_view bytes);

    KeyCipher mCipher;
    TString mKey;
    std::unique_ptr<TPrefsStorage> mStorage;
    TString mCurrentUserKey;
    // kCurrentUser: not read from the database yet.
    int32_t mCurrentUser = kCurrentUser;
    uint64_t mWrites = 0;
    // Text values of the current player only; never a default, never "curuser".
    std::map<TString, TString, TNoCaseLess> mCache;
};

} // namespace LF50
