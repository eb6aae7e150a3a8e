// TAssetManager: the program's cache of assets by lower-cased name (weak references, so the
// same name gives the same object while anyone holds it), the owner of the loader, the making
// of assets from names and the release and restore of all assets' device data.
//
// The cache is guarded by the asset-cache lock, a process-wide recursive TMutex that lives until
// the program ends. It is taken on its own or while a load step runs (after the loader lock);
// ReleaseAllResources calls the assets while holding it, RestoreAllResources does not.
#pragma once

#include <map>
#include <memory>
#include <mutex>

#include "core/foundation/tasset.h"
#include "core/foundation/tstring.h"

namespace LF50 {

class TLoader;

// The asset operations that the view and the platform state call.
class TAssetManagerBase {
public:
    virtual ~TAssetManagerBase() = default;
    virtual void RestoreAllResources() = 0;
    virtual void ReleaseAllResources() = 0;
    virtual void QueueLoad(std::shared_ptr<TAsset> asset, bool urgent) = 0;
    virtual void ReleaseAsset(std::shared_ptr<TAsset> asset) = 0;
};

class TAssetManager : public TAssetManagerBase {
public:
    // One per program: the first one made becomes the process's manager (GetAssetManager).
    TAssetManager();
    // Releases the device data of every live asset, deletes the loader (stopping its thread),
    // then empties the cache.
    ~TAssetManager() override;
    TAssetManager(const TAssetManager&) = delete;
    TAssetManager& operator=(const TAssetManager&) = delete;

    // The asset of a name: from the cache, else made from the file that FindAssetFile finds,
    // by the kind its extension chooses, and cached. With loadNow an asset still not loaded is
    // loaded urgently first. A name with an "<object>" part answers that object of the container
    // file. Null when nothing could be made (a missing file is logged unless quiet).
    std::shared_ptr<TAsset> LoadAsset(const TString& name, bool loadNow, bool quiet);
    // The live asset cached under the lower-cased name, else null.
    std::shared_ptr<TAsset> FindAsset(const TString& name);
    // Caches the asset under the lower-cased name, replacing any entry. With aliases also under
    // the name cut at its first "?", and under that cut at its extension (a "." in the last part
    // of the path; nothing more for a text that ends with "]").
    void AddAsset(const TString& name, bool aliases, const std::shared_ptr<TAsset>& asset);
    // Caches the asset under the name, with "_" appended while a live asset holds it, and
    // answers the name taken. The search and the entry are one step under the cache lock, so
    // two loads never take the same name.
    TString AddUniqueAsset(const TString& name, const std::shared_ptr<TAsset>& asset);
    // Forgets the lower-cased name.
    void RemoveAsset(const TString& name);

    // Hands the asset to the loader; nothing when there is no loader yet (the start-up makes it).
    void QueueLoad(std::shared_ptr<TAsset> asset, bool urgent) override;
    // The loader, made (and its thread started) when there is none.
    TLoader* GetLoader();

    // Before a device reset: every live asset drops its device data; dead entries are erased.
    void ReleaseAllResources() override;
    // After the reset: every live asset makes its device data again. Works on a copy of the
    // cache, so a restore may load or make other assets.
    void RestoreAllResources() override;
    // Lets go of the reference it is given.
    void ReleaseAsset(std::shared_ptr<TAsset> asset) override;

private:
    std::map<TString, std::weak_ptr<TAsset>> mCache; // under the asset-cache lock
    std::mutex mLoaderLock;                          // guards mLoader; taken alone, briefly
    std::unique_ptr<TLoader> mLoader;
};

// The process's asset manager, null when none exists.
TAssetManager* GetAssetManager();

// The file of an asset name: the lower-cased name when that file exists, else the name (less an
// extension of the table below) with the first extension that gives an existing file, tried in
// the order ".xml", ".anm", ".jpg", ".jp2", ".png", ".spx", ".ogg", ".mesh", ".lua", ".p3d",
// ".dae", ".pvr". The empty text when none exists.
TString FindAssetFile(const TString& name);

} // namespace LF50
