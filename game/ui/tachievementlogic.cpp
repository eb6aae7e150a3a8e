// The achievements' progress state machines and their records.
#include "game/ui/tachievementlogic.h"

#include <utility>

#include "game/base/tbuffer.h"
#include "game/ui/tachievements.h"

// Event masks drive two small state machines that decide when an achievement's count goes up.
// ApplyStateActions deals with starting, pausing, resetting and failing first, and only an event
// it lets through can count: at once in the plain logic, or after enough events close together in
// the timed one. The timed logic keeps its own running time, adding the timer's pending reading to
// mElapsed and dropping that reading wherever time must not count.
void TAchievementLogic::Serialize(TBuffer& buffer)
{
    buffer.WriteBool(mActive);
    buffer.WriteBool(mPaused);
}

bool TAchievementLogic::Deserialize(TBuffer& buffer)
{
    const bool active = buffer.ReadBool();
    const bool paused = buffer.ReadBool();
    if (buffer.HasError())
        return false;
    mActive = active;
    mPaused = paused;
    return true;
}

bool TAchievementLogic::ApplyStateActions(uint32_t mask)
{
    if (!mActive) {
        if ((mask & kGameEventActionStart) == 0)
            return false;
        Start();
    }
    // Unpause is tested before the paused check, or a paused logic could never resume. It also
    // ends the event, so Unpause together with Finish counts nothing.
    if ((mask & kGameEventActionUnpause) != 0) {
        SetPaused(false);
        return false;
    }
    if (mPaused)
        return false;
    if ((mask & kGameEventActionPause) != 0) {
        SetPaused(true);
        return false;
    }
    if ((mask & kGameEventActionReset) != 0) {
        mOwner->Reset();
        Stop();
        return false;
    }
    if ((mask & kGameEventActionFail) != 0) {
        Stop();
        return false;
    }
    return true;
}

void TAchievementLogic::OnEvent(uint32_t mask)
{
    mask &= 0xFFu;
    if (ApplyStateActions(mask) && (mask & kGameEventActionFinish) != 0)
        mOwner->Increment();
}

void TAchievementLogic::Start()
{
    mActive = true;
    mPaused = false;
}

void TAchievementLogic::Stop()
{
    mActive = false;
}

void TAchievementLogic::SetPaused(bool paused)
{
    mPaused = paused;
}

TTimedAchievementLogic::TTimedAchievementLogic(TAchievement* owner, float maxTime, int32_t maxEventsCount)
    : TAchievementLogic(owner), mMaxTime(maxTime), mMaxEventsCount(maxEventsCount)
{
}

void TTimedAchievementLogic::Serialize(TBuffer& buffer)
{
    if (mActive && !mPaused)
        mElapsed += mTimer.GetElapsed();
    TAchievementLogic::Serialize(buffer);
    buffer.WriteFloat(mElapsed);
    buffer.WriteInt(static_cast<int32_t>(mTimes.size()));
    for (float time : mTimes)
        buffer.WriteFloat(time);
}

bool TTimedAchievementLogic::Deserialize(TBuffer& buffer)
{
    const bool active = buffer.ReadBool();
    const bool paused = buffer.ReadBool();
    const float elapsed = buffer.ReadFloat();
    const int32_t count = buffer.ReadInt();
    // Each time takes four bytes, so 10 bytes left allow at most 2 times, and a damaged count
    // cannot drive the loop.
    if (buffer.HasError() || count < 0 || count > buffer.GetBytesLeft() / 4) {
        buffer.MarkError();
        return false;
    }
    std::deque<float> times;
    for (int32_t i = 0; i < count; ++i)
        times.push_back(buffer.ReadFloat());
    if (buffer.HasError())
        return false;
    mActive = active;
    mPaused = paused;
    mElapsed = elapsed;
    mTimes = std::move(times);
    mTimer.GetElapsed();
    return true;
}

void TTimedAchievementLogic::OnEvent(uint32_t mask)
{
    mask &= 0xFFu;
    if (!ApplyStateActions(mask))
        return;
    if ((mask & kGameEventActionStart) != 0 && (mask & kGameEventActionFinish) == 0)
        mTimes.clear();
    mElapsed += mTimer.GetElapsed();
    // A step of fewer than one event can never be reached: no time is kept for it.
    if (mMaxEventsCount < 1)
        return;
    mTimes.push_back(mElapsed);
    if (mTimes.size() != static_cast<size_t>(mMaxEventsCount))
        return;
    // With 3 events in 5 seconds, times 0, 3 and 6 span 6, so 0 is dropped; a next event at 7
    // leaves 3, 6 and 7, which span 4 and count.
    if (mMaxTime >= mTimes.back() - mTimes.front()) {
        // Emptied before the step: the owner's callbacks may delete this logic.
        mTimes.clear();
        mOwner->Increment();
    } else {
        mTimes.pop_front();
    }
}

void TTimedAchievementLogic::Start()
{
    TAchievementLogic::Start();
    mElapsed = 0.0f;
    mTimer.GetElapsed();
    mTimes.clear();
}

void TTimedAchievementLogic::Stop()
{
    TAchievementLogic::Stop();
    mElapsed = 0.0f;
    mTimer.GetElapsed();
    mTimes.clear();
}

void TTimedAchievementLogic::SetPaused(bool paused)
{
    if (paused == mPaused)
        return;
    // The timer is read on either change: on a pause the reading is kept, on an unpause it is the
    // paused time and is dropped.
    const float reading = mTimer.GetElapsed();
    if (mActive && paused)
        mElapsed += reading;
    mPaused = paused;
}
