// The saver's progress storage: its own keys in the current player's profile (no edition), a
// working copy of each scene blob under "_orig" keys, the plain scene entries handed over once,
// and its own common blob. Every blob is a size and a bytes property written in one commit and
// read only when the bytes kept are exactly its size. The common blob is read whole before any
// of it applies, so a damaged one changes nothing. Nothing from a save runs as Lua code.
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "core/foundation/tstring.h"

namespace LF50 {
class TWindow;
} // namespace LF50

class TBuffer;
class TGame;
struct TLuaVariable;

namespace Saver {

namespace ProgressKeys {
constexpr const char* kCommonSize = "savecommon_size";
constexpr const char* kCommonData = "savecommon_data";
constexpr const char* kSceneCount = "savedscene_count";
} // namespace ProgressKeys

// "savedscene_" + name + "_orig" and "savedscenesize_" + name + "_orig": the working copy.
LF50::TString SceneCopyKey(const LF50::TString& scene);
LF50::TString SceneCopySizeKey(const LF50::TString& scene);
// "savedscene_" + name and "savedscenesize_" + name: the entry handed over.
LF50::TString HandedSceneKey(const LF50::TString& scene);
LF50::TString HandedSceneSizeKey(const LF50::TString& scene);
// "savedscene_name" + index in decimal.
LF50::TString HandedSceneNameKey(int32_t index);

// One scene's part of the common blob: a scene window's item states and trigger map, or a
// hidden-object window's five names; nothing for "hint_item" or other windows.
void SaveSceneCommonData(TBuffer& buffer, LF50::TWindow* scene);
bool LoadSceneCommonData(TBuffer& buffer, LF50::TWindow* scene);

// Writes the common blob of the game as it stands into buffer (captured item back in the
// inventory, the scripts' variables captured, Common_Serialize run).
void WriteCommonBlob(::TGame& game, TBuffer& buffer);
// Builds and stores the scene's working copy and marks the scene saved.
void SaveScene(::TGame& game, LF50::TWindow* scene);
// Lays the scene's working copy over it when the scene is saved, then replays its item states.
void LoadScene(::TGame& game, LF50::TWindow* scene);
// Copies each listed non-empty entry to its working copy, then ClearSavedScenes. The index is
// read up to its count or its first index without a name, whichever comes first (a count the
// index does not hold is logged once).
void ApplyGameScenesProgress(::TGame& game);
// Count 0 and every listed entry emptied; the name entries stay.
void ClearSavedScenes(::TGame& game);
// While a save writes: appends name = 'value'; for the Lua global name. Nothing otherwise.
void SerializeString(::TGame& game, const LF50::TString& name);
// Sets the globals of the records, "GameTotalTime" last; empties the records.
void LoadVariables(::TGame& game, std::vector<TLuaVariable>& variables);

// The saves of the common blob, which keep what the last load found: a stored blob the load
// refused stays as it is until a load takes one or a reset empties it. One per show, owned by its
// controller.
class TSaverProgress {
public:
    // Builds and stores the common blob (the achievements after it); nothing is stored while the
    // stored blob is kept (logged once).
    void SaveCommon(::TGame& game);
    // Reads and applies the common blob; true when there is none or it all applied, false (one log
    // line naming the key and the section) when it is damaged: it then applies nothing, and the
    // stored blob is kept.
    bool LoadCommon(::TGame& game);
    // The active scene, then the common blob, in one commit; true once it is committed.
    bool SaveGameProgress(::TGame& game);
    // The scene, then the common blob, in one commit (a scene shown as not serialisable is skipped).
    void SaveSceneAndCommon(::TGame& game, LF50::TWindow* scene);
    // CurrentLevel -1, the common blob emptied and no longer kept, no scene saved; the working
    // copies stay.
    void ResetGameProgress(::TGame& game);
    // Set while the stored common blob was refused at its last load.
    bool IsStoredCommonKept() const { return mStoredCommonKept; }

private:
    bool mStoredCommonKept = false;
};

} // namespace Saver
