// Asset maps: assets held alive, textures found by normalised name, auto-load and the log.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/foundation/tassetmanager.h"
#include "core/render/tassetmap.h"
#include "core/render/ttexture.h"
#include "tests/support/assetsupport.h"
#include "tests/support/filesupport.h"
#include "tests/support/imagesupport.h"
#include "tests/support/logsupport.h"
#include "tests/support/rendersupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Runs an asset map against small PNG files written into a temporary folder and checks both the
// pointers it returns and the lines it logs. A test writes a picture or leaves it out, asks a map
// for it under some spelling of its name, and compares the outcome. The file layer is reset once
// the fixture's members exist and again before they are destroyed, so lookups start afresh in
// every test.
class AssetMapTest : public ::testing::Test {
protected:
    void SetUp() override { ResetFileLayer(); }
    void TearDown() override { ResetFileLayer(); }
    void Write(const std::string& name)
    {
        mTree.Write("assets/" + name, EncodeArgbPng(2, 2, std::vector<uint32_t>(4, 0xFF336699)));
    }

    TRenderHarness mHarness{16, 16};
    TTempTree mTree;
    // Must stay below mTree, since its initialiser reads mTree.Root(); members are destroyed in
    // reverse order, so it also goes before the tree.
    TCurrentFolder mHere{mTree.Root()};
    TAssetManager mManager;
};

TEST_F(AssetMapTest, HoldsAssetsAliveAndFindsTexturesByNormalisedName)
{
    TAssetMap map;
    std::shared_ptr<TFakeAsset> fake = TFakeAsset::Create("fake");
    // A weak pointer does not keep the asset alive, so once fake is reset, expired() tells whether
    // the map holds a reference of its own.
    const std::weak_ptr<TFakeAsset> watched = fake;
    map.AddAsset("Dir\\Fake.DAT", false, fake);
    fake.reset();
    EXPECT_FALSE(watched.expired());

    Write("img/a.png");
    map.AddAsset("IMG\\A.png", false);
    std::shared_ptr<TTexture> texture = map.GetTexture("img/a.png");
    ASSERT_NE(texture, nullptr);
    // Compares pointers, not contents: the map must hand out the same object that the global
    // lookup finds, not a second load.
    EXPECT_EQ(texture, TTexture::Get("img/a.png"));

    TLogCapture log;
    EXPECT_EQ(map.GetTexture("dir/fake.dat"), nullptr); // held, but no texture
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(AssetMapTest, MissingTexturesAreLoggedWithTheAutoLoadSetting)
{
    Write("img/b.png");
    struct TCase {
        bool mAutoLoad;
        const char* mName;
        bool mFound;
        std::vector<std::string> mLogged;
    };
    // In the first case the file exists but was never added, so with auto load off the lookup
    // still fails.
    const std::vector<TCase> cases = {
        {false, "img/b.png", false, {"Texture asset not found: img/b.png (auto load set to false)"}},
        {true, "IMG/B.PNG", true, {}},
        {true,
         "img/none.png",
         false,
         {"TAssetMap::AddAsset: Error loading img/none.png",
          "Texture asset not found: img/none.png (auto load set to true)"}},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.mName);
        // A new map per case keeps a texture loaded by one case from answering the next.
        TAssetMap map;
        map.SetAutoLoad(test.mAutoLoad);
        TLogCapture log;
        EXPECT_EQ(map.GetTexture(test.mName) != nullptr, test.mFound);
        for (const std::string& line : test.mLogged)
            EXPECT_TRUE(log.Contains(line)) << line;
        if (test.mLogged.empty()) {
            EXPECT_TRUE(log.Matching("Texture asset not found").empty());
        }
    }

    TLogCapture log;
    TAssetMap map;
    // Passing true as the second argument keeps the load error for this missing file out of the
    // log.
    map.AddAsset("img/none.png", true);
    EXPECT_TRUE(log.Matching("TAssetMap::AddAsset").empty());
}

} // namespace
