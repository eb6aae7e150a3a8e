// Asset maps: assets held alive, textures, animated textures and sounds found by normalised name
// and type, auto-load, emptying and the log.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/app/tenginemakers.h"
#include "core/foundation/tassetmanager.h"
#include "core/media/tassetmap.h"
#include "core/media/tsound.h"
#include "core/render/tanimatedtexture.h"
#include "core/render/ttexture.h"
#include "tests/support/assetsupport.h"
#include "tests/support/filesupport.h"
#include "tests/support/imagesupport.h"
#include "tests/support/logsupport.h"
#include "tests/support/rendersupport.h"
#include "tests/support/soundsupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Gives each test a temporary folder of assets, a render harness and an asset manager. The members
// are constructed before SetUp runs, so the file layer is reset with the folder already in place,
// and it is reset again afterwards so that nothing carries over to the next test.
class AssetMapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetFileLayer();
        InstallEngineAssetMakers();
    }
    void TearDown() override { ResetFileLayer(); }
    // Writes a 2 by 2 image of one opaque colour below assets/. The tests then ask for the name
    // without that prefix.
    void Write(const std::string& name)
    {
        mTree.Write("assets/" + name, EncodeArgbPng(2, 2, std::vector<uint32_t>(4, 0xFF336699)));
    }

    TRenderHarness mHarness{16, 16};
    TTempTree mTree;
    // Built from the root of mTree, so it must stay declared after it; destruction runs in reverse
    // and ends this member first.
    TCurrentFolder mHere{mTree.Root()};
    TAssetManager mManager;
};

TEST_F(AssetMapTest, HoldsAssetsAliveAndFindsTexturesByNormalisedName)
{
    TAssetMap map;
    std::shared_ptr<TFakeAsset> fake = TFakeAsset::Create("fake");
    const std::weak_ptr<TFakeAsset> watched = fake;
    map.AddAsset("Dir\\Fake.DAT", false, fake);
    // With the local pointer gone, the weak pointer stays alive just as long as the map holds the
    // asset.
    fake.reset();
    EXPECT_FALSE(watched.expired());

    Write("img/a.png");
    // Added with backslash and capitals, then found in lower case with a slash: both spellings
    // lead to the same entry.
    map.AddAsset("IMG\\A.png", false);
    std::shared_ptr<TTexture> texture = map.GetTexture("img/a.png");
    ASSERT_NE(texture, nullptr);
    // The map hands out the very object that the texture lookup gives, not a second copy of the
    // image.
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
    // The first file exists but was never added, so without auto-load it counts as missing. The
    // last case logs twice, once for the failed load and once for the failed lookup. The messages
    // carry the normalised name.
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
    // Passing true as the second argument keeps a failed load out of the log; the auto-load case
    // above shows the message that appears otherwise.
    map.AddAsset("img/none.png", true);
    EXPECT_TRUE(log.Matching("TAssetMap::AddAsset").empty());
}

TEST_F(AssetMapTest, TypedLookupsAnswerTheirOwnTypeAndLogTheirOwnMessage)
{
    Write("anims/sheet.png");
    // The sheet is named without a folder and lies beside the xml file. Its single frame of 2 by 2
    // at x 0 covers the whole image.
    mTree.Write("assets/anims/glow.xml",
                R"(<s><img name="sheet.png"/><framelist><frame x="0" w="2" h="2"/></framelist></s>)");
    mTree.Write("assets/sounds/tick.ogg", OggFile("short"));
    Write("img/c.png");
    TAssetMap map;
    map.SetAutoLoad(true);

    std::shared_ptr<TAnimatedTexture> glow = map.GetAnimatedTexture("Anims\\Glow.xml");
    ASSERT_NE(glow, nullptr);
    std::shared_ptr<TSound> tick = map.GetSound("SOUNDS/tick.ogg");
    ASSERT_NE(tick, nullptr);
    EXPECT_EQ(tick->GetName(), "sounds/tick.ogg");
    // This also puts a plain texture into the map, which the type mismatch checks below rely on.
    EXPECT_NE(map.GetTexture("img/c.png"), nullptr);

    // Held under the name, but of another type: empty, and nothing logged.
    TLogCapture quiet;
    EXPECT_EQ(map.GetSound("anims/glow.xml"), nullptr);
    EXPECT_EQ(map.GetAnimatedTexture("sounds/tick.ogg"), nullptr);
    EXPECT_EQ(map.GetAnimatedTexture("img/c.png"), nullptr);
    EXPECT_TRUE(quiet.Lines().empty());

    struct TCase {
        bool mAutoLoad;
        bool mSound;
        const char* mName;
        std::string mLogged;
    };
    // The animated texture message reports the auto-load setting, while the sound message is the
    // same for both settings. In the third case glow.xml exists on disk and is missed just because
    // auto-load is off.
    const std::vector<TCase> cases = {
        {false, true, "Sounds\\None.ogg", "Sound asset not found: sounds/none.ogg"},
        {true, true, "sounds/none.ogg", "Sound asset not found: sounds/none.ogg"},
        {false, false, "anims/glow.xml", "Animated texture asset not found: anims/glow.xml (auto load set to false)"},
        {true, false, "anims/none.xml", "Animated texture asset not found: anims/none.xml (auto load set to true)"},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.mName);
        // A new map is needed for each case: the one above already holds glow.xml, and the size
        // check expects no entries at all.
        TAssetMap fresh;
        fresh.SetAutoLoad(test.mAutoLoad);
        TLogCapture log;
        if (test.mSound)
            EXPECT_EQ(fresh.GetSound(test.mName), nullptr);
        else
            EXPECT_EQ(fresh.GetAnimatedTexture(test.mName), nullptr);
        EXPECT_TRUE(log.Contains(test.mLogged)) << test.mLogged;
        // A failed lookup leaves no empty entry behind.
        EXPECT_EQ(fresh.GetSize(), 0u);
    }
}

TEST_F(AssetMapTest, EmptyingLetsGoOfTheAssetsAndTheNextLookupLoadsAgain)
{
    Write("img/d.png");
    TAssetMap map;
    map.AddAsset("img/d.png", false);
    // The returned shared pointer is gone at the end of this statement, so the weak pointer shows
    // whether the map, or anything else, still owns the texture.
    std::weak_ptr<TTexture> held = map.GetTexture("img/d.png");
    ASSERT_FALSE(held.expired());
    map.Clear();
    EXPECT_EQ(map.GetSize(), 0u);
    EXPECT_TRUE(held.expired());

    TLogCapture log;
    // The file is still on disk, but an emptied map does not go back to it until auto-load is
    // switched on.
    EXPECT_EQ(map.GetTexture("img/d.png"), nullptr);
    EXPECT_TRUE(log.Contains("Texture asset not found: img/d.png (auto load set to false)"));
    map.SetAutoLoad(true);
    EXPECT_NE(map.GetTexture("img/d.png"), nullptr);
}

} // namespace
