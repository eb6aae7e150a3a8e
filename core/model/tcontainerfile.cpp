// Container files: lookups, base names, the factory by file name and the asset manager's hooks.
#include "core/model/tcontainerfile.h"

#include "core/foundation/tassetmakers.h"
#include "core/foundation/tassetmanager.h"
#include "core/foundation/tassetname.h"
#include "core/model/dae/tdaefile.h"
#include "core/model/tcamera.h"
#include "core/model/tmesh.h"
#include "core/model/tmodel.h"
#include "core/model/tp3dfile.h"
#include "core/render/tanimation.h"

namespace LF50 {

LF50_DEFINE_CLASS_ID(TContainerFile)
LF50_DEFINE_DERIVED_CLASS(TContainerFile, TAsset)
LF50_DEFINE_CLASS_ID(TContainerFileImpl)
LF50_DEFINE_DERIVED_CLASS(TContainerFileImpl, TContainerFile)

namespace {

// A linear search in which the first of several equal names wins. The list must hold no null
// pointers.
template <class T>
std::shared_ptr<T> FindByName(const std::vector<std::shared_ptr<T>>& objects, const TString& name)
{
    for (const std::shared_ptr<T>& object : objects)
        if (object->GetName() == name)
            return object;
    return nullptr;
}

// An object "run" of the base name "hero" is registered as "hero<run>".
template <class T>
void RegisterAll(TAssetManager& assets, const TString& baseName, const std::vector<std::shared_ptr<T>>& objects)
{
    for (const std::shared_ptr<T>& object : objects)
        assets.AddAsset(baseName + "<" + object->GetName() + ">", false, object);
}

} // namespace

// Releases the lists in a fixed order, models before meshes, whatever order the members are
// declared in. Objects still shared elsewhere live on.
TContainerFileImpl::~TContainerFileImpl()
{
    mAnimations.clear();
    mModels.clear();
    mMeshes.clear();
    mCameras.clear();
}

// Options and an object name are cut off before the extension, since they would otherwise hide it
// at the end: "a/hero.dae?x" becomes "a/hero".
TString TContainerFileImpl::GetBaseName() const
{
    TString name = GetFileName();
    const int32_t question = name.FindChar('?', 0);
    if (question >= 0)
        name = name.Substr(0, question);
    const int32_t angle = name.FindChar('<', 0);
    if (angle >= 0)
        name = name.Substr(0, angle);
    // The endings are tried one after the other on the shortened name, so "x.p3d.dae" loses both
    // and becomes "x", while "x.dae.p3d" becomes "x.dae".
    for (const char* extension : {".dae", ".p3d"}) {
        const int32_t length = name.Length();
        if (length >= 4 && name.Substr(length - 4, 4) == extension)
            name = name.Substr(0, length - 4);
    }
    return name;
}

// Only a container whose load has not begun is queued; in any other state this does nothing, so
// repeated calls are cheap.
void TContainerFileImpl::LoadNow()
{
    if (GetLoadState() == kAssetNotLoaded)
        QueueLoad(true);
}

// As with the other three getters, the first access asks for an urgent load. The result refers to
// the member list itself, so it shows later changes and must not outlive the container.
const std::vector<std::shared_ptr<TCamera>>& TContainerFileImpl::GetCameras()
{
    LoadNow();
    return mCameras;
}

const std::vector<std::shared_ptr<TMesh>>& TContainerFileImpl::GetMeshes()
{
    LoadNow();
    return mMeshes;
}

const std::vector<std::shared_ptr<TModel>>& TContainerFileImpl::GetModels()
{
    LoadNow();
    return mModels;
}

const std::vector<std::shared_ptr<TAnimation>>& TContainerFileImpl::GetAnimations()
{
    LoadNow();
    return mAnimations;
}

// Goes through the getter, as the other lookups do, so a search by name also requests the load.
std::shared_ptr<TCamera> TContainerFileImpl::FindCamera(const TString& name)
{
    return FindByName(GetCameras(), name);
}

std::shared_ptr<TMesh> TContainerFileImpl::FindMesh(const TString& name)
{
    return FindByName(GetMeshes(), name);
}

std::shared_ptr<TModel> TContainerFileImpl::FindModel(const TString& name)
{
    return FindByName(GetModels(), name);
}

std::shared_ptr<TAnimation> TContainerFileImpl::FindAnimation(const TString& name)
{
    return FindByName(GetAnimations(), name);
}

// The kinds are tried in a fixed order, so when a camera and a mesh share a name, the camera is
// returned.
std::shared_ptr<TAsset> TContainerFileImpl::FindObject(const TString& name)
{
    if (std::shared_ptr<TAsset> camera = FindCamera(name))
        return camera;
    if (std::shared_ptr<TAsset> mesh = FindMesh(name))
        return mesh;
    if (std::shared_ptr<TAsset> model = FindModel(name))
        return model;
    return FindAnimation(name);
}

// Reads the lists directly, not through the getters, so it starts no load: the objects must have
// been built before. The registered names carry no kind, so a camera and a mesh of equal name get
// the same one.
void TContainerFileImpl::RegisterObjects()
{
    TAssetManager* assets = GetAssetManager();
    if (assets == nullptr)
        return;
    const TString baseName = GetBaseName();
    RegisterAll(*assets, baseName, mCameras);
    RegisterAll(*assets, baseName, mMeshes);
    RegisterAll(*assets, baseName, mModels);
    RegisterAll(*assets, baseName, mAnimations);
}

// Gives one container per name: a cached one if the asset manager knows it, else a new one chosen
// by the file name, which is registered and queued for loading.
std::shared_ptr<TContainerFile> TContainerFile::CreateForFile(const TString& name, bool urgent)
{
    TAssetManager* assets = GetAssetManager();
    if (assets == nullptr || name.IsEmpty())
        return nullptr;
    // A cached asset of another type yields null here; no second asset is made under its name.
    if (std::shared_ptr<TAsset> cached = assets->FindAsset(name)) {
        std::shared_ptr<TContainerFile> container = SharedCast<TContainerFile>(cached.get());
        // An urgent request only pushes a load that has not begun.
        if (container != nullptr && urgent && container->GetLoadState() == kAssetNotLoaded)
            container->QueueLoad(true);
        return container;
    }
    std::shared_ptr<TContainerFile> container;
    // The extension may stand anywhere in the name, so text after it does no harm. A name with
    // both extensions becomes a TP3dFile, as that test comes first.
    if (name.Find(".p3d", TString::kDefaultStart, TString::kReverse) >= 0) {
        container = std::make_shared<TP3dFile>(name);
    } else if (name.Find(".dae", TString::kDefaultStart, TString::kReverse) >= 0) {
        container = std::make_shared<TDaeFile>(name);
    } else {
        // Other names are left to the asset manager, whose result may not be a container; that
        // case ends before anything is registered.
        const std::shared_ptr<TAsset> made = assets->LoadAsset(name, urgent, false);
        container = SharedCast<TContainerFile>(made.get());
        if (container == nullptr)
            return nullptr;
    }
    // Registered before the load is queued, so a request for the same name during loading can find
    // this container.
    assets->AddAsset(name, false, container);
    // A container the asset manager made may be loaded already; loading it again would build
    // its objects twice.
    if (container->GetLoadState() == kAssetNotLoaded)
        container->QueueLoad(urgent);
    return container;
}

// Connects containers to the asset system with two hooks: one makes a container from a file name,
// the other finds an object inside it by name.
void InstallModelContainers()
{
    // Options are no part of a model file's name.
    RegisterAssetMaker(TAssetKind::kContainer, [](const TString& fileAndFlags) -> std::shared_ptr<TAsset> {
        // Not urgent: the maker only queues the load. The first access to the container's objects
        // makes it urgent if it has not begun by then.
        return TContainerFile::CreateForFile(AssetNameStripFlags(fileAndFlags), false);
    });
    RegisterContainerObjectFinder(
        [](const std::shared_ptr<TAsset>& asset, const TString& objectName) -> std::shared_ptr<TAsset> {
            const std::shared_ptr<TContainerFileImpl> container = SharedCast<TContainerFileImpl>(asset.get());
            // Assets of other types have no objects to search and give null.
            return container != nullptr ? container->FindObject(objectName) : nullptr;
        });
}

} // namespace LF50
