// TCvSemaphore: a counting semaphore (initial count 0, at most 0x7FFFFFFF), the loader
// queue's wake-up signal.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace LF50 {

class TCvSemaphore {
public:
    static constexpr int32_t kMaxCount = 0x7FFFFFFF;

    TCvSemaphore() = default;
    virtual ~TCvSemaphore() = default;
    TCvSemaphore(const TCvSemaphore&) = delete;
    TCvSemaphore& operator=(const TCvSemaphore&) = delete;

    // Blocks until the count is positive, then takes one.
    void Wait();
    // Takes one when the count is positive and answers true; never blocks.
    bool TryWait();
    // Adds one (a post at the maximum count is dropped, as the system semaphore refuses it).
    void Post();
    int32_t Count() const;
    // Threads blocked in Wait.
    int32_t Waiters() const;

private:
    mutable std::mutex mLock;
    std::condition_variable mSignal;
    int32_t mCount = 0;
    int32_t mWaiters = 0;
};

} // namespace LF50
