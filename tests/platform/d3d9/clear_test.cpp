// A colour clear of the whole target waits for the first use of the pixels: a first draw that
// sets every pixel without reading them drops it, anything else sees the cleared pixels.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

#include "tests/support/rastersupport.h"

using namespace WispTest;

namespace {

// Renders each case twice, once after a clear that may be held back and once after the same clear
// given as a rectangle, and expects equal pixels. ClearCases supplies the states and draws, from
// ones that overwrite every pixel to ones that leave or read some. Render makes a new device,
// clears, sets a common base state, runs the case and reads the target back. Cases change states
// on top of that base, so it has to be set before they run. The rectangle clear serves as the
// reference, so no expected image is stored.
constexpr UINT kWidth = 64, kHeight = 48;
constexpr D3DCOLOR kClear = 0xFF3060A0u;

// One row of the table. The draw function runs inside an open scene, after the clear, with culling
// and the depth test off unless it turns them on itself.
struct TClearCase {
    const char* name;
    // States and the first draw after the clear; the texture is opaque unless noisy.
    std::function<void(TDevice&, IDirect3DTexture9* opaque, IDirect3DTexture9* noisy)> draw;
};

// The result is source * a + target * (1 - a). At alpha 255 the target's factor is 0, so the
// cleared pixels do not matter even though blending is on; at 0x80 about half of the clear colour
// shows through.
void Blend(TDevice& d)
{
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
}

void Whole(TDevice& d, D3DCOLOR colour = 0xFFFFFFFFu)
{
    // Pixel centres lie at integers, so edges at -0.5 and 63.5 take in columns 0 to 63, and -0.5
    // and 47.5 take in rows 0 to 47.
    d.DrawPre(D3DPT_TRIANGLEFAN, PreQuad(-0.5f, -0.5f, kWidth - 0.5f, kHeight - 0.5f, colour), 2);
}

// Two batched runs: a full-screen quad under scissor first, a small one under scissor second.
void DrawRuns(TDevice& d, std::array<LONG, 2> firstScissor, std::array<LONG, 2> secondScissor)
{
    // Identity transforms: x and y are clip coordinates, placed so the full-screen quad's corners
    // fall on the outer pixels' edges.
    const float l = -1.0f - 1.0f / kWidth, r = 1.0f - 1.0f / kWidth, t = 1.0f + 1.0f / kHeight,
                b = -1.0f + 1.0f / kHeight;
    // The viewport maps x to (x + 1) * 32 and y to (1 - y) * 24, so l and r land on -0.5 and 63.5,
    // t and b on -0.5 and 47.5: the same extent as Whole.
    const TColourVertex a{l, t, 0.5f, 0xFFFFFFFFu, 0, 0}, c{r, t, 0.5f, 0xFFFFFFFFu, 1, 0};
    const TColourVertex e{r, b, 0.5f, 0xFFFFFFFFu, 1, 1}, f{l, b, 0.5f, 0xFFFFFFFFu, 0, 1};
    // The small green quad runs from (32, 24) to (48, 36) in pixels, inside the first one, so the
    // order of the runs is visible in the result.
    const TColourVertex g{0, 0, 0.5f, 0xFF00FF00u, 0, 0}, h{0.5f, 0, 0.5f, 0xFF00FF00u, 1, 0};
    const TColourVertex i{0.5f, -0.5f, 0.5f, 0xFF00FF00u, 1, 1}, j{0, -0.5f, 0.5f, 0xFF00FF00u, 0, 1};
    const std::vector<TColourVertex> vertices{a, c, e, a, e, f, g, h, i, g, i, j};
    WispD3D9DrawRun runs[2] = {};
    for (int k = 0; k < 2; ++k) {
        const std::array<LONG, 2>& scissor = k == 0 ? firstScissor : secondScissor;
        WispD3D9DrawRun& run = runs[k];
        // Each run owns six consecutive vertices, two triangles as a list: run 0 starts at vertex
        // 0, run 1 at vertex 6.
        run.firstVertex = static_cast<UINT>(6 * k);
        run.primitiveCount = 2;
        for (D3DMATRIX* m : {&run.world, &run.view, &run.projection})
            for (int n = 0; n < 4; ++n)
                m->m[n][n] = 1.0f;
        run.viewport = D3DVIEWPORT9{0, 0, kWidth, kHeight, 0.0f, 1.0f};
        // The arrays hold only the right and bottom edges; both scissors start at the top-left
        // corner.
        run.scissor = RECT{0, 0, scissor[0], scissor[1]};
    }
    d->SetFVF(kFvfColour);
    EXPECT_EQ(d->WispDrawRunsUP(vertices.data(), 12, sizeof(TColourVertex), runs, 2), D3D_OK);
}

std::vector<TClearCase> ClearCases()
{
    return {
        {"OpaqueCopy", [](TDevice& d, auto* opaque, auto*) { d.SetTextureModulate(opaque), Whole(d); }},
        {"OpaqueTextureBlended",
         [](TDevice& d, auto* opaque, auto*) { d.SetTextureModulate(opaque), Blend(d), Whole(d); }},
        {"TranslucentDiffuseBlended",
         [](TDevice& d, auto* opaque, auto*) { d.SetTextureModulate(opaque), Blend(d), Whole(d, 0x80FFFFFFu); }},
        {"NoisyTextureBlended",
         [](TDevice& d, auto*, auto* noisy) { d.SetTextureModulate(noisy), Blend(d), Whole(d); }},
        {"KeepsDestinationAlpha",
         [](TDevice& d, auto* opaque, auto*) {
             d.SetTextureModulate(opaque), Blend(d);
             // Colour comes wholly from the source, but alpha is taken from the target, so this
             // draw still needs the clear although it covers every pixel.
             d->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, TRUE);
             d->SetRenderState(D3DRS_SRCBLENDALPHA, D3DBLEND_ZERO);
             d->SetRenderState(D3DRS_DESTBLENDALPHA, D3DBLEND_ONE);
             Whole(d);
         }},
        {"OneColumnShort",
         [](TDevice& d, auto* opaque, auto*) {
             d.SetTextureModulate(opaque);
             // The left edge at 0.5 leaves out the centres of column 0, so that column must still
             // show the clear.
             d.DrawPre(D3DPT_TRIANGLEFAN, PreQuad(0.5f, -0.5f, kWidth - 0.5f, kHeight - 0.5f, 0xFFFFFFFFu), 2);
         }},
        {"SmallQuadFirst",
         [](TDevice& d, auto* opaque, auto*) {
             d.SetTextureModulate(opaque);
             // The first draw covers only part of the target; the clear has to be in place before
             // it, even though the next draw covers everything.
             d.DrawPre(D3DPT_TRIANGLEFAN, PreQuad(4, 4, 12, 12, 0xFFFFFFFFu), 2);
             Whole(d);
         }},
        {"AlphaTestThatOpaquePasses",
         [](TDevice& d, auto* opaque, auto*) {
             d.SetTextureModulate(opaque), Blend(d);
             d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
             d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
             // Alpha 255 passes >= 1 everywhere, so the test rejects no pixel.
             d->SetRenderState(D3DRS_ALPHAREF, 1);
             Whole(d);
         }},
        {"AlphaTestThatOpaqueFails",
         [](TDevice& d, auto* opaque, auto*) {
             d.SetTextureModulate(opaque);
             d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
             d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_LESS);
             // Alpha 255 is not less than 255, so no pixel is written and the whole clear stays
             // visible.
             d->SetRenderState(D3DRS_ALPHAREF, 255);
             Whole(d);
         }},
        {"AlphaTest",
         [](TDevice& d, auto*, auto* noisy) {
             d.SetTextureModulate(noisy);
             d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
             d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
             d->SetRenderState(D3DRS_ALPHAREF, 128);
             Whole(d);
         }},
        {"WriteMask",
         [](TDevice& d, auto* opaque, auto*) {
             d.SetTextureModulate(opaque);
             // Green and blue are not written, so they must keep the clear's 0x60 and 0xA0.
             d->SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_ALPHA);
             Whole(d);
         }},
        {"Scissor",
         [](TDevice& d, auto* opaque, auto*) {
             d.SetTextureModulate(opaque);
             // The bottom edge is exclusive: row 47 is cut off and keeps the clear colour.
             const RECT scissor{0, 0, kWidth, kHeight - 1};
             d->SetScissorRect(&scissor);
             d->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
             Whole(d);
         }},
        {"CulledAway",
         [](TDevice& d, auto* opaque, auto*) {
             d.SetTextureModulate(opaque);
             d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
             Whole(d);
         }},
        {"DepthTested",
         [](TDevice& d, auto* opaque, auto*) {
             d.SetTextureModulate(opaque);
             d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
             d->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
             // Render clears depth to 0.5, so this quad at 0.2 passes the LESS test only if the
             // depth clear has taken effect.
             d.DrawPre(D3DPT_TRIANGLEFAN, PreQuad(20, 10, 40, 30, 0xFF00FF00u, 0.2f), 2);
             Whole(d);
         }},
        {"BatchedRunsBackgroundFirst",
         [](TDevice& d, auto* opaque, auto*) {
             d.SetTextureModulate(opaque), Blend(d);
             DrawRuns(d, {kWidth, kHeight}, {kWidth, kHeight});
         }},
        {"BatchedRunsBackgroundScissored",
         [](TDevice& d, auto* opaque, auto*) {
             d.SetTextureModulate(opaque), Blend(d);
             d->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
             // The background stops before columns 62 and 63, which keep the clear although the
             // second run's scissor spans the full width.
             DrawRuns(d, {kWidth - 2, kHeight}, {kWidth, kHeight});
         }},
        {"NoDraw", [](TDevice&, auto*, auto*) {}},
    };
}

// The case drawn after a clear of the whole target, or after a clear by one rectangle over the
// same pixels, which is written at once.
std::vector<uint32_t> Render(const TClearCase& c, bool byRectangle)
{
    TDevice device(kWidth, kHeight);
    IDirect3DTexture9* opaque = device.MakeTexture(16, 12, NoisePixels(16 * 12, 3, true));
    IDirect3DTexture9* noisy = device.MakeTexture(16, 12, NoisePixels(16 * 12, 4, false));
    const D3DRECT whole{0, 0, kWidth, kHeight};
    // A count of 0 with no rectangles means the whole target. Colour and depth are cleared
    // together in both variants, so they differ only in how the area is given.
    EXPECT_EQ(device->Clear(byRectangle ? 1 : 0, byRectangle ? &whole : nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER,
                            kClear, 0.5f, 0),
              D3D_OK);
    EXPECT_EQ(device->BeginScene(), D3D_OK);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    c.draw(device, opaque, noisy);
    device.EndFrame();
    device->SetTexture(0, nullptr);
    opaque->Release();
    noisy->Release();
    return device.ReadTarget();
}

TEST(ClearTest, AWholeClearWaitsForTheFirstDrawAndShowsWhereItIsNotCovered)
{
    for (const TClearCase& c : ClearCases()) {
        SCOPED_TRACE(c.name);
        ExpectSamePixels(Render(c, false), Render(c, true), kWidth);
    }
}

} // namespace
