// The process-wide window, class and queue tables, the per-thread queues and the start of SDL video.
#include "platform/win32/win32_windowtable.h"

#include "platform/win32/win32_thread.h"
#include "platform/win32/win32_timer.h"

namespace Win32Internal {

namespace {

// Owns the calling thread's queue; at thread end the queue leaves the table and every sender
// still waiting on it is released with a 0 result.
struct TQueueHolder {
    TMessageQueue* mQueue = nullptr;

    ~TQueueHolder()
    {
        if (!mQueue)
            return;
        auto& tables = Tables();
        {
            std::lock_guard<std::mutex> lock(tables.mLock);
            tables.mQueues.erase(mQueue->mThread);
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

TMessageQueue& CurrentQueue()
{
    if (!tQueue.mQueue) {
        auto* queue = new TMessageQueue();
        queue->mThread = GetCurrentThreadId();
        auto& tables = Tables();
        std::lock_guard<std::mutex> lock(tables.mLock);
        tables.mQueues[queue->mThread] = queue;
        tQueue.mQueue = queue;
    }
    return *tQueue.mQueue;
}

bool EnsureDisplay()
{
    static std::mutex startLock;
    std::lock_guard<std::mutex> start(startLock);
    auto& tables = Tables();
    const DWORD self = GetCurrentThreadId();
    {
        std::lock_guard<std::mutex> lock(tables.mLock);
        if (tables.mDisplayThread != 0)
            return tables.mDisplayThread == self;
    }
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        // Signals are ours (they become close requests); SDL must not turn them into SDL_QUIT.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // The engine minimises its full-screen window itself when it loses the focus.
        SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
        // The click that activates the window is delivered, as on Windows.
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return false;
    }
    SDL_StartTextInput();
    std::lock_guard<std::mutex> lock(tables.mLock);
    tables.mDisplayThread = self;
    return true;
}

bool OnDisplayThread()
{
    auto& tables = Tables();
    std::lock_guard<std::mutex> lock(tables.mLock);
    return tables.mDisplayThread != 0 && tables.mDisplayThread == GetCurrentThreadId();
}

void PostInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int keyVk, bool keyDown)
{
    auto& tables = Tables();
    std::lock_guard<std::mutex> lock(tables.mLock);
    TWindowRecord* record = FindWindowLocked(window);
    if (!record)
        return;
    TMessageQueue* queue = QueueOfThreadLocked(record->mThread);
    if (!queue)
        return;
    TQueuedMessage queued;
    queued.mMsg.hwnd = window;
    queued.mMsg.message = message;
    queued.mMsg.wParam = wParam;
    queued.mMsg.lParam = lParam;
    queued.mMsg.time = timeGetTime();
    const RECT client = ClientAreaOnScreen(*record);
    queued.mMsg.pt = POINT{client.left + record->mMouse.x, client.top + record->mMouse.y};
    queued.mKeyVk = keyVk;
    queued.mKeyDown = keyDown;
    queue->mInput.push_back(queued);
}

} // namespace Win32Internal
