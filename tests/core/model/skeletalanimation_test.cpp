// Skeletal animations: key sampling and blending, quaternion interpolation, and the trip
// through the model-file message.
#include <cmath>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/model/tskeletalanimation.h"
#include "core/proto/skeletalanimation.pb.h"

using namespace LF50;

namespace {

constexpr float kTolerance = 1e-5f;

// Signs count here: q and -q differ although they are the same rotation, and the slerp test relies
// on that.
void ExpectNear(const TVec4& actual, const TVec4& expected)
{
    EXPECT_NEAR(actual.x, expected.x, kTolerance);
    EXPECT_NEAR(actual.y, expected.y, kTolerance);
    EXPECT_NEAR(actual.z, expected.z, kTolerance);
    EXPECT_NEAR(actual.w, expected.w, kTolerance);
}

void ExpectNear(const TVec3& actual, const TVec3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, kTolerance);
    EXPECT_NEAR(actual.y, expected.y, kTolerance);
    EXPECT_NEAR(actual.z, expected.z, kTolerance);
}

// A unit quaternion of the half angle: one radian gives about (0, 0, 0.479, 0.878).
TVec4 AboutZ(float radians)
{
    return {0.0f, 0.0f, std::sin(radians / 2.0f), std::cos(radians / 2.0f)};
}

// Key k: rotation by k / 2 radians about z, translation (k, 0, 0), scale (1 + k, 1, 1).
TBoneChannel Channel(const char* name, int keys)
{
    // Translation and scale are linear in k, so a sample tells its own position: key 2.5 reads
    // back as translation x 2.5, scale x 3.5 and a turn of 1.25 radians.
    TBoneChannel channel;
    channel.mNodeName = name;
    for (int k = 0; k < keys; ++k) {
        channel.mRotations.push_back(AboutZ(0.5f * static_cast<float>(k)));
        channel.mTranslations.push_back({static_cast<float>(k), 0, 0});
        channel.mScales.push_back({1.0f + static_cast<float>(k), 1, 1});
    }
    return channel;
}

// No key in these tests holds a 9, so a component still at 9 was not written by the call.
struct TSampled {
    bool mFound = false;
    TVec4 mRotation{9, 9, 9, 9};
    TVec3 mTranslation{9, 9, 9};
    TVec3 mScale{9, 9, 9};
};

TSampled SampleAt(const TSkeletalAnimation& animation, const char* node, float t)
{
    TSampled out;
    out.mFound = animation.Sample(node, t, out.mRotation, out.mTranslation, out.mScale);
    return out;
}

} // namespace

TEST(SkeletalAnimationTest, KeysSpreadEvenlyAndTheLastIsHeld)
{
    // Duration 2 with 4 keys: 2 keys a second, key 3 reached at 1.5 s.
    const TSkeletalAnimation animation("walk", {Channel("single", 1), Channel("arm", 4)}, 2.0f);
    // The rate is the longest channel's key count over the duration, 4 / 2, whatever the one-key
    // channel in front has. Counting the three gaps instead would give 1.5 and reach key 3 only at
    // 2 s.
    EXPECT_FLOAT_EQ(animation.GetFrameRate(), 2.0f);
    EXPECT_TRUE(animation.IsKindOf(T3dAnimation::ClassId()));
    EXPECT_TRUE(animation.IsKindOf(TAsset::ClassId()));
    EXPECT_STREQ(animation.GetClassName(), "TSkeletalAnimation");

    struct TCase {
        float mTime;
        float mKey; // translation x names the blended key
    };
    // 1.25 s times 2 is key 2.5. 1.9 s and 7 s would be keys 3.8 and 14, so they are held at 3,
    // and a negative time at 0. NaN fails every ordered comparison, so the end it lands on depends
    // on how the clamp is written; its row fixes that to the last key.
    for (const TCase& test : {TCase{1.25f, 2.5f}, TCase{1.5f, 3.0f}, TCase{1.9f, 3.0f}, TCase{7.0f, 3.0f},
                              TCase{0.0f, 0.0f}, TCase{-1.0f, 0.0f}, TCase{0.1f, 0.2f}, TCase{NAN, 3.0f}}) {
        SCOPED_TRACE(test.mTime);
        const TSampled sampled = SampleAt(animation, "arm", test.mTime);
        ASSERT_TRUE(sampled.mFound);
        ExpectNear(sampled.mTranslation, {test.mKey, 0, 0});
        ExpectNear(sampled.mScale, {1.0f + test.mKey, 1, 1});
        ExpectNear(sampled.mRotation, AboutZ(0.5f * test.mKey));
    }
}

TEST(SkeletalAnimationTest, ChannelsAreFoundByExactNameOrNotAtAll)
{
    TBoneChannel unequal = Channel("unequal", 3);
    // Key 2 now has a rotation and a translation but no scale, so only keys 0 and 1 are usable.
    unequal.mScales.pop_back();
    TBoneChannel empty;
    empty.mNodeName = "empty";
    const TSkeletalAnimation animation("walk", {Channel("single", 1), Channel("arm", 4), unequal, empty}, 2.0f);

    const TSampled single = SampleAt(animation, "single", 1.7f);
    ASSERT_TRUE(single.mFound);
    ExpectNear(single.mTranslation, {0, 0, 0});

    // Two usable keys: the second is reached at 0.5 s and held.
    const TSampled cut = SampleAt(animation, "unequal", 1.75f);
    ASSERT_TRUE(cut.mFound);
    ExpectNear(cut.mTranslation, {1, 0, 0});

    // "Arm" differs in case, "leg" is not there, and "empty" exists but has no key to give. A
    // failed sample leaves the caller's values as they were, hence the 9.
    for (const char* absent : {"Arm", "leg", "empty"}) {
        SCOPED_TRACE(absent);
        const TSampled sampled = SampleAt(animation, absent, 0.5f);
        EXPECT_FALSE(sampled.mFound);
        EXPECT_EQ(sampled.mTranslation.x, 9.0f);
    }
}

TEST(SkeletalAnimationTest, WithoutDurationKeyZeroIsSampled)
{
    for (float duration : {0.0f, -1.0f}) {
        SCOPED_TRACE(duration);
        // Rate 0 maps the time to key 0; dividing anyway would give infinity for duration 0 and a
        // rate of -4 for -1.
        const TSkeletalAnimation animation("still", {Channel("arm", 4)}, duration);
        EXPECT_EQ(animation.GetFrameRate(), 0.0f);
        const TSampled sampled = SampleAt(animation, "arm", 1.0f);
        ASSERT_TRUE(sampled.mFound);
        ExpectNear(sampled.mTranslation, {0, 0, 0});
    }
    const TSkeletalAnimation oneKeyOnly("single", {Channel("arm", 1)}, 2.0f);
    EXPECT_EQ(oneKeyOnly.GetFrameRate(), 0.0f);
}

TEST(SkeletalAnimationTest, ADurationTooShortForItsKeysStartsAtTheFirstKey)
{
    // 4 keys over these durations give an infinite frame rate.
    for (float duration : {1e-40f, 1e-38f}) {
        SCOPED_TRACE(duration);
        const TSkeletalAnimation animation("blink", {Channel("arm", 4)}, duration);
        // 4 / 1e-38 is 4e38, above the largest float. At time 0 the product 0 * infinity is NaN,
        // and a NaN time gives the last key in the first test, so time 0 needs its own answer or
        // the animation would start at its end.
        for (const auto& [time, key] : {std::pair{0.0f, 0.0f}, std::pair{duration, 3.0f}, std::pair{1.0f, 3.0f}}) {
            SCOPED_TRACE(time);
            const TSampled sampled = SampleAt(animation, "arm", time);
            ASSERT_TRUE(sampled.mFound);
            ExpectNear(sampled.mTranslation, {key, 0, 0});
            ExpectNear(sampled.mRotation, AboutZ(0.5f * key));
        }
    }
}

TEST(SkeletalAnimationTest, SlerpTakesTheShorterArcAndBlendsNearKeysLinearly)
{
    const TVec4 q = AboutZ(1.0f);
    const TVec4 minusQ = -q;
    // The dot product is -1, so the second operand has to change sign first; without that, the
    // halfway blend would sum to zero. The result keeps the first operand's sign, even at the far
    // end.
    ExpectNear(SlerpQuaternion(q, minusQ, 0.0f), q);
    ExpectNear(SlerpQuaternion(q, minusQ, 1.0f), q);
    ExpectNear(SlerpQuaternion(q, minusQ, 0.5f), q);

    // A quarter turn apart: halfway is the eighth turn.
    ExpectNear(SlerpQuaternion(AboutZ(0.0f), AboutZ(1.0f), 0.5f), AboutZ(0.5f));
    ExpectNear(SlerpQuaternion(AboutZ(0.0f), -AboutZ(1.0f), 0.25f), AboutZ(0.25f));

    // Dot product 0.995: the linear blend, normalised.
    const TVec4 a{0, 0, 0, 1};
    // With a at (0, 0, 0, 1) the dot product is just b's w; z, about 0.0999, keeps b at unit
    // length.
    const TVec4 b{0, 0, std::sqrt(1.0f - 0.995f * 0.995f), 0.995f};
    const TVec4 blend = a * 0.5f + b * 0.5f;
    const float length = std::sqrt(blend.z * blend.z + blend.w * blend.w);
    ExpectNear(SlerpQuaternion(a, b, 0.5f), blend / length);
}

TEST(SkeletalAnimationTest, MessagesCarryTheKeysBothWays)
{
    LfProtoBuf::SkeletalAnimation message;
    message.set_name("swing");
    message.set_duration(1.5f);
    LfProtoBuf::SkeletalAnimation::AnimationChannel& channel = *message.add_channels();
    channel.set_bone_name("arm");
    for (int k = 0; k < 3; ++k) {
        LfProtoBuf::Vec4& rotation = *channel.add_rotations()->mutable_value();
        rotation.set_x(0);
        rotation.set_y(0);
        // Key 1 is (0, 0, 1, 1), not of unit length; its z still reads back as 1 below, so the
        // reader must not normalise.
        rotation.set_z(static_cast<float>(k));
        rotation.set_w(1);
        LfProtoBuf::Vec3& translation = *channel.add_translations();
        translation.set_x(static_cast<float>(k));
        translation.set_y(0);
        translation.set_z(0);
        if (k < 2)
            *channel.add_scales() = translation;
    }
    // A channel without name or keys is kept as an empty one, not dropped.
    message.add_channels();

    const auto animation = TSkeletalAnimation::CreateFromMessage("models/lantern.p3d", message);
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->GetName(), TString("swing"));
    EXPECT_EQ(animation->GetDuration(), 1.5f);
    EXPECT_EQ(animation->GetLoadState(), kAssetLoaded);
    EXPECT_TRUE(animation->Process());
    ASSERT_EQ(animation->GetChannels().size(), 2u);
    const TBoneChannel& arm = animation->GetChannels()[0];
    EXPECT_EQ(arm.mNodeName, TString("arm"));
    // Cut to the two keys every list has.
    ASSERT_EQ(arm.mRotations.size(), 2u);
    EXPECT_EQ(arm.mRotations[1].z, 1.0f);
    EXPECT_EQ(arm.mTranslations.size(), 2u);
    EXPECT_TRUE(animation->GetChannels()[1].mRotations.empty());

    LfProtoBuf::SkeletalAnimation written;
    animation->WriteToMessage(written);
    EXPECT_TRUE(written.IsInitialized());
    EXPECT_EQ(written.name(), "swing");
    EXPECT_EQ(written.duration(), 1.5f);
    ASSERT_EQ(written.channels_size(), 2);
    EXPECT_EQ(written.channels(0).bone_name(), "arm");
    // The cut is lasting: the third rotation and translation are not written back.
    EXPECT_EQ(written.channels(0).rotations_size(), 2);
    EXPECT_EQ(written.channels(0).scales(1).x(), 1.0f);
    EXPECT_EQ(written.channels(1).rotations_size(), 0);
}
