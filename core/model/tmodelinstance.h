// TModelInstance: one placed, animated use of a 3D model. It keeps its own world transform, its
// own copy of the model's part list with private clones of every effect pass (so one instance
// can change its render settings alone) and its own animation list, which poses a skinned
// model when the instance is drawn. Main thread only; making one waits for a model still
// loading.
#pragma once

#include <memory>

#include "core/foundation/tmatrix.h"
#include "core/foundation/tstring.h"
#include "core/model/tmodel.h"

namespace LF50 {

class TModelInstance : public std::enable_shared_from_this<TModelInstance> {
public:
    virtual ~TModelInstance() = default;

    // A new instance of the model (which may be empty: the instance then draws nothing).
    static std::shared_ptr<TModelInstance> Create(const std::shared_ptr<TModel>& model);
    // The instance of the model that TModel::GetByName gives for "container<model>".
    static std::shared_ptr<TModelInstance> CreateByName(const TString& name);

    // The model's name; empty without a model.
    virtual const TString& GetName() const = 0;
    virtual TAnimationInstanceList& GetAnimations() = 0;
    // The world matrix the instance is drawn with.
    virtual TMat4& GetTransform() = 0;
    // The model's answer (the identity), or the identity without a model.
    virtual void GetBoneTransform(TMat4& out, const TString& bone) = 0;
    // Inside the renderer's 3D block, view and projection set; nothing without a model.
    virtual void Draw() = 0;
    // Appends the part as given (its effect is not cloned); false, changing nothing, when a part
    // of that mesh name is there already.
    virtual bool AddMeshData(const TModel::TModelMeshData& part) = 0;
    // Removes the first part of that mesh name; false when there is none.
    virtual bool RemoveMeshData(const TString& meshName) = 0;
    virtual TModel::TMeshDataList& GetMeshDataList() = 0;
    // The first part whose mesh has exactly that name; null when none.
    virtual TModel::TModelMeshData* FindMeshData(const TString& meshName) = 0;

protected:
    TModelInstance() = default;
};

class TModelInstanceImpl : public TModelInstance {
public:
    // Copies the model's parts with cloned effect chains, and its transform (the identity
    // without a model).
    explicit TModelInstanceImpl(const std::shared_ptr<TModel>& model);

    const TString& GetName() const override;
    TAnimationInstanceList& GetAnimations() override { return mAnimations; }
    TMat4& GetTransform() override { return mTransform; }
    void GetBoneTransform(TMat4& out, const TString& bone) override;
    void Draw() override;
    bool AddMeshData(const TModel::TModelMeshData& part) override;
    bool RemoveMeshData(const TString& meshName) override;
    TModel::TMeshDataList& GetMeshDataList() override { return mParts; }
    TModel::TModelMeshData* FindMeshData(const TString& meshName) override;

    const std::shared_ptr<TModel>& GetModel() const { return mModel; }

private:
    TAnimationInstanceList mAnimations;
    TMat4 mTransform;
    std::shared_ptr<TModel> mModel;
    TModel::TMeshDataList mParts;
};

} // namespace LF50
