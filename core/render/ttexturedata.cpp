// Direct3D 9 texture device data.
#include "core/render/ttexturedata.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "core/foundation/tlog.h"
#include "core/render/tdx9view.h"
#include "core/render/ttexture.h"

namespace LF50 {

namespace {

// Pitch counts bytes here, so the row is found on a byte pointer before the cast. Lock instead
// hands its callers a pitch in pixels.
uint32_t* RowOf(const D3DLOCKED_RECT& locked, int32_t y)
{
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + static_cast<ptrdiff_t>(y) * locked.Pitch);
}

// Takes its source pitch in pixels and copies only width * 4 bytes of a row, so padding at the end
// of a locked row is left alone.
void CopyRows(const D3DLOCKED_RECT& locked, int32_t width, int32_t height, const uint32_t* pixels, int32_t sourcePitch)
{
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(RowOf(locked, y), pixels + static_cast<ptrdiff_t>(y) * sourcePitch, static_cast<size_t>(width) * 4);
}

} // namespace

bool TTextureData::LockForFill(uint32_t** pixels, int32_t* pitch)
{
    if (!Lock(pixels, pitch, kLockWriteOnly))
        return false;
    // Only whole pages inside the rows: a shared edge page keeps faulting in on its own. Every
    // row is written, so whole huge pages inside them may back them: the device leaves its
    // storage on small pages until then. A kernel without either advice answers an error, and
    // the rows fault in as they are written.
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<uintptr_t>(*pixels);
    // The pitch is in pixels, hence the factor of 4. A pitch of 1024 over 1024 rows spans 4194304
    // bytes.
    const uintptr_t end = begin + static_cast<uintptr_t>(*pitch) * static_cast<uintptr_t>(mSurfaceHeight) * 4;
    constexpr uintptr_t kHugePage = 2 * 1024 * 1024;
    // The start rounds up and the end rounds down to 2 MiB. With 4 MiB of rows from 0x10001000,
    // the end is 0x10401000 and the range becomes 0x10200000 to 0x10400000: one huge page. When
    // none fits, the test below also keeps the unsigned difference from wrapping.
    const uintptr_t hugeFirst = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t hugeLast = end & ~(kHugePage - 1);
    if (hugeLast > hugeFirst)
        madvise(reinterpret_cast<void*>(hugeFirst), hugeLast - hugeFirst, MADV_HUGEPAGE);
    // This has to follow the huge page advice: populating faults the pages in, and the kernel
    // picks their size at that moment. It leaves the contents as they are.
    const uintptr_t first = (begin + page - 1) & ~(page - 1);
    const uintptr_t last = end & ~(page - 1);
    if (page > 0 && last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
    return true;
}

bool TTextureData::LoadPvr(const TString& colourFile, const TString& alphaFile)
{
    LogLine(TString::Printf("PVR textures can not be loaded on devices other than iPhone. Color = %s\tAlpha = %s",
                            colourFile.CStr(), alphaFile.CStr()));
    return false;
}

TDx9TextureData::~TDx9TextureData()
{
    ReleaseReadBack();
    ReleaseTexture();
}

// The recorded sizes and flags stay, which lets RestoreDeviceData make the texture again. Clearing
// mCreated makes Lock, UpdateRect, SetPixels and CopyTo turn callers away from the null pointer.
void TDx9TextureData::ReleaseTexture()
{
    if (mTexture != nullptr) {
        mTexture->Release();
        mTexture = nullptr;
    }
    mCreated = false;
}

void TDx9TextureData::ReleaseReadBack()
{
    if (mReadBack != nullptr) {
        mReadBack->Release();
        mReadBack = nullptr;
    }
}

// The old texture goes first and the sizes are recorded before anything can fail. After a refusal
// the object therefore holds the new sizes with mCreated false.
bool TDx9TextureData::Create(int32_t width, int32_t height, bool clear)
{
    SetFlag(kOpaque, false);
    ReleaseTexture();
    mWidth = mSurfaceWidth = width;
    mHeight = mSurfaceHeight = height;
    IDirect3DDevice9* device = TDx9View::CurrentDevice();
    if (device == nullptr || width <= 0 || height <= 0)
        return false;
    // Direct3D 9 accepts neither render targets nor dynamic textures in the managed pool. A
    // texture with both flags is made as a render target.
    DWORD usage = 0;
    D3DPOOL pool = D3DPOOL_MANAGED;
    if (IsRenderTarget()) {
        usage = D3DUSAGE_RENDERTARGET;
        pool = D3DPOOL_DEFAULT;
    } else if (HasFlag(kDynamic)) {
        usage = D3DUSAGE_DYNAMIC;
        pool = D3DPOOL_DEFAULT;
    }
    if (FAILED(device->CreateTexture(static_cast<UINT>(width), static_cast<UINT>(height), 1, usage, D3DFMT_A8R8G8B8,
                                     pool, &mTexture, nullptr))) {
        mTexture = nullptr;
        return false;
    }
    // Set before Clear, which goes through Lock and would otherwise be refused.
    mCreated = true;
    if (clear)
        Clear();
    return true;
}

// Leaves mReadBack set and locked on success, for Unlock to finish with. Each failure after its
// creation releases it again.
bool TDx9TextureData::LockRenderTarget(D3DLOCKED_RECT& locked, int32_t mode)
{
    IDirect3DDevice9* device = TDx9View::CurrentDevice();
    if (device == nullptr ||
        FAILED(device->CreateOffscreenPlainSurface(static_cast<UINT>(mSurfaceWidth), static_cast<UINT>(mSurfaceHeight),
                                                   D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &mReadBack, nullptr))) {
        mReadBack = nullptr;
        return false;
    }
    // A write-only lock skips the copy from the device, so its caller cannot count on finding the
    // old pixels. GetRenderTargetData needs a system-memory surface of the same size and format,
    // hence the surface dimensions above.
    if (mode != kLockWriteOnly) {
        IDirect3DSurface9* level = nullptr;
        if (FAILED(mTexture->GetSurfaceLevel(0, &level))) {
            ReleaseReadBack();
            return false;
        }
        const bool read = SUCCEEDED(device->GetRenderTargetData(level, mReadBack));
        // GetSurfaceLevel added a reference, which is given back whether or not the read
        // succeeded.
        level->Release();
        if (!read) {
            ReleaseReadBack();
            return false;
        }
    }
    if (FAILED(mReadBack->LockRect(&locked, nullptr, mode == kLockReadOnly ? D3DLOCK_READONLY : 0))) {
        ReleaseReadBack();
        return false;
    }
    return true;
}

bool TDx9TextureData::Lock(uint32_t** pixels, int32_t* pitch, int32_t mode)
{
    if (mLocked)
        return false;
    // Dropped before the lock is tried, so even a write lock that then fails loses the flag.
    if (mode != kLockReadOnly)
        SetFlag(kOpaque, false);
    // The kept pixels must match the surface exactly: a 64x32 surface needs 2048 of them. The
    // caller gets the vector's own storage, so writes change the kept copy directly.
    if (!mCreated && HasFlag(kSlow) &&
        mKeptPixels.size() == static_cast<size_t>(mSurfaceWidth) * static_cast<size_t>(mSurfaceHeight) &&
        !mKeptPixels.empty()) {
        mLockMode = mode;
        mLocked = true;
        *pixels = mKeptPixels.data();
        *pitch = mSurfaceWidth;
        return true;
    }
    if (!mCreated)
        return false;
    D3DLOCKED_RECT locked{};
    if (IsRenderTarget()) {
        if (!LockRenderTarget(locked, mode))
            return false;
    } else {
        // Discarding is valid only for dynamic textures and throws the old contents away, so a
        // read-write lock never asks for it.
        DWORD flags = 0;
        if (mode == kLockReadOnly)
            flags = D3DLOCK_READONLY;
        else if (mode == kLockWriteOnly && HasFlag(kDynamic))
            flags = D3DLOCK_DISCARD;
        if (FAILED(mTexture->LockRect(0, &locked, nullptr, flags)))
            return false;
    }
    // Recorded only once the lock has succeeded, so that an Unlock after a failed Lock does
    // nothing. Unlock reads the mode to decide whether a render target is copied back.
    mLockMode = mode;
    mLocked = true;
    *pixels = static_cast<uint32_t*>(locked.pBits);
    *pitch = locked.Pitch / 4;
    return true;
}

void TDx9TextureData::Unlock()
{
    if (!mLocked)
        return;
    mLocked = false;
    // A lock on the kept pixels holds nothing on the device, so clearing mLocked is enough.
    if (!mCreated)
        return;
    if (!IsRenderTarget()) {
        if (mTexture != nullptr)
            mTexture->UnlockRect(0);
        return;
    }
    if (mReadBack == nullptr)
        return;
    // The surface must be unlocked before UpdateSurface can read from it.
    mReadBack->UnlockRect();
    IDirect3DDevice9* device = TDx9View::CurrentDevice();
    IDirect3DSurface9* level = nullptr;
    if (mLockMode != kLockReadOnly && device != nullptr && mTexture != nullptr &&
        SUCCEEDED(mTexture->GetSurfaceLevel(0, &level))) {
        device->UpdateSurface(mReadBack, nullptr, level, nullptr);
        level->Release();
    }
    ReleaseReadBack();
}

bool TDx9TextureData::UpdateRect(int32_t x, int32_t y, int32_t width, int32_t height, const uint32_t* pixels)
{
    if (!mCreated || mLocked || pixels == nullptr || x < 0 || y < 0 || width <= 0 || height <= 0 ||
        x + width > mWidth || y + height > mHeight || x + width > mSurfaceWidth || y + height > mSurfaceHeight)
        return false;
    SetFlag(kOpaque, false);
    // Right and bottom are exclusive: x 10 with width 4 gives 10 to 14. The locked pointer then
    // starts at the area's own corner, so CopyRows counts from row 0.
    const RECT area{x, y, x + width, y + height};
    D3DLOCKED_RECT locked{};
    if (FAILED(mTexture->LockRect(0, &locked, &area, 0)))
        return false;
    CopyRows(locked, width, height, pixels, width);
    mTexture->UnlockRect(0);
    return true;
}

bool TDx9TextureData::SetPixels(int32_t width, int32_t height, const uint32_t* pixels)
{
    if (!mCreated || pixels == nullptr || width <= 0 || height <= 0 || width > mSurfaceWidth || height > mSurfaceHeight)
        return false;
    uint32_t* surface = nullptr;
    int32_t pitch = 0;
    // LockForFill expects every row to be written, so a smaller picture, such as 100x50 on a
    // 128x64 surface, takes the plain lock.
    const bool whole = width == mSurfaceWidth && height == mSurfaceHeight;
    if (!(whole ? LockForFill(&surface, &pitch) : Lock(&surface, &pitch, kLockWriteOnly)))
        return false;
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(surface + static_cast<ptrdiff_t>(y) * pitch, pixels + static_cast<ptrdiff_t>(y) * width,
                    static_cast<size_t>(width) * 4);
    Unlock();
    return true;
}

void TDx9TextureData::Clear()
{
    uint32_t* surface = nullptr;
    int32_t pitch = 0;
    if (!Lock(&surface, &pitch, kLockWriteOnly))
        return;
    // Rows already clear are only read: a new texture's storage is, and rows never written
    // stay out of resident memory.
    for (int32_t y = 0; y < mSurfaceHeight; ++y) {
        uint32_t* row = surface + static_cast<ptrdiff_t>(y) * pitch;
        if (std::any_of(row, row + mSurfaceWidth, [](uint32_t pixel) { return pixel != 0; }))
            std::memset(row, 0, static_cast<size_t>(mSurfaceWidth) * 4);
    }
    Unlock();
}

void TDx9TextureData::CopyTo(int32_t x, int32_t y, const TRect* source, const std::shared_ptr<TTexture>& destination)
{
    if (!mCreated || mLocked || destination == nullptr)
        return;
    auto* target = dynamic_cast<TDx9TextureData*>(destination->GetTextureData());
    // A texture is not copied onto itself, as its single level would have to be locked twice at
    // once.
    if (target == nullptr || target->mTexture == nullptr || target->mLocked || target == this)
        return;
    const TRect area = source != nullptr ? *source : TRect(0, 0, mWidth, mHeight);
    if (area.left < 0 || area.top < 0 || area.right > mWidth || area.bottom > mHeight || area.right <= area.left ||
        area.bottom <= area.top)
        return;
    // The area keeps its size, without scaling or clipping: 64 pixels wide at x 200 needs a target
    // at least 264 wide.
    if (x < 0 || y < 0 || x + area.GetWidth() > target->mWidth || y + area.GetHeight() > target->mHeight)
        return;
    target->SetFlag(kOpaque, false);
    const RECT from{area.left, area.top, area.right, area.bottom};
    const RECT to{x, y, x + area.GetWidth(), y + area.GetHeight()};
    D3DLOCKED_RECT read{};
    if (FAILED(mTexture->LockRect(0, &read, &from, D3DLOCK_READONLY)))
        return;
    D3DLOCKED_RECT write{};
    if (FAILED(target->mTexture->LockRect(0, &write, &to, 0))) {
        // The source is already locked at this point and must not stay so when the target refuses.
        mTexture->UnlockRect(0);
        return;
    }
    for (int32_t row = 0; row < area.GetHeight(); ++row)
        std::memcpy(RowOf(write, row), RowOf(read, row), static_cast<size_t>(area.GetWidth()) * 4);
    target->mTexture->UnlockRect(0);
    mTexture->UnlockRect(0);
}

// A device reset fails while default pool resources exist. Managed textures are skipped, as the
// runtime restores them itself.
void TDx9TextureData::ReleaseDeviceData()
{
    if (!IsRenderTarget() && !HasFlag(kDynamic))
        return;
    // Comes before the release, because Unlock needs the device texture and mCreated to end the
    // lock and drop the read-back surface.
    Unlock();
    ReleaseTexture();
}

void TDx9TextureData::RestoreDeviceData()
{
    const bool defaultPool = IsRenderTarget() || HasFlag(kDynamic);
    // Keeping the surface overrides both other conditions, so such a texture passes whatever its
    // name or pool.
    if (!HasFlag(kKeepSurface) && (!defaultPool || mName.IsSet()))
        return;
    if (!defaultPool && mCreated)
        return;
    // Create sets the logical size to the surface size. An image of 100x50 on a 128x64 surface
    // would come back as 128x64, so both sizes are saved and the logical one is put back.
    const int32_t surfaceWidth = mSurfaceWidth;
    const int32_t surfaceHeight = mSurfaceHeight;
    const int32_t width = mWidth;
    const int32_t height = mHeight;
    if (!Create(surfaceWidth, surfaceHeight, false))
        return;
    mWidth = width;
    mHeight = height;
    // With too few kept pixels the texture stays created but unfilled, since SetPixels would read
    // past their end.
    if (HasFlag(kKeepSurface) &&
        mKeptPixels.size() >= static_cast<size_t>(surfaceWidth) * static_cast<size_t>(surfaceHeight))
        SetPixels(surfaceWidth, surfaceHeight, mKeptPixels.data());
}

// Answers as the base version does, but without its log line.
bool TDx9TextureData::LoadPvr(const TString&, const TString&)
{
    return false;
}

} // namespace LF50
