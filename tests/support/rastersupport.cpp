// Scene tables of the device's drawing-path comparisons.
#include "tests/support/rastersupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>

#include "platform/d3d9/d3d9_testhooks.h"
#include "tests/support/devicesetup.h"

namespace WispTest {

namespace {

// Crosses a table of render states with a table of geometries and compares the images they give.
// RenderRaster makes a new device for each run, draws a noise background, lets the state's
// function set the device up and then the geometry's function draw; the pixels it returns go to
// ExpectSamePixels or ExpectClosePixels. As the device is new, a state names just what it changes
// and nothing has to be put back. Geometries take their size from the device, so one table serves
// targets of any size.
void SetBlend(TDevice& d, DWORD src, DWORD dest, DWORD op = D3DBLENDOP_ADD)
{
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_SRCBLEND, src);
    d->SetRenderState(D3DRS_DESTBLEND, dest);
    d->SetRenderState(D3DRS_BLENDOP, op);
}

// Sets enlarging and reducing to the same filter; a state that wants them to differ overrides one
// of them after this call.
void SetSampler(TDevice& d, DWORD filter, DWORD address)
{
    d->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
    d->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
    d->SetSamplerState(0, D3DSAMP_ADDRESSU, address);
    d->SetSamplerState(0, D3DSAMP_ADDRESSV, address);
}

// The depth test is switched on even where the function is ALWAYS, because Direct3D writes no
// depth while it is off.
void SetDepth(TDevice& d, DWORD func, bool write)
{
    d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    d->SetRenderState(D3DRS_ZFUNC, func);
    d->SetRenderState(D3DRS_ZWRITEENABLE, write ? TRUE : FALSE);
}

// The reference is compared with an 8-bit alpha, so 0 and 0xFF are the ends of its range.
void SetAlphaTest(TDevice& d, DWORD func, DWORD reference)
{
    d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    d->SetRenderState(D3DRS_ALPHAFUNC, func);
    d->SetRenderState(D3DRS_ALPHAREF, reference);
}

// Depth tests under a depth that varies: colour untouched, the left half at 0.5 (which the
// geometry's flat quads meet exactly) and the right half rising from 0.2 to 0.8.
void SetDepthRamp(TDevice& d, DWORD func, bool write)
{
    const float w = static_cast<float>(d.Width()), h = static_cast<float>(d.Height());
    // Direct3D 9 has pixel centres on whole coordinates, so a quad from -0.5 to h - 0.5 covers
    // rows 0 to h - 1 in full. The two halves share the edge at w / 2, and a pixel centred on it
    // goes to one of them.
    const std::vector<TPreVertex> flat = PreQuad(-0.5f, -0.5f, w / 2, h - 0.5f, 0);
    std::vector<TPreVertex> rise = PreQuad(w / 2, -0.5f, w - 0.5f, h - 0.5f, 0, 0.2f);
    // Corners 1 and 2 are the right-hand ones, so the depth grows from left to right and passes
    // 0.5, the flat half's value, about three quarters of the way across the target.
    rise[1].z = rise[2].z = 0.8f;
    const std::vector<TPreVertex> ramp = {flat[0], flat[1], flat[2], flat[0], flat[2], flat[3],
                                          rise[0], rise[1], rise[2], rise[0], rise[2], rise[3]};
    // With the colour mask at 0 the draw below leaves only depth behind, and the background stays
    // as it was.
    d->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    SetDepth(d, D3DCMP_ALWAYS, true);
    // This draw runs under the states set so far. Its vertices have alpha 0, so an alpha test such
    // as GREATEREQUAL 0xFF set before it would reject the whole ramp; callers therefore set their
    // tests after this function.
    d.DrawPre(D3DPT_TRIANGLELIST, ramp, static_cast<UINT>(ramp.size() / 3));
    // The full mask is put back here, so a state with a mask of its own has to set it after
    // calling this function.
    d->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    SetDepth(d, func, write);
}

void SetStage(TDevice& d, DWORD colourOp, DWORD colour1, DWORD colour2, DWORD alphaOp, DWORD alpha1, DWORD alpha2)
{
    d->SetTextureStageState(0, D3DTSS_COLOROP, colourOp);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, colour1);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, colour2);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, alphaOp);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, alpha1);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG2, alpha2);
}

// Positions are given on a 64 x 48 design and scaled to the target.
struct TScale {
    float x, y;
};

// A 128 x 96 target gives {2, 2}. A target that is not 4:3 gives two different factors, and the
// shapes are stretched.
TScale ScaleOf(const TDevice& d)
{
    return {d.Width() / 64.0f, d.Height() / 48.0f};
}

// Only the position is scaled; depth, 1/w, colour and texture coordinates pass through as given.
TPreVertex Pre(TScale s, float x, float y, float z, float rhw, D3DCOLOR colour, float u, float v)
{
    return {x * s.x, y * s.y, z, rhw, colour, u, v};
}

// A quad turned by `angle` about (cx, cy) with texture coordinates spread beyond 0..1.
std::vector<TPreVertex> Turned(TScale s, float cx, float cy, float w, float h, float angle, float z, D3DCOLOR colour)
{
    const float c = std::cos(angle), n = std::sin(angle);
    // The corners run round the quad, so the result can be drawn as a fan of two triangles or
    // listed as 0, 1, 2 and 0, 2, 3. The turn is made in design units before scaling, so uneven
    // factors also skew the quad.
    const float corners[4][2] = {{-w / 2, -h / 2}, {w / 2, -h / 2}, {w / 2, h / 2}, {-w / 2, h / 2}};
    // u runs over 3.6 textures and v over 2.6, passing both ends of 0..1, so clamp, wrap and
    // mirror give different pictures.
    const float uv[4][2] = {{-1.3f, -0.7f}, {2.3f, -0.7f}, {2.3f, 1.9f}, {-1.3f, 1.9f}};
    std::vector<TPreVertex> quad;
    for (int i = 0; i < 4; ++i)
        quad.push_back(Pre(s, cx + corners[i][0] * c - corners[i][1] * n, cy + corners[i][0] * n + corners[i][1] * c, z,
                           1.0f, colour, uv[i][0], uv[i][1]));
    return quad;
}

void DrawTurned(TDevice& d)
{
    const TScale s = ScaleOf(d);
    // The three quads overlap at depths 0.5, 0.3 and 0.6. Under a LESS test with writes the second
    // covers the first, and the third shows only where neither of them was drawn.
    d.DrawPre(D3DPT_TRIANGLEFAN, Turned(s, 30, 22, 44, 30, 0.52f, 0.5f, 0xFFFFFFFF), 2);
    d.DrawPre(D3DPT_TRIANGLEFAN, Turned(s, 22, 28, 14, 52, -1.1f, 0.3f, 0xC080FF40), 2);
    d.DrawPre(D3DPT_TRIANGLEFAN, Turned(s, 44, 20, 30, 24, 2.0f, 0.6f, 0x60FFFFFF), 2);
}

void DrawGouraudFan(TDevice& d)
{
    const TScale s = ScaleOf(d);
    std::vector<TPreVertex> fan{Pre(s, 32, 24, 0.4f, 1, 0x80FFFFFF, 0.5f, 0.5f)};
    const D3DCOLOR colours[] = {0xFFFF0000, 0x2000FF00, 0xFF0000FF, 0x00FFFFFF, 0xC0808000, 0xFF102030};
    // Thirteen ring points close the twelve triangles: the last lies at the angle of the first and
    // has its colour, as 12 % 6 is 0. Its depth differs, 0.45 against 0.2, because 12 % 7 is 5.
    // The ring reaches from -8 to 72 across and from -6 to 54 down, past all four edges of the
    // target.
    for (int i = 0; i <= 12; ++i) {
        const float a = i * 6.2831853f / 12;
        fan.push_back(Pre(s, 32 + 40 * std::cos(a), 24 + 30 * std::sin(a), 0.2f + 0.05f * (i % 7), 1, colours[i % 6],
                          0.5f + 1.6f * std::cos(a), 0.5f + 1.6f * std::sin(a)));
    }
    d.DrawPre(D3DPT_TRIANGLEFAN, fan, 12);
}

// Screen-space perspective: a quad whose corners carry different 1/w.
void DrawScreenPerspective(TDevice& d)
{
    const TScale s = ScaleOf(d);
    // The fourth number is 1/w, which bends the texture along an edge. Midway along the top edge u
    // is (3 * 0.15) / (1 + 0.15) = 0.39, where a straight blend would give 1.5.
    const std::vector<TPreVertex> quad{
        Pre(s, -2, 3, 0.2f, 1.0f, 0xFFFFFFFF, 0, 0), Pre(s, 66, -1, 0.7f, 0.15f, 0xFF80FFFF, 3, 0),
        Pre(s, 60, 50, 0.9f, 0.1f, 0xA0FFFF80, 3, 3), Pre(s, 3, 44, 0.4f, 0.8f, 0xFFFFFFFF, 0, 3)};
    d.DrawPre(D3DPT_TRIANGLEFAN, quad, 2);
}

// A textured floor seen from just above it: the near rows cross the near plane and are clipped.
void DrawPerspectiveFloor(TDevice& d)
{
    D3DMATRIX identity{};
    identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
    D3DMATRIX view = identity;
    view._42 = -0.6f; // eye 0.6 above the floor
    const D3DMATRIX projection = PerspectiveMatrix(1.2f, static_cast<float>(d.Width()) / d.Height(), 0.5f, 30.0f);
    d->SetTransform(D3DTS_WORLD, &identity);
    d->SetTransform(D3DTS_VIEW, &view);
    d->SetTransform(D3DTS_PROJECTION, &projection);
    std::vector<TColourVertex> triangles;
    const D3DCOLOR colours[] = {0xFFFFFFFF, 0xC0FF8080, 0xFF80FF80, 0x808080FF};
    // Row 0 runs from z = -1 to 2, so its cells begin behind the eye at z = 0 and have to be cut
    // before the division by w. The last row ends at z = 17.
    for (int row = 0; row < 6; ++row) {
        for (int column = 0; column < 4; ++column) {
            const float x0 = -4.0f + 2.0f * column, x1 = x0 + 2.0f;
            const float z0 = -1.0f + 3.0f * row, z1 = z0 + 3.0f;
            // Cells alternate between two heights like a chessboard, so neighbours do not share
            // edges and the nearer cell can hide part of the one behind it.
            const float y = (row + column) % 2 == 0 ? 0.0f : 0.05f;
            const TColourVertex a{x0, y, z0, colours[(row + column) % 4], x0, z0};
            const TColourVertex b{x1, y, z0, colours[(row + column + 1) % 4], x1, z0};
            const TColourVertex c{x1, y, z1, colours[(row + column + 2) % 4], x1, z1};
            const TColourVertex e{x0, y, z1, colours[(row + column + 3) % 4], x0, z1};
            triangles.insert(triangles.end(), {a, b, c, a, c, e});
        }
    }
    // These vertices go through the transforms set above, so they are drawn on the device directly
    // and not with DrawPre, which takes screen positions. A failed ASSERT leaves this function
    // alone; RenderRaster still ends the frame and reads the target.
    ASSERT_EQ(d->SetFVF(kFvfColour), D3D_OK);
    ASSERT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(triangles.size() / 3), triangles.data(),
                                 sizeof(TColourVertex)),
              D3D_OK);
}

// Shared edges on pixel centres and half pixels (the top-left rule decides each pixel once),
// triangles smaller than a pixel, and one far larger than the guard band.
void DrawEdgesTinyHuge(TDevice& d)
{
    const TScale s = ScaleOf(d);
    // The fan is half transparent, so under blending a pixel drawn twice or missed along a shared
    // edge differs from its neighbours.
    std::vector<TPreVertex> fan{Pre(s, 16, 16, 0.5f, 1, 0x80FF8040, 0.5f, 0.5f)};
    // The first point is repeated at the end to close the ring, which makes nine points and eight
    // triangles. On a 64 x 48 target the values ending in .5 lie midway between pixel centres and
    // the whole ones lie on them.
    const float ring[][2] = {{4, 4},      {16, 2.5f}, {28, 4},    {29.5f, 16}, {28, 28},
                             {16, 29.5f}, {4, 28},    {2.5f, 16}, {4, 4}};
    for (const auto& p : ring)
        fan.push_back(Pre(s, p[0], p[1], 0.5f, 1, 0x80FF8040, p[0] / 32, p[1] / 32));
    d.DrawPre(D3DPT_TRIANGLEFAN, fan, 8);
    std::vector<TPreVertex> tiny;
    for (int i = 0; i < 40; ++i) {
        // Steps of 3.37 and 3.61 put the triangles at changing places within a pixel, in five rows
        // of eight.
        const float x = 34.0f + (i % 8) * 3.37f, y = 4.0f + (i / 8) * 3.61f;
        tiny.push_back(Pre(s, x, y, 0.1f, 1, 0xFFFFFFFF, 0.1f, 0.1f));
        // Dividing by the scale cancels the multiplication in Pre, so the triangles stay 0.45 by
        // 0.6 of a pixel on a target of any size.
        tiny.push_back(Pre(s, x + 0.45f / s.x, y + 0.1f / s.y, 0.1f, 1, 0xFFFFFFFF, 0.9f, 0.1f));
        tiny.push_back(Pre(s, x + 0.2f / s.x, y + 0.6f / s.y, 0.1f, 1, 0xFFFFFFFF, 0.5f, 0.9f));
    }
    d.DrawPre(D3DPT_TRIANGLELIST, tiny, 40);
    // At depth 0.8 this triangle lies behind the fan at 0.5 and the tiny ones at 0.1, so a LESS
    // test with writes lets it fill only the space round them.
    const std::vector<TPreVertex> huge{Pre(s, -90000, -70000, 0.8f, 1, 0x40FFFFFF, -900, -700),
                                       Pre(s, 90000, 30, 0.8f, 1, 0x40FFFFFF, 900, 0),
                                       Pre(s, 20, 80000, 0.8f, 1, 0x40FFFFFF, 0, 800)};
    d.DrawPre(D3DPT_TRIANGLELIST, huge, 1);
}

// Screen-aligned rectangles, enlarged and reduced, white and tinted, some cut by the target's
// edges and some reaching past the texture's (the fast paths' clamped ends).
void DrawScaledRectangles(TDevice& d)
{
    const TScale s = ScaleOf(d);
    // v runs from -0.1 to 1.2 in all three rectangles, so both ends of the texture are passed
    // vertically even where u stays inside 0..1.
    auto rectangle = [&](float x0, float y0, float x1, float y1, D3DCOLOR colour, float u0, float u1) {
        const std::vector<TPreVertex> quad{
            Pre(s, x0, y0, 0.5f, 1, colour, u0, -0.1f), Pre(s, x1, y0, 0.5f, 1, colour, u1, -0.1f),
            Pre(s, x1, y1, 0.5f, 1, colour, u1, 1.2f), Pre(s, x0, y1, 0.5f, 1, colour, u0, 1.2f)};
        d.DrawPre(D3DPT_TRIANGLEFAN, quad, 2);
    };
    // On a 64-pixel-wide target this enlarges: 16 texels spread over 60.4 pixels. The left edge at
    // -3.3 is cut off, so u has to start partway into the first texel at pixel 0.
    rectangle(-3.3f, 1.7f, 57.1f, 43.9f, 0xFFFFFFFF, 0.0f, 1.0f);
    rectangle(5.25f, 20.5f, 61.7f, 50.2f, 0xC0FF8040, -0.3f, 1.4f);
    // This one reduces: 0.9 of 16 texels is 14.4 texels, put on 7.7 pixels of a 64-pixel-wide
    // target.
    rectangle(40.2f, 3.1f, 47.9f, 13.3f, 0xFFFFFFFF, 0.05f, 0.95f);
}

// Many small primitives in one draw, as particles and text give: screen rectangles, turned quads,
// lines and points, some on the rows where bands meet, some half outside the target, and one
// large quad over them all, so that a shared draw meets primitives of one band, of two, of all.
void DrawManySmall(TDevice& d)
{
    const TScale s = ScaleOf(d);
    // The fixed seed gives the same primitives in each run of the program, without which two
    // images could not be compared.
    std::mt19937 random(64);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<TPreVertex> triangles;
    for (int i = 0; i < 160; ++i) {
        const float x = -2 + 66 * unit(random), y = -2 + 52 * unit(random);
        const float w = 0.4f + 2.5f * unit(random), h = 0.4f + 2.5f * unit(random);
        // The alpha cycles through 0x3F, 0x7F, 0xBF and 0xFF. For i = 3 the product wraps to 0,
        // less 1 is 0xFFFFFFFF, and less 3 * 0x10305 is 0xFFFCF6F0. The last term stays below
        // 0x01000000 up to i = 159, so it changes the colour but not the alpha.
        const D3DCOLOR colour = 0x40000000u * (1 + i % 4) - 1 - static_cast<D3DCOLOR>(i * 0x10305);
        // Every third primitive is a turned quad at a depth between 0.2 and 0.8; the others are
        // upright rectangles at 0.4, so depth tests find some in front and some behind.
        if (i % 3 == 0) {
            const std::vector<TPreVertex> q = Turned(s, x, y, w, h, unit(random) * 3.0f, 0.2f + 0.6f * unit(random), colour);
            triangles.insert(triangles.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
            continue;
        }
        const TPreVertex a = Pre(s, x, y, 0.4f, 1, colour, 0.1f, 0.1f), b = Pre(s, x + w, y, 0.4f, 1, colour, 0.9f, 0.1f);
        const TPreVertex c = Pre(s, x + w, y + h, 0.4f, 1, colour, 0.9f, 0.9f), e = Pre(s, x, y + h, 0.4f, 1, colour, 0.1f, 0.9f);
        triangles.insert(triangles.end(), {a, b, c, a, c, e});
    }
    // Placed last in the list, the cover must be blended over all the small ones, whichever thread
    // draws them; at alpha 0x30 they still show through.
    const std::vector<TPreVertex> cover = Turned(s, 32, 24, 60, 40, 0.1f, 0.5f, 0x30FFFFFF);
    triangles.insert(triangles.end(), {cover[0], cover[1], cover[2], cover[0], cover[2], cover[3]});
    d.DrawPre(D3DPT_TRIANGLELIST, triangles, static_cast<UINT>(triangles.size() / 3));
    // Lines and points along and across the rows where bands of a 4-thread draw meet.
    std::vector<TPreVertex> lines, points;
    for (int i = 0; i < 48; ++i) {
        // Even lines start on a whole row and odd ones half a row lower: i = 2 gives 2.0 and i = 3
        // gives 3.5.
        const float y = i * 1.0f + (i % 2) * 0.5f;
        lines.push_back(Pre(s, 2 + (i % 5) * 12.0f, y, 0.3f, 1, 0xFF20C0FF, 0.5f, 0.5f));
        // Every third line is level and the others fall by 1.7 or 3.4 rows, so they cross from one
        // row into the next; the last one ends below the target.
        lines.push_back(Pre(s, 9 + (i % 5) * 12.0f, y + (i % 3) * 1.7f, 0.3f, 1, 0xFFFF4020, 0.5f, 0.5f));
        points.push_back(Pre(s, 1 + 62 * unit(random), y, 0.3f, 1, 0xFFFFFFFF, 0.5f, 0.5f));
    }
    d.DrawPre(D3DPT_LINELIST, lines, static_cast<UINT>(lines.size() / 2));
    d.DrawPre(D3DPT_POINTLIST, points, static_cast<UINT>(points.size()));
}

// Lines of small glyph-like quads, as a text page draws them: in the upper half with gaps between
// the lines, where band edges move, so that quads end right on an edge, half a pixel or one
// snapping step off it; in the lower half overlapping, so that edges cut through them.
void DrawTextLines(TDevice& d)
{
    const TScale s = ScaleOf(d);
    const float offsets[] = {0.0f, 0.5f, 1.0f / 512, -1.0f / 512, 0.25f};
    const int width = static_cast<int>(d.Width()), height = static_cast<int>(d.Height());
    std::vector<TPreVertex> triangles;
    // On a target 48 high the lines start at rows 0, 9, 18 and 27, then 30, 33, 36 and 39. Glyphs
    // are 5 to 7 pixels high, so steps of 9 leave a gap and steps of 3 overlap. The step is chosen
    // from the row before it is moved on, which is why 18 still leads to 27.
    for (int line = 0, row = 0; row + 8 < height; ++line, row += row < height / 2 ? 9 : 3) {
        // The offset changes with the line, in a cycle of five: the line at row 27 is number 3 and
        // starts 1/512 above it.
        const float top = static_cast<float>(row) + offsets[line % 5];
        for (int k = 0; k * 7 + 7 < width; ++k) {
            // Odd glyphs start half a pixel to the right, so left edges fall both on pixel centres
            // and between them.
            const float left = static_cast<float>(k * 7) + 0.5f * static_cast<float>(k % 2);
            const float bottom = top + 5.0f + static_cast<float>(k % 3);
            // every fourth glyph leans, so that it is drawn as two triangles
            const float lean = k % 4 == 3 ? 0.75f : 0.0f;
            // Neighbouring glyphs differ in colour, so one drawn in the wrong place or order
            // shows: the first is 0xC0FFFFFF and the next 0xC0FCFAF8.
            const D3DCOLOR colour = 0xC0FFFFFFu - static_cast<D3DCOLOR>((line * 31 + k) * 0x030507);
            // The layout here is in pixels, not design units. Dividing by the scale undoes the one
            // in Pre, and the glyphs keep their size while a larger target gets more of them.
            const TPreVertex a = Pre(s, (left + lean) / s.x, top / s.y, 0.3f, 1, colour, 0.1f, 0.1f);
            const TPreVertex b = Pre(s, (left + 5.0f + lean) / s.x, top / s.y, 0.3f, 1, colour, 0.9f, 0.1f);
            const TPreVertex c = Pre(s, (left + 5.0f) / s.x, bottom / s.y, 0.3f, 1, colour, 0.9f, 0.9f);
            const TPreVertex e = Pre(s, left / s.x, bottom / s.y, 0.3f, 1, colour, 0.1f, 0.9f);
            triangles.insert(triangles.end(), {a, b, c, a, c, e});
        }
    }
    d.DrawPre(D3DPT_TRIANGLELIST, triangles, static_cast<UINT>(triangles.size() / 3));
}

// Texture coordinates beyond 2^31 in the sampler's fixed point (past 4096 on a 16-texel axis),
// whose low 32 bits alone would name texels near the start of the texture; on both sides of 0.
void DrawFarCoordinates(TDevice& d)
{
    const TScale s = ScaleOf(d);
    auto quad = [&](float x0, float x1, float u0, float u1, float v0, float v1) {
        const std::vector<TPreVertex> q{
            Pre(s, x0, 2, 0.5f, 1, 0xFFFFFFFF, u0, v0), Pre(s, x1, 2, 0.5f, 1, 0xFFFFFFFF, u1, v0),
            Pre(s, x1, 46, 0.5f, 1, 0xFFFFFFFF, u1, v1), Pre(s, x0, 46, 0.5f, 1, 0xFFFFFFFF, u0, v1)};
        d.DrawPre(D3DPT_TRIANGLEFAN, q, 2);
    };
    // On 16 texels, 4096.0 is texel 65536. Under wrap this quad must show the first half of the
    // texture, under clamp its last column. Both values are exact in a float, and v stays
    // ordinary, so only u is far out.
    quad(1, 31, 4096.0f, 4096.5f, 0.1f, 0.9f);
    // Here both axes are far out, u below 0 and v above. An axis of 12 texels also gets past the
    // limit, as 4096 * 12 is 49152 and 2^31 in the fixed point is texel 32768.
    quad(33, 63, -4096.5f, -4096.0f, 4096.0f, 4096.5f);
}

} // namespace

// Each function runs on a new device after the background has been drawn, so what it leaves out
// keeps the value from there. All but DiffuseOnlyDepth, which draws without a texture, choose
// their own filter and addressing.
std::vector<TRasterState> RasterStates()
{
    return {
        {"OverLinearClamp",
         [](TDevice& d) {
             SetBlend(d, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
             // A reference of 1 rejects just alpha 0, whose blend would have left the target
             // unchanged; test and blend must agree on such pixels.
             SetAlphaTest(d, D3DCMP_GREATEREQUAL, 1);
             SetSampler(d, D3DTEXF_LINEAR, D3DTADDRESS_CLAMP);
         },
         true},
        {"OverPointWrap",
         [](TDevice& d) {
             SetBlend(d, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
             SetSampler(d, D3DTEXF_POINT, D3DTADDRESS_WRAP);
         },
         true},
        {"OverLinearMirrorDepth",
         [](TDevice& d) {
             SetBlend(d, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
             SetSampler(d, D3DTEXF_LINEAR, D3DTADDRESS_MIRROR);
             SetDepth(d, D3DCMP_LESSEQUAL, true);
         }},
        {"KeepDestinationAlphaWrap",
         [](TDevice& d) {
             SetBlend(d, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
             // The alpha channel gets factors of its own, source times 0 plus target times 1, so
             // colours blend as usual while the target's alpha stays.
             d->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, TRUE);
             d->SetRenderState(D3DRS_SRCBLENDALPHA, D3DBLEND_ZERO);
             d->SetRenderState(D3DRS_DESTBLENDALPHA, D3DBLEND_ONE);
             SetSampler(d, D3DTEXF_LINEAR, D3DTADDRESS_WRAP);
         }},
        {"AddOneOneDepthNoWrite",
         [](TDevice& d) {
             SetBlend(d, D3DBLEND_ONE, D3DBLEND_ONE);
             SetSampler(d, D3DTEXF_LINEAR, D3DTADDRESS_WRAP);
             // Without depth writes the primitives do not hide one another, so overlapping parts
             // all add up.
             SetDepth(d, D3DCMP_LESS, false);
         }},
        {"AddSourceAlphaOne",
         [](TDevice& d) {
             SetBlend(d, D3DBLEND_SRCALPHA, D3DBLEND_ONE);
             SetSampler(d, D3DTEXF_POINT, D3DTADDRESS_MIRROR);
         },
         true},
        {"MultiplyDestinationColour",
         [](TDevice& d) {
             // The result is source times target: a white texel keeps the target and a black one
             // clears it.
             SetBlend(d, D3DBLEND_DESTCOLOR, D3DBLEND_ZERO);
             SetSampler(d, D3DTEXF_LINEAR, D3DTADDRESS_CLAMP);
         }},
        {"ReverseSubtract",
         [](TDevice& d) {
             // The source is taken from the target, and the result stops at 0 where the source is
             // larger.
             SetBlend(d, D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_REVSUBTRACT);
             SetSampler(d, D3DTEXF_LINEAR, D3DTADDRESS_WRAP);
         }},
        {"MinAndInverseDestinationAlpha",
         [](TDevice& d) {
             // Direct3D's MIN compares the channels without the blend factors, so the factors
             // named here must not change the picture.
             SetBlend(d, D3DBLEND_INVDESTALPHA, D3DBLEND_DESTALPHA, D3DBLENDOP_MIN);
             SetSampler(d, D3DTEXF_POINT, D3DTADDRESS_CLAMP);
         },
         true},
        {"Max",
         [](TDevice& d) {
             SetBlend(d, D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_MAX);
             SetSampler(d, D3DTEXF_LINEAR, D3DTADDRESS_MIRROR);
         }},
        {"OpaqueLinearClamp", [](TDevice& d) { SetSampler(d, D3DTEXF_LINEAR, D3DTADDRESS_CLAMP); }},
        {"BlendOneZeroPointClamp",
         [](TDevice& d) {
             // Source times 1 plus target times 0 is the source itself, so with blending on this
             // must look like an opaque draw.
             SetBlend(d, D3DBLEND_ONE, D3DBLEND_ZERO);
             SetSampler(d, D3DTEXF_POINT, D3DTADDRESS_CLAMP);
         },
         true},
        {"OpaqueAlphaTestGreater",
         [](TDevice& d) {
             // The comparison is strict: alpha 0x80 is rejected and 0x81 passes.
             SetAlphaTest(d, D3DCMP_GREATER, 0x80);
             SetSampler(d, D3DTEXF_LINEAR, D3DTADDRESS_CLAMP);
         },
         true},
        {"AlphaTestLessEqualDepthLess",
         [](TDevice& d) {
             SetBlend(d, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
             SetAlphaTest(d, D3DCMP_LESSEQUAL, 0x60);
             SetSampler(d, D3DTEXF_LINEAR, D3DTADDRESS_WRAP);
             // A pixel that fails the alpha test must not write its depth either, or it would hide
             // primitives drawn later that should show through it.
             SetDepth(d, D3DCMP_LESS, true);
         },
         true},
        {"WriteMaskRedAlpha",
         [](TDevice& d) {
             SetBlend(d, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
             d->SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_ALPHA);
             SetSampler(d, D3DTEXF_LINEAR, D3DTADDRESS_CLAMP);
         }},
        {"Scissor",
         [](TDevice& d) {
             SetBlend(d, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
             // On a 64 x 48 target the division drops the fraction and gives 12, 12, 48, 40. Right
             // and bottom are exclusive, so columns 12 to 47 and rows 12 to 39 can change. The
             // background was drawn earlier and is not cut.
             const RECT scissor{static_cast<LONG>(d.Width() / 5), static_cast<LONG>(d.Height() / 4),
                                static_cast<LONG>(d.Width() * 3 / 4), static_cast<LONG>(d.Height() * 5 / 6)};
             d->SetScissorRect(&scissor);
             d->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
             SetSampler(d, D3DTEXF_POINT, D3DTADDRESS_CLAMP);
         },
         true},
        {"TextureColourDiffuseAlpha",
         [](TDevice& d) {
             // The colour comes from the texture alone and the alpha from the vertex alone, so the
             // texture's own alpha has no effect on the blend.
             SetStage(d, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG2, D3DTA_TEXTURE,
                      D3DTA_DIFFUSE);
             SetBlend(d, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
             SetSampler(d, D3DTEXF_LINEAR, D3DTADDRESS_WRAP);
         }},
        {"DiffuseOnlyDepth",
         [](TDevice& d) {
             d.SetTextureModulate(nullptr);
             SetBlend(d, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
             SetDepth(d, D3DCMP_LESSEQUAL, true);
         }},
        {"SquaredStages",
         [](TDevice& d) {
             // Both arguments are the same, which squares the value: a vertex alpha of 0x80
             // becomes 0x40. The vertex colour and the texture's alpha are not used.
             SetStage(d, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_TEXTURE, D3DTOP_MODULATE, D3DTA_DIFFUSE, D3DTA_DIFFUSE);
             SetSampler(d, D3DTEXF_LINEAR, D3DTADDRESS_WRAP);
         }},
        // Every depth function, with and without writes, over a depth that varies (set first, with
        // every test off), and alpha references at their edges.
        {"AlphaEqual255DepthGreaterEqualNoWrite",
         [](TDevice& d) {
             // On the ramp's flat left half, turned quads at 0.5 and 0.6 pass and the one at 0.3
             // fails. Without writes, later primitives still meet the ramp itself.
             SetDepthRamp(d, D3DCMP_GREATEREQUAL, false);
             SetBlend(d, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
             SetAlphaTest(d, D3DCMP_EQUAL, 0xFF);
             SetSampler(d, D3DTEXF_POINT, D3DTADDRESS_WRAP);
         },
         true},
        {"AlphaNotEqual0DepthNotEqual",
         [](TDevice& d) {
             SetDepthRamp(d, D3DCMP_NOTEQUAL, true);
             SetAlphaTest(d, D3DCMP_NOTEQUAL, 0);
             SetSampler(d, D3DTEXF_LINEAR, D3DTADDRESS_CLAMP);
         },
         true},
        {"AlphaLess255DepthEqual",
         [](TDevice& d) {
             // On the left half only geometry at exactly 0.5 passes, such as the first turned
             // quad.
             SetDepthRamp(d, D3DCMP_EQUAL, true);
             SetBlend(d, D3DBLEND_ONE, D3DBLEND_ONE);
             SetAlphaTest(d, D3DCMP_LESS, 0xFF);
             SetSampler(d, D3DTEXF_LINEAR, D3DTADDRESS_WRAP);
         },
         true},
        {"AlphaGreaterEqual255DepthGreater",
         [](TDevice& d) {
             // Each pixel that passes raises the stored depth, so a later primitive has to lie
             // farther still to be drawn.
             SetDepthRamp(d, D3DCMP_GREATER, true);
             SetBlend(d, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
             SetAlphaTest(d, D3DCMP_GREATEREQUAL, 0xFF);
             SetSampler(d, D3DTEXF_POINT, D3DTADDRESS_MIRROR);
         },
         true},
        {"AlphaLessEqual0DepthAlwaysWrite",
         [](TDevice& d) {
             SetDepthRamp(d, D3DCMP_ALWAYS, true);
             // Only fully transparent pixels pass, and as blending is off their colour replaces
             // the target's.
             SetAlphaTest(d, D3DCMP_LESSEQUAL, 0);
             SetSampler(d, D3DTEXF_POINT, D3DTADDRESS_CLAMP);
         },
         true},
        {"AlphaGreater254DepthLessNoWrite",
         [](TDevice& d) {
             SetDepthRamp(d, D3DCMP_LESS, false);
             // With 8-bit alpha, greater than 0xFE leaves 0xFF alone, the same pixels as EQUAL
             // 0xFF reached through another function.
             SetAlphaTest(d, D3DCMP_GREATER, 0xFE);
             SetSampler(d, D3DTEXF_LINEAR, D3DTADDRESS_WRAP);
         },
         true},
        {"AlphaNeverDepthAlways",
         [](TDevice& d) {
             SetDepthRamp(d, D3DCMP_ALWAYS, true);
             // No pixel passes, so the background must come out unchanged, and the ramp's depth
             // too although the depth test would accept everything.
             SetAlphaTest(d, D3DCMP_NEVER, 0x80);
             SetSampler(d, D3DTEXF_LINEAR, D3DTADDRESS_WRAP);
         }},
        {"AlphaAlwaysDepthNever",
         [](TDevice& d) {
             // The ramp itself is drawn under ALWAYS; NEVER holds from then on, so the geometry
             // leaves the background as it was.
             SetDepthRamp(d, D3DCMP_NEVER, true);
             SetBlend(d, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
             SetAlphaTest(d, D3DCMP_ALWAYS, 0x80);
             SetSampler(d, D3DTEXF_LINEAR, D3DTADDRESS_WRAP);
         }},
        // Write masks: nothing at all, and colour without alpha under a depth test.
        {"WriteMaskNone",
         [](TDevice& d) {
             SetDepthRamp(d, D3DCMP_LESSEQUAL, true);
             SetSampler(d, D3DTEXF_LINEAR, D3DTADDRESS_WRAP);
             // This has to follow SetDepthRamp, which ends by setting the full mask. Depth is
             // still tested and written, but no colour may change.
             d->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
         }},
        {"WriteMaskColourDepthLess",
         [](TDevice& d) {
             SetDepthRamp(d, D3DCMP_LESS, true);
             SetBlend(d, D3DBLEND_ONE, D3DBLEND_ONE);
             SetSampler(d, D3DTEXF_LINEAR, D3DTADDRESS_MIRROR);
             d->SetRenderState(D3DRS_COLORWRITEENABLE,
                               D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_GREEN | D3DCOLORWRITEENABLE_BLUE);
         }},
        {"MinifyPointMagnifyLinear",
         [](TDevice& d) {
             SetBlend(d, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
             SetSampler(d, D3DTEXF_LINEAR, D3DTADDRESS_WRAP);
             // This has to follow SetSampler, which sets both filters to linear. The filter then
             // depends on whether a primitive enlarges or reduces the texture.
             d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
         },
         true},
    };
}

// The third field is given for the two geometries with perspective, whose 1/w varies over a
// triangle; the others leave it at its default.
std::vector<TRasterGeometry> RasterGeometries()
{
    return {{"TurnedQuads", DrawTurned},
            {"GouraudFan", DrawGouraudFan},
            {"ScreenPerspective", DrawScreenPerspective, true},
            {"PerspectiveFloor", DrawPerspectiveFloor, true},
            {"EdgesTinyHuge", DrawEdgesTinyHuge},
            {"ScaledRectangles", DrawScaledRectangles},
            {"ManySmallPrimitives", DrawManySmall},
            {"TextLines", DrawTextLines},
            {"FarCoordinates", DrawFarCoordinates}};
}

// The same count, seed and flag give the same pixels. Unless opaque is set, about 1/4 of the
// texels are fully transparent, 3/16 fully opaque and the remaining 9/16 keep a random alpha.
std::vector<uint32_t> NoisePixels(size_t count, uint32_t seed, bool opaque)
{
    std::mt19937 random(seed);
    std::vector<uint32_t> pixels(count);
    for (uint32_t& p : pixels) {
        // Texels that are not forced opaque draw one or two further numbers for their alpha, so
        // the two kinds of image differ in colour as well, even with the same seed.
        p = random();
        if (opaque)
            p |= 0xFF000000u;
        else if (random() % 4 == 0)
            p &= 0x00FFFFFFu; // some fully transparent texels
        else if (random() % 4 == 0)
            p |= 0xFF000000u;
    }
    return pixels;
}

std::vector<uint32_t> SmoothPixels(UINT width, UINT height)
{
    std::vector<uint32_t> pixels;
    pixels.reserve(static_cast<size_t>(width) * height);
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // A tent over each axis: its ends meet at the wrap seam.
            const int r = kSmoothSlope / 2 * std::abs(2 * x + 1 - w);
            // For a height of 16 the factor is 15 at rows 0 and 15 and 1 at rows 7 and 8. Red and
            // green must stay within 255 or they would spill into the next channel, so for 16
            // texels half the slope can be 17 at most.
            const int g = kSmoothSlope / 2 * std::abs(2 * y + 1 - h);
            const int b = (r + g) / 2;
            // With red and green at most 255, alpha stays between 128 and 255, so no texel is
            // fully transparent.
            const int a = 255 - (r + g) / 4;
            pixels.push_back(static_cast<uint32_t>(a << 24 | r << 16 | g << 8 | b));
        }
    }
    return pixels;
}

// Draws one state with one geometry on a device of its own and returns the target's pixels. Two
// runs that differ only in threads or in the reference path get the same textures and vertices, so
// a difference between their images comes from the drawing.
std::vector<uint32_t> RenderRaster(const TRasterState& state, const TRasterGeometry& geometry, const TRasterRun& run)
{
    TDevice device(run.width, run.height);
    // Threads, sharing and path are chosen before the first draw, so the background is drawn under
    // them as well.
    WispD3D9SetDeviceDrawThreads(device.Get(), run.threads);
    // The targets are small: their draws would stay on one thread.
    WispD3D9ShareDrawsOfAnyWork(device.Get(), true);
    WispD3D9UseReferencePath(device.Get(), run.reference);
    // A height of 12 makes wrap and mirror work on an axis that is not a power of two; the width
    // stays 16.
    const UINT texHeight = run.powerOfTwo ? 16 : 12;
    IDirect3DTexture9* background = device.MakeTexture(64, 48, NoisePixels(64 * 48, 1, false));
    // The opaque flag matters for noise only: a smooth run ignores it. Seed 2 keeps the texture
    // different from the background, which uses seed 1.
    IDirect3DTexture9* texture = device.MakeTexture(
        16, texHeight, run.smooth ? SmoothPixels(16, texHeight) : NoisePixels(16 * texHeight, 2, run.opaque));
    device.BeginFrame(0xFF102030);
    device.SetTextureModulate(background);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    // The quad covers the whole target with noise of varying colour and alpha, so states that read
    // the target's colour or alpha meet different values from pixel to pixel.
    device.DrawPre(D3DPT_TRIANGLEFAN, PreQuad(-0.5f, -0.5f, run.width - 0.5f, run.height - 0.5f, 0xFFFFFFFF), 2);
    device.SetTextureModulate(texture);
    // The state comes after the background, so its tests, masks and blending touch just the
    // geometry. It may draw too, as the depth ramp does, so it has to run inside the frame.
    state.set(device);
    geometry.draw(device);
    device.EndFrame();
    // The device holds a reference to a bound texture, so it is unbound before this function gives
    // up its own references.
    device->SetTexture(0, nullptr);
    texture->Release();
    background->Release();
    return device.ReadTarget();
}

void ExpectSamePixels(const std::vector<uint32_t>& actual, const std::vector<uint32_t>& expected, UINT width)
{
    // A difference in size ends the check here, as the loop would otherwise read past the end of
    // the shorter image.
    ASSERT_EQ(actual.size(), expected.size());
    int differing = 0;
    // The counter moves on for each differing pixel but only the first five are printed. With 1000
    // wrong pixels the test reports five positions, and the last check gives the total.
    for (size_t i = 0; i < actual.size(); ++i)
        if (actual[i] != expected[i] && differing++ < 5)
            ADD_FAILURE() << "pixel " << i % width << ", " << i / width << ": 0x" << std::hex << actual[i]
                          << " expected 0x" << expected[i];
    EXPECT_EQ(differing, 0);
}

void ExpectClosePixels(const std::vector<uint32_t>& actual, const std::vector<uint32_t>& expected, UINT width,
                       int tolerance)
{
    ASSERT_EQ(actual.size(), expected.size());
    int differing = 0;
    for (size_t i = 0; i < actual.size(); ++i) {
        // The pixel is judged by its worst channel, alpha included, not by a sum: 0x80402010
        // against 0x80422011 is off by 2.
        int worst = 0;
        for (int shift = 0; shift < 32; shift += 8)
            worst = std::max(worst,
                             std::abs(static_cast<int>((actual[i] >> shift) & 0xFF) -
                                      static_cast<int>((expected[i] >> shift) & 0xFF)));
        // A difference equal to the tolerance still passes. Pixels within it are not counted, so
        // the total below covers just those beyond it.
        if (worst > tolerance && differing++ < 5)
            ADD_FAILURE() << "pixel " << i % width << ", " << i / width << ": 0x" << std::hex << actual[i]
                          << " expected 0x" << expected[i] << std::dec << " (off by " << worst << ")";
    }
    EXPECT_EQ(differing, 0);
}

} // namespace WispTest
