// Frames rendered through the renderer on the software device, compared by pixels.
#include <gtest/gtest.h>

#include "core/render/tdx9view.h"
#include "core/render/teffect.h"
#include "platform/d3d9/d3d9_testhooks.h"
#include "tests/support/devicesupport.h"
#include "tests/support/rendersupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Packed as alpha, red, green, blue from the top byte down. Black is also what ExpectRects demands
// of a pixel that no rectangle holds.
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlue = 0xFF0000FFu;

// Right and bottom are excluded: TRect(2, 3, 12, 9) holds columns 2 to 11 and rows 3 to 8, and a
// rectangle whose left equals its right holds no pixel.
bool Inside(int x, int y, const TRect& r)
{
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

class RendererPixelTest : public ::testing::Test {
protected:
    // Must stay above mRenderer: members are initialised in declaration order, and that reference
    // is taken from the harness.
    TRenderHarness mHarness{64, 48, true};
    TRenderer& mRenderer = mHarness.Renderer();

    void BeginFrame()
    {
        TDx9View::Instance()->BeginFrame();
        ASSERT_TRUE(mRenderer.BeginDraw());
        ASSERT_TRUE(mRenderer.Begin2d());
    }
    // Quads still waiting in a batch go out in here, so tests that count draws look at the
    // recorder before and after this call.
    void EndFrame()
    {
        mRenderer.End2d();
        mRenderer.EndDraw();
    }
    // The corner array dies on return, while a batched quad may not be drawn before EndFrame, so
    // DrawVertices has to have taken the vertices by then.
    void DrawQuad(float x0, float y0, float x1, float y1, uint32_t colour)
    {
        std::vector<TVertex2d> quad = Quad2d(x0, y0, x1, y1, colour);
        mRenderer.DrawVertices(D3DPT_TRIANGLEFAN, TVertexArray(TVertexArray::kFormatColor2d, quad.data(), 4));
    }
    // Every pixel is the colour of the last rectangle holding it, else black.
    void ExpectRects(const std::vector<std::pair<TRect, uint32_t>>& rects)
    {
        const std::vector<uint32_t> pixels = mHarness.ReadTarget();
        // Stops after five mismatches, so that a frame wrong throughout does not print 3072
        // failures.
        int failures = 0;
        for (int y = 0; y < mHarness.Height() && failures < 5; ++y)
            for (int x = 0; x < mHarness.Width() && failures < 5; ++x) {
                // The search goes on past the first match, so a later rectangle overrides an
                // earlier one as later drawing covers earlier. Callers list rectangles in drawing
                // order.
                uint32_t expected = kBlack;
                for (const auto& [rect, colour] : rects)
                    if (Inside(x, y, rect))
                        expected = colour;
                const uint32_t actual = pixels[static_cast<size_t>(y) * mHarness.Width() + x];
                if (actual != expected) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") " << std::hex << actual << " expected "
                                  << expected;
                    ++failures;
                }
            }
    }
    // Hands out the object the renderer itself draws 2D with, so a texture, filter or blend mode
    // set on it applies to the quads that follow. The cast is unchecked and relies on the default
    // effect being a T2dEffect.
    std::shared_ptr<T2dEffect> Effect() const
    {
        return std::static_pointer_cast<T2dEffect>(mRenderer.GetDefault2dEffect());
    }
};

TEST_F(RendererPixelTest, FilledRectanglesLandInTheirViewports)
{
    BeginFrame();
    mRenderer.FillRect(TRect(2, 3, 12, 9), TColor(1, 0, 0, 1));
    mRenderer.PushViewport(TRect(20, 10, 60, 40));
    // Moved into the viewport and clipped to its right and bottom edges.
    mRenderer.FillRect(TRect(30, 25, 80, 80), TColor(0, 1, 0, 1));
    // A nested viewport is given in target coordinates and replaces the outer one: it is neither
    // shifted by it nor cut to it. The fill below moves to (-1, 32, 9, 36) and loses its left part
    // at x = 4.
    mRenderer.PushViewport(TRect(4, 30, 14, 46));
    mRenderer.FillRect(TRect(-5, 2, 5, 6), TColor(0, 0, 1, 1));
    mRenderer.PopViewport();
    mRenderer.PopViewport();
    EndFrame();
    ExpectRects({{TRect(2, 3, 12, 9), kRed}, {TRect(50, 35, 60, 40), kGreen}, {TRect(4, 32, 9, 36), kBlue}});
}

TEST_F(RendererPixelTest, FillMovesWithTheScreenOffset)
{
    BeginFrame();
    // The fraction is dropped, not rounded: 5.7 moves the fill by 5, where rounding would give 6.
    mRenderer.SetScreenOffset(TVec3(5.7f, 3.2f, 0));
    mRenderer.FillRect(TRect(0, 0, 10, 10), TColor(1, 0, 0, 1));
    EndFrame();
    ExpectRects({{TRect(5, 3, 15, 13), kRed}});
}

TEST_F(RendererPixelTest, QuadsAreCutByNestedClipRectangles)
{
    BeginFrame();
    mRenderer.PushClipRect(TRect(8, 4, 40, 30));
    DrawQuad(0, 0, 64, 48, kRed);
    mRenderer.PushClipRect(TRect(20, 10, 30, 20));
    DrawQuad(0, 0, 64, 48, kGreen);
    mRenderer.PopClipRect();
    // The outer clip is in force again after the pop, so this quad keeps only columns 36 to 39 and
    // rows 26 to 29. Under the inner clip it would vanish.
    DrawQuad(36, 26, 50, 40, kBlue);
    mRenderer.PopClipRect();
    EndFrame();
    ExpectRects({{TRect(8, 4, 40, 30), kRed}, {TRect(20, 10, 30, 20), kGreen}, {TRect(36, 26, 40, 30), kBlue}});
}

TEST_F(RendererPixelTest, QuadsFollowViewportOffsetAndZoom)
{
    // Pushed before the frame begins, and still in force in the second frame below.
    mRenderer.PushViewport(TRect(16, 8, 48, 40));
    BeginFrame();
    DrawQuad(0, 0, 4, 4, kRed);
    // The offset adds to the viewport origin, giving (16 + 10, 8 + 6). The red quad drawn before
    // the change must keep its old place.
    mRenderer.SetScreenOffset(TVec3(10, 6, 0));
    DrawQuad(0, 0, 4, 4, kGreen);
    EndFrame();
    ExpectRects({{TRect(16, 8, 20, 12), kRed}, {TRect(26, 14, 30, 18), kGreen}});

    TMat4 zoom;
    zoom.m[0] = 2.0f;
    zoom.m[5] = 2.0f;
    // The offset outlasts EndFrame, so it is put back to zero before the zoom is measured.
    mRenderer.SetScreenOffset(TVec3());
    mRenderer.SetViewTransform(zoom);
    EXPECT_TRUE(mRenderer.HasViewTransform());
    BeginFrame();
    // Counted from the first pixel centre, edge 4 lies at 3.5 and doubles to 7, and edge 10 lies
    // at 9.5 and doubles to 19. Scaling about the pixel's outer corner would give 8 and 20
    // instead.
    DrawQuad(4, 4, 10, 10, kBlue);
    EndFrame();
    // Scaled about the viewport's top-left corner (its first pixel centre).
    ExpectRects({{TRect(16 + 7, 8 + 7, 16 + 19, 8 + 19), kBlue}});
    mRenderer.ClearViewTransform();
}

TEST_F(RendererPixelTest, QuadsOfOneTextureGoOutInOneDraw)
{
    auto texture = std::make_shared<TTestTexture>(2, 2, std::vector<uint32_t>(4, 0xFFFFFFFFu));
    BeginFrame();
    Effect()->SetTexture(texture);
    // Forgets the calls made while setting up, so the counts below belong to the quads alone.
    mHarness.Recorder()->ClearCalls();
    for (int i = 0; i < 10; ++i)
        DrawQuad(static_cast<float>(i * 6), 0, static_cast<float>(i * 6 + 4), 4, kRed);
    EXPECT_EQ(mHarness.Recorder()->Count("DrawPrimitiveUP"), 0);
    EndFrame();
    const auto draws = mHarness.Recorder()->Of("DrawPrimitiveUP");
    ASSERT_EQ(draws.size(), 1u);
    // Separate fans cannot be joined in one draw, so the batch turns each into two listed
    // triangles: 10 quads give 20.
    EXPECT_EQ(draws[0].mA, static_cast<DWORD>(D3DPT_TRIANGLELIST));
    EXPECT_EQ(draws[0].mB, 20u);
    EXPECT_EQ(mHarness.Pixel(2, 2), kRed);
    EXPECT_EQ(mHarness.Pixel(56, 2), kRed);
}

// Windows drawing from one texture each move the screen offset and clip to themselves; the
// batch carries both, so they go out in one draw, each cut by its own clip rectangle even where
// its quad crosses it.
TEST_F(RendererPixelTest, WindowsOfOneTextureShareADrawEachInItsClip)
{
    struct TWindowCase {
        TRect clip;
        int32_t x, y; // screen offset
        TRect quad;   // in the window's coordinates
        uint32_t colour;
    };
    // Clips are in target coordinates, quads in window coordinates. The third quad moves by (40,
    // 0) to (20, 2, 70, 12) and its clip leaves (30, 2, 64, 6).
    const TWindowCase windows[] = {
        {TRect(2, 2, 20, 14), 2, 2, TRect(-4, -4, 30, 30), kRed},  // quad past every edge of the clip
        {TRect(18, 10, 40, 30), 18, 10, TRect(4, 4, 10, 8), kGreen}, // inside, over the first window
        {TRect(30, 0, 64, 6), 40, 0, TRect(-20, 2, 30, 12), kBlue},  // offset beyond the clip's left
        {TRect(50, 40, 50, 48), 50, 40, TRect(0, 0, 8, 8), kRed},    // an empty clip
        {TRect(44, 20, 62, 46), 44, 20, TRect(2, 2, 16, 24), 0xFFFFFF00u},
    };
    auto texture = std::make_shared<TTestTexture>(2, 2, std::vector<uint32_t>(4, 0xFFFFFFFFu));
    // The same scene is drawn with and without batching, and both must give the same pixels.
    for (const bool flushEachWindow : {false, true}) {
        SCOPED_TRACE(flushEachWindow ? "a draw per window" : "one batch");
        BeginFrame();
        Effect()->SetTexture(texture);
        Effect()->SetFilter(0);
        mHarness.Recorder()->ClearCalls();
        std::vector<std::pair<TRect, uint32_t>> expected;
        for (const TWindowCase& w : windows) {
            mRenderer.PushViewport(TRect(0, 0, 64, 48));
            mRenderer.SetScreenOffset(TVec3(static_cast<float>(w.x), static_cast<float>(w.y), 0.0f));
            mRenderer.PushClipRect(w.clip);
            DrawQuad(static_cast<float>(w.quad.left), static_cast<float>(w.quad.top),
                     static_cast<float>(w.quad.right), static_cast<float>(w.quad.bottom), w.colour);
            if (flushEachWindow)
                mRenderer.Flush();
            // Viewport, offset and clip are undone while the quad may still wait in the batch, so
            // the batch must use the values in force when the quad was drawn, not those at the
            // flush.
            mRenderer.PopViewport();
            mRenderer.SetScreenOffset(TVec3());
            mRenderer.PopClipRect();
            const TRect onScreen(w.quad.left + w.x, w.quad.top + w.y, w.quad.right + w.x, w.quad.bottom + w.y);
            expected.emplace_back(onScreen.Intersect(w.clip), w.colour);
        }
        if (!flushEachWindow) {
            EXPECT_EQ(mHarness.Recorder()->Count("DrawPrimitiveUP"), 0);
            EXPECT_EQ(mHarness.Recorder()->Count("WispDrawRunsUP"), 0);
        }
        EndFrame();
        if (!flushEachWindow) {
            const auto draws = mHarness.Recorder()->Of("WispDrawRunsUP");
            ASSERT_EQ(draws.size(), 1u);
            // Five windows of two triangles each. The one with the empty clip is counted too,
            // although it leaves no pixel.
            EXPECT_EQ(draws[0].mA, 5u);
            EXPECT_EQ(draws[0].mB, 10u);
            EXPECT_EQ(mHarness.Recorder()->Count("DrawPrimitiveUP"), 0);
        }
        ExpectRects(expected);
        Effect()->SetTexture(nullptr);
    }
}

TEST_F(RendererPixelTest, AtlasEntriesOfOnePageShareABatchAndMapIntoThePage)
{
    // A 2 x 1 page: red on the left, green on the right.
    auto page = std::make_shared<TTestTexture>(2, 1, std::vector<uint32_t>{kRed, kGreen});
    // The last two numbers are a width and a height within the page, not a right and bottom edge:
    // the right entry starts at 0.5 and is 0.5 wide.
    auto left = std::make_shared<TTestAtlasEntry>(page, 0.0f, 0.0f, 0.5f, 1.0f);
    auto right = std::make_shared<TTestAtlasEntry>(page, 0.5f, 0.0f, 0.5f, 1.0f);
    auto other = std::make_shared<TTestTexture>(1, 1, std::vector<uint32_t>{kBlue});
    BeginFrame();
    Effect()->SetFilter(0);
    mHarness.Recorder()->ClearCalls();
    Effect()->SetTexture(left);
    DrawQuad(0, 0, 8, 8, 0xFFFFFFFFu);
    Effect()->SetTexture(right);
    DrawQuad(10, 0, 18, 8, 0xFFFFFFFFu);
    EXPECT_EQ(mHarness.Recorder()->Count("DrawPrimitiveUP"), 0);
    // A texture from another page cannot join the batch, so the two waiting quads go out first, as
    // four triangles, and the new quad starts a batch of its own.
    Effect()->SetTexture(other);
    DrawQuad(20, 0, 28, 8, 0xFFFFFFFFu);
    EXPECT_EQ(mHarness.Recorder()->Count("DrawPrimitiveUP"), 1);
    EndFrame();
    const auto draws = mHarness.Recorder()->Of("DrawPrimitiveUP");
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].mB, 4u);
    EXPECT_EQ(draws[1].mB, 2u);
    ExpectRects({{TRect(0, 0, 8, 8), kRed}, {TRect(10, 0, 18, 8), kGreen}, {TRect(20, 0, 28, 8), kBlue}});
}

TEST_F(RendererPixelTest, RenderTargetIsDrawnIntoAndThenDrawnAsTexture)
{
    auto target = std::make_shared<TTestTexture>(16, 16, std::vector<uint32_t>{}, true);
    ASSERT_TRUE(target->Created());
    // Filling a target needs no open frame. Blue covers all of it, then red covers its left half.
    mRenderer.FillRect(TRect(0, 0, 16, 16), TColor(0, 0, 1, 1), target);
    ASSERT_TRUE(mRenderer.BeginRenderTarget(target));
    ASSERT_TRUE(mRenderer.Begin2d());
    DrawQuad(0, 0, 8, 16, kRed);
    mRenderer.End2d();
    // The target has to be released before it is used as a texture, since Direct3D 9 does not
    // allow sampling from a surface that is being drawn into.
    mRenderer.EndRenderTarget();

    BeginFrame();
    Effect()->SetFilter(0);
    Effect()->SetTexture(target);
    DrawQuad(32, 16, 48, 32, 0xFFFFFFFFu);
    EndFrame();
    ExpectRects({{TRect(32, 16, 40, 32), kRed}, {TRect(40, 16, 48, 32), kBlue}});
}

TEST_F(RendererPixelTest, FillOfAPlainTextureIsRefused)
{
    auto plain = std::make_shared<TTestTexture>(4, 4, std::vector<uint32_t>(16, kGreen));
    BeginFrame();
    mRenderer.FillRect(TRect(0, 0, 4, 4), TColor(1, 0, 0, 1), plain);
    EndFrame();
    // An empty list demands a black frame: the refused fill must not land on the screen instead.
    ExpectRects({});
}

TEST_F(RendererPixelTest, DeviceLostInTheMiddleOfAFrameRecovers)
{
    BeginFrame();
    mRenderer.FillRect(TRect(0, 0, 8, 8), TColor(1, 0, 0, 1));
    // The device is lost between two draws of one frame, with the frame still open.
    WispD3D9ForceDeviceLost(mHarness.Recorder()->Inner(), 1);
    DrawQuad(10, 10, 20, 20, kGreen);
    // Present fails and the view resets the device; the renderer sends its states again.
    mHarness.Recorder()->ClearCalls();
    EndFrame();
    // A Direct3D 9 reset puts render states back to their defaults, so a renderer that trusted its
    // remembered states would skip this call. Exactly one is expected.
    EXPECT_EQ(mHarness.Recorder()->Count("SetRenderState", D3DRS_LIGHTING), 1);
    EXPECT_EQ(mHarness.Recorder()->Inner()->TestCooperativeLevel(), D3D_OK);

    BeginFrame();
    Effect()->SetBlendMode(0);
    DrawQuad(10, 10, 20, 20, 0x8000FF00u);
    mRenderer.PushClipRect(TRect(0, 0, 32, 48));
    DrawQuad(30, 0, 40, 4, kBlue);
    mRenderer.PopClipRect();
    EndFrame();
    // Half-transparent green blended over the black of the new frame.
    const uint32_t blended = Argb(Mul255(0x80, 0x80) + Mul255(0xFF, 0x7F), 0, Mul255(0xFF, 0x80), 0);
    // The target's alpha is blended with the same factors as its colour: 0x80 gives about 0x40 and
    // the old 0xFF gives 0x7F, together about 0xBF. The blue quad is cut at x = 32.
    ExpectRects({{TRect(10, 10, 20, 20), blended}, {TRect(30, 0, 32, 4), kBlue}});
}

} // namespace

namespace {

TEST_F(RendererPixelTest, EveryEffectPassDrawsIn3d)
{
    // Pre-transformed vertices ignore the 3D transforms. An opaque pass, then an additive one.
    auto first = T2dEffect::Create();
    first->SetBlendMode(5);
    auto second = T2dEffect::Create();
    second->SetBlendMode(2);
    // Only the first effect is handed to the renderer, which has to follow this link to find the
    // second pass.
    first->SetNextPass(second);
    const TColor32 red(kRed);
    // Direct3D 9 puts pixel centres at whole numbers, so edges at 3.5 and 11.5 cover columns 4 to
    // 11, and 3.5 to 9.5 covers rows 4 to 9.
    TVertexTransformed list[6] = {{3.5f, 3.5f, 0.5f, 1, red, 0, 0},  {11.5f, 3.5f, 0.5f, 1, red, 0, 0},
                                  {11.5f, 9.5f, 0.5f, 1, red, 0, 0}, {3.5f, 3.5f, 0.5f, 1, red, 0, 0},
                                  {11.5f, 9.5f, 0.5f, 1, red, 0, 0}, {3.5f, 9.5f, 0.5f, 1, red, 0, 0}};
    TDx9View::Instance()->BeginFrame();
    ASSERT_TRUE(mRenderer.BeginDraw());
    ASSERT_TRUE(mRenderer.Begin3d());
    mRenderer.SetEffect(first);
    mHarness.Recorder()->ClearCalls();
    mRenderer.DrawVertices(D3DPT_TRIANGLELIST, TVertexArray(TVertexArray::kFormatTransformed, list, 6));
    mRenderer.End3d();
    mRenderer.EndDraw();
    EXPECT_EQ(mHarness.Recorder()->Count("DrawPrimitiveUP"), 2);
    // One draw per pass; red added to red saturates and stays red.
    ExpectRects({{TRect(4, 4, 12, 10), kRed}});
}

} // namespace

namespace {

TEST(RendererLetterboxTest, FillsAndQuadsLandInTheLetterboxedDesignArea)
{
    TRenderHarness harness(1152, 768);
    // The 1024 wide design area is centred in 1152 pixels, which leaves a bar of (1152 - 1024) / 2
    // = 64 on each side. Viewport, clip and drawing below stay in design coordinates.
    TRenderHarness::SetGeometry({1152, 768, 64, 0});
    TRenderer& renderer = harness.Renderer();
    renderer.SetViewport(TRect(0, 0, 1024, 768));
    renderer.SetClipRect(TRect(0, 0, 1024, 768));
    TDx9View::Instance()->BeginFrame();
    ASSERT_TRUE(renderer.BeginDraw());
    ASSERT_TRUE(renderer.Begin2d());
    renderer.FillRect(TRect(0, 0, 10, 10), TColor(1, 0, 0, 1));
    // Reaches six pixels past the design width of 1024. Uncut it would run on to column 1093 of
    // the target.
    std::vector<TVertex2d> quad = Quad2d(1014, 758, 1030, 768, kGreen);
    renderer.DrawVertices(D3DPT_TRIANGLEFAN, TVertexArray(TVertexArray::kFormatColor2d, quad.data(), 4));
    renderer.End2d();
    renderer.EndDraw();
    EXPECT_EQ(harness.Pixel(63, 5), kBlack);
    EXPECT_EQ(harness.Pixel(64, 0), kRed);
    EXPECT_EQ(harness.Pixel(73, 9), kRed);
    EXPECT_EQ(harness.Pixel(74, 9), kBlack);
    // The quad is cut at the design area's right edge.
    EXPECT_EQ(harness.Pixel(1087, 767), kGreen);
    EXPECT_EQ(harness.Pixel(1078, 758), kGreen);
    // Column 64 + 1024 = 1088 is the first of the right bar.
    EXPECT_EQ(harness.Pixel(1088, 767), kBlack);
}

} // namespace
