// TSoundThread: runs the sound manager's pass every 30 ms until it is stopped, and at once when
// woken (a frame started a sound, the loader opened one that a voice waits for).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "core/foundation/tthread.h"

namespace LF50 {

class TSoundManager;

// What cuts the sound thread's sleep short. Shared, so that the end of a sound's load on the
// loader thread may wake it without reaching the thread or its manager, which may be gone.
class TSoundWake {
public:
    // The thread's next pass runs now. Any thread.
    void Wake();

private:
    friend class TSoundThread;
    std::mutex mLock;
    std::condition_variable mSignal;
    bool mWoken = false; // under mLock
};

class TSoundThread : public TThread {
public:
    static constexpr int kPeriodMs = 30;

    explicit TSoundThread(TSoundManager& manager) : mManager(manager) { }
    ~TSoundThread() override;

    // Also cuts the current sleep short.
    void RequestStop() override;
    // Cuts the current sleep short: the next pass runs now.
    void Wake() { mWake->Wake(); }
    const std::shared_ptr<TSoundWake>& GetWake() const { return mWake; }
    // The sleep between passes that nothing cuts short (tests take a long one to see what wakes
    // the thread); the sleep under way ends now.
    void SetPeriod(std::chrono::milliseconds period);

    // Passes run so far and the thread's processor time spent in them.
    uint64_t GetPasses() const { return mPasses.load(); }
    uint64_t GetPassNanoseconds() const { return mPassNanoseconds.load(); }

protected:
    void Run(TThreadState& state) override;

private:
    TSoundManager& mManager;
    const std::shared_ptr<TSoundWake> mWake = std::make_shared<TSoundWake>();
    std::atomic<int64_t> mPeriodMs{kPeriodMs};
    std::atomic<uint64_t> mPasses{0};
    std::atomic<uint64_t> mPassNanoseconds{0};
};

} // namespace LF50
