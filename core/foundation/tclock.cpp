// The pausable clock.
#include "core/foundation/tclock.h"

#include "core/foundation/telapsedtime.h"

namespace LF50 {

LF50_DEFINE_CLASS_ID(TClock)
LF50_DEFINE_ROOT_CLASS(TClock)

std::shared_ptr<TClock> TClock::Create()
{
    // The constructor is protected: make_shared cannot reach it.
    return std::shared_ptr<TClock>(new TClock());
}

void TClock::SetTime(int32_t ms)
{
    mBase = GetElapsedTime();
    mStartValue = ms;
    mFrozenTime = ms;
    mPausedTotal = 0;
}

int32_t TClock::GetTime() const
{
    if (mPaused)
        return mFrozenTime;
    // Unsigned arithmetic: the time base wraps like the 32-bit timer.
    const uint32_t since = static_cast<uint32_t>(GetElapsedTime()) - static_cast<uint32_t>(mBase);
    return static_cast<int32_t>(static_cast<uint32_t>(mStartValue) + since - static_cast<uint32_t>(mPausedTotal));
}

bool TClock::Pause()
{
    if (mPaused)
        return true;
    mFrozenTime = GetTime();
    mPaused = true;
    return false;
}

void TClock::Resume()
{
    if (!mPaused)
        return;
    mPaused = false;
    if (mStarted) {
        // The length of the pause, read with the running formula.
        mPausedTotal = static_cast<int32_t>(static_cast<uint32_t>(mPausedTotal) +
                                            static_cast<uint32_t>(GetTime()) - static_cast<uint32_t>(mFrozenTime));
    } else {
        mStarted = true;
        SetTime(0);
    }
}

void TClock::Reset()
{
    SetTime(0);
    mPaused = true;
}

} // namespace LF50
