// The asset loader: specs run against a small asset tree (masks, Add and exclusions, flags per
// folder, atlas groups), failing specs, the weighted progress as the loader thread works, the
// loader list of a script host and the built-in spec language.
#include <chrono>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/app/tenginemakers.h"
#include "core/foundation/tassetmanager.h"
#include "core/foundation/tfileindex.h"
#include "core/foundation/tloader.h"
#include "core/foundation/tsettings.h"
#include "core/render/tassetloader.h"
#include "core/render/tassetloaderlist.h"
#include "core/render/ttextureatlas.h"
#include "core/script/luaembedded.h"
#include "tests/support/assetsupport.h"
#include "tests/support/filesupport.h"
#include "tests/support/imagesupport.h"
#include "tests/support/logsupport.h"
#include "tests/support/rendersupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Builds a small asset tree on disk, runs Lua specs against it and checks what TAssetLoader
// collects, creates and reports. Files writes and indexes the assets, Spec does the same for a
// script, RegisterLua turns the script into names and atlas groups, and Start creates the assets.
// The loader thread then works on its own, so tests that need a finished load poll GetProgress
// through WaitUntil. The file index is shared state: a file must be indexed before a mask can find
// it. The last tests cover the loader list and the built-in Lua texts.
std::string SmallPng(int side, uint32_t colour)
{
    return EncodeArgbPng(side, side, std::vector<uint32_t>(static_cast<size_t>(side) * side, colour));
}

// The result has the set's order, not the order in which a spec added the names, so expected lists
// must be written in that order.
std::vector<std::string> Names(const std::set<TString>& names)
{
    std::vector<std::string> result;
    for (const TString& name : names)
        result.emplace_back(name.CStr());
    return result;
}

class AssetLoaderTest : public ::testing::Test {
protected:
    // The file layer and the settings outlive a single test, so both are put into a known state
    // here and again in TearDown. GetLoader is called for its effect alone; the result is not
    // used.
    void SetUp() override
    {
        ResetFileLayer();
        InstallEngineAssetMakers();
        mManager.GetLoader();
        SetConfigValue(SettingKeys::kAssetLoaderDelay, "0");
    }
    void TearDown() override
    {
        SetConfigValue(SettingKeys::kAssetLoaderDelay, "");
        ResetFileLayer();
    }

    // Writes the files below the assets folder and indexes the folder again.
    void Files(const std::vector<std::pair<std::string, std::string>>& files)
    {
        // mSizes adds up across calls and includes scripts written through Spec, so a test that
        // wants the weight of its images must read it before writing the spec.
        for (const auto& [name, bytes] : files) {
            mTree.Write("assets/" + name, bytes);
            mSizes += static_cast<int32_t>(bytes.size());
        }
        // The old index is dropped first, so files removed since the last scan do not linger in
        // it.
        ClearFileIndex();
        ScanFolder("assets", "");
    }
    void Spec(const std::string& name, const std::string& text) { Files({{name, text}}); }

    TRenderHarness mHarness{16, 16};
    TTempTree mTree;
    // Built from mTree, so it must be declared after it. Members are destroyed in reverse order,
    // so the manager goes first, then this one, then the tree.
    TCurrentFolder mHere{mTree.Root()};
    TAssetManager mManager;
    int32_t mSizes = 0;
};

struct TSpecCase {
    const char* mTitle;
    const char* mScript;
    const char* mSpecName;
    std::vector<std::string> mFileList;
    std::vector<std::string> mAtlasNames; // "atlas:" stands for any unnamed atlas
};

TEST_F(AssetLoaderTest, SpecsCollectNamesFlagsAndAtlasGroups)
{
    Files({{"a/x.png", SmallPng(2, 0xFF0000FF)},
           {"a/sub/y.png", SmallPng(2, 0xFF00FF00)},
           {"b/z.png", SmallPng(2, 0xFFFF0000)},
           {"c/w.png", SmallPng(2, 0xFFFFFFFF)}});
    // Scripts that call Add or AddTree fill the loader directly and need no spec name; the others
    // name their table. Four backslashes here are two in the Lua source and one in the string Lua
    // sees. In the case of the prefix sorting between, 'a/r' stands between 'a/' and
    // 'a/sub/y.png', so a search that stopped at the nearest smaller prefix would miss the alpha
    // flag.
    const std::vector<TSpecCase> cases = {
        {"masks take subfolders", "S = {'a/*'}", "S", {"a/sub/y.png", "a/x.png"}, {}},
        {"Add takes one level", "Add('a/*')", "", {"a/x.png"}, {}},
        {"AddTree takes every level", "AddTree('a/*')", "", {"a/sub/y.png", "a/x.png"}, {}},
        {"masks and prefixes match whatever their case and separators",
         "SetFlags('A\\\\Sub', 'slow') S = {'A\\\\*'}",
         "S",
         {"a/sub/y.png?slow", "a/x.png"},
         {}},
        {"an exclusion removes what a mask added", "S = {'a/*', '-a/sub/*'}", "S", {"a/x.png"}, {}},
        {"flags per folder, the longer prefix first",
         "SetFlags('a/', 'alpha') SetFlags('a/sub', 'slow') S = {'a/*'}",
         "S",
         {"a/sub/y.png?slow,alpha", "a/x.png?alpha"},
         {}},
        {"an exclusion also removes flagged names",
         "SetFlags('a/', 'alpha') S = {'a/*', '-a/sub/*'}",
         "S",
         {"a/x.png?alpha"},
         {}},
        {"a prefix sorting between does not hide a folder's flags",
         "SetFlags('a/', 'alpha') SetFlags('a/r', 'slow') S = {'a/*'}",
         "S",
         {"a/sub/y.png?alpha", "a/x.png?alpha"},
         {}},
        {"nested groups join the outer atlas under the first name",
         "S = {'b/*', AsAtlas{'a/*', AsAtlas{name = 'inner', 'c/*'}}, AsAtlas{name = 'last', 'c/*'}}",
         "S",
         {"b/z.png"},
         {"inner", "last"}},
        {"a group that collects nothing makes no atlas and passes no name on",
         "S = {AsAtlas{name = 'empty', 'nothing/*'}, AsAtlas{'c/*'}}",
         "S",
         {},
         {"atlas:"}},
    };
    for (const TSpecCase& test : cases) {
        SCOPED_TRACE(test.mTitle);
        Spec("specs/case.lua", test.mScript);
        // A new loader for each case, because names and atlases pile up in a loader over several
        // specs.
        TAssetLoader loader;
        EXPECT_TRUE(loader.RegisterLua("specs/case.lua", test.mSpecName));
        EXPECT_EQ(Names(loader.GetData().mFileList), test.mFileList);
        std::vector<std::string> atlases;
        for (const auto& atlas : loader.GetData().mAtlases) {
            const std::string name = atlas->GetName().CStr();
            // An unnamed atlas gets a name that begins with "atlas:". The rest is cut off, as the
            // test does not rely on it.
            atlases.push_back(name.starts_with("atlas:") ? "atlas:" : name);
        }
        EXPECT_EQ(atlases, test.mAtlasNames);
        // Nothing collected for a group may be left over and no group may still be open once the
        // spec has run.
        EXPECT_TRUE(loader.GetData().mAtlasMembers.empty());
        EXPECT_EQ(loader.GetData().mAtlasDepth, 0);
    }
}

// The prefix is the description's name without extension and flags, "anim" here. The description
// itself stays, with its flags.
TEST_F(AssetLoaderTest, AnimationDescriptionsTakeTheirFramesOut)
{
    std::set<TString> names = {"anim.xml?alpha", "anim0001.png", "anim0002.png", "animal.png", "other.png"};
    TAssetLoader::PruneAnimationFrames(names);
    // "animal.png" begins with "anim" as well: frames are known by their prefix only.
    EXPECT_EQ(Names(names), (std::vector<std::string>{"anim.xml?alpha", "other.png"}));
}

TEST_F(AssetLoaderTest, ProgressRisesToExactlyOneAsTheLoaderThreadWorks)
{
    std::vector<std::pair<std::string, std::string>> files;
    // Sides run from 8 to 48 pixels here and from 4 to 20 below, so the files do not all weigh the
    // same and the progress moves in uneven steps.
    for (int i = 0; i < 6; ++i)
        files.push_back({"p/" + std::to_string(i) + ".png", SmallPng(8 + 8 * i, 0xFF102030u + i)});
    for (int i = 0; i < 5; ++i)
        files.push_back({"q/" + std::to_string(i) + ".png", SmallPng(4 + 4 * i, 0xFF405060u + i)});
    Files(files);
    // Read before Spec is called, which would add the script's own bytes to the sum.
    const int32_t imageBytes = mSizes;
    Spec("specs/scene.lua", "Scene = {'p/*', AsAtlas{name = 'sceneatlas', 'q/*'}}");

    TAssetLoader loader;
    // A loader with nothing to do counts as done, so a caller waiting for 1 does not hang.
    EXPECT_FLOAT_EQ(loader.GetProgress(), 1.0f);
    ASSERT_TRUE(loader.RegisterLua("specs/scene.lua", "Scene"));
    loader.Start();
    // The five files of the atlas are not among the created assets; they count through the atlas's
    // share of the weight.
    EXPECT_EQ(loader.GetData().mCreatedAssets.size(), 6u);
    ASSERT_EQ(loader.GetData().mAtlases.size(), 1u);
    EXPECT_EQ(loader.GetData().mTotalWeight, imageBytes);

    std::vector<float> seen;
    // Each poll is kept, so the values can be checked for steps backwards afterwards. The last
    // must be exactly 1, because callers compare with >= 1 and a rounding loss would keep them
    // waiting.
    ASSERT_TRUE(WaitUntil([&] {
        seen.push_back(loader.GetProgress());
        return seen.back() >= 1.0f;
    }));
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_LE(seen[i - 1], seen[i]);
    EXPECT_EQ(seen.back(), 1.0f);
    EXPECT_EQ(loader.GetData().mAtlases[0]->GetEntries().size(), 5u);

    // Running the spec again on the same loader counts each created asset once (and the new
    // atlas it makes), so the progress can still reach 1.
    ASSERT_TRUE(loader.RegisterLua("specs/scene.lua", "Scene"));
    loader.Start();
    // The list does grow by the same 6 assets again, 6 + 6 = 12, but their weight is counted once.
    // What is added to the total is the second atlas, whose weight stands at the same index as the
    // atlas.
    EXPECT_EQ(loader.GetData().mCreatedAssets.size(), 12u);
    ASSERT_EQ(loader.GetData().mAtlases.size(), 2u);
    EXPECT_EQ(loader.GetData().mTotalWeight, imageBytes + loader.GetData().mAtlasWeights[1]);
    ASSERT_TRUE(WaitUntil([&] { return loader.GetProgress() >= 1.0f; }));
    EXPECT_EQ(loader.GetProgress(), 1.0f);
}

// The loader thread serves these specs; a suspension keeps it from taking any asset meanwhile.
using AssetLoaderThreadTest = AssetLoaderTest;

// A spec read ahead queues its assets behind whatever a shown window waits for, so a switch's
// frame hold never waits for them; they still load once the loader is free.
TEST_F(AssetLoaderThreadTest, ReadAheadSpecsQueueBehindWhatWindowsWaitFor)
{
    struct TQueueCase {
        const char* mTitle;
        const char* mScript;
        bool mForeground;
    };
    const std::vector<TQueueCase> cases = {
        {"plain", "S = {'plain/*'}", true},
        {"read ahead", "ReadAhead()\nS = {'ahead/*'}", false},
    };
    // Each case has its own folder, so the second does not meet assets that the first has already
    // loaded.
    Files({{"plain/a.png", SmallPng(8, 0xFF102030u)}, {"plain/b.png", SmallPng(4, 0xFF203040u)},
           {"ahead/a.png", SmallPng(8, 0xFF304050u)}, {"ahead/b.png", SmallPng(4, 0xFF405060u)}});
    TLoader* queue = TLoader::Instance();
    ASSERT_NE(queue, nullptr);
    for (const TQueueCase& test : cases) {
        SCOPED_TRACE(test.mTitle);
        Spec("specs/s.lua", test.mScript);
        ASSERT_TRUE(queue->Suspend());
        TAssetLoader loader;
        ASSERT_TRUE(loader.RegisterLua("specs/s.lua", "S"));
        loader.Start();
        EXPECT_EQ(loader.GetData().mCreatedAssets.size(), 2u);
        EXPECT_TRUE(queue->HasWork());
        EXPECT_EQ(queue->HasForegroundWork(), test.mForeground);
        // Without this the wait below could not end, as the loader thread takes nothing while
        // suspended.
        ASSERT_TRUE(queue->Resume());
        ASSERT_TRUE(WaitUntil([&] { return loader.GetProgress() >= 1.0f; }));
        for (const std::shared_ptr<TAsset>& asset : loader.GetData().mCreatedAssets)
            EXPECT_EQ(asset->GetLoadState(), kAssetLoaded);
    }
}

TEST_F(AssetLoaderTest, EmptyLoaderAnswersOneWithoutWaiting)
{
    // The delay is set well above the bound checked below, so a GetProgress that waited it out
    // would be noticed.
    SetConfigValue(SettingKeys::kAssetLoaderDelay, "2000");
    TAssetLoader loader;
    loader.Start();
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(loader.GetProgress(), 1.0f);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(1000));
}

// A failed spec must not leave a caller with half a list or a progress that never reaches 1.
TEST_F(AssetLoaderTest, FailingSpecsLeaveAnEmptyLoaderThatIsDone)
{
    Files({{"a/x.png", SmallPng(2, 0xFF0000FF)}});
    struct TFailCase {
        const char* mTitle;
        const char* mFile;
        const char* mScript; // null: no file
        const char* mLogged;
    };
    // In the second case the mask stands before the function that raises the error, so names have
    // been named when it fails and must be dropped again. The third script runs without error but
    // gives a number, which has a message of its own.
    const std::vector<TFailCase> cases = {
        {"does not compile", "specs/syntax.lua", "S = {", "The spec S of specs/syntax.lua failed"},
        {"fails half-way", "specs/boom.lua", "S = {'a/*', function() error('boom') end}",
         "The spec S of specs/boom.lua failed"},
        {"is no table", "specs/number.lua", "S = 5", "specs/number.lua holds no spec table S"},
        {"is missing", "specs/none.lua", nullptr, "The spec S of specs/none.lua failed"},
    };
    for (const TFailCase& test : cases) {
        SCOPED_TRACE(test.mTitle);
        if (test.mScript != nullptr)
            Spec(test.mFile, test.mScript);
        TLogCapture log;
        TAssetLoader loader;
        EXPECT_FALSE(loader.RegisterLua(test.mFile, "S"));
        EXPECT_TRUE(log.Contains(test.mLogged));
        EXPECT_TRUE(loader.GetData().mFileList.empty());
        // Starting after a failure is allowed and does nothing.
        loader.Start();
        EXPECT_TRUE(loader.GetData().mCreatedAssets.empty());
        EXPECT_EQ(loader.GetProgress(), 1.0f);
    }
}

TEST_F(AssetLoaderTest, MissingFilesAreLoggedAndAddNoWeight)
{
    Files({{"a/x.png", SmallPng(2, 0xFF0000FF)}, {"a/gone.png", SmallPng(2, 0xFF00FF00)}});
    Spec("specs/s.lua", "S = {'a/*'}");
    TAssetLoader loader;
    ASSERT_TRUE(loader.RegisterLua("specs/s.lua", "S"));
    // The order is the point: the spec must see the file, so that its name is collected, and the
    // file must be gone from disk and index before Start.
    std::filesystem::remove(mTree.Path("assets/a/gone.png"));
    ClearFileIndex();
    ScanFolder("assets", "");
    TLogCapture log;
    loader.Start();
    EXPECT_TRUE(log.Contains("TAssetLoader Failed to load a/gone.png"));
    EXPECT_EQ(loader.GetData().mCreatedAssets.size(), 1u);
    // The weight is that of the remaining file alone. Weight for an asset that was never created
    // could not be worked off, and the progress would stop short of 1.
    EXPECT_EQ(loader.GetData().mTotalWeight, FileSizeByName("a/x.png"));
    EXPECT_EQ(FileSizeByName("a/gone.png"), 0);
}

// A mask that adds nothing is said with its spec file: a picture renamed or gone would otherwise
// drop out of its group unnoticed. Exclusions are not.
TEST_F(AssetLoaderTest, MasksThatNameNoFileAreLogged)
{
    Files({{"a/x.png", SmallPng(2, 0xFF0000FF)}});
    struct TCase {
        const char* mScript;
        const char* mLine; // null: nothing said
    };
    const TCase cases[] = {
        {"S = {'a/x.png', 'a/*'}", nullptr},
        {"S = {'a/x.png', 'a/gone.png'}", "[TAssetLoader::NamesNoFile] specs/s.lua: a/gone.png names no file"},
        {"S = {'a/*', '-a/gone.png'}", nullptr},
        {"S = {AsAtlas{name = 'e', 'none/*'}}", "[TAssetLoader::NamesNoFile] specs/s.lua: none/ names no file"},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.mScript);
        Spec("specs/s.lua", test.mScript);
        TLogCapture log;
        TAssetLoader loader;
        EXPECT_TRUE(loader.RegisterLua("specs/s.lua", "S"));
        if (test.mLine != nullptr)
            EXPECT_TRUE(log.Contains(test.mLine));
        else
            EXPECT_FALSE(log.Contains("names no file"));
    }
}

// An empty list answers 1, as an empty loader does.
TEST_F(AssetLoaderTest, LoaderListAveragesAndForgetsUnloadedLoaders)
{
    Files({{"a/x.png", SmallPng(2, 0xFF0000FF)}});
    Spec("specs/good.lua", "S = {'a/*'}");
    Spec("specs/bad.lua", "S = {");
    TAssetLoaderList list;
    EXPECT_EQ(list.GetProgress(), 1.0f);
    EXPECT_TRUE(list.Load("specs/good.lua", "S"));
    EXPECT_FALSE(list.Load("specs/bad.lua", "S"));
    // A bare pointer into the list, so it must not be used after the Unload of this loader below.
    TAssetLoader* good = list.Find("specs/good.lua", "S");
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(good->GetData().mCreatedAssets.size(), 1u);
    // The failed loader counts as done, so it does not hold the average below 1.
    ASSERT_TRUE(WaitUntil([&] { return list.GetProgress() >= 1.0f; }));

    // The unloaded loader is gone from the average too (read after deletion otherwise).
    list.Unload("specs/bad.lua", "S");
    EXPECT_EQ(list.Find("specs/bad.lua", "S"), nullptr);
    EXPECT_EQ(list.GetProgress(), 1.0f);
    list.Unload("specs/good.lua", "S");
    EXPECT_EQ(list.GetProgress(), 1.0f);
    // A file and spec that were unloaded can be loaded again under the same pair of names.
    EXPECT_TRUE(list.Load("specs/good.lua", "S"));
    EXPECT_NE(list.Find("specs/good.lua", "S"), nullptr);
    list.Reset();
    EXPECT_EQ(list.GetProgress(), 1.0f);
}

TEST(EmbeddedLuaTest, BuiltInTextsAreFoundByFileName)
{
    EXPECT_NE(GetEmbeddedLua("assetloadersupport.lua").find("function AsAtlas"), std::string_view::npos);
    // The null data pointer tells a missing text from one that is merely empty.
    EXPECT_EQ(GetEmbeddedLua("missing.lua").data(), nullptr);
    lua_State* L = luaL_newstate();
    EXPECT_EQ(LoadEmbeddedLua(L, "assetloadersupport.lua"), 0);
    // The same code that Lua's own file loader gives for a file it cannot open, so callers can
    // treat both alike.
    EXPECT_EQ(LoadEmbeddedLua(L, "missing.lua"), LUA_ERRFILE);
    // Frees the state together with whatever the two loads left on its stack.
    lua_close(L);
}

} // namespace
