// The sound thread's loop.
#include "core/media/tsoundthread.h"

#include <ctime>

#include "core/media/tsoundmanager.h"

namespace LF50 {

namespace {

// Runs the manager's passes on a thread of their own, sleeping between them until the period ends,
// a wake arrives or a stop is requested. The wake flag and the stop request are both set under the
// wake's lock, which the loop holds while testing them, so neither slips in between the test and
// the sleep.
uint64_t ThreadCpuNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

} // namespace

void TSoundWake::Wake()
{
    {
        std::lock_guard<std::mutex> hold(mLock);
        mWoken = true;
    }
    mSignal.notify_all();
}

TSoundThread::~TSoundThread()
{
    RequestStop();
    Join();
}

void TSoundThread::RequestStop()
{
    {
        std::lock_guard<std::mutex> hold(mWake->mLock);
        TThread::RequestStop();
    }
    mWake->mSignal.notify_all();
}

void TSoundThread::SetPeriod(std::chrono::milliseconds period)
{
    mPeriodMs.store(period.count());
    Wake();
}

void TSoundThread::Run(TThreadState& /*state*/)
{
    TSoundWake& wake = *mWake;
    while (!IsStopRequested()) {
        {
            std::unique_lock<std::mutex> hold(wake.mLock);
            wake.mSignal.wait_for(hold, std::chrono::milliseconds(mPeriodMs.load()),
                                  [this, &wake] { return IsStopRequested() || wake.mWoken; });
            if (IsStopRequested())
                return;
            // Cleared before the pass, so a wake during the pass brings on another one; several
            // wakes before it merge into one.
            wake.mWoken = false;
        }
        const uint64_t start = ThreadCpuNanoseconds();
        mManager.RunPass();
        mPassNanoseconds.fetch_add(ThreadCpuNanoseconds() - start);
        mPasses.fetch_add(1);
    }
}

} // namespace LF50
