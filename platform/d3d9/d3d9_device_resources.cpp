// The software device's resource calls: texture and surface creation and the copies between
// system memory and render targets.
#include <algorithm>
#include <cstring>
#include <new>

#include "platform/d3d9/d3d9_device.h"
#include "platform/d3d9/d3d9_limits.h"
#include "platform/d3d9/d3d9_surface.h"
#include "platform/d3d9/d3d9_texture.h"

namespace D3D9Soft {

namespace {

// Copies area to (toX, toY) row by row without clipping, so callers must have checked both
// rectangles. Pitches count pixels, not bytes, since they are added to uint32_t pointers. The
// destination arrives as a TSurfaceWrite that callers get from WriteLocked, so waiting draws that
// depend on the old pixels are drawn before the first row is overwritten.
void CopyRows(TSoftSurface& from, const RECT& area, TSurfaceWrite to, int toPitch, LONG toX, LONG toY)
{
    const size_t width = static_cast<size_t>(area.right - area.left);
    const uint32_t* source = from.Pixels();
    uint32_t* destination = to.Pixels();
    for (LONG y = area.top; y < area.bottom; ++y) {
        const uint32_t* src = source + static_cast<size_t>(y) * from.Pitch() + area.left;
        // With area.top 10 and toY 3, source row 12 lands in destination row 5.
        uint32_t* dst = destination + static_cast<size_t>(toY + (y - area.top)) * toPitch + toX;
        std::memcpy(dst, src, width * sizeof(uint32_t));
    }
}

} // namespace

// Checks every argument before it takes the lock, as the checks read no device state.
HRESULT TSoftDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                   IDirect3DTexture9** texture, HANDLE* sharedHandle)
{
    // The out pointer is cleared right after this check, so a later failure leaves null in it.
    if (!texture || sharedHandle)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    // Level counts 0 and 1 both pass, and the count is not handed on to the texture.
    if (width == 0 || height == 0 || width > kMaxTextureSize || height > kMaxTextureSize || levels > 1 ||
        format != D3DFMT_A8R8G8B8)
        return D3DERR_INVALIDCALL;
    // Usage may be none, render target or dynamic; the first test refuses other flags, the second
    // the two together.
    if ((usage & ~(D3DUSAGE_RENDERTARGET | D3DUSAGE_DYNAMIC)) != 0 ||
        usage == (D3DUSAGE_RENDERTARGET | D3DUSAGE_DYNAMIC))
        return D3DERR_INVALIDCALL;
    if (pool != D3DPOOL_DEFAULT && pool != D3DPOOL_MANAGED)
        return D3DERR_INVALIDCALL;
    // Render targets and dynamic textures live in the default pool only.
    if (usage != 0 && pool != D3DPOOL_DEFAULT)
        return D3DERR_INVALIDCALL;
    std::lock_guard<std::mutex> hold(mCore->mLock);
    // A failed allocation becomes an HRESULT here, so this exception does not cross the COM
    // interface; the assignment never ran, so *texture is still null.
    try {
        *texture = new TSoftTexture(mCore, width, height, usage, pool);
    } catch (const std::bad_alloc&) {
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    return D3D_OK;
}

// Makes only system memory surfaces: the pool that UpdateSurface demands of its source and the
// kind that GetRenderTargetData demands of its destination.
HRESULT TSoftDevice::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                                 IDirect3DSurface9** surface, HANDLE* sharedHandle)
{
    if (!surface || sharedHandle)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (width == 0 || height == 0 || width > kMaxSurfaceSize || height > kMaxSurfaceSize ||
        format != D3DFMT_A8R8G8B8 || pool != D3DPOOL_SYSTEMMEM)
        return D3DERR_INVALIDCALL;
    // Value initialisation leaves the fields not set below at zero.
    D3DSURFACE_DESC desc{};
    desc.Format = format;
    desc.Type = D3DRTYPE_SURFACE;
    desc.Pool = pool;
    desc.Width = width;
    desc.Height = height;
    std::lock_guard<std::mutex> hold(mCore->mLock);
    try {
        *surface = new TSoftSurface(mCore, TSoftSurface::TKind::kOffscreen, desc, true, nullptr);
    } catch (const std::bad_alloc&) {
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    return D3D_OK;
}

HRESULT TSoftDevice::UpdateSurface(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* destination,
                                   const POINT* destPoint)
{
    TSoftSurface* from = AsSoftSurface(source);
    TSoftSurface* to = AsSoftSurface(destination);
    if (!from || !to)
        return D3DERR_INVALIDCALL;
    std::lock_guard<std::mutex> hold(mCore->mLock);
    // The formats must be equal because CopyRows moves raw 32-bit pixels and converts nothing.
    if (from->Core() != mCore || to->Core() != mCore || from->Desc().Pool != D3DPOOL_SYSTEMMEM ||
        to->Desc().Pool != D3DPOOL_DEFAULT || to->Kind() == TSoftSurface::TKind::kDepthBuffer ||
        from->Desc().Format != to->Desc().Format)
        return D3DERR_INVALIDCALL;
    RECT area{0, 0, from->Width(), from->Height()};
    // A given rectangle that is empty, inverted or outside the source is refused, not clipped; a
    // null one means the whole source.
    if (sourceRect) {
        area = *sourceRect;
        if (area.left < 0 || area.top < 0 || area.left >= area.right || area.top >= area.bottom ||
            area.right > from->Width() || area.bottom > from->Height())
            return D3DERR_INVALIDCALL;
    }
    const LONG x = destPoint ? destPoint->x : 0, y = destPoint ? destPoint->y : 0;
    // The sum is made in 64 bits because a caller's x near the LONG maximum would overflow. For a
    // target 256 wide, x 200 and a 64 wide area give 264, which is refused.
    if (x < 0 || y < 0 || static_cast<int64_t>(x) + (area.right - area.left) > to->Width() ||
        static_cast<int64_t>(y) + (area.bottom - area.top) > to->Height())
        return D3DERR_INVALIDCALL;
    CopyRows(*from, area, WriteLocked(*to), to->Pitch(), x, y);
    to->RecheckOpaqueLocked();
    return D3D_OK;
}

HRESULT TSoftDevice::GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destination)
{
    TSoftSurface* from = AsSoftSurface(renderTarget);
    TSoftSurface* to = AsSoftSurface(destination);
    if (!from || !to)
        return D3DERR_INVALIDCALL;
    std::lock_guard<std::mutex> hold(mCore->mLock);
    if (from->Core() != mCore || to->Core() != mCore || !from->IsRenderTarget() ||
        to->Kind() != TSoftSurface::TKind::kOffscreen || from->Width() != to->Width() ||
        from->Height() != to->Height())
        return D3DERR_INVALIDCALL;
    // Bad arguments are reported before a lost device is.
    if (mLost)
        return D3DERR_DEVICELOST;
    // Back buffer draws may still wait in the frame record, and without this the copy would miss
    // them. Other render targets need no such step, since only back buffer draws are recorded.
    BeforeReadLocked(*from);
    CopyRows(*from, RECT{0, 0, from->Width(), from->Height()}, WriteLocked(*to), to->Pitch(), 0, 0);
    return D3D_OK;
}

} // namespace D3D9Soft
