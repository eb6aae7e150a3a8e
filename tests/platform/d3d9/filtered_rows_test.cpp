// Long filtered rows and texel-aligned runs against the one-pixel-at-a-time reference path: a
// picture at its own size a fraction of a pixel off (every sample filtered with the same
// weights), a small picture stretched across a wide target (many pixels a texel, rows longer
// than the stretched row's working chunk) and pictures whose texels land on pixel centres (no
// filtering needed), also shaded (a diffuse colour of its own at every corner) and added by
// their alpha (a glow over the scene, bright enough to saturate). Each is drawn as the fast
// paths take it, through the general pipeline (a depth test that always passes) and through the
// reference path; all three must be identical.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "platform/d3d9/d3d9_testhooks.h"
#include "tests/support/devicesupport.h"
#include "tests/support/rastersupport.h"

using namespace WispTest;

namespace {

constexpr UINT kTargetWidth = 600, kTargetHeight = 40;

// Game-like texels: runs of clear, of opaque and of soft texels, so that whole groups of
// pixels are skipped, copied and blended.
std::vector<uint32_t> GamePixels(UINT w, UINT h)
{
    std::mt19937 random(11);
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    for (UINT y = 0; y < h; ++y) {
        for (UINT x = 0; x < w; ++x) {
            const uint32_t colour = random() & 0x00FFFFFFu;
            const UINT band = (x / 24 + y / 5) % 3;
            const uint32_t alpha = band == 0 ? 0u : band == 1 ? 0xFFu : random() & 0xFFu;
            pixels[static_cast<size_t>(y) * w + x] = alpha << 24 | colour;
        }
    }
    return pixels;
}

enum class TTexels { kGame, kOpaque };

struct TRowCase {
    const char* name;
    std::function<void(TDevice&)> states;
    TTexels texels;
    UINT texWidth, texHeight;
    float x0, y0, x1, y1; // the quad on the target
    float u0, v0, u1, v1; // its texture corners
    D3DCOLOR diffuse;
    // Corner colours top left, top right, bottom right, bottom left (a shaded quad); 0: diffuse.
    D3DCOLOR corners[4] = {};
    UINT triangles = 2; // 1: the quad's upper right half, whose rows take every length
};

void Blend(TDevice& device, D3DBLEND src, D3DBLEND dest)
{
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, src);
    device->SetRenderState(D3DRS_DESTBLEND, dest);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHAREF, 1);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
}

void Sampler(TDevice& device, DWORD address)
{
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, address);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, address);
}

std::function<void(TDevice&)> Normal(DWORD address)
{
    return [address](TDevice& d) {
        Blend(d, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
        Sampler(d, address);
    };
}

void KeepDestinationAlpha(TDevice& d)
{
    Normal(D3DTADDRESS_CLAMP)(d);
    d->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_SRCBLENDALPHA, D3DBLEND_ZERO);
    d->SetRenderState(D3DRS_DESTBLENDALPHA, D3DBLEND_ONE);
}

void Opaque(TDevice& d)
{
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    Sampler(d, D3DTADDRESS_CLAMP);
}

void Additive(TDevice& d)
{
    Blend(d, D3DBLEND_SRCALPHA, D3DBLEND_ONE);
    Sampler(d, D3DTADDRESS_CLAMP);
}

std::vector<TRowCase> Cases()
{
    constexpr D3DCOLOR kWhite = 0xFFFFFFFF, kTint = 0xC080FF40, kOpaqueTint = 0xFF80C040;
    // 520 x 16 texels at one texel a pixel, 0.3 of a pixel right and 0.6 down.
    const TRowCase fraction{"", Normal(D3DTADDRESS_CLAMP), TTexels::kGame, 520, 16, 20.3f, 3.6f, 540.3f, 19.6f,
                            0, 0, 1, 1, kWhite};
    // 40 x 8 texels stretched over 589 x 38 pixels.
    const TRowCase stretched{"", Opaque, TTexels::kOpaque, 40, 8, 1.3f, 0.7f, 590.3f, 38.7f, 0, 0, 1, 1, kWhite};
    // 520 x 16 texels whose centres land on pixel centres.
    const TRowCase aligned{"", Additive, TTexels::kGame, 520, 16, 10.5f, 2.5f, 530.5f, 18.5f, 0, 0, 1, 1, kWhite};
    std::vector<TRowCase> cases;
    auto add = [&](const char* name, TRowCase c, const std::function<void(TRowCase&)>& change) {
        c.name = name;
        change(c);
        cases.push_back(c);
    };
    add("OneTexelAPixelAtAFraction", fraction, [](TRowCase&) {});
    add("OneTexelAPixelAtAFractionTinted", fraction, [&](TRowCase& c) { c.diffuse = kTint; });
    add("OneTexelAPixelAtAFractionKeepingAlpha", fraction, [](TRowCase& c) { c.states = KeepDestinationAlpha; });
    add("OneTexelAPixelAtAFractionOfAColumnOnly", fraction, [](TRowCase& c) { c.y0 = 3.5f, c.y1 = 19.5f; });
    add("OneTexelAPixelCutByTheTarget", fraction, [](TRowCase& c) { c.x0 = 200.7f, c.x1 = 720.7f; });
    // A shaded quad, as a faded cell of a scrolling layer: each pixel its own diffuse colour.
    // The second starts a fraction left of the texture, so that both ends of every run clamp.
    const auto shaded = [](TRowCase& c) {
        c.corners[0] = 0x20FFFFFF, c.corners[1] = 0xE0FFFFFF, c.corners[2] = 0xFFFFFFFF, c.corners[3] = 0x00FFFFFF;
    };
    add("OneTexelAPixelShaded", fraction, shaded);
    add("OneTexelAPixelShadedClampedAtBothEnds", fraction, [&](TRowCase& c) {
        shaded(c);
        c.x0 = 20.7f, c.x1 = 540.7f;
    });
    add("OneTexelAPixelShadedKeepingAlpha", fraction, [&](TRowCase& c) {
        shaded(c);
        c.states = KeepDestinationAlpha;
    });
    // Rows on texel centres, as a scrolling layer's cells are: one texture row a pixel row.
    add("OneTexelAPixelShadedAtAFractionOfAColumnOnly", fraction, [&](TRowCase& c) {
        shaded(c);
        c.y0 = 3.5f, c.y1 = 19.5f;
    });
    add("OneTexelAPixelShadedTriangle", fraction, [&](TRowCase& c) {
        shaded(c);
        c.triangles = 1;
    });
    add("OneTexelAPixelShadedInColour", fraction, [](TRowCase& c) {
        c.corners[0] = 0xC080FF40, c.corners[1] = 0x40FF8020, c.corners[2] = 0xFF2040C0, c.corners[3] = 0x10FFFFFF;
    });
    // Additive blending of every run shape: bright texels over the noise saturate some channels.
    add("OneTexelAPixelAdditive", fraction, [](TRowCase& c) { c.states = Additive; });
    add("OneTexelAPixelAdditiveTinted", fraction, [&](TRowCase& c) {
        c.states = Additive;
        c.diffuse = kTint;
    });
    add("OneTexelAPixelAdditiveCutByTheTarget", fraction, [](TRowCase& c) {
        c.states = Additive;
        c.x0 = 200.7f, c.x1 = 720.7f;
    });
    add("OneTexelAPixelShadedAdditiveClampedAtBothEnds", fraction, [&](TRowCase& c) {
        shaded(c);
        c.states = Additive;
        c.x0 = 20.7f, c.x1 = 540.7f;
    });
    add("OneTexelAPixelShadedAdditiveTriangleInColour", fraction, [](TRowCase& c) {
        c.states = Additive;
        c.triangles = 1;
        c.corners[0] = 0xC080FF40, c.corners[1] = 0x40FF8020, c.corners[2] = 0xFF2040C0, c.corners[3] = 0x10FFFFFF;
    });
    add("StretchedAdditive", stretched, [](TRowCase& c) { c.states = Additive; });
    add("StretchedAdditiveTintedPastTheTexture", stretched, [&](TRowCase& c) {
        c.states = Additive;
        c.diffuse = kTint;
        c.u0 = -0.2f, c.u1 = 1.3f;
    });
    add("StretchedCopy", stretched, [](TRowCase&) {});
    add("StretchedCopyTinted", stretched, [&](TRowCase& c) { c.diffuse = kOpaqueTint; });
    add("StretchedOpaqueOver", stretched, [](TRowCase& c) { c.states = Normal(D3DTADDRESS_CLAMP); });
    add("StretchedPastTheTexture", stretched, [](TRowCase& c) { c.u0 = -0.2f, c.u1 = 1.3f; });
    add("TexelAlignedAdditive", aligned, [](TRowCase&) {});
    add("TexelAlignedAdditiveTinted", aligned, [&](TRowCase& c) { c.diffuse = kTint; });
    add("TexelAlignedNormal", aligned, [](TRowCase& c) { c.states = Normal(D3DTADDRESS_CLAMP); });
    add("TexelAlignedWrapped", aligned, [](TRowCase& c) { c.states = Normal(D3DTADDRESS_WRAP); });
    // The texture starts 7 texels left of the quad: some rows' runs begin outside it.
    add("TexelAlignedWrappedAcrossTheEdge", aligned, [](TRowCase& c) {
        c.states = Normal(D3DTADDRESS_WRAP);
        c.u0 = -7.0f / 520, c.u1 = 513.0f / 520;
    });
    return cases;
}

enum class TPath { kFast, kGeneral, kReference };

std::vector<uint32_t> Render(const TRowCase& c, TPath path)
{
    TDevice device(kTargetWidth, kTargetHeight);
    WispD3D9UseReferencePath(device.Get(), path == TPath::kReference);
    IDirect3DTexture9* background =
        device.MakeTexture(kTargetWidth, kTargetHeight, NoisePixels(kTargetWidth * kTargetHeight, 1, false));
    const size_t texels = static_cast<size_t>(c.texWidth) * c.texHeight;
    IDirect3DTexture9* texture = device.MakeTexture(
        c.texWidth, c.texHeight, c.texels == TTexels::kGame ? GamePixels(c.texWidth, c.texHeight) : NoisePixels(texels, 3, true));
    device.BeginFrame(0);
    device.SetTextureModulate(background);
    device.DrawPre(D3DPT_TRIANGLEFAN,
                   PreQuad(-0.5f, -0.5f, kTargetWidth - 0.5f, kTargetHeight - 0.5f, 0xFFFFFFFF), 2);
    device.SetTextureModulate(texture);
    c.states(device);
    if (path == TPath::kGeneral) {
        device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        device->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
        device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    }
    const auto corner = [&c](int k) { return c.corners[k] != 0 ? c.corners[k] : c.diffuse; };
    const std::vector<TPreVertex> quad = {{c.x0, c.y0, 0.5f, 1.0f, corner(0), c.u0, c.v0},
                                          {c.x1, c.y0, 0.5f, 1.0f, corner(1), c.u1, c.v0},
                                          {c.x1, c.y1, 0.5f, 1.0f, corner(2), c.u1, c.v1},
                                          {c.x0, c.y1, 0.5f, 1.0f, corner(3), c.u0, c.v1}};
    device.DrawPre(D3DPT_TRIANGLEFAN, quad, c.triangles);
    device.EndFrame();
    device->SetTexture(0, nullptr);
    texture->Release();
    background->Release();
    return device.ReadTarget();
}

// The fast paths both eight pixels at a time (where the processor can) and four at a time.
TEST(FilteredRowsTest, FastAndGeneralPathsDrawTheReferencePixels)
{
    for (const bool wide : {true, false}) {
        WispD3D9AllowWideRows(wide);
        for (const TRowCase& c : Cases()) {
            SCOPED_TRACE(std::string(c.name) + (wide ? "" : " (four pixels at a time)"));
            const std::vector<uint32_t> reference = Render(c, TPath::kReference);
            ExpectSamePixels(Render(c, TPath::kFast), reference, kTargetWidth);
            ExpectSamePixels(Render(c, TPath::kGeneral), reference, kTargetWidth);
        }
    }
    WispD3D9AllowWideRows(true);
}

} // namespace
