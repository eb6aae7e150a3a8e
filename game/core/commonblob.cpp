// The common blob's shared parts: head, variables, the scripts' blocks search, the records after
// the scenes' part and the blob batch.
#include "game/core/commonblob.h"

#include <utility>

#include "core/foundation/tlog.h"
#include "game/anim/tanilist.h"
#include "game/base/recordreads.h"
#include "game/core/gamescenes.h"
#include "game/core/windowtreesave.h"
#include "game/scene/inventoryrecord.h"
#include "game/scene/tgameinventory.h"
#include "game/scene/timagewindow.h"
#include "game/ui/tgametasks.h"
#include "game/ui/tsettings.h"

using namespace LF50;

namespace {

// The smallest variable record: an empty name and its type.
constexpr int32_t kVariableRecordMinBytes = 4 + 4;
// The smallest saved scene name.
constexpr int32_t kSavedSceneNameMinBytes = 4;

// The main scene's animation list, or null without a main scene.
TAniList* MainSceneAniList()
{
    // Also null when the main scene is not a TImageWindow.
    TImageWindow* main = AsImageWindow(GetMainGameScene());
    return main != nullptr ? &main->GetSceneAnis() : nullptr;
}

// A refusal is logged as it starts, not at every save it refuses; a store that keeps nothing said
// so as it opened.
void LogSaveRefusal(const TSettings& settings, uint32_t refusalBefore, const char* origin)
{
    const uint32_t refusal = settings.GetSaveRefusal();
    // Compares the refusal before and after the save: 0 then 3 is logged, 3 then 3 is not, 2 then
    // 3 is logged again as a new reason.
    if (refusal != 0 && refusal != refusalBefore && settings.KeepsChanges())
        LogLine(TString::Format("[%s] The profile store did not take the save.", origin));
}

} // namespace

TSettings* ProgressProfileStore(const char* origin)
{
    TSettings* settings = TSettings::Instance();
    if (settings == nullptr)
        LogLine(TString::Format("[%s] No player profiles: progress is not kept.", origin));
    return settings;
}

// Null settings are allowed: the batch then does nothing and Commit answers false.
TBlobBatch::TBlobBatch(TSettings* settings, const char* origin) : mSettings(settings), mOrigin(origin)
{
    if (mSettings != nullptr)
        mSettings->BeginBlobBatch();
}

TBlobBatch::~TBlobBatch()
{
    if (mSettings == nullptr)
        return;
    // Taken before the batch ends, since ending it can change the refusal that LogSaveRefusal
    // compares against.
    const uint32_t refusal = mSettings->GetSaveRefusal();
    if (!mSettings->EndBlobBatch(TSettings::TBatchCommit::kBackground))
        LogSaveRefusal(*mSettings, refusal, mOrigin);
}

bool TBlobBatch::Commit()
{
    if (mSettings == nullptr)
        return false;
    // Clearing mSettings first keeps the destructor from ending the batch a second time; a second
    // Commit answers false.
    TSettings* settings = std::exchange(mSettings, nullptr);
    // Must be read before EndBlobBatch closes this level. A depth of 1 means that only this batch
    // is open; at 2 the writes still wait for the outer one.
    const bool outermost = settings->GetBlobBatchDepth() == 1;
    const uint32_t refusal = settings->GetSaveRefusal();
    if (!settings->EndBlobBatch()) {
        LogSaveRefusal(*settings, refusal, mOrigin);
        return false;
    }
    if (!outermost) {
        LogLine(TString::Format("[%s] A save is under way: this one is committed with it.", mOrigin));
        return false;
    }
    return true;
}

// ReadStagedCommon reads these fields back in this order.
void WriteCommonHead(TBuffer& buffer, int32_t lockCount, bool forceLocked, const std::set<TString>& scenes)
{
    buffer.WriteInt(lockCount);
    buffer.WriteBool(forceLocked);
    buffer.WriteInt(static_cast<int32_t>(scenes.size()));
    for (const TString& name : scenes)
        buffer.WriteString(name);
}

// A variable of any other type gets only its name and type. ReadLuaVariableRecords likewise reads
// no value for it, so the next record still lines up.
void WriteLuaVariableRecords(TBuffer& buffer, const std::vector<TLuaVariable>& variables)
{
    buffer.WriteInt(static_cast<int32_t>(variables.size()));
    for (const TLuaVariable& variable : variables) {
        buffer.WriteString(variable.mName);
        buffer.WriteInt(variable.mType);
        if (variable.mType == TLuaVariable::kBoolean)
            buffer.WriteBool(variable.mBoolean);
        else if (variable.mType == TLuaVariable::kNumber)
            buffer.WriteDouble(variable.mNumber);
        else if (variable.mType == TLuaVariable::kString)
            buffer.WriteString(variable.mString);
    }
}

bool ReadLuaVariableRecords(TBuffer& buffer, std::vector<TLuaVariable>& variables, TVariableRecords records)
{
    const bool asCaptured = records == TVariableRecords::kAsCaptured;
    const int32_t count = buffer.ReadInt();
    // Bounds a damaged count before the loop: a record takes at least 8 bytes, so with 80 bytes
    // left a count above 10 is refused.
    if (count < 0 || count > buffer.GetBytesLeft() / kVariableRecordMinBytes)
        buffer.MarkError();
    for (int32_t i = 0; i < count && !buffer.HasError(); ++i) {
        TLuaVariable variable;
        buffer.ReadString(variable.mName);
        variable.mType = buffer.ReadInt();
        if (variable.mType == TLuaVariable::kBoolean)
            variable.mBoolean = asCaptured ? ReadFlagByte(buffer) : buffer.ReadBool();
        else if (variable.mType == TLuaVariable::kNumber)
            variable.mNumber = buffer.ReadDouble();
        else if (variable.mType == TLuaVariable::kString)
            buffer.ReadString(variable.mString);
        else if (asCaptured)
            buffer.MarkError();
        if (asCaptured && !IsLuaVariableName(variable.mName.View()))
            buffer.MarkError();
        // Reached even by a record that has just marked the buffer, and variables is not emptied
        // at the start. After a false answer the caller must drop what it holds.
        variables.push_back(std::move(variable));
    }
    return !buffer.HasError();
}

const char* ReadStagedCommon(const TBuffer& blob, TStagedCommon& staged, TCheckTreeBlock checkTree,
                             const std::function<const char*(TBuffer& tail)>& readTail, const char* damagedBlockSection)
{
    TBuffer buffer;
    buffer.Assign(blob.GetData(), blob.GetSize());
    staged.mLockCount = buffer.ReadInt();
    staged.mForceLocked = buffer.ReadBool();
    const int32_t sceneCount = buffer.ReadInt();
    // The same bound for names of at least 4 bytes: 40 bytes left allow at most 10 scenes.
    if (sceneCount < 0 || sceneCount > buffer.GetBytesLeft() / kSavedSceneNameMinBytes)
        buffer.MarkError();
    for (int32_t i = 0; i < sceneCount && !buffer.HasError(); ++i) {
        TString name;
        buffer.ReadString(name);
        staged.mScenes.insert(name);
    }
    if (buffer.HasError())
        return "click lock and saved scenes";

    staged.mScriptBegin = buffer.GetPosition();
    // The head's end is the first entry, so a blob without script blocks is tried too.
    std::vector<int32_t> blockEnds{staged.mScriptBegin};
    bool damagedBlock = false;
    while (buffer.GetBytesLeft() >= 4) {
        const int32_t at = buffer.GetPosition();
        const int32_t version = buffer.ReadInt();
        // Only a look ahead: checkTree has to start at the version itself.
        buffer.SetPosition(at);
        if (version != kWindowTreeVersion && version != kWindowTreeVersionAlike)
            break;
        // A failed block does not refuse the blob yet. What looked like a version may be the
        // variables' count, so the ends found so far are still tried.
        if (!checkTree(buffer, true)) {
            damagedBlock = true;
            break;
        }
        blockEnds.push_back(buffer.GetPosition());
    }
    const char* stopsAt = nullptr;
    // With the head ending at 60 and blocks ending at 100 and 220, the rest is tried from 220,
    // then 100, then 60. readTail can thus run several times and must not build on what a failed
    // try left behind.
    for (auto end = blockEnds.rbegin(); end != blockEnds.rend(); ++end) {
        // A new buffer for each try, so that an error marked in one does not spoil the next.
        TBuffer tail;
        tail.Assign(blob.GetData(), blob.GetSize());
        tail.SetPosition(*end);
        const char* section = readTail(tail);
        if (section == nullptr) {
            staged.mScriptEnd = *end;
            return nullptr;
        }
        // Keeps the first failure, which belongs to the longest run.
        if (stopsAt == nullptr)
            stopsAt = section;
    }
    return damagedBlock && damagedBlockSection != nullptr ? damagedBlockSection : stopsAt;
}

void ApplyCommonHead(TStagedCommon& staged, int& lockCount, bool& forceLocked, std::set<TString>& scenes)
{
    lockCount = staged.mLockCount;
    forceLocked = staged.mForceLocked;
    scenes = std::move(staged.mScenes);
}

TGameTaskManager& ClearTasksForLoad()
{
    TGameTaskManager& tasks = TGameTaskManager::Instance();
    ClearGameTaskList(tasks);
    // The listener is told after the list is emptied, so it does not meet the old tasks.
    if (TGameTaskManager::TTaskListener* listener = tasks.GetListener())
        listener->OnTasksCleared();
    return tasks;
}

// CheckCommonEnd and ApplyCommonEnd read these parts in the same order; a change here has to be
// made in both.
void WriteCommonEnd(TBuffer& buffer, const std::map<TString, bool, TStringOrder>& actions, TGameInventory* inventory,
                    const TWriteTreeBlock& writeTree)
{
    WriteStringBoolMap(buffer, actions);
    if (TAniList* anis = MainSceneAniList()) {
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
    // Called even without an inventory, with a null root. The writer must then still append a
    // block that the readers accept.
    writeTree(buffer, inventory);
    TGameTaskManager::Instance().Serialize(buffer);
}

const char* CheckCommonEnd(TBuffer& buffer, TCheckTreeBlock checkTree)
{
    if (!CheckStringBoolMap(buffer))
        return "actions map";
    // A throwaway list: reading into it moves the buffer past the record without touching the main
    // scene.
    TAniList anis;
    anis.Deserialize(buffer);
    if (buffer.HasError())
        return "main scene animations";
    std::vector<TSavedItem> items;
    std::vector<TSavedEntry> entries;
    bool dropped = false;
    // Only the return value decides; the dropped flag is not looked at here.
    if (!ReadInventoryRecord(buffer, items, entries, dropped))
        return "inventory";
    if (!checkTree(buffer, false))
        return "inventory window tree";
    if (!TGameTaskManager::CheckRecord(buffer))
        return "tasks";
    // Left-over bytes count as damage, even when every record before them was read.
    if (buffer.GetBytesLeft() != 0)
        return "bytes past the tasks";
    return nullptr;
}

// Each part applies as it is read and nothing is rolled back: when the tasks fail, the actions,
// animations and inventory have already changed. CheckCommonEnd can test the same bytes
// beforehand.
const char* ApplyCommonEnd(TBuffer& buffer, std::map<TString, bool, TStringOrder>& actions, TGameInventory& inventory,
                           TGameTaskManager& tasks, const TReadTreeBlock& readTree)
{
    if (!ReadStringBoolMap(actions, buffer))
        return "actions map";
    TAniList* anis = MainSceneAniList();
    TAniList dropped;
    // Without a main scene the record still has to be read, into a list that is then discarded, or
    // the inventory would start at the wrong byte.
    TAniList& target = anis != nullptr ? *anis : dropped;
    // The load replaces the list: commands queued before it would otherwise run twice.
    target.Clear();
    target.Deserialize(buffer);
    if (buffer.HasError())
        return "main scene animations";
    if (!inventory.LoadItems(buffer))
        return "inventory";
    if (!readTree(buffer, &inventory))
        return "inventory window tree";
    if (!tasks.Deserialize(buffer))
        return "tasks";
    return nullptr;
}
