// Batched draws: runs of triangles, each with its own transforms, viewport and scissor, give the
// pixels of one draw per run under those states, on one thread and on several.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/d3d9/d3d9_testhooks.h"
#include "tests/support/rastersupport.h"

using namespace WispTest;

namespace {

constexpr UINT kTextureWidth = 16, kTextureHeight = 12;

// A window as the engine draws one: 2D quads in its own coordinates, moved by its screen offset
// through the projection, inside a viewport, cut by a scissor rectangle. Fractions of the target.
struct TWindowRun {
    float viewport[4]; // left, top, right, bottom
    float offsetX, offsetY;
    float scissor[4];
    std::vector<std::array<float, 4>> quads; // in the viewport's pixels, as fractions of the target
};

struct TRunsCase {
    const char* name;
    std::vector<TWindowRun> windows;
    bool scissorTest = true;
    // Each quad is the texture at its own size from the pixel corner nearest its start, clamped,
    // as an image window draws its picture: every row lands on texel centres.
    bool texelExact = false;
};

std::vector<TRunsCase> RunsCases()
{
    const float whole[4] = {0, 0, 1, 1};
    auto window = [&](const float* viewport, float ox, float oy, const float* scissor,
                      std::vector<std::array<float, 4>> quads) {
        TWindowRun w{};
        std::memcpy(w.viewport, viewport, sizeof w.viewport);
        std::memcpy(w.scissor, scissor, sizeof w.scissor);
        w.offsetX = ox;
        w.offsetY = oy;
        w.quads = std::move(quads);
        return w;
    };
    const float left[4] = {0.05f, 0.1f, 0.45f, 0.7f}, right[4] = {0.4f, 0.3f, 0.95f, 0.9f};
    const float thin[4] = {0.2f, 0.5f, 0.8f, 0.53f}, empty[4] = {0.6f, 0.6f, 0.6f, 0.9f};
    const float inner[4] = {0.25f, 0.2f, 0.75f, 0.8f};
    const float bigLeft[4] = {0.0f, 0.02f, 0.9f, 0.9f}, bigRight[4] = {0.1f, 0.05f, 1.0f, 0.97f};
    return {
        {"Offsets",
         {window(whole, 0.0f, 0.0f, whole, {{0.1f, 0.1f, 0.3f, 0.4f}}),
          window(whole, 0.25f, 0.1f, whole, {{0.1f, 0.1f, 0.3f, 0.4f}, {0.0f, 0.5f, 0.2f, 0.6f}}),
          window(whole, 0.5f, 0.33f, whole, {{0.1f, 0.1f, 0.4f, 0.5f}})}},
        {"ScissorsCrossTheQuads",
         {window(whole, 0.0f, 0.0f, left, {{-0.1f, 0.0f, 0.6f, 0.8f}}),
          window(whole, 0.3f, 0.2f, right, {{-0.2f, -0.1f, 0.5f, 0.6f}}),
          window(whole, 0.1f, 0.45f, thin, {{0.0f, 0.0f, 0.9f, 0.2f}}),
          window(whole, 0.5f, 0.5f, empty, {{0.0f, 0.0f, 0.3f, 0.3f}})}},
        {"Viewports",
         {window(left, 0.0f, 0.0f, whole, {{0.0f, 0.0f, 0.3f, 0.3f}, {0.2f, 0.4f, 0.5f, 0.9f}}),
          window(right, 0.1f, 0.0f, inner, {{0.0f, 0.0f, 0.4f, 0.5f}}),
          window(inner, 0.0f, 0.2f, left, {{0.1f, 0.1f, 0.6f, 0.3f}})}},
        {"LargeAndSmallWindows",
         {window(whole, 0.0f, 0.0f, bigLeft, {{-0.1f, 0.0f, 1.0f, 1.0f}}),
          window(whole, 0.05f, 0.1f, bigRight, {{-0.1f, -0.1f, 0.9f, 0.8f}}),
          window(whole, 0.05f, 0.1f, inner, {{-0.1f, -0.1f, 0.9f, 0.8f}}),
          window(whole, 0.3f, 0.3f, whole, {{0.0f, 0.0f, 0.1f, 0.1f}}),
          window(whole, 0.5f, 0.5f, thin, {{0.0f, 0.0f, 0.2f, 0.2f}}),
          window(right, 0.0f, 0.0f, whole, {{0.0f, 0.0f, 0.6f, 0.7f}, {0.1f, 0.1f, 0.2f, 0.2f}})}},
        {"ScissorTestOff",
         {window(whole, 0.0f, 0.0f, thin, {{0.1f, 0.1f, 0.5f, 0.5f}}),
          window(whole, 0.4f, 0.4f, empty, {{0.0f, 0.0f, 0.4f, 0.4f}})},
         false},
        {"TexelExactWindowsCrossedByScissors",
         {window(whole, 0.0f, 0.0f, left, {{0.02f, 0.05f, 0, 0}, {0.3f, 0.6f, 0, 0}}),
          window(whole, 0.3f, 0.2f, right, {{-0.05f, -0.1f, 0, 0}, {0.3f, 0.3f, 0, 0}}),
          window(whole, 0.1f, 0.45f, thin, {{0.2f, 0.0f, 0, 0}}),
          window(inner, 0.0f, 0.0f, whole, {{0.0f, 0.1f, 0, 0}, {0.5f, 0.6f, 0, 0}})},
         true, true},
    };
}

D3DMATRIX Identity()
{
    D3DMATRIX m{};
    for (int i = 0; i < 4; ++i)
        m.m[i][i] = 1.0f;
    return m;
}

struct TScene {
    std::vector<TColourVertex> vertices;
    std::vector<WispD3D9DrawRun> runs;
};

// The engine's 2D projection of a viewport (pixel centres on texel centres), moved by an offset
// in pixels, as row-vector matrices.
TScene MakeScene(const TRunsCase& c, UINT width, UINT height)
{
    TScene scene;
    const auto w = static_cast<float>(width), h = static_cast<float>(height);
    uint32_t colour = 0xC0FF8040u;
    for (const TWindowRun& window : c.windows) {
        WispD3D9DrawRun run{};
        run.firstVertex = static_cast<UINT>(scene.vertices.size());
        const auto vx = static_cast<DWORD>(window.viewport[0] * w), vy = static_cast<DWORD>(window.viewport[1] * h);
        const auto vw = static_cast<DWORD>(window.viewport[2] * w) - vx;
        const auto vh = static_cast<DWORD>(window.viewport[3] * h) - vy;
        run.viewport = D3DVIEWPORT9{vx, vy, vw, vh, 0.0f, 1.0f};
        run.scissor = RECT{static_cast<LONG>(window.scissor[0] * w), static_cast<LONG>(window.scissor[1] * h),
                           static_cast<LONG>(window.scissor[2] * w), static_cast<LONG>(window.scissor[3] * h)};
        run.world = Identity();
        run.view = Identity();
        run.projection = Identity();
        const float pw = static_cast<float>(vw), ph = static_cast<float>(vh);
        run.projection.m[0][0] = 2.0f / pw;
        run.projection.m[1][1] = -2.0f / ph;
        run.projection.m[3][0] = -1.0f - 1.0f / pw + 2.0f * std::floor(window.offsetX * w) / pw;
        run.projection.m[3][1] = 1.0f + 1.0f / ph - 2.0f * std::floor(window.offsetY * h) / ph;
        for (const auto& q : window.quads) {
            float x0 = q[0] * w, y0 = q[1] * h, x1 = q[2] * w, y1 = q[3] * h;
            if (c.texelExact) {
                x0 = std::floor(x0);
                y0 = std::floor(y0);
                x1 = x0 + static_cast<float>(kTextureWidth);
                y1 = y0 + static_cast<float>(kTextureHeight);
            }
            const TColourVertex a{x0, y0, 0.5f, colour, 0.0f, 0.0f}, b{x1, y0, 0.5f, colour, 1.0f, 0.0f};
            const TColourVertex d{x1, y1, 0.5f, colour, 1.0f, 1.0f}, e{x0, y1, 0.5f, colour, 0.0f, 1.0f};
            scene.vertices.insert(scene.vertices.end(), {a, b, d, a, d, e});
            run.primitiveCount += 2;
            colour = (colour * 2654435761u) | 0x40000000u;
        }
        scene.runs.push_back(run);
    }
    return scene;
}

// The background, then the case's windows blended from a filtered texture: one draw per run,
// or the runs in one batched draw under unrelated transforms, viewport and scissor; reference
// draws every pixel through the one-pixel-at-a-time path.
std::vector<uint32_t> RenderRuns(const TRunsCase& c, UINT width, UINT height, unsigned threads, bool batched,
                                 bool reference = false)
{
    TDevice device(width, height);
    WispD3D9SetDeviceDrawThreads(device.Get(), threads);
    WispD3D9UseReferencePath(device.Get(), reference);
    WispD3D9ShareDrawsOfAnyWork(device.Get(), true);
    IDirect3DTexture9* background = device.MakeTexture(64, 48, NoisePixels(64 * 48, 1, true));
    IDirect3DTexture9* texture =
        device.MakeTexture(kTextureWidth, kTextureHeight, NoisePixels(kTextureWidth * kTextureHeight, 2, false));
    device.BeginFrame(0xFF102030);
    device.SetTextureModulate(background);
    device.DrawPre(D3DPT_TRIANGLEFAN, PreQuad(-0.5f, -0.5f, width - 0.5f, height - 0.5f, 0xFFFFFFFF), 2);
    device.SetTextureModulate(texture);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetRenderState(D3DRS_SCISSORTESTENABLE, c.scissorTest ? TRUE : FALSE);
    if (c.texelExact) {
        // The engine's 2D addressing, which lets the fused fast paths take the windows.
        device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    }
    device->SetFVF(kFvfColour);
    const TScene scene = MakeScene(c, width, height);
    if (batched) {
        const D3DVIEWPORT9 corner{1, 1, 5, 5, 0.0f, 1.0f};
        const RECT tiny{1, 1, 3, 3};
        device->SetViewport(&corner);
        device->SetScissorRect(&tiny);
        EXPECT_EQ(device->WispDrawRunsUP(scene.vertices.data(), static_cast<UINT>(scene.vertices.size()),
                                         sizeof(TColourVertex), scene.runs.data(),
                                         static_cast<UINT>(scene.runs.size())),
                  D3D_OK);
        D3DVIEWPORT9 kept{};
        device->GetViewport(&kept);
        EXPECT_EQ(kept.X, 1u);
        EXPECT_EQ(kept.Width, 5u);
    } else {
        for (const WispD3D9DrawRun& run : scene.runs) {
            device->SetTransform(D3DTS_WORLD, &run.world);
            device->SetTransform(D3DTS_VIEW, &run.view);
            device->SetTransform(D3DTS_PROJECTION, &run.projection);
            device->SetViewport(&run.viewport);
            device->SetScissorRect(&run.scissor);
            device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, run.primitiveCount, scene.vertices.data() + run.firstVertex,
                                    sizeof(TColourVertex));
        }
    }
    device.EndFrame();
    device->SetTexture(0, nullptr);
    texture->Release();
    background->Release();
    return device.ReadTarget();
}

TEST(DrawRunsTest, RunsGiveThePixelsOfADrawEach)
{
    for (const TRunsCase& c : RunsCases()) {
        SCOPED_TRACE(c.name);
        ExpectSamePixels(RenderRuns(c, 96, 72, 1, true), RenderRuns(c, 96, 72, 1, false), 96);
    }
}

// The batched draw's fast paths, each run cut by its own rectangle, against one draw per run
// on the reference path.
TEST(DrawRunsTest, RunsGiveTheReferencePixels)
{
    for (const TRunsCase& c : RunsCases()) {
        SCOPED_TRACE(c.name);
        ExpectSamePixels(RenderRuns(c, 96, 72, 1, true), RenderRuns(c, 96, 72, 1, false, true), 96);
    }
}

TEST(DrawRunsTest, RunsOutsideTheVerticesAreRefused)
{
    TDevice device(16, 16);
    device.BeginFrame(0xFF000000u);
    device->SetFVF(kFvfColour);
    std::vector<TColourVertex> vertices(6);
    WispD3D9DrawRun run{};
    run.viewport = D3DVIEWPORT9{0, 0, 16, 16, 0.0f, 1.0f};
    run.primitiveCount = 2;
    EXPECT_EQ(device->WispDrawRunsUP(vertices.data(), 6, sizeof(TColourVertex), &run, 1), D3D_OK);
    run.firstVertex = 1;
    EXPECT_EQ(device->WispDrawRunsUP(vertices.data(), 6, sizeof(TColourVertex), &run, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->WispDrawRunsUP(vertices.data(), 6, sizeof(TColourVertex), nullptr, 0), D3DERR_INVALIDCALL);
    // Pre-transformed vertices have no transform for a run to carry.
    device->SetFVF(kFvfPre);
    run.firstVertex = 0;
    EXPECT_EQ(device->WispDrawRunsUP(vertices.data(), 6, sizeof(TPreVertex), &run, 1), D3DERR_INVALIDCALL);
    device.EndFrame();
}

TEST(DrawRunsThreadTest, SharedRunsGiveTheSinglePixels)
{
    for (const TRunsCase& c : RunsCases()) {
        SCOPED_TRACE(c.name);
        ExpectSamePixels(RenderRuns(c, 384, 288, 4, true), RenderRuns(c, 384, 288, 1, true), 384);
    }
}

} // namespace
