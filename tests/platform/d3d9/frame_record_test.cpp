// The back buffer's frames are recorded and drawn at Present only in the bands of rows whose
// clears and draws changed; every frame's pixels are those of drawing each call at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/d3d9/d3d9_testhooks.h"
#include "tests/support/devicesupport.h"

using namespace WispTest;

namespace {

constexpr UINT kRecordWidth = 64, kRecordHeight = 48; // three bands of 16 rows
constexpr D3DCOLOR kRecordClear = 0xFF102030u;

void BlendOn(TDevice& d, bool on)
{
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, on ? TRUE : FALSE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
}

std::vector<uint32_t> CheckerOf(UINT size, uint32_t a, uint32_t b)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(size) * size);
    for (UINT y = 0; y < size; ++y)
        for (UINT x = 0; x < size; ++x)
            pixels[y * size + x] = ((x + y) % 2 == 0) ? a : b;
    return pixels;
}

void FillTexture(IDirect3DTexture9* texture, uint32_t colour)
{
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < desc.Height; ++y)
        for (UINT x = 0; x < desc.Width; ++x)
            static_cast<uint32_t*>(locked.pBits)[y * (locked.Pitch / 4) + x] = colour;
    texture->UnlockRect(0);
}

// Collects the whole-frame check's faults while it lives.
struct TWholeFrameFaults {
    TWholeFrameFaults()
    {
        WispD3D9SetWholeFrameFault(
            [](void* context, const char* message) {
                static_cast<TWholeFrameFaults*>(context)->mMessages.emplace_back(message);
            },
            this);
    }
    ~TWholeFrameFaults() { WispD3D9SetWholeFrameFault(nullptr, nullptr); }
    TWholeFrameFaults(const TWholeFrameFaults&) = delete;
    TWholeFrameFaults& operator=(const TWholeFrameFaults&) = delete;

    std::vector<std::string> mMessages;
};

class FrameRecordTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mDevice.Valid());
        mTexture = mDevice.MakeTexture(8, 8, CheckerOf(8, 0xFFFF0000u, 0x80FFFFFFu));
        ASSERT_NE(mTexture, nullptr);
    }
    void TearDown() override
    {
        if (mTexture)
            mTexture->Release();
    }

    // A frame: the clear, then a textured quad in each band, the middle one at column x.
    void DrawFrame(float x)
    {
        mDevice.BeginFrame(kRecordClear);
        BlendOn(mDevice, true);
        mDevice.SetTextureModulate(mTexture);
        mDevice.DrawPre(D3DPT_TRIANGLEFAN, PreQuad(4, 2, 12, 10, 0xFFFFFFFFu), 2);
        mDevice.DrawPre(D3DPT_TRIANGLEFAN, PreQuad(x, 20, x + 8, 28, 0xFFFFFFFFu), 2);
        mDevice.DrawPre(D3DPT_TRIANGLEFAN, PreQuad(40, 36, 48, 44, 0xC0FFFFFFu), 2);
        mDevice.EndFrame();
    }
    unsigned Present()
    {
        EXPECT_EQ(mDevice->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        return WispD3D9RowsDrawnAtLastPresent(mDevice.Get());
    }

    TDevice mDevice{kRecordWidth, kRecordHeight};
    IDirect3DTexture9* mTexture = nullptr;
};

TEST_F(FrameRecordTest, PresentDrawsOnlyTheBandsThatChanged)
{
    // A watch on the presents hears whether each picture changed.
    std::vector<bool> changes;
    WispD3D9SetPresentWatch(
        mDevice.Get(),
        [](void* context, const uint32_t*, int, int, int, bool changed) {
            static_cast<std::vector<bool>*>(context)->push_back(changed);
        },
        &changes);
    DrawFrame(20);
    EXPECT_EQ(Present(), kRecordHeight); // the first frame is drawn whole
    const std::vector<uint32_t> first = mDevice.ReadTarget();

    DrawFrame(20);
    EXPECT_EQ(Present(), 0u);
    EXPECT_EQ(mDevice.ReadTarget(), first);

    DrawFrame(21);
    EXPECT_EQ(Present(), 16u); // the middle band
    EXPECT_EQ(changes, (std::vector<bool>{true, false, true}));
    WispD3D9SetPresentWatch(mDevice.Get(), nullptr, nullptr);
    const std::vector<uint32_t> moved = mDevice.ReadTarget();
    EXPECT_NE(moved, first);

    // The texture's new texels change every band that samples it.
    FillTexture(mTexture, 0xFF00FF00u);
    DrawFrame(21);
    EXPECT_EQ(Present(), kRecordHeight);

    WispD3D9RedrawChangedRowsOnly(mDevice.Get(), false);
    DrawFrame(21);
    EXPECT_EQ(Present(), 0u); // drawn at once, nothing left for Present
    WispD3D9RedrawChangedRowsOnly(mDevice.Get(), true);
    DrawFrame(21);
    EXPECT_EQ(Present(), kRecordHeight);
    DrawFrame(21);
    EXPECT_EQ(Present(), 0u);
}

// A scene of frames, each step a frame or something between draws; played once drawing every call
// at once and once recorded, every read-back must match.
struct TRecordStep {
    const char* name;
    std::function<void(TDevice&, IDirect3DTexture9*)> run;
};

TEST_F(FrameRecordTest, RecordedFramesHoldThePixelsOfDrawingAtOnce)
{
    const auto quad = [](TDevice& d, float x, float y, D3DCOLOR colour) {
        d.DrawPre(D3DPT_TRIANGLEFAN, PreQuad(x, y, x + 10, y + 10, colour), 2);
    };
    const auto blendedFrame = [&](TDevice& d, IDirect3DTexture9* t) {
        d.BeginFrame(kRecordClear);
        BlendOn(d, true);
        d.SetTextureModulate(t);
        quad(d, 3, 3, 0xFFFFFFFFu);
        quad(d, 30, 25, 0x80FFFFFFu);
        d.EndFrame();
    };
    const auto scissoredFrame = [&](TDevice& d, const RECT& scissor) {
        d.BeginFrame(kRecordClear);
        d.SetTextureModulate(nullptr);
        d->SetScissorRect(&scissor);
        d->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
        d.DrawPre(D3DPT_TRIANGLEFAN, PreQuad(0, 4, 64, 44, 0xFFFF8000u), 2);
        d->SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);
        d.EndFrame();
    };
    const std::vector<TRecordStep> steps = {
        {"blended quads over a clear", blendedFrame},
        {"the same frame again", blendedFrame},
        {"no clear: the quads blend over the last frame", [&](TDevice& d, IDirect3DTexture9* t) {
             ASSERT_EQ(d->BeginScene(), D3D_OK);
             BlendOn(d, true);
             d.SetTextureModulate(t);
             quad(d, 3, 3, 0x80FFFFFFu);
             d.EndFrame();
         }},
        {"a texture written between two draws that sample it", [&](TDevice& d, IDirect3DTexture9* t) {
             d.BeginFrame(kRecordClear);
             BlendOn(d, false);
             d.SetTextureModulate(t);
             quad(d, 3, 3, 0xFFFFFFFFu);
             FillTexture(t, 0xFF0000FFu);
             quad(d, 20, 30, 0xFFFFFFFFu);
             d.EndFrame();
         }},
        {"the back buffer read in the middle of a frame", [&](TDevice& d, IDirect3DTexture9* t) {
             d.BeginFrame(0xFF000000u);
             d.SetTextureModulate(nullptr);
             quad(d, 5, 5, 0xFFFF00FFu);
             EXPECT_EQ(d.Pixel(8, 8), 0xFFFF00FFu);
             quad(d, 7, 7, 0xFF00FFFFu);
             d.SetTextureModulate(t);
             d.EndFrame();
         }},
        {"clears by rectangle and a depth-tested quad", [&](TDevice& d, IDirect3DTexture9*) {
             d.BeginFrame(kRecordClear);
             const D3DRECT rects[] = {{0, 0, 32, 20}, {40, 30, 64, 48}};
             ASSERT_EQ(d->Clear(2, rects, D3DCLEAR_TARGET, 0xFF808080u, 1.0f, 0), D3D_OK);
             d.SetTextureModulate(nullptr);
             d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
             d.DrawPre(D3DPT_TRIANGLEFAN, PreQuad(10, 10, 40, 40, 0xFFFF0000u, 0.3f), 2);
             d.DrawPre(D3DPT_TRIANGLEFAN, PreQuad(20, 20, 50, 45, 0xFF00FF00u, 0.6f), 2);
             d.EndFrame();
         }},
        {"a render-target texture drawn then shown", [&](TDevice& d, IDirect3DTexture9*) {
             TTargetTexture target(d, 16, 16);
             ASSERT_TRUE(target.Valid());
             d.BeginFrame(kRecordClear);
             d.SetTextureModulate(nullptr);
             quad(d, 2, 30, 0xFFFFFF00u);
             ASSERT_EQ(d->SetRenderTarget(0, target.mLevel), D3D_OK);
             ASSERT_EQ(d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FFu, 1.0f, 0), D3D_OK);
             quad(d, 3, 3, 0xFFFF0000u);
             ASSERT_EQ(d->SetRenderTarget(0, target.mBackBuffer), D3D_OK);
             d.SetTextureModulate(target.mTexture);
             d.DrawPre(D3DPT_TRIANGLEFAN, PreQuad(30, 5, 46, 21, 0xFFFFFFFFu), 2);
             d.EndFrame();
         }},
        {"a texture let go before Present", [&](TDevice& d, IDirect3DTexture9*) {
             IDirect3DTexture9* passing = d.MakeTexture(4, 4, CheckerOf(4, 0xFF00FF00u, 0xFFFF0000u));
             ASSERT_NE(passing, nullptr);
             d.BeginFrame(kRecordClear);
             d.SetTextureModulate(passing);
             quad(d, 12, 12, 0xFFFFFFFFu);
             d.SetTextureModulate(nullptr);
             passing->Release();
             d.EndFrame();
         }},
        {"the blended frame before its texture is rewritten", blendedFrame},
        {"the texture rewritten with the same opacity", [&](TDevice& d, IDirect3DTexture9* t) {
             FillTexture(t, 0xFF00FF00u); // opaque, as the last step's texels
             blendedFrame(d, t);
         }},
        {"a scissored quad", [&](TDevice& d, IDirect3DTexture9*) { scissoredFrame(d, RECT{0, 0, 20, 48}); }},
        {"the scissor alone moves", [&](TDevice& d, IDirect3DTexture9*) { scissoredFrame(d, RECT{30, 0, 50, 48}); }},
    };
    // The whole-frame check finds nothing in frames the record draws right.
    TWholeFrameFaults faults;
    std::vector<std::vector<uint32_t>> atOnce;
    for (bool recorded : {false, true}) {
        TDevice device{kRecordWidth, kRecordHeight};
        ASSERT_TRUE(device.Valid());
        WispD3D9RedrawChangedRowsOnly(device.Get(), recorded);
        WispD3D9CheckWholeFrame(device.Get(), recorded);
        IDirect3DTexture9* texture = device.MakeTexture(8, 8, CheckerOf(8, 0xFFFF0000u, 0x80FFFFFFu));
        ASSERT_NE(texture, nullptr);
        for (size_t i = 0; i < steps.size(); ++i) {
            SCOPED_TRACE(steps[i].name);
            steps[i].run(device, texture);
            ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
            if (!recorded)
                atOnce.push_back(device.ReadTarget());
            else
                EXPECT_EQ(device.ReadTarget(), atOnce[i]);
        }
        texture->Release();
    }
    EXPECT_EQ(faults.mMessages, std::vector<std::string>{});
}

// A texture written through a pointer kept from its lock keeps its stamp: the bands that sample it
// look unchanged and keep the old texels, which the whole-frame check finds.
TEST_F(FrameRecordTest, TheWholeFrameCheckFindsBandsKeptWrongly)
{
    TWholeFrameFaults faults;
    WispD3D9CheckWholeFrame(mDevice.Get(), true);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(mTexture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    auto* kept = static_cast<uint32_t*>(locked.pBits);
    mTexture->UnlockRect(0);
    DrawFrame(20);
    Present();
    DrawFrame(21);
    EXPECT_EQ(Present(), 16u);
    EXPECT_EQ(faults.mMessages, std::vector<std::string>{});

    std::fill(kept, kept + 8 * (locked.Pitch / 4), 0xFF0000FFu);
    DrawFrame(21);
    EXPECT_EQ(Present(), 0u);
    ASSERT_EQ(faults.mMessages.size(), 1u);
    EXPECT_NE(faults.mMessages[0].find("frame 3, band 0 (rows 0-15, kept): pixel (4, 2)"), std::string::npos)
        << faults.mMessages[0];
}

// Each input of a recorded draw, changed alone between frames of still geometry: a frame drawn
// with the input at its first value (twice, so that the second keeps its bands), then one with
// the second. The recorded frame must hold the pixels of the same frames drawn at once; a band
// whose hash left the input out keeps the old pixels.
struct TInputScene {
    TDevice& d;
    IDirect3DTexture9* texture;   // 8 x 8 checker, opaque red and half-transparent white
    TTargetTexture& target;       // 16 x 16, cleared red before the first frame
    D3DLOCKED_RECT held{};        // a lock of texture kept open across frames
};

struct TInputCase {
    const char* name;
    // Draws the changing part of the frame, in the middle band, with the input at value 0 or 1.
    std::function<void(TInputScene&, int)> draw;
    // The frame with value 0 begins with a clear of colour and depth (else of colour alone).
    std::function<bool(int)> clearsDepth = [](int) { return true; };
    // The second frame with value 0 is kept whole: nothing it draws needs drawing again.
    bool keeps = true;
};

void PrintTo(const TInputCase& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<TPreVertex> UvQuad(float x0, float y0, float x1, float y1, D3DCOLOR colour, float u0, float v0,
                               float u1, float v1, float z = 0.5f)
{
    return {{x0, y0, z, 1.0f, colour, u0, v0},
            {x1, y0, z, 1.0f, colour, u1, v0},
            {x1, y1, z, 1.0f, colour, u1, v1},
            {x0, y1, z, 1.0f, colour, u0, v1}};
}

// The middle band's quad, drawn with the states as they are.
void BandQuad(TDevice& d, D3DCOLOR colour = 0xFFFFFFFFu, float z = 0.5f)
{
    d.DrawPre(D3DPT_TRIANGLEFAN, PreQuad(8, 18, 40, 29, colour, z), 2);
}

// A move by x, y (row vectors, as the device multiplies them).
D3DMATRIX Moved(float x, float y)
{
    D3DMATRIX m{};
    m.m[0][0] = m.m[1][1] = m.m[2][2] = m.m[3][3] = 1.0f;
    m.m[3][0] = x;
    m.m[3][1] = y;
    return m;
}

// Puts transformed vertices at their own pixel of the target, z as given.
D3DMATRIX PixelProjection()
{
    D3DMATRIX m = Moved(0, 0);
    m.m[0][0] = 2.0f / kRecordWidth;
    m.m[1][1] = -2.0f / kRecordHeight;
    m.m[3][0] = -1.0f;
    m.m[3][1] = 1.0f;
    return m;
}

void SetTransforms(TDevice& d, const D3DMATRIX& world, const D3DMATRIX& view, const D3DMATRIX& projection)
{
    d->SetTransform(D3DTS_WORLD, &world);
    d->SetTransform(D3DTS_VIEW, &view);
    d->SetTransform(D3DTS_PROJECTION, &projection);
}

void SetViewport(TDevice& d, DWORD x, DWORD width, float minZ = 0.0f, float maxZ = 1.0f)
{
    const D3DVIEWPORT9 viewport{x, 0, width, kRecordHeight, minZ, maxZ};
    d->SetViewport(&viewport);
}

// The middle band's quad as transformed vertices, in pixels under the base transforms.
void TransformedBandQuad(TDevice& d)
{
    const TColourVertex quad[] = {{8, 18, 0.5f, 0xFFFFFFFFu, 0, 0},
                                  {40, 18, 0.5f, 0xFFFFFFFFu, 1, 0},
                                  {40, 29, 0.5f, 0xFFFFFFFFu, 1, 1},
                                  {8, 29, 0.5f, 0xFFFFFFFFu, 0, 1}};
    ASSERT_EQ(d->SetFVF(kFvfColour), D3D_OK);
    ASSERT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(TColourVertex)), D3D_OK);
}

// Depth 0.5 under the middle band's quad, written at once rather than drawn.
void DepthUnderBand(TDevice& d)
{
    const D3DRECT rect{8, 16, 40, 32};
    ASSERT_EQ(d->Clear(1, &rect, D3DCLEAR_ZBUFFER, 0, 0.5f, 0), D3D_OK);
}

void DepthTest(TDevice& d, DWORD func, bool write)
{
    d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    d->SetRenderState(D3DRS_ZWRITEENABLE, write ? TRUE : FALSE);
    d->SetRenderState(D3DRS_ZFUNC, func);
}

// The states that the cases change, as every frame begins with them, so that the still quads of
// the other bands draw alike in every frame.
void BaseStates(TDevice& d)
{
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    d->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS);
    d->SetRenderState(D3DRS_ALPHAREF, 0);
    d->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, FALSE);
    d->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
    d->SetRenderState(D3DRS_COLORWRITEENABLE, 0xFu);
    d->SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);
    BlendOn(d, false);
    d.SetTextureModulate(nullptr);
    for (D3DSAMPLERSTATETYPE filter : {D3DSAMP_MAGFILTER, D3DSAMP_MINFILTER})
        d->SetSamplerState(0, filter, D3DTEXF_POINT);
    for (D3DSAMPLERSTATETYPE address : {D3DSAMP_ADDRESSU, D3DSAMP_ADDRESSV})
        d->SetSamplerState(0, address, D3DTADDRESS_WRAP);
    SetTransforms(d, Moved(0, 0), Moved(0, 0), PixelProjection());
    SetViewport(d, 0, kRecordWidth);
}

std::vector<TInputCase> InputCases()
{
    const auto textured = [](TInputScene& s) {
        BlendOn(s.d, true);
        s.d.SetTextureModulate(s.texture);
    };
    const auto sampler = [](TInputScene& s, D3DSAMPLERSTATETYPE state, DWORD value) {
        s.d->SetSamplerState(0, state, value);
    };
    return {
        {"TextureTexels",
         [=](TInputScene& s, int v) {
             // Texels of the same opacity: only the stamp tells them apart.
             if (v)
                 FillTexture(s.texture, 0x800000FFu);
             textured(s);
             BandQuad(s.d);
         }},
        {"TextureWrittenUnderALockHeldAcrossFrames",
         [=](TInputScene& s, int v) {
             if (!v && !s.held.pBits) {
                 ASSERT_EQ(s.texture->LockRect(0, &s.held, nullptr, 0), D3D_OK);
             }
             if (v) {
                 std::fill_n(static_cast<uint32_t*>(s.held.pBits), 8 * (s.held.Pitch / 4), 0x8000FF00u);
                 s.texture->UnlockRect(0);
                 s.held = {};
             }
             textured(s);
             BandQuad(s.d);
         }},
        {"RenderTargetTextureDrawnAgain",
         [=](TInputScene& s, int v) {
             if (v) {
                 ASSERT_EQ(s.d->SetRenderTarget(0, s.target.mLevel), D3D_OK);
                 ASSERT_EQ(s.d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00u, 1.0f, 0), D3D_OK);
                 ASSERT_EQ(s.d->SetRenderTarget(0, s.target.mBackBuffer), D3D_OK);
             }
             s.d.SetTextureModulate(s.target.mTexture);
             BandQuad(s.d);
         }},
        {"VertexPositions",
         [=](TInputScene& s, int v) {
             textured(s);
             s.d.DrawPre(D3DPT_TRIANGLEFAN, PreQuad(8.0f + 3 * v, 18, 40.0f + 3 * v, 29, 0xFFFFFFFFu), 2);
         }},
        {"VertexColours",
         [=](TInputScene& s, int v) {
             textured(s);
             BandQuad(s.d, v ? 0xFF40FF80u : 0xFFFF8040u);
         }},
        {"TextureCoordinates",
         [=](TInputScene& s, int v) {
             textured(s);
             s.d.DrawPre(D3DPT_TRIANGLEFAN, UvQuad(8, 18, 40, 29, 0xFFFFFFFFu, 0.125f * v, 0, 1.0f + 0.125f * v, 1), 2);
         }},
        {"ScissorRectangle",
         [=](TInputScene& s, int v) {
             textured(s);
             const RECT scissor{0, 0, v ? 30 : 24, kRecordHeight};
             s.d->SetScissorRect(&scissor);
             s.d->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
             BandQuad(s.d);
         }},
        {"ViewportRectangle",
         [=](TInputScene& s, int v) {
             textured(s);
             SetViewport(s.d, v ? 12 : 0, 30);
             BandQuad(s.d);
         }},
        {"ViewportDepthRangeOfAClippedDraw",
         [=](TInputScene& s, int v) {
             // Every corner of the triangle lies before the near plane or past the far one: the
             // corners that clipping makes take their depth from the viewport's range at drawing.
             DepthUnderBand(s.d);
             DepthTest(s.d, D3DCMP_LESS, false);
             s.d.SetTextureModulate(nullptr);
             SetViewport(s.d, 0, kRecordWidth, v ? 0.5f : 0.0f, 1.0f);
             const TColourVertex triangle[] = {{8, 18, -0.5f, 0xFFFFFFFFu, 0, 0},
                                               {40, 23, 3.0f, 0xFFFFFFFFu, 0, 0},
                                               {8, 29, -0.5f, 0xFFFFFFFFu, 0, 0}};
             ASSERT_EQ(s.d->SetFVF(kFvfColour), D3D_OK);
             ASSERT_EQ(s.d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(TColourVertex)), D3D_OK);
         }},
        {"AlphaBlending",
         [=](TInputScene& s, int v) {
             textured(s);
             BlendOn(s.d, v == 0);
             BandQuad(s.d);
         }},
        {"BlendFactors",
         [=](TInputScene& s, int v) {
             textured(s);
             s.d->SetRenderState(D3DRS_SRCBLEND, v ? D3DBLEND_ONE : D3DBLEND_SRCALPHA);
             BandQuad(s.d);
         }},
        {"BlendOperation",
         [=](TInputScene& s, int v) {
             textured(s);
             s.d->SetRenderState(D3DRS_BLENDOP, v ? D3DBLENDOP_REVSUBTRACT : D3DBLENDOP_ADD);
             BandQuad(s.d);
         }},
        {"SeparateAlphaBlend",
         [=](TInputScene& s, int v) {
             textured(s);
             s.d->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, TRUE);
             s.d->SetRenderState(D3DRS_SRCBLENDALPHA, v ? D3DBLEND_ZERO : D3DBLEND_ONE);
             s.d->SetRenderState(D3DRS_DESTBLENDALPHA, D3DBLEND_ZERO);
             BandQuad(s.d);
         }},
        {"MagnificationFilter",
         [=](TInputScene& s, int v) {
             textured(s);
             sampler(s, D3DSAMP_MAGFILTER, v ? D3DTEXF_LINEAR : D3DTEXF_POINT);
             BandQuad(s.d);
         }},
        {"MinificationFilter",
         [=](TInputScene& s, int v) {
             textured(s);
             sampler(s, D3DSAMP_MINFILTER, v ? D3DTEXF_LINEAR : D3DTEXF_POINT);
             s.d.DrawPre(D3DPT_TRIANGLEFAN, PreQuad(8, 18, 13, 23, 0xFFFFFFFFu), 2);
         }},
        {"AddressModeU",
         [=](TInputScene& s, int v) {
             textured(s);
             sampler(s, D3DSAMP_ADDRESSU, v ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP);
             s.d.DrawPre(D3DPT_TRIANGLEFAN, UvQuad(8, 18, 40, 29, 0xFFFFFFFFu, 0, 0, 2.5f, 1), 2);
         }},
        {"AddressModeV",
         [=](TInputScene& s, int v) {
             textured(s);
             sampler(s, D3DSAMP_ADDRESSV, v ? D3DTADDRESS_MIRROR : D3DTADDRESS_WRAP);
             s.d.DrawPre(D3DPT_TRIANGLEFAN, UvQuad(8, 18, 40, 29, 0xFFFFFFFFu, 0, 0, 1, 1.5f), 2);
         }},
        {"ColourOperation",
         [=](TInputScene& s, int v) {
             textured(s);
             s.d->SetTextureStageState(0, D3DTSS_COLOROP, v ? D3DTOP_SELECTARG1 : D3DTOP_MODULATE);
             BandQuad(s.d, 0xFF80C040u);
         }},
        {"AlphaOperation",
         [=](TInputScene& s, int v) {
             textured(s);
             s.d->SetTextureStageState(0, D3DTSS_ALPHAOP, v ? D3DTOP_SELECTARG2 : D3DTOP_MODULATE);
             BandQuad(s.d, 0x60FFFFFFu);
         }},
        {"WorldTransform",
         [=](TInputScene& s, int v) {
             s.d.SetTextureModulate(nullptr);
             SetTransforms(s.d, Moved(3.0f * v, 0), Moved(0, 0), PixelProjection());
             TransformedBandQuad(s.d);
         }},
        {"ViewTransform",
         [=](TInputScene& s, int v) {
             s.d.SetTextureModulate(nullptr);
             SetTransforms(s.d, Moved(0, 0), Moved(3.0f * v, 0), PixelProjection());
             TransformedBandQuad(s.d);
         }},
        {"ProjectionTransform",
         [=](TInputScene& s, int v) {
             s.d.SetTextureModulate(nullptr);
             D3DMATRIX projection = PixelProjection();
             projection.m[0][0] *= v ? 1.25f : 1.0f;
             SetTransforms(s.d, Moved(0, 0), Moved(0, 0), projection);
             TransformedBandQuad(s.d);
         }},
        {"VertexDepth",
         [=](TInputScene& s, int v) {
             DepthUnderBand(s.d);
             DepthTest(s.d, D3DCMP_LESS, false);
             textured(s);
             BandQuad(s.d, 0xFFFFFFFFu, v ? 0.7f : 0.3f);
         }},
        {"DepthTest",
         [=](TInputScene& s, int v) {
             DepthUnderBand(s.d);
             DepthTest(s.d, D3DCMP_LESS, false);
             s.d->SetRenderState(D3DRS_ZENABLE, v ? D3DZB_FALSE : D3DZB_TRUE);
             textured(s);
             BandQuad(s.d, 0xFFFFFFFFu, 0.7f);
         }},
        {"DepthFunction",
         [=](TInputScene& s, int v) {
             DepthUnderBand(s.d);
             DepthTest(s.d, v ? D3DCMP_GREATER : D3DCMP_LESS, false);
             textured(s);
             BandQuad(s.d, 0xFFFFFFFFu, 0.3f);
         }},
        {"DepthLeftByTheLastFrame",
         [=](TInputScene& s, int v) {
             // The depth buffer is cleared only with value 0; then depth is set under the quad after
             // it is drawn, which the next frame with value 1 meets.
             DepthTest(s.d, D3DCMP_LESS, false);
             textured(s);
             BandQuad(s.d, 0xFFFFFFFFu, 0.7f);
             if (!v)
                 DepthUnderBand(s.d);
         },
         [](int v) { return v == 0; }, false},
        {"DepthWrittenInAKeptBand",
         [=](TInputScene& s, int) {
             // The quad writes its depth; the frame with value 1 clears no depth, so the quad
             // meets the depth it wrote the frame before and fails, also where that frame kept
             // its band.
             DepthTest(s.d, D3DCMP_LESS, true);
             textured(s);
             BandQuad(s.d, 0xFFFFFFFFu, 0.5f);
         },
         [](int v) { return v == 0; }},
        {"DepthOfAKeptBandBeforeItsTextureChanges",
         [=](TInputScene& s, int v) {
             // An unseen quad writes depth where its texels pass the alpha test; the frame with
             // value 1 clears no depth and first writes texels that none pass, so the quad in
             // front meets the depth of the old texels.
             if (v)
                 FillTexture(s.texture, 0x8000FF00u);
             DepthTest(s.d, D3DCMP_LESS, false);
             BandQuad(s.d, 0xFFFF00FFu, 0.7f);
             DepthTest(s.d, D3DCMP_LESS, true);
             textured(s);
             s.d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
             s.d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
             s.d->SetRenderState(D3DRS_ALPHAREF, 0x90);
             s.d->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
             BandQuad(s.d, 0xFFFFFFFFu, 0.5f);
         },
         [](int v) { return v == 0; }},
        {"DepthClearedAfterFramesWithout",
         [=](TInputScene& s, int) {
             // The quad meets the depth that an unseen quad wrote in the frame before, unless
             // the frame begins with a clear of depth (value 1).
             DepthTest(s.d, D3DCMP_LESS, false);
             textured(s);
             BandQuad(s.d, 0xFFFFFFFFu, 0.7f);
             s.d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
             s.d->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
             BandQuad(s.d, 0xFFFFFFFFu, 0.5f);
         },
         [](int v) { return v == 1; }, false},
        {"AlphaTest",
         [=](TInputScene& s, int v) {
             textured(s);
             s.d->SetRenderState(D3DRS_ALPHATESTENABLE, v ? TRUE : FALSE);
             s.d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
             s.d->SetRenderState(D3DRS_ALPHAREF, 0xC0);
             BandQuad(s.d);
         }},
        {"AlphaTestReference",
         [=](TInputScene& s, int v) {
             textured(s);
             s.d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
             s.d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
             s.d->SetRenderState(D3DRS_ALPHAREF, v ? 0xC0 : 0x40);
             BandQuad(s.d);
         }},
        {"AlphaTestFunction",
         [=](TInputScene& s, int v) {
             textured(s);
             s.d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
             s.d->SetRenderState(D3DRS_ALPHAFUNC, v ? D3DCMP_LESS : D3DCMP_GREATEREQUAL);
             s.d->SetRenderState(D3DRS_ALPHAREF, 0x90);
             BandQuad(s.d);
         }},
        {"ColourWriteMask",
         [=](TInputScene& s, int v) {
             textured(s);
             s.d->SetRenderState(D3DRS_COLORWRITEENABLE,
                                 v ? D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_ALPHA : 0xFu);
             BandQuad(s.d);
         }},
        {"CullMode",
         [=](TInputScene& s, int v) {
             textured(s);
             s.d->SetRenderState(D3DRS_CULLMODE, v ? D3DCULL_CW : D3DCULL_NONE);
             BandQuad(s.d);
         }},
        {"ScissorRectangleOfARun",
         [=](TInputScene& s, int v) {
             s.d.SetTextureModulate(nullptr);
             const TColourVertex quad[] = {{8, 18, 0.5f, 0xFFFF8000u, 0, 0}, {40, 18, 0.5f, 0xFFFF8000u, 1, 0},
                                           {40, 29, 0.5f, 0xFFFF8000u, 1, 1}, {8, 18, 0.5f, 0xFFFF8000u, 0, 0},
                                           {40, 29, 0.5f, 0xFFFF8000u, 1, 1}, {8, 29, 0.5f, 0xFFFF8000u, 0, 1}};
             WispD3D9DrawRun run{};
             run.primitiveCount = 2;
             run.world = Moved(0, 0);
             run.view = Moved(0, 0);
             run.projection = PixelProjection();
             run.viewport = D3DVIEWPORT9{0, 0, kRecordWidth, kRecordHeight, 0.0f, 1.0f};
             run.scissor = RECT{0, 0, v ? 30 : 24, kRecordHeight};
             s.d->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
             ASSERT_EQ(s.d->SetFVF(kFvfColour), D3D_OK);
             ASSERT_EQ(s.d->WispDrawRunsUP(quad, 6, sizeof(TColourVertex), &run, 1), D3D_OK);
         }},
    };
}

class FrameRecordInputTest : public ::testing::TestWithParam<TInputCase> {};

TEST_P(FrameRecordInputTest, AnInputChangedAloneRedrawsItsBand)
{
    const TInputCase& input = GetParam();
    std::vector<std::vector<uint32_t>> atOnce;
    for (bool recorded : {false, true}) {
        SCOPED_TRACE(recorded ? "recorded" : "drawn at once");
        TDevice device{kRecordWidth, kRecordHeight};
        ASSERT_TRUE(device.Valid());
        WispD3D9RedrawChangedRowsOnly(device.Get(), recorded);
        IDirect3DTexture9* texture = device.MakeTexture(8, 8, CheckerOf(8, 0xFFFF0000u, 0x80FFFFFFu));
        ASSERT_NE(texture, nullptr);
        TTargetTexture target(device, 16, 16);
        ASSERT_TRUE(target.Valid());
        ASSERT_EQ(device->SetRenderTarget(0, target.mLevel), D3D_OK);
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000u, 1.0f, 0), D3D_OK);
        ASSERT_EQ(device->SetRenderTarget(0, target.mBackBuffer), D3D_OK);
        TInputScene scene{device, texture, target};
        const int values[] = {0, 0, 1};
        for (size_t frame = 0; frame < std::size(values); ++frame) {
            const int v = values[frame];
            SCOPED_TRACE(testing::Message() << "frame " << frame << ", value " << v);
            const DWORD clear = input.clearsDepth(v) ? D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER : D3DCLEAR_TARGET;
            BaseStates(device);
            ASSERT_EQ(device->Clear(0, nullptr, clear, kRecordClear, 1.0f, 0), D3D_OK);
            ASSERT_EQ(device->BeginScene(), D3D_OK);
            // Still quads in the bands above and below.
            device.DrawPre(D3DPT_TRIANGLEFAN, PreQuad(4, 2, 12, 10, 0xFFFFFF00u), 2);
            device.DrawPre(D3DPT_TRIANGLEFAN, PreQuad(40, 36, 48, 44, 0xFF00FFFFu), 2);
            input.draw(scene, v);
            if (HasFatalFailure())
                return;
            device.EndFrame();
            ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
            if (recorded && frame == 1 && input.keeps) {
                EXPECT_EQ(WispD3D9RowsDrawnAtLastPresent(device.Get()), 0u);
            }
            if (!recorded)
                atOnce.push_back(device.ReadTarget());
            else
                EXPECT_EQ(device.ReadTarget(), atOnce[frame]);
        }
        // The input shows in the picture.
        EXPECT_NE(atOnce[2], atOnce[1]);
        if (scene.held.pBits)
            texture->UnlockRect(0);
        texture->Release();
    }
}

INSTANTIATE_TEST_SUITE_P(EachInput, FrameRecordInputTest, ::testing::ValuesIn(InputCases()),
                         [](const ::testing::TestParamInfo<TInputCase>& info) { return std::string(info.param.name); });

} // namespace

namespace {

// The loader writes textures on its own thread while the main thread records a frame that samples
// them: the write meets the recorded draws already made, in the pixels and under the sanitizer.
TEST(FrameRecordThreadTest, ATextureWrittenOnAnotherThreadLeavesEarlierDrawsTheirTexels)
{
    TDevice device{kRecordWidth, kRecordHeight};
    ASSERT_TRUE(device.Valid());
    IDirect3DTexture9* texture = device.MakeTexture(4, 4, std::vector<uint32_t>(16, 0xFFFF0000u));
    ASSERT_NE(texture, nullptr);
    device.BeginFrame(0xFF000000u);
    device.SetTextureModulate(texture);
    device.DrawPre(D3DPT_TRIANGLEFAN, PreQuad(0, 0, 16, 16, 0xFFFFFFFFu), 2);
    std::thread([texture] { FillTexture(texture, 0xFF00FF00u); }).join();
    device.DrawPre(D3DPT_TRIANGLEFAN, PreQuad(32, 32, 48, 48, 0xFFFFFFFFu), 2);
    device.EndFrame();
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(device.Pixel(8, 8), 0xFFFF0000u);
    EXPECT_EQ(device.Pixel(40, 40), 0xFF00FF00u);
    texture->Release();
}

} // namespace
