// Direct3D and a device made the way the engine makes them.
#include "tests/support/devicesetup.h"

#include <cmath>

#include <cstring>

namespace WispTest {

D3DMATRIX IdentityMatrix()
{
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

// Scales z so that the divide by w ends at 0 .. 1. With zn 1 and zf 5, _33 is 1.25 and _43 is
// -1.25: z = 1 gives 0 / 1 = 0, and z = 5 gives 5 / 5 = 1. The planes must differ and aspect must
// not be 0.
D3DMATRIX PerspectiveMatrix(float fovY, float aspect, float zn, float zf)
{
    const float yScale = 1.0f / std::tan(fovY / 2), xScale = yScale / aspect;
    D3DMATRIX m{};
    m._11 = xScale;
    m._22 = yScale;
    m._33 = zf / (zf - zn);
    // Copies the view z into w, which makes the later divide a perspective one.
    m._34 = 1.0f;
    m._43 = -zn * zf / (zf - zn);
    return m;
}

D3DPRESENT_PARAMETERS EngineParameters(UINT width, UINT height, bool depth, HWND window)
{
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = width;
    pp.BackBufferHeight = height;
    pp.BackBufferFormat = D3DFMT_A8R8G8B8;
    pp.BackBufferCount = 1;
    pp.MultiSampleType = D3DMULTISAMPLE_NONE;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = window;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = depth ? TRUE : FALSE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    return pp;
}

TDeviceSetup::TDeviceSetup(UINT width, UINT height, bool depth, HWND window)
    : mParameters(EngineParameters(width, height, depth, window))
{
    mD3D = Direct3DCreate9(D3D_SDK_VERSION);
    // Leaves mResult at its initial D3DERR_INVALIDCALL and the device null.
    if (!mD3D)
        return;
    // CreateDevice writes the completed values back into mParameters, which is why it gets the
    // member and not a temporary.
    mResult = mD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                 D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED, &mParameters,
                                 &mDevice);
}

TDeviceSetup::~TDeviceSetup()
{
    if (mDevice)
        mDevice->Release();
    if (mD3D)
        mD3D->Release();
}

void SetModulateStage(IDirect3DDevice9* device)
{
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
}

// The caller owns the returned reference and must release it. The pixels must number at least w *
// h, since the copy does not check the vector's size.
IDirect3DTexture9* MakeTexture(IDirect3DDevice9* device, UINT w, UINT h, const std::vector<uint32_t>& pixels,
                               D3DPOOL pool, DWORD usage)
{
    IDirect3DTexture9* texture = nullptr;
    if (device->CreateTexture(w, h, 1, usage, D3DFMT_A8R8G8B8, pool, &texture, nullptr) != D3D_OK)
        return nullptr;
    D3DLOCKED_RECT locked{};
    // A texture that cannot be locked is still returned, with its contents unset.
    if (texture->LockRect(0, &locked, nullptr, 0) == D3D_OK) {
        // Copies row by row because Pitch, the byte distance between rows, may be larger than w *
        // 4.
        for (UINT y = 0; y < h; ++y)
            std::memcpy(static_cast<uint8_t*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch,
                        pixels.data() + static_cast<size_t>(y) * w, static_cast<size_t>(w) * 4);
        texture->UnlockRect(0);
    }
    return texture;
}

} // namespace WispTest
