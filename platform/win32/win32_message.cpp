// Per-thread message queues: posting, sending across threads, peeking and dispatching.
#include "platform/win32/win32_message.h"

#include "platform/win32/win32_activation.h"
#include "platform/win32/win32_display.h"
#include "platform/win32/win32_error.h"
#include "platform/win32/win32_input.h"
#include "platform/win32/win32_instance_internal.h"
#include "platform/win32/win32_sdlevents.h"
#include "platform/win32/win32_signals.h"
#include "platform/win32/win32_signals_internal.h"
#include "platform/win32/win32_windowtable.h"

using namespace Win32Internal;

namespace {

// Moves messages between threads through per-thread queues that share one table lock. PostMessageW
// appends to the owner's queue, and SendMessageW calls the procedure directly or parks a request
// that the owner runs in its next PeekMessageW. PeekMessageW serves those requests, then looks
// through posted messages, the quit flag and input, and on the display thread translates further
// SDL events until something matches. Window procedures run with the table lock released, because
// they may call back into these functions.
bool MatchesWindow(HWND wanted, HWND window)
{
    if (!wanted)
        return true;
    // Thread messages are the ones queued without a window.
    if (wanted == reinterpret_cast<HWND>(-1))
        return window == nullptr;
    return window == wanted;
}

bool MatchesRange(UINT first, UINT last, UINT message)
{
    return (first == 0 && last == 0) || (message >= first && message <= last);
}

// Runs when a message is taken, not when the key event arrives, so the key state agrees with the
// message being handled. Codes outside 1 to 255 change nothing.
void ApplyKeyChange(TMessageQueue& queue, const TQueuedMessage& queued)
{
    if (queued.mKeyVk <= 0 || queued.mKeyVk > 0xFF)
        return;
    BYTE& state = queue.mKeyState[queued.mKeyVk];
    if (queued.mKeyDown) {
        // Bit 0x80 means down and 0x01 is the toggle. From 0x00 a press gives 0x81, a repeat
        // leaves 0x81, release gives 0x01 and the next press gives 0x80.
        if (!(state & 0x80))
            state ^= 0x01; // every fresh press toggles
        state |= 0x80;
    } else {
        state &= static_cast<BYTE>(~0x80);
    }
}

// Takes the first message of the list that passes the filters; messages of windows destroyed
// since they were queued are dropped on the way. Lock held.
bool TakeFrom(std::deque<TQueuedMessage>& list, TMessageQueue& queue, MSG* out, HWND filter, UINT first,
              UINT last, bool remove)
{
    for (auto it = list.begin(); it != list.end();) {
        // Dropped even when the caller only peeks or filters for another window.
        if (it->mMsg.hwnd && !FindWindowLocked(it->mMsg.hwnd)) {
            it = list.erase(it);
            continue;
        }
        if (MatchesWindow(filter, it->mMsg.hwnd) && MatchesRange(first, last, it->mMsg.message)) {
            *out = it->mMsg;
            // A peek without removal leaves the key state alone; otherwise the same press would
            // toggle twice.
            if (remove) {
                ApplyKeyChange(queue, *it);
                list.erase(it);
            }
            return true;
        }
        ++it;
    }
    return false;
}

// Runs the messages other threads sent to this thread's windows, releasing each sender.
void HandleSentMessages(TMessageQueue& queue)
{
    auto& tables = Tables();
    for (;;) {
        TSentMessage* sent = nullptr;
        WNDPROC proc = nullptr;
        {
            std::lock_guard<std::mutex> lock(tables.mLock);
            if (queue.mSent.empty())
                return;
            sent = queue.mSent.front();
            queue.mSent.pop_front();
            if (TWindowRecord* record = FindWindowLocked(sent->mWindow))
                proc = record->mProc;
        }
        // A window destroyed since the send has no procedure; its sender is still released, with
        // 0.
        const LRESULT result = proc ? proc(sent->mWindow, sent->mMessage, sent->mWParam, sent->mLParam) : 0;
        {
            std::lock_guard<std::mutex> lock(tables.mLock);
            sent->mResult = result;
            // The request lives on the sender's stack and may vanish once this is set and the lock
            // released, so it is not touched afterwards.
            sent->mDone = true;
        }
        tables.mSentDone.notify_all();
    }
}

// Requests that reach the process from outside: close signals and front requests.
void HandleProcessRequests()
{
    if (TakeCloseRequest()) {
        HWND main = nullptr;
        {
            auto& tables = Tables();
            std::lock_guard<std::mutex> lock(tables.mLock);
            if (TWindowRecord* record = MainWindowLocked())
                main = record->mHandle;
        }
        // Posted after the lock is released, since PostMessageW takes the same lock.
        if (main)
            PostMessageW(main, WM_CLOSE, 0, 0);
    }
    if (TakeFrontRequest())
        BringMainWindowToFront();
}

// Whether a WM_CLOSE waits in the list. Lock held.
bool HoldsClose(const std::deque<TQueuedMessage>& list)
{
    for (const TQueuedMessage& queued : list) {
        if (queued.mMsg.message == WM_CLOSE && queued.mMsg.hwnd && FindWindowLocked(queued.mMsg.hwnd))
            return true;
    }
    return false;
}

} // namespace

bool PollCloseRequest()
{
    // A close already pending answers on any thread, without touching the desktop or the queues.
    if (PendingCloseSince() != 0)
        return true;
    if (!OnDisplayThread())
        return false;
    // Collecting the desktop's events asks the display server: not at every look.
    static int64_t lastPump = 0;
    const int64_t now = MonotonicMilliseconds();
    // Looks closer together than the interval skip the pump but still search what was collected:
    // after a pump at 1000 ms the next comes at 1020 ms or later.
    if (now - lastPump >= kCloseLookPumpMilliseconds) {
        lastPump = now;
        PumpSdlEvents();
    }
    bool queued = HasSdlCloseEvent();
    if (!queued) {
        TMessageQueue& queue = CurrentQueue();
        std::lock_guard<std::mutex> lock(Tables().mLock);
        queued = HoldsClose(queue.mPosted) || HoldsClose(queue.mInput);
    }
    if (!queued)
        return false;
    NoteCloseRequested();
    return true;
}

BOOL PeekMessageW(MSG* message, HWND filter, UINT first, UINT last, UINT remove)
{
    if (!message) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    TMessageQueue& queue = CurrentQueue();
    // Must run before the lock below is taken, as it takes that lock itself. It happens on every
    // call, whatever the filter or removal flag.
    HandleSentMessages(queue);
    const bool displayThread = OnDisplayThread();
    if (displayThread) {
        // Done before the queues are searched, so that a close posted to this thread can be
        // returned by this very call.
        HandleProcessRequests();
        PumpSdlEvents();
    }
    const bool take = (remove & PM_REMOVE) != 0;
    auto& tables = Tables();
    // One SDL event may yield no matching message, so each pass translates one and searches all
    // the sources again.
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(tables.mLock);
            if (TakeFrom(queue.mPosted, queue, message, filter, first, last, take))
                return TRUE;
            // Reached only when no posted message passed the filters. WM_QUIT belongs to no
            // window, so a filter for a particular window hides it.
            if (queue.mQuit && (!filter || filter == reinterpret_cast<HWND>(-1)) &&
                MatchesRange(first, last, WM_QUIT)) {
                *message = MakeQueuedMessage(nullptr, WM_QUIT, static_cast<WPARAM>(queue.mQuitCode), 0).mMsg;
                // Taking WM_QUIT consumes the flag; a peek leaves it for the next call.
                if (take)
                    queue.mQuit = false;
                return TRUE;
            }
            if (TakeFrom(queue.mInput, queue, message, filter, first, last, take))
                return TRUE;
        }
        // Input is translated one SDL event at a time, so that messages sent at once (activation,
        // size) reach the procedure in the order of the events around them.
        if (!displayThread || !TranslateOneSdlEvent())
            return FALSE;
    }
}

BOOL TranslateMessage(const MSG* message)
{
    if (!message)
        return FALSE;
    switch (message->message) {
    case WM_KEYDOWN: {
        WPARAM character = 0;
        switch (message->wParam) {
        case VK_ESCAPE: character = 0x1B; break;
        case VK_BACK: character = 0x08; break;
        case VK_RETURN: character = 0x0D; break;
        case VK_TAB: character = 0x09; break;
        default: break;
        }
        // GetKeyState is negative while the key is down, so this means Control is up. Being
        // posted, the WM_CHAR is retrieved ahead of input still waiting.
        if (character && GetKeyState(VK_CONTROL) >= 0)
            PostMessageW(message->hwnd, WM_CHAR, character, message->lParam);
        return TRUE;
    }
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
        return TRUE;
    default:
        return FALSE;
    }
}

LRESULT DispatchMessageW(const MSG* message)
{
    if (!message || !message->hwnd)
        return 0;
    WNDPROC proc = nullptr;
    {
        const TLockedWindow record(message->hwnd, EWindowCheck::Quiet);
        // A window owned by another thread is treated like a destroyed one: its procedure is not
        // called from here.
        if (!record.OwnedByCaller())
            return 0;
        proc = record->mProc;
    }
    return proc(message->hwnd, message->message, message->wParam, message->lParam);
}

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM, LPARAM)
{
    if (message == WM_CLOSE)
        DestroyWindow(window);
    return 0;
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const TQueuedMessage queued = MakeQueuedMessage(window, message, wParam, lParam);
    if (!window) {
        TMessageQueue& queue = CurrentQueue();
        std::lock_guard<std::mutex> lock(Tables().mLock);
        queue.mPosted.push_back(queued);
        return TRUE;
    }
    const TLockedWindow record(window, EWindowCheck::Exists);
    if (!record)
        return FALSE;
    TMessageQueue* queue = QueueOfThreadLocked(record->mThread);
    if (!queue) {
        // The owner thread has ended: its windows can take no more messages.
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    queue->mPosted.push_back(queued);
    return TRUE;
}

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    TLockedWindow record(window, EWindowCheck::Exists);
    if (!record)
        return 0;
    if (record.OwnedByCaller()) {
        const WNDPROC proc = record->mProc;
        // The procedure is copied first, because the record must not be read once the lock is
        // gone.
        record.Unlock();
        return proc(window, message, wParam, lParam);
    }
    TMessageQueue* queue = QueueOfThreadLocked(record->mThread);
    if (!queue)
        return 0;
    TSentMessage sent;
    sent.mWindow = window;
    sent.mMessage = message;
    sent.mWParam = wParam;
    sent.mLParam = lParam;
    // Queues the address of a local, which is valid because this call does not return before the
    // owner sets mDone.
    queue->mSent.push_back(&sent);
    // Waiting releases the table lock so the owner can fetch the request. The condition is needed
    // since notify_all wakes every waiting sender, not just the one served.
    Tables().mSentDone.wait(record.Lock(), [&] { return sent.mDone; });
    return sent.mResult;
}

void PostQuitMessage(int exitCode)
{
    TMessageQueue& queue = CurrentQueue();
    std::lock_guard<std::mutex> lock(Tables().mLock);
    // A flag, not a queued message: a second call before retrieval only replaces the exit code,
    // and messages posted later still come out first.
    queue.mQuit = true;
    queue.mQuitCode = exitCode;
}
