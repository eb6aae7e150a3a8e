// Asset maps: names normalised once, assets held until the map goes.
#include "core/render/tassetmap.h"

#include <algorithm>
#include <string>

#include "core/foundation/tassetmanager.h"
#include "core/foundation/tlog.h"
#include "core/render/ttexture.h"

namespace LF50 {

namespace {

// Keeps assets alive under normalised names and hands out the textures among them. AddAsset and
// GetTexture both normalise first, so "UI\A.png" and "ui/a.png" meet in one entry. With auto-load
// on, GetTexture fills a missing entry through AddAsset and looks again.
TString Normalised(const TString& name)
{
    std::string text(name.View());
    std::replace(text.begin(), text.end(), '\\', '/');
    return TString(text.c_str(), text.size()).Lowered();
}

} // namespace

void TAssetMap::AddAsset(const TString& name, bool quiet, const std::shared_ptr<TAsset>& asset)
{
    const TString key = Normalised(name);
    if (asset != nullptr) {
        mAssets[key] = asset;
        return;
    }
    TAssetManager* assets = GetAssetManager();
    std::shared_ptr<TAsset> loaded = assets != nullptr ? assets->LoadAsset(key, false, quiet) : nullptr;
    // A failed load leaves the map as it was, so an asset already held under the key stays.
    if (loaded != nullptr)
        mAssets[key] = std::move(loaded);
    else if (!quiet)
        LogLine(TString::Printf("TAssetMap::AddAsset: Error loading %s", key.CStr()));
}

std::shared_ptr<TTexture> TAssetMap::GetTexture(const TString& name)
{
    const TString key = Normalised(name);
    // An unknown name gets a null entry, which counts as missing: with auto-load on, each later
    // call tries the load again.
    std::shared_ptr<TAsset>* entry = &mAssets[key];
    if (*entry == nullptr && mAutoLoad) {
        AddAsset(key, false);
        entry = &mAssets[key];
    }
    if (*entry != nullptr)
        return TTexture::Cast(*entry);
    LogLine(
        TString::Printf("Texture asset not found: %s (auto load set to %s)", key.CStr(), mAutoLoad ? "true" : "false"));
    return nullptr;
}

} // namespace LF50
