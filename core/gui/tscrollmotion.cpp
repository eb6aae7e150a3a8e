// The scrollers' drag and glide.
#include "core/gui/tscrollmotion.h"

#include <algorithm>

namespace LF50 {

// Turns pointer travel and elapsed time into a scroll position, where 0 is the start of the range
// and 1 its end. Press and Move set the target, and Step brings the position after it, so the
// caller must keep stepping after a release for the glide to finish.
void TScrollMotion::Reset()
{
    mPosition = 0.0f;
    mTarget = 0.0f;
    mDragState = kIdle;
}

float TScrollMotion::Elapsed(uint32_t now)
{
    // Unsigned subtraction survives the wrap of the counter: from 4294967286 to 10 is 20 ms.
    const uint32_t ms = now - mLastStepTime;
    mLastStepTime = now;
    return std::min(static_cast<float>(ms) / 1000.0f, 1.0f);
}

bool TScrollMotion::Step(float seconds)
{
    if (!mScrollable || mPosition == mTarget)
        return false;
    // A 10 ms step gives k = 0.05, so a target of 1.2 relaxes to 1.19. From 200 ms on k is 1 and
    // the position lands on the target at once.
    const float k = std::clamp(seconds * kRate, 0.0f, 1.0f);
    if (mTarget < 0.0f)
        mTarget *= 1.0f - k;
    else if (mTarget > 1.0f)
        mTarget = (1.0f - k) * mTarget + k;
    mPosition = std::clamp((1.0f - k) * mPosition + k * mTarget, kLowest, kHighest);
    return true;
}

void TScrollMotion::Press(const TPoint& point)
{
    if (!mScrollable)
        return;
    mPressPoint = point;
    mLastPoint = point;
    // A press stops a running glide where it is.
    mTarget = mPosition;
    mDragState = kPressed;
}

void TScrollMotion::Move(const TPoint& point, bool horizontal, float range)
{
    if (!mScrollable)
        return;
    if (mDragState == kPressed)
        mDragState = kDragging;
    if (mDragState == kDragging && range > 0.0f) {
        const int32_t travel = horizontal ? point.x - mLastPoint.x : point.y - mLastPoint.y;
        // The sign makes the content follow the pointer: 50 pixels forward over a range of 200
        // lowers the target by 0.25.
        mTarget = std::clamp(mTarget - static_cast<float>(travel) / range, kLowest, kHighest);
    }
    mLastPoint = point;
}

void TScrollMotion::Release(const TPoint& point)
{
    mDragState = kIdle;
    mLastPoint = point;
}

} // namespace LF50
