// Direct3D and a device made the way the engine makes them, shared by the device tests and the
// benchmarks; free of GoogleTest, which the benchmarks do not link.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3d9/d3d9.h"

namespace WispTest {

// The identity matrix.
D3DMATRIX IdentityMatrix();
// A left-handed perspective projection with depth 0 .. 1 from near (zn) to far (zf); fovY in radians.
D3DMATRIX PerspectiveMatrix(float fovY, float aspect, float zn, float zf);

// The engine's presentation parameters: one A8R8G8B8 back buffer of width x height (0 x 0: the
// window's client area), windowed, presented at once, with a D24S8 depth buffer when depth is set.
D3DPRESENT_PARAMETERS EngineParameters(UINT width, UINT height, bool depth = true, HWND window = nullptr);

// Direct3D and one device on the engine's parameters and vertex processing, on the given window
// (none: a device without a window); both released together.
class TDeviceSetup {
public:
    TDeviceSetup(UINT width, UINT height, bool depth = true, HWND window = nullptr);
    ~TDeviceSetup();
    TDeviceSetup(const TDeviceSetup&) = delete;
    TDeviceSetup& operator=(const TDeviceSetup&) = delete;

    IDirect3D9* Direct3D() const { return mD3D; }
    // Null when creation failed (see Result).
    IDirect3DDevice9* Device() const { return mDevice; }
    // What CreateDevice answered (D3DERR_INVALIDCALL without Direct3D).
    HRESULT Result() const { return mResult; }
    // The parameters as the device completed them (the back buffer size taken from the window).
    const D3DPRESENT_PARAMETERS& Parameters() const { return mParameters; }

private:
    IDirect3D9* mD3D = nullptr;
    IDirect3DDevice9* mDevice = nullptr;
    HRESULT mResult = D3DERR_INVALIDCALL;
    D3DPRESENT_PARAMETERS mParameters;
};

// Stage 0 multiplies the texture by the vertex colour, for colour and alpha alike.
void SetModulateStage(IDirect3DDevice9* device);

// A w x h A8R8G8B8 texture of one level holding the given pixels (rows top to bottom); null
// when the device refuses it.
IDirect3DTexture9* MakeTexture(IDirect3DDevice9* device, UINT w, UINT h, const std::vector<uint32_t>& pixels,
                               D3DPOOL pool = D3DPOOL_MANAGED, DWORD usage = 0);

} // namespace WispTest
