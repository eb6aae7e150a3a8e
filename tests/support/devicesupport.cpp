// Shared harness of the software device tests.
#include "tests/support/devicesupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace WispTest {

// The corners run round the rectangle, as a fan needs: two triangles share the first corner. An
// rhw of 1 leaves the positions as plain screen coordinates.
std::vector<TPreVertex> PreQuad(float x0, float y0, float x1, float y1, D3DCOLOR colour, float z)
{
    return {{x0, y0, z, 1.0f, colour, 0.0f, 0.0f},
            {x1, y0, z, 1.0f, colour, 1.0f, 0.0f},
            {x1, y1, z, 1.0f, colour, 1.0f, 1.0f},
            {x0, y1, z, 1.0f, colour, 0.0f, 1.0f}};
}

// mDevice is borrowed from mSetup, which must stay declared before it: members are initialised in
// that order. It is null when creation failed, so check Valid before drawing.
TDevice::TDevice(UINT width, UINT height, bool depth)
    : mSetup(width, height, depth), mDevice(mSetup.Device()), mWidth(width), mHeight(height)
{
}

void TDevice::BeginFrame(D3DCOLOR clear)
{
    ASSERT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, clear, 1.0f, 0), D3D_OK);
    ASSERT_EQ(mDevice->BeginScene(), D3D_OK);
    // Sets the states a flat 2D test relies on: untransformed vertices keep their own colour,
    // either winding is drawn, and later draws cover earlier ones whatever their z. A test that
    // needs depth or culling sets it after this call.
    mDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    mDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    mDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
}

void TDevice::EndFrame()
{
    ASSERT_EQ(mDevice->EndScene(), D3D_OK);
}

// Returns an empty vector when any step fails, so callers check the size or use at().
std::vector<uint32_t> TDevice::ReadTarget() const
{
    IDirect3DSurface9* target = nullptr;
    IDirect3DSurface9* copy = nullptr;
    std::vector<uint32_t> pixels;
    if (mDevice->GetRenderTarget(0, &target) != D3D_OK)
        return pixels;
    D3DSURFACE_DESC desc{};
    target->GetDesc(&desc);
    // GetRenderTargetData copies only between surfaces of equal size and format, so the copy takes
    // its size from the target, and the target must be A8R8G8B8.
    if (mDevice->CreateOffscreenPlainSurface(desc.Width, desc.Height, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy,
                                             nullptr) == D3D_OK &&
        mDevice->GetRenderTargetData(target, copy) == D3D_OK)
        pixels = ReadSurface(copy);
    if (copy)
        copy->Release();
    // GetRenderTarget added a reference; keeping it would block a later Reset of the device.
    target->Release();
    return pixels;
}

// Reads back the whole target for each call, so a test of many pixels does better with ReadTarget
// or ExpectFrame. A failed read-back makes at() throw.
uint32_t TDevice::Pixel(int x, int y) const
{
    std::vector<uint32_t> pixels = ReadTarget();
    IDirect3DSurface9* target = nullptr;
    mDevice->GetRenderTarget(0, &target);
    // The row width comes from the bound target and not from mWidth, since a TTargetTexture of
    // another size may be set.
    D3DSURFACE_DESC desc{};
    target->GetDesc(&desc);
    target->Release();
    return pixels.at(static_cast<size_t>(y) * desc.Width + x);
}

IDirect3DTexture9* TDevice::MakeTexture(UINT w, UINT h, const std::vector<uint32_t>& pixels, D3DPOOL pool,
                                        DWORD usage)
{
    return WispTest::MakeTexture(mDevice, w, h, pixels, pool, usage);
}

void TDevice::SetTextureModulate(IDirect3DTexture9* texture)
{
    mDevice->SetTexture(0, texture);
    if (texture) {
        SetModulateStage(mDevice);
    } else {
        // Without a texture the stage passes the vertex colour and alpha through, undoing an
        // earlier modulate setup.
        mDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        mDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        mDevice->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
        mDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    }
}

void TDevice::DrawPre(D3DPRIMITIVETYPE type, const std::vector<TPreVertex>& vertices, UINT primitives)
{
    ASSERT_EQ(mDevice->SetFVF(kFvfPre), D3D_OK);
    ASSERT_EQ(mDevice->DrawPrimitiveUP(type, primitives, vertices.data(), sizeof(TPreVertex)), D3D_OK);
}

// The surface must have 4 bytes per pixel, as the row copy assumes. Rows are packed without the
// pitch's padding, so pixel (x, y) is at y * Width + x. A refused lock gives an empty vector.
std::vector<uint32_t> ReadSurface(IDirect3DSurface9* surface)
{
    D3DSURFACE_DESC desc{};
    surface->GetDesc(&desc);
    std::vector<uint32_t> pixels(static_cast<size_t>(desc.Width) * desc.Height);
    D3DLOCKED_RECT locked{};
    if (surface->LockRect(&locked, nullptr, D3DLOCK_READONLY) != D3D_OK)
        return {};
    for (UINT y = 0; y < desc.Height; ++y)
        std::memcpy(pixels.data() + static_cast<size_t>(y) * desc.Width,
                    static_cast<const uint8_t*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch,
                    desc.Width * 4);
    surface->UnlockRect();
    return pixels;
}

uint32_t Mul255(uint32_t a, uint32_t b)
{
    // Adding 127 before the division rounds to the nearest: 1 * 127 gives 254 / 255 = 0, while 1 *
    // 128 gives 255 / 255 = 1.
    return (a * b + 127) / 255;
}

uint32_t ChannelOf(uint32_t pixel, int shift)
{
    return (pixel >> shift) & 0xFF;
}

uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    return (a << 24) | (r << 16) | (g << 8) | b;
}

} // namespace WispTest

namespace WispTest {

void ExpectFrame(const TDevice& device, uint32_t (*expected)(int x, int y, const void* context), const void* context,
                 int tolerance)
{
    const std::vector<uint32_t> pixels = device.ReadTarget();
    IDirect3DSurface9* target = nullptr;
    ASSERT_EQ(device->GetRenderTarget(0, &target), D3D_OK);
    D3DSURFACE_DESC desc{};
    target->GetDesc(&desc);
    target->Release();
    // Stops here when the read-back failed and came back empty, before the loop indexes it.
    ASSERT_EQ(pixels.size(), static_cast<size_t>(desc.Width) * desc.Height);
    int reported = 0;
    for (int y = 0; y < static_cast<int>(desc.Height); ++y) {
        for (int x = 0; x < static_cast<int>(desc.Width); ++x) {
            const uint32_t got = pixels[static_cast<size_t>(y) * desc.Width + x];
            const uint32_t want = expected(x, y, context);
            bool same = true;
            for (int shift = 0; shift < 32; shift += 8) {
                // The channels are made signed first, since an unsigned difference would wrap when
                // got is below want.
                const int diff = static_cast<int>(ChannelOf(got, shift)) - static_cast<int>(ChannelOf(want, shift));
                same = same && diff <= tolerance && -diff <= tolerance;
            }
            // The count goes up for each differing pixel, but only the first eight are printed;
            // the check after the loops reports the total.
            if (!same && reported++ < 8)
                ADD_FAILURE() << "pixel (" << x << ", " << y << "): got 0x" << std::hex << got << ", expected 0x"
                              << want << std::dec;
        }
    }
    EXPECT_EQ(reported, 0) << "pixels differing";
}

TTargetTexture::TTargetTexture(const TDevice& device, UINT width, UINT height)
{
    // On failure the three pointers stay null and Valid answers false.
    if (device->CreateTexture(width, height, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &mTexture,
                              nullptr) != D3D_OK)
        return;
    mTexture->GetSurfaceLevel(0, &mLevel);
    device->GetRenderTarget(0, &mBackBuffer);
}

TTargetTexture::~TTargetTexture()
{
    // Each pointer holds its own reference, the back buffer's from GetRenderTarget included. Nulls
    // are skipped, so a half-made object can be destroyed too.
    for (IUnknown* held : {static_cast<IUnknown*>(mLevel), static_cast<IUnknown*>(mBackBuffer),
                           static_cast<IUnknown*>(mTexture)}) {
        if (held != nullptr)
            held->Release();
    }
}

} // namespace WispTest
