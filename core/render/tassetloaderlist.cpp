// The loader list of a script host.
#include "core/render/tassetloaderlist.h"

#include <algorithm>

namespace LF50 {

namespace {

// Keeps one loader per "file:spec" key, reruns its spec on each Load and averages the progress of
// those listed. The map owns the loaders while the list holds bare pointers to them, so both must
// change together when one is deleted.
TString Key(const TString& scriptFile, const TString& specName)
{
    return TString::Printf("%s:%s", scriptFile.CStr(), specName.CStr());
}

} // namespace

bool TAssetLoaderList::Load(const TString& scriptFile, const TString& specName)
{
    // A new key gets a null entry here, which the next lines fill.
    std::unique_ptr<TAssetLoader>& loader = mLoaders[Key(scriptFile, specName)];
    if (loader == nullptr) {
        loader = std::make_unique<TAssetLoader>();
        mListed.push_back(loader.get());
    }
    const bool ran = loader->RegisterLua(scriptFile, specName);
    // Harmless after a failed spec: its data is empty, so nothing is created.
    loader->Start();
    return ran;
}

void TAssetLoaderList::Unload(const TString& scriptFile, const TString& specName)
{
    const auto it = mLoaders.find(Key(scriptFile, specName));
    if (it == mLoaders.end())
        return;
    // The pointer leaves the list before erase destroys the loader.
    std::erase(mListed, it->second.get());
    mLoaders.erase(it);
}

float TAssetLoaderList::GetProgress()
{
    if (mListed.empty())
        return 1.0f;
    float sum = 0.0f;
    for (TAssetLoader* loader : mListed)
        sum += loader->GetProgress();
    // Loaders count equally whatever their size: 1.0 and 0.5 give 0.75.
    return sum / static_cast<float>(mListed.size());
}

TAssetLoader* TAssetLoaderList::Find(const TString& scriptFile, const TString& specName)
{
    const auto it = mLoaders.find(Key(scriptFile, specName));
    return it != mLoaders.end() ? it->second.get() : nullptr;
}

} // namespace LF50
