// The Direct3D factory object: adapter capabilities and device creation.
#include <atomic>
#include <new>

#include "platform/d3d9/d3d9_device.h"
#include "platform/d3d9/d3d9_interfaces.h"
#include "platform/d3d9/d3d9_limits.h"

namespace {

// Callers destroy the object only through Release, since the destructor is private.
class TSoftDirect3D final : public IDirect3D9 {
public:
    ULONG AddRef() override { return ++mRefs; }

    ULONG Release() override
    {
        // The new count is kept in a local because mRefs no longer exists once the object has
        // deleted itself. The atomic decrement lets just one of several releasing threads see
        // zero.
        const ULONG count = --mRefs;
        if (count == 0)
            delete this;
        return count;
    }

    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override
    {
        if (!caps || adapter != D3DADAPTER_DEFAULT || type != D3DDEVTYPE_HAL)
            return D3DERR_INVALIDCALL;
        *caps = D3DCAPS9{};
        // Any capability not set from here on stays zero from the assignment above.
        caps->DeviceType = type;
        caps->AdapterOrdinal = adapter;
        caps->DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
        caps->MaxTextureWidth = D3D9Soft::kMaxTextureSize;
        caps->MaxTextureHeight = D3D9Soft::kMaxTextureSize;
        caps->MaxTextureBlendStages = 1;
        caps->MaxSimultaneousTextures = 1;
        caps->MaxPrimitiveCount = D3D9Soft::kMaxPrimitiveCount;
        caps->MaxVertexIndex = D3D9Soft::kMaxVertexIndex;
        return D3D_OK;
    }

    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                         D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) override
    {
        // Cleared before the checks, so a refused call leaves null and not a stale pointer. A null
        // device is passed on to Create.
        if (device)
            *device = nullptr;
        if (adapter != D3DADAPTER_DEFAULT || type != D3DDEVTYPE_HAL)
            return D3DERR_INVALIDCALL;
        return D3D9Soft::TSoftDevice::Create(focusWindow, behaviorFlags, parameters, device);
    }

private:
    ~TSoftDirect3D() override = default;

    // Starts at one, the reference that Direct3DCreate9 hands to its caller.
    std::atomic<ULONG> mRefs{1};
};

} // namespace

IDirect3D9* Direct3DCreate9(UINT sdkVersion)
{
    if (sdkVersion != D3D_SDK_VERSION)
        return nullptr;
    // Running out of memory gives null, as a wrong version does, and throws nothing.
    return new (std::nothrow) TSoftDirect3D();
}
