// The player profiles: players, properties, blobs, sound and display options, and their Lua
// functions.
#include "game/ui/tsettings.h"

#include <charconv>
#include <optional>
#include <utility>
#include <vector>

#include <lua.hpp>

#include "core/app/tapplication.h"
#include "core/app/tplatform.h"
#include "core/foundation/tdesignsize.h"
#include "core/foundation/tflavour.h"
#include "core/foundation/tlog.h"
#include "core/foundation/tsettings.h"
#include "core/gui/tbutton.h"
#include "core/gui/tmodalwindow.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowscript.h"
#include "core/gui/windowas.h"
#include "core/media/tgamestate.h"
#include "core/media/tprefsdb.h"
#include "core/media/tsoundmanager.h"
#include "core/script/luabinding.h"
#include "core/script/tluafunction.h"
#include "game/base/gamecontext.h"
#include "game/base/tbuffer.h"
#include "game/base/windowlookup.h"
#include "game/ui/tachievements.h"
#include "game/ui/tcustomcursor.h"
#include "game/ui/tsoundcontoller.h"

using namespace LF50;

namespace {

// Keeps the player profiles in a TPrefsDB store and applies them to sound, cursor, display and
// achievements. Sound settings live in the current player's entry, display settings in the global
// one, and properties and blobs in the entry that PropertyUser picks. SetCurrentUser is the
// central step: it selects the player, rebuilds the achievements, applies the sound levels,
// commits and rereads the cursor choice. Property writes commit at once unless a blob batch is
// open; then they wait for EndBlobBatch. Apart from CheatsEnabled, the Lua functions look up the
// instance at each call and fall back to a plain value without one.
constexpr int32_t kCurrent = TPrefsDB::kCurrentUser;
// In thousandths: 500 is read back as a volume of 0.5.
constexpr int32_t kDefaultLevel = 500;
constexpr int32_t kAchievementsSaveChunk = 1024;
constexpr int32_t kAchievementsLoadChunk = 65535;

// Paired by index with the defaults below; CopyUserSoundSettings walks both arrays together, so a
// new key needs a default at the same place.
const char* const kSoundKeys[] = {"soundlevel", "musiclevel", "soundoff"};
constexpr int32_t kSoundDefaults[] = {kDefaultLevel, kDefaultLevel, 0};

// A stored "curuser" that is not a decimal integer is damaged: no player is current then.
int32_t StoredCurrentUser(TPrefsDB& prefs)
{
    // Read as text so that damage can be told from a number: "-1" and "2" pass, while "", "-" and
    // "2x" count as no player.
    const TString text = prefs.GetString("curuser", "-1", TPrefsDB::kGlobals);
    const char* c = text.CStr();
    if (*c == '-')
        ++c;
    if (*c == '\0')
        return TPrefsDB::kNoUser;
    for (; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9')
            return TPrefsDB::kNoUser;
    }
    return prefs.GetCurrentUser();
}

void ApplyMasterGain(bool muted)
{
    // Muting sets the master volume to 0 and leaves the group levels alone, so unmuting brings
    // back the player's own mix.
    if (TSoundManager* sounds = TSoundManager::Instance()) {
        sounds->SetMasterVolume(muted ? 0.0f : 1.0f);
        sounds->ApplyVolumes();
    }
}

// The instance for a Lua function, or null with a log line once the profiles are gone.
TSettings* SettingsFor(const char* function)
{
    TSettings* settings = TSettings::Instance();
    if (settings == nullptr)
        LogLine(TString::Format("[%s] The player profiles are gone.", function));
    return settings;
}

bool LuaCheatsEnabled()
{
    // Comes from the configuration, not from a profile, so it needs no instance and works after
    // the profiles are gone.
    return GetConfigValue(SettingKeys::kCheatMode, "0").ToInt() != 0;
}

bool LuaToggleFullScreen()
{
    TSettings* settings = SettingsFor("ToggleFullScreen");
    return settings != nullptr && settings->ToggleFullScreen();
}

bool LuaToggleLetterbox()
{
    TSettings* settings = SettingsFor("ToggleLetterbox");
    return settings != nullptr && settings->ToggleLetterbox();
}

void LuaToggleSoundMute()
{
    if (TSettings* settings = SettingsFor("ToggleSoundMute"))
        settings->ToggleSoundMute();
}

void LuaToggleCustomCursor()
{
    if (TSettings* settings = SettingsFor("ToggleCustomCursor"))
        settings->ToggleCustomCursor();
}

bool LuaIsCustomCursor()
{
    TSettings* settings = SettingsFor("IsCustomCursor");
    return settings != nullptr && settings->IsCustomCursor();
}

bool LuaIsFullScreen()
{
    TSettings* settings = SettingsFor("IsFullScreen");
    return settings != nullptr && settings->IsFullScreen();
}

void LuaSetCurrentGameMode(unsigned int mode)
{
    if (TSettings* settings = SettingsFor("SetCurrentGameMode"))
        settings->SetCurrentGameMode(mode);
}

int LuaGetNumUsers()
{
    TSettings* settings = SettingsFor("GetNumUsers");
    // Without profiles a script sees no players, so a loop over them simply does not run.
    return settings != nullptr ? settings->GetNumUsers() : 0;
}

void LuaCreateNewUser(TString name)
{
    if (TSettings* settings = SettingsFor("CreateNewUser"))
        settings->CreateNewUser(name);
}

void LuaSetCurrentUser(int index)
{
    if (TSettings* settings = SettingsFor("SetCurrentUser"))
        settings->SetCurrentUser(index);
}

void LuaSetCurrentLevel(int level)
{
    if (TSettings* settings = SettingsFor("SetCurrentLevel"))
        settings->SetCurrentLevel(level);
}

int LuaGetCurrentLevel()
{
    TSettings* settings = SettingsFor("GetCurrentLevel");
    return settings != nullptr ? settings->GetCurrentLevel() : 0;
}

bool LuaSetPropertyBool(TString key, bool value)
{
    if (TSettings* settings = SettingsFor("SetPropertyBool"))
        settings->SetPropertyBool(key, value);
    // The script gets its own value back even when there were no profiles to store it in.
    return value;
}

bool LuaGetPropertyBool(TString key)
{
    TSettings* settings = SettingsFor("GetPropertyBool");
    return settings != nullptr && settings->GetPropertyBool(key, false);
}

bool LuaGetPropertyBoolDefault(TString key, bool defaultValue)
{
    TSettings* settings = SettingsFor("GetPropertyBoolDefault");
    // Once the profiles are gone the answer is false, not the caller's default; the default serves
    // only a missing key.
    return settings != nullptr && settings->GetPropertyBool(key, defaultValue);
}

int LuaSetPropertyInt(TString key, int value)
{
    if (TSettings* settings = SettingsFor("SetPropertyInt"))
        settings->SetPropertyInt(key, value);
    // Returns 0 whatever was stored, unlike SetPropertyBool, which hands the value back.
    return 0;
}

int LuaGetPropertyInt(TString key)
{
    TSettings* settings = SettingsFor("GetPropertyInt");
    return settings != nullptr ? settings->GetPropertyInt(key, 0) : 0;
}

int LuaGetPropertyIntDefault(TString key, int defaultValue)
{
    TSettings* settings = SettingsFor("GetPropertyIntDefault");
    // As with the bool form, missing profiles give 0 and not the default.
    return settings != nullptr ? settings->GetPropertyInt(key, defaultValue) : 0;
}

void LuaSetPropertyStr(TString key, TString value)
{
    if (TSettings* settings = SettingsFor("SetPropertyStr"))
        settings->SetPropertyStr(key, value);
}

TString LuaGetPropertyStr(TString key)
{
    TSettings* settings = SettingsFor("GetPropertyStr");
    return settings != nullptr ? settings->GetPropertyStr(key, TString()) : TString();
}

TString LuaGetPropertyStrDefault(TString key, TString defaultValue)
{
    TSettings* settings = SettingsFor("GetPropertyStrDefault");
    // Missing profiles give an empty text here too, not the default.
    return settings != nullptr ? settings->GetPropertyStr(key, defaultValue) : TString();
}

void LuaChangeCurrentUserName(TString name)
{
    if (TSettings* settings = SettingsFor("ChangeCurrentUserName"))
        settings->ChangeCurrentUserName(name);
}

void LuaDeleteUser(int index)
{
    if (TSettings* settings = SettingsFor("DeleteUser"))
        settings->DeleteUser(index);
}

bool LuaIsNameInUse(TString name)
{
    TSettings* settings = SettingsFor("IsNameInUse");
    return settings != nullptr && settings->IsNameInUse(name);
}

void LuaQuitToMainMenu()
{
    if (TSettings* settings = SettingsFor("QuitToMainMenu"))
        settings->QuitToMainMenu();
}

void LuaInitAchievements(TString fileName)
{
    if (TSettings* settings = SettingsFor("InitAchievements"))
        settings->InitAchievements(fileName);
}

bool LuaIsGameProgressSaved(bool collectorsEdition)
{
    TSettings* settings = SettingsFor("IsGameProgressSaved");
    return settings != nullptr && settings->IsGameProgressSaved(collectorsEdition);
}

template <class F>
void RegisterSettingsFunction(lua_State* L, const char* name, F function)
{
    // lua_setfield pops the closure just pushed, so the Lua stack is as deep afterwards as before.
    PushLuaClosure(L, function);
    lua_setfield(L, LUA_GLOBALSINDEX, name);
}

// The stored size of a blob: the decimal digits the store writes, nothing else.
bool ReadBlobSize(const TString& text, int32_t& size)
{
    const std::string_view digits = text.View();
    // from_chars stops at the first character that is no digit, so the end pointer must reach the
    // end of the text: "12 " and "12x" fail. A number too large for 32 bits comes back as an
    // error, and "-5" parses but is refused by the sign check.
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), size);
    return result.ec == std::errc() && result.ptr == digits.data() + digits.size() && size >= 0;
}

} // namespace

// --- Instance ---

TSettings* TSettings::Instance()
{
    return Existing();
}

TSettings* TSettings::Create()
{
    // The older instance goes before the new one binds its Lua functions.
    Destroy();
    return Install(std::make_unique<TSettings>());
}

TSettings::TSettings()
{
    RegisterSettingsLua(WindowScript());
    // The store must exist before SetCurrentUser and ReadCustomCursor below, which both use it.
    mPrefs = std::make_unique<TPrefsDB>();
    mGameMode = 0;
    // Limits a stored index to the last player: with 3 players a stored 5 becomes 2, and with none
    // the result is -1, no player.
    SetCurrentUser(std::min(GetNumUsers() - 1, StoredCurrentUser(*mPrefs)));
    ReadCustomCursor();
}

TSettings::~TSettings()
{
    // The cursor window was handed to the window manager and is not deleted here; it only loses
    // its picture.
    if (mCustomCursor != nullptr)
        mCustomCursor->SetSprite(TVec2(0.0f, 0.0f), nullptr);
    mPrefs.reset();
    TAchievementsManager::Destroy();
}

// --- Players ---

int32_t TSettings::GetCurrentUser()
{
    return mPrefs->GetCurrentUser();
}

int32_t TSettings::GetNumUsers() const
{
    return mPrefs->GetUserCount();
}

TString TSettings::GetUserName(int32_t index)
{
    // Checked here because -1 would otherwise read the global entry instead of a player's.
    if (index < 0 || index >= GetNumUsers())
        return TString();
    return mPrefs->GetString("name", TString(), index);
}

TString TSettings::GetCurrentUserName()
{
    return mPrefs->GetString("name", TString(), kCurrent);
}

void TSettings::SetCurrentUser(int32_t index)
{
    // An index past the players changes nothing at all: the current player stays and nothing is
    // committed.
    if (index >= GetNumUsers())
        return;
    // The store keeps only -1 and the player indices as current.
    if (index < TPrefsDB::kNoUser)
        index = TPrefsDB::kNoUser;
    mPrefs->SetCurrentUser(index);
    // Comes before the load because LoadAchievements leaves the manager as it is when the player
    // has no stored blob. With no player selected, this is the only step taken for achievements.
    ResetAchievements();
    if (index >= 0) {
        ApplyUserSoundSettings();
        LoadAchievements();
    }
    // Commits even when no player is selected, so that choice is kept as well.
    mPrefs->Commit();
    ReadCustomCursor();
}

void TSettings::CreateNewUser(const TString& name)
{
    const int32_t index = GetNumUsers();
    // Writing a name at the index just past the last player is what makes the new one; with 2
    // players the new index is 2.
    mPrefs->SetString("name", name, index, true);
    // Must come before SetCurrentUser, while the current player is still the old one. With no
    // player the source is -1, the global entry, where DeleteUser may have left the last player's
    // levels.
    CopyUserSoundSettings(GetCurrentUser(), index);
    SetCurrentUser(index);
}

void TSettings::DeleteUser(int32_t index)
{
    const int32_t count = GetNumUsers();
    if (TFlavour::Current().DeleteUserWithoutChecks()) {
        // A negative index names no player (-1 is the global entry): nothing is removed, but
        // a player is still selected.
        if (index >= 0 && index < count)
            mPrefs->RemoveUser(index);
        // The previous player is selected, and deleting player 0 wraps to the last one left. If
        // nobody is left, GetNumUsers() - 1 is -1 and no player is current.
        int32_t next = index - 1;
        if (next < 0)
            next = GetNumUsers() - 1;
        SetCurrentUser(next);
        return;
    }
    if (count <= 0 || index < 0 || index >= count)
        return;
    int32_t next = TPrefsDB::kNoUser;
    // Keeps the last player's sound levels in the global entry, from which CreateNewUser copies
    // them for the next player.
    if (count == 1)
        CopyUserSoundSettings(GetCurrentUser(), TPrefsDB::kGlobals);
    else
        next = index == 0 ? count - 2 : index - 1;
    // The next index was worked out in the numbering after the removal, so the order matters: with
    // 3 players, deleting 0 selects 1, which is then the last, and deleting 2 also selects 1.
    mPrefs->RemoveUser(index);
    SetCurrentUser(next);
}

void TSettings::ChangeCurrentUserName(const TString& name)
{
    mPrefs->SetString("name", name, kCurrent, true);
}

bool TSettings::IsNameInUse(const TString& name)
{
    // Both names are lowered as copies, so "Anna" and "ANNA" count as the same name and the stored
    // spelling stays.
    TString wanted = name;
    wanted.ToLower();
    const int32_t count = GetNumUsers();
    for (int32_t i = 0; i < count; ++i) {
        TString stored = mPrefs->GetString("name", TString(), i);
        stored.ToLower();
        if (stored == wanted)
            return true;
    }
    return false;
}

int32_t TSettings::GetCurrentLevel()
{
    const int32_t current = GetCurrentUser();
    // With no current player the level is 1, the same as for a player who has none stored.
    if (current < 0 || current >= GetNumUsers())
        return 1;
    return mPrefs->GetInt("curlevel", 1, current);
}

void TSettings::SetCurrentLevel(int32_t level)
{
    // Without this check a level set while no player is current would land in the global entry.
    const int32_t current = GetCurrentUser();
    if (current >= 0 && current < GetNumUsers())
        mPrefs->SetInt("curlevel", level, current, true);
}

// --- Properties and blobs ---

int32_t TSettings::PropertyUser(int32_t fallback) const
{
    // In this case "curuser" is not consulted and the fallback has no effect.
    if (!TFlavour::Current().ProfilesFollowCurUser())
        return kCurrent;
    const int32_t user = mPrefs->GetInt("curuser", fallback, TPrefsDB::kGlobals);
    // A write for an index past the players would make every player up to it: a damaged
    // "curuser" reads and writes the global entry instead. The count itself is the next player,
    // so a first write with no player makes player 0.
    if (user < TPrefsDB::kGlobals || user > GetNumUsers())
        return TPrefsDB::kGlobals;
    return user;
}

bool TSettings::GetPropertyBool(const TString& key, bool defaultValue)
{
    // Any positive number counts as true, so a property written as an integer can be read as a
    // bool; 0 and negative numbers are false.
    return mPrefs->GetInt(key, defaultValue ? 1 : 0, PropertyUser()) > 0;
}

void TSettings::SetPropertyBool(const TString& key, bool value)
{
    // The last argument asks for a commit at once; while a blob batch is open the change waits for
    // its end.
    mPrefs->SetInt(key, value ? 1 : 0, PropertyUser(), mBlobBatch == 0);
    // The key may be "customcursor" itself, so the cached choice is read again after each property
    // write.
    ReadCustomCursor();
}

int32_t TSettings::GetPropertyInt(const TString& key, int32_t defaultValue)
{
    return mPrefs->GetInt(key, defaultValue, PropertyUser());
}

void TSettings::SetPropertyInt(const TString& key, int32_t value)
{
    mPrefs->SetInt(key, value, PropertyUser(), mBlobBatch == 0);
    ReadCustomCursor();
}

TString TSettings::GetPropertyStr(const TString& key, const TString& defaultValue)
{
    return mPrefs->GetString(key, defaultValue, PropertyUser());
}

void TSettings::SetPropertyStr(const TString& key, const TString& value)
{
    mPrefs->SetString(key, value, PropertyUser(), mBlobBatch == 0);
    ReadCustomCursor();
}

bool TSettings::GetPropertyBinary(const TString& key, void* buffer, int32_t count)
{
    const int32_t user = PropertyUser();
    // The first call passes no buffer and only asks for the stored size, which must equal count
    // exactly. Only then is the caller's buffer filled, so a longer value cannot overrun it and a
    // shorter one is refused.
    return count >= 0 && mPrefs->GetBytes(key, nullptr, 0, user) == count &&
           mPrefs->GetBytes(key, buffer, count, user) == 0;
}

void TSettings::SetPropertyBinary(const TString& key, const void* data, int32_t count)
{
    mPrefs->SetBytes(key, data, count, PropertyUser(), mBlobBatch == 0);
    ReadCustomCursor();
}

void TSettings::SetPropertyBlob(const TString& key, const TBuffer& buffer)
{
    // The position is the length, so the buffer must still stand at the end of what was written; a
    // rewound buffer would store a size of 0.
    const int32_t size = buffer.GetPosition();
    const int32_t user = PropertyUser();
    // The size waits for the bytes' commit, so a kill between the two never leaves one alone.
    mPrefs->SetInt(key + "_data_size", size, user, false);
    mPrefs->SetBytes(key + "_data", buffer.GetData(), size, user, mBlobBatch == 0);
}

bool TSettings::EndBlobBatch(TBatchCommit commit)
{
    // Batches nest: ending an inner one, say from 2 to 1, only lowers the count and reports
    // success, and the outermost end commits. A call with no batch open commits too.
    if (mBlobBatch > 0 && --mBlobBatch > 0)
        return true;
    const bool taken = commit == TBatchCommit::kWait ? mPrefs->Commit() : mPrefs->CommitInBackground();
    // Counts runs of refusals, not single ones: three refused commits in a row add 1, and the next
    // is counted only after a waited commit has succeeded.
    if (!taken && !mRefusingSaves)
        ++mSaveRefusals;
    // A batch handed to the writer says nothing of what the file will do with it: only a commit
    // that waited ends a refusal.
    if (!taken || commit == TBatchCommit::kWait)
        mRefusingSaves = !taken;
    return taken;
}

bool TSettings::KeepsChanges() const
{
    return mPrefs->KeepsChanges();
}

bool TSettings::LoadPropertyBlob(TBuffer& buffer, const TString& key)
{
    // Rewound before the checks, so the caller finds the position at 0 even when nothing is
    // loaded.
    buffer.SetPosition(0);
    const int32_t user = PropertyUser();
    const TString sizeText = mPrefs->GetString(key + "_data_size", TString(), user);
    // A missing size is the normal case of a blob never saved, so it is not logged; the damaged
    // cases below are.
    if (sizeText.IsEmpty())
        return false;
    int32_t size = 0;
    if (!ReadBlobSize(sizeText, size)) {
        LogLine(TString::Format("[TSettings::LoadPropertyBlob] The blob \"%s\" has the size \"%s\", not a byte count.",
                                key.CStr(), sizeText.CStr()));
        return false;
    }
    // An empty blob is stored as size 0: absent.
    if (size == 0)
        return false;
    const std::optional<std::vector<uint8_t>> bytes = mPrefs->GetBytes(key + "_data", user);
    // The byte count must match the size exactly; a partly stored blob is refused rather than
    // handed to a reader.
    if (!bytes || bytes->size() != static_cast<size_t>(size)) {
        LogLine(TString::Format("[TSettings::LoadPropertyBlob] The blob \"%s\" holds %d bytes, not its size %d.",
                                key.CStr(), bytes ? static_cast<int32_t>(bytes->size()) : 0, size));
        return false;
    }
    return buffer.Assign(bytes->data(), size);
}

bool TSettings::HasPropertyBlob(const TString& key)
{
    // Looks only at the size, not at the bytes, so LoadPropertyBlob can still fail when this is
    // true.
    return GetPropertyInt(key + "_data_size", 0) > 0;
}

void TSettings::SetPropertySizedBinary(const TString& sizeKey, const TString& dataKey, const TBuffer& buffer)
{
    // As in SetPropertyBlob, the buffer's position gives the length. Here the caller names both
    // keys, with no suffix added.
    const int32_t size = buffer.GetPosition();
    const int32_t user = PropertyUser();
    // The size waits for the bytes' commit.
    mPrefs->SetInt(sizeKey, size, user, false);
    mPrefs->SetBytes(dataKey, buffer.GetData(), size, user, mBlobBatch == 0);
}

TSettings::TSizedBinary TSettings::LoadPropertySizedBinary(const TString& sizeKey, const TString& dataKey,
                                                           TBuffer& buffer)
{
    const int32_t user = PropertyUser();
    // A size that is no number is damage, not "no save": the caller then keeps the bytes
    // instead of writing over them.
    const TString sizeText = mPrefs->GetString(sizeKey, TString("0"), user);
    int32_t size = 0;
    if (!ReadBlobSize(sizeText, size)) {
        LogLine(TString::Format("[TSettings::LoadPropertySizedBinary] The size \"%s\" of \"%s\" is not a size.",
                                sizeText.CStr(), dataKey.CStr()));
        return TSizedBinary::kDamaged;
    }
    if (size == 0)
        return TSizedBinary::kNone;
    const std::optional<std::vector<uint8_t>> bytes = mPrefs->GetBytes(dataKey, user);
    if (!bytes || bytes->size() != static_cast<size_t>(size)) {
        LogLine(TString::Format("[TSettings::LoadPropertySizedBinary] \"%s\" holds %d bytes, not its size %d.",
                                dataKey.CStr(), bytes ? static_cast<int32_t>(bytes->size()) : 0, size));
        return TSizedBinary::kDamaged;
    }
    if (!buffer.Assign(bytes->data(), size))
        return TSizedBinary::kDamaged;
    // The caller reads from the start; only a kRead result promises this position.
    buffer.SetPosition(0);
    return TSizedBinary::kRead;
}

bool TSettings::IsGameProgressSaved(bool collectorsEdition)
{
    // The key is "savecommon_ce" or "savecommon_se", so the two editions' saves are told apart
    // within one profile.
    return HasPropertyBlob(TString("savecommon_") + (collectorsEdition ? "ce" : "se"));
}

// --- Achievements ---

void TSettings::SaveAchievements()
{
    TBuffer buffer(kAchievementsSaveChunk);
    // Serializing moves the buffer's position to the end of the record, which SetPropertyBlob then
    // takes as the size.
    TAchievementsManager::Instance().Serialize(buffer);
    SetPropertyBlob("achievements", buffer);
}

void TSettings::LoadAchievements()
{
    TBuffer buffer(kAchievementsLoadChunk);
    // With no usable blob the manager keeps what it holds, so callers that change the player
    // rebuild it first.
    if (LoadPropertyBlob(buffer, "achievements"))
        TAchievementsManager::Instance().Deserialize(buffer);
}

void TSettings::ResetAchievements()
{
    TAchievementsManager::Instance().Rebuild();
}

void TSettings::InitAchievements(const TString& fileName)
{
    // The list is set up from the file first, so that the player's stored state is read on top of
    // it.
    TAchievementsManager::Instance().Init(fileName);
    LoadAchievements();
}

// --- Sound and cursor ---

float TSettings::GetSoundVolume()
{
    // Levels are stored as whole thousandths: 750 gives 0.75, and a player without the key gets
    // 0.5.
    return static_cast<float>(mPrefs->GetInt("soundlevel", kDefaultLevel, kCurrent)) * 0.001f;
}

float TSettings::GetMusicVolume()
{
    return static_cast<float>(mPrefs->GetInt("musiclevel", kDefaultLevel, kCurrent)) * 0.001f;
}

void TSettings::ApplyUserSoundSettings()
{
    const float sound = GetSoundVolume();
    const float music = GetMusicVolume();
    // Effects and music are set as separate group levels; the mute acts on top of both through the
    // master volume.
    TSoundContoller& controller = TSoundContoller::Instance();
    controller.SetGroupLevel(kSoundGroupEffects, sound);
    controller.SetGroupLevel(kSoundGroupMusic, music);
    ApplyMasterGain(mPrefs->GetInt("soundoff", 0, kCurrent) != 0);
}

void TSettings::CopyUserSoundSettings(int32_t from, int32_t to)
{
    // A key the source lacks is written as its default, so the target always ends with all the
    // keys stored. Each one is committed as it is written.
    for (size_t i = 0; i < std::size(kSoundKeys); ++i)
        mPrefs->SetInt(kSoundKeys[i], mPrefs->GetInt(kSoundKeys[i], kSoundDefaults[i], from), to, true);
}

void TSettings::ToggleSoundMute()
{
    // C++'s remainder keeps the dividend's sign, as the stored value's readers expect.
    const int32_t value = (mPrefs->GetInt("soundoff", 0, kCurrent) + 1) % 2;
    TGameState* state = TGameState::Get();
    // The game state hears of the new value before it is asked about muting below, because the
    // gain follows its answer and not the stored number.
    if (state != nullptr)
        state->SetState("mute", TString::Format("%d", value));
    mPrefs->SetInt("soundoff", value, kCurrent, true);
    ApplyMasterGain(state != nullptr && state->QueryMuteGame());
}

void TSettings::ToggleCustomCursor()
{
    const int32_t user = PropertyUser(TPrefsDB::kGlobals);
    // A profile without the key counts as on, so its first toggle stores 0.
    const int32_t value = (mPrefs->GetInt("customcursor", 1, user) + 1) % 2;
    mPrefs->SetInt("customcursor", value, user, true);
    // This write bypasses the property setters, so the cached choice has to be refreshed here.
    ReadCustomCursor();
    TGameContext* context = GetGameContext();
    if (context == nullptr)
        return;
    if (value != 0)
        context->RequestCursor(1);
    else
        context->ResetCursor();
}

bool TSettings::IsCustomCursor() const
{
    // Where "curuser" decides, any write may have changed it or the player's choice (asked twice
    // a frame): read again only after a write.
    if (TFlavour::Current().ProfilesFollowCurUser()) {
        // The write count is taken again after the read, so repeated calls between two writes cost
        // one comparison each.
        if (mCustomCursorReadAt != mPrefs->GetWriteCount()) {
            mCustomCursorFollowed = mPrefs->GetInt("customcursor", 1, PropertyUser(TPrefsDB::kGlobals)) == 1;
            mCustomCursorReadAt = mPrefs->GetWriteCount();
        }
        return mCustomCursorFollowed;
    }
    return mCustomCursorOn;
}

void TSettings::ReadCustomCursor()
{
    // Only exactly 1 means on, and a missing key counts as 1. Call this after anything that can
    // change the current player or the key; IsCustomCursor returns the cached result where
    // "curuser" does not decide.
    mCustomCursorOn = mPrefs->GetInt("customcursor", 1, kCurrent) == 1;
}

// --- Display ---

void TSettings::ApplyDisplaySettings()
{
    // A first start opens a window of the design size; the application goes full screen only
    // where the desktop cannot hold that window. Full screen keeps the design's shape with bars
    // until the player turns the letterbox off.
    const bool fullScreen = mPrefs->GetInt("fullscreen", 0, TPrefsDB::kGlobals) == 1;
    const bool letterbox = mPrefs->GetInt("letterbox", 1, TPrefsDB::kGlobals) == 1;
    if (TPlatform* platform = TPlatform::Instance())
        platform->SetDeviceSize(kDesignWidth, kDesignHeight, fullScreen, letterbox);
    // The sound levels and the cursor are applied even when there is no platform to set a size on.
    ApplyUserSoundSettings();
    AttachCustomCursor();
}

void TSettings::AttachCustomCursor()
{
    TWindowManager* manager = TWindowManager::Instance();
    // The pointer doubles as the mark that the cursor is attached, so repeated calls add no second
    // overlay. Without a window manager nothing is marked, and a later call can still attach it.
    if (manager == nullptr || mCustomCursor != nullptr)
        return;
    mCustomCursor = new TCustomCursor();
    manager->AddOverlayWindow(mCustomCursor);
    // Called only after the manager has taken the window, since it reports the attachment.
    mCustomCursor->OnAttached();
}

void TSettings::OnFullScreenChanged(bool fullScreen)
{
    // Stores a change that has already happened, so it does not ask the application to switch and
    // cannot set off another one.
    mPrefs->SetInt("fullscreen", fullScreen ? 1 : 0, TPrefsDB::kGlobals, true);
    SetButtonOn("fullscreen", fullScreen);
    // The letterbox button is shown only in full screen.
    SetWindowVisible("letterbox", fullScreen);
    if (!TFlavour::Current().CallsFullScreenToggleHook())
        return;
    TWindowScript* script = WindowScript();
    if (script == nullptr)
        return;
    // A script without a function of this name is simply passed over; the hook gets no arguments
    // and returns nothing.
    if (std::unique_ptr<TLuaFunction> toggle = script->GetGlobalFunction("OnFullScreenToggle"))
        toggle->Call(0, 0);
}

bool TSettings::ToggleFullScreen()
{
    TApplication* application = TApplication::Instance();
    if (application == nullptr)
        return false;
    const bool old = application->IsFullScreen();
    const bool switched = application->SetFullScreen(!old);
    // Only a switch that worked is stored, so a refused one does not come back at the next start.
    if (switched)
        mPrefs->SetInt("fullscreen", old ? 0 : 1, TPrefsDB::kGlobals, true);
    // Asks the application again instead of using !old: after a refused switch the button must
    // show the mode that is really in force.
    SetButtonOn("fullscreen", application->IsFullScreen());
    return switched;
}

bool TSettings::ToggleLetterbox()
{
    TApplication* application = TApplication::Instance();
    if (application == nullptr)
        return false;
    const bool old = application->IsLetterbox();
    const bool switched = application->SetLetterbox(!old);
    // As with full screen, a refused change leaves the stored choice alone.
    if (switched)
        mPrefs->SetInt("letterbox", old ? 0 : 1, TPrefsDB::kGlobals, true);
    return switched;
}

bool TSettings::IsFullScreen() const
{
    const TApplication* application = TApplication::Instance();
    return application != nullptr && application->IsFullScreen();
}

bool TSettings::CanLeaveFullScreen() const
{
    const TApplication* application = TApplication::Instance();
    // Without an application the answer is true, while IsFullScreen and IsLetterbox answer false.
    return application == nullptr || application->CanShowWindowed();
}

bool TSettings::IsLetterbox() const
{
    const TApplication* application = TApplication::Instance();
    return application != nullptr && application->IsLetterbox();
}

void TSettings::QuitToMainMenu()
{
    TWindowManager* manager = TWindowManager::Instance();
    if (manager == nullptr)
        return;
    // Closes modal windows from the top down and stops at one without a parent, which stays open.
    // The top is fetched again after each pop because the old pointer may no longer be valid.
    for (TModalWindow* top = manager->GetTopModal(); top != nullptr && top->GetParent() != nullptr;
         top = manager->GetTopModal()) {
        manager->PopModalsUntil(top->GetID());
        // A pop that left the same window on top would never end.
        if (manager->GetTopModal() == top)
            return;
    }
}

void TSettings::SetCurrentGameMode(uint32_t mode)
{
    // Only modes 0 and 1 are taken; any other number leaves the mode as it was.
    if (mode <= 1)
        mGameMode = static_cast<int32_t>(mode);
}

TButton* TSettings::FindButton(const TString& name)
{
    // A window of that name that is not a button gives null, so the callers need just one check.
    return WindowAs<TButton>(FindOnScreen(name));
}

void TSettings::SetButtonOn(const TString& name, bool on)
{
    if (TButton* button = FindButton(name))
        button->SetOn(on);
}

void TSettings::SetWindowVisible(const TString& name, bool visible)
{
    TButton* button = FindButton(name);
    // The lookup goes through FindButton, so only buttons can be shown or hidden this way; other
    // windows of that name are left alone.
    if (button == nullptr)
        return;
    const uint32_t flags = button->GetFlags();
    // Changes the visible bit alone and keeps the other flags as they were.
    button->SetFlags(visible ? flags | TWindow::kFlagVisible : flags & ~TWindow::kFlagVisible);
}

// --- Lua ---

void RegisterSettingsLua(TScript* script)
{
    if (script == nullptr)
        return;
    // The functions become globals of this one script, so a new script has to be registered again.
    // They hold no pointer to the profiles, which lets them outlive a TSettings without dangling.
    lua_State* L = script->GetLuaState();
    RegisterSettingsFunction(L, "CheatsEnabled", &LuaCheatsEnabled);
    RegisterSettingsFunction(L, "ToggleFullScreen", &LuaToggleFullScreen);
    RegisterSettingsFunction(L, "ToggleLetterbox", &LuaToggleLetterbox);
    RegisterSettingsFunction(L, "ToggleSoundMute", &LuaToggleSoundMute);
    RegisterSettingsFunction(L, "ToggleCustomCursor", &LuaToggleCustomCursor);
    RegisterSettingsFunction(L, "IsCustomCursor", &LuaIsCustomCursor);
    RegisterSettingsFunction(L, "IsFullScreen", &LuaIsFullScreen);
    RegisterSettingsFunction(L, "SetCurrentGameMode", &LuaSetCurrentGameMode);
    RegisterSettingsFunction(L, "GetNumUsers", &LuaGetNumUsers);
    RegisterSettingsFunction(L, "CreateNewUser", &LuaCreateNewUser);
    RegisterSettingsFunction(L, "SetCurrentUser", &LuaSetCurrentUser);
    RegisterSettingsFunction(L, "SetCurrentLevel", &LuaSetCurrentLevel);
    RegisterSettingsFunction(L, "GetCurrentLevel", &LuaGetCurrentLevel);
    RegisterSettingsFunction(L, "SetPropertyBool", &LuaSetPropertyBool);
    RegisterSettingsFunction(L, "GetPropertyBool", &LuaGetPropertyBool);
    RegisterSettingsFunction(L, "GetPropertyBoolDefault", &LuaGetPropertyBoolDefault);
    RegisterSettingsFunction(L, "SetPropertyInt", &LuaSetPropertyInt);
    RegisterSettingsFunction(L, "GetPropertyInt", &LuaGetPropertyInt);
    RegisterSettingsFunction(L, "GetPropertyIntDefault", &LuaGetPropertyIntDefault);
    RegisterSettingsFunction(L, "SetPropertyStr", &LuaSetPropertyStr);
    RegisterSettingsFunction(L, "GetPropertyStr", &LuaGetPropertyStr);
    RegisterSettingsFunction(L, "GetPropertyStrDefault", &LuaGetPropertyStrDefault);
    RegisterSettingsFunction(L, "ChangeCurrentUserName", &LuaChangeCurrentUserName);
    RegisterSettingsFunction(L, "DeleteUser", &LuaDeleteUser);
    RegisterSettingsFunction(L, "IsNameInUse", &LuaIsNameInUse);
    RegisterSettingsFunction(L, "QuitToMainMenu", &LuaQuitToMainMenu);
    RegisterSettingsFunction(L, "InitAchievements", &LuaInitAchievements);
    RegisterSettingsFunction(L, "IsGameProgressSaved", &LuaIsGameProgressSaved);
}
