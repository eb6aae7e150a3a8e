// Shared harness of the software device tests: a headless device on a small back buffer,
// vertex records of the engine's three formats, texture making and frame read-back.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "tests/support/devicesetup.h"

namespace WispTest {

constexpr DWORD kFvfPre = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;     // 0x144
constexpr DWORD kFvfColour = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;     // 0x142
constexpr DWORD kFvfNormal = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;      // 0x112

struct TPreVertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
};

struct TColourVertex {
    float x, y, z;
    D3DCOLOR colour;
    float u, v;
};

struct TNormalVertex {
    float x, y, z, nx, ny, nz, u, v;
};

// A pre-transformed rectangle (x0, y0) .. (x1, y1) as a 4-vertex fan, texture 0..1.
std::vector<TPreVertex> PreQuad(float x0, float y0, float x1, float y1, D3DCOLOR colour, float z = 0.5f);

// A device without a window on a w x h back buffer, with a depth buffer unless told otherwise.
class TDevice {
public:
    TDevice(UINT width = 64, UINT height = 48, bool depth = true);

    IDirect3DDevice9* operator->() const { return mDevice; }
    IDirect3DDevice9* Get() const { return mDevice; }
    bool Valid() const { return mDevice != nullptr; }
    UINT Width() const { return mWidth; }
    UINT Height() const { return mHeight; }

    // Clears the whole target (colour and depth 1.0) and begins a scene.
    void BeginFrame(D3DCOLOR clear);
    void EndFrame();

    // Pixels of the current render target, read back through a system-memory surface.
    std::vector<uint32_t> ReadTarget() const;
    uint32_t Pixel(int x, int y) const;

    // A managed w x h texture holding the given pixels (rows top to bottom).
    IDirect3DTexture9* MakeTexture(UINT w, UINT h, const std::vector<uint32_t>& pixels,
                                   D3DPOOL pool = D3DPOOL_MANAGED, DWORD usage = 0);

    // The engine's 2D stage-0 setup: texture x diffuse (or diffuse alone without texture).
    void SetTextureModulate(IDirect3DTexture9* texture);
    void DrawPre(D3DPRIMITIVETYPE type, const std::vector<TPreVertex>& vertices, UINT primitives);

private:
    TDeviceSetup mSetup;
    IDirect3DDevice9* mDevice;
    UINT mWidth, mHeight;
};

// A render-target texture with its top level and the device's back buffer to return to,
// released together.
struct TTargetTexture {
    TTargetTexture(const TDevice& device, UINT width, UINT height);
    ~TTargetTexture();
    TTargetTexture(const TTargetTexture&) = delete;
    TTargetTexture& operator=(const TTargetTexture&) = delete;
    bool Valid() const { return mTexture != nullptr && mLevel != nullptr && mBackBuffer != nullptr; }

    IDirect3DTexture9* mTexture = nullptr;
    IDirect3DSurface9* mLevel = nullptr;
    IDirect3DSurface9* mBackBuffer = nullptr;
};

// Reads a whole surface that is lockable (system memory or a lockable back buffer).
std::vector<uint32_t> ReadSurface(IDirect3DSurface9* surface);

// round(a * b / 255), the device's rounding of channel products.
uint32_t Mul255(uint32_t a, uint32_t b);
uint32_t ChannelOf(uint32_t pixel, int shift);
uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b);

} // namespace WispTest

namespace WispTest {

// Compares every pixel of the render target with expected(x, y); each channel may differ by
// at most `tolerance`. Reports the first few differences.
void ExpectFrame(const TDevice& device, uint32_t (*expected)(int x, int y, const void* context),
                 const void* context, int tolerance = 0);

template <typename F>
void ExpectFrameOf(const TDevice& device, const F& expected, int tolerance = 0)
{
    ExpectFrame(
        device, [](int x, int y, const void* c) { return (*static_cast<const F*>(c))(x, y); }, &expected, tolerance);
}

} // namespace WispTest
