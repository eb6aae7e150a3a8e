// The sample start screen draws its panels and the sample content's pictures through the
// renderer.
#include <gtest/gtest.h>

#include "core/foundation/tassetmanager.h"
#include "core/render/trenderer.h"
#include "game/core/tsamplescreen.h"
#include "tests/support/filesupport.h"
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

TEST(SampleScreenTest, ShowsTheFireflyOfTheSampleContent)
{
    ResetFileLayer();
    TRenderHarness harness(1024, 768);
    TAssetManager manager;
    manager.GetLoader();
    {
        TCurrentFolder here(WISP_SOURCE_DIR);
        TSampleScreen screen;
        TRenderer& renderer = harness.Renderer();
        ASSERT_TRUE(renderer.BeginDraw());
        screen.Draw();
        renderer.EndDraw();
        // The pale centre of the glow, over the sky panel.
        const uint32_t centre = harness.Pixel(800, 160);
        EXPECT_GT(centre >> 8 & 0xFF, 0xE0u) << std::hex << centre;
        EXPECT_GT(centre >> 16 & 0xFF, 0xC0u) << std::hex << centre;
        EXPECT_EQ(harness.Pixel(760, 160), PackColor(TColor(0.55f, 0.70f, 0.85f, 1.0f)).GetValue());
    }
    ResetFileLayer();
}
