// Model instances: private copies of a model's parts and passes, drawn with the instance's own
// transform and animations.
#include "core/model/tmodelinstance.h"

#include "core/model/tmesh.h"
#include "core/render/teffect.h"

namespace LF50 {

namespace {

// A chain of clones of the passes, linked in the same order.
std::shared_ptr<TEffect> CloneChain(const std::shared_ptr<TEffect>& first)
{
    // last is the tail each new clone is hooked onto, and head is the first clone: passes A, B, C
    // give A', B', C'. An empty chain returns empty.
    std::shared_ptr<TEffect> head;
    std::shared_ptr<TEffect> last;
    for (const TEffect* pass = first.get(); pass != nullptr; pass = pass->GetNextPass().get()) {
        std::shared_ptr<TEffect> clone = pass->Clone();
        if (last != nullptr)
            last->SetNextPass(clone);
        else
            head = clone;
        last = clone;
    }
    return head;
}

} // namespace

std::shared_ptr<TModelInstance> TModelInstance::Create(const std::shared_ptr<TModel>& model)
{
    return std::make_shared<TModelInstanceImpl>(model);
}

std::shared_ptr<TModelInstance> TModelInstance::CreateByName(const TString& name)
{
    // A name that finds no model still gives an instance, one that draws nothing.
    return Create(TModel::GetByName(name));
}

TModelInstanceImpl::TModelInstanceImpl(const std::shared_ptr<TModel>& model) : mModel(model)
{
    if (mModel == nullptr)
        return;
    mParts = mModel->GetMeshDataList();
    for (TModel::TModelMeshData& part : mParts)
        part.mEffect = CloneChain(part.mEffect);
    mTransform = mModel->GetTransform();
}

const TString& TModelInstanceImpl::GetName() const
{
    // Static because a reference is returned and has to outlive the call.
    static const TString none;
    return mModel != nullptr ? mModel->GetName() : none;
}

void TModelInstanceImpl::GetBoneTransform(TMat4& out, const TString& bone)
{
    if (mModel != nullptr)
        mModel->GetBoneTransform(out, bone, mAnimations);
    else
        out = TMat4();
}

void TModelInstanceImpl::Draw()
{
    // The instance's own list goes in, so parts added or removed here, and changed effects, show
    // in this instance alone.
    if (mModel != nullptr)
        mModel->Draw(mParts, mAnimations, mTransform);
}

bool TModelInstanceImpl::AddMeshData(const TModel::TModelMeshData& part)
{
    // A part without a mesh has no name to clash with and is always appended.
    if (part.mMesh != nullptr && FindMeshData(part.mMesh->GetName()) != nullptr)
        return false;
    mParts.push_back(part);
    return true;
}

bool TModelInstanceImpl::RemoveMeshData(const TString& meshName)
{
    for (auto part = mParts.begin(); part != mParts.end(); ++part) {
        if (part->mMesh != nullptr && part->mMesh->GetName() == meshName) {
            // Erasing invalidates the iterator, so the loop must be left at once.
            mParts.erase(part);
            return true;
        }
    }
    return false;
}

TModel::TModelMeshData* TModelInstanceImpl::FindMeshData(const TString& meshName)
{
    for (TModel::TModelMeshData& part : mParts)
        if (part.mMesh != nullptr && part.mMesh->GetName() == meshName)
            return &part;
    return nullptr;
}

} // namespace LF50
