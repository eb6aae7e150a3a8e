// The animation bases: class identities, proxy resolution and the clock arithmetic of
// instances.
#include "core/render/tanimation.h"

#include <algorithm>

#include "core/foundation/tassetmakers.h"
#include "core/foundation/tclock.h"
#include "core/foundation/telapsedtime.h"

namespace LF50 {

// Resolves an animation that lives inside a container, and turns clock readings into seconds
// played. The proxy searches its container once and records the outcome as its own load state,
// which later calls read instead of searching again. An instance keeps no running counter: the
// time played is the clock's reading minus a stored start, so setting the time, resuming and
// detaching all work by moving that start. These differences are taken in uint32_t, where wrapping
// past the 32-bit limit is defined.
LF50_DEFINE_CLASS_ID(TAnimation)
LF50_DEFINE_DERIVED_CLASS(TAnimation, TAsset)
LF50_DEFINE_CLASS_ID(TProxyAnimation)
LF50_DEFINE_DERIVED_CLASS(TProxyAnimation, TAnimation)

bool TAnimation::Process()
{
    return true;
}

std::shared_ptr<TAnimation> TAnimation::GetTarget()
{
    return nullptr;
}

TProxyAnimation::TProxyAnimation(const TString& name, std::shared_ptr<TAsset> container)
    : TAnimation(name), mContainer(std::move(container))
{
}

std::shared_ptr<TProxyAnimation> TProxyAnimation::Create(const TString& name, std::shared_ptr<TAsset> container)
{
    return std::shared_ptr<TProxyAnimation>(new TProxyAnimation(name, std::move(container)));
}

std::shared_ptr<TAnimation> TProxyAnimation::GetTarget()
{
    if (GetLoadState() == kAssetFailed)
        return nullptr;
    if (GetLoadState() == kAssetLoaded)
        return mTarget;
    if (mContainer == nullptr) {
        SetLoadState(kAssetFailed);
        return nullptr;
    }
    if (mContainer->GetLoadState() == kAssetNotLoaded)
        mContainer->QueueLoad(true);
    // The state is read again because QueueLoad may have changed it. Anything but loaded, a load
    // still under way included, settles the proxy as failed.
    if (mContainer->GetLoadState() != kAssetLoaded) {
        SetLoadState(kAssetFailed);
        return nullptr;
    }
    const std::string_view name = GetName().View();
    const size_t open = name.find('<');
    // For "hero<run>" open is 4 and close is 8, so the object is the 3 characters "run". Without a
    // '>' the rest of the name is taken.
    const size_t close = name.find('>', open == std::string_view::npos ? 0 : open);
    if (TContainerObjectFinder finder = GetContainerObjectFinder(); finder && open != std::string_view::npos) {
        const std::string_view object =
            name.substr(open + 1, close == std::string_view::npos ? std::string_view::npos : close - open - 1);
        std::shared_ptr<TAsset> found = finder(mContainer, TString(object.data(), object.size()));
        mTarget = SharedCast<TAnimation>(found.get());
    }
    // A null target here covers a missing finder, a name without '<' and an object that was not
    // found.
    SetLoadState(mTarget != nullptr ? kAssetLoaded : kAssetFailed);
    return mTarget;
}

float TProxyAnimation::GetLength()
{
    std::shared_ptr<TAnimation> target = GetTarget();
    return target != nullptr ? target->GetLength() : 0.0f;
}

TAnimationInstance::TAnimationInstance(std::shared_ptr<TAnimation> animation, std::shared_ptr<TClock> clock)
    : mAnimation(std::move(animation)), mClock(std::move(clock))
{
    mStartTime = ClockTime();
}

int32_t TAnimationInstance::ClockTime() const
{
    return mClock != nullptr ? mClock->GetTime() : GetElapsedTime();
}

int32_t TAnimationInstance::ElapsedMs() const
{
    const int32_t now = mPaused ? mPauseTime : ClockTime();
    // A start of 2147483647 and a reading of -2147483648 give 1 ms, where a signed subtraction
    // would overflow.
    return static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(mStartTime));
}

void TAnimationInstance::Update()
{
    const int32_t now = ClockTime();
    if (now < mStartTime)
        mStartTime = now;
}

float TAnimationInstance::GetProgress()
{
    const float seconds = GetTime();
    if (seconds <= 0.0f || mAnimation == nullptr)
        return 0.0f;
    return std::min(seconds, mAnimation->GetLength());
}

float TAnimationInstance::ClockProgress()
{
    const int32_t now = ClockTime();
    if (now < mStartTime || mAnimation == nullptr)
        return 0.0f;
    const float seconds = static_cast<float>(static_cast<uint32_t>(now) - static_cast<uint32_t>(mStartTime)) / 1000.0f;
    return std::clamp(seconds, 0.0f, mAnimation->GetLength());
}

void TAnimationInstance::SetAnimation(const std::shared_ptr<TAnimation>& animation)
{
    mAnimation = animation;
}

void TAnimationInstance::SetClock(std::shared_ptr<TClock> clock)
{
    // The start and pause times stay as read on the old clock; SetTime sets the position against
    // the new one.
    mClock = std::move(clock);
}

void TAnimationInstance::Pause(bool pause)
{
    if (pause && !mPaused) {
        mPauseTime = ClockTime();
        mPaused = true;
    } else if (!pause && mPaused) {
        // Moves the start on by the paused span: started at 1000, paused at 3000 and resumed at
        // 5000, it becomes 3000, so 2000 ms are played, as at the pause.
        mStartTime = static_cast<int32_t>(static_cast<uint32_t>(mStartTime) + static_cast<uint32_t>(ClockTime()) -
                                          static_cast<uint32_t>(mPauseTime));
        mPaused = false;
        mPauseTime = 0;
    }
}

float TAnimationInstance::GetTime()
{
    return static_cast<float>(ElapsedMs()) / 1000.0f;
}

void TAnimationInstance::SetTime(float seconds)
{
    // Not-a-number and negative times count as 0; the milliseconds stay within 32 bits.
    const auto ms = static_cast<int32_t>((seconds > 0.0f ? std::min(seconds, 2.0e6f) : 0.0f) * 1000.0f);
    const int32_t now = ClockTime();
    mStartTime = static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(ms));
    // While paused, ElapsedMs counts to the pause time, so that must move along with the start.
    if (mPaused)
        mPauseTime = now;
}

void TAnimationInstance::Detach()
{
    // Must be read before the pause is cleared, since a paused instance counts to mPauseTime and
    // not to the clock.
    const int32_t reached = ElapsedMs();
    mStartTime = static_cast<int32_t>(static_cast<uint32_t>(ClockTime()) - static_cast<uint32_t>(reached));
    mPaused = false;
    mPauseTime = 0;
    mAnimation.reset();
}

} // namespace LF50
