// TAssetLoader: preloads a group of assets that a small Lua description (a spec) lists:
// folders and masks to add or exclude, flags for every file under a folder, and groups of
// images packed into one texture atlas. The spec runs in a Lua state of the loader's own on top
// of the built-in text "assetloadersupport.lua"; Start then creates the assets and queues the
// atlases, and GetProgress reports a progress between 0 and 1 weighted by file sizes.
//
// Main thread only; the loads themselves run on the loader thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "core/foundation/tasset.h"
#include "core/foundation/tstring.h"

namespace LF50 {

class TTextureAtlas;

struct TAssetLoaderData {
    std::map<TString, TString> mFlagPrefixes;
    std::set<TString> mFileList;
    std::set<TString> mAtlasMembers;
    std::vector<std::shared_ptr<TTextureAtlas>> mAtlases;
    std::vector<int32_t> mAtlasWeights;
    std::vector<std::shared_ptr<TAsset>> mCreatedAssets;
    std::map<std::shared_ptr<TAsset>, int32_t> mAssetWeights;
    int32_t mAtlasDepth = 0;
    TString mAtlasName;
    int32_t mTotalWeight = 0;
    bool mReadAhead = false;
};

class TAssetLoader {
public:
    TAssetLoader();
    virtual ~TAssetLoader();
    TAssetLoader(const TAssetLoader&) = delete;
    TAssetLoader& operator=(const TAssetLoader&) = delete;

    // Runs the script file in a fresh Lua state with the spec language, then (with a spec
    // name) calls Load on the global table of that name. True when the file ran (and the spec
    // was a table and loaded). A spec that fails is logged and leaves the loader empty.
    bool RegisterLua(const TString& scriptFile, const TString& specName);

    // The next index name below folder after current (start with the empty text); the empty
    // text at the end.
    virtual TString GetNextFile(const TString& folder, const TString& current, bool recurse);

    // The spec's bound functions (Lua "_AddFiles", "SetFlags", "Start", "_StartAtlas",
    // "_EndAtlas"): every index name under the mask joins (or, excluded, leaves) the file list
    // or, inside an atlas group, the atlas members. AddFiles answers 0.
    int AddFiles(const TString& mask, bool exclude, bool recurse);
    // "_NamesNoFile": a mask of the spec that named no file, said with the spec's file.
    void NamesNoFile(const TString& mask);
    // Every name that begins with prefix gets flags (a later call for the prefix replaces it).
    void SetFlags(const TString& prefix, const TString& flags);
    // Ends an open atlas group, then creates the listed assets (LoadAll).
    void Start();
    void StartAtlas(const TString& name);
    void EndAtlas();
    // The spec's "ReadAhead": its assets load behind everything a shown window waits for (the
    // loader's background queue), so a screen that reads the next one's pictures ahead never
    // holds its own frame for them.
    void ReadAhead() { mData->mReadAhead = true; }

    // Creates the asset of every listed name (they load as each kind does, or behind the
    // foreground when read ahead) and adds the atlas weights to the total.
    void LoadAll();
    // The loaded part of the total weight, 0..1 (1 with nothing listed). While below 1 it
    // sleeps "assetloaderdelay" milliseconds, leaving the loader thread time to work.
    float GetProgress();

    // The name with the flags of every prefix it begins with, longest prefix first.
    TString FlaggedName(const TString& name) const;
    // Drops the frame images of every animation description (".xml") of the set.
    static void PruneAnimationFrames(std::set<TString>& names);

    const TAssetLoaderData& GetData() const { return *mData; }

private:
    std::unique_ptr<TAssetLoaderData> mData;
    // The spec file running, for the log.
    TString mScriptFile;
};

// The size in bytes of a logical file; 0 when it cannot be opened.
int32_t FileSizeByName(const TString& name);

} // namespace LF50
