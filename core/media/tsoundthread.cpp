// The sound thread's loop.
#include "core/media/tsoundthread.h"

#include <chrono>
#include <ctime>

#include "core/media/tsoundmanager.h"

namespace LF50 {

namespace {

uint64_t ThreadCpuNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

} // namespace

TSoundThread::~TSoundThread()
{
    RequestStop();
    Join();
}

void TSoundThread::RequestStop()
{
    {
        std::lock_guard<std::mutex> hold(mSleepLock);
        TThread::RequestStop();
    }
    mWake.notify_all();
}

void TSoundThread::Wake()
{
    {
        std::lock_guard<std::mutex> hold(mSleepLock);
        mWoken = true;
    }
    mWake.notify_all();
}

void TSoundThread::Run(TThreadState& /*state*/)
{
    bool waiting = false;
    while (!IsStopRequested()) {
        {
            std::unique_lock<std::mutex> hold(mSleepLock);
            mWake.wait_for(hold, std::chrono::milliseconds(waiting ? kWaitingPeriodMs : kPeriodMs),
                           [this] { return IsStopRequested() || mWoken; });
            if (IsStopRequested())
                return;
            mWoken = false;
        }
        const uint64_t start = ThreadCpuNanoseconds();
        waiting = mManager.RunPass();
        mPassNanoseconds.fetch_add(ThreadCpuNanoseconds() - start);
        mPasses.fetch_add(1);
    }
}

} // namespace LF50
