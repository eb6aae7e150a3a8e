// The process-wide window, class and queue tables, the per-thread queues, the locked window
// lookup and the making of queued messages.
#include "platform/win32/win32_windowtable.h"

#include "platform/win32/win32_error.h"
#include "platform/win32/win32_thread.h"
#include "platform/win32/win32_timer.h"

namespace Win32Internal {

namespace {

// Owns the calling thread's queue; at thread end the queue leaves the table and every sender
// still waiting on it is released with a 0 result.
struct TQueueHolder {
    TMessageQueue* mQueue = nullptr;

    // A thread that never called CurrentQueue has a null mQueue and leaves nothing to undo.
    ~TQueueHolder()
    {
        if (!mQueue)
            return;
        auto& tables = Tables();
        {
            std::lock_guard<std::mutex> lock(tables.mLock);
            // Erasing under the lock comes first: from then on QueueOfThreadLocked returns null
            // for this thread, so no sender can reach the queue that is deleted below.
            tables.mQueues.erase(mQueue->mThread);
            // The flags change under the same lock the senders wait with, so none can test mDone
            // and then miss the wake-up.
            for (TSentMessage* sent : mQueue->mSent)
                sent->mDone = true;
            mQueue->mSent.clear();
        }
        tables.mSentDone.notify_all();
        delete mQueue;
    }
};

thread_local TQueueHolder tQueue;

} // namespace

TWin32Tables& Tables()
{
    static auto* tables = new TWin32Tables();
    return *tables;
}

TWindowRecord* FindWindowLocked(HWND window)
{
    auto& windows = Tables().mWindows;
    const auto it = windows.find(reinterpret_cast<std::uintptr_t>(window));
    return it == windows.end() ? nullptr : it->second.get();
}

TWindowRecord* FindSdlWindowLocked(Uint32 sdlId)
{
    // The map is keyed by handle, so an SDL id takes a walk over the windows.
    for (auto& [handle, record] : Tables().mWindows) {
        if (record->mSdlId == sdlId)
            return record.get();
    }
    return nullptr;
}

TMessageQueue* QueueOfThreadLocked(DWORD thread)
{
    auto& queues = Tables().mQueues;
    const auto it = queues.find(thread);
    return it == queues.end() ? nullptr : it->second;
}

TWindowRecord* MainWindowLocked()
{
    auto& windows = Tables().mWindows;
    return windows.empty() ? nullptr : windows.begin()->second.get();
}

// The mutex is not recursive: a thread that already holds it, through another TLockedWindow for
// example, would deadlock here.
TLockedWindow::TLockedWindow() : mLock(Tables().mLock)
{
}

TLockedWindow::TLockedWindow(HWND window, EWindowCheck check) : TLockedWindow()
{
    mRecord = FindWindowLocked(window);
    if (check == EWindowCheck::Quiet)
        return;
    if (!mRecord) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    } else if (check == EWindowCheck::Owned && !OwnedByCaller()) {
        SetLastError(ERROR_ACCESS_DENIED);
        // The object now tests false, yet it still holds the lock until Unlock or the end of its
        // scope.
        mRecord = nullptr;
    }
}

TLockedWindow TLockedWindow::OfSdl(Uint32 sdlId)
{
    TLockedWindow found;
    found.mRecord = FindSdlWindowLocked(sdlId);
    return found;
}

bool TLockedWindow::OwnedByCaller() const
{
    return mRecord && mRecord->mThread == GetCurrentThreadId();
}

TQueuedMessage MakeQueuedMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, POINT point)
{
    // The key fields keep their defaults (0 and false); a key change has to be set on the returned
    // value.
    TQueuedMessage queued;
    queued.mMsg.hwnd = window;
    queued.mMsg.message = message;
    queued.mMsg.wParam = wParam;
    queued.mMsg.lParam = lParam;
    queued.mMsg.time = timeGetTime();
    queued.mMsg.pt = point;
    return queued;
}

TMessageQueue& CurrentQueue()
{
    // The pointer is the thread's own, so only the first call takes the lock; that call must not
    // be made with the tables already locked.
    if (!tQueue.mQueue) {
        auto* queue = new TMessageQueue();
        queue->mThread = GetCurrentThreadId();
        auto& tables = Tables();
        std::lock_guard<std::mutex> lock(tables.mLock);
        // The table only borrows the pointer; tQueue owns the queue and deletes it at thread end.
        tables.mQueues[queue->mThread] = queue;
        tQueue.mQueue = queue;
    }
    return *tQueue.mQueue;
}

} // namespace Win32Internal
