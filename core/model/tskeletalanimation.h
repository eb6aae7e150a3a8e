// T3dAnimation, the family mark of 3D animations, and TSkeletalAnimation: per-bone rotation,
// translation and scale keys spread evenly over a duration.
//
// Built on the loader thread (from a model file or an importer), then only read.
#pragma once

#include <memory>
#include <vector>

#include "core/foundation/tstring.h"
#include "core/foundation/tvector.h"
#include "core/render/tanimation.h"

namespace LfProtoBuf {
class SkeletalAnimation;
} // namespace LfProtoBuf

namespace LF50 {

// What skeletons pose from; carries no data of its own.
class T3dAnimation : public TAnimation {
public:
    LF50_CLASS_PROTOCOL

protected:
    explicit T3dAnimation(const TString& name) : TAnimation(name) { }
};

// The keys of one bone, by its node name. Key k of each list belongs together.
struct TBoneChannel {
    TString mNodeName;
    std::vector<TVec4> mRotations; // quaternions x, y, z, w
    std::vector<TVec3> mTranslations;
    std::vector<TVec3> mScales;

    // The keys all three lists have.
    size_t GetKeyCount() const;
};

class TSkeletalAnimation : public T3dAnimation {
public:
    LF50_CLASS_PROTOCOL

    // Loaded from the start.
    TSkeletalAnimation(const TString& name, std::vector<TBoneChannel> channels, float duration);

    // Built from the message and registered with the asset manager as baseName<name>. Lists of
    // one channel with different lengths are cut to the shortest.
    static std::shared_ptr<TSkeletalAnimation> CreateFromMessage(const TString& baseName,
                                                                 const LfProtoBuf::SkeletalAnimation& message);
    void WriteToMessage(LfProtoBuf::SkeletalAnimation& message) const;

    bool Process() override;
    float GetLength() override { return mDuration; }
    float GetDuration() const { return mDuration; }
    const std::vector<TBoneChannel>& GetChannels() const { return mChannels; }

    // Keys per second: the key count of the first channel with two keys or more over the
    // duration; 0 without such a channel or without a positive duration. It serves every channel.
    float GetFrameRate() const;
    // The pose of the channel named nodeName at t seconds (clamped to 0..duration); the last key
    // is held to the end. False, writing nothing, without a channel of that name or without keys.
    bool Sample(const TString& nodeName, float t, TVec4& rotation, TVec3& translation, TVec3& scale) const;

private:
    std::vector<TBoneChannel> mChannels;
    float mDuration = 0.0f;
};

// Spherical interpolation of unit quaternions along the shorter arc; nearly equal ones blend
// linearly and are normalised.
TVec4 SlerpQuaternion(const TVec4& from, const TVec4& to, float f);

} // namespace LF50
