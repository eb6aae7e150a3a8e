// TSoundThread: runs the sound manager's pass every 30 ms until it is stopped.
#pragma once

#include <condition_variable>
#include <mutex>

#include "core/foundation/tthread.h"

namespace LF50 {

class TSoundManager;

class TSoundThread : public TThread {
public:
    static constexpr int kPeriodMs = 30;

    explicit TSoundThread(TSoundManager& manager) : mManager(manager) {}
    ~TSoundThread() override;

    // Also cuts the current sleep short.
    void RequestStop() override;

protected:
    void Run(TThreadState& state) override;

private:
    TSoundManager& mManager;
    std::mutex mSleepLock;
    std::condition_variable mWake;
};

} // namespace LF50
