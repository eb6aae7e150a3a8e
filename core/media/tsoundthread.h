// TSoundThread: runs the sound manager's pass every 30 ms until it is stopped.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "core/foundation/tthread.h"

namespace LF50 {

class TSoundManager;

class TSoundThread : public TThread {
public:
    static constexpr int kPeriodMs = 30;
    // While a voice waits for its sound to load, the passes come this often.
    static constexpr int kWaitingPeriodMs = 2;

    explicit TSoundThread(TSoundManager& manager) : mManager(manager) { }
    ~TSoundThread() override;

    // Also cuts the current sleep short.
    void RequestStop() override;
    // Cuts the current sleep short: the next pass runs now.
    void Wake();

    // Passes run so far and the thread's processor time spent in them.
    uint64_t GetPasses() const { return mPasses.load(); }
    uint64_t GetPassNanoseconds() const { return mPassNanoseconds.load(); }

protected:
    void Run(TThreadState& state) override;

private:
    TSoundManager& mManager;
    std::mutex mSleepLock;
    std::condition_variable mWake;
    bool mWoken = false; // under mSleepLock
    std::atomic<uint64_t> mPasses{0};
    std::atomic<uint64_t> mPassNanoseconds{0};
};

} // namespace LF50
