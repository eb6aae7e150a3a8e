// TAssetMap: a named set of assets that a window keeps alive together and looks textures,
// animated textures and sounds up in. Names are lower-cased with "/" separators; entries live
// until the map is emptied or goes.
#pragma once

#include <map>
#include <memory>

#include "core/foundation/tasset.h"
#include "core/foundation/tstring.h"

namespace LF50 {

class TAnimatedTexture;
class TSound;
class TTexture;

class TAssetMap {
public:
    // Holds the asset under the name; without one, loads it through the asset manager (logged
    // unless quiet when nothing comes).
    void AddAsset(const TString& name, bool quiet, const std::shared_ptr<TAsset>& asset = nullptr);
    // The asset of that type held under the name (loaded first when auto-load is on); null when
    // there is none or it is of another type. A name not held at all is logged.
    std::shared_ptr<TTexture> GetTexture(const TString& name);
    std::shared_ptr<TAnimatedTexture> GetAnimatedTexture(const TString& name);
    std::shared_ptr<TSound> GetSound(const TString& name);
    // Lets go of every asset; a playing sound plays on (its voice holds it).
    void Clear() { mAssets.clear(); }
    size_t GetSize() const { return mAssets.size(); }

    void SetAutoLoad(bool autoLoad) { mAutoLoad = autoLoad; }

private:
    // The asset under the normalised key, auto-loaded when missing; null when still missing.
    std::shared_ptr<TAsset> Find(const TString& key);

    std::map<TString, std::shared_ptr<TAsset>> mAssets;
    bool mAutoLoad = false;
};

} // namespace LF50
