// The pixel stage's fast paths against its general path: every scene is drawn twice, once
// with the 2D states the fast paths take and once with a depth test that always passes
// (which sends every pixel through the general path); the frames must be identical.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "tests/support/rastersupport.h"

using namespace WispTest;

namespace {

// A quad rotated by `angle` and scaled by `scale` about (cx, cy), texture 0..1.
std::vector<TPreVertex> TurnedQuad(float cx, float cy, float w, float h, float angle, D3DCOLOR colour)
{
    const float c = std::cos(angle), s = std::sin(angle);
    // The corners run round the edge in the same order as uv, so a fan of 2 triangles (0-1-2 and
    // 0-2-3) covers the quad. They are relative to the centre, which makes the rotation below turn
    // about (cx, cy).
    const float corners[4][2] = {{-w / 2, -h / 2}, {w / 2, -h / 2}, {w / 2, h / 2}, {-w / 2, h / 2}};
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    std::vector<TPreVertex> quad;
    for (int i = 0; i < 4; ++i)
        quad.push_back({cx + corners[i][0] * c - corners[i][1] * s, cy + corners[i][0] * s + corners[i][1] * c, 0.5f,
                        1.0f, colour, uv[i][0], uv[i][1]});
    return quad;
}

// Render calls states after it has drawn the background and bound the small texture, so a scene
// may replace that texture. It calls draw last, once the depth states of the general path are in
// place.
struct TFastPathScene {
    const char* name;
    std::function<void(TDevice&)> states;
    std::function<void(TDevice&)> draw;
};

// The two alpha factors count only when separate is true; otherwise alpha blends with the colour
// factors. ZERO and ONE then keep the target's alpha, as source * 0 + target * 1. The alpha test,
// with reference 1, drops just the pixels of alpha 0.
void SetMode(TDevice& device, DWORD srcAlpha, DWORD destAlpha, bool separate, bool alphaTest)
{
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, separate ? TRUE : FALSE);
    device->SetRenderState(D3DRS_SRCBLENDALPHA, srcAlpha);
    device->SetRenderState(D3DRS_DESTBLENDALPHA, destAlpha);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, alphaTest ? TRUE : FALSE);
    device->SetRenderState(D3DRS_ALPHAREF, 1);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
}

// Both filters are set because a quad can enlarge the texture on one axis and shrink it on the
// other: the 13 x 50 quad does so with 16 x 12 texels. Clamping keeps linear samples at an edge
// from blending with the opposite edge.
void SetFilter(TDevice& device, DWORD filter)
{
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
}

std::vector<TFastPathScene> Scenes()
{
    // The second quad overlaps the first, so it blends over pixels already drawn, and one corner
    // lies near x = -5.2, so the target's left edge cuts it.
    auto turned = [](D3DCOLOR colour) {
        return [colour](TDevice& device) {
            device.DrawPre(D3DPT_TRIANGLEFAN, TurnedQuad(30, 22, 40, 30, 0.3f, colour), 2);
            device.DrawPre(D3DPT_TRIANGLEFAN, TurnedQuad(20, 30, 13, 50, -1.1f, colour), 2);
        };
    };
    // Fractional corners stretch 16 x 12 texels over 60.4 x 42.2 pixels, about 3.8 by 3.5 pixels a
    // texel, starting left of the target.
    auto scaled = [](TDevice& device) {
        device.DrawPre(D3DPT_TRIANGLEFAN, PreQuad(-3.3f, 1.7f, 57.1f, 43.9f, 0xFFFFFFFF), 2);
    };
    // The quads are exactly 16 x 12 pixels and start on a half, so pixel centres meet texel
    // centres: pixel 4 is 0.5 texels from the edge at 3.5. In the second quad, row 0 of the target
    // shows texel row 4.
    auto oneToOneOf = [](D3DCOLOR colour) {
        return [colour](TDevice& device) {
            device.DrawPre(D3DPT_TRIANGLEFAN, PreQuad(3.5f, 4.5f, 19.5f, 16.5f, colour), 2);
            device.DrawPre(D3DPT_TRIANGLEFAN, PreQuad(40.5f, -4.5f, 56.5f, 7.5f, colour), 2); // cut at the top
        };
    };
    const auto oneToOne = oneToOneOf(0xFFFFFFFF);
    return {
        {"NormalLinearTurned", [](TDevice& d) { SetMode(d, 0, 0, false, true); SetFilter(d, D3DTEXF_LINEAR); },
         turned(0xFFFFFFFF)},
        {"NormalLinearTintedTurned", [](TDevice& d) { SetMode(d, 0, 0, false, true); SetFilter(d, D3DTEXF_LINEAR); },
         turned(0xC080FF40)},
        {"NormalPointScaled", [](TDevice& d) { SetMode(d, 0, 0, false, false); SetFilter(d, D3DTEXF_POINT); }, scaled},
        {"NormalLinearScaled", [](TDevice& d) { SetMode(d, 0, 0, false, true); SetFilter(d, D3DTEXF_LINEAR); },
         scaled},
        {"NormalLinearOneToOne", [](TDevice& d) { SetMode(d, 0, 0, false, true); SetFilter(d, D3DTEXF_LINEAR); },
         oneToOne},
        {"KeepDestinationAlpha",
         [](TDevice& d) { SetMode(d, D3DBLEND_ZERO, D3DBLEND_ONE, true, false); SetFilter(d, D3DTEXF_LINEAR); },
         turned(0xFFFFFFFF)},
        {"NormalLinearTintedOneToOne", [](TDevice& d) { SetMode(d, 0, 0, false, true); SetFilter(d, D3DTEXF_LINEAR); },
         oneToOneOf(0xC080FF40)},
        {"KeepDestinationAlphaOneToOne",
         [](TDevice& d) { SetMode(d, D3DBLEND_ZERO, D3DBLEND_ONE, true, false); SetFilter(d, D3DTEXF_LINEAR); },
         oneToOne},
        {"OpaqueOneToOne",
         [](TDevice& d) {
             d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
             // ONE and ZERO leave the source unchanged although blending is enabled.
             d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
             d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
             SetFilter(d, D3DTEXF_LINEAR);
         },
         oneToOne},
        {"SolidFill",
         [](TDevice& d) {
             d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
             // Render has already bound the small texture, so the scene has to take it off to draw
             // the vertex colour alone.
             d->SetTexture(0, nullptr);
             d.SetTextureModulate(nullptr);
         },
         [](TDevice& d) { d.DrawPre(D3DPT_TRIANGLEFAN, TurnedQuad(30, 22, 40, 30, 0.3f, 0x80FF2040), 2); }},
    };
}

std::vector<uint32_t> Render(const TFastPathScene& scene, bool general)
{
    TDevice device;
    IDirect3DTexture9* background = device.MakeTexture(64, 48, NoisePixels(64 * 48, 1, false));
    IDirect3DTexture9* texture = device.MakeTexture(16, 12, NoisePixels(16 * 12, 2, false));
    device.BeginFrame(0);
    device.SetTextureModulate(background);
    // The half-pixel offset puts each of the 64 x 48 texels on one pixel. This varied picture
    // gives the blends a different target value from pixel to pixel.
    device.DrawPre(D3DPT_TRIANGLEFAN, PreQuad(-0.5f, -0.5f, 63.5f, 47.5f, 0xFFFFFFFF), 2);
    device.SetTextureModulate(texture);
    scene.states(device);
    // Set after the scene's own states and after the background, so both renders start from the
    // same picture and differ in the depth states alone.
    if (general) {
        device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        device->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
        device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    }
    scene.draw(device);
    device.EndFrame();
    device->SetTexture(0, nullptr);
    texture->Release();
    background->Release();
    return device.ReadTarget();
}

// Each Render call makes its own device, so no state passes from one scene or path to the next.
TEST(FastPathTest, FastPathsDrawTheSamePixelsAsTheGeneralPath)
{
    for (const TFastPathScene& scene : Scenes()) {
        SCOPED_TRACE(scene.name);
        const std::vector<uint32_t> fast = Render(scene, false);
        const std::vector<uint32_t> general = Render(scene, true);
        ExpectSamePixels(fast, general, 64);
    }
}

} // namespace
