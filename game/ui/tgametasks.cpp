// The task list, its Lua functions and its record.
#include "game/ui/tgametasks.h"

#include <memory>
#include <vector>

#include <lua.hpp>

#include "core/foundation/tlog.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowscript.h"
#include "core/script/luabinding.h"
#include "game/base/gamecontext.h"
#include "game/base/tbuffer.h"

using namespace LF50;

namespace {

// Keeps the game's tasks by name, takes changes to them from Lua and saves them. Instance makes
// the single manager on first use and gives the window manager's script its functions. Add,
// SetCompleted and ClearTasks change the list first and tell the one listener afterwards. Loading
// reads a whole record before it touches the list, then has the listener rebuild.
std::unique_ptr<TGameTaskManager> gTaskManager;

void RegisterTaskFunction(lua_State* L, const char* name, TGameTaskManager* manager, auto method)
{
    PushLuaClosure(L, manager, method);
    lua_setfield(L, LUA_GLOBALSINDEX, name);
}

// One name stands for all three functions, as RegisterLua sets them together. The pop leaves the
// Lua stack as it was.
bool ScriptHasTaskFunctions(TScript* script)
{
    lua_State* L = script->GetOwnLuaState();
    lua_getfield(L, LUA_GLOBALSINDEX, "GameTask_Add");
    const bool present = lua_isfunction(L, -1);
    lua_pop(L, 1);
    return present;
}

} // namespace

TGameTaskManager& TGameTaskManager::Instance()
{
    if (gTaskManager == nullptr)
        gTaskManager.reset(new TGameTaskManager());
    // Looked up on each call, not just at creation, so that a script which took the place of an
    // earlier one gets the functions too.
    TWindowManager* windows = TWindowManager::Instance();
    if (TScript* script = windows != nullptr ? windows->GetScript() : nullptr;
        script != nullptr && !ScriptHasTaskFunctions(script))
        gTaskManager->RegisterLua(script);
    return *gTaskManager;
}

TGameTaskManager* TGameTaskManager::Existing()
{
    return gTaskManager.get();
}

void TGameTaskManager::RegisterLua(TScript* script)
{
    if (script == nullptr)
        return;
    lua_State* L = script->GetLuaState();
    RegisterTaskFunction(L, "GameTask_Add", this, &TGameTaskManager::Add);
    RegisterTaskFunction(L, "GameTask_SetCompleted", this, &TGameTaskManager::SetCompleted);
    RegisterTaskFunction(L, "GameTask_ClearTasks", this, &TGameTaskManager::ClearTasks);
}

TGameTask* TGameTaskManager::Find(const TString& name)
{
    for (TGameTask& task : mTasks) {
        if (task.mName == name)
            return &task;
    }
    return nullptr;
}

void TGameTaskManager::SetListener(TTaskListener* listener)
{
    if (GetGameContext() != nullptr)
        mListener = listener;
}

void TGameTaskManager::ClearListener()
{
    if (GetGameContext() != nullptr)
        mListener = nullptr;
}

// Compares first, so that a listener already replaced cannot remove its successor. Unlike
// ClearListener, it also works without a game context.
void TGameTaskManager::ForgetListener(const TTaskListener* listener)
{
    if (mListener == listener)
        mListener = nullptr;
}

void TGameTaskManager::Add(const TString& name, const TString& text)
{
    // A name already listed keeps its text and completion, and the listener hears nothing.
    if (Find(name) != nullptr)
        return;
    TGameTask task;
    task.mName = name;
    task.mText = text;
    mTasks.push_back(task);
    // The listener gets a copy: its window scripts may change the list meanwhile.
    if (mListener != nullptr)
        mListener->OnTaskAdded(&task);
}

void TGameTaskManager::SetCompleted(const TString& name)
{
    TGameTask* task = Find(name);
    if (task == nullptr)
        return;
    task->mCompleted = true;
    // The pointer leads into mTasks, whose storage can move when a listener's script adds a task,
    // so a copy is reported.
    TGameTask reported = *task;
    if (mListener != nullptr)
        mListener->OnTaskCompleted(&reported);
}

void TGameTaskManager::ClearTasks()
{
    mTasks.clear();
    if (mListener != nullptr)
        mListener->OnTasksCleared();
}

void TGameTaskManager::Serialize(TBuffer& buffer) const
{
    buffer.WriteInt(static_cast<int32_t>(mTasks.size()));
    for (const TGameTask& task : mTasks) {
        buffer.WriteString(task.mName);
        buffer.WriteString(task.mText);
        buffer.WriteBool(task.mCompleted);
    }
}

namespace {

// Reads a task record into read, logging nothing; false (buffer marked) when it is damaged.
bool ReadTaskRecord(TBuffer& buffer, std::vector<TGameTask>& read)
{
    // The count is held against the bytes left before any task is read: with 30 bytes left, 30 / 9
    // allows 3 tasks, and a count of 4 is damaged.
    const int32_t count = buffer.ReadInt();
    // A task takes at least two string lengths and its byte.
    bool damaged = buffer.HasError() || count < 0 || count > buffer.GetBytesLeft() / 9;
    for (int32_t i = 0; !damaged && i < count; ++i) {
        TGameTask task;
        buffer.ReadString(task.mName);
        buffer.ReadString(task.mText);
        task.mCompleted = buffer.ReadBool();
        damaged = buffer.HasError();
        // A task whose reading failed is added too; both callers drop the whole vector when the
        // result is false.
        read.push_back(task);
    }
    if (damaged)
        buffer.MarkError();
    return !damaged;
}

} // namespace

bool TGameTaskManager::Deserialize(TBuffer& buffer)
{
    std::vector<TGameTask> read;
    if (!ReadTaskRecord(buffer, read)) {
        LogLine("[TGameTaskManager::Deserialize] Damaged task record: no task loaded.");
        return false;
    }
    // Appends to the tasks already listed, so a load meant to replace them needs the list emptied
    // beforehand.
    mTasks.insert(mTasks.end(), read.begin(), read.end());
    if (mListener != nullptr)
        mListener->Rebuild();
    return true;
}

// Consumes the record's bytes as Deserialize does, but leaves the list and the listener alone.
bool TGameTaskManager::CheckRecord(TBuffer& buffer)
{
    std::vector<TGameTask> read;
    return ReadTaskRecord(buffer, read);
}

void ClearGameTaskList(TGameTaskManager& manager)
{
    manager.ClearWithoutReport();
}
