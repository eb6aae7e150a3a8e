// Models: building from model-file messages, drawing the parts, and writing them back.
#include "core/model/tmodel.h"

#include "core/foundation/tassetmanager.h"
#include "core/model/t3danimationinstance.h"
#include "core/model/tmesh.h"
#include "core/model/tmessageconversions.h"
#include "core/model/tskeleton.h"
#include "core/model/tskinmesh.h"
#include "core/proto/model.pb.h"
#include "core/render/teffect.h"
#include "core/render/trenderer.h"

namespace LF50 {

// Builds skinned models from messages, draws part lists through the renderer and writes models
// back into messages. CreateFromMessage finds each mesh by name in the asset manager, so meshes
// have to be registered before the models that use them. Drawing walks the part list the caller
// hands in, not the model's own. The skinned draw poses the model's one skeleton and reads its
// bones straight afterwards, so two draws of the same model must not overlap.
LF50_DEFINE_CLASS_ID(TModel)
LF50_DEFINE_CLASS_ID(TModelImpl)
LF50_DEFINE_DERIVED_CLASS(TModelImpl, TModel)
LF50_DEFINE_CLASS_ID(TSkinnedModel)
LF50_DEFINE_DERIVED_CLASS(TSkinnedModel, TModelImpl)

const char* TModel::GetClassName() const
{
    return "TModel";
}

bool TModel::IsKindOf(::LF50::ClassId id) const
{
    if (id == TModel::ClassId() || TAsset::IsKindOf(id))
        return true;
    // A stand-in answers for the model it stands for, which it may have to find first.
    const std::shared_ptr<TModel> target = const_cast<TModel*>(this)->GetTarget();
    // A real model has no target, so an id not matched above ends here as false.
    return target != nullptr && target->IsKindOf(id);
}

void TModel::GetBoneTransform(TMat4& out, const TString& /*bone*/, const TAnimationInstanceList& /*animations*/)
{
    out = TMat4();
}

TModel::TModelMeshData* TModel::FindIn(TMeshDataList& parts, const TString& meshName)
{
    // A part without a mesh has no name and cannot match. The result points into the caller's list
    // and holds until that entry is erased.
    for (TModelMeshData& part : parts)
        if (part.mMesh != nullptr && part.mMesh->GetName() == meshName)
            return &part;
    return nullptr;
}

TModelImpl::TModelImpl(const TString& name, const TMat4& transform, const TMeshDataList& parts)
    : TModel(name), mParts(parts), mTransform(transform)
{
}

bool TModelImpl::Process()
{
    return true;
}

void TModelImpl::LoadNow()
{
    // Only the not-loaded state queues a load. In any other state, failed included, the accessors
    // go on with what the constructor stored.
    if (GetLoadState() == kAssetNotLoaded)
        QueueLoad(true);
}

const TMat4& TModelImpl::GetTransform()
{
    LoadNow();
    return mTransform;
}

TModel::TMeshDataList& TModelImpl::GetMeshDataList()
{
    LoadNow();
    return mParts;
}

TModel::TModelMeshData* TModelImpl::FindMeshData(const TString& meshName)
{
    LoadNow();
    return FindIn(mParts, meshName);
}

void TModelImpl::Draw(TMeshDataList& parts, const TAnimationInstanceList& /*animations*/, const TMat4& world)
{
    LoadNow();
    TRenderer& renderer = *TRenderer::Instance();
    // Held by value, so the SetWorldMatrix calls below cannot alter what is restored at the end.
    const TMat4 saved = renderer.GetWorldMatrix();
    renderer.SetWorldMatrix(world);
    for (TModelMeshData& part : parts) {
        // Set even when empty; otherwise a part without an effect would be drawn with the previous
        // part's.
        renderer.SetEffect(part.mEffect);
        if (part.mMesh != nullptr)
            part.mMesh->Draw();
    }
    renderer.SetWorldMatrix(saved);
}

void TModelImpl::WriteToMessage(LfProtoBuf::Model& message)
{
    message.set_name(GetName().CStr());
    MatrixToMat4(GetTransform(), *message.mutable_transform());
    for (const TModelMeshData& part : GetMeshDataList()) {
        // Entries are appended and nothing is cleared first, so a message that already holds
        // meshes keeps them in front.
        LfProtoBuf::Model::MeshData& entry = *message.add_meshes();
        entry.set_mesh_name(part.mMesh != nullptr ? part.mMesh->GetName().CStr() : "");
        entry.set_flag(part.mFlag);
        entry.set_extra_name(part.mBoneName.CStr());
        // mutable_effect creates the sub-message just by being called, so it is left alone when
        // there is no effect; has_effect then stays false for the reader.
        if (part.mEffect != nullptr)
            part.mEffect->WriteToMessage(*entry.mutable_effect());
    }
}

// The skeleton is copied because Draw poses it in place; a shared one would change under its other
// holders.
TSkinnedModel::TSkinnedModel(const TString& name, const TMat4& transform, const TMeshDataList& parts,
                             const std::shared_ptr<TSkeleton>& skeleton)
    : TModelImpl(name, transform, parts),
      mSkeleton(skeleton != nullptr ? std::make_shared<TSkeleton>(*skeleton) : nullptr)
{
    // Everything is in hand already; with this state LoadNow finds nothing to queue.
    SetLoadState(kAssetLoaded);
}

std::shared_ptr<TSkinnedModel> TSkinnedModel::CreateFromMessage(const TString& baseName,
                                                                const LfProtoBuf::Model& message)
{
    if (!message.has_skeleton())
        return nullptr;
    const std::shared_ptr<TSkeleton> skeleton = TSkeleton::CreateFromMessage(message.skeleton());
    TAssetManager* assets = GetAssetManager();
    TMeshDataList parts;
    for (const LfProtoBuf::Model::MeshData& entry : message.meshes()) {
        const TString meshName(entry.mesh_name().data(), entry.mesh_name().size());
        // With baseName "tree" and a mesh named "leaf" the key is "tree<leaf>", the same pattern
        // the model itself is registered under below.
        const std::shared_ptr<TAsset> asset =
            assets != nullptr ? assets->FindAsset(baseName + "<" + meshName + ">") : nullptr;
        std::shared_ptr<TMesh> mesh = SharedCast<TMesh>(asset.get());
        if (mesh == nullptr)
            continue;
        TModelMeshData part;
        part.mMesh = std::move(mesh);
        if (entry.has_effect())
            part.mEffect = TEffect::CreateFromMessage(baseName, entry.effect());
        part.mFlag = entry.flag();
        parts.push_back(std::move(part));
    }
    const TString name(message.name().data(), message.name().size());
    auto model = std::make_shared<TSkinnedModel>(name, Mat4ToMatrix(message.transform()), parts, skeleton);
    // Registered only once complete, so a lookup cannot meet a half-built model. Without an asset
    // manager no mesh was found above either: the model is returned with no parts and
    // unregistered.
    if (assets != nullptr)
        assets->AddAsset(baseName + "<" + name + ">", false, model);
    return model;
}

void TSkinnedModel::Draw(TMeshDataList& parts, const TAnimationInstanceList& animations, const TMat4& world)
{
    if (mSkeleton == nullptr) {
        TModelImpl::Draw(parts, animations, world);
        return;
    }
    // The order matters: Pose sets the bones from the animations, UpdateWorldMatrices derives the
    // world matrices from them, and the placing and skinning below read the result.
    mSkeleton->Pose(animations);
    mSkeleton->UpdateWorldMatrices();
    TRenderer& renderer = *TRenderer::Instance();
    const TMat4 saved = renderer.GetWorldMatrix();
    renderer.SetWorldMatrix(world);
    const std::map<TString, int>& nodes = mSkeleton->GetNodeIndex();
    for (TModelMeshData& part : parts) {
        renderer.SetEffect(part.mEffect);
        if (part.mMesh == nullptr)
            continue;
        // An empty bone name and one the skeleton does not know both give end(), and the part is
        // then placed by world alone.
        const auto bone = part.mBoneName.IsEmpty() ? nodes.end() : nodes.find(part.mBoneName);
        if (bone != nodes.end()) {
            // Bone matrices keep their translation in elements 3, 7 and 11; the renderer's in
            // 12 to 14.
            TMat4 placed;
            // A bone moved by (5, 0, 0) has 5 in element 3, which the transpose brings to element
            // 12. With a world matrix that only moves by (0, 2, 0), the part lands at (5, 2, 0).
            TMat4::Multiply(mSkeleton->GetBones()[static_cast<size_t>(bone->second)].GetWorld().Transposed(), world,
                            placed);
            renderer.SetWorldMatrix(placed);
        }
        if (auto skin = SharedCast<TSkinMesh>(part.mMesh.get()))
            skin->Skin(*mSkeleton);
        part.mMesh->Draw();
        // Puts the plain world matrix back, or a following part without a bone would inherit this
        // bone's placement.
        if (bone != nodes.end())
            renderer.SetWorldMatrix(world);
    }
    renderer.SetWorldMatrix(saved);
}

void TSkinnedModel::GetBoneTransform(TMat4& out, const TString& bone, const TAnimationInstanceList& animations)
{
    // The constructor sets the loaded state, so this applies only after the state has been put
    // back. The answer does not depend on the load: the base writes the identity either way.
    if (GetLoadState() == kAssetNotLoaded)
        QueueLoad(false);
    TModel::GetBoneTransform(out, bone, animations);
}

void TSkinnedModel::WriteToMessage(LfProtoBuf::Model& message)
{
    // CreateFromMessage builds nothing unless has_skeleton is true, so the sub-message is created
    // only for a real skeleton.
    if (mSkeleton != nullptr)
        mSkeleton->WriteToMessage(*message.mutable_skeleton());
    TModelImpl::WriteToMessage(message);
}

} // namespace LF50
