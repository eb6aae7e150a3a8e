// Asset maps: names normalised once, assets held until the map is emptied or goes.
#include "core/media/tassetmap.h"

#include <algorithm>
#include <string>

#include "core/foundation/tassetmanager.h"
#include "core/foundation/tlog.h"
#include "core/media/tsound.h"
#include "core/render/tanimatedtexture.h"
#include "core/render/ttexture.h"

namespace LF50 {

namespace {

// Lookups compare keys exactly, so both storing and finding go through this: Images\Logo and
// images/logo end up as the same entry.
TString NormalisedAssetName(const TString& name)
{
    std::string text(name.View());
    std::replace(text.begin(), text.end(), '\\', '/');
    return TString(text.c_str(), text.size()).Lowered();
}

const char* AutoLoadText(bool autoLoad)
{
    return autoLoad ? "true" : "false";
}

} // namespace

// A given asset replaces the one held under that name and skips the manager. A failed load, or the
// lack of a manager, leaves an existing entry untouched.
void TAssetMap::AddAsset(const TString& name, bool quiet, const std::shared_ptr<TAsset>& asset)
{
    const TString key = NormalisedAssetName(name);
    if (asset != nullptr) {
        mAssets[key] = asset;
        return;
    }
    TAssetManager* assets = GetAssetManager();
    std::shared_ptr<TAsset> loaded = assets != nullptr ? assets->LoadAsset(key, false, quiet) : nullptr;
    if (loaded != nullptr)
        mAssets[key] = std::move(loaded);
    else if (!quiet)
        LogLine(TString::Printf("TAssetMap::AddAsset: Error loading %s", key.CStr()));
}

std::shared_ptr<TAsset> TAssetMap::Find(const TString& key)
{
    // A failed lookup leaves no entry behind: the next one with auto-load tries the file again.
    auto entry = mAssets.find(key);
    if (entry == mAssets.end() && mAutoLoad) {
        // Loads with quiet off, so a failure is logged here and again by the calling getter. The
        // lookup is then repeated, because the earlier iterator was the end and does not show the
        // new entry.
        AddAsset(key, false);
        entry = mAssets.find(key);
    }
    return entry != mAssets.end() ? entry->second : nullptr;
}

std::shared_ptr<TTexture> TAssetMap::GetTexture(const TString& name)
{
    const TString key = NormalisedAssetName(name);
    // An asset of another type returns from here as null without a log line; the message below is
    // for names with no entry.
    if (const std::shared_ptr<TAsset> asset = Find(key))
        return TTexture::Cast(asset);
    LogLine(TString::Printf("Texture asset not found: %s (auto load set to %s)", key.CStr(), AutoLoadText(mAutoLoad)));
    return nullptr;
}

std::shared_ptr<TAnimatedTexture> TAssetMap::GetAnimatedTexture(const TString& name)
{
    const TString key = NormalisedAssetName(name);
    // The cast takes a raw pointer, and the local shared pointer keeps the asset alive while it
    // runs.
    if (const std::shared_ptr<TAsset> asset = Find(key))
        return SharedCast<TAnimatedTexture>(asset.get());
    LogLine(TString::Printf("Animated texture asset not found: %s (auto load set to %s)", key.CStr(),
                            AutoLoadText(mAutoLoad)));
    return nullptr;
}

std::shared_ptr<TSound> TAssetMap::GetSound(const TString& name)
{
    // Normalised before Find, which expects a finished key and does not convert it for its first
    // lookup.
    const TString key = NormalisedAssetName(name);
    if (const std::shared_ptr<TAsset> asset = Find(key))
        return SharedCast<TSound>(asset.get());
    LogLine(TString::Printf("Sound asset not found: %s", key.CStr()));
    return nullptr;
}

} // namespace LF50
