// TCvSemaphore over a mutex and a condition variable.
#include "core/foundation/tcvsemaphore.h"

namespace LF50 {

// Keeps the count and the number of waiting threads under one mutex; Post raises the count and
// wakes one waiter, Wait and TryWait lower it.
void TCvSemaphore::Wait()
{
    std::unique_lock<std::mutex> lock(mLock);
    ++mWaiters;
    // The condition is tested again after each wake-up, because TryWait may have taken the count
    // first.
    mSignal.wait(lock, [this] { return mCount > 0; });
    --mWaiters;
    --mCount;
}

bool TCvSemaphore::TryWait()
{
    std::lock_guard<std::mutex> lock(mLock);
    if (mCount <= 0)
        return false;
    --mCount;
    return true;
}

void TCvSemaphore::Post()
{
    {
        std::lock_guard<std::mutex> lock(mLock);
        if (mCount == kMaxCount)
            return;
        ++mCount;
    }
    mSignal.notify_one();
}

int32_t TCvSemaphore::Count() const
{
    std::lock_guard<std::mutex> lock(mLock);
    return mCount;
}

int32_t TCvSemaphore::Waiters() const
{
    std::lock_guard<std::mutex> lock(mLock);
    return mWaiters;
}

} // namespace LF50
