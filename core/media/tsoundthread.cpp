// The sound thread's loop.
#include "core/media/tsoundthread.h"

#include <chrono>

#include "core/media/tsoundmanager.h"

namespace LF50 {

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

void TSoundThread::Run(TThreadState& /*state*/)
{
    while (!IsStopRequested()) {
        {
            std::unique_lock<std::mutex> hold(mSleepLock);
            if (mWake.wait_for(hold, std::chrono::milliseconds(kPeriodMs), [this] { return IsStopRequested(); }))
                return;
        }
        mManager.RunPass();
    }
}

} // namespace LF50
