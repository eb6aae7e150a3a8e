// The game's progress in the current player's profile: one blob per scene (its window tree,
// written when it is left and laid over it when it is shown again) and the common blob (click
// lock, saved scenes, the scripts' blocks and variables, scenes-common records, actions, the main
// scene's animations, inventory, tasks). The common blob is read whole before any of it is
// applied, so a damaged one changes nothing; a damaged scene blob stops at its window tree block.
#include <lua.hpp>
#include <set>
#include <vector>

#include "core/foundation/tlog.h"
#include "core/script/tluafunction.h"
#include "core/script/tscript.h"
#include "game/core/gamescenes.h"
#include "game/base/lualiteral.h"
#include "game/core/luavariables.h"
#include "game/core/tgame.h"
#include "game/core/windowtreesave.h"
#include "game/scene/inventoryrecord.h"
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

// The common blob read whole before any of it is applied: the values of its head and of its
// variables, and where its parts lie.
struct TStagedCommon {
    int32_t mLockCount = 0;
    bool mForceLocked = false;
    std::set<TString> mScenes;
    // The scripts' window-tree blocks, which their hook reads back: [begin, end).
    int32_t mScriptBegin = 0;
    int32_t mScriptEnd = 0;
    std::vector<TLuaVariable> mVariables;
    TString mVariablesText;
    // The scenes-common block, where the records after the variables start.
    int32_t mRestAt = 0;
};

// Reads the blob from the captured variables to its end, without applying anything; null when
// it all reads and ends with the blob, else the name of the first block that does not.
const char* ReadCommonTail(TBuffer& buffer, TStagedCommon& staged)
{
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
        return "variables";
    const int32_t restAt = buffer.GetPosition();
    if (!CheckScenesCommon(buffer))
        return "scenes-common block";
    if (!CheckStringBoolMap(buffer))
        return "actions map";
    TAniList anis;
    anis.Deserialize(buffer);
    if (buffer.HasError())
        return "main scene animations";
    std::vector<TSavedItem> items;
    std::vector<TSavedEntry> entries;
    bool dropped = false;
    if (!ReadInventoryRecord(buffer, items, entries, dropped))
        return "inventory";
    if (!CheckWindowTree(buffer, false))
        return "inventory window tree";
    if (!TGameTaskManager::CheckRecord(buffer))
        return "tasks";
    if (buffer.GetBytesLeft() != 0)
        return "bytes past the tasks";
    staged.mVariables = std::move(variables);
    staged.mVariablesText = std::move(variablesText);
    staged.mRestAt = restAt;
    return nullptr;
}

// Reads the whole blob into staged without applying anything; null when it all reads, else the
// name of the block where it stops.
const char* ReadCommonBlob(const TBuffer& blob, TStagedCommon& staged)
{
    TBuffer buffer;
    buffer.Assign(blob.GetData(), blob.GetSize());
    staged.mLockCount = buffer.ReadInt();
    staged.mForceLocked = buffer.ReadBool();
    const int32_t sceneCount = buffer.ReadInt();
    if (sceneCount < 0 || sceneCount > buffer.GetBytesLeft() / kSceneNameMinBytes)
        buffer.MarkError();
    for (int32_t i = 0; i < sceneCount && !buffer.HasError(); ++i) {
        TString name;
        buffer.ReadString(name);
        staged.mScenes.insert(name);
    }
    if (buffer.HasError())
        return "click lock and saved scenes";

    // The scripts' blocks carry no count: they are the window-tree blocks that follow, and the
    // rest of the blob must read to its end after them. The longest run is tried first; fewer
    // blocks are tried in case the variables' count happens to read as a block's version.
    staged.mScriptBegin = buffer.GetPosition();
    std::vector<int32_t> blockEnds{staged.mScriptBegin};
    bool damagedBlock = false;
    while (buffer.GetBytesLeft() >= 4) {
        const int32_t at = buffer.GetPosition();
        const int32_t version = buffer.ReadInt();
        buffer.SetPosition(at);
        if (version != kWindowTreeVersion && version != kWindowTreeVersionAlike)
            break;
        if (!CheckWindowTree(buffer, true)) {
            damagedBlock = true;
            break;
        }
        blockEnds.push_back(buffer.GetPosition());
    }
    const char* stopsAt = nullptr;
    for (auto end = blockEnds.rbegin(); end != blockEnds.rend(); ++end) {
        TBuffer tail;
        tail.Assign(blob.GetData(), blob.GetSize());
        tail.SetPosition(*end);
        const char* block = ReadCommonTail(tail, staged);
        if (block == nullptr) {
            staged.mScriptEnd = *end;
            return nullptr;
        }
        if (stopsAt == nullptr)
            stopsAt = block;
    }
    return damagedBlock ? "script blocks" : stopsAt;
}

// The window the item was made in, found again by the id it took there (its name under that
// window's name path), searched under window. The inventory's subtree is passed over: what was
// made there belongs to no scene.
TWindow* FindItemHome(const TGameItem* item, const WindowId& id, TWindow* window, const TWindow* inventory)
{
    for (TWindow* child : window->GetChildren()) {
        if (child == item || child == inventory)
            continue;
        if (ComputeWindowIdUnder(item->GetName(), child).Matches(id))
            return child;
        if (TWindow* home = FindItemHome(item, id, child, inventory))
            return home;
    }
    return nullptr;
}

// Puts the scene items that the play took out of their scenes (into the bar, or onto the game
// field by a use or a drag) back where they were made, as they were made, before a load: the
// scene's next load lays its saved state over each or marks it removed, as it does for the
// fresh items of a new start. Left out they would stand beside the items the load makes, under
// the same names, or be lost to their scene when the save predates their take.
void ReturnItemsToTheirScenes(TGame& game, TGameInventory& inventory)
{
    std::vector<TItemLink> away;
    for (TWindow* holder : {static_cast<TWindow*>(&game), static_cast<TWindow*>(&inventory)}) {
        for (TWindow* child : holder->GetChildren()) {
            if (AsGameItem(child) != nullptr)
                away.emplace_back(child);
        }
    }
    for (const TItemLink& link : away) {
        TGameItem* item = AsGameItem(link.Get());
        if (item == nullptr || !item->GetCachedId().mValid)
            continue;
        TWindow* home = FindItemHome(item, item->GetCachedId(), &game, &inventory);
        if (home == nullptr || home == item->GetParent())
            continue;
        if (game.GetCapturedItem() == item) {
            item->SetMouseTracking(false);
            game.SetCapturedItem(nullptr);
        }
        game.RemoveMovingItem(item);
        item->StopFlightRecords();
        item->StopFade();
        if (TWindow* parent = item->GetParent())
            parent->RemoveChild(item);
        home->AddChild(item, false);
        item->RestoreImage();
        // Hidden until its scene's load decides; a scene that no load will touch shows it as made.
        if (TWindow* scene = FindOwningScene(item); scene != nullptr && game.IsSceneSaved(scene->GetName()))
            item->ModifyFlags(TWindow::kFlagVisible, false);
    }
}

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
    TSaveBufferScope saving(buffer);
    SerializeWindowTree(buffer, scene, false);
    if (settings != nullptr)
        settings->SetPropertyBlob(MakeSavedSceneKey(scene->GetName()), buffer);
    mSerializeState = kProgressIdle;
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
        TSaveBufferScope loading(buffer);
        mSerializeState = kProgressLoading;
        if (!DeserializeWindowTree(buffer, this, scene, false))
            LogLine(TString::Format("[TGame::LoadScene] The blob \"%s\" stops at its window tree block.", key));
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
    TSaveBufferScope saving(buffer);

    buffer.WriteInt(mClickLockCount);
    buffer.WriteBool(mClickForceLocked);
    buffer.WriteInt(static_cast<int32_t>(mSavedScenes.size()));
    for (const TString& name : mSavedScenes)
        buffer.WriteString(name);
    if (mScript != nullptr)
        mScript->DoLuaString("Common_Serialize();");
    // The hook may have run a nested save, which ends idle: this save goes on saving.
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
    // The whole blob is read before any of it is applied: a damaged one leaves the game as it is.
    TStagedCommon staged;
    if (const char* block = ReadCommonBlob(buffer, staged)) {
        LogLine(TString::Format("[TGame::LoadCommon] The blob \"%s\" stops at its %s.", key, block));
        return false;
    }
    auto stop = [&](const char* block) {
        LogLine(TString::Format("[TGame::LoadCommon] The blob \"%s\" stops at its %s.", key, block));
        mSerializeState = kProgressIdle;
        return false;
    };

    mSerializeState = kProgressLoading;
    gLuaVariablesString = TString();
    mClickLockCount = staged.mLockCount;
    mClickForceLocked = staged.mForceLocked;
    mSavedScenes = std::move(staged.mScenes);
    inventory->ClearInventory();
    ReturnItemsToTheirScenes(*this, *inventory);
    TGameTaskManager& tasks = TGameTaskManager::Instance();
    ClearGameTaskList(tasks);
    if (TGameTaskManager::TTaskListener* listener = tasks.GetListener())
        listener->OnTasksCleared();
    // The hook reads its own blocks and no further: a hook that reads more or less than was
    // written cannot shift the records after them.
    TBuffer scriptBlocks(kBlobChunk);
    scriptBlocks.Assign(buffer.GetData() + staged.mScriptBegin, staged.mScriptEnd - staged.mScriptBegin);
    TSaveBufferScope loading(scriptBlocks);
    if (mScript != nullptr)
        mScript->DoLuaString("Common_Deserialize();");
    if (scriptBlocks.HasError() || scriptBlocks.GetBytesLeft() != 0)
        LogLine(TString::Format("[TGame::LoadCommon] Common_Deserialize read %d of the %d bytes of the scripts' "
                                "blocks.",
                                static_cast<int>(scriptBlocks.GetPosition()), static_cast<int>(scriptBlocks.GetSize())));
    loading.Switch(buffer);
    mSerializeState = kProgressLoading;

    gCapturedLuaVariables.clear();
    lua_State* L = mScript != nullptr ? mScript->GetLuaState() : nullptr;
    if (L != nullptr) {
        RestoreLuaVariables(L, staged.mVariables);
        // Registered entries come after the captured values, and so win over them.
        AssignLuaLiterals(L, staged.mVariablesText.View());
    }
    gLuaVariablesString = staged.mVariablesText;

    // The records after the variables were read whole above; they are read again as they apply.
    buffer.SetPosition(staged.mRestAt);
    loading.Switch(buffer);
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
    ResetTimer();
    return true;
}

void TGame::SaveGameProgress()
{
    // The hook may save scenes of its own: they go into the same commit as the rest.
    TBlobBatch batch(TSettings::Instance());
    if (mScript != nullptr) {
        if (std::unique_ptr<TLuaFunction> hook = mScript->GetGlobalFunction("Common_PreSerialize"))
            hook->Call(0, 0);
    }
    if (TWindow* active = GetActiveScene())
        SaveScene(active);
    SaveCommon();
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
