// The sample start screen draws its panels and its title through the renderer.
#include <gtest/gtest.h>

#include "core/foundation/tfileindex.h"
#include "core/gui/tfontregistry.h"
#include "core/gui/tglyphpages.h"
#include "core/render/trenderer.h"
#include "game/core/tsamplescreen.h"
#include "tests/support/filesupport.h"
#include "tests/support/fontsupport.h"
#include "tests/support/rendersupport.h"

using namespace LF50;
using namespace WispTest;

TEST(SampleScreenTest, FillsTheBackgroundAndThePanels)
{
    TRenderHarness harness(1024, 768);
    TRenderer& renderer = harness.Renderer();
    ASSERT_TRUE(renderer.BeginDraw());
    TSampleScreen().Draw();
    renderer.EndDraw();
    const auto packed = [](float r, float g, float b) { return PackColor(TColor(r, g, b, 1.0f)).GetValue(); };
    EXPECT_EQ(harness.Pixel(10, 10), packed(0.08f, 0.10f, 0.22f));
    EXPECT_EQ(harness.Pixel(500, 200), packed(0.55f, 0.70f, 0.85f));
    EXPECT_EQ(harness.Pixel(1000, 500), packed(0.08f, 0.10f, 0.22f));
    EXPECT_EQ(harness.Pixel(70, 555), packed(0.20f, 0.42f, 0.22f));
}

TEST(SampleScreenTest, ShowsItsTitleOnceFontsExist)
{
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
        renderer.EndDraw();
    }
    // The title band differs from the sky panel somewhere; the panel below it does not.
    const uint32_t sky = PackColor(TColor(0.55f, 0.70f, 0.85f, 1.0f)).GetValue();
    const std::vector<uint32_t> pixels = harness.ReadTarget();
    int titlePixels = 0;
    for (int y = 96; y < 200; ++y)
        for (int x = 64; x < 960; ++x)
            titlePixels += pixels[static_cast<size_t>(y) * 1024 + x] != sky ? 1 : 0;
    EXPECT_GT(titlePixels, 500);
    EXPECT_EQ(harness.Pixel(500, 400), sky);
    ReleaseGlyphPages();
    ResetFileLayer();
}
