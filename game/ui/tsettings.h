// TSettings: the player profiles over the preferences store. The list of players and the current
// one, per-player properties and save blobs (the game core's saves, the achievements record), the
// sound options and the custom-cursor switch per player, full screen and letterbox for the
// installation, and the scripts' Lua functions for all of it. One instance, made by the game's
// start-up before any script runs. Main thread only; no locks (the store's writer threads are
// the store's own).
//
// User indices follow the store: 0 .. count - 1 a player, -1 the global entry, -2 the current
// player (the global entry while no player is current).
#pragma once

#include <cstdint>
#include <memory>

#include "core/foundation/tsingleton.h"
#include "core/foundation/tstring.h"

namespace LF50 {
class TButton;
class TPrefsDB;
class TScript;
} // namespace LF50

class TBuffer;
class TCustomCursor;

// Its singleton slot owns it and never deletes it at exit, so that its destructor never runs after
// the achievements registry and the cursor it reaches are gone; the shutdown deletes it in order.
class TSettings : private LF50::TSingleton<TSettings> {
public:
    // Null before Create and after Destroy.
    static TSettings* Instance();
    // Makes the instance (replacing an older one) with its Lua functions in the window script.
    static TSettings* Create();
    // Deletes the instance; the achievements registry goes with it.
    using LF50::TSingleton<TSettings>::Destroy;

    TSettings();
    virtual ~TSettings();
    TSettings(const TSettings&) = delete;
    TSettings& operator=(const TSettings&) = delete;

    // The players.
    int32_t GetCurrentUser();
    int32_t GetNumUsers() const;
    // "name" of the entry; empty when missing or out of range.
    LF50::TString GetUserName(int32_t index);
    LF50::TString GetCurrentUserName();
    // Selects a player (-1: none); an index at or past the count changes nothing.
    void SetCurrentUser(int32_t index);
    // A new player with the current player's sound settings (the global ones when none), then
    // selected. The name is stored as given.
    void CreateNewUser(const LF50::TString& name);
    // Removes the player and selects the one before it (the last one left when the first goes).
    // Where the flavour drops the checks, an index that names no player removes nothing and the
    // selection still moves.
    void DeleteUser(int32_t index);
    void ChangeCurrentUserName(const LF50::TString& name);
    // True when a player's name equals name, ASCII letters compared without case.
    bool IsNameInUse(const LF50::TString& name);
    // "curlevel" of the current player, 1 when none is current.
    int32_t GetCurrentLevel();
    void SetCurrentLevel(int32_t level);

    // Per-player properties (of the global entry while no player is current), committed at once
    // or, inside a blob batch, with it. Where the flavour says so, the player is the global
    // "curuser" read at every call (0 when absent).
    bool GetPropertyBool(const LF50::TString& key, bool defaultValue);
    void SetPropertyBool(const LF50::TString& key, bool value);
    int32_t GetPropertyInt(const LF50::TString& key, int32_t defaultValue);
    void SetPropertyInt(const LF50::TString& key, int32_t value);
    LF50::TString GetPropertyStr(const LF50::TString& key, const LF50::TString& defaultValue);
    void SetPropertyStr(const LF50::TString& key, const LF50::TString& value);
    // Bytes of a per-player value: false (buffer untouched) unless exactly count bytes are
    // stored.
    bool GetPropertyBinary(const LF50::TString& key, void* buffer, int32_t count);
    void SetPropertyBinary(const LF50::TString& key, const void* data, int32_t count);

    // Blob key: its size under key + "_data_size" and its bytes under key + "_data", written in
    // one commit.
    void SetPropertyBlob(const LF50::TString& key, const TBuffer& buffer);
    // Reads the blob into buffer, position 0; false (one log line when damaged) when there is
    // none or its stored bytes do not match its size.
    bool LoadPropertyBlob(TBuffer& buffer, const LF50::TString& key);
    bool HasPropertyBlob(const LF50::TString& key);
    // A blob kept as two properties, its size (integer) under sizeKey and its bytes under
    // dataKey, written in one commit: a kill between them never leaves one without the other.
    void SetPropertySizedBinary(const LF50::TString& sizeKey, const LF50::TString& dataKey, const TBuffer& buffer);
    enum class TSizedBinary { kNone, kRead, kDamaged };
    // Reads such a blob into buffer, position 0: kNone when its size is 0 or absent, kDamaged
    // (buffer untouched, one log line) when its size is not a count of bytes or the bytes kept
    // are not exactly its size.
    TSizedBinary LoadPropertySizedBinary(const LF50::TString& sizeKey, const LF50::TString& dataKey, TBuffer& buffer);
    // While a batch is open, blob and property writes wait for its end, which commits them in one
    // transaction: a save killed half-way leaves the blobs of before or of after, whole. Batches
    // nest.
    void BeginBlobBatch() { ++mBlobBatch; }
    // How the end of the outermost batch commits: kWait returns once the file has the writes (a
    // save its caller is told of), kBackground hands them to the store's writer and returns at
    // once (a save nobody waits for, such as a scene's on leaving it: no frame waits for the
    // disk, and a kill before the writer has it loses it whole).
    enum class TBatchCommit { kWait, kBackground };
    // False when the commit failed (the writes then stay queued for the next commit), or when
    // there is no file to hand them to.
    bool EndBlobBatch(TBatchCommit commit = TBatchCommit::kWait);
    // How many batches are open: 0 outside them, 1 in the one whose end commits.
    int32_t GetBlobBatchDepth() const { return mBlobBatch; }
    // A batch whose commit the store did not take starts a refusal, which lasts until the store
    // takes a commit that waits for it: the number of the refusal under way (counted from 1 in this run), 0 while
    // saves land.
    uint32_t GetSaveRefusal() const { return mRefusingSaves ? mSaveRefusals : 0; }
    // False when the store has no file it may write, and has said so.
    bool KeepsChanges() const;
    // The common save of the edition (ce: the collector's) exists for the current player.
    bool IsGameProgressSaved(bool collectorsEdition);

    // The achievements record of the current player.
    void SaveAchievements();
    void LoadAchievements();
    // Every achievement built afresh from its description.
    void ResetAchievements();
    // Reads the description file, then the current player's record.
    void InitAchievements(const LF50::TString& fileName);

    // Sound: levels 0..1000 as gains 0..1 of the effect and music groups, "soundoff" as mute.
    float GetSoundVolume();
    float GetMusicVolume();
    void ApplyUserSoundSettings();
    void CopyUserSoundSettings(int32_t from, int32_t to);
    void ToggleSoundMute();
    void ToggleCustomCursor();
    // The current player's switch, read from the store when the player or a property changes
    // (the game asks at every frame).
    bool IsCustomCursor() const;

    // Display: the stored full screen (a window when none is stored) and letterbox (on when none
    // is stored), the custom cursor window made once.
    void ApplyDisplaySettings();
    // The custom cursor window, made once and handed to the window manager's cursor layer.
    void AttachCustomCursor();
    // Stores the new state and shows it on the "fullscreen" and "letterbox" buttons.
    void OnFullScreenChanged(bool fullScreen);
    bool ToggleFullScreen();
    bool ToggleLetterbox();
    bool IsFullScreen() const;
    bool IsLetterbox() const;
    // False where the desktop is too small for the game's window: it then always fills it.
    bool CanLeaveFullScreen() const;
    // Pops the modal windows down to the bottom one.
    void QuitToMainMenu();

    int32_t GetCurrentGameMode() const { return mGameMode; }
    // 0 or 1; other values are ignored.
    void SetCurrentGameMode(uint32_t mode);
    // Null before ApplyDisplaySettings; the window manager owns the window.
    TCustomCursor* GetCustomCursor() const { return mCustomCursor; }
    LF50::TPrefsDB* GetPrefs() const { return mPrefs.get(); }

    // The button of that name below the screen window at any depth, or null.
    static LF50::TButton* FindButton(const LF50::TString& name);
    static void SetButtonOn(const LF50::TString& name, bool on);
    static void SetWindowVisible(const LF50::TString& name, bool visible);

private:
    // The player of the property functions: the store's current one, or the global "curuser"
    // (fallback when absent) where the flavour says so.
    int32_t PropertyUser(int32_t fallback = 0) const;
    void ReadCustomCursor();

    TCustomCursor* mCustomCursor = nullptr;
    bool mCustomCursorOn = true;
    // Where "curuser" decides: the choice as last read, and the store's write count then.
    mutable bool mCustomCursorFollowed = true;
    mutable uint64_t mCustomCursorReadAt = UINT64_MAX;
    int32_t mGameMode = 0;
    int32_t mBlobBatch = 0;
    bool mRefusingSaves = false;
    uint32_t mSaveRefusals = 0;
    std::unique_ptr<LF50::TPrefsDB> mPrefs;
};

// Registers the profiles' Lua functions in the script. They reach the instance through
// TSettings::Instance: once it is gone they log and answer false, 0 or "".
void RegisterSettingsLua(LF50::TScript* script);
