// TThreadRegistry: thread numbering by first contact.
#include "core/foundation/tthreadregistry.h"

#include <algorithm>

#include "platform/win32/win32_thread.h"

namespace LF50 {

namespace {
// Indices never change once given, so each thread keeps its own after the first lookup.
thread_local int32_t tCachedIndex = -1;
} // namespace

TThreadRegistry& TThreadRegistry::Instance()
{
    static TThreadRegistry* registry = new TThreadRegistry();
    return *registry;
}

TThreadRegistry::TThreadRegistry()
{
    mThreadIds.reserve(5);
}

int32_t TThreadRegistry::IndexOf(DWORD threadId)
{
    std::lock_guard<std::mutex> guard(mLock);
    auto it = std::find(mThreadIds.begin(), mThreadIds.end(), threadId);
    if (it != mThreadIds.end())
        return static_cast<int32_t>(it - mThreadIds.begin());
    mThreadIds.push_back(threadId);
    return static_cast<int32_t>(mThreadIds.size() - 1);
}

void TThreadRegistry::Register()
{
    CurrentThreadIndex();
}

int32_t TThreadRegistry::CurrentThreadIndex()
{
    if (tCachedIndex < 0)
        tCachedIndex = IndexOf(GetCurrentThreadId());
    return tCachedIndex;
}

void TThreadRegistry::SetMainThread()
{
    mMainThreadIndex.exchange(CurrentThreadIndex(), std::memory_order_acq_rel);
}

} // namespace LF50
