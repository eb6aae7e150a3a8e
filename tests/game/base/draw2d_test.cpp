// The game's 2D drawing rendered on the software device and compared by pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/foundation/tdesignsize.h"
#include "core/gui/ttextgraphic.h"
#include "core/render/tdx9view.h"
#include "core/render/teffect.h"
#include "game/base/draw2d.h"
#include "platform/d3d9/d3d9.h"
#include "tests/support/fontsupport.h"
#include "tests/support/logsupport.h"
#include "tests/support/rendersupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Laid out as alpha, red, green, blue from the high byte down. Pixels are compared as whole words,
// so the alpha of FF must match too.
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlue = 0xFF0000FFu;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
// A tint of 1 in each component leaves the texture's colours as they are.
const TColor kOpaque(1.0f, 1.0f, 1.0f, 1.0f);

// One expected pixel of the last frame; the match must be exact.
struct TProbe {
    int x;
    int y;
    uint32_t colour;
};

// The fixture is constructed before SetUp and destroyed after TearDown, so the render harness is
// there before InitDraw2D and still there during ShutdownDraw2D. A test sets fields of the shared
// draw state, renders with Frame, then checks the pixels that Frame copied back.
class Draw2DTest : public ::testing::Test {
protected:
    void SetUp() override { InitDraw2D(); }
    void TearDown() override { ShutdownDraw2D(); }

    // A frame on a black screen; draw runs inside 2D mode unless in2d is false.
    void Frame(const std::function<void()>& draw, bool in2d = true)
    {
        TDx9View::Instance()->BeginFrame();
        ASSERT_TRUE(mHarness.Renderer().BeginDraw());
        // Covers the whole target, so a pixel that the test's draw did not touch compares equal to
        // kBlack.
        mHarness.Renderer().FillRect(TRect(0, 0, kDesignWidth, kDesignHeight), TColor(0, 0, 0, 1));
        if (in2d) {
            ASSERT_TRUE(mHarness.Renderer().Begin2d());
        }
        draw();
        if (in2d)
            mHarness.Renderer().End2d();
        mHarness.Renderer().EndDraw();
        // Read back once drawing has ended. The checks below look at this copy, so they speak of
        // the latest frame only.
        mPixels = mHarness.ReadTarget();
    }
    // Rows follow one another from the top: pixel (30, 20) is at 20 * kDesignWidth + 30. An index
    // past the end throws instead of reading stray memory.
    uint32_t At(int x, int y) const { return mPixels.at(static_cast<size_t>(y) * kDesignWidth + x); }
    // Uses non-fatal checks, so one run reports each probe that is wrong.
    void ExpectProbes(const std::vector<TProbe>& probes) const
    {
        for (const TProbe& p : probes)
            EXPECT_EQ(At(p.x, p.y), p.colour) << std::hex << "at " << std::dec << p.x << ", " << p.y;
    }
    // The pixels of colour inside the rectangle, and of any colour outside it.
    void ExpectOnly(const TRect& rect, uint32_t colour) const
    {
        // Five reports are enough; a frame that is wrong throughout would otherwise report each of
        // its pixels.
        int wrong = 0;
        for (int y = 0; y < kDesignHeight && wrong < 5; ++y)
            for (int x = 0; x < kDesignWidth && wrong < 5; ++x) {
                // Left and top belong to the rectangle, right and bottom do not, so one of width
                // 40 covers exactly 40 pixels.
                const bool inside = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
                // One comparison catches both mistakes: a pixel inside without the colour, and a
                // pixel outside that has it.
                if ((At(x, y) == colour) != inside) {
                    ADD_FAILURE() << "pixel " << x << ", " << y << std::hex << " is " << At(x, y);
                    ++wrong;
                }
            }
    }

    // The target has the design size, so design coordinates serve directly as pixel coordinates in
    // the probes.
    TRenderHarness mHarness{kDesignWidth, kDesignHeight, true};
    // Declared after the harness, so the state is first asked for when the harness is already
    // there.
    TDraw2DState& mState = GetDraw2DState();
    std::vector<uint32_t> mPixels;
};

// With all four texels alike, filtering gives the same colour wherever the texture is sampled, so
// the tests that use it see shape and position only.
std::shared_ptr<TTestTexture> SolidTexture(uint32_t colour)
{
    return std::make_shared<TTestTexture>(2, 2, std::vector<uint32_t>(4, colour));
}

TEST_F(Draw2DTest, UntexturedPrimitivesDrawTheirShapes)
{
    const TColor32 red(kRed);
    const TColor32 green(kGreen);
    const TVec2 triangle[3] = {{100, 100}, {200, 100}, {100, 200}};
    const TVec2 square[4] = {{300, 100}, {400, 100}, {400, 200}, {300, 200}};
    struct TCase {
        const char* mLabel;
        std::function<void()> mDraw;
        std::vector<TProbe> mProbes;
    };
    // Lines on half coordinates run through pixel centres: y = 20.5 is the middle of row 20, so
    // row 21 stays black. The triangle's long side is where x + y = 300, so (120, 120) is inside
    // and (180, 180) outside. A rectangle from 10 to 50 has its last column at 49.
    const TCase cases[] = {
        {"segment", [&] { DrawLine2D(red, 10.5f, 20.5f, 60.5f, 20.5f); },
         {{30, 20, kRed}, {30, 21, kBlack}, {70, 20, kBlack}}},
        {"outline closed back to the first point",
         [&] { DrawPolyline2D(triangle, 3, red); },
         // The closing edge runs from (100, 200) up to (100, 100).
         {{100, 150, kRed}, {150, 100, kRed}, {120, 120, kBlack}}},
        {"filled fan", [&] { DrawPolygon2D(triangle, 3, red); },
         {{120, 120, kRed}, {180, 180, kBlack}, {99, 120, kBlack}}},
        // Centred on a pixel centre: the rim's vertices at angles 0 and pi lie on pixel centres.
        {"circle rim of 17 vertices", [&] { DrawCircle2D(red, 500.5f, 400.5f, 50.0f); },
         {{550, 400, kRed}, {450, 400, kRed}, {500, 400, kBlack}, {500, 460, kBlack}}},
        {"filled circle fan", [&] { FillCircle2D(red, 500.0f, 400.0f, 50.0f); },
         {{500, 400, kRed}, {530, 400, kRed}, {560, 400, kBlack}}},
        {"filled circle with its rim", [&] { DrawCircleFilledOutlined2D(red, green, 500.5f, 400.5f, 50.0f); },
         {{500, 400, kRed}, {550, 400, kGreen}, {450, 400, kGreen}, {560, 400, kBlack}}},
        {"circle of radius 0", [&] { FillCircle2D(red, 500.0f, 400.0f, 0.0f); }, {{500, 400, kBlack}}},
        {"rectangle filled, then outlined", [&] { DrawRect2D(red, green, square); },
         {{350, 150, kRed}, {350, 100, kGreen}, {300, 150, kGreen}, {350, 210, kBlack}}},
        {"strip filling a rectangle", [&] { DrawImage2D(TColor(0, 0, 1, 1), TRect(10, 300, 50, 340)); },
         {{10, 300, kBlue}, {49, 339, kBlue}, {50, 320, kBlack}, {30, 340, kBlack}}},
        // PackColor is undefined past 1: the colour is clamped first.
        {"strip with alpha above 1", [&] { DrawImage2D(TColor(0, 0, 1, 2), TRect(10, 300, 50, 340)); },
         {{30, 320, kBlue}}},
        {"rectangle outline", [&] { DrawImageOutline2D(TColor(0, 1, 0, 1), TRect(10, 300, 50, 340)); },
         {{10, 320, kGreen}, {30, 300, kGreen}, {30, 320, kBlack}}},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.mLabel);
        // Each case has a frame of its own, so nothing drawn by an earlier one can satisfy a
        // probe.
        Frame(test.mDraw);
        ExpectProbes(test.mProbes);
    }
}

// For fills and outlines alike, 999 points is the largest count that is drawn. One more, or none,
// must leave the screen black rather than draw a part of the shape.
TEST_F(Draw2DTest, PointCountsBeyondTheVertexStoreDrawNothing)
{
    // Every point on the square's corners: the fill and the outline look the same at any count.
    const auto squarePoints = [](int count) {
        // Points after the fourth repeat the first corner. In the fan they add triangles without
        // area, and in the outline the fifth point already closes the square.
        std::vector<TVec2> points(static_cast<size_t>(count), TVec2(100, 100));
        points[1] = TVec2(200, 100);
        points[2] = TVec2(200, 200);
        points[3] = TVec2(100, 200);
        return points;
    };
    struct TCase {
        bool mPolygon;
        int mCount;
        bool mDrawn;
    };
    const TCase cases[] = {
        {true, 999, true}, {true, 1000, false}, {false, 999, true}, {false, 1000, false}, {true, 0, false},
        {false, 0, false},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(testing::Message() << (test.mPolygon ? "polygon " : "polyline ") << test.mCount);
        // The helper writes points 1 to 3, so it needs at least four even when the count under
        // test is 0. The draw call still gets the count of the row.
        const std::vector<TVec2> points = squarePoints(std::max(test.mCount, 4));
        Frame([&] {
            if (test.mPolygon)
                DrawPolygon2D(points.data(), test.mCount, TColor32(kRed));
            else
                DrawPolyline2D(points.data(), test.mCount, TColor32(kRed));
        });
        // The outline leaves the middle black, so it is probed on its top edge instead.
        const TProbe probe = test.mPolygon ? TProbe{150, 150, kRed} : TProbe{150, 100, kRed};
        // Compared with the expected answer both ways, so the same probe also proves that a
        // refused count drew nothing.
        EXPECT_EQ(At(probe.x, probe.y) == probe.colour, test.mDrawn);
    }
}

// A scale of 2 makes the 16 pixels span half the texture, and the offset of 0.25 starts them a
// quarter in: u and v run from 0.25 to 0.75, across the red middle.
TEST_F(Draw2DTest, TextureOffsetAndScaleMapTheQuadToTheTexturesMiddle)
{
    // 8 x 8: a red 4 x 4 middle (texels 2..5) in a blue frame.
    std::vector<uint32_t> texels(64, kBlue);
    for (int y = 2; y < 6; ++y)
        for (int x = 2; x < 6; ++x)
            texels[static_cast<size_t>(y) * 8 + x] = kRed;
    auto texture = std::make_shared<TTestTexture>(8, 8, texels);
    mState.mViewportRelative = false;
    mState.mTextureScaling = true;
    mState.mTextureScale = TVec2(2.0f, 2.0f);
    mState.mTextureOffset = TVec2(0.25f, 0.25f);
    Frame([&] { DrawImageRotated2D(TRect(100, 100, 116, 116), texture, kOpaque); });
    // Pixel i samples u = 0.25 + (i + 0.5) / 32, texel coordinate 8u - 0.5, filtered linearly.
    for (int i = 0; i < 16; ++i) {
        // For pixel 0, u is 0.265625 and t is 8 * 0.265625 - 0.5 = 1.625. That is 0.375 of texel
        // 1, which is blue, and 0.625 of texel 2, which is red. The share is 0.625, its square
        // 0.390625, and the expected red 100. Pixel 7 has t = 3.375, between two red texels, so it
        // is expected at 255.
        const float t = 8.0f * (0.25f + (static_cast<float>(i) + 0.5f) / 32.0f) - 0.5f;
        const int texel = static_cast<int>(std::floor(t));
        const float f = t - static_cast<float>(texel);
        const auto red = [](int k) { return k >= 2 && k <= 5 ? 1.0f : 0.0f; };
        const float share = red(texel) * (1.0f - f) + red(texel + 1) * f;
        const int expected = static_cast<int>(std::lround(255.0f * share * share));
        // Along the diagonal both directions blend alike, so red is the product of two shares.
        const int shown = static_cast<int>((At(100 + i, 100 + i) >> 16) & 0xFF);
        // Allows for the rounding of the filter weights and of the colour, which differs from this
        // float calculation.
        EXPECT_NEAR(shown, expected, 3) << "pixel " << i;
    }
}

// Rotation and scale are settings for one draw: the draw that uses them puts them back to 0 and 1.
// Whoever wants two turned images must set the rotation before each.
TEST_F(Draw2DTest, RotationAndScaleServeOneDrawEach)
{
    auto white = SolidTexture(kWhite);
    mState.mViewportRelative = false;
    struct TCase {
        const char* mLabel;
        float mRotation;
        float mScale;
        TRect mFirst; // where the first of two draws of (100, 100, 140, 120) lands
    };
    // Both work about the centre (120, 110) of a 40 x 20 rectangle. Turned by a quarter it is 20
    // wide and 40 high, so it spans 110 to 130 and 90 to 130. Doubled it is 80 x 40, spanning 80
    // to 160 and 90 to 130.
    const TCase cases[] = {
        {"quarter turn", std::numbers::pi_v<float> / 2.0f, 1.0f, TRect(110, 90, 130, 130)},
        {"double size", 0.0f, 2.0f, TRect(80, 90, 160, 130)},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.mLabel);
        mState.mRotation = test.mRotation;
        mState.mScale = test.mScale;
        // Two draws in the same frame, with nothing set between them, so the second shows whether
        // the first used the settings up.
        Frame([&] {
            DrawImageRotated2D(TRect(100, 100, 140, 120), white, kOpaque);
            DrawImageRotated2D(TRect(300, 100, 340, 120), white, kOpaque);
        });
        EXPECT_EQ(mState.mRotation, 0.0f);
        EXPECT_EQ(mState.mScale, 1.0f);
        const TRect& r = test.mFirst;
        // Right and bottom are exclusive, hence the last white pixel at right - 1 and bottom - 1.
        // The probes just outside a side are moved 5 pixels along it, away from the corner.
        ExpectProbes({{r.left, r.top, kWhite},
                      {r.right - 1, r.bottom - 1, kWhite},
                      {r.left - 1, r.top + 5, kBlack},
                      {r.right, r.bottom - 5, kBlack},
                      // The second draw keeps its own 40 x 20.
                      {300, 100, kWhite},
                      {339, 119, kWhite},
                      {300, 120, kBlack},
                      {340, 100, kBlack}});
    }
}

// In this mode only the size of the rectangle counts. Its own left and top, 100 and 50, are
// dropped: 200 x 100 placed at (400, 300) reaches to (600, 400).
TEST_F(Draw2DTest, ViewportRelativeRectanglesStartAtTheViewportOrigin)
{
    auto white = SolidTexture(kWhite);
    // The viewport is pushed before 2D mode begins, so that the 2D projection fits it.
    Frame(
        [&] {
            mHarness.Renderer().PushViewport(TRect(400, 300, 800, 600));
            DrawImageRotated2D(TRect(100, 50, 300, 150), white, kOpaque);
            mHarness.Renderer().PopViewport();
        },
        false);
    ExpectOnly(TRect(400, 300, 600, 400), kWhite);

    // Off: the viewport goes back to the design screen and the rectangle stays where it is.
    mState.mViewportRelative = false;
    Frame([&] {
        mHarness.Renderer().PushViewport(TRect(400, 300, 800, 600));
        DrawImageRotated2D(TRect(100, 50, 300, 150), white, kOpaque);
        mHarness.Renderer().PopViewport();
    });
    // Checked over the whole screen, which shows that the pushed viewport neither moved the
    // rectangle nor cut it off.
    ExpectOnly(TRect(100, 50, 300, 150), kWhite);
}

TEST_F(Draw2DTest, FlipsMirrorTheTexture)
{
    // 2 x 2: red, green over blue, white; clamped addressing keeps the corners pure.
    auto texture = std::make_shared<TTestTexture>(2, 2, std::vector<uint32_t>{kRed, kGreen, kBlue, kWhite});
    mState.mViewportRelative = false;
    struct TCase {
        bool mHorizontal;
        bool mVertical;
        uint32_t mTopLeft;
        uint32_t mTopRight;
        uint32_t mBottomLeft;
    };
    // Each row gives the colours seen at three corners. Flipping both ways brings the opposite
    // corner to the top left, so white takes the place of red.
    const TCase cases[] = {
        {false, false, kRed, kGreen, kBlue},
        {true, false, kGreen, kRed, kWhite},
        {false, true, kBlue, kWhite, kRed},
        {true, true, kWhite, kBlue, kGreen},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(testing::Message() << "horizontal " << test.mHorizontal << ", vertical " << test.mVertical);
        // Both flags are set for each row, so no row depends on what the one before it left
        // behind.
        mState.mFlipHorizontal = test.mHorizontal;
        mState.mFlipVertical = test.mVertical;
        Frame([&] { DrawImageRotated2D(TRect(100, 100, 140, 140), texture, kOpaque); });
        // Pixel 0 of 40 samples at 2 * 0.5 / 40 - 0.5 = -0.475 in texels, outside the first
        // texel's centre, so clamping gives that texel alone and the exact comparison holds.
        // Nearer the middle the colours blend.
        ExpectProbes({{100, 100, test.mTopLeft}, {139, 100, test.mTopRight}, {100, 139, test.mBottomLeft}});
    }
}

TEST_F(Draw2DTest, ZoomAndSkewMoveTheCornersAboutThePivot)
{
    auto white = SolidTexture(kWhite);
    mState.mViewportRelative = false;
    struct TCase {
        const char* mLabel;
        float mZoomX, mZoomY, mSkewX, mSkewY;
        std::vector<TProbe> mProbes;
    };
    // An eighth of a full turn, 45 degrees. Its tangent is 1, so the skew moves a point sideways
    // by exactly its distance from the pivot's row.
    const float eighth = std::numbers::pi_v<float> / 4.0f;
    // Doubling x gives 80 to 160, doubling y gives 90 to 130. For the skew, row 101 has its centre
    // at 101.5 and moves by -8.5, to 91.5 to 131.5, so 92 is white and 88 black. Row 118 moves by
    // 8.5, to 108.5 to 148.5, so 110 and 146 are white and 107 black.
    const TCase cases[] = {
        // (100, 100, 140, 120) about its centre (120, 110).
        {"zoom x 2", 2.0f, 1.0f, 0.0f, 0.0f,
         {{81, 105, kWhite}, {158, 105, kWhite}, {78, 105, kBlack}, {161, 105, kBlack}, {120, 121, kBlack}}},
        {"zoom y 2", 1.0f, 2.0f, 0.0f, 0.0f, {{120, 91, kWhite}, {120, 128, kWhite}, {120, 88, kBlack}}},
        // x moves by (y - 110): the top edge runs from 90 to 130, the bottom from 110 to 150.
        {"skew x by 45 degrees", 1.0f, 1.0f, eighth, 0.0f,
         {{92, 101, kWhite}, {88, 101, kBlack}, {146, 118, kWhite}, {110, 118, kWhite}, {107, 118, kBlack}}},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.mLabel);
        Frame([&] {
            DrawImageTransformed2D(TRect(100, 100, 140, 120), white, kOpaque, test.mZoomX, test.mZoomY, test.mSkewX,
                                   test.mSkewY);
        });
        ExpectProbes(test.mProbes);
    }
}

TEST_F(Draw2DTest, ZoomKeepsThePivotOffsetOnTheSameSpot)
{
    auto white = SolidTexture(kWhite);
    mState.mViewportRelative = false;
    // Moves the pivot 10 to the right of the rectangle's centre, from 120 to 130. The left edge is
    // then 30 away and the right edge 10, which the zoom doubles to 60 and 20.
    mState.mPivotOffset = TVec2(10.0f, 0.0f);
    // About (130, 110): the quad runs from 70 to 150, its centre at 110, 20 left of the pivot.
    Frame([&] { DrawImageTransformed2D(TRect(100, 100, 140, 120), white, kOpaque, 2.0f, 1.0f, 0.0f, 0.0f); });
    // The draw writes the zoomed offset back to the shared state: 10 * 2 = 20, the distance from
    // the new centre at 110 to the pivot at 130. A later draw starts from this value, not from the
    // 10 that was set.
    EXPECT_EQ(mState.mPivotOffset.x, 20.0f);
    EXPECT_EQ(mState.mPivotOffset.y, 0.0f);
    ExpectProbes({{71, 105, kWhite}, {148, 105, kWhite}, {68, 105, kBlack}, {151, 105, kBlack}});
}

TEST_F(Draw2DTest, MeshRotatesOnlyItsFirstFourVertices)
{
    auto white = SolidTexture(kWhite);
    mState.mViewportRelative = false;
    // Half a turn about (120, 110) takes (100, 100) to (140, 120), so the first quad covers the
    // same pixels as before and only its vertices tell that it turned.
    mState.mRotation = std::numbers::pi_v<float>;
    const uint32_t c = kWhite;
    // Two quads: the first (100..140, 100..120) turns about its rectangle's centre onto itself
    // in reverse, the second stays.
    TVertex2d vertices[8] = {
        {100, 100, 0.1f, TColor32(c), 0, 0}, {140, 100, 0.1f, TColor32(c), 1, 0},
        {140, 120, 0.1f, TColor32(c), 1, 1}, {100, 120, 0.1f, TColor32(c), 0, 1},
        {200, 100, 0.1f, TColor32(c), 0, 0}, {240, 100, 0.1f, TColor32(c), 1, 0},
        {240, 120, 0.1f, TColor32(c), 1, 1}, {200, 120, 0.1f, TColor32(c), 0, 1},
    };
    // Two triangles for each quad, both starting at the quad's first vertex.
    const uint16_t indices[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    Frame([&] { DrawImagePart2D(TRect(100, 100, 140, 120), white, kOpaque, vertices, 8, indices, 12); });
    // The caller's own array is changed by the draw. A small tolerance is needed because pi is not
    // exact as a float; vertex 4 is not touched and can be compared exactly.
    EXPECT_NEAR(vertices[0].x, 140.0f, 1e-4f);
    EXPECT_NEAR(vertices[0].y, 120.0f, 1e-4f);
    EXPECT_EQ(vertices[4].x, 200.0f);
    EXPECT_EQ(mState.mRotation, 0.0f);
    ExpectProbes({{120, 110, kWhite}, {220, 110, kWhite}, {170, 110, kBlack}});
}

// Called outside a 2D block, these functions switch 2D mode on and off around their own drawing;
// called inside one, they must leave it open for the caller. The pixels have to be the same either
// way.
TEST_F(Draw2DTest, RectangleDrawsEnterTwoDimensionalModeOnlyWhenOutOfIt)
{
    auto white = SolidTexture(kWhite);
    mState.mViewportRelative = false;
    for (const bool in2d : {true, false}) {
        SCOPED_TRACE(in2d ? "inside a 2D block" : "outside");
        TLogCapture log;
        Frame(
            [&] {
                DrawImage2D(TColor(1, 0, 0, 1), TRect(10, 10, 20, 20));
                DrawImageOutline2D(TColor(0, 1, 0, 1), TRect(30, 10, 40, 20));
                DrawImageRotated2D(TRect(50, 10, 60, 20), white, TColor(1, 1, 1, 1));
                // Checked after three draws and before the block ends, so a draw that left the
                // mode changed is caught here.
                EXPECT_EQ(mHarness.Renderer().Is2d(), in2d);
            },
            in2d);
        // The streamed part is evaluated only when the check fails, so front() is not called on an
        // empty log.
        EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();
        // The outline is probed on its left edge, x = 30, since its inside stays black.
        ExpectProbes({{15, 15, kRed}, {30, 15, kGreen}, {55, 15, kWhite}});
    }
}

TEST_F(Draw2DTest, NothingIsDrawnWithoutTextureOrAlpha)
{
    auto white = SolidTexture(kWhite);
    mState.mViewportRelative = false;
    // A missing texture or an alpha of 0 makes the call do nothing, so callers may pass a null
    // texture without testing for it first.
    Frame([&] {
        DrawImageRotated2D(TRect(10, 10, 20, 20), nullptr, kOpaque);
        DrawImageRotated2D(TRect(30, 10, 40, 20), white, TColor(1, 1, 1, 0));
        DrawImageTransformed2D(TRect(50, 10, 60, 20), nullptr, kOpaque, 1, 1, 0, 0);
    });
    ExpectProbes({{15, 15, kBlack}, {35, 15, kBlack}, {55, 15, kBlack}});
}

TEST_F(Draw2DTest, QuadsOfOneTextureShareOneDeviceDraw)
{
    auto white = SolidTexture(kWhite);
    for (const bool relative : {true, false}) {
        SCOPED_TRACE(relative ? "viewport-relative" : "on the design screen");
        mState.mViewportRelative = relative;
        // Cleared for each pass, so the calls counted below belong to this frame alone. Were the
        // five quads sent one by one, the count would be 6 with the fill, not 2.
        mHarness.Recorder()->ClearCalls();
        Frame([&] {
            for (int i = 0; i < 5; ++i)
                DrawImageRotated2D(TRect(10 + 20 * i, 10, 20 + 20 * i, 20), white, kOpaque);
        });
    // The fill of the black screen, then the quads in one batch: settings that do not change
    // never mark the effect changed.
        EXPECT_EQ(mHarness.Recorder()->Count("DrawPrimitiveUP") + mHarness.Recorder()->Count("DrawIndexedPrimitiveUP"),
                  2);
    }
}

TEST_F(Draw2DTest, TextIsLaidOutOnceForRepeatedCalls)
{
    TFontTree tree;
    // Unknown names, the default one too, fall back to the Arial face.
    const std::string face = SampleFontBytes("arial.ttf");
    // Without the sample font the checks of the layout still run; only the count of yellow pixels
    // at the end is left out.
    if (!face.empty())
        tree.Write("fonts/arial.ttf", face);
    // Comes after the write, so that the font just added is in the index.
    tree.Index();
    const TColor32 yellow(0xFFFFFF00u);
    Frame([&] { DrawText2D(10, 10, "Lantern", 16, yellow); });
    ASSERT_NE(mState.mTextGraphic, nullptr);
    // A reference to the graphic made by the first call. The later checks read through it, so they
    // also rely on DrawText2D keeping that object for the calls that follow.
    const TTextGraphic& graphic = *mState.mTextGraphic;
    EXPECT_EQ(graphic.GetWidth(), 800);
    // The box is 5 higher than the font size: 21 for 16 here, and 25 for 20 below.
    EXPECT_EQ(graphic.GetHeight(), 21);
    EXPECT_EQ(graphic.GetFlags(), TTextGraphic::kNoWrap);
    EXPECT_EQ(graphic.GetColor(), TColor(1, 1, 0, 1));
    ASSERT_EQ(graphic.GetLineCount(), 1);
    // Held, so that a new layout cannot reuse its address.
    const std::shared_ptr<TTextLine> first = graphic.GetLines()[0];

    Frame([&] { DrawText2D(10, 10, "Lantern", 16, yellow); });
    // The same line object, not just an equal one, which proves that the repeated call did no new
    // layout.
    EXPECT_EQ(graphic.GetLines()[0], first);
    // Only the size differs from the call before, and that alone must bring a new layout.
    Frame([&] { DrawText2D(10, 10, "Lantern", 20, yellow); });
    EXPECT_NE(graphic.GetLines()[0], first);
    EXPECT_EQ(graphic.GetHeight(), 25);
    if (!face.empty()) {
        // Counts only pixels of the full text colour, because glyph edges may be blended with the
        // black behind them. The bound is low, as the test asks whether text appeared and not what
        // shape it has.
        int yellowPixels = 0;
        for (uint32_t p : mPixels)
            yellowPixels += p == 0xFFFFFF00u;
        EXPECT_GT(yellowPixels, 20);
    }
}

// Frame offers only 2D drawing, so this test opens and closes its own 3D block. It does not fill
// the screen first, which is why the last check asks for a pixel that is not green instead of a
// black one.
TEST_F(Draw2DTest, LineIn3DGoesThroughTheRecordsEffect)
{
    TDx9View::Instance()->BeginFrame();
    ASSERT_TRUE(mHarness.Renderer().BeginDraw());
    ASSERT_TRUE(mHarness.Renderer().Begin3d());
    // Identity transforms: the points are clip coordinates, y up.
    DrawLine3D(TVec3(-0.5f, 0.5f, 0.5f), TVec3(0.5f, 0.5f, 0.5f), TColor32(kGreen));
    EXPECT_EQ(mHarness.Renderer().GetEffect(), mState.mEffect);
    mHarness.Renderer().End3d();
    mHarness.Renderer().EndDraw();
    mPixels = mHarness.ReadTarget();
    // The line lies at clip y = 0.5, a quarter of the way down: row 192 of 768. Its middle, x = 0,
    // is column 512 of 1024. The second probe is the centre of the screen, well below the line.
    EXPECT_EQ(At(512, 192), kGreen);
    EXPECT_NE(At(512, 384), kGreen);
}

TEST_F(Draw2DTest, ShutdownReleasesTheTextAndTheNextUseStartsAfresh)
{
    // A value other than the default, to show at the end that the state is really reset.
    mState.mRotation = 1.0f;
    Frame([&] { DrawText2D(0, 0, "x", 10, TColor32(kWhite)); });
    ASSERT_NE(mState.mTextGraphic, nullptr);
    // TearDown shuts down again after this test, so a shutdown must be able to follow an earlier
    // one.
    ShutdownDraw2D();
    EXPECT_EQ(mState.mTextGraphic, nullptr);
    EXPECT_EQ(mState.mEffect, nullptr);
    // Asking for the state is enough to create a new effect after a shutdown; no call of
    // InitDraw2D is needed in between.
    TDraw2DState& again = GetDraw2DState();
    EXPECT_NE(again.mEffect, nullptr);
    EXPECT_EQ(again.mEffect->GetTexture(), nullptr);
    EXPECT_EQ(again.mRotation, 0.0f);
}

} // namespace
