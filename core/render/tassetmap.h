// TAssetMap: a named set of assets that a window keeps alive together and looks textures up
// in. Names are lower-cased with "/" separators; entries live until the map goes.
#pragma once

#include <map>
#include <memory>

#include "core/foundation/tasset.h"
#include "core/foundation/tstring.h"

namespace LF50 {

class TTexture;

class TAssetMap {
public:
    // Holds the asset under the name; without one, loads it through the asset manager (logged
    // unless quiet when nothing comes).
    void AddAsset(const TString& name, bool quiet, const std::shared_ptr<TAsset>& asset = nullptr);
    // The texture held under the name (loaded first when auto-load is on); null, logged, when
    // there is none.
    std::shared_ptr<TTexture> GetTexture(const TString& name);

    void SetAutoLoad(bool autoLoad) { mAutoLoad = autoLoad; }
    bool GetAutoLoad() const { return mAutoLoad; }

private:
    std::map<TString, std::shared_ptr<TAsset>> mAssets;
    bool mAutoLoad = false;
};

} // namespace LF50
