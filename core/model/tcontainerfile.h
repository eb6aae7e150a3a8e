// TContainerFile: the asset that stands for one model file. Its load step (on the loader
// thread) builds the file's cameras, meshes, models and animations into four lists, which never
// change afterwards; every object is also registered with the asset manager as
// base<object>, so "models/chest<lid>" finds the mesh lid of models/chest.p3d.
//
// Threads: the lists are written only by the load step and read only after the load state is
// published. A getter on a container still unloaded waits for the loader thread; on the loader
// thread itself it answers from the lists as they stand (empty before the load).
#pragma once

#include <memory>
#include <vector>

#include "core/foundation/tasset.h"
#include "core/foundation/tstring.h"

namespace LF50 {

class TAnimation;
class TCamera;
class TMesh;
class TModel;

class TContainerFile : public TAsset {
public:
    LF50_CLASS_PROTOCOL

    // The container for a file name: the asset cached under it (a cached asset of another kind
    // answers empty), else a new .p3d container, else whatever the asset manager makes of the
    // name with its extension search, when that is a container. A new container is cached under
    // the name and queued for loading: urgently (the call waits) with urgent set, else in the
    // background.
    static std::shared_ptr<TContainerFile> CreateForFile(const TString& name, bool urgent);

protected:
    TContainerFile() = default;
};

class TContainerFileImpl : public TContainerFile {
public:
    LF50_CLASS_PROTOCOL

    // The logical name of the file.
    virtual const TString& GetFileName() const = 0;
    // The file name without options ("?..."), object part ("<...>") and a final ".dae", then
    // ".p3d" (case matters): models/chest.p3d gives models/chest.
    TString GetBaseName() const;

    const std::vector<std::shared_ptr<TCamera>>& GetCameras();
    const std::vector<std::shared_ptr<TMesh>>& GetMeshes();
    const std::vector<std::shared_ptr<TModel>>& GetModels();
    const std::vector<std::shared_ptr<TAnimation>>& GetAnimations();
    // The first object of exactly that name (case matters); empty when none.
    std::shared_ptr<TCamera> FindCamera(const TString& name);
    std::shared_ptr<TMesh> FindMesh(const TString& name);
    std::shared_ptr<TModel> FindModel(const TString& name);
    std::shared_ptr<TAnimation> FindAnimation(const TString& name);
    // Camera, then mesh, model, animation, by the object's own name.
    std::shared_ptr<TAsset> FindObject(const TString& name);

    // Registers every object, cameras, meshes, models, animations in list order, as
    // base<name> (for loaders whose builders do not register their objects).
    void RegisterObjects();

protected:
    TContainerFileImpl() = default;
    // Lets go of animations, models, meshes, then cameras.
    ~TContainerFileImpl() override;

    // For the load step only.
    std::vector<std::shared_ptr<TCamera>> mCameras;
    std::vector<std::shared_ptr<TMesh>> mMeshes;
    std::vector<std::shared_ptr<TModel>> mModels;
    std::vector<std::shared_ptr<TAnimation>> mAnimations;

private:
    // Waits for the load step while the container is not loaded (not on the loader thread).
    void LoadNow();
};

// Makes model files ("p3d", "dae") the asset manager's container kind and lets it find the
// objects inside them. Called by InstallEngineAssetMakers (core/app/tenginemakers.h); again is
// harmless.
void InstallModelContainers();

} // namespace LF50
