// Progress of 3D animation instances by play mode.
#include "core/model/t3danimationinstance.h"

#include <algorithm>
#include <cmath>

#include "core/foundation/tassetmanager.h"

namespace LF50 {

T3dAnimationInstance::T3dAnimationInstance(std::shared_ptr<TAnimation> animation, float startTime, float weight,
                                           std::shared_ptr<TClock> clock)
    : TAnimationInstance(std::move(animation), std::move(clock)), mWeight(weight)
{
    SetTime(startTime);
}

std::shared_ptr<T3dAnimationInstance> T3dAnimationInstance::Create(const TString& name, float startTime, float weight,
                                                                   std::shared_ptr<TClock> clock)
{
    std::shared_ptr<TAnimation> animation;
    if (TAssetManager* assets = GetAssetManager()) {
        std::shared_ptr<TAsset> asset = assets->LoadAsset(name, false, false);
        animation = SharedCast<TAnimation>(asset.get());
    }
    return std::make_shared<T3dAnimationInstance>(std::move(animation), startTime, weight, std::move(clock));
}

float T3dAnimationInstance::GetProgress()
{
    const float t = GetTime();
    const float d = GetAnimation() != nullptr ? GetAnimation()->GetLength() : 0.0f;
    if (!(d > 0.0f))
        return 0.0f;
    if (t >= 0.0f && t <= d)
        return t;
    switch (mPlayMode) {
    case kPlayLoop:
        return t >= 0.0f ? std::fmod(t, d) : t + std::ceil(-t / d) * d;
    case kPlayBackAndForth: {
        const float e = std::fabs(t);
        const float r = std::fmod(e, d);
        // The parity of the whole passes, without an integer that could overflow.
        const bool odd = std::fmod(std::trunc(e / d), 2.0f) != 0.0f;
        return odd ? d - r : r;
    }
    default:
        return ClockProgress();
    }
}

} // namespace LF50
