// TSoftSurface: the pixels of a texture level, the back buffer, the depth buffer or an
// off-screen plain surface of the software device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/d3d9/d3d9_device.h"
#include "platform/d3d9/d3d9_interfaces.h"
#include "platform/d3d9/d3d9_resource.h"

namespace D3D9Soft {

class TSoftTexture;

// Frees what TSoftSurface::Allocate gave for `bytes`.
struct TSurfaceStorageFree {
    size_t bytes = 0;
    void operator()(void* block) const;
};

class TSoftSurface final : public IDirect3DSurface9, public TSoftResource {
public:
    enum class TKind { kTextureLevel, kBackBuffer, kDepthBuffer, kOffscreen };

    // Makes the surface with its storage, which starts all 0 (depth surfaces: 1.0). Throws
    // std::bad_alloc when the storage cannot be had; callers turn that into a result.
    // Expects the core lock to be held. Storage comes zeroed from the system, so the pages that
    // nothing writes (an atlas page's gaps, a depth buffer no draw tests) never become resident:
    // only a back buffer is backed by huge pages from the start; a depth buffer is set to 1.0 row
    // by row as draws first use its rows. Large storage is mapped on its own, so that freeing it
    // gives it back to the system at once rather than to an allocator's free lists.
    TSoftSurface(std::shared_ptr<TSoftCore> core, TKind kind, const D3DSURFACE_DESC& desc, bool lockable,
                 TSoftTexture* container);

    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect() override;

    // For the device, with the core lock held.
    TKind Kind() const { return mKind; }
    const D3DSURFACE_DESC& Desc() const { return mDesc; }
    int Width() const { return static_cast<int>(mDesc.Width); }
    int Height() const { return static_cast<int>(mDesc.Height); }
    bool IsRenderTarget() const { return (mDesc.Usage & D3DUSAGE_RENDERTARGET) != 0; }
    // The pixels to read, a pending fill written first (the pixels already stand for it). They
    // are written only through a TSurfaceWrite.
    const uint32_t* Pixels()
    {
        if (mFillPending)
            WritePendingFill();
        return mPixels.get();
    }
    // A fill of every pixel that waits for the first use of the pixels, so that a draw covering
    // them all first can drop it: a frame's clear under its opaque background
    // (TSurfaceWrite::SetPendingFill).
    bool HasPendingFill() const { return mFillPending; }
    uint32_t PendingFillColour() const { return mFillColour; }
    int Pitch() const { return Width(); } // in pixels
    // The depth values with at least the first `rows` rows written; rows below them may still
    // wait for their value. A render-target texture's draw uses only the rows it covers, so a
    // small target never makes the whole buffer resident.
    float* Depth(int rows)
    {
        if (rows > mDepthRows)
            WriteDepthRows(rows);
        return mDepth.get();
    }
    float* Depth() { return Depth(Height()); }
    // Sets every depth value to `z`, written row by row as Depth asks for the rows.
    void SetDepthLater(float z)
    {
        mDepthRows = 0;
        mDepthLater = z;
    }
    // What a binding of this surface keeps alive: the texture of a level, else the surface.
    TSoftResource& Owner();
    // Answers the lock check of LockRect without taking the core lock.
    HRESULT LockLocked(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags);
    // Whether every texel of this texture level had alpha 255 at its last write; false for
    // other surfaces and for render targets, which drawing writes.
    bool Opaque() const { return mOpaque; }
    // Looks at the texels again after they were written (an unlock, a copy into the surface).
    void RecheckOpaqueLocked();
    // A number that no earlier contents of any surface had: new when the surface is made and
    // whenever it may change, so that a recorded draw names the texels it sampled.
    uint64_t Stamp() const { return mStamp; }
    // Recorded draws of the back buffer that sample this surface and wait for Present.
    int RecordedUses() const { return mRecordedUses; }
    void AddRecordedUse(int delta) { mRecordedUses += delta; }

private:
    friend class TSurfaceWrite;

    // Zeroed storage of `bytes` (at least one byte), or null; large storage written whole every
    // frame is backed by huge pages, other large storage by small ones.
    static void* Allocate(size_t bytes, bool wholeEveryFrame);
    void Restamp();

    void WritePendingFill();
    void WriteDepthRows(int rows);

    TKind mKind;
    D3DSURFACE_DESC mDesc;
    bool mLockable;
    bool mLocked = false;
    bool mLockedForWrite = false;
    bool mOpaque = false;
    TSoftTexture* mContainer;
    size_t mCount = 0; // pixels (or depth values) of the storage
    std::unique_ptr<uint32_t[], TSurfaceStorageFree> mPixels;
    std::unique_ptr<float[], TSurfaceStorageFree> mDepth;
    int mDepthRows = 0;       // rows of mDepth that hold their value
    float mDepthLater = 1.0f; // the value of the rows below them
    bool mFillPending = false;
    uint32_t mFillColour = 0;
    uint64_t mStamp = 0;
    int mRecordedUses = 0;
};

// The one writable way to a surface's pixels. Only the device makes it: TSoftDevice::WriteLocked
// first draws what the frame record still needs of the surface as it stands, and making it gives
// the surface a new stamp, so that no recorded draw or band's hash names texels that changed since.
// The record's own drawing into the back buffer (TSoftDevice::RecordWriteLocked) is what the bands
// hash, and flushes nothing.
class TSurfaceWrite {
public:
    // The pixels, a pending fill written first.
    uint32_t* Pixels()
    {
        mSurface.Pixels();
        return mSurface.mPixels.get();
    }
    // The pixels as they stand, a pending fill left pending: the draw decides whether it covers it.
    uint32_t* PixelsBeforeFill() { return mSurface.mPixels.get(); }
    void SetPendingFill(uint32_t colour)
    {
        mSurface.mFillPending = true;
        mSurface.mFillColour = colour;
    }
    // A draw that sets every pixel made the pending fill moot.
    void DropPendingFill() { mSurface.mFillPending = false; }

private:
    friend TSurfaceWrite TSoftDevice::WriteLocked(TSoftSurface& surface);
    friend TSurfaceWrite TSoftDevice::RecordWriteLocked();

    explicit TSurfaceWrite(TSoftSurface& surface) : mSurface(surface) { mSurface.Restamp(); }

    TSoftSurface& mSurface;
};

// Converts a resource interface made by a software device back to the object; null for null.
TSoftSurface* AsSoftSurface(IDirect3DSurface9* surface);

} // namespace D3D9Soft
