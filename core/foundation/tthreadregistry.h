// TThreadRegistry: gives every thread that touches the engine a small, stable index
// (threads are numbered 0, 1, 2... in the order they first touch it; the main thread is 0).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/win32/win32_types.h"

namespace LF50 {

class TThreadRegistry {
public:
    // The process's registry, created on first call and never destroyed. Thread-safe.
    static TThreadRegistry& Instance();

    // Adds the calling thread unless it is already known.
    void Register();
    // Index of the calling thread; a thread seen for the first time gets the next free index.
    int32_t CurrentThreadIndex();
    // Makes the calling thread the main thread.
    void SetMainThread();
    int32_t GetMainThreadIndex() const { return mMainThreadIndex.load(std::memory_order_acquire); }
    bool IsMainThread() { return CurrentThreadIndex() == GetMainThreadIndex(); }

private:
    TThreadRegistry();
    int32_t IndexOf(DWORD threadId);

    // Lookups and additions both take the lock: the array may grow while other threads read
    // it. Each thread caches its own index, so the lock is taken once per thread.
    std::mutex mLock;
    std::vector<DWORD> mThreadIds;
    std::atomic<int32_t> mMainThreadIndex{0};
};

} // namespace LF50
