// TThread over std::thread; the thread sets its own priority before it runs its body.
#include "core/foundation/tthread.h"

#include <system_error>

#include "core/foundation/tthreadregistry.h"
#include "platform/win32/win32_thread.h"

namespace LF50 {

TThread::TThread() : mState(std::make_unique<TThreadState>())
{
    mState->owner = this;
}

TThread::~TThread()
{
    Join();
}

void TThread::Start(int priority)
{
    if (mState->handle.joinable())
        return;
    try {
        mState->handle = std::thread(&TThread::ThreadProc, mState.get(), priority);
    } catch (const std::system_error&) {
        // The thread never runs; a later Join does nothing.
    }
}

void TThread::RequestStop()
{
    mState->stop.store(true, std::memory_order_release);
}

void TThread::Join()
{
    mState->stop.store(true, std::memory_order_release);
    if (!mState->handle.joinable())
        return;
    if (mState->handle.get_id() == std::this_thread::get_id())
        mState->handle.detach(); // a thread cannot wait for itself; it ends when Run returns
    else
        mState->handle.join();
}

void TThread::ThreadProc(TThreadState* state, int priority)
{
    if (priority != 0)
        SetCurrentThreadPriority(priority == -1 ? THREAD_PRIORITY_BELOW_NORMAL
                                 : priority == 1 ? THREAD_PRIORITY_ABOVE_NORMAL
                                                 : THREAD_PRIORITY_LOWEST);
    TThreadRegistry::Instance().Register();
    state->owner->Run(*state);
}

} // namespace LF50
