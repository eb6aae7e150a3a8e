// TAssetLoaderList: the asset loaders of one script host, one per spec key ("file:spec"), and
// the mean of their progress that loading screens show. The host calls Load for "_Load",
// Unload for "_Unload" and Reset for "LoaderReset".
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "core/foundation/tstring.h"
#include "core/render/tassetloader.h"

namespace LF50 {

class TAssetLoaderList {
public:
    // The loader of the key (made and listed when new) runs the spec and starts; the result of
    // its RegisterLua.
    bool Load(const TString& scriptFile, const TString& specName);
    // Deletes the key's loader, taking it out of the progress list too.
    void Unload(const TString& scriptFile, const TString& specName);
    // Empties the progress list; the loaders stay.
    void Reset() { mListed.clear(); }
    // The mean progress of the listed loaders; 1 with none.
    float GetProgress();
    // The loader of the key, null when none.
    TAssetLoader* Find(const TString& scriptFile, const TString& specName);

private:
    std::map<TString, std::unique_ptr<TAssetLoader>> mLoaders;
    std::vector<TAssetLoader*> mListed; // not owning
};

} // namespace LF50
