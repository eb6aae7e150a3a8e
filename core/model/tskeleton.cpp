// Bones and skeletons: quaternion conversions, messages, posing and world matrices.
#include "core/model/tskeleton.h"

#include <cmath>

#include "core/foundation/tlog.h"
#include "core/model/t3danimationinstance.h"
#include "core/model/tmessageconversions.h"
#include "core/model/tskeletalanimation.h"
#include "core/proto/skeleton.pb.h"

namespace LF50 {

namespace {

// Converts bone rotations between quaternions and matrices, loads and saves skeletons, blends
// animation samples into bone poses and chains those into model-space matrices. In a frame Pose
// comes first and stores a blended local pose in each bone or clears it; UpdateWorldMatrices then
// combines those poses, or the rest matrices, into mWorld. HasParent decides which bones count as
// children, and as a parent must come earlier in the list, one forward pass is enough.
TVec3 Normalised(TVec3 v)
{
    v.Normalize();
    return v;
}

TVec3 Row(const TMat4& m, int r)
{
    return {m.m[4 * r], m.m[4 * r + 1], m.m[4 * r + 2]};
}

void SetRow(TMat4& m, int r, const TVec3& v)
{
    m.m[4 * r] = v.x;
    m.m[4 * r + 1] = v.y;
    m.m[4 * r + 2] = v.z;
}

void SetTranslation(TMat4& m, const TVec3& t)
{
    m.m[3] = t.x;
    m.m[7] = t.y;
    m.m[11] = t.z;
}

float Determinant3(const TMat4& m)
{
    return m.m[0] * (m.m[5] * m.m[10] - m.m[6] * m.m[9]) - m.m[1] * (m.m[4] * m.m[10] - m.m[6] * m.m[8]) +
        m.m[2] * (m.m[4] * m.m[9] - m.m[5] * m.m[8]);
}

} // namespace

TMat4 QuaternionToMatrix(const TVec4& q)
{
    // A quarter turn about z, (0, 0, 0.7071, 0.7071), has 2wz = 1, so values[1] is 1 and values[4]
    // is -1. The signs of the w terms pair with the differences in MatrixToQuaternion; changing
    // one side alone would invert rotations on a round trip.
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    TMat4 m;
    // clang-format off
    const float values[16] = {
        1 - 2 * y * y - 2 * z * z, 2 * x * y + 2 * w * z,     2 * x * z - 2 * w * y,     0,
        2 * x * y - 2 * w * z,     1 - 2 * x * x - 2 * z * z, 2 * y * z + 2 * w * x,     0,
        2 * x * z + 2 * w * y,     2 * y * z - 2 * w * x,     1 - 2 * x * x - 2 * y * y, 0,
        0,                         0,                         0,                         1};
    // clang-format on
    m.Set(values);
    return m;
}

TVec4 MatrixToQuaternion(const TMat4& matrix)
{
    TMat4 m = matrix;
    SetTranslation(m, {0, 0, 0});
    // Row 2 is rebuilt from rows 0 and 1, then row 1 from the new rows, so the old third row has
    // no say and a mirrored matrix comes out as a proper rotation. A uniform scale of 2 has
    // determinant 8 and is reduced to the identity.
    if (std::fabs(Determinant3(m) - 1.0f) > 0.01f) {
        const TVec3 x = Normalised(Row(m, 0));
        const TVec3 z = Normalised(Cross(x, Row(m, 1)));
        SetRow(m, 0, x);
        SetRow(m, 1, Cross(z, x));
        SetRow(m, 2, z);
    }
    const auto e = [&](int r, int k) { return m.m[4 * r + k]; };
    const float t = e(0, 0) + e(1, 1) + e(2, 2);
    TVec4 q;
    // Each branch has s as four times one component, chosen to be well away from 0 because the
    // others are divided by s. A half turn about x has the diagonal 1, -1, -1 and trace -1: the
    // second branch gets s = 4 and q = (1, 0, 0, 0).
    if (t > 0.0f) {
        const float s = 2.0f * std::sqrt(t + 1.0f);
        q = {(e(1, 2) - e(2, 1)) / s, (e(2, 0) - e(0, 2)) / s, (e(0, 1) - e(1, 0)) / s, s / 4.0f};
    } else if (e(0, 0) > e(1, 1) && e(0, 0) > e(2, 2)) {
        const float s = 2.0f * std::sqrt(1.0f + e(0, 0) - e(1, 1) - e(2, 2));
        q = {s / 4.0f, (e(0, 1) + e(1, 0)) / s, (e(0, 2) + e(2, 0)) / s, (e(1, 2) - e(2, 1)) / s};
    } else if (e(1, 1) > e(2, 2)) {
        const float s = 2.0f * std::sqrt(1.0f + e(1, 1) - e(0, 0) - e(2, 2));
        q = {(e(0, 1) + e(1, 0)) / s, s / 4.0f, (e(1, 2) + e(2, 1)) / s, (e(2, 0) - e(0, 2)) / s};
    } else {
        const float s = 2.0f * std::sqrt(1.0f + e(2, 2) - e(0, 0) - e(1, 1));
        q = {(e(0, 2) + e(2, 0)) / s, (e(1, 2) + e(2, 1)) / s, s / 4.0f, (e(0, 1) - e(1, 0)) / s};
    }
    return q;
}

TBone::TBone(const TMat4& rest, const TString& jointName, const TString& nodeName, int parentIndex)
    : mRest(rest), mJointName(jointName), mNodeName(nodeName), mParentIndex(parentIndex)
{
    // mWorld is not computed here; that is left to TSkeleton::UpdateWorldMatrices.
    ResetPose();
}

TBone TBone::ReadFromMessage(const LfProtoBuf::Skeleton_Bone& message)
{
    const TVec3 translation = Vec3FromMessage(message.translation());
    TMat4 rest = QuaternionToMatrix(QuatFromMessage(message.rotation()));
    SetTranslation(rest, translation);
    return TBone(rest, TString(message.name().data(), message.name().size()),
                 TString(message.node_name().data(), message.node_name().size()), message.parent_index());
}

void TBone::WriteToMessage(LfProtoBuf::Skeleton_Bone& message) const
{
    message.set_name(mJointName.CStr());
    message.set_node_name(mNodeName.CStr());
    // An index of 0 stays unset and relies on the field reading back as 0. The -1 of a root is
    // written out.
    if (mParentIndex != 0)
        message.set_parent_index(mParentIndex);
    Vec3ToMessage({mRest.m[3], mRest.m[7], mRest.m[11]}, *message.mutable_translation());
    // Only translation and rotation are written, so a scale in the rest matrix does not survive
    // saving.
    QuatToMessage(MatrixToQuaternion(mRest), *message.mutable_rotation());
}

void TBone::ResetPose()
{
    // IsPosed looks at the translation's x alone, so that component must hold this mark until
    // SetPose.
    mRotation = {kNotPosed, kNotPosed, kNotPosed, kNotPosed};
    mTranslation = {kNotPosed, kNotPosed, kNotPosed};
    mScale = {kNotPosed, kNotPosed, kNotPosed};
}

void TBone::SetPose(const TVec4& rotation, const TVec3& translation, const TVec3& scale)
{
    mRotation = rotation;
    mTranslation = translation;
    mScale = scale;
}

TSkeleton::TSkeleton(const TString& name, const std::vector<TBone>& bones) : mName(name), mBones(bones)
{
    for (size_t i = 0; i < mBones.size(); ++i) {
        mJointIndex[mBones[i].mJointName] = static_cast<int>(i);
        mNodeIndex[mBones[i].mNodeName] = static_cast<int>(i);
    }
    // -1 marks an intended root and is not reported. The loop stops at the first other index that
    // HasParent refuses.
    for (size_t i = 0; i < mBones.size(); ++i) {
        if (mBones[i].mParentIndex != -1 && !HasParent(i)) {
            LogLine(TString::Printf("[TSkeleton::TSkeleton] Skeleton %s: bone %zu has parent index %d, which is "
                                    "not an earlier bone; such bones are roots.",
                                    mName.CStr(), i, mBones[i].mParentIndex));
            break;
        }
    }
    UpdateWorldMatrices();
}

// The enable_shared_from_this base starts empty, so the copy gets its owner from the shared_ptr
// made for it, not from the source.
TSkeleton::TSkeleton(const TSkeleton& other)
    : std::enable_shared_from_this<TSkeleton>(),
      mName(other.mName),
      mBones(other.mBones),
      mJointIndex(other.mJointIndex),
      mNodeIndex(other.mNodeIndex)
{
}

TSkeleton& TSkeleton::operator=(const TSkeleton& other)
{
    mName = other.mName;
    mBones = other.mBones;
    mJointIndex = other.mJointIndex;
    mNodeIndex = other.mNodeIndex;
    return *this;
}

std::shared_ptr<TSkeleton> TSkeleton::CreateFromMessage(const LfProtoBuf::Skeleton& message)
{
    std::vector<TBone> bones;
    bones.reserve(static_cast<size_t>(message.bones_size()));
    for (const LfProtoBuf::Skeleton_Bone& bone : message.bones())
        bones.push_back(TBone::ReadFromMessage(bone));
    return std::make_shared<TSkeleton>(TString(message.name().data(), message.name().size()), bones);
}

void TSkeleton::WriteToMessage(LfProtoBuf::Skeleton& message) const
{
    message.set_name(mName.CStr());
    for (const TBone& bone : mBones)
        bone.WriteToMessage(*message.add_bones());
}

bool TSkeleton::HasParent(size_t index) const
{
    // For bone 3 only the parents 0, 1 and 2 pass. Refusing the bone itself and later ones rules
    // out cycles and means the parent's mWorld is already up to date when UpdateWorldMatrices
    // reaches the child.
    const int parent = mBones[index].mParentIndex;
    return parent >= 0 && static_cast<size_t>(parent) < index;
}

void TSkeleton::UpdateWorldMatrices()
{
    for (size_t i = 0; i < mBones.size(); ++i) {
        TBone& bone = mBones[i];
        const bool child = HasParent(i);
        TMat4 local = bone.mRest;
        if (bone.IsPosed()) {
            local = QuaternionToMatrix(bone.mRotation);
            // A posed root keeps its rotation and translation only.
            if (child) {
                // Scaling the columns applies the scale before the rotation, along the bone's own
                // axes.
                const float scale[3] = {bone.mScale.x, bone.mScale.y, bone.mScale.z};
                for (int column = 0; column < 3; ++column) {
                    for (int row = 0; row < 3; ++row)
                        local.m[4 * row + column] *= scale[column];
                }
            }
            SetTranslation(local, bone.mTranslation);
        }
        // A column meets the local matrix first and the parent's second, so a parent's scale
        // reaches its children too.
        if (child)
            TMat4::Multiply(mBones[static_cast<size_t>(bone.mParentIndex)].mWorld, local, bone.mWorld);
        else
            bone.mWorld = local;
    }
}

void TSkeleton::Pose(const std::vector<std::shared_ptr<T3dAnimationInstance>>& instances)
{
    struct TWeighted {
        const TSkeletalAnimation* mAnimation;
        float mWeight;
        float mProgress;
    };
    std::vector<TWeighted> weighted;
    for (const std::shared_ptr<T3dAnimationInstance>& instance : instances) {
        if (instance == nullptr || instance->GetAnimation() == nullptr || instance->GetWeight() == 0.0f)
            continue;
        // Runs before GetProgress is read below, and once per listed instance rather than once per
        // bone. Instances of weight 0 are skipped above and not updated.
        instance->Update();
        TAnimation* animation = instance->GetAnimation().get();
        // An animation outside the 3D family is replaced by its target, followed one step only.
        if (!animation->IsKindOf(T3dAnimation::ClassId())) {
            std::shared_ptr<TAnimation> target = animation->GetTarget();
            animation = target.get();
        }
        if (animation == nullptr || !animation->IsKindOf(TSkeletalAnimation::ClassId()))
            continue;
        weighted.push_back(
            {static_cast<const TSkeletalAnimation*>(animation), instance->GetWeight(), instance->GetProgress()});
    }
    for (TBone& bone : mBones) {
        TVec4 rotation;
        TVec3 translation;
        TVec3 scale;
        float weightSum = 0.0f;
        for (const TWeighted& entry : weighted) {
            TVec4 sampledRotation;
            TVec3 sampledTranslation;
            TVec3 sampledScale;
            if (!entry.mAnimation->Sample(bone.mNodeName, entry.mProgress, sampledRotation, sampledTranslation,
                                          sampledScale))
                continue;
            // Only animations that have keys for this bone count. With weights 0.75 and 0.25,
            // where just the second has the bone, the sum is 0.25 and the bone takes the second's
            // pose in full.
            weightSum += entry.mWeight;
            rotation += sampledRotation * entry.mWeight;
            translation += sampledTranslation * entry.mWeight;
            scale += sampledScale * entry.mWeight;
        }
        // Reached when nothing drives the bone or the weights cancel out; the divisions below need
        // a sum other than 0.
        if (weightSum == 0.0f) {
            bone.ResetPose();
            continue;
        }
        // Normalising already removes the weights' total from the rotation, while the other two
        // need the division: x of 0 and 4 at weights 1 and 3 gives 12 / 4 = 3.
        rotation.Normalize();
        bone.SetPose(rotation, translation / weightSum, scale / weightSum);
    }
}

} // namespace LF50
