// Skeletal animation: building from and writing to messages, and sampling.
#include "core/model/tskeletalanimation.h"

#include <algorithm>
#include <cmath>

#include "core/foundation/tassetmanager.h"
#include "core/model/tmessageconversions.h"
#include "core/proto/skeletalanimation.pb.h"

namespace LF50 {

// Keeps an animation's keys per bone, converts them from and to protobuf messages, and samples one
// bone's pose at a given time. Sample finds the channel by node name, turns seconds into a
// fractional key position through GetFrameRate and blends the two neighbouring keys, rotations
// through SlerpQuaternion. GetKeyCount bounds the key indices in writing and in sampling, so lists
// of unequal length are not read past the shortest one.
LF50_DEFINE_CLASS_ID(T3dAnimation)
LF50_DEFINE_DERIVED_CLASS(T3dAnimation, TAnimation)
LF50_DEFINE_CLASS_ID(TSkeletalAnimation)
LF50_DEFINE_DERIVED_CLASS(TSkeletalAnimation, T3dAnimation)

size_t TBoneChannel::GetKeyCount() const
{
    return std::min({mRotations.size(), mTranslations.size(), mScales.size()});
}

TVec4 SlerpQuaternion(const TVec4& from, const TVec4& to, float f)
{
    // Rounding can push the dot of two unit quaternions just past 1, where acos gives not a
    // number.
    float d = std::clamp(Dot(from, to), -1.0f, 1.0f);
    float sign = 1.0f;
    // q and -q are the same rotation, so a negative dot means the negated end is nearer. A dot of
    // -0.5 becomes 0.5: the arc is 60 degrees instead of 120, and to is subtracted.
    if (d < 0.0f) {
        d = -d;
        sign = -1.0f;
    }
    if (d < 0.99f) {
        const float theta = std::acos(d);
        const float sinTheta = std::sin(theta);
        return from * (std::sin((1.0f - f) * theta) / sinTheta) + to * (sign * std::sin(f * theta) / sinTheta);
    }
    // Near a dot of 1 the sine goes to 0 and the division above loses precision. The straight
    // blend cuts inside the unit sphere, hence the normalisation.
    TVec4 result = from * (1.0f - f) + to * (sign * f);
    result.Normalize();
    return result;
}

TSkeletalAnimation::TSkeletalAnimation(const TString& name, std::vector<TBoneChannel> channels, float duration)
    : T3dAnimation(name), mChannels(std::move(channels)), mDuration(duration)
{
    SetLoadState(kAssetLoaded);
}

std::shared_ptr<TSkeletalAnimation> TSkeletalAnimation::CreateFromMessage(const TString& baseName,
                                                                          const LfProtoBuf::SkeletalAnimation& message)
{
    std::vector<TBoneChannel> channels;
    channels.reserve(static_cast<size_t>(message.channels_size()));
    for (const LfProtoBuf::SkeletalAnimation::AnimationChannel& source : message.channels()) {
        TBoneChannel& channel = channels.emplace_back();
        channel.mNodeName = TString(source.bone_name().data(), source.bone_name().size());
        const int keys = std::min({source.rotations_size(), source.translations_size(), source.scales_size()});
        for (int k = 0; k < keys; ++k) {
            channel.mRotations.push_back(QuatFromMessage(source.rotations(k)));
            channel.mTranslations.push_back(Vec3FromMessage(source.translations(k)));
            channel.mScales.push_back(Vec3FromMessage(source.scales(k)));
        }
    }
    const TString name(message.name().data(), message.name().size());
    auto animation = std::make_shared<TSkeletalAnimation>(name, std::move(channels), message.duration());
    // Without an asset manager the animation is still returned, just not registered. Base hero and
    // name walk register as hero<walk>.
    if (TAssetManager* assets = GetAssetManager())
        assets->AddAsset(baseName + "<" + name + ">", false, animation);
    return animation;
}

void TSkeletalAnimation::WriteToMessage(LfProtoBuf::SkeletalAnimation& message) const
{
    message.set_name(GetName().CStr());
    message.set_duration(mDuration);
    for (const TBoneChannel& channel : mChannels) {
        LfProtoBuf::SkeletalAnimation::AnimationChannel& target = *message.add_channels();
        target.set_bone_name(channel.mNodeName.CStr());
        for (size_t k = 0; k < channel.GetKeyCount(); ++k) {
            QuatToMessage(channel.mRotations[k], *target.add_rotations());
            Vec3ToMessage(channel.mTranslations[k], *target.add_translations());
            Vec3ToMessage(channel.mScales[k], *target.add_scales());
        }
    }
}

bool TSkeletalAnimation::Process()
{
    return GetLoadState() == kAssetLoaded;
}

float TSkeletalAnimation::GetFrameRate() const
{
    if (!(mDuration > 0.0f))
        return 0.0f;
    for (const TBoneChannel& channel : mChannels) {
        // 30 keys over 1 s give 30 keys per second: key 29 is reached at 29/30 s and then held. At
        // that rate a channel of 10 keys reaches its last one at 0.3 s.
        if (channel.GetKeyCount() >= 2)
            return static_cast<float>(channel.GetKeyCount()) / mDuration;
    }
    return 0.0f;
}

bool TSkeletalAnimation::Sample(const TString& nodeName, float t, TVec4& rotation, TVec3& translation,
                                TVec3& scale) const
{
    // Written so that a time that is not a number ends up at 0 or the duration.
    if (!(t < mDuration))
        t = mDuration;
    if (!(t > 0.0f))
        t = 0.0f;
    const auto found = std::find_if(mChannels.begin(), mChannels.end(),
                                    [&](const TBoneChannel& channel) { return channel.mNodeName == nodeName; });
    // The key count test also keeps the subtraction below from wrapping around at 0.
    if (found == mChannels.end() || found->GetKeyCount() == 0)
        return false;
    const TBoneChannel& channel = *found;
    const size_t last = channel.GetKeyCount() - 1;
    // A duration so short that the frame rate is infinite makes 0 s not a number: key 0.
    float g = GetFrameRate() * t;
    if (!(g > 0.0f))
        g = 0.0f;
    // Four keys over 2 s give 2 keys per second, so t = 0.75 makes g = 1.5 and keys 1 and 2 blend
    // half and half. The comparison in floats keeps a huge or infinite g out of the cast, which
    // would be undefined.
    const size_t i = g >= static_cast<float>(last) ? last : static_cast<size_t>(g);
    const size_t n = std::min(i + 1, last);
    if (i == n) {
        rotation = channel.mRotations[i];
        translation = channel.mTranslations[i];
        scale = channel.mScales[i];
        return true;
    }
    const float f = g - static_cast<float>(i);
    rotation = SlerpQuaternion(channel.mRotations[i], channel.mRotations[n], f);
    translation = channel.mTranslations[n] * f + channel.mTranslations[i] * (1.0f - f);
    scale = channel.mScales[n] * f + channel.mScales[i] * (1.0f - f);
    return true;
}

} // namespace LF50
