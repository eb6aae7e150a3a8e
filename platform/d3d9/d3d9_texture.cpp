// One-level textures: the level surface, its lock rules and the texture's reference count.
#include "platform/d3d9/d3d9_texture.h"

#include "platform/d3d9/d3d9_device.h"

namespace D3D9Soft {

// The base takes a copy of core, not a move, because the body still needs the pointer for the
// level.
TSoftTexture::TSoftTexture(std::shared_ptr<TSoftCore> core, UINT width, UINT height, DWORD usage, D3DPOOL pool)
    : TSoftResource(core, pool == D3DPOOL_DEFAULT)
{
    D3DSURFACE_DESC desc{};
    desc.Format = D3DFMT_A8R8G8B8;
    desc.Type = D3DRTYPE_SURFACE;
    desc.Usage = usage;
    desc.Pool = pool;
    desc.MultiSampleType = D3DMULTISAMPLE_NONE;
    desc.Width = width;
    desc.Height = height;
    // Default-pool memory is the graphics card's on the real platform: only dynamic textures
    // may be locked there, render targets never.
    const bool lockable = pool != D3DPOOL_DEFAULT || (usage & D3DUSAGE_DYNAMIC) != 0;
    // With this as its container, the level forwards AddRef, Release and GetDevice here. A
    // default-pool texture with usage 0 gets lockable false, so each lock of it answers
    // D3DERR_INVALIDCALL.
    mLevel = std::make_unique<TSoftSurface>(std::move(core), TSoftSurface::TKind::kTextureLevel, desc, lockable, this);
}

ULONG TSoftTexture::AddRef()
{
    return PublicAddRef();
}

ULONG TSoftTexture::Release()
{
    return PublicRelease();
}

HRESULT TSoftTexture::GetDevice(IDirect3DDevice9** device)
{
    return TSoftDevice::GetDeviceOf(Core(), device);
}

HRESULT TSoftTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc)
{
    if (level != 0)
        return D3DERR_INVALIDCALL;
    return mLevel->GetDesc(desc);
}

HRESULT TSoftTexture::GetSurfaceLevel(UINT level, IDirect3DSurface9** surface)
{
    if (level != 0 || !surface)
        return D3DERR_INVALIDCALL;
    // The reference counts on the texture, which owns the level; the caller's Release on the
    // surface comes back to this same count.
    AddRef();
    *surface = mLevel.get();
    return D3D_OK;
}

HRESULT TSoftTexture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
    if (level != 0)
        return D3DERR_INVALIDCALL;
    // The surface takes the core lock itself. That mutex is not recursive, so this must not be
    // called with the lock held.
    return mLevel->LockRect(locked, rect, flags);
}

HRESULT TSoftTexture::UnlockRect(UINT level)
{
    if (level != 0)
        return D3DERR_INVALIDCALL;
    return mLevel->UnlockRect();
}

TSoftTexture* AsSoftTexture(IDirect3DBaseTexture9* texture)
{
    // A texture of another implementation gives null as well, so callers must check the result.
    return dynamic_cast<TSoftTexture*>(texture);
}

} // namespace D3D9Soft
