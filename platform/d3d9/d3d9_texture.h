// TSoftTexture: a one-level A8R8G8B8 texture of the software device.
#pragma once

#include <memory>

#include "platform/d3d9/d3d9_interfaces.h"
#include "platform/d3d9/d3d9_resource.h"
#include "platform/d3d9/d3d9_surface.h"

namespace D3D9Soft {

class TSoftTexture final : public IDirect3DTexture9, public TSoftResource {
public:
    // Expects the core lock to be held; throws std::bad_alloc when the pixels cannot be had.
    TSoftTexture(std::shared_ptr<TSoftCore> core, UINT width, UINT height, DWORD usage, D3DPOOL pool);

    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD GetLevelCount() override { return 1; }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;

    // For the device, with the core lock held.
    TSoftSurface& Level() { return *mLevel; }

private:
    std::unique_ptr<TSoftSurface> mLevel;
};

// Converts a texture interface made by a software device back to the object; null for null.
TSoftTexture* AsSoftTexture(IDirect3DBaseTexture9* texture);

} // namespace D3D9Soft
