// The sample start screen draws its panels through the renderer and plays its jingle.
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/media/tsound.h"
#include "core/render/trenderer.h"
#include "game/core/tsamplescreen.h"
#include "tests/support/rendersupport.h"
#include "tests/support/soundsupport.h"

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

TEST(SampleScreenTest, OpeningPlaysTheSampleJingle)
{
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
