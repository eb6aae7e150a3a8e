// The player's task list: tasks that scripts add and complete by name, the listener that shows
// them (the HUD's task list window) and the list's part of the common save. Main thread only.
#pragma once

#include <list>

#include "core/foundation/tstring.h"

namespace LF50 {
class TScript;
} // namespace LF50

class TBuffer;

struct TGameTask {
    virtual ~TGameTask() = default;

    // Unique within the list.
    LF50::TString mName;
    // The string-table label of the task's text.
    LF50::TString mText;
    bool mCompleted = false;
};

class TGameTaskManager {
public:
    // Receives the list's changes; a task handed to a report is valid only during the call.
    class TTaskListener {
    public:
        virtual ~TTaskListener() = default;
        virtual void OnTaskCompleted(TGameTask* task) = 0;
        virtual void OnTaskAdded(TGameTask* task) = 0;
        virtual void OnTaskRemoved(TGameTask* task) = 0;
        virtual void OnTasksCleared() = 0;
        virtual void Rebuild() = 0;
    };

    // Made on first use; lives until exit. Registers the GameTask_ functions in the window script
    // whenever that script lacks them (each engine start-up makes a new one).
    static TGameTaskManager& Instance();
    // Null before the first use.
    static TGameTaskManager* Existing();
    virtual ~TGameTaskManager() = default;

    // Registers GameTask_Add, GameTask_SetCompleted and GameTask_ClearTasks in the script.
    void RegisterLua(LF50::TScript* script);

    // The first task of that name (exact), or null.
    TGameTask* Find(const LF50::TString& name);
    const std::list<TGameTask>& GetTasks() const { return mTasks; }

    // Both do nothing until the game controller exists.
    void SetListener(TTaskListener* listener);
    void ClearListener();
    // Clears the listener when it is this one, with or without the game controller: a window
    // going away never leaves itself behind, and an older one never unhooks the live one.
    void ForgetListener(const TTaskListener* listener);
    TTaskListener* GetListener() const { return mListener; }

    // Appends a task and reports it; nothing when the name exists (its label stays).
    void Add(const LF50::TString& name, const LF50::TString& text);
    // Marks the task completed and reports it, also when it was completed already.
    void SetCompleted(const LF50::TString& name);
    // Empties the list and reports it.
    void ClearTasks();
    // Empties the list without a report (the game's load, before it reads the common record).
    void ClearWithoutReport() { mTasks.clear(); }

    // The count, then name, text label and completed byte per task in list order.
    void Serialize(TBuffer& buffer) const;
    // Appends the record's tasks, then the listener rebuilds; a damaged record appends nothing
    // and is logged (false, buffer marked).
    bool Deserialize(TBuffer& buffer);
    // Reads a task record and drops it, without a log line: false when it is damaged.
    static bool CheckRecord(TBuffer& buffer);

private:
    TGameTaskManager() = default;

    std::list<TGameTask> mTasks;
    TTaskListener* mListener = nullptr;
};

// Destroys every task without a report.
void ClearGameTaskList(TGameTaskManager& manager);
