// Running, removing and deleting the tasks of a task list, also from inside a run.
#include "core/foundation/ttasklist.h"

#include <algorithm>
#include <iterator>

#include "core/foundation/ttask.h"

namespace LF50 {

namespace {

bool Contains(const std::vector<TTask*>& tasks, const TTask* task)
{
    return std::find(tasks.begin(), tasks.end(), task) != tasks.end();
}

void Drop(std::vector<TTask*>& tasks, const TTask* task)
{
    tasks.erase(std::remove(tasks.begin(), tasks.end(), task), tasks.end());
}

} // namespace

TTaskList::~TTaskList()
{
    Clear();
}

void TTaskList::Add(TTask* task)
{
    if (task != nullptr)
        mTasks.push_back(task);
}

bool TTaskList::IsPendingRemoval(const TTask* task) const
{
    return Contains(mPendingRemoval, task);
}

bool TTaskList::Unlink(TTask* task)
{
    const auto it = std::find(mTasks.begin(), mTasks.end(), task);
    if (it == mTasks.end())
        return false;
    mTasks.erase(it);
    return true;
}

bool TTaskList::Remove(TTask* task)
{
    if (std::find(mTasks.begin(), mTasks.end(), task) == mTasks.end())
        return false;
    if (!mRunning)
        return Unlink(task);
    if (!IsPendingRemoval(task))
        mPendingRemoval.push_back(task);
    return true;
}

void TTaskList::Run(int phase)
{
    mRunning = true;
    for (auto it = mTasks.begin(); it != mTasks.end();) {
        // Take the next node first: the current one may go away.
        const auto current = it++;
        TTask* task = *current;
        if (IsPendingRemoval(task) || !task->IsReady(phase))
            continue;
        const bool keep = task->DoTask();
        // The last task's step may add tasks: the walk goes on to them, as it does to tasks added
        // by any other. The node stays in the list until this walk erases it.
        if (it == mTasks.end())
            it = std::next(current);
        if (!keep) {
            mTasks.erase(current);
            Drop(mPendingDeletion, task);
            // A task that removed itself before finishing must not be looked up again after
            // it has been deleted (its address may belong to a new task by then).
            Drop(mPendingRemoval, task);
            delete task;
        }
    }
    mRunning = false;

    for (TTask* task : mPendingRemoval)
        Unlink(task);
    mPendingRemoval.clear();
    for (TTask* task : mPendingDeletion)
        delete task;
    mPendingDeletion.clear();
}

void TTaskList::Clear()
{
    if (mRunning) {
        for (TTask* task : mTasks) {
            if (!IsPendingRemoval(task))
                mPendingRemoval.push_back(task);
            if (!Contains(mPendingDeletion, task))
                mPendingDeletion.push_back(task);
        }
        return;
    }
    for (TTask* task : mTasks)
        if (!IsPendingRemoval(task))
            delete task;
    for (TTask* task : mPendingDeletion)
        delete task;
    mTasks.clear();
    mPendingRemoval.clear();
    mPendingDeletion.clear();
}

} // namespace LF50
