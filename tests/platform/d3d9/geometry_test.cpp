// Geometry: viewport and scissor (drawing and clearing), culling, the depth test, the
// transforms, perspective-correct interpolation, near and far clipping, indexed drawing
// and Gouraud colours.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "tests/support/devicesupport.h"

using namespace WispTest;

namespace {

// All four bytes differ and none is zero, so a swapped or lost channel changes the value, and a
// painted pixel can't be mistaken for the background of 0 that most frames here start from.
constexpr D3DCOLOR kPaint = 0xFF20A0E0;

// The return codes go unchecked here, so a rejected matrix shows up later as a wrong frame.
// Setting all three at once keeps a test from depending on whatever transforms the device starts
// with.
void SetMatrices(TDevice& device, const D3DMATRIX& world, const D3DMATRIX& view, const D3DMATRIX& projection)
{
    device->SetTransform(D3DTS_WORLD, &world);
    device->SetTransform(D3DTS_VIEW, &view);
    device->SetTransform(D3DTS_PROJECTION, &projection);
}

// `count` is the number of primitives, not vertices: a fan of four vertices takes 2. The vertex
// format is set on each call, so this can follow a draw that used another format. A failed ASSERT
// leaves this helper only; the calling test records the failure and runs on.
void DrawColour(TDevice& device, D3DPRIMITIVETYPE type, const std::vector<TColourVertex>& vertices, UINT count)
{
    ASSERT_EQ(device->SetFVF(kFvfColour), D3D_OK);
    ASSERT_EQ(device->DrawPrimitiveUP(type, count, vertices.data(), sizeof(TColourVertex)), D3D_OK);
}

// Left and top are inside, right and bottom are not, matching the rasteriser's fill rule: {2, 2,
// 6, 6} holds pixels 2 to 5 in both directions. An all-zero rectangle holds nothing.
int InRect(int x, int y, const RECT& r)
{
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// One clipping setup and the pixels it leaves open, shared by the pretransformed, transformed and
// clear tests so that all three must agree on the same region.
struct TClipCase {
    const char* name;
    D3DVIEWPORT9 viewport;
    bool scissorTest;
    RECT scissor;
    // The target cut by the viewport and, when the test is on, by the scissor. For
    // ViewportAndScissor the viewport spans x 8 to 28 and y 4 to 14, the scissor x 20 to 64 and y
    // 0 to 10, which leaves {20, 4, 28, 10}.
    RECT expected;
};

// Viewports are written as x, y, width, height and depth range, but the RECTs as left, top, right,
// bottom. The viewport {8, 4, 20, 10} therefore ends at 28 and 14.
const TClipCase kClipCases[] = {
    {"WholeTarget", {0, 0, 64, 48, 0, 1}, false, {0, 0, 0, 0}, {0, 0, 64, 48}},
    {"Viewport", {8, 4, 20, 10, 0, 1}, false, {0, 0, 0, 0}, {8, 4, 28, 14}},
    {"Scissor", {0, 0, 64, 48, 0, 1}, true, {10, 5, 30, 20}, {10, 5, 30, 20}},
    {"ScissorReachingOutside", {0, 0, 64, 48, 0, 1}, true, {-5, -5, 100, 100}, {0, 0, 64, 48}},
    {"ScissorOff", {0, 0, 64, 48, 0, 1}, false, {10, 5, 30, 20}, {0, 0, 64, 48}},
    {"ViewportAndScissor", {8, 4, 20, 10, 0, 1}, true, {20, 0, 64, 10}, {20, 4, 28, 10}},
};

// The scissor rectangle is set even when its test is off, so that the ScissorOff case proves the
// rectangle has no effect until the render state enables it.
void SetClip(TDevice& device, const TClipCase& c)
{
    ASSERT_EQ(device->SetViewport(&c.viewport), D3D_OK);
    device->SetScissorRect(&c.scissor);
    device->SetRenderState(D3DRS_SCISSORTESTENABLE, c.scissorTest ? TRUE : FALSE);
}

TEST(ClipRectTest, PretransformedDrawingStaysInsideViewportAndScissor)
{
    for (const TClipCase& c : kClipCases) {
        SCOPED_TRACE(c.name);
        // A new device for each case keeps the viewport, scissor and render states of one case
        // from leaking into the next.
        TDevice device;
        device.BeginFrame(0);
        device.SetTextureModulate(nullptr);
        SetClip(device, c);
        // The quad overshoots the 64 by 48 target on every side, so each edge seen in the frame
        // comes from clipping and none from the geometry.
        device.DrawPre(D3DPT_TRIANGLEFAN, PreQuad(-10, -10, 80, 60, kPaint), 2);
        device.EndFrame();
        ExpectFrameOf(device, [&](int x, int y) { return InRect(x, y, c.expected) ? kPaint : 0u; });
    }
}

// With identity matrices the vertices are already in clip space, where -1 to 1 spans the viewport
// and not the target. In the Viewport case x = -1 lands on column 8 and x = 1 on column 28. The
// scissor must cut that picture without rescaling it.
TEST(ClipRectTest, TransformedDrawingFillsTheViewportFromItsClipSpace)
{
    for (const TClipCase& c : kClipCases) {
        SCOPED_TRACE(c.name);
        TDevice device;
        device.BeginFrame(0);
        device.SetTextureModulate(nullptr);
        SetClip(device, c);
        SetMatrices(device, IdentityMatrix(), IdentityMatrix(), IdentityMatrix());
        DrawColour(device, D3DPT_TRIANGLEFAN,
                   {{-1, 1, 0.5f, kPaint, 0, 0}, {1, 1, 0.5f, kPaint, 0, 0}, {1, -1, 0.5f, kPaint, 0, 0},
                    {-1, -1, 0.5f, kPaint, 0, 0}},
                   2);
        device.EndFrame();
        ExpectFrameOf(device, [&](int x, int y) { return InRect(x, y, c.expected) ? kPaint : 0u; });
    }
}

TEST(ClipRectTest, ClearCoversViewportAndScissorOnly)
{
    for (const TClipCase& c : kClipCases) {
        SCOPED_TRACE(c.name);
        TDevice device;
        // This has to come before SetClip: a clear is limited by the viewport and scissor too, so
        // afterwards it would leave the pixels outside them without a known value.
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        SetClip(device, c);
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, kPaint, 1.0f, 0), D3D_OK);
        ExpectFrameOf(device, [&](int x, int y) { return InRect(x, y, c.expected) ? kPaint : 0u; });
    }
}

TEST(ClipRectTest, ClearRectanglesAndViewportLimits)
{
    TDevice device;
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    // The second rectangle reaches past the target and is expected to be cut to {60, 40, 64, 48}
    // instead of failing the call.
    const D3DRECT rects[2] = {{2, 2, 6, 6}, {60, 40, 70, 50}};
    ASSERT_EQ(device->Clear(2, rects, D3DCLEAR_TARGET, kPaint, 1.0f, 0), D3D_OK);
    ExpectFrameOf(device, [&](int x, int y) {
        return InRect(x, y, RECT{2, 2, 6, 6}) || InRect(x, y, RECT{60, 40, 64, 48}) ? kPaint : 0u;
    });
    // A rectangle count without an array is an invalid call. The frame has already been compared,
    // so this and the viewport check below test return codes only.
    EXPECT_EQ(device->Clear(1, nullptr, D3DCLEAR_TARGET, kPaint, 1.0f, 0), D3DERR_INVALIDCALL);
    // The right edge would be 60 + 8 = 68, beyond the target's 64 columns.
    const D3DVIEWPORT9 outside{60, 0, 8, 8, 0, 1};
    EXPECT_EQ(device->SetViewport(&outside), D3DERR_INVALIDCALL);
}

// Both triangles go into the same frame at separate places, so each mode is checked for what it
// removes and for what it must keep. Winding is judged on screen, with y pointing down: (2, 2),
// (20, 2), (2, 20) runs clockwise.
TEST(CullTest, CullModesRemoveTheirWinding)
{
    struct TCase {
        DWORD mode;
        bool clockwiseDrawn, counterClockwiseDrawn;
    } cases[] = {{D3DCULL_NONE, true, true}, {D3DCULL_CW, false, true}, {D3DCULL_CCW, true, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "cull " << c.mode);
        TDevice device;
        device.BeginFrame(0);
        device.SetTextureModulate(nullptr);
        device->SetRenderState(D3DRS_CULLMODE, c.mode);
        const std::vector<TPreVertex> clockwise = {{2, 2, 0.5f, 1, kPaint, 0, 0},
                                                   {20, 2, 0.5f, 1, kPaint, 0, 0},
                                                   {2, 20, 0.5f, 1, kPaint, 0, 0}};
        const std::vector<TPreVertex> counterClockwise = {{30, 2, 0.5f, 1, kPaint, 0, 0},
                                                          {30, 20, 0.5f, 1, kPaint, 0, 0},
                                                          {48, 2, 0.5f, 1, kPaint, 0, 0}};
        device.DrawPre(D3DPT_TRIANGLELIST, clockwise, 1);
        device.DrawPre(D3DPT_TRIANGLELIST, counterClockwise, 1);
        device.EndFrame();
        EXPECT_EQ(device.Pixel(5, 5), c.clockwiseDrawn ? kPaint : 0u);
        EXPECT_EQ(device.Pixel(33, 5), c.counterClockwiseDrawn ? kPaint : 0u);
    }
}

// Taken in raw order, every second triangle of a strip winds the other way: vertices 0, 1, 2 run
// clockwise but 1, 2, 3 run counter-clockwise. Without the reordering, culling would drop
// triangles 1 and 3 and leave holes in the 8 by 16 block.
TEST(CullTest, StripsKeepOneWindingAcrossTheirTriangles)
{
    TDevice device;
    device.BeginFrame(0);
    device.SetTextureModulate(nullptr);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    // A clockwise strip: every triangle faces the viewer once reordered.
    device.DrawPre(D3DPT_TRIANGLESTRIP,
                   {{2, 2, 0.5f, 1, kPaint, 0, 0},
                    {10, 2, 0.5f, 1, kPaint, 0, 0},
                    {2, 10, 0.5f, 1, kPaint, 0, 0},
                    {10, 10, 0.5f, 1, kPaint, 0, 0},
                    {2, 18, 0.5f, 1, kPaint, 0, 0},
                    {10, 18, 0.5f, 1, kPaint, 0, 0}},
                   4);
    device.EndFrame();
    ExpectFrameOf(device, [](int x, int y) { return InRect(x, y, RECT{2, 2, 10, 18}) ? kPaint : 0u; });
}

struct TDepthCase {
    const char* name;
    // States for the second quad only; the first is always drawn with LESSEQUAL and depth writes
    // on.
    DWORD zenable, func, write;
    float z;
    // Whether the second quad's colour replaces the first's.
    bool drawn;
    float stored; // depth left behind by the second quad
};

// A red quad sets the depth to 0.5, a blue one is drawn with the case's states, and two probes
// then find out which depth remains. Colour and stored depth are checked apart because they can
// differ: NoWrite shows the blue quad yet keeps 0.5.
TEST(DepthTest, CompareFunctionsAndWrites)
{
    // In DepthOff the write flag is TRUE, yet 0.5 must remain: turning the depth test off turns
    // depth writes off as well.
    const TDepthCase cases[] = {
        {"InFront", D3DZB_TRUE, D3DCMP_LESSEQUAL, TRUE, 0.3f, true, 0.3f},
        {"Behind", D3DZB_TRUE, D3DCMP_LESSEQUAL, TRUE, 0.7f, false, 0.5f},
        {"EqualPasses", D3DZB_TRUE, D3DCMP_LESSEQUAL, TRUE, 0.5f, true, 0.5f},
        {"EqualFailsLess", D3DZB_TRUE, D3DCMP_LESS, TRUE, 0.5f, false, 0.5f},
        {"GreaterBehind", D3DZB_TRUE, D3DCMP_GREATER, TRUE, 0.7f, true, 0.7f},
        {"NoWrite", D3DZB_TRUE, D3DCMP_LESSEQUAL, FALSE, 0.3f, true, 0.5f},
        {"DepthOff", D3DZB_FALSE, D3DCMP_LESSEQUAL, TRUE, 0.7f, true, 0.5f},
    };
    for (const TDepthCase& c : cases) {
        SCOPED_TRACE(c.name);
        TDevice device;
        device.BeginFrame(0);
        device.SetTextureModulate(nullptr);
        device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
        device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        device.DrawPre(D3DPT_TRIANGLEFAN, PreQuad(0, 0, 16, 16, 0xFFFF0000, 0.5f), 2);
        device->SetRenderState(D3DRS_ZENABLE, c.zenable);
        device->SetRenderState(D3DRS_ZFUNC, c.func);
        device->SetRenderState(D3DRS_ZWRITEENABLE, c.write);
        device.DrawPre(D3DPT_TRIANGLEFAN, PreQuad(0, 0, 16, 16, 0xFF0000FF, c.z), 2);
        // Probes of the stored depth: a quad just in front of it passes LESS, one at it fails.
        device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        // The green probe passes only if the stored depth is greater than stored - 0.01, and the
        // white one fails only if it is not greater than stored, so together they pin it to within
        // 0.01. In NoWrite, a wrongly written 0.3 would stop the green probe at 0.49.
        device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
        device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        device.DrawPre(D3DPT_TRIANGLEFAN, PreQuad(0, 0, 8, 16, 0xFF00FF00, c.stored - 0.01f), 2);
        device.DrawPre(D3DPT_TRIANGLEFAN, PreQuad(8, 0, 16, 16, 0xFFFFFFFF, c.stored), 2);
        device.EndFrame();
        EXPECT_EQ(device.Pixel(4, 4), 0xFF00FF00u);
        // The white probe must have failed here, so this pixel still shows which of the first two
        // quads won.
        EXPECT_EQ(device.Pixel(12, 4), c.drawn ? 0xFF0000FFu : 0xFFFF0000u);
    }
}

// A clear of the whole depth buffer may wait for the first draw that tests depth; what that
// draw meets must be the depth of every clear before it, in order, whatever came between.
TEST(DepthTest, ClearsReachTheFirstDrawThatTestsDepth)
{
    struct TClearCase {
        const char* name;
        // Runs after the frame has begun and before the depth states for the final quad are set.
        // Some of the lambdas hold the rectangles below by reference, which works because they are
        // called within this test.
        std::function<void(TDevice&)> clears;
        // The final quad shows where the depth is 0.5 or more, so a clear to 0.25 hides it, while
        // 0.75 and 1.0 let it through.
        bool drawnLeft, drawnRight; // a quad at depth 0.5 under LESSEQUAL
    };
    // `left` covers columns 0 to 7 over the full height, so the probe at column 4 falls inside it
    // and the one at column 40 outside.
    const D3DRECT left{0, 0, 8, 48}, whole{0, 0, 64, 48};
    const TClearCase cases[] = {
        {"WholeThenDrawWithoutDepth",
         [](TDevice& d) {
             d->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.25f, 0);
             d.DrawPre(D3DPT_TRIANGLEFAN, PreQuad(0, 0, 64, 48, 0xFF00FF00), 2);
         },
         false, false},
        {"WholeThenPartial",
         [&](TDevice& d) {
             d->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.25f, 0);
             // The waiting 0.25 must be applied before this clear or kept for the other columns.
             // Dropping it would let the quad through at column 40 as well.
             d->Clear(1, &left, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
         },
         true, false},
        // A partial clear to the waiting value adds nothing; one to another value after it
        // still sees the waiting clear everywhere else.
        {"WholeThenPartialOfTheSameValue",
         [&](TDevice& d) {
             d->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.25f, 0);
             d->Clear(1, &left, D3DCLEAR_ZBUFFER, 0, 0.25f, 0);
         },
         false, false},
        {"WholeThenPartialsOfTheSameValueAndAnother",
         [&](TDevice& d) {
             d->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
             d->Clear(1, &left, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
             d->Clear(1, &left, D3DCLEAR_ZBUFFER, 0, 0.25f, 0);
         },
         false, true},
        {"WholeAndPartialInOneCall",
         [&](TDevice& d) {
             const D3DRECT rects[2] = {whole, left};
             d->Clear(2, rects, D3DCLEAR_ZBUFFER, 0, 0.25f, 0);
             // This replaces everything the two-rectangle call left. If that call's 0.25 were
             // applied late, the right side would wrongly hide the quad.
             d->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
             d->Clear(1, &left, D3DCLEAR_ZBUFFER, 0, 0.25f, 0);
         },
         false, true},
        {"TheLastWholeClearCounts",
         [](TDevice& d) {
             d->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.25f, 0);
             d->Clear(0, nullptr, D3DCLEAR_ZBUFFER | D3DCLEAR_TARGET, 0, 0.75f, 0);
         },
         true, true},
        {"ScissoredClearIsPartial",
         [](TDevice& d) {
             d->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.25f, 0);
             const RECT scissor{0, 0, 8, 48};
             d->SetScissorRect(&scissor);
             d->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
             // No rectangles are passed, but the scissor still narrows the clear to columns 0 to
             // 7. Treating it as a whole clear would discard the 0.25 that the right side must
             // keep.
             d->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
             // The final quad must not be scissored, or column 40 would stay unpainted whatever
             // its depth.
             d->SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);
         },
         true, false},
    };
    for (const TClearCase& c : cases) {
        SCOPED_TRACE(c.name);
        TDevice device;
        device.BeginFrame(0);
        device.SetTextureModulate(nullptr);
        c.clears(device);
        device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
        device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        device.DrawPre(D3DPT_TRIANGLEFAN, PreQuad(0, 0, 64, 48, 0xFF0000FF, 0.5f), 2);
        device.EndFrame();
        // Only blue or not blue is compared, because a hidden quad may leave the background or the
        // green of an earlier draw.
        EXPECT_EQ(device.Pixel(4, 20) == 0xFF0000FFu, c.drawnLeft);
        EXPECT_EQ(device.Pixel(40, 20) == 0xFF0000FFu, c.drawnRight);
    }
}

// A render target smaller than the depth buffer uses only its top rows of it: the rows below
// keep the depth of the whole clear before it, and a first use without a clear meets depth 1.0.
TEST(DepthTest, ASmallTargetLeavesTheRowsBelowItAsCleared)
{
    for (const bool cleared : {true, false}) {
        SCOPED_TRACE(cleared ? "Cleared" : "NeverCleared");
        TDevice device;
        TTargetTexture target(device, 16, 8);
        ASSERT_TRUE(target.Valid());
        IDirect3DSurface9* level = target.mLevel;
        IDirect3DSurface9* backBuffer = target.mBackBuffer;
        device.BeginFrame(0);
        device.SetTextureModulate(nullptr);
        if (cleared)
            device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.25f, 0);
        device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
        device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        // SetRenderTarget also resets the viewport to the size of the new target. The clear to 1.0
        // and the draw that follow therefore reach only the top left 16 by 8 of the depth buffer,
        // and the draw leaves 0.5 there.
        ASSERT_EQ(device->SetRenderTarget(0, level), D3D_OK);
        device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        device.DrawPre(D3DPT_TRIANGLEFAN, PreQuad(0, 0, 16, 8, 0xFF00FF00, 0.5f), 2);
        ASSERT_EQ(device->SetRenderTarget(0, backBuffer), D3D_OK);
        device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        // Over the small target's area, 0.5 meets the 0.5 just written and passes LESSEQUAL in
        // both runs. Elsewhere it meets 0.25 and fails, or 1.0 and passes when nothing was
        // cleared.
        device.DrawPre(D3DPT_TRIANGLEFAN, PreQuad(0, 0, 64, 48, 0xFF0000FF, 0.5f), 2);
        device.EndFrame();
        // In the target's rows: the depth its draw wrote, and beside it the buffer's.
        EXPECT_EQ(device.Pixel(4, 4), 0xFF0000FFu);
        // The three probes lie beside the small target in the same rows, below it in the same
        // columns, and clear of both.
        EXPECT_EQ(device.Pixel(40, 4) == 0xFF0000FFu, !cleared);
        EXPECT_EQ(device.Pixel(4, 20) == 0xFF0000FFu, !cleared);
        EXPECT_EQ(device.Pixel(40, 40) == 0xFF0000FFu, !cleared);
    }
}

TEST(TransformTest, WorldViewAndProjectionApplyAsRowVectors)
{
    TDevice device;
    device.BeginFrame(0);
    device.SetTextureModulate(nullptr);
    // The engine's 2D projection (pixel centres at design x + 0.5) after a world move by
    // (10, 5) and a view scale by 2.
    D3DMATRIX world = IdentityMatrix(), view = IdentityMatrix(), projection{};
    // With row vectors the translation sits in the fourth row, and the world matrix applies before
    // the view. Corner x = 0 becomes (0 + 10) * 2 = 20 and x = 4 becomes 28; the opposite order
    // would give 10 and 18.
    world._41 = 10;
    world._42 = 5;
    view._11 = 2;
    view._22 = 2;
    projection._11 = 2.0f / 64;
    projection._22 = -2.0f / 48;
    projection._33 = 1;
    // The extra 1/64 moves the picture left by half a pixel, because Direct3D 9 puts pixel centres
    // on whole coordinates. Design x = 20 lands at 19.5 and 28 at 27.5, which covers columns 20 to
    // 27. The 1/48 below does the same for rows.
    projection._41 = -1.0f - 1.0f / 64;
    projection._42 = 1.0f + 1.0f / 48;
    projection._44 = 1;
    SetMatrices(device, world, view, projection);
    DrawColour(device, D3DPT_TRIANGLEFAN,
               {{0, 0, 0.5f, kPaint, 0, 0}, {4, 0, 0.5f, kPaint, 0, 0}, {4, 3, 0.5f, kPaint, 0, 0},
                {0, 3, 0.5f, kPaint, 0, 0}},
               2);
    device.EndFrame();
    ExpectFrameOf(device, [](int x, int y) { return InRect(x, y, RECT{20, 10, 28, 16}) ? kPaint : 0u; });
    D3DMATRIX back{};
    ASSERT_EQ(device->GetTransform(D3DTS_WORLD, &back), D3D_OK);
    EXPECT_EQ(back._41, 10.0f);
    // A transform state other than the three set above must be reported as an error, not silently
    // accepted.
    EXPECT_EQ(device->SetTransform(D3DTRANSFORMSTATETYPE(17), &world), D3DERR_INVALIDCALL);
}

TEST(TransformTest, TexturesFollowPerspectiveNotScreenSpace)
{
    TDevice device;
    IDirect3DTexture9* texture = device.MakeTexture(2, 1, {0xFF000000, 0xFFFFFFFF});
    device.BeginFrame(0xFFFF0000);
    device.SetTextureModulate(texture);
    // A 90 degree field of view makes the vertical scale 1, so a point one unit below the eye at
    // depth z lands on row 24 + 24 / z: row 48 for z = 1 and row 26.7 for z = 9.
    SetMatrices(device, IdentityMatrix(), IdentityMatrix(), PerspectiveMatrix(3.14159265f / 2, 64.0f / 48.0f, 0.5f, 100.0f));
    // A floor one unit below the eye from z = 1 to z = 9; u runs with depth.
    DrawColour(device, D3DPT_TRIANGLEFAN,
               {{-20, -1, 1, 0xFFFFFFFF, 0, 0}, {20, -1, 1, 0xFFFFFFFF, 0, 0}, {20, -1, 9, 0xFFFFFFFF, 1, 0},
                {-20, -1, 9, 0xFFFFFFFF, 1, 0}},
               2);
    device.EndFrame();
    // Row y sees the floor at z = 24 / (y - 24); u = 0.5 lies at z = 5, row 28.8.
    for (int y = 27; y < 48; ++y) {
        const double z = 24.0 / (y - 24.0);
        // Row 28 sees z = 6 and u = 0.625, so white; row 29 sees z = 4.8 and u = 0.475, so black.
        // Interpolating u linearly on screen would move the change to about row 37, and the rows
        // between would fail.
        const double u = (z - 1.0) / 8.0;
        SCOPED_TRACE(testing::Message() << "row " << y << " u " << u);
        EXPECT_EQ(device.Pixel(32, y), u > 0.5 ? 0xFFFFFFFFu : 0xFF000000u);
    }
    EXPECT_EQ(device.Pixel(32, 26), 0xFFFF0000u) << "the floor ends at z = 9, row 26.7";
    texture->Release();
}

// Draws `clippedByDevice`, then on a second device `clippedByHand`; both frames must agree.
void ExpectSameFrames(const std::vector<TColourVertex>& clippedByDevice, UINT deviceCount,
                      const std::vector<TColourVertex>& clippedByHand, UINT handCount)
{
    TDevice first, second;
    // Both devices get identical states and matrices, so any difference between the frames comes
    // from the vertices alone.
    for (auto* pass : {&first, &second}) {
        TDevice& device = *pass;
        device.BeginFrame(0);
        device.SetTextureModulate(nullptr);
        SetMatrices(device, IdentityMatrix(), IdentityMatrix(), PerspectiveMatrix(3.14159265f / 2, 64.0f / 48.0f, 0.5f, 10.0f));
        if (pass == &first)
            DrawColour(device, D3DPT_TRIANGLEFAN, clippedByDevice, deviceCount);
        else
            DrawColour(device, D3DPT_TRIANGLEFAN, clippedByHand, handCount);
        device.EndFrame();
    }
    // The hand-clipped frame serves as the reference, stored row by row at 64 pixels per row.
    const std::vector<uint32_t> expected = second.ReadTarget();
    ExpectFrameOf(first, [&](int x, int y) { return expected[y * 64 + x]; });
}

// The edges run from z = 2 to z = -2 and meet 0.5 after 1.5 / 4 = 0.375 of their length, where x
// has gone from 1 to 0.625. Without the cut, dividing by the negative w of the rear corner would
// mirror it across the screen.
TEST(ClipTest, TrianglesCrossingTheNearPlaneAreCutThere)
{
    // One corner behind the eye; the visible part is the quad up to the near plane z = 0.5.
    ExpectSameFrames({{-1, -1, 2, kPaint, 0, 0}, {1, -1, 2, kPaint, 0, 0}, {0, -1, -2, kPaint, 0, 0}}, 1,
                     {{-1, -1, 2, kPaint, 0, 0}, {1, -1, 2, kPaint, 0, 0}, {0.625f, -1, 0.5f, kPaint, 0, 0},
                      {-0.625f, -1, 0.5f, kPaint, 0, 0}},
                     2);
}

// The edges climb from z = 8 to z = 14 and reach the far plane at 10 after a third of their
// length: x goes from 3 to 2 and y from 0.5 to 1.
TEST(ClipTest, TrianglesBeyondTheFarPlaneAreCutThere)
{
    ExpectSameFrames({{-3, 0.5f, 8, kPaint, 0, 0}, {3, 0.5f, 8, kPaint, 0, 0}, {0, 2, 14, kPaint, 0, 0}}, 1,
                     {{-3, 0.5f, 8, kPaint, 0, 0}, {3, 0.5f, 8, kPaint, 0, 0}, {2, 1.0f, 10.0f, kPaint, 0, 0},
                      {-2, 1.0f, 10.0f, kPaint, 0, 0}},
                     2);
}

TEST(ClipTest, WhollyOutsideDrawsNothing)
{
    TDevice device;
    device.BeginFrame(0);
    device.SetTextureModulate(nullptr);
    SetMatrices(device, IdentityMatrix(), IdentityMatrix(), PerspectiveMatrix(3.14159265f / 2, 64.0f / 48.0f, 0.5f, 10.0f));
    DrawColour(device, D3DPT_TRIANGLELIST,
               {{-1, -1, -2, kPaint, 0, 0}, {1, -1, -2, kPaint, 0, 0}, {0, 1, -3, kPaint, 0, 0},    // behind
                {-1, -1, 20, kPaint, 0, 0}, {1, -1, 20, kPaint, 0, 0}, {0, 1, 30, kPaint, 0, 0}},   // too far
               2);
    // Divided by its negative w, this line would land inside the screen, so it disappears only if
    // lines are clipped against the near plane too. The point after it projects to the centre of
    // the target, so nothing but its depth can reject it.
    DrawColour(device, D3DPT_LINELIST, {{-1, 0, -1, kPaint, 0, 0}, {1, 0, -1, kPaint, 0, 0}}, 1);
    DrawColour(device, D3DPT_POINTLIST, {{0, 0, 20, kPaint, 0, 0}}, 1);
    device.EndFrame();
    ExpectFrameOf(device, [](int, int) { return 0u; });
}

// Near 1e6 a float moves in steps of 0.0625, so careless edge arithmetic can shift the upright
// edge. Column 10 must be painted and column 9 must not, over the full height.
TEST(ClipTest, HugePretransformedTrianglesStayExact)
{
    TDevice device;
    device.BeginFrame(0);
    device.SetTextureModulate(nullptr);
    // Far beyond the guard band: clipped in screen space, the edge through x = 10 stays put.
    device.DrawPre(D3DPT_TRIANGLELIST,
                   {{10, -1e6f, 0.5f, 1, kPaint, 0, 0}, {1e6f, 1e6f, 0.5f, 1, kPaint, 0, 0},
                    {10, 1e6f, 0.5f, 1, kPaint, 0, 0}},
                   1);
    device.EndFrame();
    // The slanted edge passes about 5e5 pixels to the right of the target.
    ExpectFrameOf(device, [](int x, int) { return x >= 10 ? kPaint : 0u; });
}

TEST(IndexedDrawTest, SixteenAndThirtyTwoBitIndicesWithAVertexRange)
{
    const std::vector<TPreVertex> vertices = {
        {0, 0, 0.5f, 1, 0, 0, 0},         // unused, before the range
        {4, 4, 0.5f, 1, kPaint, 0, 0},  {20, 4, 0.5f, 1, kPaint, 0, 0},
        {20, 12, 0.5f, 1, kPaint, 0, 0}, {4, 12, 0.5f, 1, kPaint, 0, 0},
    };
    // Indices count from the start of the vertex array, not from the start of the range. The draw
    // below declares minimum index 1 and 4 vertices, so 1 to 4 are allowed.
    const uint16_t indices16[6] = {1, 2, 3, 1, 3, 4};
    const uint32_t indices32[6] = {1, 2, 3, 1, 3, 4};
    for (D3DFORMAT format : {D3DFMT_INDEX16, D3DFMT_INDEX32}) {
        SCOPED_TRACE(testing::Message() << "format " << format);
        TDevice device;
        device.BeginFrame(0);
        device.SetTextureModulate(nullptr);
        device->SetFVF(kFvfPre);
        // The cast gives both branches a common type; pointers to uint16_t and uint32_t have none
        // of their own.
        const void* indices = format == D3DFMT_INDEX16 ? static_cast<const void*>(indices16) : indices32;
        ASSERT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 1, 4, 2, indices, format, vertices.data(),
                                                 sizeof(TPreVertex)),
                  D3D_OK);
        // An index outside the range given fails the whole draw.
        EXPECT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 1, 3, 2, indices, format, vertices.data(),
                                                 sizeof(TPreVertex)),
                  D3DERR_INVALIDCALL);
        device.EndFrame();
        ExpectFrameOf(device, [](int x, int y) { return InRect(x, y, RECT{4, 4, 20, 12}) ? kPaint : 0u; });
    }
}

TEST(IndexedDrawTest, IndexedStripsAndLines)
{
    TDevice device;
    device.BeginFrame(0);
    device.SetTextureModulate(nullptr);
    // Lines then leave out their final pixel, so the one from (2, 6) to (10, 6) paints columns 2
    // to 9 and ends flush with the strip. The strip fills rows 2 to 5 and the line adds row 6,
    // which makes the expected block end at 7.
    device->SetRenderState(D3DRS_LASTPIXEL, FALSE);
    const std::vector<TPreVertex> vertices = {{2, 2, 0.5f, 1, kPaint, 0, 0},
                                              {10, 2, 0.5f, 1, kPaint, 0, 0},
                                              {2, 6, 0.5f, 1, kPaint, 0, 0},
                                              {10, 6, 0.5f, 1, kPaint, 0, 0}};
    const uint16_t strip[4] = {0, 1, 2, 3};
    const uint16_t line[2] = {2, 3};
    device->SetFVF(kFvfPre);
    ASSERT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLESTRIP, 0, 4, 2, strip, D3DFMT_INDEX16, vertices.data(),
                                             sizeof(TPreVertex)),
              D3D_OK);
    ASSERT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_LINELIST, 0, 4, 1, line, D3DFMT_INDEX16, vertices.data(),
                                             sizeof(TPreVertex)),
              D3D_OK);
    device.EndFrame();
    ExpectFrameOf(device, [](int x, int y) { return InRect(x, y, RECT{2, 2, 10, 7}) ? kPaint : 0u; });
}

TEST(GouraudTest, ColoursInterpolateAcrossTheTriangle)
{
    TDevice device;
    device.BeginFrame(0);
    device.SetTextureModulate(nullptr);
    device.DrawPre(D3DPT_TRIANGLELIST,
                   {{0, 0, 0.5f, 1, 0xFFFF0000, 0, 0}, {40, 0, 0.5f, 1, 0xFF00FF00, 0, 0},
                    {0, 40, 0.5f, 1, 0xFF0000FF, 0, 0}},
                   1);
    device.EndFrame();
    ExpectFrameOf(
        device,
        [](int x, int y) -> uint32_t {
            // Pixels with x + y = 40 lie exactly on the slanted edge, a right edge that the fill
            // rule leaves unpainted.
            if (x + y >= 40)
                return 0u;
            // These are the weights of the three corners and add up to 1. At (10, 20) green is
            // 0.25, blue 0.5 and red 0.25, giving 64, 128 and 64 after rounding.
            const double g = x / 40.0, b = y / 40.0, r = 1.0 - g - b;
            return Argb(255, static_cast<uint32_t>(std::lround(r * 255)), static_cast<uint32_t>(std::lround(g * 255)),
                        static_cast<uint32_t>(std::lround(b * 255)));
        },
        1);
}

} // namespace

namespace {

// Comparisons with NaN are false, so a range check written to reject bad values can let them
// through. Each bad primitive must vanish without taking its neighbours along: the first two
// triangles of the list are dropped while the third, in the same call, is drawn.
TEST(ClipTest, VerticesThatAreNotNumbersDrawNothingOfThemselves)
{
    const float nan = std::nanf(""), inf = INFINITY;
    TDevice device;
    device.BeginFrame(0);
    device.SetTextureModulate(nullptr);
    device.DrawPre(D3DPT_TRIANGLELIST,
                   {{nan, 5, 0.5f, 1, kPaint, 0, 0}, {20, 5, 0.5f, 1, kPaint, 0, 0}, {5, 20, 0.5f, 1, kPaint, 0, 0},
                    {inf, 5, 0.5f, 1, kPaint, 0, 0}, {20, -inf, 0.5f, 1, kPaint, 0, 0}, {5, 20, 0.5f, 1, kPaint, 0, 0},
                    {5, 5, 0.5f, nan, kPaint, 0, 0}, {20, 5, 0.5f, inf, kPaint, 0, 0}, {5, 20, 0.5f, 0, kPaint, 0, 0}},
                   3);
    device.DrawPre(D3DPT_LINELIST, {{nan, 1, 0.5f, 1, kPaint, 0, 0}, {30, 1, 0.5f, 1, kPaint, 0, 0}}, 1);
    // The same must hold after the transforms, where a NaN x or an infinite z spreads into the
    // clip coordinates. Both of these triangles are expected to leave the frame untouched.
    SetMatrices(device, IdentityMatrix(), IdentityMatrix(), PerspectiveMatrix(3.14159265f / 2, 64.0f / 48.0f, 0.5f, 10.0f));
    DrawColour(device, D3DPT_TRIANGLELIST,
               {{nan, 0, 2, kPaint, 0, 0}, {1, 0, 2, kPaint, 0, 0}, {0, 1, 2, kPaint, 0, 0},
                {-1, 0, inf, kPaint, 0, 0}, {1, 0, 2, kPaint, 0, 0}, {0, 1, 2, kPaint, 0, 0}},
               2);
    device.EndFrame();
    // The third pre-transformed triangle has finite positions (its rhw is replaced by 1).
    ExpectFrameOf(device, [](int x, int y) {
        // The surviving triangle has its right angle at (5, 5) and legs of 15 pixels; its slanted
        // edge, where dx + dy is 15, stays unpainted.
        const int dx = x - 5, dy = y - 5;
        return dx >= 0 && dy >= 0 && dx + dy < 15 ? kPaint : 0u;
    });
}

} // namespace
