// TAssetManager: the asset cache, the making of assets from names, the loader it owns, and the
// release and restore of device data.
#include "core/foundation/tassetmanager.h"

#include <array>
#include <atomic>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <unordered_set>
#include <vector>

#include "core/foundation/tassetmakers.h"
#include "core/foundation/tloader.h"
#include "core/foundation/tlog.h"
#include "core/foundation/tmutex.h"
#include "core/foundation/tpath.h"

namespace LF50 {

namespace {

std::atomic<TAssetManager*> gManager{nullptr};

// The asset-cache lock: made with the first manager and kept until the program ends, since
// assets may register themselves from the loader thread while the program winds down.
TMutex& CacheLock()
{
    static TMutex* lock = new TMutex;
    return *lock;
}

// The extensions a name without a known one is tried with, in this order.
constexpr std::array<std::string_view, 12> kAssetExtensions = {
    ".xml", ".anm", ".jpg", ".jp2", ".png", ".spx", ".ogg", ".mesh", ".lua", ".p3d", ".dae", ".pvr",
};

// The text after the last "." of a file name; empty when it has none.
TString ExtensionOf(std::string_view file)
{
    const size_t dot = file.rfind('.');
    return dot == std::string_view::npos ? TString() : TString::FromView(file.substr(dot + 1));
}

// The object's own name in an object part "<name>" (to the end when ">" is missing).
TString ObjectNameOf(std::string_view objectPart)
{
    std::string_view name = objectPart.substr(1);
    const size_t close = name.find('>');
    return TString::FromView(close == std::string_view::npos ? name : name.substr(0, close));
}

void LoadNowIfNotLoaded(TAsset& asset, bool loadNow)
{
    if (loadNow && asset.GetLoadState() == kAssetNotLoaded)
        asset.QueueLoad(true);
}

std::shared_ptr<TAsset> FindContainerObject(const std::shared_ptr<TAsset>& container, std::string_view objectPart)
{
    const TContainerObjectFinder finder = GetContainerObjectFinder();
    if (!finder) {
        LogLine(TString::Format("[TAssetManager::LoadAsset] No container lookup registered for the object %s",
                                TString::FromView(objectPart)));
        return nullptr;
    }
    return finder(container, ObjectNameOf(objectPart));
}

// A folder may share a picture's name ("cellar" beside "cellar.png"): only a file is an asset.
bool IsFileName(const TString& name)
{
    if (!FileExists(name))
        return false;
    std::error_code error;
    return !std::filesystem::is_directory(ResolvePath(name, true).CStr(), error);
}

} // namespace

TAssetManager* GetAssetManager()
{
    return gManager.load(std::memory_order_acquire);
}

TAssetManager::TAssetManager()
{
    CacheLock();
    TAssetManager* none = nullptr;
    gManager.compare_exchange_strong(none, this, std::memory_order_acq_rel);
}

TAssetManager::~TAssetManager()
{
    ReleaseAllResources();
    std::unique_ptr<TLoader> loader;
    {
        std::lock_guard<std::mutex> guard(mLoaderLock);
        loader = std::move(mLoader);
    }
    loader.reset();
    {
        TMutexLock lock(CacheLock());
        mCache.clear();
    }
    TAssetManager* self = this;
    gManager.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

std::shared_ptr<TAsset> TAssetManager::FindAsset(const TString& name)
{
    const TString key = name.Lowered();
    TMutexLock lock(CacheLock());
    const auto entry = mCache.find(key);
    return entry != mCache.end() ? entry->second.lock() : nullptr;
}

void TAssetManager::AddAsset(const TString& name, bool aliases, const std::shared_ptr<TAsset>& asset)
{
    const TString key = name.Lowered();
    const std::weak_ptr<TAsset> weak = asset;
    TMutexLock lock(CacheLock());
    mCache[key] = weak;
    if (!aliases)
        return;
    std::string_view text = key.View();
    const size_t question = text.find('?');
    if (question != std::string_view::npos) {
        text = text.substr(0, question);
        mCache[TString::FromView(text)] = weak;
    }
    if (!text.empty() && text.back() == ']')
        return;
    // Only a "." in the last part of the path starts an extension; "data.v2/door" has none.
    const size_t dot = text.rfind('.');
    const size_t separator = text.find_last_of("/\\");
    if (dot != std::string_view::npos && (separator == std::string_view::npos || dot > separator))
        text = text.substr(0, dot);
    mCache[TString::FromView(text)] = weak;
}

TString TAssetManager::AddUniqueAsset(const TString& name, const std::shared_ptr<TAsset>& asset)
{
    TString unique = name;
    TMutexLock lock(CacheLock());
    for (;;) {
        const auto entry = mCache.find(unique.Lowered());
        if (entry == mCache.end() || entry->second.expired())
            break;
        unique = unique + "_";
    }
    mCache[unique.Lowered()] = asset;
    return unique;
}

void TAssetManager::RemoveAsset(const TString& name)
{
    const TString key = name.Lowered();
    TMutexLock lock(CacheLock());
    mCache.erase(key);
}

std::shared_ptr<TAsset> TAssetManager::LoadAsset(const TString& name, bool loadNow, bool quiet)
{
    const TString wholeName = name.Lowered();
    if (std::shared_ptr<TAsset> cached = FindAsset(wholeName)) {
        LoadNowIfNotLoaded(*cached, loadNow);
        return cached;
    }

    // name = file, then optionally "<object>", then optionally "?flags".
    std::string_view file = wholeName.View();
    std::string_view flags;
    const size_t question = file.find('?');
    if (question != std::string_view::npos) {
        flags = file.substr(question);
        file = file.substr(0, question);
    }
    std::string_view objectPart;
    const size_t angle = file.find('<');
    if (angle != std::string_view::npos) {
        objectPart = file.substr(angle);
        file = file.substr(0, angle);
    }

    // A container is cached under its own name, never under one of its objects' names, so that
    // every object of it is looked up afresh.
    const TString cacheName = objectPart.empty() ? wholeName : TString::FromView(file) + TString::FromView(flags);
    if (!objectPart.empty()) {
        if (std::shared_ptr<TAsset> container = FindAsset(cacheName)) {
            LoadNowIfNotLoaded(*container, loadNow);
            return FindContainerObject(container, objectPart);
        }
    }

    const TString found = FindAssetFile(TString::FromView(file));
    if (found.IsEmpty()) {
        if (!quiet)
            LogLine(TString::Format("TAssetManager::LoadAsset: Failed to find assetName %s with any standard "
                                    "extension (jpg/jp2/png/anm/xml/ogg/mod/p3d/dae)",
                                    wholeName));
        return nullptr;
    }

    TAssetKind kind;
    if (!AssetKindOfExtension(ExtensionOf(found.View()), kind))
        return nullptr;
    const TAssetMaker maker = GetAssetMaker(kind);
    if (!maker) {
        LogLine(
            TString::Format("[TAssetManager::LoadAsset] No maker registered for %s (%s)", found, AssetMakerName(kind)));
        return nullptr;
    }
    std::shared_ptr<TAsset> asset = maker(found + TString::FromView(flags));
    if (!asset)
        return nullptr;
    LoadNowIfNotLoaded(*asset, loadNow);
    AddAsset(cacheName, true, asset);
    return objectPart.empty() ? asset : FindContainerObject(asset, objectPart);
}

void TAssetManager::QueueLoad(std::shared_ptr<TAsset> asset, bool urgent)
{
    TLoader* loader;
    {
        std::lock_guard<std::mutex> guard(mLoaderLock);
        loader = mLoader.get();
    }
    if (loader != nullptr)
        loader->Queue(std::move(asset), urgent);
}

TLoader* TAssetManager::GetLoader()
{
    std::lock_guard<std::mutex> guard(mLoaderLock);
    if (!mLoader)
        mLoader = std::make_unique<TLoader>();
    return mLoader.get();
}

void TAssetManager::ReleaseAllResources()
{
    TMutexLock lock(CacheLock());
    // An asset cached under several names (its aliases) is released once.
    std::unordered_set<std::shared_ptr<TAsset>> released;
    for (auto entry = mCache.begin(); entry != mCache.end();) {
        if (std::shared_ptr<TAsset> asset = entry->second.lock()) {
            if (released.insert(asset).second)
                asset->ReleaseResources();
            ++entry;
        } else {
            entry = mCache.erase(entry);
        }
    }
}

void TAssetManager::RestoreAllResources()
{
    std::vector<std::weak_ptr<TAsset>> assets;
    {
        TMutexLock lock(CacheLock());
        assets.reserve(mCache.size());
        for (const auto& entry : mCache)
            assets.push_back(entry.second);
    }
    // Once per asset, however many names it is cached under: a restore may queue a new load.
    std::unordered_set<std::shared_ptr<TAsset>> restored;
    for (const std::weak_ptr<TAsset>& weak : assets) {
        std::shared_ptr<TAsset> asset = weak.lock();
        if (asset && restored.insert(asset).second)
            asset->RestoreResources();
    }
}

void TAssetManager::ReleaseAsset(std::shared_ptr<TAsset> asset)
{
    asset.reset();
}

TString FindAssetFile(const TString& name)
{
    const TString lower = name.Lowered();
    if (IsFileName(lower))
        return lower;
    std::string_view base = lower.View();
    for (const std::string_view extension : kAssetExtensions) {
        if (base.ends_with(extension)) {
            base = base.substr(0, base.size() - extension.size());
            break;
        }
    }
    for (const std::string_view extension : kAssetExtensions) {
        TString candidate = TString::FromView(base);
        candidate.Append(extension.data(), extension.size());
        if (IsFileName(candidate))
            return candidate;
    }
    return TString();
}

} // namespace LF50
