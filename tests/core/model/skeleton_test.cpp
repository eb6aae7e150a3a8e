// Skeletons: the quaternion and matrix conversions, world matrices along the parent chain,
// posing from weighted instances, and the trip through the model-file message.
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "core/model/t3danimationinstance.h"
#include "core/model/tskeletalanimation.h"
#include "core/model/tskeleton.h"
#include "core/proto/skeleton.pb.h"
#include "tests/support/clocksupport.h"
#include "tests/support/logsupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

constexpr float kSkeletonTolerance = 1e-5f;

TVec4 Normalised(const TVec4& q)
{
    return q / std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
}

// Equal as rotations: q or -q.
void ExpectSameRotation(const TVec4& actual, const TVec4& expected)
{
    // A negative dot product means the two have opposite signs, so expected is negated first: w of
    // -1 against 1 gives sign -1 and compares -1 with -1.
    const float sign =
        actual.x * expected.x + actual.y * expected.y + actual.z * expected.z + actual.w * expected.w < 0.0f ? -1.0f
                                                                                                             : 1.0f;
    EXPECT_NEAR(actual.x, sign * expected.x, kSkeletonTolerance);
    EXPECT_NEAR(actual.y, sign * expected.y, kSkeletonTolerance);
    EXPECT_NEAR(actual.z, sign * expected.z, kSkeletonTolerance);
    EXPECT_NEAR(actual.w, sign * expected.w, kSkeletonTolerance);
}

void ExpectTranslation(const TMat4& m, const TVec3& t)
{
    // Matrices are stored row by row and applied to columns, so the translation is the fourth
    // column: elements 3, 7 and 11, not 12 to 14.
    EXPECT_NEAR(m.m[3], t.x, kSkeletonTolerance);
    EXPECT_NEAR(m.m[7], t.y, kSkeletonTolerance);
    EXPECT_NEAR(m.m[11], t.z, kSkeletonTolerance);
}

TMat4 Rest(const TVec3& translation, const TVec4& rotation = {0, 0, 0, 1})
{
    TMat4 m = QuaternionToMatrix(rotation);
    m.m[3] = translation.x;
    m.m[7] = translation.y;
    m.m[11] = translation.z;
    return m;
}

const TVec4 kQuarterTurnZ{0, 0, std::sqrt(0.5f), std::sqrt(0.5f)};

// One channel "arm" holding the same key twice.
std::shared_ptr<TSkeletalAnimation> Holding(const TVec4& rotation, const TVec3& translation, const TVec3& scale)
{
    TBoneChannel channel;
    channel.mNodeName = "arm";
    // Two equal keys sample to that same key at any time, so the blended poses depend on the
    // weights alone.
    channel.mRotations = {rotation, rotation};
    channel.mTranslations = {translation, translation};
    channel.mScales = {scale, scale};
    return std::make_shared<TSkeletalAnimation>("hold", std::vector<TBoneChannel>{channel}, 1.0f);
}

} // namespace

TEST(SkeletonTest, QuaternionsSurviveTheMatrixInEveryBranch)
{
    // Trace positive, then x, y and z the largest diagonal element.
    for (const TVec4& q : {Normalised({0.1f, 0.2f, 0.3f, 0.9f}), Normalised({0.9f, 0.2f, 0.1f, 0.1f}),
                           Normalised({0.1f, 0.9f, 0.3f, 0.05f}), Normalised({0.2f, 0.1f, 0.9f, 0.1f}),
                           TVec4{1, 0, 0, 0}, TVec4{0, 1, 0, 0}, TVec4{0, 0, 1, 0}}) {
        // The trace of a rotation block is 4 * w * w - 1: about 2.41 for the first case and -0.95
        // for the second. The last three are half turns with w = 0, where a formula that divides
        // by w cannot work.
        SCOPED_TRACE(testing::Message() << q.x << " " << q.y << " " << q.z << " " << q.w);
        ExpectSameRotation(MatrixToQuaternion(QuaternionToMatrix(q)), q);
    }
    // Translation and scale do not disturb the rotation read back.
    TMat4 scaled = Rest({4, 5, 6}, kQuarterTurnZ);
    // These are the rotation block; 3, 7 and 11 hold the translation. All nine grow by 3, so the
    // conversion has to take the scale out before it reads the rotation.
    for (int k : {0, 1, 2, 4, 5, 6, 8, 9, 10})
        scaled.m[k] *= 3.0f;
    ExpectSameRotation(MatrixToQuaternion(scaled), kQuarterTurnZ);
}

TEST(SkeletonTest, RotationsTurnTheWayOfOurConvention)
{
    // A quarter turn about z sends the column (1, 0, 0) to (0, -1, 0).
    const TMat4 m = QuaternionToMatrix(kQuarterTurnZ);
    // Transposing both conversions would still pass the round trip above, so these two signs are
    // what fix the direction of turning.
    EXPECT_NEAR(m.m[1], 1.0f, kSkeletonTolerance);
    EXPECT_NEAR(m.m[4], -1.0f, kSkeletonTolerance);
    EXPECT_EQ(m.m[15], 1.0f);

    const TSkeleton skeleton(
        "rig", {TBone(Rest({1, 0, 0}, kQuarterTurnZ), "root", "root", -1), TBone(Rest({1, 0, 0}), "tip", "tip", 0)});
    // The tip's offset (1, 0, 0) is turned to (0, -1, 0) by the root, then moved by the root's (1,
    // 0, 0). The constructor has already worked this out; no update is called.
    ExpectTranslation(skeleton.GetBones()[1].GetWorld(), {1, -1, 0});
}

TEST(SkeletonTest, RestAndPosedWorldMatrices)
{
    TSkeleton skeleton("rig", {TBone(Rest({1, 2, 3}), "root", "root", -1), TBone(Rest({0, 1, 0}), "arm", "arm", 0)});
    ExpectTranslation(skeleton.GetBones()[0].GetWorld(), {1, 2, 3});
    ExpectTranslation(skeleton.GetBones()[1].GetWorld(), {1, 3, 3});
    EXPECT_FALSE(skeleton.GetBones()[0].IsPosed());

    // A pose replaces the rest transform and is not added to it: the root ends at (0, 0, 5), not
    // (1, 2, 8).
    for (TBone& bone : skeleton.GetBones())
        bone.SetPose({0, 0, 0, 1}, {0, 0, 5}, {2, 2, 2});
    skeleton.UpdateWorldMatrices();
    const TMat4& root = skeleton.GetBones()[0].GetWorld();
    const TMat4& child = skeleton.GetBones()[1].GetWorld();
    EXPECT_EQ(root.m[0], 1.0f);
    EXPECT_EQ(root.m[5], 1.0f);
    ExpectTranslation(root, {0, 0, 5});
    // A root leaves its pose scale out of its world matrix, and a child gets only its own: 2, not
    // 2 * 2. The parent's scale does not stretch the child's offset either: z is 5 + 5 = 10, not 5
    // + 2 * 5 = 15.
    EXPECT_EQ(child.m[0], 2.0f);
    EXPECT_EQ(child.m[10], 2.0f);
    ExpectTranslation(child, {0, 0, 10});

    // A zero rotation sum still gives an identity rotation block.
    skeleton.GetBones()[0].SetPose({0, 0, 0, 0}, {0, 0, 0}, {1, 1, 1});
    // Opposite rotations can blend to such a zero sum, as in the weighted test below; dividing by
    // its length would spoil the matrix.
    skeleton.UpdateWorldMatrices();
    EXPECT_EQ(skeleton.GetBones()[0].GetWorld().m[0], 1.0f);

    // A copy carries the pose.
    const TSkeleton copy = skeleton;
    EXPECT_EQ(copy.GetBones()[1].GetWorld().m[0], 2.0f);
    EXPECT_EQ(copy.GetNodeIndex().at("arm"), 1);
}

TEST(SkeletonTest, ParentsThatAreNotEarlierBonesMakeRoots)
{
    TLogCapture log;
    // A parent needs a lower index than the bone's own. Bone b names a later one and c one past
    // the end, so both become roots at their rest position, while d hangs on a: (1, 0, 0) + (0, 0,
    // 2).
    const TSkeleton skeleton("rig",
                             {TBone(Rest({1, 0, 0}), "a", "a", -1), TBone(Rest({0, 1, 0}), "b", "b", 2),
                              TBone(Rest({0, 0, 1}), "c", "c", 7), TBone(Rest({0, 0, 2}), "d", "d", 0)});
    ExpectTranslation(skeleton.GetBones()[1].GetWorld(), {0, 1, 0});
    ExpectTranslation(skeleton.GetBones()[2].GetWorld(), {0, 0, 1});
    ExpectTranslation(skeleton.GetBones()[3].GetWorld(), {1, 0, 2});
    EXPECT_EQ(log.Matching("[TSkeleton::TSkeleton]").size(), 1u);
}

TEST(SkeletonTest, PosingBlendsWeightedInstances)
{
    TManualClock time(5000);
    const auto still = Holding({0, 0, 0, 1}, {0, 0, 0}, {1, 1, 1});
    const auto moved = Holding({0, 0, 0, 1}, {4, 0, 0}, {3, 1, 1});
    const auto flipped = Holding({0, 0, 0, -1}, {0, 0, 0}, {1, 1, 1});
    TSkeleton skeleton("rig", {TBone(Rest({0, 0, 0}), "root", "root", -1), TBone(Rest({0, 1, 0}), "arm", "arm", 0)});
    const auto instance = [&](const std::shared_ptr<TSkeletalAnimation>& animation, float weight) {
        return std::make_shared<T3dAnimationInstance>(animation, 0.0f, weight, time.Clock());
    };

    // Weights are divided by their sum, 4: x is (1 * 0 + 3 * 4) / 4 = 3 and scale x is (1 * 1 + 3
    // * 3) / 4 = 2.5. The instance of weight 0 adds nothing.
    skeleton.Pose({instance(still, 1.0f), instance(moved, 3.0f), instance(moved, 0.0f)});
    // This reference is read again after the later Pose calls, so Pose must change the bones in
    // place.
    const TBone& arm = skeleton.GetBones()[1];
    EXPECT_FLOAT_EQ(arm.GetTranslation().x, 3.0f);
    EXPECT_FLOAT_EQ(arm.GetScale().x, 2.5f);
    EXPECT_FLOAT_EQ(arm.GetRotation().w, 1.0f);
    // The animations have no channel for "root", so that bone stays at rest.
    EXPECT_FALSE(skeleton.GetBones()[0].IsPosed());

    // q and -q are summed as they are.
    skeleton.Pose({instance(still, 1.0f), instance(flipped, 1.0f)});
    // Unlike the slerp, the sum flips no signs, so w is (1 - 1) / 2 = 0.
    EXPECT_EQ(arm.GetRotation().w, 0.0f);
    skeleton.UpdateWorldMatrices();
    EXPECT_EQ(arm.GetWorld().m[0], 1.0f);

    // Without instances every bone goes back to rest.
    skeleton.Pose({});
    EXPECT_FALSE(arm.IsPosed());
}

TEST(SkeletonTest, OnlyWeightedInstancesHaveTheirStartClamped)
{
    TManualClock time(5000);
    const auto animation = Holding({0, 0, 0, 1}, {0, 0, 0}, {1, 1, 1});
    auto weighted = std::make_shared<T3dAnimationInstance>(animation, 0.0f, 1.0f, time.Clock());
    auto unweighted = std::make_shared<T3dAnimationInstance>(animation, 0.0f, 0.0f, time.Clock());
    // Made at 5000 ms and now at 3000, both instances stand at -2 s. Pose moves the weighted one's
    // start back to now, so 500 ms later it reads 0.5 s; the other still counts from 5000, and
    // 3500 - 5000 is -1.5 s.
    time.Advance(-2000);
    TSkeleton skeleton("rig", {TBone(Rest({0, 0, 0}), "arm", "arm", -1)});
    skeleton.Pose({weighted, unweighted});
    time.Advance(500);
    EXPECT_FLOAT_EQ(weighted->GetTime(), 0.5f);
    EXPECT_FLOAT_EQ(unweighted->GetTime(), -1.5f);
}

TEST(SkeletonTest, MessagesCarryTheRestTransforms)
{
    LfProtoBuf::Skeleton message;
    message.set_name("rig");
    LfProtoBuf::Skeleton::Bone& root = *message.add_bones();
    root.set_name("jRoot");
    root.set_node_name("nRoot");
    root.set_parent_index(-1);
    root.mutable_translation()->set_x(1);
    root.mutable_translation()->set_y(2);
    root.mutable_translation()->set_z(3);
    LfProtoBuf::Vec4& rotation = *root.mutable_rotation()->mutable_value();
    rotation.set_x(kQuarterTurnZ.x);
    rotation.set_y(kQuarterTurnZ.y);
    rotation.set_z(kQuarterTurnZ.z);
    rotation.set_w(kQuarterTurnZ.w);
    LfProtoBuf::Skeleton::Bone& child = *message.add_bones();
    // Parent index, translation and rotation stay unset; the index then reads as 0, the first
    // bone.
    child.set_name("jChild");
    child.set_node_name("nChild");

    const std::shared_ptr<TSkeleton> skeleton = TSkeleton::CreateFromMessage(message);
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(skeleton->GetName(), TString("rig"));
    ASSERT_EQ(skeleton->GetBones().size(), 2u);
    const TBone& read = skeleton->GetBones()[1];
    EXPECT_EQ(read.GetParentIndex(), 0);
    EXPECT_EQ(read.GetJointName(), TString("jChild"));
    EXPECT_EQ(skeleton->GetJointIndex().at("jChild"), 1);
    EXPECT_EQ(skeleton->GetNodeIndex().at("nRoot"), 0);
    EXPECT_FALSE(read.IsPosed());
    ExpectTranslation(skeleton->GetBones()[0].GetWorld(), {1, 2, 3});

    LfProtoBuf::Skeleton written;
    skeleton->WriteToMessage(written);
    EXPECT_TRUE(written.IsInitialized());
    EXPECT_EQ(written.bones(0).parent_index(), -1);
    // Parent 0 is what an unset index reads as, so it is left out; the root's -1 has to be written
    // or it would come back as 0.
    EXPECT_FALSE(written.bones(1).has_parent_index());
    EXPECT_EQ(written.bones(0).translation().z(), 3.0f);
    const LfProtoBuf::Vec4& back = written.bones(0).rotation().value();
    ExpectSameRotation({back.x(), back.y(), back.z(), back.w()}, kQuarterTurnZ);
}
