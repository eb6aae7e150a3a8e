// The sample start screen draws its panels through the renderer, preloads its images and plays
// its jingle, and shows its title once fonts exist.
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/foundation/tassetmanager.h"
#include "core/foundation/tfileindex.h"
#include "core/foundation/tsettings.h"
#include "core/gui/tfontregistry.h"
#include "core/gui/tglyphpages.h"
#include "core/media/tsound.h"
#include "core/render/tanimatedtexture.h"
#include "core/render/tproxytexture.h"
#include "core/render/trenderer.h"
#include "core/render/ttexture.h"
#include "game/core/tsamplescreen.h"
#include "tests/support/assetsupport.h"
#include "tests/support/filesupport.h"
#include "tests/support/fontsupport.h"
#include "tests/support/logsupport.h"
#include "tests/support/rendersupport.h"
#include "tests/support/soundsupport.h"

using namespace LF50;
using namespace WispTest;

// No asset manager or file index is set up here, so the test rests on the flat colour panels
// alone. One BeginDraw/EndDraw pair wraps a single Draw of a temporary screen, and the pixels are
// read after the pair has closed.
TEST(SampleScreenTest, FillsTheBackgroundAndThePanels)
{
    TRenderHarness harness(1024, 768);
    TRenderer& renderer = harness.Renderer();
    ASSERT_TRUE(renderer.BeginDraw());
    TSampleScreen().Draw();
    renderer.EndDraw();
    // Expected colours go through the same PackColor as the comparisons elsewhere, so the pixels
    // can be matched exactly, with no rounding tolerance to choose.
    const auto packed = [](float r, float g, float b) { return PackColor(TColor(r, g, b, 1.0f)).GetValue(); };
    // The first and third points expect the same background colour on either side of the sky
    // panel, so a panel that spills to the left edge or the far right fails here.
    EXPECT_EQ(harness.Pixel(10, 10), packed(0.08f, 0.10f, 0.22f));
    EXPECT_EQ(harness.Pixel(500, 200), packed(0.55f, 0.70f, 0.85f));
    EXPECT_EQ(harness.Pixel(1000, 500), packed(0.08f, 0.10f, 0.22f));
    EXPECT_EQ(harness.Pixel(70, 555), packed(0.20f, 0.42f, 0.22f));
}

// The sample content's preload spec packs every start-screen image into one atlas page, and the
// screen logs the progress up to 100%.
TEST(SampleScreenTest, PreloadsItsImagesIntoOneAtlas)
{
    ResetFileLayer();
    // The folder change has to come before the scan, because "assets" is a relative path.
    TCurrentFolder here(WISP_SOURCE_DIR);
    ScanFolder("assets", "");
    {
        // The block ends the lives of the screen, the log capture, the manager and the harness, in
        // that order, before the file layer is reset below.
        TRenderHarness harness(1024, 768);
        TAssetManager manager;
        manager.GetLoader();
        SetConfigValue(SettingKeys::kAssetLoaderDelay, "0");
        // The capture starts before the screen is constructed, so lines logged by the constructor
        // count as well.
        TLogCapture log;
        TSampleScreen screen;
        // Progress is observed through the log while whole frames are drawn. A frame that cannot
        // begin counts as "not yet" and is tried again, rather than failing the test.
        ASSERT_TRUE(WaitUntil([&] {
            if (!harness.Renderer().BeginDraw())
                return false;
            screen.Draw();
            harness.Renderer().EndDraw();
            return log.Contains("[TSampleScreen] Start screen assets: 100%");
        }));
        std::shared_ptr<TTexture> lantern = TTexture::Get("images/lantern");
        auto entry = std::dynamic_pointer_cast<TProxyTexture>(lantern);
        // The cast must succeed before the pages are compared: a texture that is not a proxy has
        // no page to ask for. Equal pages then mean one shared atlas.
        ASSERT_NE(entry, nullptr);
        for (const char* name : {"images/fireflies/firefly1", "images/fireflies/firefly4"}) {
            auto firefly = std::dynamic_pointer_cast<TProxyTexture>(TTexture::Get(name));
            ASSERT_NE(firefly, nullptr) << name;
            EXPECT_EQ(firefly->GetPage(), entry->GetPage()) << name;
        }
        SetConfigValue(SettingKeys::kAssetLoaderDelay, "");
    }
    ResetFileLayer();
}

TEST(SampleScreenTest, OpeningPlaysTheSampleJingle)
{
    // The sound file has to be in the world before the screen exists, since construction alone
    // starts the jingle: nothing is drawn, and one sound is already playing.
    TSoundWorld world(false);
    std::ifstream file(std::string(WISP_SOURCE_DIR) + "/assets/sounds/jingle.ogg", std::ios::binary);
    ASSERT_TRUE(file.good());
    world.Write("sounds/jingle.ogg", std::string(std::istreambuf_iterator<char>(file), {}));
    TSampleScreen screen;
    EXPECT_EQ(world.Manager().PlayingCount(), 1u);
    std::shared_ptr<TSound> jingle = TSound::Get("sounds/jingle", false);
    ASSERT_NE(jingle, nullptr);
    EXPECT_NEAR(jingle->GetDuration(), 1.8f, 0.01f);
}

// The firefly is an animated sprite whose frames come from the preload's atlas page.
TEST(SampleScreenTest, ShowsTheFireflyOfTheSampleContent)
{
    ResetFileLayer();
    TCurrentFolder here(WISP_SOURCE_DIR);
    ScanFolder("assets", "");
    {
        TRenderHarness harness(1024, 768);
        TAssetManager manager;
        manager.GetLoader();
        SetConfigValue(SettingKeys::kAssetLoaderDelay, "0");
        TLogCapture log;
        TSampleScreen screen;
        TRenderer& renderer = harness.Renderer();
        ASSERT_TRUE(WaitUntil([&] {
            if (!renderer.BeginDraw())
                return false;
            screen.Draw();
            screen.DrawAfterChildren();
            renderer.EndDraw();
            return log.Contains("[TSampleScreen] Start screen assets: 100%");
        }));
        // The wait may end in the very frame that logged 100%. One more complete frame is drawn so
        // that the pixels read below come from images that have finished loading.
        ASSERT_TRUE(renderer.BeginDraw());
        screen.Draw();
        screen.DrawAfterChildren();
        renderer.EndDraw();
        // The pale centre of the glow, over the sky panel.
        const uint32_t centre = harness.Pixel(800, 160);
        // Green is in bits 8 to 15 and red in bits 16 to 23. The bare sky fails both limits: its
        // green is about 0.70 * 255 = 178, below 0xE0 (224), and its red about 0.55 * 255 = 140,
        // below 0xC0 (192).
        EXPECT_GT(centre >> 8 & 0xFF, 0xE0u) << std::hex << centre;
        EXPECT_GT(centre >> 16 & 0xFF, 0xC0u) << std::hex << centre;
        // Right of it the sky shows; the drifting fireflies never reach there (the fourth sweeps
        // x 710..770 over time).
        EXPECT_EQ(harness.Pixel(840, 160), PackColor(TColor(0.55f, 0.70f, 0.85f, 1.0f)).GetValue());

        std::shared_ptr<TAnimatedTexture> firefly = TAnimatedTexture::Get("images/firefly.xml", false);
        ASSERT_NE(firefly, nullptr);
        auto frame = std::dynamic_pointer_cast<TProxyTexture>(firefly->GetCurrentFrameTexture());
        auto lantern = std::dynamic_pointer_cast<TProxyTexture>(TTexture::Get("images/lantern"));
        ASSERT_TRUE(frame != nullptr && lantern != nullptr);
        EXPECT_EQ(frame->GetPage(), lantern->GetPage());
        // With no sheet of its own, the sprite depends on the separate frame textures, which is
        // why the current frame can be a proxy into the atlas.
        EXPECT_EQ(firefly->GetSheet(), nullptr);
        // The lantern's sparks found their spec and texture.
        EXPECT_FALSE(log.Contains("[TLuaParticleSystem")) << log.Matching("[TLuaParticleSystem")[0];
        SetConfigValue(SettingKeys::kAssetLoaderDelay, "");
    }
    ResetFileLayer();
}

TEST(SampleScreenTest, ShowsItsTitleOnceFontsExist)
{
    // The bytes serve only to tell whether the build has the face; without it the test is skipped,
    // not failed.
    const std::string face = SampleFontBytes("title.ttf");
    if (face.empty())
        GTEST_SKIP() << "no sample TrueType faces in this build";
    TRenderHarness harness(1024, 768);
    ResetFileLayer();
    TCurrentFolder here(WISP_SOURCE_DIR);
    BuildFileIndex();
    TFontRegistry registry;
    registry.ScanFontFolder();
    TRenderer& renderer = harness.Renderer();
    {
        TSampleScreen screen;
        ASSERT_TRUE(renderer.BeginDraw());
        screen.Draw();
        screen.DrawAfterChildren();
        renderer.EndDraw();
    }
    // The title band differs from the sky panel somewhere (left of the animated firefly); the
    // panel below it does not.
    const uint32_t sky = PackColor(TColor(0.55f, 0.70f, 0.85f, 1.0f)).GetValue();
    // The target is read once and indexed as rows of 1024 pixels, so (64, 96) is element 96 * 1024
    // + 64 = 98368. The loop covers 636 * 104 = 66144 pixels, too many for single reads.
    const std::vector<uint32_t> pixels = harness.ReadTarget();
    int titlePixels = 0;
    for (int y = 96; y < 200; ++y)
        for (int x = 64; x < 700; ++x)
            titlePixels += pixels[static_cast<size_t>(y) * 1024 + x] != sky ? 1 : 0;
    EXPECT_GT(titlePixels, 500);
    EXPECT_EQ(harness.Pixel(500, 400), sky);
    // The glyph pages are released while the harness and its renderer still exist; both go only
    // when the test returns.
    ReleaseGlyphPages();
    ResetFileLayer();
}
