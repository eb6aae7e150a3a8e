// The asset loader: the spec's Lua state and bound functions, the file and atlas lists, the
// creation of the listed assets and the weighted progress.
#include "core/render/tassetloader.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "core/foundation/tassetmanager.h"
#include "core/foundation/tfile.h"
#include "core/foundation/tfileindex.h"
#include "core/foundation/tloader.h"
#include "core/foundation/tlog.h"
#include "core/foundation/tpath.h"
#include "core/foundation/tsettings.h"
#include "core/render/ttextureatlas.h"
#include "core/script/luabinding.h"
#include "core/script/luaembedded.h"
#include "core/script/tscript.h"

namespace LF50 {

namespace {

// Collects the files a Lua spec names, creates assets and atlases from them and measures how far
// loading has come. RegisterLua runs the spec in a Lua state that exists only during that call;
// the bound functions gather flagged index names in the shared TAssetLoaderData, in the file list
// or, inside an atlas group, in the atlas members. EndAtlas turns the members into a started atlas
// and LoadAll turns the file list into assets, both recording file sizes as weights. GetProgress
// sets the finished weights against the total LoadAll summed, so it answers 1 until LoadAll has
// run.
constexpr const char* kSupportScript = "assetloadersupport.lua";

TString CutFlags(const TString& name)
{
    // "ui/a.png?x" gives "ui/a.png"; without a "?" find answers npos and substr keeps the whole
    // text.
    const std::string_view text = name.View();
    return TString(text.data(), text.substr(0, text.find('?')).size());
}

bool StartsWith(const TString& text, const TString& prefix)
{
    return text.View().starts_with(prefix.View());
}

// Removes the name and every flagged form of it ("name?flags") from the set.
void RemoveName(std::set<TString>& names, const TString& name)
{
    // Names sharing a prefix lie side by side in the ordered set, so the walk starts at the first
    // and stops at the first that lacks it.
    auto it = names.lower_bound(name);
    while (it != names.end() && StartsWith(*it, name)) {
        // For "a.png" both "a.png" and "a.png?x" go, while "a.png2" has the rest "2" and stays.
        // Erase hands back the next position, which keeps the walk valid.
        const std::string_view rest = it->View().substr(name.View().size());
        if (rest.empty() || rest.front() == '?')
            it = names.erase(it);
        else
            ++it;
    }
}

// Index names are lower case with "/" separators; masks and prefixes of a spec are matched so.
TString IndexForm(const TString& name)
{
    std::string text(name.View());
    std::replace(text.begin(), text.end(), '\\', '/');
    return TString(text.c_str(), text.size()).Lowered();
}

template <class M>
void Bind(lua_State* L, TAssetLoader* loader, M method, const char* name)
{
    PushLuaClosure(L, loader, method);
    lua_setfield(L, LUA_GLOBALSINDEX, name);
}

} // namespace

int32_t FileSizeByName(const TString& name)
{
    // A list is made on the main thread and its files read on the loader's: a file on disk is
    // sized without opening it. A pack entry or a memory block opens, which reads nothing.
    const TString location = ResolvePath(name, true);
    // Must come before the look at the first character; a name that resolves to nothing weighs 0.
    if (location.IsEmpty())
        return 0;
    if (location.CStr()[0] != '@' && location.CStr()[0] != '&') {
        std::error_code error;
        const uintmax_t size = std::filesystem::file_size(location.CStr(), error);
        // The size is held at INT32_MAX before narrowing, so a larger file cannot turn into a
        // negative weight.
        return error ? 0 : static_cast<int32_t>(std::min<uintmax_t>(size, INT32_MAX));
    }
    TFile file;
    if (!file.OpenFile(name, kFileRead))
        return 0;
    return FileDataSize(&file);
}

TAssetLoader::TAssetLoader() : mData(std::make_unique<TAssetLoaderData>())
{
}

TAssetLoader::~TAssetLoader() = default;

bool TAssetLoader::RegisterLua(const TString& scriptFile, const TString& specName)
{
    // Kept for NamesNoFile, which the running script may call. The collected data is not cleared
    // here, so a second run adds to what the first one created.
    mScriptFile = scriptFile;
    bool ran = false;
    {
        TScript script;
        lua_State* L = script.GetLuaState();
        Bind(L, this, &TAssetLoader::AddFiles, "_AddFiles");
        Bind(L, this, &TAssetLoader::NamesNoFile, "_NamesNoFile");
        Bind(L, this, &TAssetLoader::SetFlags, "SetFlags");
        Bind(L, this, &TAssetLoader::Start, "Start");
        Bind(L, this, &TAssetLoader::GetNextFile, "GetNextFile");
        Bind(L, this, &TAssetLoader::StartAtlas, "_StartAtlas");
        Bind(L, this, &TAssetLoader::EndAtlas, "_EndAtlas");
        Bind(L, this, &TAssetLoader::ReadAhead, "ReadAhead");

        // Restoring this height after each step removes whatever was left on the stack, such as an
        // error text, Load or the spec table.
        const int top = lua_gettop(L);
        if (LoadEmbeddedLua(L, kSupportScript) == 0)
            script.RunFunction(0, 0);
        else
            LogLine(TString::Printf("[TAssetLoader::RegisterLua] %s: %s", kSupportScript, lua_tostring(L, -1)));
        lua_settop(L, top);

        ran = script.RunScriptFile(scriptFile);
        if (ran && specName.IsSet()) {
            // Lua expects the function below its argument, so Load is pushed first and the spec
            // table second; RunFunction then takes one argument and answers 0 on success.
            lua_getfield(L, LUA_GLOBALSINDEX, "Load");
            lua_getfield(L, LUA_GLOBALSINDEX, specName.CStr());
            if (lua_istable(L, -1)) {
                ran = script.RunFunction(1, 0) == 0;
            } else {
                LogLine(TString::Printf("[TAssetLoader::RegisterLua] %s holds no spec table %s", scriptFile.CStr(),
                                        specName.CStr()));
                ran = false;
            }
        }
        lua_settop(L, top);
    }
    if (!ran) {
        // Half a spec would load an arbitrary part of the group; an empty loader reports done.
        LogLine(TString::Printf("[TAssetLoader::RegisterLua] The spec %s of %s failed; the loader is left empty",
                                specName.CStr(), scriptFile.CStr()));
        // This also lets go of the assets, atlases and flags that an earlier run of the same
        // loader had gathered.
        mData = std::make_unique<TAssetLoaderData>();
    }
    return ran;
}

TString TAssetLoader::GetNextFile(const TString& folder, const TString& current, bool recurse)
{
    // The name goes in as the position to continue from and comes back as the next entry; an empty
    // one starts the walk.
    TString name = IndexForm(current);
    if (!FileIndexNext(IndexForm(folder), name, recurse))
        return TString();
    return name;
}

int TAssetLoader::AddFiles(const TString& mask, bool exclude, bool recurse)
{
    // The set is chosen once per call, so an exclusion inside an atlas group touches only the
    // atlas members and one outside touches only the file list.
    const bool inAtlas = mData->mAtlasDepth > 0;
    std::set<TString>& names = inAtlas ? mData->mAtlasMembers : mData->mFileList;
    // The walk continues from the plain name, not the flagged one, because the index holds no
    // flags. Flags are attached on insertion, so SetFlags must run before the AddFiles it is meant
    // for. A name added again under other flags becomes a second entry.
    for (TString name = GetNextFile(mask, TString(), recurse); name.IsSet(); name = GetNextFile(mask, name, recurse)) {
        if (exclude)
            RemoveName(names, name);
        else
            names.insert(FlaggedName(name));
    }
    return 0;
}

void TAssetLoader::NamesNoFile(const TString& mask)
{
    LogLine(TString::Printf("[TAssetLoader::NamesNoFile] %s: %s names no file", mScriptFile.CStr(), mask.CStr()));
}

void TAssetLoader::SetFlags(const TString& prefix, const TString& flags)
{
    // Empty flags switch the prefix off, since FlaggedName passes over them; names already in a
    // list keep the flags they got.
    mData->mFlagPrefixes[IndexForm(prefix)] = flags;
}

TString TAssetLoader::FlaggedName(const TString& name) const
{
    std::string result(name.View());
    const auto& prefixes = mData->mFlagPrefixes;
    // Every prefix the name begins with sorts at or before it; walking back meets the longest first.
    for (auto it = prefixes.upper_bound(name); it != prefixes.begin();) {
        --it;
        // A prefix that does not match is skipped instead of ending the walk, as it can sort
        // between two that do: for "ui/big/x.png", "ui/a" lies between "ui/" and "ui/big/".
        if (!StartsWith(name, it->first) || it->second.IsEmpty())
            continue;
        // With "ui/" set to "a" and "ui/big/" set to "b", "ui/big/x.png" becomes "ui/big/x.png?b"
        // and then "ui/big/x.png?b,a".
        result += result.find('?') == std::string::npos ? '?' : ',';
        result += it->second.View();
    }
    return TString(result.c_str(), result.size());
}

void TAssetLoader::PruneAnimationFrames(std::set<TString>& names)
{
    // The descriptions are copied out first because the second loop erases from the set, possibly
    // another description too.
    std::vector<TString> descriptions;
    for (const TString& name : names) {
        if (CutFlags(name).View().ends_with(".xml"))
            descriptions.push_back(name);
    }
    for (const TString& description : descriptions) {
        const TString base = CutFlags(description);
        // The 4 is the length of ".xml": "ui/run.xml" gives the stem "ui/run", and "ui/run01.png"
        // goes. Whatever begins with the stem is dropped, except the description itself, so
        // unrelated files must not share it.
        const TString stem(base.CStr(), static_cast<size_t>(base.ByteLength()) - 4);
        for (auto it = names.lower_bound(stem); it != names.end() && StartsWith(*it, stem);) {
            if (*it == description)
                ++it;
            else
                it = names.erase(it);
        }
    }
}

void TAssetLoader::StartAtlas(const TString& name)
{
    // Nested groups merge into one atlas, named by the first call that brings a name.
    ++mData->mAtlasDepth;
    if (name.IsSet() && mData->mAtlasName.IsEmpty())
        mData->mAtlasName = name;
}

void TAssetLoader::EndAtlas()
{
    if (mData->mAtlasDepth > 0)
        --mData->mAtlasDepth;
    // Only the outermost end builds the atlas; the inner ones just lower the depth.
    if (mData->mAtlasDepth > 0)
        return;
    PruneAnimationFrames(mData->mAtlasMembers);
    // A group left without members makes no atlas, but its name must still be cleared or the next
    // group would inherit it.
    if (mData->mAtlasMembers.empty()) {
        mData->mAtlasName = TString();
        return;
    }
    std::shared_ptr<TTextureAtlas> atlas = TTextureAtlas::Create(mData->mAtlasName);
    int32_t weight = 0;
    for (const TString& member : mData->mAtlasMembers) {
        TTextureAtlas::AddImage(*atlas, member);
        // Sizes are looked up by the plain name, since flags are not part of the file's name.
        weight += FileSizeByName(CutFlags(member));
    }
    // Atlas and weight are pushed together because GetProgress pairs the two lists by index.
    mData->mAtlases.push_back(atlas);
    mData->mAtlasWeights.push_back(weight);
    mData->mAtlasMembers.clear();
    atlas->Start();
    mData->mAtlasName = TString();
}

void TAssetLoader::Start()
{
    if (mData->mAtlasDepth > 0)
        EndAtlas();
    LoadAll();
}

void TAssetLoader::LoadAll()
{
    if (mData->mFileList.empty() && mData->mAtlases.empty())
        return;
    // Pruned before any asset is created, so the frames of an animation are not also loaded as
    // files of their own.
    PruneAnimationFrames(mData->mFileList);
    TAssetManager* assets = GetAssetManager();
    TLoader* queue = mData->mReadAhead ? TLoader::Instance() : nullptr;
    // Taken before the first LoadAsset, so the move after the loop covers what this loop queued
    // and leaves earlier requests in place.
    const uint64_t mark = queue != nullptr ? queue->QueueMark() : 0;
    for (const TString& name : mData->mFileList) {
        std::shared_ptr<TAsset> asset = assets != nullptr ? assets->LoadAsset(name, false, false) : nullptr;
        // A missing asset manager is handled like a failed load: the name is logged and adds no
        // weight, so it cannot hold the progress below 1.
        if (asset == nullptr) {
            LogLine(TString::Printf("TAssetLoader Failed to load %s", name.CStr()));
            continue;
        }
        mData->mCreatedAssets.push_back(asset);
        // Keyed by the asset, so two names that yield the same one count once, with the size of
        // the later name.
        mData->mAssetWeights[asset] = FileSizeByName(CutFlags(name));
    }
    // Emptied so that a further Start does not create the same names again.
    mData->mFileList.clear();
    if (queue != nullptr)
        queue->MoveToBackgroundSince(mark);
    // Summed afresh, so a spec run again on the same loader counts each asset and atlas once.
    int32_t total = 0;
    for (const auto& [asset, weight] : mData->mAssetWeights)
        total += weight;
    for (int32_t weight : mData->mAtlasWeights)
        total += weight;
    mData->mTotalWeight = total;
}

float TAssetLoader::GetProgress()
{
    const int32_t total = mData->mTotalWeight;
    // Guards the division below; it also covers a group whose files all have size 0.
    if (total == 0)
        return 1.0f;
    int32_t done = 0;
    for (const auto& [asset, weight] : mData->mAssetWeights) {
        // Any state other than not loaded counts in full.
        if (asset->GetLoadState() != kAssetNotLoaded)
            done += weight;
    }
    // Atlases count in part: with a loaded asset of 300, a waiting one of 100 and an atlas of 200
    // at 0.5, done is 400 of 600, about 0.67.
    for (size_t i = 0; i < mData->mAtlases.size(); ++i)
        done += static_cast<int32_t>(mData->mAtlases[i]->GetProgress() * static_cast<float>(mData->mAtlasWeights[i]));
    if (done < total) {
        // This blocks the calling thread on each unfinished query; a setting of 0 or less turns
        // the wait off.
        const int delay = GetConfigValue(SettingKeys::kAssetLoaderDelay, "25").ToInt();
        if (delay > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    }
    return static_cast<float>(done) / static_cast<float>(total);
}

} // namespace LF50
