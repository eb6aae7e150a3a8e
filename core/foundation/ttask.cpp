// Scheduling of animation tasks.
#include "core/foundation/ttask.h"

#include <utility>

#include "core/foundation/tclock.h"
#include "core/foundation/telapsedtime.h"

namespace LF50 {

namespace {

// a - b on the wrapping 32-bit time base.
int32_t Diff(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

int32_t Add(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// A due time that falls on the unscheduled mark (-1, reached when the time base wraps or a clock
// reads below zero) is taken a millisecond later, so the task is not left unscheduled for good.
int32_t DueAt(int32_t time)
{
    return time == -1 ? 0 : time;
}

// A stalled frame replays no more than this much of a task's schedule.
constexpr int32_t kMaxCatchUpMs = 1000;

} // namespace

TAnimTask::TAnimTask(std::shared_ptr<TClock> clock) : mClock(std::move(clock))
{
    mNextTime = DueAt(GetNow());
}

TAnimTask::~TAnimTask() = default;

int32_t TAnimTask::GetNow() const
{
    return mClock ? mClock->GetTime() : GetElapsedTime();
}

int32_t TAnimTask::GetLateness() const
{
    if (mNextTime == kUnscheduled)
        return -1;
    return Diff(GetNow(), mNextTime);
}

bool TAnimTask::IsReady(int phase)
{
    if (phase == 1)
        return mDrawPass;
    if (mNextTime == kUnscheduled)
        return false;
    return Diff(GetNow(), mNextTime) >= 0;
}

bool TAnimTask::DoTask()
{
    const int32_t now = GetNow();
    if (Diff(now, mNextTime) > kMaxCatchUpMs)
        mNextTime = DueAt(GetNow());
    bool keep = true;
    for (;;) {
        const int32_t previous = mNextTime;
        mNextTime = DueAt(Add(mRescheduleFromNow ? now : mNextTime, mPeriod));
        keep = Animate();
        // Compared on the wrapping time base: a schedule that crosses zero while the clock still
        // reads below it is ahead of the clock, not billions of steps behind.
        if (!keep || !mCatchUp || mNextTime == kUnscheduled || Diff(mNextTime, now) >= 0)
            break;
        // A period that does not move the schedule forward would catch up for ever.
        if (Diff(mNextTime, previous) <= 0)
            break;
    }
    return keep;
}

void TAnimTask::SetPeriod(int32_t ms)
{
    mPeriod = ms;
    mRescheduleFromNow = true;
    mNextTime = DueAt(Add(GetNow(), ms));
}

void TAnimTask::Unschedule()
{
    mNextTime = kUnscheduled;
    mDrawPass = false;
}

void TAnimTask::SetClock(std::shared_ptr<TClock> clock)
{
    const bool scheduled = mNextTime != kUnscheduled;
    const int32_t delay = scheduled ? Diff(mNextTime, GetNow()) : 0;
    mClock = std::move(clock);
    if (scheduled)
        mNextTime = DueAt(Add(GetNow(), delay));
}

} // namespace LF50
