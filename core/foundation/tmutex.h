// TMutex: the engine's recursive lock with its owner's thread index; TMutexLock, its scoped
// holder; TMutexFullRelease, which lets go of every level a thread holds and takes them back.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

namespace LF50 {

class TMutex {
public:
    TMutex() = default;
    virtual ~TMutex() = default;
    TMutex(const TMutex&) = delete;
    TMutex& operator=(const TMutex&) = delete;

    // Blocks until the calling thread holds the lock; the holder may lock again, and each
    // Lock needs one Unlock.
    void Lock();
    // Gives up one level of the calling thread's hold. Unlocking a lock the caller does not
    // hold is ignored.
    void Unlock();

    // Levels the calling thread holds (0 when it holds none).
    int32_t HeldByCaller() const;
    // Current nesting count (0 = free). For diagnostics and tests; racy by nature.
    int32_t LockCount() const { return mLockCount.load(std::memory_order_acquire); }
    // Threads blocked in Lock, waiting for another's hold to end. For diagnostics and tests;
    // racy by nature.
    int32_t WaiterCount() const { return mWaiters.load(std::memory_order_acquire); }
    // Registry index of the thread that last took the lock from free; -1 before the first lock.
    int32_t OwnerThreadIndex() const { return mOwnerThreadIndex.load(std::memory_order_acquire); }

    // Releases every level the calling thread holds and answers how many there were (0 when
    // the caller holds none, in which case nothing happens).
    int32_t ReleaseAll();
    // Takes the lock again the given number of times (after ReleaseAll).
    void Reacquire(int32_t levels);

private:
    bool CallerOwns() const;

    std::mutex mMutex;
    std::atomic<std::thread::id> mOwner{};
    std::atomic<int32_t> mLockCount{0};
    std::atomic<int32_t> mOwnerThreadIndex{-1};
    std::atomic<int32_t> mWaiters{0};
};

// Holds a TMutex for its scope.
class TMutexLock {
public:
    explicit TMutexLock(TMutex& mutex) : mMutex(&mutex), mLocked(true) { mMutex->Lock(); }
    explicit TMutexLock(TMutex* mutex) : mMutex(mutex), mLocked(mutex != nullptr)
    {
        if (mLocked)
            mMutex->Lock();
    }
    ~TMutexLock() { Unlock(); }
    TMutexLock(const TMutexLock&) = delete;
    TMutexLock& operator=(const TMutexLock&) = delete;

    // Lets go early; the destructor then does nothing.
    void Unlock()
    {
        if (mLocked) {
            mMutex->Unlock();
            mLocked = false;
        }
    }

private:
    TMutex* mMutex;
    bool mLocked;
};

// Lets go of every level of a lock the calling thread holds for its scope, and takes them all
// back at its end; used by waits that must not keep other threads out of the lock.
class TMutexFullRelease {
public:
    explicit TMutexFullRelease(TMutex& mutex) : mMutex(mutex), mLevels(mutex.ReleaseAll()) {}
    ~TMutexFullRelease() { mMutex.Reacquire(mLevels); }
    TMutexFullRelease(const TMutexFullRelease&) = delete;
    TMutexFullRelease& operator=(const TMutexFullRelease&) = delete;

    int32_t Levels() const { return mLevels; }

private:
    TMutex& mMutex;
    int32_t mLevels;
};

} // namespace LF50
