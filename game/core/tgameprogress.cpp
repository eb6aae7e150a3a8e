// The game's progress in the current player's profile: one blob per scene (its window tree,
// written when it is left and laid over it when it is shown again) and the common blob (click
// lock, saved scenes, the scripts' blocks and variables, scenes-common records, actions, the main
// scene's animations, inventory, tasks). The common blob is read whole before any of it is
// applied, so a damaged one changes nothing; a damaged scene blob stops at its window tree block.
#include <lua.hpp>
#include <set>
#include <vector>

#include "core/foundation/tlog.h"
#include "core/foundation/ttask.h"
#include "core/gui/tmodalwindow.h"
#include "core/script/tluafunction.h"
#include "core/script/tscript.h"
#include "game/core/commonblob.h"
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

// Reads the blob from the captured variables to its end, without applying anything; null when
// it all reads and ends with the blob, else the name of the first block that does not.
const char* ReadCommonTail(TBuffer& buffer, TStagedCommon& staged)
{
    std::vector<TLuaVariable> variables;
    ReadLuaVariableRecords(buffer, variables);
    TString variablesText;
    buffer.ReadString(variablesText);
    if (buffer.HasError())
        return "variables";
    const int32_t restAt = buffer.GetPosition();
    if (!CheckScenesCommon(buffer))
        return "scenes-common block";
    if (const char* block = CheckCommonEnd(buffer, &CheckWindowTree))
        return block;
    staged.mVariables = std::move(variables);
    staged.mVariablesText = std::move(variablesText);
    staged.mRestAt = restAt;
    return nullptr;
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

// One save of the progress, run once by the game window's modal, of the game window still bound
// under the serial.
class TFrameEndSave : public TTask {
public:
    explicit TFrameEndSave(uint64_t serial) : mSerial(serial) { }

    bool DoTask() override
    {
        if (TGame* game = TGame::FindBoundGame(mSerial))
            game->SaveGameProgress();
        return false;
    }

private:
    uint64_t mSerial;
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
    FinishMergedFlights();
    TSettings* settings = ProgressProfileStore("TGame::SaveScene");
    mSerializeState = kProgressSaving;
    TBuffer buffer(kProgressBlobChunk);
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
        TSettings* settings = ProgressProfileStore("TGame::LoadScene");
        TBuffer buffer(kProgressBlobChunk);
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
    // The scene is left: flights into the bar end with it rather than cross the next scene.
    ProcessMovingToInventoryItems();
    TBlobBatch batch(TSettings::Instance(), "TGame::SaveGameProgress");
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
    TSettings* settings = ProgressProfileStore("TGame::SaveCommon");
    mSerializeState = kProgressSaving;
    gLuaVariablesString = TString();
    TBuffer buffer(kProgressBlobChunk);
    TSaveBufferScope saving(buffer);

    WriteCommonHead(buffer, mClickLockCount, mClickForceLocked, mSavedScenes);
    if (mScript != nullptr)
        mScript->DoLuaString("Common_Serialize();");
    // The hook may have run a nested save, which ends idle: this save goes on saving.
    mSerializeState = kProgressSaving;
    WriteLuaVariableRecords(buffer, gCapturedLuaVariables);
    buffer.WriteString(gLuaVariablesString);
    SaveScenesCommon(buffer, this);
    WriteCommonEnd(buffer, mActions, inventory,
                   [inventory](TBuffer& out, TWindow*) { SerializeInventoryTree(out, inventory); });

    if (settings != nullptr) {
        TBlobBatch batch(settings, "TGame::SaveGameProgress");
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
    TBuffer buffer(kProgressBlobChunk);
    const TString key = GetSaveCommonKey();
    if (!settings->LoadPropertyBlob(buffer, key))
        return true;
    // The whole blob is read before any of it is applied: a damaged one leaves the game as it is.
    TStagedCommon staged;
    if (const char* block = ReadStagedCommon(
            buffer, staged, &CheckWindowTree, [&staged](TBuffer& tail) { return ReadCommonTail(tail, staged); },
            "script blocks")) {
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
    ApplyCommonHead(staged, mClickLockCount, mClickForceLocked, mSavedScenes);
    inventory->ClearInventory();
    ReturnItemsToTheirScenes(*this, *inventory);
    TGameTaskManager& tasks = ClearTasksForLoad();
    // The hook reads its own blocks and no further: a hook that reads more or less than was
    // written cannot shift the records after them.
    TBuffer scriptBlocks(kProgressBlobChunk);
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
    if (const char* block = ApplyCommonEnd(buffer, mActions, *inventory, tasks, [this](TBuffer& in, TWindow* root) {
            return DeserializeWindowTree(in, this, root, false);
        }))
        return stop(block);
    mSerializeState = kProgressIdle;
    ResetTimer();
    return true;
}

void TGame::SaveGameProgressAtFrameEnd()
{
    TModalWindow* modal = GetModal();
    if (modal == nullptr) {
        LogLine("[TGame::SaveGameProgressAtFrameEnd] The game window has no modal: nothing is saved.");
        return;
    }
    // Appended to the modal's tasks, which the update runs after the engine's and after the
    // input, it runs in this pass even when a task of the pass asks for it.
    modal->AddTask(new TFrameEndSave(mBindingSerial));
}

bool TGame::SaveGameProgress()
{
    // The hooks run to their end inside the save: a script waiting in a pause that has run out
    // stays there, rather than going on (saving, closing windows) before this save is committed.
    TScriptHold hold;
    // The hook may save scenes of its own: they go into the same commit as the rest.
    TBlobBatch batch(TSettings::Instance(), "TGame::SaveGameProgress");
    if (mScript != nullptr) {
        if (std::unique_ptr<TLuaFunction> hook = mScript->GetGlobalFunction("Common_PreSerialize"))
            hook->Call(0, 0);
    }
    if (TWindow* active = GetActiveScene())
        SaveScene(active);
    SaveCommon();
    return batch.Commit();
}

void TGame::ResetGameProgress()
{
    if (mScript != nullptr)
        mScript->SetGlobalNumber("CurrentLevel", -1.0);
    // An empty blob reads as none: a player without progress has nothing to clear. The clearing
    // goes to the store's writer in the background, so that the new game's first frame waits for
    // no disk; a refusal keeps it for the next save.
    if (TSettings* settings = ProgressProfileStore("TGame::ResetGameProgress");
        settings != nullptr && settings->HasPropertyBlob(GetSaveCommonKey())) {
        TBlobBatch batch(settings, "TGame::ResetGameProgress");
        TBuffer empty(kProgressBlobChunk);
        settings->SetPropertyBlob(GetSaveCommonKey(), empty);
    }
    mSavedScenes.clear();
}
