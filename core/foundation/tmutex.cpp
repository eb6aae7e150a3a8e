// TMutex: a plain mutex plus owner and count, so that a thread can give up all of its levels
// at once and take them back later (which std::recursive_mutex cannot do).
#include "core/foundation/tmutex.h"

#include "core/foundation/tthreadregistry.h"

namespace LF50 {

bool TMutex::CallerOwns() const
{
    return mOwner.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

void TMutex::Lock()
{
    if (CallerOwns()) {
        mLockCount.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    if (!mMutex.try_lock()) {
        mWaiters.fetch_add(1, std::memory_order_acq_rel);
        mMutex.lock();
        mWaiters.fetch_sub(1, std::memory_order_acq_rel);
    }
    mOwner.store(std::this_thread::get_id(), std::memory_order_relaxed);
    mOwnerThreadIndex.store(TThreadRegistry::Instance().CurrentThreadIndex(), std::memory_order_release);
    mLockCount.store(1, std::memory_order_release);
}

void TMutex::Unlock()
{
    if (!CallerOwns())
        return;
    if (mLockCount.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        mOwner.store(std::thread::id(), std::memory_order_relaxed);
        mMutex.unlock();
    }
}

int32_t TMutex::HeldByCaller() const
{
    return CallerOwns() ? mLockCount.load(std::memory_order_relaxed) : 0;
}

int32_t TMutex::ReleaseAll()
{
    if (!CallerOwns())
        return 0;
    const int32_t levels = mLockCount.exchange(0, std::memory_order_acq_rel);
    mOwner.store(std::thread::id(), std::memory_order_relaxed);
    mMutex.unlock();
    return levels;
}

void TMutex::Reacquire(int32_t levels)
{
    if (levels <= 0)
        return;
    Lock();
    mLockCount.fetch_add(levels - 1, std::memory_order_relaxed);
}

} // namespace LF50
