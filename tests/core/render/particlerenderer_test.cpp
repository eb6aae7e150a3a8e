// The particle renderer: quad corners about the particle, small effects drawn on the software
// device and read back by pixels, and draws split only where the frame changes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/foundation/tsettings.h"
#include "core/luaparticlesystem.h"
#include "core/render/tdx9view.h"
#include "core/render/teffect.h"
#include "core/render/tparticlerenderer.h"
#include "tests/support/animationsupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

class ParticleRendererTest : public TAnimationFilesTest {
protected:
    void SetUp() override
    {
        TAnimationFilesTest::SetUp();
        Write("fx/dot.png", FrameSheetPng(2, 2, {kWhite}));
        // Four 4 x 4 frames: red, green, blue, white.
        Write("anims/sheet.png", FrameSheetPng(4, 4, {kRed, kGreen, kBlue, kWhite}));
        Write("anims/four.xml", R"(<s><img name="sheet.png"/><framelist><frame x="0" w="4" h="4"/>
  <frame x="4" w="4" h="4"/><frame x="8" w="4" h="4"/><frame x="12" w="4" h="4"/></framelist></s>)");
    }

    void TearDown() override
    {
        SetConfigValue(SettingKeys::kBrokenIndexedVerts, "");
        TAnimationFilesTest::TearDown();
    }

    // One frame of the screen with the system drawn at no offset.
    void DrawFrame(TLuaParticleSystem& system)
    {
        TDx9View::Instance()->BeginFrame();
        ASSERT_TRUE(mHarness.Renderer().BeginDraw());
        ASSERT_TRUE(mHarness.Renderer().Begin2d());
        system.Draw(TVec3());
        mHarness.Renderer().End2d();
        mHarness.Renderer().EndDraw();
    }

    static const T2dParticleRenderer& Renderer(const TLuaParticleSystem& system)
    {
        return static_cast<const T2dParticleRenderer&>(system.GetRenderer());
    }
};

TEST_F(ParticleRendererTest, QuadsTurnAndScaleAboutTheParticle)
{
    struct TCase {
        const char* what;
        float up[2];
        float scale;
        float corners[4][2];
    };
    const TCase cases[] = {
        {"default up", {0, -1}, 1, {{83.5f, 41.5f}, {115.5f, 41.5f}, {83.5f, 57.5f}, {115.5f, 57.5f}}},
        // A quarter turn clockwise: the top-left corner goes to the top right.
        {"up to the right", {1, 0}, 1, {{107.5f, 33.5f}, {107.5f, 65.5f}, {91.5f, 33.5f}, {91.5f, 65.5f}}},
        {"scale 2", {0, -1}, 2, {{67.5f, 33.5f}, {131.5f, 33.5f}, {67.5f, 65.5f}, {131.5f, 65.5f}}},
        {"long up vector", {0, -2}, 1, {{67.5f, 33.5f}, {131.5f, 33.5f}, {67.5f, 65.5f}, {131.5f, 65.5f}}},
    };
    T2dParticleRenderer renderer;
    renderer.SetTexture(std::make_shared<TTestTexture>(32, 16, std::vector<uint32_t>(32 * 16, kWhite)));
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const float record[10] = {100, 50, c.up[0], c.up[1], c.scale, 1, 1, 1, 1, 0};
        TVertex2d quad[4];
        renderer.BuildQuad(quad, record, TVec3(-0.5f, -0.5f, 0), 0.5f);
        const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(quad[i].x, c.corners[i][0]) << i;
            EXPECT_FLOAT_EQ(quad[i].y, c.corners[i][1]) << i;
            EXPECT_EQ(quad[i].u, uv[i][0]);
            EXPECT_EQ(quad[i].v, uv[i][1]);
            // Colour alpha 1 at system alpha 0.5.
            EXPECT_EQ(quad[i].color.GetValue(), 0x7FFFFFFFu);
        }
    }
}

TEST_F(ParticleRendererTest, ASmallEffectLandsOnItsPixels)
{
    // Red at (4, 4) twice the dot's size, magenta at (12, 12), in both vertex forms.
    for (const char* broken : {"", "1"}) {
        SCOPED_TRACE(broken);
        SetConfigValue(SettingKeys::kBrokenIndexedVerts, broken);
        TLuaParticleSystem system;
        ASSERT_TRUE(system.Load("SetNumParticles(4) SetTexture('fx/dot.png') SetBlendMode(kBlendOpaque) "
                                "pPosition:Init(fOpenCycle(Vec2(4, 4), Vec2(20, 20), 2)) "
                                "pScale:Init(fOpenCycle(Value(2), Value(0), 2)) "
                                "pColor:Init(fOpenCycle(Color(1, 0, 0, 1), Color(1, 0, 2, 1), 2))"));
        EXPECT_EQ(Renderer(system).IsBrokenIndexedVerts(), broken[0] != 0);
        system.CreateParticles(2);
        DrawFrame(system);
        EXPECT_EQ(Renderer(system).GetLastDrawCalls(), 1);
        // The quads lie half a pixel up and left of their particles: red covers 2..6 less
        // a half, magenta 11..13 less a half.
        for (int xy : {1, 2, 3, 4}) {
            EXPECT_EQ(mHarness.Pixel(xy, xy), kRed) << xy;
        }
        EXPECT_EQ(mHarness.Pixel(10, 10), kMagenta);
        EXPECT_EQ(mHarness.Pixel(11, 11), kMagenta);
        for (int xy : {0, 5, 6, 9, 12, 13}) {
            EXPECT_EQ(mHarness.Pixel(xy, xy), kBlack) << xy;
        }
        // The default effect is back to normal blending with the alpha test.
        const std::shared_ptr<TEffect> effect = mHarness.Renderer().GetDefault2dEffect();
        EXPECT_EQ(effect->GetBlendMode(), 0);
        EXPECT_TRUE(effect->GetAlphaTest());
    }
}

TEST_F(ParticleRendererTest, DrawsSplitOnlyWhereTheFrameChanges)
{
    TLuaParticleSystem system;
    // Births along the diagonal with frames 0, 0, 1, 1; drawn newest first: 1, 1, 0, 0, and
    // the frame 7 particle (out of range) keeps the current frame at its own place.
    ASSERT_TRUE(system.Load("SetNumParticles(8) SetTexture('anims/four') "
                            "pPosition:Init(fOpenCycle(Vec2(2, 2), Vec2(18, 18), 4)) "
                            "pFrame:Init(fOpenCycle(Value(0), Value(2), 4))"));
    system.CreateParticles(4);
    DrawFrame(system);
    EXPECT_EQ(Renderer(system).GetLastDrawCalls(), 2);
    const uint32_t expected[4] = {kRed, kRed, kGreen, kGreen};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(mHarness.Pixel(4 * i + 1, 4 * i + 1), expected[i]) << i;
        EXPECT_EQ(mHarness.Pixel(4 * i + 2, 4 * i + 2), expected[i]) << i;
    }

    ASSERT_TRUE(system.Load("pFrame:Init(7)"));
    system.CreateParticles(1);
    DrawFrame(system);
    // Frame 7, then 1, 1, 0, 0.
    EXPECT_EQ(Renderer(system).GetLastDrawCalls(), 3);
}

} // namespace
