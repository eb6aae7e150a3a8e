// TProxyModel: what TModel::GetByName answers while the model's file is still loading. It holds
// the full "file<model>" name and the container, and finds the model the first time it is
// used (waiting for the container when needed); from then on it forwards to it. A model that
// cannot be found leaves an empty stand-in: identity transform, no parts, nothing drawn.
// Never registered with the asset manager, never loaded by it. Main thread.
#pragma once

#include <memory>

#include "core/model/tmodel.h"

namespace LF50 {

class TContainerFileImpl;

class TProxyModel : public TModel {
public:
    LF50_CLASS_PROTOCOL

    TProxyModel(const TString& fullName, const std::shared_ptr<TContainerFileImpl>& container);

    // Logged and false: a stand-in has nothing to load.
    bool Process() override;
    // The model found on first use; empty when there is none (then for good).
    std::shared_ptr<TModel> GetTarget() override;
    const TMat4& GetTransform() override;
    void Draw(TMeshDataList& parts, const TAnimationInstanceList& animations, const TMat4& world) override;
    TMeshDataList& GetMeshDataList() override;
    TModelMeshData* FindMeshData(const TString& meshName) override;
    void WriteToMessage(LfProtoBuf::Model& message) override;

private:
    // Resolution state: not looked yet, found, or never.
    enum class TResolution { kPending, kFound, kMissing };

    std::shared_ptr<TContainerFileImpl> mContainer;
    std::shared_ptr<TModel> mTarget;
    TResolution mResolution = TResolution::kPending;
};

} // namespace LF50
