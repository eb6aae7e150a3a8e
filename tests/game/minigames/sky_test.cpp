// The sky window: its hole mesh, the scroll and the seeded lightning on hand-given seconds, the
// pixels of a hole and of a wrapped scroll, the opaque cells drawn as rectangles against the
// whole mesh, a picture packed in an atlas, and the game's GetSkyAlpha and SetSkyAnim.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/foundation/tdesignsize.h"
#include "core/render/tdx9view.h"
#include "core/render/trenderer.h"
#include "game/base/gamemath.h"
#include "game/core/tgame.h"
#include "game/base/meshgrid.h"
#include "game/minigames/tsky.h"
#include "game/base/draw2d.h"
#include "tests/support/gamedrawsupport.h"
#include "tests/support/imagesupport.h"
#include "tests/support/logsupport.h"
#include "tests/support/meshsupport.h"
#include "tests/support/rastersupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

class SkyTest : public TMeshTest {
protected:
    void SetUp() override
    {
        TMeshTest::SetUp();
        InitDraw2D();
        SeedGameRand(7);
        AddFlatImage("white.png", 200, 100, 0xFFFFFFFFu);
    }
    void TearDown() override
    {
        TMeshTest::TearDown();
        ShutdownDraw2D();
    }
    TSky* MakeSky(const std::string& keys, TWindow* parent = nullptr)
    {
        return Make<TSky>("{ name = 'sky', x = 0, y = 0, " + keys + " }", parent);
    }
    static uint32_t At(const std::vector<uint32_t>& frame, int x, int y)
    {
        return frame.at(static_cast<size_t>(y) * 1024 + x);
    }
    // The frame of the draw calls on a black screen.
    std::vector<uint32_t> RenderDraw(const std::function<void()>& draw)
    {
        TDx9View::Instance()->BeginFrame();
        if (!mHarness.Renderer().BeginDraw())
            return {};
        mHarness.Renderer().FillRect(TRect(0, 0, kDesignWidth, kDesignHeight), TColor(0, 0, 0, 1));
        draw();
        mHarness.Renderer().EndDraw();
        return mHarness.ReadTarget();
    }
    // The sky as its whole hole mesh draws it: every cell two triangles, scrolled and faded.
    std::vector<uint32_t> RenderWholeMesh(TSky& sky)
    {
        std::vector<TVertex2d> vertices(sky.GetBaseVertices(), sky.GetBaseVertices() + sky.GetVertexCount());
        const float alpha = ClampUnit(sky.GetFinalAlpha());
        for (TVertex2d& v : vertices) {
            v.u += sky.GetOffsetX();
            v.v += sky.GetOffsetY();
            v.color.SetAlpha(static_cast<uint8_t>(std::lround(static_cast<float>(v.color.GetAlpha()) * alpha)));
        }
        return RenderDraw([&] {
            GetDraw2DState().mAddressMode = 1;
            DrawImagePart2D(sky.GetGlobalRect(), sky.GetTexture(), TColor(1.0f, 1.0f, 1.0f, alpha), vertices.data(),
                            sky.GetVertexCount(), sky.GetIndices(), sky.GetIndexCount());
            GetDraw2DState().mAddressMode = 0;
        });
    }
};

// An atlas entry of the given size on a page of the test's own.
class TSizedAtlasEntry : public TTestAtlasEntry {
public:
    TSizedAtlasEntry(std::shared_ptr<TTestTexture> page, int32_t x, int32_t y, int32_t w, int32_t h)
        : TTestAtlasEntry(page, static_cast<float>(x) / page->GetWidth(), static_cast<float>(y) / page->GetHeight(),
                          static_cast<float>(w) / page->GetWidth(), static_cast<float>(h) / page->GetHeight()),
          mWidth(w),
          mHeight(h)
    {
    }
    int32_t GetWidth() override { return mWidth; }
    int32_t GetHeight() override { return mHeight; }

private:
    int32_t mWidth;
    int32_t mHeight;
};

TEST_F(SkyTest, AHoleFadesInLinearlyFromItsCentreVertex)
{
    TSky* sky = MakeSky("image = 'white.png', horzVCount = 5, vertVCount = 3, holes = { { x = 2, y = 1, r = 2 } }");
    ASSERT_EQ(sky->GetVertexCount(), 15);
    EXPECT_EQ(sky->GetIndexCount(), 48);
    EXPECT_EQ(sky->GetTriangleCount(), 16);
    EXPECT_EQ(sky->GetRect(), TRect(0, 0, 200, 100));
    // Alpha bytes by row and column: round(255 d / r) within r of (row 1, column 2).
    const uint8_t expected[3][5] = {{255, 180, 128, 180, 255}, {255, 128, 0, 128, 255}, {255, 180, 128, 180, 255}};
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 5; ++i) {
            const TVertex2d& v = sky->GetBaseVertices()[j * 5 + i];
            EXPECT_EQ(v.color.GetAlpha(), expected[j][i]) << j << "," << i;
            EXPECT_EQ(v.color.GetValue() & 0xFFFFFFu, 0xFFFFFFu);
            EXPECT_FLOAT_EQ(v.x, 50.0f * i);
            EXPECT_FLOAT_EQ(v.y, 50.0f * j);
            EXPECT_FLOAT_EQ(v.u, 0.25f * i);
            EXPECT_FLOAT_EQ(v.v, 0.5f * j);
        }
    }
    // The last cell's triangles.
    const uint16_t* tail = sky->GetIndices() + 42;
    const uint16_t last[6] = {8, 9, 13, 13, 9, 14};
    EXPECT_TRUE(std::equal(last, last + 6, tail));
}

TEST_F(SkyTest, MeshCountsLieInTwoToTwoHundredFiftySixAndNoHolesBuildNoMesh)
{
    struct Case {
        const char* keys;
        int32_t across, down, vertices;
        const char* logged;
    };
    const Case cases[] = {
        {"holes = { { x = 0, y = 0, r = 1 } }", 2, 2, 4, nullptr},
        {"horzVCount = 1, vertVCount = -3, holes = { { r = 1 } }", 2, 2, 4, nullptr},
        {"horzVCount = 300, vertVCount = 3, holes = { { r = 1 } }", 256, 3, 768, "\"horzVCount\" 300 cut to 256"},
        {"horzVCount = 8, vertVCount = 8", 8, 8, 0, nullptr},
    };
    for (const Case& c : cases) {
        TLogCapture log;
        TSky* sky = MakeSky(std::string("image = 'white.png', ") + c.keys);
        EXPECT_EQ(sky->GetHorizontalCount(), c.across) << c.keys;
        EXPECT_EQ(sky->GetVerticalCount(), c.down) << c.keys;
        EXPECT_EQ(sky->GetVertexCount(), c.vertices) << c.keys;
        if (c.logged != nullptr) {
            EXPECT_EQ(log.Matching(c.logged).size(), 1u) << c.keys;
        }
        mScreen->DeleteChildren();
    }
}

TEST_F(SkyTest, TheScrollKeepsItsFractionalPartEitherWay)
{
    TSky* sky = MakeSky("image = 'white.png', speed = 0.1, speedy = -0.3, alpha = 0.4");
    sky->Update(5.0f);
    EXPECT_NEAR(sky->GetOffsetX(), 0.5f, 1e-6);
    EXPECT_NEAR(sky->GetOffsetY(), -1.5f + 1.0f, 1e-6);
    // 0.1 a second is a whole width in 10 seconds: 1.05 wraps to 0.05, -0.5 - 1.65 to -0.15.
    sky->Update(5.5f);
    EXPECT_NEAR(sky->GetOffsetX(), 0.05f, 1e-6);
    EXPECT_NEAR(sky->GetOffsetY(), -0.15f, 1e-6);
    sky->Update(1.0f);
    EXPECT_NEAR(sky->GetOffsetX(), 0.15f, 1e-6);
    EXPECT_NEAR(sky->GetOffsetY(), -0.45f, 1e-6);
    // Without a splash the alpha is the description's.
    EXPECT_FLOAT_EQ(sky->GetAlpha(), 0.4f);
}

TEST_F(SkyTest, LightningFlashesInGroupsOfThreeAtMostSevenTenthsOfTheSplash)
{
    struct Case {
        const char* keys;
        float storedFrequency;
        float highest;
        float lowestPeak;
    };
    const Case cases[] = {
        {"splash = 1", 1.0f, 0.7f, 0.3f},
        {"splash = 0.5, freq = 2", 2.0f, 0.35f, 0.15f},
        {"splash = 1, freq = 0.05", 0.0f, 0.0f, 0.0f},
        {"splash = 1, freq = -1", 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        TSky* sky = MakeSky(std::string("image = 'white.png', ") + c.keys);
        EXPECT_FLOAT_EQ(sky->GetFrequency(), c.storedFrequency) << c.keys;
        float highest = 0.0f;
        std::vector<int32_t> counters;
        // Sixty seconds of 20 ms frames.
        for (int frame = 0; frame < 3000; ++frame) {
            const int32_t before = sky->GetFlashCounter();
            sky->Update(0.02f);
            highest = std::max(highest, sky->GetAlpha());
            if (sky->GetFlashCounter() != before)
                counters.push_back(sky->GetFlashCounter());
            ASSERT_GE(sky->GetAlpha(), 0.0f) << c.keys;
        }
        EXPECT_LE(highest, c.highest + 1e-6) << c.keys;
        EXPECT_GE(highest, c.lowestPeak) << c.keys;
        if (c.storedFrequency > 0.0f) {
            ASSERT_GE(counters.size(), 6u) << c.keys;
            for (size_t i = 0; i < counters.size(); ++i)
                EXPECT_EQ(counters[i], static_cast<int32_t>((i + 1) % 3)) << c.keys << " flash " << i;
        } else {
            EXPECT_TRUE(counters.empty()) << c.keys;
        }
        mScreen->DeleteChildren();
    }
}

TEST_F(SkyTest, AHoleIsDrawnThroughAndTheScrollWrapsInPixels)
{
    TSky* holed = MakeSky("image = 'white.png', horzVCount = 5, vertVCount = 3, holes = { { x = 2, y = 1, r = 2 } }");
    std::vector<uint32_t> frame = Render(*holed);
    // Pixel centres lie half a pixel past the vertices.
    EXPECT_TRUE(NearColour(At(frame, 100, 50), 0xFF000000u, 6));
    EXPECT_NEAR(static_cast<int>(At(frame, 50, 50) & 0xFF), 128, 3);
    EXPECT_TRUE(NearColour(At(frame, 0, 0), 0xFFFFFFFFu, 3));
    EXPECT_EQ(At(frame, 201, 50), 0xFF000000u);
    mScreen->DeleteChildren();

    // Red is the column: a quarter turn of scroll shows column 64 at the left edge and wraps.
    std::vector<uint32_t> columns(256 * 16);
    for (size_t i = 0; i < columns.size(); ++i)
        columns[i] = 0xFF000000u | static_cast<uint32_t>(i % 256) << 16;
    AddImage("columns.png", 256, 16, columns);
    for (const char* holes : {"", ", holes = { { x = 9, y = 9, r = 1 } }"}) {
        TSky* sky = MakeSky(std::string("image = 'columns.png', speed = 0.25") + holes);
        sky->Update(1.0f);
        frame = Render(*sky);
        EXPECT_NEAR(static_cast<int>(At(frame, 0, 8) >> 16 & 0xFF), 64, 1) << holes;
        EXPECT_NEAR(static_cast<int>(At(frame, 200, 8) >> 16 & 0xFF), 8, 1) << holes;
        EXPECT_EQ(GetDraw2DState().mAddressMode, 0) << holes;
        EXPECT_EQ(GetDraw2DState().mTextureOffset.x, 0.0f) << holes;
        mScreen->DeleteChildren();
    }
}

// The chapter's sky (a 1024 x 192 picture under a 65 x 13 mesh with one hole, scrolling across),
// and the same on a window of another size scrolling both ways.
TEST_F(SkyTest, OpaqueCellsDrawAsRectanglesWithTheWholeMeshsPixels)
{
    // Noise with a spread of alpha: any texel out of place shows.
    AddImage("clouds.png", 1024, 192, NoisePixels(1024 * 192, 5, false));
    const char* const mesh = "horzVCount = 65, vertVCount = 13, holes = { { x = 51, y = 7, r = 6 } }";
    // Texture coordinates computed over a rectangle rather than a cell may round the other way,
    // most of all where they fall on texel centres (offset 0.5): one step of the 7-bit filter
    // weight moves a channel by up to 255 / 128, so 2, on noise; blended over black, colour
    // times alpha moves by twice that, and one more for the rounding.
    constexpr int kTolerance = 2 * 2 + 1;
    struct Step {
        float seconds; // scrolled on from the step before
        float alpha;
    };
    const Step steps[] = {{0.0f, 1.0f}, {13.7f, 1.0f}, {36.3f, 1.0f}, {23.45f, 0.55f}, {26.44f, 1.0f}};
    for (const char* keys :
         {"speed = 0.01", "speed = 0.01, speedy = -0.013, sizeFromImage = false, w = 700, h = 300"}) {
        TSky* sky = MakeSky(std::string("image = 'clouds.png', ") + keys + ", " + mesh);
        ASSERT_EQ(sky->GetTriangleCount(), 1536);
        // The hole's fade touches 124 cells; the rest goes as a few rectangles.
        EXPECT_EQ(sky->GetFadeTriangleCount(), 248) << keys;
        EXPECT_LE(sky->GetFlatRectCount(), 12) << keys;
        const TRect area = sky->GetRect();
        for (const Step& step : steps) {
            sky->Update(step.seconds);
            sky->SetAlpha(step.alpha);
            SCOPED_TRACE(testing::Message() << keys << ": offset " << sky->GetOffsetX() << ", " << sky->GetOffsetY()
                                            << " alpha " << step.alpha);
            const std::vector<uint32_t> whole = RenderWholeMesh(*sky);
            const std::vector<uint32_t> drawn = Render(*sky);
            ASSERT_EQ(drawn.size(), 1024u * 768u);
            ExpectClosePixels(drawn, whole, 1024, kTolerance);
            const auto lit = std::count_if(drawn.begin(), drawn.end(), [](uint32_t p) { return p != 0xFF000000u; });
            EXPECT_GT(lit, area.GetWidth() * area.GetHeight() / 2);
        }
        mScreen->DeleteChildren();
    }
}

// A faded cell whose pixels sample only clear texels changes nothing and is left out; the frame
// stays the same pixel for pixel, also where a cell's own texels are clear but its filter reaches
// a texel that shows just past its edge (a column and a row of texels on the cells' lines). The
// chapter's sky at its own size, and on a window of another size scrolling both ways.
TEST_F(SkyTest, FadedCellsOverClearTexelsAreLeftOutAndTheFrameStaysTheSame)
{
    constexpr int kW = 1024, kH = 192;
    std::vector<uint32_t> picture(kW * kH, 0x00FFFFFFu);
    const auto paint = [&](int x0, int y0, int x1, int y1, uint32_t colour) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                picture[y * kW + x] = colour;
    };
    // Every 256 texels, so that some lie under the hole's fade at any scroll: a cloud, a column
    // of texels on the line between two cell columns, and a row on the line between cell rows 8
    // and 9.
    for (int x = 0; x < kW; x += 256) {
        paint(x + 60, 40, x + 120, 90, 0xC8F0E0A0u);
        paint(x + 160, 100, x + 161, 140, 0xFFFFFFFFu);
        paint(x + 180, 144, x + 220, 145, 0xFF80FF80u);
    }
    AddImage("clearclouds.png", kW, kH, picture);
    const char* const mesh = "horzVCount = 65, vertVCount = 13, holes = { { x = 51, y = 7, r = 6 } }";
    const float steps[] = {0.0f, 0.37f, 1.9f, 6.25f, 13.02f};
    for (const char* keys :
         {"speed = 0.01", "speed = 0.013, speedy = -0.021, sizeFromImage = false, w = 700, h = 300"}) {
        TSky* sky = MakeSky(std::string("image = 'clearclouds.png', ") + keys + ", " + mesh);
        const int32_t faded = sky->GetFadeTriangleCount() / 2;
        for (const float seconds : steps) {
            sky->Update(seconds);
            SCOPED_TRACE(testing::Message() << keys << ": offset " << sky->GetOffsetX() << ", " << sky->GetOffsetY());
            const std::vector<uint32_t> drawn = Render(*sky);
            EXPECT_GT(sky->GetDrawnFadeCellCount(), 0);
            EXPECT_LT(sky->GetDrawnFadeCellCount(), faded) << "some faded cells lie over clear texels";
            TSky::SetClearCellsSkipped(false);
            const std::vector<uint32_t> every = Render(*sky);
            TSky::SetClearCellsSkipped(true);
            EXPECT_EQ(sky->GetDrawnFadeCellCount(), faded);
            ExpectClosePixels(drawn, every, 1024, 0);
        }
        mScreen->DeleteChildren();
    }
}

// A sky the size of its picture, scrolled by whole texels, samples texel centres: its top and
// bottom rows, at the picture's seam, draw the picture's own rows without a trace of the row
// across the seam, clamped or repeated. Half a texel down, the bottom row is half the top one.
TEST_F(SkyTest, RowsAtTheSeamTakeTheRowAcrossOnlyWhereTheFilterReachesIt)
{
    constexpr int kW = 64, kH = 16;
    std::vector<uint32_t> picture(kW * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            picture[y * kW + x] = 0xFF000000u | static_cast<uint32_t>(y * 17) << 16 | static_cast<uint32_t>(x * 4);
    AddImage("rows.png", kW, kH, picture);
    // The hole fades the cells around vertex (4, 1): columns 24 .. 39; the rest is flat.
    const char* const mesh = ", horzVCount = 9, vertVCount = 3, holes = { { x = 4, y = 1, r = 1 } }";
    struct Case {
        const char* keys;
        bool halfTexelDown;
    };
    for (const Case& c : {Case{"speed = 0.25", false}, Case{"speed = 0.25, speedy = 0.03125", true}}) {
        SCOPED_TRACE(c.keys);
        TSky* sky = MakeSky(std::string("image = 'rows.png', ") + c.keys + mesh);
        sky->Update(1.0f);
        const std::vector<uint32_t> frame = Render(*sky);
        for (int x = 0; x < kW; ++x) {
            if (x >= 24 && x < 40)
                continue;
            const int column = (x + kW / 4) % kW;
            for (const int y : {0, kH - 1}) {
                uint32_t expected = picture[y * kW + column];
                if (c.halfTexelDown) {
                    // Half of the row below, the first row's below the last.
                    const uint32_t below = picture[((y + 1) % kH) * kW + column];
                    const uint32_t red = ((expected >> 16 & 0xFF) + (below >> 16 & 0xFF) + 1) / 2;
                    expected = (expected & 0xFF00FFFFu) | red << 16;
                }
                ASSERT_TRUE(NearColour(At(frame, x, y), expected, 2)) << x << "," << y;
            }
        }
        mScreen->DeleteChildren();
    }
}

// The start screen's atlas packs every picture under images/, the sky's too. Repeat addressing
// over an entry wraps the page's coordinates, not the entry's: the scroll showed the neighbours
// (a dark block, a green one) where the picture should have come round again.
TEST_F(SkyTest, APictureInAnAtlasScrollsRoundOnATextureOfItsOwn)
{
    constexpr int kW = 64, kH = 16;
    std::vector<uint32_t> picture(kW * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            picture[y * kW + x] = 0xFF000000u | static_cast<uint32_t>(x * 4) << 16 | static_cast<uint32_t>(y * 8);
    WriteAsset("clouds.png", EncodeArgbPng(kW, kH, picture));
    mAssets.GetLoader();
    // The page: the picture at (8, 4), a green picture right of it, dark all round.
    constexpr int kPageW = 160, kPageH = 32;
    std::vector<uint32_t> page(kPageW * kPageH, 0xC0101020u);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            page[(y + 4) * kPageW + x + 8] = picture[y * kW + x];
            page[(y + 4) * kPageW + x + 8 + kW + 1] = 0xFF20C020u;
        }
    }
    auto pageTexture = std::make_shared<TTestTexture>(kPageW, kPageH, page);
    auto entry = std::make_shared<TSizedAtlasEntry>(pageTexture, 8, 4, kW, kH);
    mAssets.AddAsset("clouds.png", true, entry);
    mImages.push_back(entry);

    for (const char* holes : {"", ", horzVCount = 9, vertVCount = 3, holes = { { x = 20, y = 20, r = 1 } }"}) {
        SCOPED_TRACE(holes);
        TSky* sky = MakeSky(std::string("image = 'clouds.png', speed = 0.25") + holes);
        ASSERT_NE(sky->GetTexture(), nullptr);
        EXPECT_NE(sky->GetTexture(), entry);
        EXPECT_EQ(sky->GetRect(), TRect(0, 0, kW, kH));
        // A quarter turn: the right quarter shows the picture's left quarter again.
        sky->Update(1.0f);
        const std::vector<uint32_t> frame = Render(*sky);
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                const uint32_t expected = picture[y * kW + (x + kW / 4) % kW];
                ASSERT_TRUE(NearColour(At(frame, x, y), expected, 2)) << x << "," << y;
            }
        }
        mScreen->DeleteChildren();
    }
}

TEST_F(SkyTest, GetSkyAlphaReadsTheColourAlphaAndSetSkyAnimChangesNothing)
{
    TGame* game = MakeGame();
    ASSERT_NE(game, nullptr);
    TSky* sky = MakeSky("image = 'white.png', speed = 0.1", game);
    EXPECT_EQ(Eval("return GetSkyAlpha('sky')"), "1");
    sky->FadeTo(0.3f, 0.0f);
    EXPECT_EQ(Eval("return string.format('%.2f', GetSkyAlpha('sky'))"), "0.30");
    EXPECT_EQ(Eval("return GetSkyAlpha('nowhere')"), "0");
    EXPECT_EQ(Eval("SetSkyAnim('sky', false); SetSkyAnim('nowhere', true)"), "");
    EXPECT_EQ(Eval("return string.format('%.2f', GetSkyAlpha('sky'))"), "0.30");
    // The sky's own task keeps running.
    game->SetFrameDelta(1.0f);
    EXPECT_TRUE(sky->Animate());
    EXPECT_NEAR(sky->GetOffsetX(), 0.1f, 1e-6);
}

} // namespace
