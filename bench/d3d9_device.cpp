// The software device's 2D drawing against pixman and memcpy, side by side in one run:
// a blended, linearly filtered, slightly scaled full-screen image; a frame of 400 blended
// 64 x 64 sprites; an opaque full-screen copy.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include <pixman.h>

#include "platform/d3d9/d3d9.h"
#include "tests/support/devicesetup.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kSprites = 400, kSpriteSize = 64;
constexpr double kScale = 0.96; // source texels per target pixel of the scaled image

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
        const uint32_t r = (random() & 0xFF) * a / 255, g = (random() & 0xFF) * a / 255, b = (random() & 0xFF) * a / 255;
        p = (a << 24) | (r << 16) | (g << 8) | b;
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

// A device set up as the engine's 2D drawing leaves it.
class TDeviceScene {
public:
    TDeviceScene()
    {
        mDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF404040, 1.0f, 0);
        mDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
        mDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        mDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        mDevice->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
        mDevice->SetRenderState(D3DRS_ALPHAREF, 1);
        mDevice->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
        mDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        mDevice->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        mDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        mDevice->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        mDevice->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        mDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        mDevice->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        mDevice->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        mDevice->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        mDevice->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
        // The engine's 2D projection: design pixel centres on texel centres.
        D3DMATRIX projection{};
        projection._11 = 2.0f / kWidth;
        projection._22 = -2.0f / kHeight;
        projection._33 = 1.0f;
        projection._41 = -1.0f - 1.0f / kWidth;
        projection._42 = 1.0f + 1.0f / kHeight;
        projection._44 = 1.0f;
        mDevice->SetTransform(D3DTS_PROJECTION, &projection);
        mDevice->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    }

    ~TDeviceScene()
    {
        for (IDirect3DTexture9* texture : mTextures)
            texture->Release();
    }

    IDirect3DTexture9* Texture(int w, int h, const std::vector<uint32_t>& pixels)
    {
        IDirect3DTexture9* texture = WispTest::MakeTexture(mDevice, w, h, pixels);
        if (texture)
            mTextures.push_back(texture);
        return texture;
    }

    // Blend mode 0 (normal, alpha test on) or 5 (opaque, alpha test off).
    void SetBlendMode(int mode)
    {
        mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        mDevice->SetRenderState(D3DRS_SRCBLEND, mode == 5 ? D3DBLEND_ONE : D3DBLEND_SRCALPHA);
        mDevice->SetRenderState(D3DRS_DESTBLEND, mode == 5 ? D3DBLEND_ZERO : D3DBLEND_INVSRCALPHA);
        mDevice->SetRenderState(D3DRS_ALPHATESTENABLE, mode == 5 ? FALSE : TRUE);
    }

    static void AddQuad(std::vector<TVertex>& out, float x0, float y0, float x1, float y1, float u1, float v1)
    {
        const TVertex a{x0, y0, 0.1f, 0xFFFFFFFF, 0, 0}, b{x1, y0, 0.1f, 0xFFFFFFFF, u1, 0};
        const TVertex c{x1, y1, 0.1f, 0xFFFFFFFF, u1, v1}, d{x0, y1, 0.1f, 0xFFFFFFFF, 0, v1};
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
    WispTest::TDeviceSetup mSetup{kWidth, kHeight};
    IDirect3DDevice9* mDevice = mSetup.Device();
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

void BM_DeviceScaledBlendedImage(benchmark::State& state)
{
    TDeviceScene scene;
    IDirect3DTexture9* image = scene.Texture(kWidth, kHeight, MakeImage(kWidth, kHeight, 1));
    scene.SetBlendMode(0);
    std::vector<TVertex> quad;
    TDeviceScene::AddQuad(quad, 0, 0, kWidth, kHeight, static_cast<float>(kScale), static_cast<float>(kScale));
    for (auto _ : state)
        scene.Draw(image, quad);
    SetPixelsPerSecond(state, int64_t(kWidth) * kHeight);
}
BENCHMARK(BM_DeviceScaledBlendedImage)->Unit(benchmark::kMillisecond);

void BM_PixmanScaledBlendedImage(benchmark::State& state)
{
    std::vector<uint32_t> source = MakeImage(kWidth, kHeight, 1);
    std::vector<uint32_t> target(static_cast<size_t>(kWidth) * kHeight, 0xFF404040);
    pixman_image_t* src = PixmanImage(kWidth, kHeight, source);
    pixman_image_t* dst = PixmanImage(kWidth, kHeight, target);
    pixman_transform_t transform;
    pixman_transform_init_scale(&transform, pixman_double_to_fixed(kScale), pixman_double_to_fixed(kScale));
    pixman_image_set_transform(src, &transform);
    pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_set_repeat(src, PIXMAN_REPEAT_PAD);
    for (auto _ : state)
        pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    SetPixelsPerSecond(state, int64_t(kWidth) * kHeight);
    pixman_image_unref(src);
    pixman_image_unref(dst);
}
BENCHMARK(BM_PixmanScaledBlendedImage)->Unit(benchmark::kMillisecond);

void BM_DeviceSpriteFrame(benchmark::State& state)
{
    TDeviceScene scene;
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
BENCHMARK(BM_DeviceSpriteFrame)->Unit(benchmark::kMillisecond);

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
BENCHMARK(BM_PixmanSpriteFrame)->Unit(benchmark::kMillisecond);

void BM_DeviceOpaqueCopy(benchmark::State& state)
{
    TDeviceScene scene;
    IDirect3DTexture9* image = scene.Texture(kWidth, kHeight, MakeImage(kWidth, kHeight, 3));
    scene.SetBlendMode(5);
    std::vector<TVertex> quad;
    TDeviceScene::AddQuad(quad, 0, 0, kWidth, kHeight, 1.0f, 1.0f);
    for (auto _ : state)
        scene.Draw(image, quad);
    SetPixelsPerSecond(state, int64_t(kWidth) * kHeight);
}
BENCHMARK(BM_DeviceOpaqueCopy)->Unit(benchmark::kMillisecond);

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
BENCHMARK(BM_MemcpyCopy)->Unit(benchmark::kMillisecond);

} // namespace
