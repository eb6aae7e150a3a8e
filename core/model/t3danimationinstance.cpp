// Progress of 3D animation instances by play mode.
#include "core/model/t3danimationinstance.h"

#include <algorithm>
#include <cmath>

#include "core/foundation/tassetmanager.h"
#include "core/model/tcontainerfile.h"
#include "core/render/tanimatedtexture.h"
#include "core/render/tkeyframedanimation.h"

namespace LF50 {

// The time is set in the body, once the base class has received its animation and clock.
T3dAnimationInstance::T3dAnimationInstance(std::shared_ptr<TAnimation> animation, float startTime, float weight,
                                           std::shared_ptr<TClock> clock)
    : TAnimationInstance(std::move(animation), std::move(clock)), mWeight(weight)
{
    SetTime(startTime);
}

// The lookup runs once, here. An instance is returned even when it finds nothing, and its progress
// is then 0.
std::shared_ptr<T3dAnimationInstance> T3dAnimationInstance::Create(const TString& reference, float startTime,
                                                                   float weight, std::shared_ptr<TClock> clock)
{
    return std::make_shared<T3dAnimationInstance>(FindAnimationByReference(reference), startTime, weight,
                                                  std::move(clock));
}

// The reference is split at its last brackets: "a/hero.dae<run>rest" gives the file "a/hero.dae",
// the name "run" and the rest "rest".
std::shared_ptr<TAnimation> FindAnimationByReference(const TString& reference)
{
    const int32_t open = reference.FindChar('<', TString::kDefaultStart, TString::kReverse);
    const int32_t close = reference.FindChar('>', TString::kDefaultStart, TString::kReverse);
    if (open < 0 || close < open)
        return nullptr;
    const TString file = reference.Substr(0, open);
    const TString name = reference.Substr(open + 1, close - open - 1);
    const TString rest = reference.Substr(close + 1, -1);
    // The extension is tested on the name FindAssetFile returns, while the container below is
    // asked for with the file as written.
    const TString completed = FindAssetFile(file);
    if (completed.Find(".xml") >= 0 || completed.Find(".anm") >= 0) {
        const std::shared_ptr<TAnimatedTexture> frames = TAnimatedTexture::Get(completed + rest, true);
        return frames != nullptr ? frames->FindTimeline(name) : nullptr;
    }
    const std::shared_ptr<TContainerFileImpl> container =
        SharedCast<TContainerFileImpl>(TContainerFile::CreateForFile(file + rest, false).get());
    // The container was requested without urgency, so it may still be loading; the caller then
    // gets null and has to ask again later.
    if (container == nullptr || container->GetLoadState() != kAssetLoaded)
        return nullptr;
    return container->FindAnimation(name);
}

float T3dAnimationInstance::GetProgress()
{
    const float t = GetTime();
    const float d = GetAnimation() != nullptr ? GetAnimation()->GetLength() : 0.0f;
    // Written as a negation so that a NaN length also ends here; it protects the divisions below
    // from zero too.
    if (!(d > 0.0f))
        return 0.0f;
    // Both ends belong to the animation, so a loop gives d, not 0, at exactly t = d.
    if (t >= 0.0f && t <= d)
        return t;
    switch (mPlayMode) {
    case kPlayLoop:
        // With d = 2, a time of 5 wraps to 1, and -0.5 becomes -0.5 + 1 x 2 = 1.5.
        return t >= 0.0f ? std::fmod(t, d) : t + std::ceil(-t / d) * d;
    case kPlayBackAndForth: {
        // Times before the start mirror those after it. With d = 2, a time of 3 is in pass 1,
        // which is odd, and gives 2 - 1 = 1; a time of 4.5 is in pass 2 and gives 0.5.
        const float e = std::fabs(t);
        const float r = std::fmod(e, d);
        // The parity of the whole passes, without an integer that could overflow.
        const bool odd = std::fmod(std::trunc(e / d), 2.0f) != 0.0f;
        return odd ? d - r : r;
    }
    default:
        // Reached by kPlayClamp and by any unknown mode.
        return ClockProgress();
    }
}

} // namespace LF50
