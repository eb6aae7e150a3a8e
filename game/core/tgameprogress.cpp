// The game's progress in the current player's profile: one blob per scene (its window tree,
// written when it is left and laid over it when it is shown again) and the common blob (click
// lock, saved scenes, the scripts' blocks and variables, scenes-common records, actions, the main
// scene's animations, inventory, tasks). A damaged blob stops its load at the first bad block.
#include <lua.hpp>
#include <set>
#include <vector>

#include "core/foundation/tlog.h"
#include "core/script/tluafunction.h"
#include "core/script/tscript.h"
#include "game/core/gamescenes.h"
#include "game/core/lualiteral.h"
#include "game/core/luavariables.h"
#include "game/core/tgame.h"
#include "game/core/windowtreesave.h"
#include "game/scene/tgameinventory.h"
#include "game/scene/tgameitem.h"
#include "game/scene/timagewindow.h"
#include "game/ui/tgametasks.h"
#include "game/ui/tsettings.h"

using namespace LF50;

namespace {

constexpr int32_t kBlobChunk = 65535;
constexpr int kProgressIdle = 0;
constexpr int kProgressSaving = 1;
constexpr int kProgressLoading = 2;
// The smallest captured record: an empty name and its type.
constexpr int32_t kVariableMinBytes = 4 + 4;
// The smallest saved scene name.
constexpr int32_t kSceneNameMinBytes = 4;

TSettings* ProfileStore(const char* origin)
{
    TSettings* settings = TSettings::Instance();
    if (settings == nullptr)
        LogLine(TString::Format("[%s] No player profiles: progress is not kept.", origin));
    return settings;
}

TAniList* MainSceneAnis()
{
    TImageWindow* main = AsImageWindow(GetMainGameScene());
    return main != nullptr ? &main->GetSceneAnis() : nullptr;
}

// Keeps the blob writes of one save in one commit of the profile store.
class TBlobBatch {
public:
    explicit TBlobBatch(TSettings* settings) : mSettings(settings)
    {
        if (mSettings != nullptr)
            mSettings->BeginBlobBatch();
    }
    ~TBlobBatch()
    {
        if (mSettings != nullptr && !mSettings->EndBlobBatch())
            LogLine("[TGame::SaveGameProgress] The profile store did not take the save.");
    }
    TBlobBatch(const TBlobBatch&) = delete;
    TBlobBatch& operator=(const TBlobBatch&) = delete;

private:
    TSettings* mSettings;
};

} // namespace

TString TGame::GetSaveSuffix() const
{
    return mRunCE ? "ce" : "se";
}

TString TGame::GetSaveCommonKey() const
{
    return TString("savecommon_") + GetSaveSuffix();
}

TString TGame::MakeSavedSceneKey(const TString& sceneName) const
{
    return TString("savedscene") + GetSaveSuffix() + sceneName;
}

void TGame::SaveScene(TWindow* scene)
{
    if (scene == nullptr)
        return;
    ReturnCapturedItem();
    ProcessMovingToInventoryItems();
    TSettings* settings = ProfileStore("TGame::SaveScene");
    mSerializeState = kProgressSaving;
    TBuffer buffer(kBlobChunk);
    gSaveBuffer = &buffer;
    SerializeWindowTree(buffer, scene, false);
    if (settings != nullptr)
        settings->SetPropertyBlob(MakeSavedSceneKey(scene->GetName()), buffer);
    mSerializeState = kProgressIdle;
    gSaveBuffer = nullptr;
    mSavedScenes.insert(scene->GetName());
}

void TGame::LoadScene(TWindow* scene)
{
    if (scene == nullptr)
        return;
    TImageWindow* image = AsImageWindow(scene);
    if (mSavedScenes.count(scene->GetName()) != 0) {
        TSettings* settings = ProfileStore("TGame::LoadScene");
        TBuffer buffer(kBlobChunk);
        const TString key = MakeSavedSceneKey(scene->GetName());
        if (settings == nullptr || !settings->LoadPropertyBlob(buffer, key))
            return;
        gSaveBuffer = &buffer;
        mSerializeState = kProgressLoading;
        if (!DeserializeWindowTree(buffer, this, scene, false))
            LogLine(TString::Format("[TGame::LoadScene] The blob \"%s\" stops at its window tree block.", key));
        gSaveBuffer = nullptr;
        mSerializeState = kProgressIdle;
        ResetTimer();
    }
    if (image != nullptr)
        image->ApplyItemStates();
}

void TGame::SaveSceneAndCommon(TWindow* scene)
{
    if (scene == nullptr)
        return;
    TImageWindow* image = AsImageWindow(scene);
    if (image != nullptr && !image->IsSerializable())
        return;
    TBlobBatch batch(TSettings::Instance());
    SaveScene(scene);
    SaveCommon();
}

void TGame::SaveCommon()
{
    TGameInventory* inventory = TGameInventory::GetInstance();
    if (TGameItem* captured = AsGameItem(GetCapturedItem()); captured != nullptr && inventory != nullptr)
        inventory->TakeFromField(captured);
    lua_State* L = mScript != nullptr ? mScript->GetLuaState() : nullptr;
    if (L != nullptr)
        gCapturedLuaVariables = CaptureLuaVariables(L);
    TSettings* settings = ProfileStore("TGame::SaveCommon");
    mSerializeState = kProgressSaving;
    gLuaVariablesString = TString();
    TBuffer buffer(kBlobChunk);
    gSaveBuffer = &buffer;

    buffer.WriteInt(mClickLockCount);
    buffer.WriteBool(mClickForceLocked);
    buffer.WriteInt(static_cast<int32_t>(mSavedScenes.size()));
    for (const TString& name : mSavedScenes)
        buffer.WriteString(name);
    if (mScript != nullptr)
        mScript->DoLuaString("Common_Serialize();");
    // The hook may have run a nested save: the buffer is this save's again.
    gSaveBuffer = &buffer;
    mSerializeState = kProgressSaving;
    buffer.WriteInt(static_cast<int32_t>(gCapturedLuaVariables.size()));
    for (const TLuaVariable& variable : gCapturedLuaVariables) {
        buffer.WriteString(variable.mName);
        buffer.WriteInt(variable.mType);
        if (variable.mType == TLuaVariable::kBoolean)
            buffer.WriteBool(variable.mBoolean);
        else if (variable.mType == TLuaVariable::kNumber)
            buffer.WriteDouble(variable.mNumber);
        else if (variable.mType == TLuaVariable::kString)
            buffer.WriteString(variable.mString);
    }
    buffer.WriteString(gLuaVariablesString);
    SaveScenesCommon(buffer, this);
    WriteStringBoolMap(buffer, mActions);
    // Always written, so that a main scene present at one end only cannot misalign the blob.
    if (TAniList* anis = MainSceneAnis()) {
        anis->Serialize(buffer);
    } else {
        TAniList none;
        none.Serialize(buffer);
    }
    if (inventory != nullptr) {
        inventory->SaveItems(buffer);
    } else {
        // The record of an inventory without items: no items text, no slots.
        buffer.WriteString(TString());
        buffer.WriteInt(0);
    }
    SerializeWindowTree(buffer, inventory, false);
    TGameTaskManager::Instance().Serialize(buffer);

    if (settings != nullptr) {
        TBlobBatch batch(settings);
        settings->SetPropertyBlob(GetSaveCommonKey(), buffer);
        settings->SaveAchievements();
    }
    mSerializeState = kProgressIdle;
    gSaveBuffer = nullptr;
}

bool TGame::LoadCommon()
{
    TGameInventory* inventory = TGameInventory::GetInstance();
    TSettings* settings = TSettings::Instance();
    if (inventory == nullptr || settings == nullptr)
        return true;
    TBuffer buffer(kBlobChunk);
    const TString key = GetSaveCommonKey();
    if (!settings->LoadPropertyBlob(buffer, key))
        return true;
    gSaveBuffer = &buffer;
    mSerializeState = kProgressLoading;
    gLuaVariablesString = TString();
    auto stop = [&](const char* block) {
        LogLine(TString::Format("[TGame::LoadCommon] The blob \"%s\" stops at its %s.", key, block));
        mSerializeState = kProgressIdle;
        gSaveBuffer = nullptr;
        gCapturedLuaVariables.clear();
        return false;
    };

    const int32_t lockCount = buffer.ReadInt();
    const bool forceLocked = buffer.ReadBool();
    const int32_t sceneCount = buffer.ReadInt();
    if (sceneCount < 0 || sceneCount > buffer.GetBytesLeft() / kSceneNameMinBytes)
        buffer.MarkError();
    std::set<TString> scenes;
    for (int32_t i = 0; i < sceneCount && !buffer.HasError(); ++i) {
        TString name;
        buffer.ReadString(name);
        scenes.insert(name);
    }
    if (buffer.HasError())
        return stop("click lock and saved scenes");
    mClickLockCount = lockCount;
    mClickForceLocked = forceLocked;
    mSavedScenes = std::move(scenes);
    inventory->ClearInventory();
    TGameTaskManager& tasks = TGameTaskManager::Instance();
    ClearGameTaskList(tasks);
    if (TGameTaskManager::TTaskListener* listener = tasks.GetListener())
        listener->OnTasksCleared();
    if (mScript != nullptr)
        mScript->DoLuaString("Common_Deserialize();");
    if (buffer.HasError())
        return stop("script blocks");
    gSaveBuffer = &buffer;
    mSerializeState = kProgressLoading;

    gCapturedLuaVariables.clear();
    const int32_t variableCount = buffer.ReadInt();
    if (variableCount < 0 || variableCount > buffer.GetBytesLeft() / kVariableMinBytes)
        buffer.MarkError();
    std::vector<TLuaVariable> variables;
    for (int32_t i = 0; i < variableCount && !buffer.HasError(); ++i) {
        TLuaVariable variable;
        buffer.ReadString(variable.mName);
        variable.mType = buffer.ReadInt();
        if (variable.mType == TLuaVariable::kBoolean)
            variable.mBoolean = buffer.ReadBool();
        else if (variable.mType == TLuaVariable::kNumber)
            variable.mNumber = buffer.ReadDouble();
        else if (variable.mType == TLuaVariable::kString)
            buffer.ReadString(variable.mString);
        variables.push_back(std::move(variable));
    }
    TString variablesText;
    buffer.ReadString(variablesText);
    if (buffer.HasError())
        return stop("variables");
    lua_State* L = mScript != nullptr ? mScript->GetLuaState() : nullptr;
    if (L != nullptr) {
        RestoreLuaVariables(L, variables);
        // Registered entries come after the captured values, and so win over them.
        AssignLuaLiterals(L, variablesText.View());
    }
    gLuaVariablesString = variablesText;

    gSaveBuffer = &buffer;
    if (!LoadScenesCommon(buffer, this))
        return stop("scenes-common block");
    if (!ReadStringBoolMap(mActions, buffer))
        return stop("actions map");
    TAniList* anis = MainSceneAnis();
    TAniList dropped;
    TAniList& target = anis != nullptr ? *anis : dropped;
    // The load replaces the list: commands queued before it would otherwise run twice.
    target.Clear();
    target.Deserialize(buffer);
    if (buffer.HasError())
        return stop("main scene animations");
    if (!inventory->LoadItems(buffer))
        return stop("inventory");
    if (!DeserializeWindowTree(buffer, this, inventory, false))
        return stop("inventory window tree");
    if (!tasks.Deserialize(buffer))
        return stop("tasks");
    mSerializeState = kProgressIdle;
    gSaveBuffer = nullptr;
    ResetTimer();
    return true;
}

void TGame::SaveGameProgress()
{
    if (mScript != nullptr) {
        if (std::unique_ptr<TLuaFunction> hook = mScript->GetGlobalFunction("Common_PreSerialize"))
            hook->Call(0, 0);
    }
    TBlobBatch batch(TSettings::Instance());
    if (TWindow* active = GetActiveScene())
        SaveScene(active);
    SaveCommon();
}

bool TGame::LoadGameProgress()
{
    return LoadCommon();
}

void TGame::ResetGameProgress()
{
    if (mScript != nullptr)
        mScript->SetGlobalNumber("CurrentLevel", -1.0);
    if (TSettings* settings = ProfileStore("TGame::ResetGameProgress")) {
        TBuffer empty(kBlobChunk);
        settings->SetPropertyBlob(GetSaveCommonKey(), empty);
    }
    mSavedScenes.clear();
}
