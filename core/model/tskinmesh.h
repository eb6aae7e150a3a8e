// TSkinMesh: a mesh with up to four weighted bone influences per vertex, deformed on the
// processor into a copy of its vertices for the current pose of a skeleton.
//
// Built on the loader thread; skinning and drawing run on the main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/foundation/tmatrix.h"
#include "core/model/tmesh.h"

namespace LfProtoBuf {
class Skin;
} // namespace LfProtoBuf

namespace LF50 {

class TSkeleton;

// The influences of one vertex: bone[j] indexes the skin's bone names. Slots are used from the
// first on; a weight of 0 ends them.
struct TSkinVertex {
    std::array<uint16_t, 4> mBones{};
    std::array<float, 4> mWeights{};
};

// One skin bone. Its matrices keep their translation in elements 3, 7 and 11.
struct TSkinBone {
    TMat4 mInverseBind;
    TMat4 mSkin;   // world x inverse bind, for the last pose
    TMat4 mNormal; // transpose(inverse(skin))
};

class TSkinMesh : public TMesh {
public:
    LF50_CLASS_PROTOCOL

    // The wrapped mesh must not be null; one skin vertex per vertex of it, one bone name per
    // inverse bind matrix, every bone index below the bone count (CreateFromMessage checks).
    TSkinMesh(const TString& name, std::shared_ptr<TMeshImpl> mesh, std::vector<TSkinVertex> skinVertices,
              std::vector<TString> boneNames, const std::vector<TMat4>& inverseBinds);

    // The skin of the message, registered as baseName<name>; its mesh is built and registered
    // under its own name first. Null (logged) when the counts of vertices, skin vertices, bone
    // names and matrices disagree, a bone index is past the bone names, or the mesh is not built.
    // Influences past the fourth are dropped; missing weights are 0.
    static std::shared_ptr<TSkinMesh> CreateFromMessage(const TString& baseName, const LfProtoBuf::Skin& message);
    void WriteToMessage(LfProtoBuf::Skin& message) const;

    // Deforms the vertex copy for the skeleton's current world matrices, always from the
    // wrapped mesh's own vertices. Bone indices are looked up once per skeleton name; a bone the
    // skeleton lacks stays where its inverse bind puts it (its world matrix is the identity).
    void Skin(const TSkeleton& skeleton);

    // The undeformed mesh until the first Skin, the deformed copy afterwards.
    void Draw() override;
    const uint16_t* GetIndices() const override { return mMesh->GetIndices(); }
    int32_t GetIndexCount() const override { return mMesh->GetIndexCount(); }
    // The deformed copy, made (as a plain copy) when there is none yet.
    TVertex3d* GetVertices3d() override;
    TVertex2d* GetVertices2d() override;
    int32_t GetVertexCount() const override { return mMesh->GetVertexCount(); }
    int32_t GetPrimitiveType() const override { return mMesh->GetPrimitiveType(); }

    const std::shared_ptr<TMeshImpl>& GetMesh() const { return mMesh; }
    const std::vector<TSkinBone>& GetBones() const { return mBones; }
    const std::vector<TString>& GetBoneNames() const { return mBoneNames; }
    const std::vector<TSkinVertex>& GetSkinVertices() const { return mSkinVertices; }

private:
    bool HasCopy() const { return !mSkinned3d.empty() || !mSkinned2d.empty(); }
    void MakeCopy();
    const std::vector<int>& BoneIndicesFor(const TSkeleton& skeleton);

    std::shared_ptr<TMeshImpl> mMesh;
    std::vector<TSkinVertex> mSkinVertices;
    std::vector<TVertex3d> mSkinned3d;
    std::vector<TVertex2d> mSkinned2d;
    std::vector<TSkinBone> mBones;
    std::map<TString, std::vector<int>> mBoneIndexCache;
    std::vector<TString> mBoneNames;
};

} // namespace LF50
