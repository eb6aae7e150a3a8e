// TBone and TSkeleton: the bone hierarchy of a skinned model, its pose and the bones' model-space
// matrices. Bone matrices transform columns (x, y, z, 1) and keep their translation in
// elements 3, 7 and 11.
//
// Built on the loader thread; each skinned model poses its own copy on the main thread.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "core/foundation/tmatrix.h"
#include "core/foundation/tstring.h"
#include "core/foundation/tvector.h"

namespace LfProtoBuf {
class Skeleton;
class Skeleton_Bone;
} // namespace LfProtoBuf

namespace LF50 {

class T3dAnimationInstance;

// The rotation block of a unit quaternion (x, y, z, w), translation 0.
TMat4 QuaternionToMatrix(const TVec4& quaternion);
// The inverse of QuaternionToMatrix on the upper 3x3 block, which is re-orthonormalised first
// when its determinant is more than 0.01 away from 1.
TVec4 MatrixToQuaternion(const TMat4& matrix);

class TBone {
public:
    // Every component of a pose that no animation has set.
    static constexpr float kNotPosed = -3.4028235e38f;

    TBone(const TMat4& rest, const TString& jointName, const TString& nodeName, int parentIndex);
    virtual ~TBone() = default;
    TBone(const TBone&) = default;
    TBone& operator=(const TBone&) = default;

    static TBone ReadFromMessage(const LfProtoBuf::Skeleton_Bone& message);
    void WriteToMessage(LfProtoBuf::Skeleton_Bone& message) const;

    void ResetPose();
    bool IsPosed() const { return mTranslation.x != kNotPosed; }

    const TMat4& GetWorld() const { return mWorld; }
    const TMat4& GetRest() const { return mRest; }
    const TString& GetJointName() const { return mJointName; }
    const TString& GetNodeName() const { return mNodeName; }
    int GetParentIndex() const { return mParentIndex; }
    const TVec4& GetRotation() const { return mRotation; }
    const TVec3& GetTranslation() const { return mTranslation; }
    const TVec3& GetScale() const { return mScale; }
    void SetPose(const TVec4& rotation, const TVec3& translation, const TVec3& scale);

private:
    friend class TSkeleton;

    TMat4 mWorld;
    TVec4 mRotation;
    TVec3 mTranslation;
    TVec3 mScale;
    TMat4 mRest;
    TString mJointName;
    TString mNodeName;
    int mParentIndex = -1;
};

class TSkeleton : public std::enable_shared_from_this<TSkeleton> {
public:
    // Copies the bones, indexes their names (a name used twice maps to the later bone) and
    // computes the world matrices. A parent index that is neither -1 nor an earlier bone makes
    // that bone a root, logged once.
    TSkeleton(const TString& name, const std::vector<TBone>& bones);
    virtual ~TSkeleton() = default;
    // Copies carry the pose and world matrices.
    TSkeleton(const TSkeleton& other);
    TSkeleton& operator=(const TSkeleton& other);

    static std::shared_ptr<TSkeleton> CreateFromMessage(const LfProtoBuf::Skeleton& message);
    void WriteToMessage(LfProtoBuf::Skeleton& message) const;

    // Poses every bone from the weighted blend of the instances' samples; a bone no instance
    // drives goes back to rest. Call UpdateWorldMatrices afterwards.
    void Pose(const std::vector<std::shared_ptr<T3dAnimationInstance>>& instances);
    void UpdateWorldMatrices();

    const TString& GetName() const { return mName; }
    const std::vector<TBone>& GetBones() const { return mBones; }
    std::vector<TBone>& GetBones() { return mBones; }
    const std::map<TString, int>& GetJointIndex() const { return mJointIndex; }
    const std::map<TString, int>& GetNodeIndex() const { return mNodeIndex; }

private:
    // The parent a bone hangs under: an earlier bone, else none.
    bool HasParent(size_t index) const;

    TString mName;
    std::vector<TBone> mBones;
    std::map<TString, int> mJointIndex;
    std::map<TString, int> mNodeIndex;
};

} // namespace LF50
