// TPrefsDB: the player argument, the current player and its text cache over TPrefsStorage.
#include "core/media/tprefsdb.h"

#include <cstring>
#include <optional>

#include "core/foundation/tlog.h"
#include "core/foundation/tpath.h"
#include "core/foundation/tsettings.h"
#include "core/media/tprefsstorage.h"

namespace LF50 {

namespace {

constexpr const char* kPrefsFile = "user:prefsdb2.dat";

// A stored value read as text: its bytes up to the first zero byte.
TString BytesToText(const TPrefsBytes& bytes)
{
    const auto* text = reinterpret_cast<const char*>(bytes.data());
    // The search is bounded because stored bytes need not hold a zero, and skipped for an empty
    // value, whose data pointer may be null.
    return TString(text, bytes.empty() ? 0 : ::strnlen(text, bytes.size()));
}

} // namespace

TPrefsDB::TPrefsDB()
    : mCipher(GetConfigValue(SettingKeys::kEncryptionKey, TString())),
      mKey(GetConfigValue(SettingKeys::kEncryptionKey, TString())),
      mCurrentUserKey("curuser")
{
    // Only logged: the construction goes on with the empty key.
    if (mKey.IsEmpty())
        LogLine("ERROR: No encryption key set before TPrefsDB construction!");
    // The storage takes mCipher by reference; mCipher is declared before mStorage and so outlives
    // it.
    mStorage = std::make_unique<TPrefsStorage>(ResolvePath(kPrefsFile, false), mCipher);
}

// Defined here because the header only declares TPrefsStorage, and the unique_ptr needs the full
// type to delete it.
TPrefsDB::~TPrefsDB() = default;

TString TPrefsDB::GetString(const TString& key, const TString& defaultValue, int32_t user)
{
    if (user < kCurrentUser)
        return defaultValue;
    if (IsCurrentUser(user) && !IsCurrentUserKey(key)) {
        if (const auto cached = mCache.find(key); cached != mCache.end() && cached->second.IsSet())
            return cached->second;
    }
    // Must come before the current-player path: kGlobals and kNoUser are both -1, so with no
    // player IsCurrentUser(kGlobals) is true. GetCurrentUser itself reads through this branch, and
    // without the early return the two would call each other without end.
    if (user == kGlobals) {
        const std::optional<TPrefsBytes> value = mStorage->GetGlobalValue(key);
        return value ? BytesToText(*value) : defaultValue;
    }
    if (!IsCurrentUser(user)) {
        const std::optional<TPrefsBytes> value = mStorage->GetUserValue(user, key);
        return value ? BytesToText(*value) : defaultValue;
    }
    const int32_t current = GetCurrentUser();
    if (current == kNoUser)
        return GetString(key, defaultValue, kGlobals);
    const std::optional<TPrefsBytes> value = mStorage->GetUserValue(current, key);
    // The default is not cached, so a later call with another default gets its own.
    if (!value)
        return defaultValue;
    TString text = BytesToText(*value);
    if (!IsCurrentUserKey(key))
        mCache[key] = text;
    return text;
}

void TPrefsDB::SetString(const TString& key, const TString& value, int32_t user, bool commit)
{
    WriteValue(key, value.View(), user, commit, &value);
}

int32_t TPrefsDB::GetInt(const TString& key, int32_t defaultValue, int32_t user)
{
    // The default travels as text, so stored and default values go through the same parsing.
    return GetString(key, TString::Format("%d", defaultValue), user).ToInt();
}

void TPrefsDB::SetInt(const TString& key, int32_t value, int32_t user, bool commit)
{
    SetString(key, TString::Format("%d", value), user, commit);
}

int32_t TPrefsDB::GetBytes(const TString& key, void* buffer, int32_t capacity, int32_t user)
{
    const std::optional<TPrefsBytes> value = GetBytes(key, user);
    if (!value)
        return -1;
    const auto length = static_cast<int32_t>(value->size());
    // A 5-byte value and a capacity of 4 answer 5 and copy nothing. An empty value answers 0 even
    // for a null buffer.
    if (buffer == nullptr || capacity < length)
        return length;
    if (length > 0)
        std::memcpy(buffer, value->data(), value->size());
    return 0;
}

std::optional<std::vector<uint8_t>> TPrefsDB::GetBytes(const TString& key, int32_t user)
{
    if (user < kCurrentUser)
        return std::nullopt;
    // Like the other reads, the current player's bytes are the globals while there is none.
    if (user == kCurrentUser)
        user = GetCurrentUser();
    // A current player of kNoUser equals kGlobals, which is what sends the read to the globals
    // here.
    return user == kGlobals ? mStorage->GetGlobalValue(key) : mStorage->GetUserValue(user, key);
}

void TPrefsDB::SetBytes(const TString& key, const void* data, int32_t length, int32_t user, bool commit)
{
    if (length < 0 || (data == nullptr && length > 0))
        return;
    // No text is passed, so the cache drops the key and the next GetString reads the new bytes
    // from the storage.
    WriteValue(key, std::string_view(static_cast<const char*>(data), static_cast<size_t>(length)), user, commit,
               nullptr);
}

void TPrefsDB::WriteValue(const TString& key, std::string_view bytes, int32_t user, bool commit, const TString* text)
{
    if (user < kCurrentUser)
        return;
    ++mWrites;
    if (IsCurrentUser(user)) {
        const int32_t current = GetCurrentUser();
        if (current == kNoUser) {
            WriteGlobal(key, bytes);
        } else {
            mStorage->SetUserValue(current, key, bytes);
            if (text != nullptr && !IsCurrentUserKey(key))
                mCache[key] = *text;
            else
                mCache.erase(key);
        }
    } else if (user == kGlobals) {
        WriteGlobal(key, bytes);
    } else {
        // The cache needs no update: it holds only the current player's values, and it is empty
        // while mCurrentUser is still unread.
        mStorage->SetUserValue(user, key, bytes);
    }
    if (commit)
        mStorage->Commit();
}

void TPrefsDB::WriteGlobal(const TString& key, std::string_view bytes)
{
    // The key may be "curuser" itself, so any global write makes the current player unread and
    // drops the cache that belonged to it.
    mCurrentUser = kCurrentUser;
    mCache.clear();
    mStorage->SetGlobalValue(key, bytes);
}

int32_t TPrefsDB::GetCurrentUser()
{
    if (mCurrentUser == kCurrentUser) {
        const int32_t stored = GetInt(mCurrentUserKey, kNoUser, kGlobals);
        // A stored -5 becomes -1. Without the clamp a stored -2 would look like kCurrentUser,
        // meaning not read yet.
        mCurrentUser = stored < kNoUser ? kNoUser : stored;
        mCache.clear();
    }
    return mCurrentUser;
}

void TPrefsDB::SetCurrentUser(int32_t user)
{
    if (user < kNoUser)
        user = kNoUser;
    const TString text = TString::Format("%d", user);
    ++mWrites;
    WriteGlobal(mCurrentUserKey, text.View());
    // Set after WriteGlobal, which has just reset it to unread.
    mCurrentUser = user;
    mCache.clear();
}

int32_t TPrefsDB::GetUserCount() const
{
    return mStorage->GetUserCount();
}

void TPrefsDB::RemoveUser(int32_t user)
{
    mStorage->RemoveUser(user);
    ++mWrites;
    // Later players have moved down: after removing player 1, the former player 2 is player 1, so
    // cached texts could belong to someone else.
    mCache.clear();
}

bool TPrefsDB::Commit()
{
    // Unlike CommitInBackground, this waits for the writer's flush and answers with its result.
    return mStorage->Commit();
}

bool TPrefsDB::KeepsChanges() const
{
    return mStorage->KeepsChanges();
}

bool TPrefsDB::CommitInBackground()
{
    // With nothing pending the storage answers true, whether or not it has a file.
    return mStorage->CommitInBackground();
}

} // namespace LF50
