// Skin meshes: building from and writing to messages, and skinning on the processor.
#include "core/model/tskinmesh.h"

#include <algorithm>
#include <cmath>

#include "core/foundation/tassetmanager.h"
#include "core/foundation/tlog.h"
#include "core/model/tmessageconversions.h"
#include "core/model/tskeleton.h"
#include "core/proto/skin.pb.h"

namespace LF50 {

// Builds a bone-weighted mesh from a message and deforms its vertices on the processor. Skin turns
// each bone's world matrix and inverse bind into a position matrix and a normal matrix, then
// blends the wrapped mesh's vertices with them into a separate copy, which Draw uses once it
// exists. The wrapped mesh stays the undeformed source, so repeated calls do not add up. Bone
// names are matched to a skeleton's joints once and the result is cached by skeleton name.
LF50_DEFINE_CLASS_ID(TSkinMesh)
LF50_DEFINE_DERIVED_CLASS(TSkinMesh, TMesh)

namespace {

constexpr size_t kInfluences = 4;

// Why the skin of the message cannot be built; null when it can.
const char* SkinFault(const LfProtoBuf::Skin& message)
{
    if (message.vertex_skin_data_size() != message.mesh().vertices_size())
        return "its skin vertices do not match its mesh's vertices";
    if (message.bone_names_size() != message.inverse_bind_matrices_size())
        return "its bone names do not match its inverse bind matrices";
    const auto boneCount = static_cast<uint32_t>(message.bone_names_size());
    for (const LfProtoBuf::Skin::VertexSkinData& data : message.vertex_skin_data()) {
        const int kept = std::min(data.bone_indices_size(), static_cast<int>(kInfluences));
        // The mask matches the narrowing to 16 bits in CreateFromMessage, so the value tested is
        // the value stored: 65537 counts as 1. Indices past the fourth are not tested because they
        // are dropped.
        for (int j = 0; j < kept; ++j)
            if ((data.bone_indices(j) & 0xFFFFu) >= boneCount)
                return "a bone index is past its bone names";
    }
    return nullptr;
}

// |n| scaled to length 1; left alone when it is 0.
void Normalise(float& x, float& y, float& z)
{
    const float length = std::sqrt(x * x + y * y + z * z);
    if (length == 0.0f)
        return;
    x /= length;
    y /= length;
    z /= length;
}

} // namespace

TSkinMesh::TSkinMesh(const TString& name, std::shared_ptr<TMeshImpl> mesh, std::vector<TSkinVertex> skinVertices,
                     std::vector<TString> boneNames, const std::vector<TMat4>& inverseBinds)
    : TMesh(name), mMesh(std::move(mesh)), mSkinVertices(std::move(skinVertices)), mBoneNames(std::move(boneNames))
{
    // mBones[i] and mBoneNames[i] describe the same bone, and Skin relies on that order. The other
    // two matrices get their values in Skin.
    mBones.reserve(inverseBinds.size());
    for (const TMat4& inverseBind : inverseBinds)
        mBones.push_back({inverseBind, TMat4(), TMat4()});
}

std::shared_ptr<TSkinMesh> TSkinMesh::CreateFromMessage(const TString& baseName, const LfProtoBuf::Skin& message)
{
    const TString name(message.name().data(), message.name().size());
    // Tested before the mesh is built, so a refused message leaves no mesh registered.
    if (const char* fault = SkinFault(message)) {
        LogLine(TString::Printf("[TSkinMesh::CreateFromMessage] Skin %s: %s; not built.", name.CStr(), fault));
        return nullptr;
    }
    std::shared_ptr<TMeshImpl> mesh = TMeshImpl::CreateFromMessage(baseName, message.mesh());
    if (mesh == nullptr) {
        LogLine(
            TString::Printf("[TSkinMesh::CreateFromMessage] Skin %s: its mesh was not built; not built.", name.CStr()));
        return nullptr;
    }

    std::vector<TSkinVertex> skinVertices(static_cast<size_t>(message.vertex_skin_data_size()));
    for (size_t k = 0; k < skinVertices.size(); ++k) {
        const LfProtoBuf::Skin::VertexSkinData& data = message.vertex_skin_data(static_cast<int>(k));
        const auto kept = std::min(static_cast<size_t>(data.bone_indices_size()), kInfluences);
        for (size_t j = 0; j < kept; ++j) {
            skinVertices[k].mBones[j] = static_cast<uint16_t>(data.bone_indices(static_cast<int>(j)));
            // Slots start at 0, so an index without a weight ends the influences: four indices
            // with two non-zero weights leave two influences.
            if (static_cast<int>(j) < data.weights_size())
                skinVertices[k].mWeights[j] = data.weights(static_cast<int>(j));
        }
    }
    std::vector<TString> boneNames;
    for (const std::string& boneName : message.bone_names())
        boneNames.emplace_back(boneName.data(), boneName.size());
    std::vector<TMat4> inverseBinds;
    for (const LfProtoBuf::Mat4& matrix : message.inverse_bind_matrices())
        inverseBinds.push_back(Mat4ToMatrix(matrix));

    auto skin = std::make_shared<TSkinMesh>(name, mesh, std::move(skinVertices), std::move(boneNames), inverseBinds);
    if (TAssetManager* assets = GetAssetManager())
        assets->AddAsset(baseName + "<" + name + ">", false, skin);
    return skin;
}

void TSkinMesh::WriteToMessage(LfProtoBuf::Skin& message) const
{
    message.set_name(GetName().CStr());
    for (const TSkinVertex& vertex : mSkinVertices) {
        LfProtoBuf::Skin::VertexSkinData& data = *message.add_vertex_skin_data();
        // Stops at the first weight of 0, as Skin does. A vertex without influences still adds an
        // empty entry, which keeps the counts equal as SkinFault demands on reading.
        for (size_t j = 0; j < kInfluences && vertex.mWeights[j] != 0.0f; ++j) {
            data.add_bone_indices(vertex.mBones[j]);
            data.add_weights(vertex.mWeights[j]);
        }
    }
    // The wrapped mesh is written, not the deformed copy, so the current pose is not saved.
    mMesh->WriteToMessage(*message.mutable_mesh());
    for (const TString& boneName : mBoneNames)
        message.add_bone_names(boneName.CStr());
    for (const TSkinBone& bone : mBones)
        MatrixToMat4(bone.mInverseBind, *message.add_inverse_bind_matrices());
}

void TSkinMesh::MakeCopy()
{
    // A negative count would turn into a huge size_t. At most one of the two copies is filled, and
    // with no vertices both stay empty and HasCopy stays false.
    const auto count = static_cast<size_t>(std::max(mMesh->GetVertexCount(), 0));
    if (const TVertex3d* source = mMesh->GetVertices3d())
        mSkinned3d.assign(source, source + count);
    else if (const TVertex2d* source2d = mMesh->GetVertices2d())
        mSkinned2d.assign(source2d, source2d + count);
}

TVertex3d* TSkinMesh::GetVertices3d()
{
    // Without this test a deformed copy would be overwritten with the undeformed vertices. The
    // result is null when the mesh has no 3D vertices.
    if (!HasCopy())
        MakeCopy();
    return mSkinned3d.empty() ? nullptr : mSkinned3d.data();
}

TVertex2d* TSkinMesh::GetVertices2d()
{
    if (!HasCopy())
        MakeCopy();
    return mSkinned2d.empty() ? nullptr : mSkinned2d.data();
}

const std::vector<int>& TSkinMesh::BoneIndicesFor(const TSkeleton& skeleton)
{
    // The key is the name alone, so skeletons that share a name must list their joints in the same
    // order.
    auto found = mBoneIndexCache.find(skeleton.GetName());
    if (found != mBoneIndexCache.end())
        return found->second;
    std::vector<int> indices;
    indices.reserve(mBoneNames.size());
    for (const TString& boneName : mBoneNames) {
        auto joint = skeleton.GetJointIndex().find(boneName);
        // -1 keeps the list parallel to mBoneNames: hip and knee on a skeleton with hip at 4 and
        // no knee give {4, -1}.
        indices.push_back(joint != skeleton.GetJointIndex().end() ? joint->second : -1);
    }
    // References into a std::map survive later insertions, so the entry itself can be returned.
    return mBoneIndexCache.emplace(skeleton.GetName(), std::move(indices)).first->second;
}

void TSkinMesh::Skin(const TSkeleton& skeleton)
{
    if (!HasCopy())
        MakeCopy();

    const std::vector<int>& indices = BoneIndicesFor(skeleton);
    const std::vector<TBone>& skeletonBones = skeleton.GetBones();
    for (size_t i = 0; i < mBones.size(); ++i) {
        TSkinBone& bone = mBones[i];
        const int s = i < indices.size() ? indices[i] : -1;
        const TMat4 world =
            s >= 0 && static_cast<size_t>(s) < skeletonBones.size() ? skeletonBones[s].GetWorld() : TMat4();
        // The inverse bind takes a vertex into the bone's space and the world matrix carries it to
        // the posed place. In the bind pose the two cancel out and the vertex stays put.
        TMat4::Multiply(world, bone.mInverseBind, bone.mSkin);
        TMat4 inverse;
        bone.mSkin.Inverse(inverse);
        // The inverse transpose keeps normals perpendicular under uneven scale: with x doubled,
        // (1, 1, 0) becomes (0.5, 1, 0). Transposing also moves the translation out of elements 3,
        // 7 and 11, so normals are not shifted.
        bone.mNormal = inverse.Transposed();
    }

    // At least one copy is empty, so the larger size is that of the filled one. With neither
    // filled the count is 0 and the null sources are not read.
    const size_t count = std::min(mSkinVertices.size(), std::max(mSkinned3d.size(), mSkinned2d.size()));
    const TVertex3d* source3d = mMesh->GetVertices3d();
    const TVertex2d* source2d = mMesh->GetVertices2d();
    for (size_t v = 0; v < count; ++v) {
        const TSkinVertex& influences = mSkinVertices[v];
        const TVec3 position = source3d != nullptr ? TVec3(source3d[v].x, source3d[v].y, source3d[v].z)
                                                   : TVec3(source2d[v].x, source2d[v].y, source2d[v].z);
        TVec3 skinned(0, 0, 0);
        TVec3 normal(0, 0, 0);
        // Weights are used as given, not brought to a sum of 1. With 0.75 and 0.25, x of 4 and 8
        // gives 5; a smaller sum would pull the vertex towards the origin.
        for (size_t j = 0; j < kInfluences && influences.mWeights[j] != 0.0f; ++j) {
            if (influences.mBones[j] >= mBones.size())
                continue;
            const TSkinBone& bone = mBones[influences.mBones[j]];
            const float w = influences.mWeights[j];
            skinned += TransformByRows(bone.mSkin.m, position) * w;
            if (source3d != nullptr) {
                TVec3 n = TransformByRows(bone.mNormal.m, {source3d[v].nx, source3d[v].ny, source3d[v].nz});
                // Unit length per bone keeps a scaled bone from outweighing the others in the
                // blend.
                Normalise(n.x, n.y, n.z);
                normal += n * w;
            }
        }
        if (source3d != nullptr) {
            // Unit normals that point apart blend to less than length 1.
            Normalise(normal.x, normal.y, normal.z);
            // Only position and normal are written; other fields of the vertex keep what MakeCopy
            // put there.
            TVertex3d& out = mSkinned3d[v];
            out.x = skinned.x;
            out.y = skinned.y;
            out.z = skinned.z;
            out.nx = normal.x;
            out.ny = normal.y;
            out.nz = normal.z;
        } else {
            TVertex2d& out = mSkinned2d[v];
            out.x = skinned.x;
            out.y = skinned.y;
            out.z = skinned.z;
        }
    }
}

void TSkinMesh::Draw()
{
    if (!HasCopy()) {
        mMesh->Draw();
        return;
    }
    // Skinning moves vertices without adding or reordering them, so the wrapped mesh's indices
    // still fit the copy.
    DrawMeshVertices(mMesh->GetPrimitiveType(), GetVertices3d(), GetVertices2d(), mMesh->GetVertexCount(),
                     mMesh->GetIndices(), mMesh->GetIndexCount());
}

} // namespace LF50
