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
    // The instance of the animation a reference names (FindAnimationByReference); its animation
    // is empty when there is none. The weight is the creator's value, kept as given.
    static std::shared_ptr<T3dAnimationInstance> Create(const TString& reference, float startTime, float weight,
                                                        std::shared_ptr<TClock> clock);

    // The seconds into the animation: the time itself (a pause counted) inside it; outside, by
    // the play mode: wrapped, mirrored, or clamped from the clock alone (a pause left out). 0 for
    // an animation without a positive duration.
    float GetProgress() override;

    float GetWeight() const { return mWeight; }
    int32_t GetPlayMode() const { return mPlayMode; }
    void SetPlayMode(int32_t mode) { mPlayMode = mode; }

private:
    float mWeight = 0.0f;
    int32_t mPlayMode = kPlayBackAndForth;
};

// The animation of a reference "file<name>rest": the timeline name of the animated texture
// file + rest when the file is a frame animation (".xml", ".anm"), else the animation name of
// the model container file + rest once that has finished loading. Empty otherwise, and for a
// reference without "<" and a ">" after it.
std::shared_ptr<TAnimation> FindAnimationByReference(const TString& reference);

} // namespace LF50
