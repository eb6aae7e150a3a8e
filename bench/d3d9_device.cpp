// The software device against pixman and memset/memcpy, side by side in one run, on what a
// game draws: the clear; a 1:1 full-screen blend; a faded (diffuse alpha 0x80) and a scaled
// blend of noise and of game-like content (mostly clear or opaque, soft edges); a small opaque
// picture stretched over the screen; a layer a fraction of a pixel off; a rotated quad;
// a perspective, depth-tested mesh over 45 % of the screen (also beside pixman drawing as many
// pixels in perspective, its floor); the 1024 x 768 frame scaled to
// 1440 x 1080 letterboxed; a frame of sprites; an opaque copy. Device cases run at 1, 2 and 4
// threads (the argument).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include <pixman.h>

#include "bench/benchlimit.h"
#include "bench/processcpu.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3d9_testhooks.h"
#include "platform/d3d9/d3d9_options.h"
#include "tests/support/devicesetup.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kWideWidth = 1920, kWideHeight = 1080, kBoxWidth = 1440;
constexpr int kSprites = 400, kSpriteSize = 64;
constexpr double kScale = 0.96;              // source texels per target pixel of the scaled image
constexpr double kTurn = 0.5235987755982988; // 30 degrees
constexpr double kTurnZoom = 1.6;            // the turned image covers the whole target

struct TVertex {
    float x, y, z;
    D3DCOLOR colour;
    float u, v;
};

// Premultiplied pixels (valid for pixman too) with a spread of alpha values.
std::vector<uint32_t> MakeImage(int w, int h, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    for (uint32_t& p : pixels) {
        const uint32_t a = random() % 4 == 0 ? 255 : random() & 0xFF;
        const uint32_t r = (random() & 0xFF) * a / 255, g = (random() & 0xFF) * a / 255;
        const uint32_t b = (random() & 0xFF) * a / 255;
        p = (a << 24) | (r << 16) | (g << 8) | b;
    }
    return pixels;
}

// Game-like content: opaque discs with soft edges on a clear background, premultiplied.
std::vector<uint32_t> MakeGameImage(int w, int h, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h, 0);
    for (int disc = 0; disc < 40; ++disc) {
        const double cx = random() % w, cy = random() % h, radius = 30 + random() % 90;
        const uint32_t colour = random() & 0x00FFFFFFu;
        for (int y = std::max(0, static_cast<int>(cy - radius - 4)); y < std::min(h, static_cast<int>(cy + radius + 4));
             ++y)
            for (int x = std::max(0, static_cast<int>(cx - radius - 4));
                 x < std::min(w, static_cast<int>(cx + radius + 4)); ++x) {
                const double d = std::hypot(x - cx, y - cy);
                const double coverage = std::clamp((radius - d) / 3.0, 0.0, 1.0);
                if (coverage <= 0.0)
                    continue;
                const uint32_t a = static_cast<uint32_t>(coverage * 255 + 0.5);
                const uint32_t r = ((colour >> 16) & 0xFF) * a / 255, g = ((colour >> 8) & 0xFF) * a / 255,
                               b = (colour & 0xFF) * a / 255;
                uint32_t& p = pixels[static_cast<size_t>(y) * w + x];
                if ((p >> 24) < a)
                    p = (a << 24) | (r << 16) | (g << 8) | b;
            }
    }
    return pixels;
}

std::vector<std::pair<int, int>> SpritePositions()
{
    std::mt19937 random(5);
    std::vector<std::pair<int, int>> positions;
    for (int i = 0; i < kSprites; ++i)
        positions.emplace_back(static_cast<int>(random() % (kWidth - kSpriteSize)),
                               static_cast<int>(random() % (kHeight - kSpriteSize)));
    return positions;
}

// The engine's 2D projection for a w x h target: design pixel centres on texel centres.
D3DMATRIX Projection2D(int w, int h)
{
    D3DMATRIX projection{};
    projection._11 = 2.0f / w;
    projection._22 = -2.0f / h;
    projection._33 = 1.0f;
    projection._41 = -1.0f - 1.0f / w;
    projection._42 = 1.0f + 1.0f / h;
    projection._44 = 1.0f;
    return projection;
}

// A device set up as the engine's 2D drawing leaves it, with `threads` drawing threads.
class TDeviceScene {
public:
    TDeviceScene(int threads, int w = kWidth, int h = kHeight) : mSetup(Made(threads, w, h)), mWidth(w), mHeight(h)
    {
        mDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF404040, 1.0f, 0);
        mDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
        mDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        mDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        mDevice->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
        mDevice->SetRenderState(D3DRS_ALPHAREF, 1);
        mDevice->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
        WispTest::SetModulateStage(mDevice);
        SetSampler(D3DTADDRESS_CLAMP);
        const D3DMATRIX projection = Projection2D(w, h);
        mDevice->SetTransform(D3DTS_PROJECTION, &projection);
        mDevice->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    }

    ~TDeviceScene()
    {
        for (IDirect3DTexture9* texture : mTextures)
            texture->Release();
    }

    IDirect3DDevice9* Device() const { return mDevice; }

    IDirect3DTexture9* Texture(int w, int h, const std::vector<uint32_t>& pixels)
    {
        IDirect3DTexture9* texture = WispTest::MakeTexture(mDevice, w, h, pixels);
        if (texture)
            mTextures.push_back(texture);
        return texture;
    }

    void SetSampler(DWORD address)
    {
        mDevice->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        mDevice->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        mDevice->SetSamplerState(0, D3DSAMP_ADDRESSU, address);
        mDevice->SetSamplerState(0, D3DSAMP_ADDRESSV, address);
    }

    // Blend mode 0 (normal, alpha test on) or 5 (opaque, alpha test off).
    void SetBlendMode(int mode)
    {
        mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        mDevice->SetRenderState(D3DRS_SRCBLEND, mode == 5 ? D3DBLEND_ONE : D3DBLEND_SRCALPHA);
        mDevice->SetRenderState(D3DRS_DESTBLEND, mode == 5 ? D3DBLEND_ZERO : D3DBLEND_INVSRCALPHA);
        mDevice->SetRenderState(D3DRS_ALPHATESTENABLE, mode == 5 ? FALSE : TRUE);
    }

    static void AddQuad(std::vector<TVertex>& out, float x0, float y0, float x1, float y1, float u1, float v1,
                        D3DCOLOR colour = 0xFFFFFFFF)
    {
        const TVertex a{x0, y0, 0.1f, colour, 0, 0}, b{x1, y0, 0.1f, colour, u1, 0};
        const TVertex c{x1, y1, 0.1f, colour, u1, v1}, d{x0, y1, 0.1f, colour, 0, v1};
        out.insert(out.end(), {a, b, c, a, c, d});
    }

    void Draw(IDirect3DTexture9* texture, const std::vector<TVertex>& triangles)
    {
        mDevice->BeginScene();
        mDevice->SetTexture(0, texture);
        mDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(triangles.size() / 3), triangles.data(),
                                 sizeof(TVertex));
        mDevice->EndScene();
    }

private:
    // The benchmarks measure the drawing itself: every call is drawn at once, not recorded for Present.
    static IDirect3DDevice9* DrawingAtOnce(IDirect3DDevice9* device)
    {
        WispD3D9RedrawChangedRowsOnly(device, false);
        return device;
    }
    static WispTest::TDeviceSetup* Made(int threads, int w, int h)
    {
        WispD3D9SetDrawThreads(static_cast<unsigned>(threads));
        return new WispTest::TDeviceSetup(static_cast<UINT>(w), static_cast<UINT>(h));
    }

    std::unique_ptr<WispTest::TDeviceSetup> mSetup;
    IDirect3DDevice9* mDevice = DrawingAtOnce(mSetup->Device());
    int mWidth, mHeight;
    std::vector<IDirect3DTexture9*> mTextures;
};

pixman_image_t* PixmanImage(int w, int h, std::vector<uint32_t>& pixels)
{
    return pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, pixels.data(), w * 4);
}

void SetPixelsPerSecond(benchmark::State& state, int64_t pixelsPerIteration)
{
    state.counters["pixels"] =
        benchmark::Counter(static_cast<double>(pixelsPerIteration), benchmark::Counter::kIsIterationInvariantRate);
}

void Threads(benchmark::internal::Benchmark* b)
{
    b->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
}

// Clear.

// A clear by a rectangle over the whole target, which is written at once (a clear of the whole
// target waits for the first draw, which may cover it: see the frame below).
void BM_DeviceClear(benchmark::State& state)
{
    TDeviceScene scene(static_cast<int>(state.range(0)));
    const D3DRECT whole{0, 0, kWidth, kHeight};
    for (auto _ : state)
        scene.Device()->Clear(1, &whole, D3DCLEAR_TARGET, 0xFF203040, 1.0f, 0);
    SetPixelsPerSecond(state, int64_t(kWidth) * kHeight);
}
BENCHMARK(BM_DeviceClear)->Apply(Threads);

// A 2D frame's start: a clear of colour and depth, then an opaque full-screen background drawn
// with normal blending, as the engine draws it.
void BM_DeviceClearAndBackground(benchmark::State& state)
{
    TDeviceScene scene(static_cast<int>(state.range(0)));
    std::vector<uint32_t> pixels = MakeGameImage(kWidth, kHeight, 1);
    for (uint32_t& pixel : pixels)
        pixel |= 0xFF000000u;
    IDirect3DTexture9* image = scene.Texture(kWidth, kHeight, pixels);
    scene.SetBlendMode(0);
    std::vector<TVertex> quad;
    TDeviceScene::AddQuad(quad, 0, 0, kWidth, kHeight, 1.0f, 1.0f);
    for (auto _ : state) {
        scene.Device()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        scene.Draw(image, quad);
    }
    SetPixelsPerSecond(state, int64_t(kWidth) * kHeight);
}
BENCHMARK(BM_DeviceClearAndBackground)->Apply(Threads);

void BM_MemsetClear(benchmark::State& state)
{
    std::vector<uint32_t> target(static_cast<size_t>(kWidth) * kHeight);
    for (auto _ : state) {
        std::memset(target.data(), 0x40, target.size() * sizeof(uint32_t));
        benchmark::ClobberMemory();
    }
    SetPixelsPerSecond(state, int64_t(kWidth) * kHeight);
}
BENCHMARK(BM_MemsetClear)->Unit(benchmark::kMillisecond)->UseRealTime();

// Full-screen images: 1:1, faded and scaled, noise and game-like content.

struct TImageCase {
    bool game;
    double scale;
    D3DCOLOR diffuse;
    bool opaque = false; // every texel's alpha 255, as a full-screen background's
    float offset = 0.0f; // of the quad right and down, in pixels
};

constexpr TImageCase kOneToOne{false, 1.0, 0xFFFFFFFF};
constexpr TImageCase kScaled{false, kScale, 0xFFFFFFFF};
constexpr TImageCase kFadedScaled{false, kScale, 0x80FFFFFF};
constexpr TImageCase kGameScaled{true, kScale, 0xFFFFFFFF};
constexpr TImageCase kOpaqueBackground{true, 1.0, 0xFFFFFFFF, true};
constexpr TImageCase kOpaqueScaledBackground{true, kScale, 0xFFFFFFFF, true};
// A 160 x 120 corner of the picture stretched over the screen, as a scene's night sky.
constexpr TImageCase kStretchedBackground{true, 160.0 / kWidth, 0xFFFFFFFF, true};
// A layer at its own size a fraction of a pixel off, as a drifting cloud layer.
constexpr TImageCase kDriftingGameLayer{true, 1.0, 0xFFFFFFFF, false, 0.3f};

std::vector<uint32_t> ImageOf(const TImageCase& c)
{
    std::vector<uint32_t> pixels = c.game ? MakeGameImage(kWidth, kHeight, 1) : MakeImage(kWidth, kHeight, 1);
    if (c.opaque) {
        for (uint32_t& pixel : pixels)
            pixel |= 0xFF000000u;
    }
    return pixels;
}

void DeviceImage(benchmark::State& state, const TImageCase& c)
{
    TDeviceScene scene(static_cast<int>(state.range(0)));
    IDirect3DTexture9* image = scene.Texture(kWidth, kHeight, ImageOf(c));
    scene.SetBlendMode(0);
    std::vector<TVertex> quad;
    TDeviceScene::AddQuad(quad, c.offset, c.offset, kWidth + c.offset, kHeight + c.offset, static_cast<float>(c.scale),
                          static_cast<float>(c.scale), c.diffuse);
    for (auto _ : state)
        scene.Draw(image, quad);
    SetPixelsPerSecond(state, int64_t(kWidth) * kHeight);
}

void PixmanImageOver(benchmark::State& state, const TImageCase& c)
{
    std::vector<uint32_t> source = ImageOf(c);
    std::vector<uint32_t> target(static_cast<size_t>(kWidth) * kHeight, 0xFF404040);
    // An opaque source is given to pixman as such, so that it can take its own copying paths.
    pixman_image_t* src = c.opaque ? pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, source.data(), kWidth * 4)
                                   : PixmanImage(kWidth, kHeight, source);
    pixman_image_t* dst = PixmanImage(kWidth, kHeight, target);
    pixman_image_t* mask = nullptr;
    if (c.diffuse != 0xFFFFFFFF) {
        const uint16_t alpha = static_cast<uint16_t>((c.diffuse >> 24) * 257);
        const pixman_color_t fade{alpha, alpha, alpha, alpha};
        mask = pixman_image_create_solid_fill(&fade);
    }
    if (c.scale != 1.0) {
        pixman_transform_t transform;
        pixman_transform_init_scale(&transform, pixman_double_to_fixed(c.scale), pixman_double_to_fixed(c.scale));
        pixman_image_set_transform(src, &transform);
        pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
        pixman_image_set_repeat(src, PIXMAN_REPEAT_PAD);
    }
    for (auto _ : state)
        pixman_image_composite32(PIXMAN_OP_OVER, src, mask, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    SetPixelsPerSecond(state, int64_t(kWidth) * kHeight);
    if (mask)
        pixman_image_unref(mask);
    pixman_image_unref(src);
    pixman_image_unref(dst);
}

BENCHMARK_CAPTURE(DeviceImage, OneToOneBlend, kOneToOne)->Apply(Threads);
BENCHMARK_CAPTURE(PixmanImageOver, OneToOneBlend, kOneToOne)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(DeviceImage, ScaledBlend, kScaled)->Apply(Threads);
BENCHMARK_CAPTURE(PixmanImageOver, ScaledBlend, kScaled)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(DeviceImage, FadedScaledBlend, kFadedScaled)->Apply(Threads);
BENCHMARK_CAPTURE(PixmanImageOver, FadedScaledBlend, kFadedScaled)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(DeviceImage, GameScaledBlend, kGameScaled)->Apply(Threads);
BENCHMARK_CAPTURE(PixmanImageOver, GameScaledBlend, kGameScaled)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(DeviceImage, OpaqueBackgroundBlend, kOpaqueBackground)->Apply(Threads);
BENCHMARK_CAPTURE(PixmanImageOver, OpaqueBackgroundBlend, kOpaqueBackground)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(DeviceImage, OpaqueScaledBackgroundBlend, kOpaqueScaledBackground)->Apply(Threads);
BENCHMARK_CAPTURE(DeviceImage, StretchedBackground, kStretchedBackground)->Apply(Threads);
BENCHMARK_CAPTURE(DeviceImage, DriftingGameLayer, kDriftingGameLayer)->Apply(Threads);
BENCHMARK_CAPTURE(PixmanImageOver, OpaqueScaledBackgroundBlend, kOpaqueScaledBackground)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The image turned by 30 degrees about the centre of the target and enlarged so that it covers
// all of it: every target pixel takes one bilinear, blended sample.

void BM_DeviceRotatedQuad(benchmark::State& state)
{
    TDeviceScene scene(static_cast<int>(state.range(0)));
    IDirect3DTexture9* image = scene.Texture(kWidth, kHeight, MakeGameImage(kWidth, kHeight, 2));
    scene.SetBlendMode(0);
    const double c = std::cos(kTurn) * kTurnZoom, s = std::sin(kTurn) * kTurnZoom;
    const double cx = kWidth / 2.0, cy = kHeight / 2.0;
    const double corners[4][4] = {{0, 0, 0, 0}, {kWidth, 0, 1, 0}, {kWidth, kHeight, 1, 1}, {0, kHeight, 0, 1}};
    TVertex v[4];
    for (int i = 0; i < 4; ++i) {
        const double dx = corners[i][0] - cx, dy = corners[i][1] - cy;
        v[i] = {static_cast<float>(cx + dx * c - dy * s), static_cast<float>(cy + dx * s + dy * c), 0.1f, 0xFFFFFFFF,
                static_cast<float>(corners[i][2]),        static_cast<float>(corners[i][3])};
    }
    const std::vector<TVertex> quad{v[0], v[1], v[2], v[0], v[2], v[3]};
    for (auto _ : state)
        scene.Draw(image, quad);
    SetPixelsPerSecond(state, int64_t(kWidth) * kHeight);
}
BENCHMARK(BM_DeviceRotatedQuad)->Apply(Threads);

void BM_PixmanRotatedQuad(benchmark::State& state)
{
    std::vector<uint32_t> source = MakeGameImage(kWidth, kHeight, 2);
    std::vector<uint32_t> target(static_cast<size_t>(kWidth) * kHeight, 0xFF404040);
    pixman_image_t* src = PixmanImage(kWidth, kHeight, source);
    pixman_image_t* dst = PixmanImage(kWidth, kHeight, target);
    // Target to source: about the centre, turn back by 30 degrees and shrink by the zoom.
    const double c = std::cos(kTurn) / kTurnZoom, s = std::sin(kTurn) / kTurnZoom;
    const double cx = kWidth / 2.0, cy = kHeight / 2.0;
    pixman_transform_t transform;
    pixman_transform_init_identity(&transform);
    transform.matrix[0][0] = pixman_double_to_fixed(c);
    transform.matrix[0][1] = pixman_double_to_fixed(s);
    transform.matrix[0][2] = pixman_double_to_fixed(cx - c * cx - s * cy);
    transform.matrix[1][0] = pixman_double_to_fixed(-s);
    transform.matrix[1][1] = pixman_double_to_fixed(c);
    transform.matrix[1][2] = pixman_double_to_fixed(cy + s * cx - c * cy);
    pixman_image_set_transform(src, &transform);
    pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_set_repeat(src, PIXMAN_REPEAT_PAD);
    for (auto _ : state)
        pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    SetPixelsPerSecond(state, int64_t(kWidth) * kHeight);
    pixman_image_unref(src);
    pixman_image_unref(dst);
}
BENCHMARK(BM_PixmanRotatedQuad)->Unit(benchmark::kMillisecond)->UseRealTime();

// A textured slope in perspective, from just below the eye near by to well above it far away:
// a grid of 16 x 16 quads, wrapped and filtered texture, Gouraud colours, normal blending,
// depth test and write; it covers about 45 % of the target.

constexpr float kSlopeHalfWidth = 1.0f;
constexpr float kSlopeNearY = -0.75f, kSlopeNearZ = 1.5f, kSlopeFarY = 3.0f, kSlopeFarZ = 8.0f;

// The screen area of the slope: its four corners projected, the shoelace formula.
double SlopePixels(const D3DMATRIX& projection)
{
    const float corners[4][3] = {{-kSlopeHalfWidth, kSlopeNearY, kSlopeNearZ},
                                 {kSlopeHalfWidth, kSlopeNearY, kSlopeNearZ},
                                 {kSlopeHalfWidth, kSlopeFarY, kSlopeFarZ},
                                 {-kSlopeHalfWidth, kSlopeFarY, kSlopeFarZ}};
    double x[4], y[4];
    for (int i = 0; i < 4; ++i) {
        x[i] = (corners[i][0] * projection._11 / corners[i][2] + 1) * kWidth / 2;
        y[i] = (1 - corners[i][1] * projection._22 / corners[i][2]) * kHeight / 2;
    }
    double area = 0;
    for (int i = 0; i < 4; ++i)
        area += x[i] * y[(i + 1) % 4] - x[(i + 1) % 4] * y[i];
    return std::fabs(area) / 2;
}

// The slope's triangles under its states and transforms on the scene's device.
std::vector<TVertex> SetUpSlope(TDeviceScene& scene, D3DMATRIX& projection)
{
    IDirect3DDevice9* device = scene.Device();
    scene.SetBlendMode(0);
    scene.SetSampler(D3DTADDRESS_WRAP);
    // Every frame draws the same depths, which LESSEQUAL passes again.
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    const D3DMATRIX identity = WispTest::IdentityMatrix();
    projection = WispTest::PerspectiveMatrix(1.0f, static_cast<float>(kWidth) / kHeight, 0.5f, 50.0f);
    device->SetTransform(D3DTS_WORLD, &identity);
    device->SetTransform(D3DTS_VIEW, &identity);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    constexpr int kGrid = 16;
    std::vector<TVertex> triangles;
    auto at = [](int i, int j) {
        const float t = static_cast<float>(j) / kGrid;
        const float x = -kSlopeHalfWidth + 2 * kSlopeHalfWidth * i / kGrid;
        const D3DCOLOR colour = 0xFF000000u | ((0xC0 + 4 * i) << 16) | ((0xC0 + 4 * j) << 8) | 0xE0;
        return TVertex{x,
                       kSlopeNearY + t * (kSlopeFarY - kSlopeNearY),
                       kSlopeNearZ + t * (kSlopeFarZ - kSlopeNearZ),
                       colour,
                       2 * x,
                       6 * t};
    };
    for (int j = 0; j < kGrid; ++j)
        for (int i = 0; i < kGrid; ++i)
            triangles.insert(triangles.end(),
                             {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j), at(i + 1, j + 1), at(i, j + 1)});
    return triangles;
}

void BM_DevicePerspectiveMesh(benchmark::State& state)
{
    TDeviceScene scene(static_cast<int>(state.range(0)));
    IDirect3DTexture9* texture = scene.Texture(256, 256, MakeImage(256, 256, 4));
    D3DMATRIX projection;
    const std::vector<TVertex> triangles = SetUpSlope(scene, projection);
    for (auto _ : state)
        scene.Draw(texture, triangles);
    const double pixels = SlopePixels(projection);
    state.counters["coverage"] = pixels / (kWidth * kHeight);
    SetPixelsPerSecond(state, static_cast<int64_t>(pixels));
}
BENCHMARK(BM_DevicePerspectiveMesh)->Apply(Threads);

// The slope's floor: pixman drawing as many pixels of the same 256 x 256 texture in perspective
// (a projective transform, bilinear filter, repeat addressing, normal blending), which is less
// work than the device's (no Gouraud colours, no depth test or write). The two run in one loop,
// frame by frame on one thread. The first target for the device, 150 MPix/s, was set without a
// floor: a perspective filtered blend runs at some tens of MPix/s in pixman too. The device must
// keep at least the floor's rate.
constexpr double kSlopeOverFloorLimit = 1.0;

void BM_PerspectiveMeshOverFloor(benchmark::State& state)
{
    TDeviceScene scene(1);
    std::vector<uint32_t> texels = MakeImage(256, 256, 4);
    IDirect3DTexture9* texture = scene.Texture(256, 256, texels);
    D3DMATRIX projection;
    const std::vector<TVertex> triangles = SetUpSlope(scene, projection);
    const double pixels = SlopePixels(projection);

    // The floor: full rows over the same number of pixels, each row further away than the last.
    const int rows = static_cast<int>(pixels / kWidth);
    std::vector<uint32_t> target(static_cast<size_t>(kWidth) * kHeight, 0xFF404040);
    pixman_image_t* src = PixmanImage(256, 256, texels);
    pixman_image_t* dst = PixmanImage(kWidth, kHeight, target);
    pixman_transform_t transform;
    pixman_transform_init_identity(&transform);
    transform.matrix[0][0] = pixman_double_to_fixed(0.5);
    transform.matrix[1][1] = pixman_double_to_fixed(2.0);
    transform.matrix[2][1] = pixman_double_to_fixed(0.004);
    pixman_image_set_transform(src, &transform);
    pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_set_repeat(src, PIXMAN_REPEAT_NORMAL);

    // CPU time of every thread, so that other work on the machine does not count.
    double deviceTime = 0.0, floorTime = 0.0;
    for (auto _ : state) {
        const double start = WispBench::ProcessCpuSeconds();
        scene.Draw(texture, triangles);
        const double middle = WispBench::ProcessCpuSeconds();
        pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kWidth, rows);
        floorTime += WispBench::ProcessCpuSeconds() - middle;
        deviceTime += middle - start;
    }
    pixman_image_unref(src);
    pixman_image_unref(dst);
    const double frames = static_cast<double>(state.iterations());
    const auto rate = [&](double time, double each) { return time > 0.0 ? each * frames / time / 1e6 : 0.0; };
    const double deviceRate = rate(deviceTime, pixels), floorRate = rate(floorTime, double(rows) * kWidth);
    state.counters["device_mpix_s"] = deviceRate;
    state.counters["floor_mpix_s"] = floorRate;
    WispBench::CheckAtLeast(state, "device_over_floor", floorRate > 0.0 ? deviceRate / floorRate : 0.0,
                            kSlopeOverFloorLimit);
}
BENCHMARK(BM_PerspectiveMeshOverFloor)->Iterations(40)->Unit(benchmark::kMillisecond);

// The 1024 x 768 frame scaled to 1440 x 1080 in the middle of a 1920 x 1080 target.

void BM_DeviceLetterbox(benchmark::State& state)
{
    TDeviceScene scene(static_cast<int>(state.range(0)), kWideWidth, kWideHeight);
    IDirect3DTexture9* frame = scene.Texture(kWidth, kHeight, MakeImage(kWidth, kHeight, 5));
    scene.SetBlendMode(5);
    std::vector<TVertex> quad;
    const float left = (kWideWidth - kBoxWidth) / 2.0f;
    TDeviceScene::AddQuad(quad, left, 0, left + kBoxWidth, kWideHeight, 1.0f, 1.0f);
    for (auto _ : state)
        scene.Draw(frame, quad);
    SetPixelsPerSecond(state, int64_t(kBoxWidth) * kWideHeight);
}
BENCHMARK(BM_DeviceLetterbox)->Apply(Threads);

void BM_PixmanLetterbox(benchmark::State& state)
{
    std::vector<uint32_t> source = MakeImage(kWidth, kHeight, 5);
    std::vector<uint32_t> target(static_cast<size_t>(kWideWidth) * kWideHeight, 0xFF000000);
    pixman_image_t* src = PixmanImage(kWidth, kHeight, source);
    pixman_image_t* dst = PixmanImage(kWideWidth, kWideHeight, target);
    const double scale = static_cast<double>(kHeight) / kWideHeight;
    pixman_transform_t transform;
    pixman_transform_init_scale(&transform, pixman_double_to_fixed(scale), pixman_double_to_fixed(scale));
    pixman_image_set_transform(src, &transform);
    pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_set_repeat(src, PIXMAN_REPEAT_PAD);
    const int left = (kWideWidth - kBoxWidth) / 2;
    for (auto _ : state)
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, left, 0, kBoxWidth, kWideHeight);
    SetPixelsPerSecond(state, int64_t(kBoxWidth) * kWideHeight);
    pixman_image_unref(src);
    pixman_image_unref(dst);
}
BENCHMARK(BM_PixmanLetterbox)->Unit(benchmark::kMillisecond)->UseRealTime();

// 400 blended 64 x 64 sprites and an opaque full-screen copy.

void BM_DeviceSpriteFrame(benchmark::State& state)
{
    TDeviceScene scene(static_cast<int>(state.range(0)));
    IDirect3DTexture9* sprite = scene.Texture(kSpriteSize, kSpriteSize, MakeImage(kSpriteSize, kSpriteSize, 2));
    scene.SetBlendMode(0);
    std::vector<TVertex> quads;
    for (const auto& [x, y] : SpritePositions())
        TDeviceScene::AddQuad(quads, static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + kSpriteSize),
                              static_cast<float>(y + kSpriteSize), 1.0f, 1.0f);
    for (auto _ : state)
        scene.Draw(sprite, quads);
    SetPixelsPerSecond(state, int64_t(kSprites) * kSpriteSize * kSpriteSize);
}
BENCHMARK(BM_DeviceSpriteFrame)->Apply(Threads);

void BM_PixmanSpriteFrame(benchmark::State& state)
{
    std::vector<uint32_t> pixels = MakeImage(kSpriteSize, kSpriteSize, 2);
    std::vector<uint32_t> target(static_cast<size_t>(kWidth) * kHeight, 0xFF404040);
    pixman_image_t* src = PixmanImage(kSpriteSize, kSpriteSize, pixels);
    pixman_image_t* dst = PixmanImage(kWidth, kHeight, target);
    const std::vector<std::pair<int, int>> positions = SpritePositions();
    for (auto _ : state)
        for (const auto& [x, y] : positions)
            pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, x, y, kSpriteSize, kSpriteSize);
    SetPixelsPerSecond(state, int64_t(kSprites) * kSpriteSize * kSpriteSize);
    pixman_image_unref(src);
    pixman_image_unref(dst);
}
BENCHMARK(BM_PixmanSpriteFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DeviceOpaqueCopy(benchmark::State& state)
{
    TDeviceScene scene(static_cast<int>(state.range(0)));
    IDirect3DTexture9* image = scene.Texture(kWidth, kHeight, MakeImage(kWidth, kHeight, 3));
    scene.SetBlendMode(5);
    std::vector<TVertex> quad;
    TDeviceScene::AddQuad(quad, 0, 0, kWidth, kHeight, 1.0f, 1.0f);
    for (auto _ : state)
        scene.Draw(image, quad);
    SetPixelsPerSecond(state, int64_t(kWidth) * kHeight);
}
BENCHMARK(BM_DeviceOpaqueCopy)->Apply(Threads);

void BM_MemcpyCopy(benchmark::State& state)
{
    std::vector<uint32_t> source = MakeImage(kWidth, kHeight, 3);
    std::vector<uint32_t> target(source.size());
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size() * sizeof(uint32_t));
        benchmark::ClobberMemory();
    }
    SetPixelsPerSecond(state, int64_t(kWidth) * kHeight);
}
BENCHMARK(BM_MemcpyCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
