// Model lookup by "file<model>" and the stand-in for models whose file is still loading.
#include "core/model/tproxymodel.h"

#include "core/foundation/tflavour.h"
#include "core/foundation/tlog.h"
#include "core/model/tcontainerfile.h"

namespace LF50 {

LF50_DEFINE_CLASS_ID(TProxyModel)
LF50_DEFINE_DERIVED_CLASS(TProxyModel, TModel)

namespace {

// The object part of "file<object>" (up to the last ">").
TString ObjectName(const TString& name)
{
    // For "a.p3d<b>" open is 5 and close is 7, so one character from position 6 is taken: "b".
    const int32_t open = name.FindChar('<', TString::kDefaultStart, TString::kReverse);
    const int32_t close = name.FindChar('>', TString::kDefaultStart, TString::kReverse);
    return name.Substr(open + 1, close - open - 1);
}

} // namespace

std::shared_ptr<TModel> TModel::GetByName(const TString& name)
{
    const int32_t open = name.FindChar('<', TString::kDefaultStart, TString::kReverse);
    const int32_t close = name.FindChar('>', TString::kDefaultStart, TString::kReverse);
    // Refuses a name without "<", without ">" or with the last ">" before the last "<". As both
    // searches run from the end, "a<b<c>" means object "c" in file "a<b".
    if (open < 0 || close < open)
        return nullptr;
    const std::shared_ptr<TContainerFileImpl> container =
        SharedCast<TContainerFileImpl>(TContainerFile::CreateForFile(name.Substr(0, open), false).get());
    if (container == nullptr)
        return nullptr;
    if (container->GetLoadState() == kAssetLoaded)
        return container->FindModel(ObjectName(name));
    if (!TFlavour::Current().ModelLookupGivesStandIns())
        return nullptr;
    return std::make_shared<TProxyModel>(name, container);
}

TProxyModel::TProxyModel(const TString& fullName, const std::shared_ptr<TContainerFileImpl>& container)
    : TModel(fullName), mContainer(container)
{
}

bool TProxyModel::Process()
{
    LogLine("TProxyModel::Process : TProxyModels should never try to load.");
    return false;
}

std::shared_ptr<TModel> TProxyModel::GetTarget()
{
    // A missing model counts as resolved as well, so the search is not repeated on every call.
    if (mResolution != TResolution::kPending)
        return mTarget;
    // The getter waits for the container (on the loader thread it answers from what is there).
    mTarget = mContainer->FindModel(ObjectName(GetName()));
    mResolution = mTarget != nullptr ? TResolution::kFound : TResolution::kMissing;
    return mTarget;
}

const TMat4& TProxyModel::GetTransform()
{
    static const TMat4 identity;
    const std::shared_ptr<TModel> target = GetTarget();
    // The reference outlives the local pointer because mTarget goes on holding the model.
    return target != nullptr ? target->GetTransform() : identity;
}

void TProxyModel::Draw(TMeshDataList& parts, const TAnimationInstanceList& animations, const TMat4& world)
{
    // The caller's parts, animations and world matrix pass through unchanged; the target draws
    // them as if called directly.
    if (const std::shared_ptr<TModel> target = GetTarget())
        target->Draw(parts, animations, world);
}

TModel::TMeshDataList& TProxyModel::GetMeshDataList()
{
    // Kept for the program's life: callers may hold the reference.
    static TMeshDataList* const none = new TMeshDataList;
    const std::shared_ptr<TModel> target = GetTarget();
    return target != nullptr ? target->GetMeshDataList() : *none;
}

TModel::TModelMeshData* TProxyModel::FindMeshData(const TString& meshName)
{
    const std::shared_ptr<TModel> target = GetTarget();
    return target != nullptr ? target->FindMeshData(meshName) : nullptr;
}

void TProxyModel::WriteToMessage(LfProtoBuf::Model& message)
{
    // Without a target the message is left as it was, not even given a name.
    if (const std::shared_ptr<TModel> target = GetTarget())
        target->WriteToMessage(message);
}

} // namespace LF50
