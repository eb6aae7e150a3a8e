// T3dAnimationInstance: the animation instance a model instance holds; a weight for blending
// and a play mode for times outside the animation.
#pragma once

#include <cstdint>
#include <memory>

#include "core/foundation/tstring.h"
#include "core/render/tanimation.h"

namespace LF50 {

class T3dAnimationInstance : public TAnimationInstance {
public:
    // What the progress does outside 0 .. duration.
    enum : int32_t {
        kPlayLoop = 0,
        kPlayClamp = 1,
        kPlayBackAndForth = 2,
    };

    // Starts at startTime seconds, playing back and forth.
    T3dAnimationInstance(std::shared_ptr<TAnimation> animation, float startTime, float weight,
                         std::shared_ptr<TClock> clock);
    // The instance of the animation named "container<animation>"; its animation is empty when
    // there is none of that name.
    static std::shared_ptr<T3dAnimationInstance> Create(const TString& name, float startTime, float weight,
                                                        std::shared_ptr<TClock> clock);

    // The seconds into the animation: the time itself (a pause counted) inside it; outside, by
    // the play mode: wrapped, mirrored, or clamped from the clock alone (a pause left out). 0 for
    // an animation without a positive duration.
    float GetProgress() override;

    float GetWeight() const { return mWeight; }
    void SetWeight(float weight) { mWeight = weight; }
    int32_t GetPlayMode() const { return mPlayMode; }
    void SetPlayMode(int32_t mode) { mPlayMode = mode; }

private:
    float mWeight = 0.0f;
    int32_t mPlayMode = kPlayBackAndForth;
};

} // namespace LF50
