// Surface storage, locking and reference counting (levels share their texture's count).
#include "platform/d3d9/d3d9_surface.h"

#include <sys/mman.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "platform/d3d9/d3d9_device.h"
#include "platform/d3d9/d3d9_texture.h"
#include "platform/d3d9/raster_fill.h"

namespace D3D9Soft {

namespace {

// Storage from this size on is mapped by itself. malloc would serve textures this size from its
// arenas once its own threshold has risen past them, and keep them resident after they are freed.
constexpr size_t kMapAtLeast = 64 * 1024;
// Storage from this size on starts on a huge page boundary. A back buffer, written whole every
// frame, asks for huge pages at once: it then faults in a few 2 MiB pages instead of hundreds of
// small ones, and each fault costs much more than its zeroing under a virtual machine's shadow
// page tables. Other storage may be written in part (an atlas page's members leave gaps, a depth
// buffer fills the rows draws test): one written byte would make a whole huge page resident, so
// it asks for small pages until a writer of every row asks otherwise (TTextureData::LockForFill).
constexpr size_t kHugePage = 2 * 1024 * 1024;

// `bytes` of zeroed storage at a huge page boundary, with the advice to back it by huge pages or
// not; the mapping holds no more than those bytes (whole small pages). Null when no mapping is
// had.
void* MapOnHugePages(size_t bytes, bool huge)
{
    const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t length = (bytes + page - 1) / page * page;
    void* raw = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + kHugePage - 1) & ~static_cast<uintptr_t>(kHugePage - 1);
    if (aligned > start)
        munmap(raw, aligned - start);
    const uintptr_t end = start + length + kHugePage;
    if (end > aligned + length)
        munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
    // Only advice: a kernel without huge pages serves small ones.
    madvise(reinterpret_cast<void*>(aligned), length, huge ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

} // namespace

TSoftSurface::TSoftSurface(std::shared_ptr<TSoftCore> core, TKind kind, const D3DSURFACE_DESC& desc, bool lockable,
                           TSoftTexture* container)
    : TSoftResource(std::move(core), kind == TKind::kBackBuffer || kind == TKind::kDepthBuffer),
      mKind(kind), mDesc(desc), mLockable(lockable), mContainer(container)
{
    Restamp();
    mCount = static_cast<size_t>(desc.Width) * desc.Height;
    // Pixels and depth values are both four bytes.
    const size_t bytes = std::max<size_t>(mCount, 1) * sizeof(uint32_t);
    void* storage = Allocate(bytes, kind == TKind::kBackBuffer);
    if (!storage)
        throw std::bad_alloc();
    if (kind == TKind::kDepthBuffer)
        mDepth = std::unique_ptr<float[], TSurfaceStorageFree>(static_cast<float*>(storage), TSurfaceStorageFree{bytes});
    else
        mPixels = std::unique_ptr<uint32_t[], TSurfaceStorageFree>(static_cast<uint32_t*>(storage), TSurfaceStorageFree{bytes});
}

void* TSoftSurface::Allocate(size_t bytes, bool wholeEveryFrame)
{
    if (bytes < kMapAtLeast)
        return std::calloc(bytes, 1);
    void* block = nullptr;
    if (bytes >= kHugePage) {
        block = MapOnHugePages(bytes, wholeEveryFrame);
    } else {
        block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED)
            block = nullptr;
    }
    if (block == nullptr)
        return nullptr;
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer does not see this mapping: its shadow may still mark the range as whatever
    // last lived there (a sanitizer's own stack frames, say).
    ASAN_UNPOISON_MEMORY_REGION(block, bytes);
#endif
    return block;
}

void TSurfaceStorageFree::operator()(void* block) const
{
    if (bytes < kMapAtLeast)
        std::free(block);
    else if (block)
        munmap(block, bytes);
}

void TSoftSurface::WriteDepthRows(int rows)
{
    const int last = std::min(rows, Height());
    const auto width = static_cast<size_t>(Width());
    std::fill(mDepth.get() + static_cast<size_t>(mDepthRows) * width, mDepth.get() + static_cast<size_t>(last) * width,
              mDepthLater);
    mDepthRows = std::max(mDepthRows, last);
}

ULONG TSoftSurface::AddRef()
{
    return mContainer ? mContainer->AddRef() : PublicAddRef();
}

ULONG TSoftSurface::Release()
{
    return mContainer ? mContainer->Release() : PublicRelease();
}

HRESULT TSoftSurface::GetDevice(IDirect3DDevice9** device)
{
    return mContainer ? mContainer->GetDevice(device) : TSoftDevice::GetDeviceOf(Core(), device);
}

HRESULT TSoftSurface::GetDesc(D3DSURFACE_DESC* desc)
{
    if (!desc)
        return D3DERR_INVALIDCALL;
    *desc = mDesc;
    return D3D_OK;
}

HRESULT TSoftSurface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
    std::lock_guard<std::mutex> hold(Core()->mLock);
    return LockLocked(locked, rect, flags);
}

HRESULT TSoftSurface::LockLocked(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
    if (!locked || !mLockable || mLocked)
        return D3DERR_INVALIDCALL;
    RECT area{0, 0, static_cast<LONG>(mDesc.Width), static_cast<LONG>(mDesc.Height)};
    if (rect) {
        if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
            rect->right > area.right || rect->bottom > area.bottom)
            return D3DERR_INVALIDCALL;
        area = *rect;
    }
    // Discarding is for dynamic resources, and discards the whole of them.
    if ((flags & D3DLOCK_DISCARD) && (!(mDesc.Usage & D3DUSAGE_DYNAMIC) || rect))
        return D3DERR_INVALIDCALL;
    // The device first draws what it recorded from the pixels as they are.
    const bool write = (flags & D3DLOCK_READONLY) == 0;
    uint32_t* pixels = nullptr;
    if (TSoftDevice* device = Core()->mDevice; device && write) {
        pixels = device->WriteLocked(*this).Pixels();
    } else if (device) {
        device->BeforeReadLocked(*this);
        // The caller promised to read only; the interface hands every lock a writable pointer.
        pixels = const_cast<uint32_t*>(Pixels());
    } else {
        // The device is gone, and with it every record of this surface: the stamp alone is left
        // to renew (at the unlock).
        Pixels();
        pixels = mPixels.get();
    }
    mLocked = true;
    mLockedForWrite = write;
    locked->Pitch = Pitch() * 4;
    locked->pBits = pixels + static_cast<size_t>(area.top) * Pitch() + area.left;
    return D3D_OK;
}

HRESULT TSoftSurface::UnlockRect()
{
    std::lock_guard<std::mutex> hold(Core()->mLock);
    if (!mLocked)
        return D3DERR_INVALIDCALL;
    mLocked = false;
    if (mLockedForWrite)
        Restamp();
    RecheckOpaqueLocked();
    return D3D_OK;
}

void TSoftSurface::WritePendingFill()
{
    mFillPending = false;
    FillWords(mPixels.get(), mCount, mFillColour);
}

void TSoftSurface::RecheckOpaqueLocked()
{
    mOpaque = false;
    if (mKind != TKind::kTextureLevel || IsRenderTarget())
        return;
    // In blocks, so that the first transparent block ends the look.
    constexpr size_t kBlock = 1024;
    for (size_t at = 0; at < mCount; at += kBlock) {
        uint32_t all = 0xFFFFFFFFu;
        for (size_t i = at, end = std::min(mCount, at + kBlock); i < end; ++i)
            all &= mPixels[i];
        if ((all >> 24) != 0xFF)
            return;
    }
    mOpaque = true;
}

void TSoftSurface::Restamp()
{
    // Under the core lock of one device, but stamps of every device come from one count.
    static std::atomic<uint64_t> sStamps{0};
    mStamp = ++sStamps;
}

TSoftResource& TSoftSurface::Owner()
{
    if (mContainer)
        return *mContainer;
    return *this;
}

TSoftSurface* AsSoftSurface(IDirect3DSurface9* surface)
{
    return dynamic_cast<TSoftSurface*>(surface);
}

} // namespace D3D9Soft
