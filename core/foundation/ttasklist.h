// TTaskList: the owner and runner of cooperative tasks.

// The window manager runs its lists twice per frame: the update pass (phase 0) and the draw
// pass (phase 1). Main thread only.
#pragma once

#include <list>
#include <vector>

namespace LF50 {

class TTask;

class TTaskList {
public:
    TTaskList() = default;
    // Deletes every task still in the list.
    ~TTaskList();
    TTaskList(const TTaskList&) = delete;
    TTaskList& operator=(const TTaskList&) = delete;

    // Appends the task and takes ownership of it. A task added during a run is visited in
    // the same run when the walk reaches it.
    void Add(TTask* task);
    // Hands the task back to the caller without deleting it; false when it is not in the
    // list. During a run the task is skipped for the rest of the run and unlinked after it.
    bool Remove(TTask* task);
    // One pass: every ready task takes one step, in insertion order; a task whose step
    // answers false is deleted at once.
    void Run(int phase);
    // Deletes every task; during a run the deletions wait until the run ends.
    void Clear();

private:
    bool IsPendingRemoval(const TTask* task) const;
    // Unlinks the task when it is in the list; false when it is not.
    bool Unlink(TTask* task);

    bool mRunning = false;
    std::list<TTask*> mTasks;               // run order = insertion order
    std::vector<TTask*> mPendingRemoval;    // removed during a run
    std::vector<TTask*> mPendingDeletion;   // cleared during a run
};

} // namespace LF50
