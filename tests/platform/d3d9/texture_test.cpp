// Texturing: texel-exact 1:1 mapping, the three address modes, point and linear filtering,
// the stage-0 operations and the vertex formats without a colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

#include "tests/support/devicesupport.h"

using namespace WispTest;

namespace {

// Draws textured quads and compares the frame, pixel by pixel in most tests, with colours worked
// out here from the same texels. The expected side repeats in plain arithmetic what the device
// should do: the quad helpers and the projection fix which texel lies under a pixel centre,
// AddressOf folds indices outside the texture back into it, and the lambdas blend or pick. Sampler
// and stage states are set between BeginFrame and the draw, and the frame is read after EndFrame.
// The fixed seeds give the same opaque texels on every run.
std::vector<uint32_t> RandomPixels(UINT w, UINT h, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    for (uint32_t& p : pixels)
        p = random() | 0xFF000000u;
    return pixels;
}

// A pre-transformed quad with its own texture coordinate range. Pixel centres lie at integer
// coordinates, so a quad from -0.5 to w - 0.5 covers pixels 0 .. w - 1 centre to centre.
std::vector<TPreVertex> TexturedQuad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                                     D3DCOLOR colour = 0xFFFFFFFF)
{
    // Corners run clockwise from the top left, so a fan of two triangles shares the diagonal from
    // the first corner to the third. The fourth value, 1.0, is the reciprocal of w; being equal
    // everywhere it keeps the texture coordinates linear across the quad.
    return {{x0, y0, 0.5f, 1.0f, colour, u0, v0},
            {x1, y0, 0.5f, 1.0f, colour, u1, v0},
            {x1, y1, 0.5f, 1.0f, colour, u1, v1},
            {x0, y1, 0.5f, 1.0f, colour, u0, v1}};
}

// Magnification comes first, then minification; the order matters where a test gives them
// different filters.
void SetFilter(TDevice& device, DWORD mag, DWORD min)
{
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, mag);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, min);
}

// In C++ the remainder takes the sign of the dividend, so -1 % 4 is -1. Adding n and taking the
// remainder again gives 3, and leaves results that were already in range unchanged.
int Wrap(int i, int n) { return ((i % n) + n) % n; }
int Mirror(int i, int n)
{
    // The pattern repeats every 2n texels, its second half running backwards. With n = 4, index 4
    // gives 3 and 5 gives 2, while -1 wraps to 7 and gives 0, so the edge texel appears twice in a
    // row.
    const int m = Wrap(i, 2 * n);
    return m < n ? m : 2 * n - 1 - m;
}
int Clamp(int i, int n) { return std::clamp(i, 0, n - 1); }

// Modes other than wrap and mirror fall to clamp, so a new mode in a test needs a case of its own
// here.
int AddressOf(DWORD mode, int i, int n)
{
    switch (mode) {
    case D3DTADDRESS_WRAP: return Wrap(i, n);
    case D3DTADDRESS_MIRROR: return Mirror(i, n);
    default: return Clamp(i, n);
    }
}

// The engine's 2D projection: pixel centres on texel centres for design coordinates.
D3DMATRIX Ortho2d(float w, float h)
{
    // The half added to each bound moves the picture half a pixel up and left. For w = 64, x = 5
    // becomes -55/64 in clip space and 4.5 on screen, so an edge at 5 takes in pixel 5, whose
    // centre is at 5.0.
    const float l = 0.5f, r = w + 0.5f, t = 0.5f, b = h + 0.5f;
    D3DMATRIX m{};
    m._11 = 2.0f / (r - l);
    // Negative, since t is less than b: design y grows downwards and clip space y upwards.
    m._22 = 2.0f / (t - b);
    m._33 = 1.0f;
    m._41 = (l + r) / (l - r);
    m._42 = (t + b) / (b - t);
    m._44 = 1.0f;
    return m;
}

TEST(TextureMappingTest, TexelsLandOneToOneUnderThe2dProjection)
{
    const UINT tw = 13, th = 7; // not powers of two
    // Both filters must give the same frame. Each pixel centre falls on a texel centre, where
    // linear filtering gives the neighbours no weight; any drift in the mapping would show as
    // blending.
    for (DWORD filter : {D3DTEXF_POINT, D3DTEXF_LINEAR}) {
        SCOPED_TRACE(testing::Message() << "filter " << filter);
        TDevice device;
        const std::vector<uint32_t> texels = RandomPixels(tw, th, 7);
        IDirect3DTexture9* texture = device.MakeTexture(tw, th, texels);
        ASSERT_NE(texture, nullptr);
        device.BeginFrame(0xFF102030);
        device.SetTextureModulate(texture);
        SetFilter(device, filter, filter);
        D3DMATRIX projection = Ortho2d(64, 48);
        device->SetTransform(D3DTS_PROJECTION, &projection);
        // The quad ends at 18 and 16 in design units, so it covers columns 5 to 17 and rows 9 to
        // 15, as many pixels as there are texels.
        const float x0 = 5, y0 = 9;
        const TColourVertex quad[4] = {{x0, y0, 0.1f, 0xFFFFFFFF, 0, 0},
                                       {x0 + tw, y0, 0.1f, 0xFFFFFFFF, 1, 0},
                                       {x0 + tw, y0 + th, 0.1f, 0xFFFFFFFF, 1, 1},
                                       {x0, y0 + th, 0.1f, 0xFFFFFFFF, 0, 1}};
        device->SetFVF(kFvfColour);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(TColourVertex)), D3D_OK);
        device.EndFrame();
        ExpectFrameOf(device, [&](int x, int y) {
            const int tx = x - 5, ty = y - 9;
            if (tx < 0 || ty < 0 || tx >= static_cast<int>(tw) || ty >= static_cast<int>(th))
                return 0xFF102030u;
            return texels[static_cast<size_t>(ty) * tw + tx];
        });
        texture->Release();
    }
}

TEST(TextureMappingTest, PretransformedQuadsShiftedByHalfAPixelAreTexelExact)
{
    TDevice device;
    const std::vector<uint32_t> texels = RandomPixels(8, 8, 3);
    IDirect3DTexture9* texture = device.MakeTexture(8, 8, texels);
    device.BeginFrame(0);
    device.SetTextureModulate(texture);
    // These coordinates are already pixels and pass no projection, so the half-pixel shift is
    // written into them. Pixel 20 has its centre at u = 0.5 / 8, the centre of texel 0, and column
    // 27 is the last one covered.
    device.DrawPre(D3DPT_TRIANGLEFAN, TexturedQuad(19.5f, 2.5f, 27.5f, 10.5f, 0, 0, 1, 1), 2);
    device.EndFrame();
    ExpectFrameOf(device, [&](int x, int y) {
        const int tx = x - 20, ty = y - 3;
        return tx >= 0 && ty >= 0 && tx < 8 && ty < 8 ? texels[static_cast<size_t>(ty) * 8 + tx] : 0u;
    });
    texture->Release();
}

TEST(TextureAddressTest, WrapMirrorAndClampOnEachAxis)
{
    // The last two pairs use a different mode on each axis, so a device that swapped the axes or
    // applied one mode to both would fail.
    const std::pair<DWORD, DWORD> modes[] = {
        {D3DTADDRESS_WRAP, D3DTADDRESS_WRAP},   {D3DTADDRESS_MIRROR, D3DTADDRESS_MIRROR},
        {D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP}, {D3DTADDRESS_WRAP, D3DTADDRESS_CLAMP},
        {D3DTADDRESS_CLAMP, D3DTADDRESS_MIRROR},
    };
    const int n = 4;
    // Red gives the column and green the row, so a wrong texel tells where it was fetched from.
    std::vector<uint32_t> texels(n * n);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            texels[j * n + i] = Argb(255, i * 60, j * 60, 7);
    for (const auto& [addressU, addressV] : modes) {
        SCOPED_TRACE(testing::Message() << "u " << addressU << " v " << addressV);
        TDevice device;
        IDirect3DTexture9* texture = device.MakeTexture(n, n, texels);
        device.BeginFrame(0);
        device.SetTextureModulate(texture);
        device->SetSamplerState(0, D3DSAMP_ADDRESSU, addressU);
        device->SetSamplerState(0, D3DSAMP_ADDRESSV, addressV);
        // Coordinates -1 .. 2 over 36 x 24 pixels: three pixels per texel across, two down.
        device.DrawPre(D3DPT_TRIANGLEFAN, TexturedQuad(-0.5f, -0.5f, 35.5f, 23.5f, -1, -1, 2, 2), 2);
        device.EndFrame();
        ExpectFrameOf(device, [&](int x, int y) {
            if (x >= 36 || y >= 24)
                return 0u;
            // The left edge at u = -1 is texel -4, and each pixel moves a third of a texel. Pixel
            // 0 is at -3.83, which floor takes to -4, whereas a cast alone would give -3.
            // AddressOf turns -4 into 0 for wrap and clamp and into 3 for mirror. Sample points
            // lie at sixths and quarters inside a texel, never on its edge, so rounding cannot
            // change the choice.
            const int i = static_cast<int>(std::floor(-4.0 + (x + 0.5) / 3.0));
            const int j = static_cast<int>(std::floor(-4.0 + (y + 0.5) / 2.0));
            return texels[AddressOf(addressV, j, n) * n + AddressOf(addressU, i, n)];
        });
        texture->Release();
    }
}

TEST(TextureFilterTest, LinearFilteringBlendsNeighbouringTexelsWithTheAddressMode)
{
    const uint32_t row[4] = {0xFF000000, 0xFFFF8000, 0xFF00FF40, 0xFFFFFFFF};
    for (DWORD mode : {D3DTADDRESS_CLAMP, D3DTADDRESS_WRAP, D3DTADDRESS_MIRROR}) {
        SCOPED_TRACE(testing::Message() << "address " << mode);
        TDevice device;
        IDirect3DTexture9* texture = device.MakeTexture(4, 1, std::vector<uint32_t>(row, row + 4));
        device.BeginFrame(0);
        device.SetTextureModulate(texture);
        SetFilter(device, D3DTEXF_LINEAR, D3DTEXF_LINEAR);
        device->SetSamplerState(0, D3DSAMP_ADDRESSU, mode);
        device.DrawPre(D3DPT_TRIANGLEFAN, TexturedQuad(-0.5f, -0.5f, 39.5f, 1.5f, 0, 0, 1, 1), 2);
        device.EndFrame();
        ExpectFrameOf(
            device,
            [&](int x, int y) -> uint32_t {
                if (x >= 40 || y >= 2)
                    return 0u;
                // Ten pixels cover one texel. The half subtracted at the end is there because
                // texel i has its centre at i + 0.5. For x = 0, t is -0.45, so i is -1 and f is
                // 0.55: wrap blends 45 % of the white last texel into the black first one, a value
                // of 115 per channel, while clamp and mirror use texel 0 for both and stay black.
                const double t = (x + 0.5) / 40.0 * 4.0 - 0.5;
                const int i = static_cast<int>(std::floor(t));
                const double f = t - i;
                const uint32_t a = row[AddressOf(mode, i, 4)], b = row[AddressOf(mode, i + 1, 4)];
                uint32_t out = 0;
                // Each channel is blended and rounded on its own, alpha included.
                for (int shift = 0; shift < 32; shift += 8) {
                    const double value = ChannelOf(a, shift) * (1.0 - f) + ChannelOf(b, shift) * f;
                    out |= static_cast<uint32_t>(std::lround(value)) << shift;
                }
                return out;
            },
            2);
        texture->Release();
    }
}

TEST(TextureFilterTest, MagnificationAndMinificationUseTheirOwnFilters)
{
    // Black and white alternate, so a blend of two neighbours gives a grey that no texel holds.
    const std::vector<uint32_t> texels = {0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF,
                                          0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF};
    TDevice device;
    IDirect3DTexture9* texture = device.MakeTexture(8, 1, texels);
    device.BeginFrame(0);
    device.SetTextureModulate(texture);
    SetFilter(device, D3DTEXF_LINEAR, D3DTEXF_POINT);
    device.DrawPre(D3DPT_TRIANGLEFAN, TexturedQuad(-0.5f, -0.5f, 31.5f, 0.5f, 0, 0, 1, 1), 2); // magnified 4x
    device.DrawPre(D3DPT_TRIANGLEFAN, TexturedQuad(-0.5f, 1.5f, 3.5f, 2.5f, 0, 0, 1, 1), 2); // minified 2x
    device.EndFrame();
    const std::vector<uint32_t> frame = device.ReadTarget();
    // Pixels 2 to 29 of the magnified row each lie between two texel centres and must be grey, 28
    // in all. Point sampling would give none, so the threshold leaves wide room while still
    // telling the filters apart.
    int between = 0;
    for (int x = 0; x < 32; ++x) {
        const uint32_t red = ChannelOf(frame[x], 16);
        between += red > 0 && red < 255;
    }
    EXPECT_GT(between, 8) << "magnification should filter";
    // These samples lie exactly between texels 2x and 2x + 1, where linear filtering would give a
    // middle grey. For x = 1 the position is 1.5 / 4 * 8 = 3, so texel 3 is taken.
    for (int x = 0; x < 4; ++x) {
        // Point sampling at u = (x + 0.5) / 4 picks texel 2x + 1: white.
        EXPECT_EQ(frame[2 * 64 + x], 0xFFFFFFFFu) << "minification should not filter, x = " << x;
    }
    texture->Release();
}

// The stage states of one case in the order they are set, colour before alpha. The function gives
// the pixel from the texel and the diffuse colour, both passed even when no texture is bound.
struct TStageCase {
    const char* name;
    DWORD colourOp, colourArg1, colourArg2, alphaOp, alphaArg1, alphaArg2;
    bool bindTexture;
    std::function<uint32_t(uint32_t texel, uint32_t diffuse)> expected;
};

TEST(TextureStageTest, StageZeroOperations)
{
    auto modulate = [](uint32_t a, uint32_t b) {
        uint32_t out = 0;
        for (int shift = 0; shift < 32; shift += 8)
            out |= Mul255(ChannelOf(a, shift), ChannelOf(b, shift)) << shift;
        return out;
    };
    // A select operation ignores its other argument, which is still given so that a wrong pick
    // shows. In stage 0 the current colour is the diffuse one. Without a texture, the texture
    // argument counts as opaque white: modulating keeps the diffuse colour and selecting it for
    // alpha gives 255, so 0x80FF4080 becomes 0xFFFF4080.
    const TStageCase cases[] = {
        {"ModulateBoth", D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE,
         D3DTA_DIFFUSE, true, modulate},
        {"SelectDiffuse", D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_TEXTURE, D3DTOP_SELECTARG1, D3DTA_DIFFUSE,
         D3DTA_TEXTURE, true, [](uint32_t, uint32_t d) { return d; }},
        {"SelectTextureColourDiffuseAlpha", D3DTOP_SELECTARG2, D3DTA_DIFFUSE, D3DTA_TEXTURE, D3DTOP_SELECTARG1,
         D3DTA_CURRENT, D3DTA_TEXTURE, true,
         [](uint32_t t, uint32_t d) { return (t & 0x00FFFFFF) | (d & 0xFF000000); }},
        {"DefaultStagesWithoutTexture", D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1,
         D3DTA_TEXTURE, D3DTA_CURRENT, false, [](uint32_t, uint32_t d) { return d | 0xFF000000; }},
        {"DisabledStagePassesDiffuse", D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_DISABLE, D3DTA_TEXTURE,
         D3DTA_DIFFUSE, true, [](uint32_t, uint32_t d) { return d; }},
    };
    // The two differ in every channel, so taking the wrong argument changes the result. Texture
    // colour with diffuse alpha, for example, must give 0x8080FF20.
    const uint32_t texel = 0xC080FF20, diffuse = 0x80FF4080;
    for (const TStageCase& c : cases) {
        SCOPED_TRACE(c.name);
        TDevice device;
        IDirect3DTexture9* texture = device.MakeTexture(1, 1, {texel});
        device.BeginFrame(0);
        device->SetTexture(0, c.bindTexture ? texture : nullptr);
        device->SetTextureStageState(0, D3DTSS_COLOROP, c.colourOp);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, c.colourArg1);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, c.colourArg2);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, c.alphaOp);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG1, c.alphaArg1);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG2, c.alphaArg2);
        device.DrawPre(D3DPT_TRIANGLEFAN, TexturedQuad(0, 0, 4, 4, 0, 0, 1, 1, diffuse), 2);
        device.EndFrame();
        // Pixel (1, 1) is inside the quad, on the diagonal its two triangles share. With a single
        // texel in the texture, coordinates and filter have no influence on the colour.
        EXPECT_EQ(device.Pixel(1, 1), c.expected(texel, diffuse));
        texture->Release();
    }
}

TEST(TextureStageTest, PositionNormalFormatDrawsTheTextureUntinted)
{
    TDevice device;
    const std::vector<uint32_t> texels = RandomPixels(4, 4, 11);
    IDirect3DTexture9* texture = device.MakeTexture(4, 4, texels);
    device.BeginFrame(0);
    device.SetTextureModulate(texture);
    D3DMATRIX projection = Ortho2d(64, 48);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    // The vertices carry a normal in place of a colour. The diffuse colour then defaults to opaque
    // white, so modulating must return the texels unchanged. Corners at 10 and 14 cover pixels 10
    // to 13 under this projection.
    const TNormalVertex quad[4] = {{10, 10, 0.5f, 0, 0, -1, 0, 0},
                                   {14, 10, 0.5f, 0, 0, -1, 1, 0},
                                   {14, 14, 0.5f, 0, 0, -1, 1, 1},
                                   {10, 14, 0.5f, 0, 0, -1, 0, 1}};
    ASSERT_EQ(device->SetFVF(kFvfNormal), D3D_OK);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(TNormalVertex)), D3D_OK);
    device.EndFrame();
    ExpectFrameOf(device, [&](int x, int y) {
        const int tx = x - 10, ty = y - 10;
        return tx >= 0 && ty >= 0 && tx < 4 && ty < 4 ? texels[ty * 4 + tx] : 0u;
    });
    texture->Release();
}

TEST(TextureStageTest, UnsupportedStagesAndArgumentsAreRefused)
{
    TDevice device;
    // Stage 1 is refused even for a harmless value such as disable, and so is unbinding its
    // texture below. Unsupported values on stage 0 must also return an error and not be quietly
    // accepted, so that a caller learns at once that the state has no effect.
    EXPECT_EQ(device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetTextureStageState(0, D3DTSS_COLORARG1, 3 /* texture factor */), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetTextureStageState(0, D3DTSS_COLOROP, 5 /* modulate 2x */), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetSamplerState(0, D3DSAMP_ADDRESSU, 4 /* border */), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetSamplerState(0, D3DSAMP_MAGFILTER, 3 /* anisotropic */), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetTexture(1, nullptr), D3DERR_INVALIDCALL);
}

} // namespace
