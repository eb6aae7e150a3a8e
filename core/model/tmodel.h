// TModel: a named group of mesh parts of one object, each with its own chain of effect passes,
// a model transform and, when animated, a skeleton. Models are built complete by their
// container's load step and never change; callers draw them through model instances, which hand
// in their own copy of the part list, their animations and their world matrix.
//
// TModelImpl is the static model; TSkinnedModel poses its own skeleton copy from the instance's
// animations inside each draw, so posing and drawing stay on the main thread, one instance
// after the other.
#pragma once

#include <list>
#include <memory>
#include <vector>

#include "core/foundation/tasset.h"
#include "core/foundation/tmatrix.h"
#include "core/foundation/tstring.h"

namespace LfProtoBuf {
class Model;
} // namespace LfProtoBuf

namespace LF50 {

class T3dAnimationInstance;
class TEffect;
class TMesh;
class TSkeleton;

using TAnimationInstanceList = std::vector<std::shared_ptr<T3dAnimationInstance>>;

class TModel : public TAsset {
public:
    LF50_CLASS_PROTOCOL

    // One part: its geometry, the bone it hangs on (node name, empty when none), its first
    // pass and the file's flag, which drawing does not consult.
    struct TModelMeshData {
        std::shared_ptr<TMesh> mMesh;
        TString mBoneName;
        std::shared_ptr<TEffect> mEffect;
        bool mFlag = true;
    };
    // Parts in drawing order; entries keep their addresses while others come and go.
    using TMeshDataList = std::list<TModelMeshData>;

    // The model named "file<model>": the container's model when the file is loaded; while it
    // loads, a stand-in that finds it on first use, or empty where the flavour has no stand-ins;
    // empty for a name without "<" and ">" after it or a file no container is made for.
    static std::shared_ptr<TModel> GetByName(const TString& name);

    const TString& GetName() const { return mName; }
    // The stand-in's model; empty for a real model.
    virtual std::shared_ptr<TModel> GetTarget() { return {}; }
    virtual const TMat4& GetTransform() = 0;
    // Draws the parts (the instance's copy) posed by the animations, placed by world.
    virtual void Draw(TMeshDataList& parts, const TAnimationInstanceList& animations, const TMat4& world) = 0;
    // The identity, for every model.
    virtual void GetBoneTransform(TMat4& out, const TString& bone, const TAnimationInstanceList& animations);
    virtual TMeshDataList& GetMeshDataList() = 0;
    // The first part whose mesh has exactly that name; null when none.
    virtual TModelMeshData* FindMeshData(const TString& meshName) = 0;
    virtual void WriteToMessage(LfProtoBuf::Model& message) = 0;

protected:
    explicit TModel(const TString& name) : mName(name) { }

    // The first part of the list whose mesh has exactly that name.
    static TModelMeshData* FindIn(TMeshDataList& parts, const TString& meshName);

private:
    TString mName;
};

class TModelImpl : public TModel {
public:
    LF50_CLASS_PROTOCOL

    // Not loaded until a load step runs (see Process).
    TModelImpl(const TString& name, const TMat4& transform, const TMeshDataList& parts);

    // Nothing to read: a model is built whole. True.
    bool Process() override;
    const TMat4& GetTransform() override;
    // Sets world, then each part's effect (also none) and draws its mesh; the world matrix is
    // put back afterwards.
    void Draw(TMeshDataList& parts, const TAnimationInstanceList& animations, const TMat4& world) override;
    TMeshDataList& GetMeshDataList() override;
    TModelMeshData* FindMeshData(const TString& meshName) override;
    void WriteToMessage(LfProtoBuf::Model& message) override;

protected:
    // Waits for the load step while the model is not loaded.
    void LoadNow();

private:
    TMeshDataList mParts;
    TMat4 mTransform;
};

class TSkinnedModel : public TModelImpl {
public:
    LF50_CLASS_PROTOCOL

    // Loaded; keeps its own copy of the skeleton (none without one).
    TSkinnedModel(const TString& name, const TMat4& transform, const TMeshDataList& parts,
                  const std::shared_ptr<TSkeleton>& skeleton);

    // The model of the message, registered as baseName<name>; empty without a skeleton. Parts
    // whose mesh is not registered as baseName<mesh> are left out; an absent transform is all
    // zeros.
    static std::shared_ptr<TSkinnedModel> CreateFromMessage(const TString& baseName, const LfProtoBuf::Model& message);

    // Poses the skeleton from the animations, then draws each part: one on a bone is placed by
    // transpose(bone world) x world, a skin mesh is skinned first. Without a skeleton, as a
    // static model.
    void Draw(TMeshDataList& parts, const TAnimationInstanceList& animations, const TMat4& world) override;
    void GetBoneTransform(TMat4& out, const TString& bone, const TAnimationInstanceList& animations) override;
    void WriteToMessage(LfProtoBuf::Model& message) override;

    const std::shared_ptr<TSkeleton>& GetSkeleton() const { return mSkeleton; }

private:
    std::shared_ptr<TSkeleton> mSkeleton;
};

} // namespace LF50
