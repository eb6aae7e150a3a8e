// The saver's progress storage: keys, the common blob and its check, scene copies, the hand-over
// of the plain scene entries, the reset and the scripts' variables.
#include "ScreenSaver/saverprogress.h"

#include <lua.hpp>
#include <set>
#include <string>
#include <vector>

#include "ScreenSaver/saverwindowtree.h"
#include "core/foundation/tlog.h"
#include "core/script/luaquote.h"
#include "core/script/tscript.h"
#include "game/anim/tanilist.h"
#include "game/base/loglineonce.h"
#include "game/base/lualiteral.h"
#include "game/base/windowlookup.h"
#include "game/core/commonblob.h"
#include "game/core/gamescenes.h"
#include "game/core/luavariables.h"
#include "game/core/tgame.h"
#include "game/core/windowtreesave.h"
#include "game/scene/inventoryrecord.h"
#include "game/scene/scenesspider.h"
#include "game/scene/tgameinventory.h"
#include "game/scene/tgameitem.h"
#include "game/scene/timagewindow.h"
#include "game/scene/tispywindow.h"
#include "game/ui/tgametasks.h"
#include "game/ui/tsettings.h"

using namespace LF50;

namespace Saver {

namespace {

lua_State* SaverLuaState(::TGame& game)
{
    TScript* script = game.GetScript();
    return script != nullptr ? script->GetLuaState() : nullptr;
}

bool IsHintItemScene(TWindow* scene)
{
    return scene->GetName() == "hint_item";
}

// Walks the controller's scenes (hidden-object windows included), children first.
void ForEachScene(::TGame& game, const ScenesSpider::TCallback& callback)
{
    ScenesSpider spider(callback, true);
    spider.Visit(&game);
}

// Reads a scene's part of section 6 and drops it.
void CheckSceneCommonData(TBuffer& buffer, TWindow* scene)
{
    if (IsHintItemScene(scene) || buffer.HasError())
        return;
    // The same reader as the apply's: the check refuses exactly what the apply would.
    if (AsImageWindow(scene) != nullptr) {
        if (!TImageWindow::CheckCommon(buffer))
            buffer.MarkError();
    } else if (AsISpyWindow(scene) != nullptr) {
        for (int i = 0; i < 5; ++i) {
            TString name;
            buffer.ReadString(name);
        }
    }
}

// Reads from the variables to the end; null when all of it reads and ends with the blob, else
// the name of the section that does not.
const char* ReadSaverCommonTail(::TGame& game, TBuffer& buffer, TStagedCommon& staged)
{
    std::vector<TLuaVariable> variables;
    if (!ReadLuaVariableRecords(buffer, variables, TVariableRecords::kAsCaptured))
        return "variables";
    TString variablesText;
    buffer.ReadString(variablesText);
    if (buffer.HasError())
        return "variables text";
    const int32_t scenesAt = buffer.GetPosition();
    ForEachScene(game, [&buffer](TWindow* scene) { CheckSceneCommonData(buffer, scene); });
    if (buffer.HasError())
        return "scenes' common data";
    if (const char* section = CheckCommonEnd(buffer, &Saver::CheckWindowTree))
        return section;
    staged.mVariables = std::move(variables);
    staged.mVariablesText = std::move(variablesText);
    staged.mRestAt = scenesAt;
    return nullptr;
}

// The names of the plain scene index, from index 0 up to the count or to the first index that
// names no scene, whichever comes first: the count is data, and a huge one must not walk the store
// for billions of keys it does not hold.
std::vector<TString> HandedSceneNames(TSettings& settings, const char* origin)
{
    const int32_t count = settings.GetPropertyInt(ProgressKeys::kSceneCount, 0);
    std::vector<TString> names;
    for (int32_t i = 0; i < count; ++i) {
        TString name = settings.GetPropertyStr(HandedSceneNameKey(i), TString());
        if (name.IsEmpty())
            break;
        names.push_back(std::move(name));
    }
    if (count != static_cast<int32_t>(names.size()))
        LogLine(TString::Format("[%s] \"%s\" is %d but the index names %d scenes: only those are taken.", origin,
                                ProgressKeys::kSceneCount, static_cast<int>(count), static_cast<int>(names.size())));
    return names;
}

// Count 0 and the listed entries emptied; the name entries stay.
void ClearHandedScenes(TSettings& settings, const std::vector<TString>& names)
{
    settings.SetPropertyInt(ProgressKeys::kSceneCount, 0);
    const TBuffer empty;
    for (const TString& name : names)
        settings.SetPropertySizedBinary(HandedSceneSizeKey(name), HandedSceneKey(name), empty);
}

// Another saved scene whose name differs from name only in case, or null. Profile keys ignore
// case, so the two would share one working copy: the first one saved keeps it.
const TString* SavedCaseTwin(::TGame& game, const TString& name)
{
    for (const TString& saved : game.GetProgressFields().mSavedScenes) {
        if (saved != name && saved.Compare(name, TString::kNoCase) == 0)
            return &saved;
    }
    return nullptr;
}

bool RefusesCaseTwin(::TGame& game, const TString& name, const char* origin)
{
    const TString* twin = SavedCaseTwin(game, name);
    if (twin == nullptr)
        return false;
    LogLineOnce(TString::Format("[%s] The scenes \"%s\" and \"%s\" differ only in case and would share one saved "
                                "copy: \"%s\" is neither saved nor loaded.",
                                origin, *twin, name, name));
    return true;
}

} // namespace

TString SceneCopyKey(const TString& scene)
{
    return TString("savedscene_") + scene + "_orig";
}

TString SceneCopySizeKey(const TString& scene)
{
    return TString("savedscenesize_") + scene + "_orig";
}

TString HandedSceneKey(const TString& scene)
{
    return TString("savedscene_") + scene;
}

TString HandedSceneSizeKey(const TString& scene)
{
    return TString("savedscenesize_") + scene;
}

TString HandedSceneNameKey(int32_t index)
{
    return TString::Format("savedscene_name%d", static_cast<int>(index));
}

void SaveSceneCommonData(TBuffer& buffer, TWindow* scene)
{
    if (IsHintItemScene(scene))
        return;
    if (TImageWindow* image = AsImageWindow(scene))
        image->SerializeCommon(buffer);
    else if (::TISpyWindow* ispy = AsISpyWindow(scene))
        ispy->SaveNames(buffer);
}

bool LoadSceneCommonData(TBuffer& buffer, TWindow* scene)
{
    if (IsHintItemScene(scene))
        return true;
    if (TImageWindow* image = AsImageWindow(scene))
        return image->DeserializeCommon(buffer);
    if (::TISpyWindow* ispy = AsISpyWindow(scene))
        return ispy->LoadNames(buffer);
    return true;
}

void WriteCommonBlob(::TGame& game, TBuffer& buffer)
{
    TGameInventory* inventory = TGameInventory::GetInstance();
    if (::TGameItem* captured = AsGameItem(game.GetCapturedItem()); captured != nullptr && inventory != nullptr)
        inventory->TakeFromField(captured);
    lua_State* L = SaverLuaState(game);
    if (L != nullptr) {
        // A global whose name is not a Lua name never comes back: left out, so that such a record
        // in a stored blob can only be damage.
        gCapturedLuaVariables = CaptureLuaVariables(L);
        std::erase_if(gCapturedLuaVariables,
                      [](const TLuaVariable& variable) { return !IsLuaVariableName(variable.mName.View()); });
    }
    game.SetSerializeState(kProgressSaving);
    gLuaVariablesString = TString();
    TSaveBufferScope saving(buffer);
    ::TGame::TProgressFields fields = game.GetProgressFields();

    WriteCommonHead(buffer, fields.mClickLockCount, fields.mClickForceLocked, fields.mSavedScenes);
    if (TScript* script = game.GetScript())
        script->DoLuaString("Common_Serialize();");
    // The hook may have run a nested save, which ends idle: this one goes on saving.
    game.SetSerializeState(kProgressSaving);
    saving.Switch(buffer);
    WriteLuaVariableRecords(buffer, gCapturedLuaVariables);
    buffer.WriteString(gLuaVariablesString);
    ForEachScene(game, [&buffer](TWindow* scene) { SaveSceneCommonData(buffer, scene); });
    WriteCommonEnd(buffer, fields.mActions, inventory,
                   [](TBuffer& out, TWindow* root) { Saver::SerializeWindowTree(out, root, false); });
    game.SetSerializeState(kProgressIdle);
}

void TSaverProgress::SaveCommon(::TGame& game)
{
    TBuffer buffer(kProgressBlobChunk);
    WriteCommonBlob(game, buffer);
    if (mStoredCommonKept) {
        LogLineOnce(TString::Format("[Saver::SaveCommon] The blob \"%s\" was refused at its load: it is kept as it "
                                    "is, and this run's progress is not saved.",
                                    ProgressKeys::kCommonData));
        return;
    }
    if (TSettings* settings = ProgressProfileStore("Saver::SaveCommon")) {
        TBlobBatch commit(settings, "Saver::SaveGameProgress");
        settings->SetPropertySizedBinary(ProgressKeys::kCommonSize, ProgressKeys::kCommonData, buffer);
        settings->SaveAchievements();
    }
}

bool TSaverProgress::LoadCommon(::TGame& game)
{
    TGameInventory* inventory = TGameInventory::GetInstance();
    TSettings* settings = TSettings::Instance();
    if (inventory == nullptr || settings == nullptr)
        return true;
    TBuffer buffer(kProgressBlobChunk);
    const TSettings::TSizedBinary read =
        settings->LoadPropertySizedBinary(ProgressKeys::kCommonSize, ProgressKeys::kCommonData, buffer);
    mStoredCommonKept = false;
    if (read == TSettings::TSizedBinary::kNone)
        return true;
    // A refused blob stays as it is: the saves of this run do not write over it.
    auto stop = [this, &game](const char* section) {
        LogLine(TString::Format("[Saver::LoadCommon] The blob \"%s\" stops at its %s.", ProgressKeys::kCommonData,
                                section));
        game.SetSerializeState(kProgressIdle);
        mStoredCommonKept = true;
        return false;
    };
    if (read == TSettings::TSizedBinary::kDamaged)
        return stop("size");
    // The whole blob is read before any of it applies: a damaged one leaves the game as it is.
    TStagedCommon staged;
    if (const char* section = ReadStagedCommon(
            buffer, staged, &Saver::CheckWindowTree,
            [&game, &staged](TBuffer& tail) { return ReadSaverCommonTail(game, tail, staged); }, nullptr))
        return stop(section);

    game.SetSerializeState(kProgressLoading);
    gLuaVariablesString = TString();
    ::TGame::TProgressFields fields = game.GetProgressFields();
    ApplyCommonHead(staged, fields.mClickLockCount, fields.mClickForceLocked, fields.mSavedScenes);
    inventory->ClearInventory();
    TGameTaskManager& tasks = ClearTasksForLoad();
    // The hook reads its own blocks and no further.
    TBuffer scriptBlocks(kProgressBlobChunk);
    scriptBlocks.Assign(buffer.GetData() + staged.mScriptBegin, staged.mScriptEnd - staged.mScriptBegin);
    TSaveBufferScope loading(scriptBlocks);
    if (TScript* script = game.GetScript())
        script->DoLuaString("Common_Deserialize();");
    game.SetSerializeState(kProgressLoading);

    gCapturedLuaVariables = std::move(staged.mVariables);
    LoadVariables(game, gCapturedLuaVariables);
    gLuaVariablesString = staged.mVariablesText;
    // The registered entries are literals: read, never run.
    if (lua_State* L = SaverLuaState(game))
        AssignLuaLiterals(L, staged.mVariablesText.View());

    buffer.SetPosition(staged.mRestAt);
    loading.Switch(buffer);
    bool scenesRead = true;
    ForEachScene(game, [&buffer, &scenesRead](TWindow* scene) {
        if (scenesRead && !LoadSceneCommonData(buffer, scene))
            scenesRead = false;
    });
    if (!scenesRead)
        return stop("scenes' common data");
    if (const char* section =
            ApplyCommonEnd(buffer, fields.mActions, *inventory, tasks, [&game](TBuffer& in, TWindow* root) {
                return Saver::DeserializeWindowTree(in, &game, root, false);
            }))
        return stop(section);
    game.SetSerializeState(kProgressIdle);
    game.ResetTimer();
    return true;
}

void SaveScene(::TGame& game, TWindow* scene)
{
    if (scene == nullptr)
        return;
    game.ReturnCapturedItem();
    game.ProcessMovingToInventoryItems();
    const TString name = scene->GetName();
    if (RefusesCaseTwin(game, name, "Saver::SaveScene"))
        return;
    game.SetSerializeState(kProgressSaving);
    TBuffer buffer(kProgressBlobChunk);
    Saver::SerializeWindowTree(buffer, scene, false);
    if (TSettings* settings = ProgressProfileStore("Saver::SaveScene"))
        settings->SetPropertySizedBinary(SceneCopySizeKey(name), SceneCopyKey(name), buffer);
    game.SetSerializeState(kProgressIdle);
    game.GetProgressFields().mSavedScenes.insert(name);
}

void LoadScene(::TGame& game, TWindow* scene)
{
    if (scene == nullptr)
        return;
    TImageWindow* image = AsImageWindow(scene);
    const TString name = scene->GetName();
    if (game.IsSceneSaved(name) && !RefusesCaseTwin(game, name, "Saver::LoadScene")) {
        TBuffer buffer(kProgressBlobChunk);
        TSettings* settings = ProgressProfileStore("Saver::LoadScene");
        const TSettings::TSizedBinary read =
            settings != nullptr ? settings->LoadPropertySizedBinary(SceneCopySizeKey(name), SceneCopyKey(name), buffer)
                                : TSettings::TSizedBinary::kNone;
        if (read == TSettings::TSizedBinary::kRead) {
            game.SetSerializeState(kProgressLoading);
            if (!Saver::DeserializeWindowTree(buffer, &game, scene, false))
                LogLine(TString::Format("[Saver::LoadScene] The blob \"%s\" stops at its window tree.",
                                        SceneCopyKey(name)));
            gSaveBuffer = nullptr;
            game.SetSerializeState(kProgressIdle);
            game.ResetTimer();
        } else if (read == TSettings::TSizedBinary::kNone) {
            LogLine(TString::Format("[Saver::LoadScene] The scene %s is saved but has no working copy.", name));
        }
    }
    if (image != nullptr)
        image->ApplyItemStates(&game);
}

bool TSaverProgress::SaveGameProgress(::TGame& game)
{
    TBlobBatch commit(TSettings::Instance(), "Saver::SaveGameProgress");
    if (TWindow* active = GetActiveScene())
        SaveScene(game, active);
    SaveCommon(game);
    return commit.Commit();
}

void TSaverProgress::SaveSceneAndCommon(::TGame& game, TWindow* scene)
{
    if (scene == nullptr)
        return;
    TImageWindow* image = AsImageWindow(scene);
    if (image != nullptr && !image->IsSerializable())
        return;
    TBlobBatch commit(TSettings::Instance(), "Saver::SaveGameProgress");
    SaveScene(game, scene);
    SaveCommon(game);
}

void ApplyGameScenesProgress(::TGame&)
{
    TSettings* settings = ProgressProfileStore("Saver::ApplyGameScenesProgress");
    if (settings == nullptr)
        return;
    TBlobBatch commit(settings, "Saver::SaveGameProgress");
    const std::vector<TString> names = HandedSceneNames(*settings, "Saver::ApplyGameScenesProgress");
    for (const TString& name : names) {
        TBuffer buffer(kProgressBlobChunk);
        // A damaged entry (logged) is not handed over: its working copy stays as it was.
        if (settings->LoadPropertySizedBinary(HandedSceneSizeKey(name), HandedSceneKey(name), buffer) !=
            TSettings::TSizedBinary::kRead)
            continue;
        buffer.SetPosition(buffer.GetSize());
        settings->SetPropertySizedBinary(SceneCopySizeKey(name), SceneCopyKey(name), buffer);
    }
    ClearHandedScenes(*settings, names);
}

void ClearSavedScenes(::TGame&)
{
    TSettings* settings = ProgressProfileStore("Saver::ClearSavedScenes");
    if (settings == nullptr)
        return;
    TBlobBatch commit(settings, "Saver::SaveGameProgress");
    ClearHandedScenes(*settings, HandedSceneNames(*settings, "Saver::ClearSavedScenes"));
}

void TSaverProgress::ResetGameProgress(::TGame& game)
{
    if (TScript* script = game.GetScript())
        script->SetGlobalNumber("CurrentLevel", -1.0);
    if (TSettings* settings = ProgressProfileStore("Saver::ResetGameProgress")) {
        const TBuffer empty;
        settings->SetPropertySizedBinary(ProgressKeys::kCommonSize, ProgressKeys::kCommonData, empty);
    }
    mStoredCommonKept = false;
    game.GetProgressFields().mSavedScenes.clear();
}

void SerializeString(::TGame& game, const TString& name)
{
    if (game.GetSerializeState() != kProgressSaving)
        return;
    // The name becomes the left side of an entry: anything but a Lua name could forge others.
    if (!IsLuaVariableName(name.View())) {
        LogLine(TString::Format("[Saver::SerializeString] \"%s\" is not a Lua name: not saved.", name));
        return;
    }
    TScript* script = game.GetScript();
    if (script == nullptr)
        return;
    const std::string quoted = QuoteForLua(script->GetGlobalString(name));
    gLuaVariablesString += name + "=" + TString(quoted.c_str()) + "; ";
}

void LoadVariables(::TGame& game, std::vector<TLuaVariable>& variables)
{
    if (lua_State* L = SaverLuaState(game))
        RestoreLuaVariables(L, variables);
    variables.clear();
}


} // namespace Saver
