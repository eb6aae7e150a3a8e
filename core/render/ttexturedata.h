// TTextureData: the device side of a texture, made by the view: the record of its name, sizes,
// flags and kept pixels, and the operations on the device texture. TDx9TextureData: its
// Direct3D 9 form, holding one A8R8G8B8 device texture of one level.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/foundation/trect.h"
#include "core/foundation/tstring.h"
#include "platform/d3d9/d3d9.h"

namespace LF50 {

class TTexture;

class TTextureData {
public:
    // Flag bits.
    static constexpr uint32_t kSubRect = 0x01;
    static constexpr uint32_t kRenderTarget = 0x02;
    static constexpr uint32_t kHasAlpha = 0x04;
    static constexpr uint32_t kAlphaFromImage = 0x08;
    static constexpr uint32_t kMipmap = 0x10;
    static constexpr uint32_t kSlow = 0x20;
    static constexpr uint32_t kDynamic = 0x40;
    static constexpr uint32_t kKeepSurface = 0x80;
    // Every texel's alpha was 255 when the picture was loaded; any write clears it.
    static constexpr uint32_t kOpaque = 0x100;

    // Lock modes.
    static constexpr int32_t kLockReadWrite = 0;
    static constexpr int32_t kLockReadOnly = 1;
    static constexpr int32_t kLockWriteOnly = 2;

    TTextureData() = default;
    virtual ~TTextureData() = default;
    TTextureData(const TTextureData&) = delete;
    TTextureData& operator=(const TTextureData&) = delete;

    // Before a device reset: textures of the default pool give up their device texture.
    virtual void ReleaseDeviceData() = 0;
    // After a device reset: unnamed render targets and dynamic textures, and textures that keep
    // their pixels, are made again (a named texture is reloaded by its owner instead).
    virtual void RestoreDeviceData() = 0;
    // Copies a rectangle of pixels (rows width apart) into the texture; false when it does not
    // lie inside the logical size.
    virtual bool UpdateRect(int32_t x, int32_t y, int32_t width, int32_t height, const uint32_t* pixels) = 0;
    // Copies width x height pixels (rows width apart) to the top left of the texture.
    virtual bool SetPixels(int32_t width, int32_t height, const uint32_t* pixels) = 0;
    // Makes the device texture of that size (no rounding to powers of two), cleared to 0 when
    // asked; false when the device refuses it or there is none.
    virtual bool Create(int32_t width, int32_t height, bool clear) = 0;
    // Copies the source rectangle (null: the whole logical image) to (x, y) of the
    // destination's device texture; nothing when either side cannot be locked or it does not fit.
    virtual void CopyTo(int32_t x, int32_t y, const TRect* source, const std::shared_ptr<TTexture>& destination) = 0;
    // Sets every pixel of the surface to 0.
    virtual void Clear() = 0;
    // The whole surface's pixels and its pitch in pixels, in a kLock... mode, until Unlock. A slow
    // texture without a device texture answers its kept pixels.
    virtual bool Lock(uint32_t** pixels, int32_t* pitch, int32_t mode) = 0;
    virtual void Unlock() = 0;
    // Lock in kLockWriteOnly for a caller that writes every row of the surface: its pages, fresh
    // for a new texture, are faulted in by one call rather than one fault per page as rows land.
    bool LockForFill(uint32_t** pixels, int32_t* pitch);
    // Compressed handheld textures: never on this device.
    virtual bool LoadPvr(const TString& colourFile, const TString& alphaFile);

    bool IsCreated() const { return mCreated; }
    // The logical size in pixels.
    int32_t GetWidth() const { return mWidth; }
    int32_t GetHeight() const { return mHeight; }
    void SetSize(int32_t width, int32_t height)
    {
        mWidth = width;
        mHeight = height;
    }
    int32_t GetSurfaceWidth() const { return mSurfaceWidth; }
    int32_t GetSurfaceHeight() const { return mSurfaceHeight; }
    uint32_t GetFlags() const { return mFlags; }
    void SetFlags(uint32_t flags) { mFlags = flags; }
    bool HasFlag(uint32_t flag) const { return (mFlags & flag) != 0; }
    void SetFlag(uint32_t flag, bool on) { mFlags = on ? (mFlags | flag) : (mFlags & ~flag); }
    bool IsRenderTarget() const { return HasFlag(kRenderTarget); }
    bool IsLocked() const { return mLocked; }
    bool IsNoRotate() const { return mNoRotate; }
    void SetNoRotate(bool noRotate) { mNoRotate = noRotate; }
    float GetScale() const { return mScale; }
    void SetScale(float scale) { mScale = scale; }

    const TString& GetName() const { return mName; }
    void SetName(const TString& name) { mName = name; }
    const TString& GetMaskName() const { return mMaskName; }
    void SetMaskName(const TString& name) { mMaskName = name; }

    // Decoded pixels kept for device resets (keep surface), surface-sized.
    const std::vector<uint32_t>& GetKeptPixels() const { return mKeptPixels; }
    void SetKeptPixels(std::vector<uint32_t> pixels) { mKeptPixels = std::move(pixels); }

    // The part of the surface the logical image covers (u, v, width, height).
    const float* GetSubRect() const { return mSubRect; }
    void SetSubRect(float u, float v, float width, float height)
    {
        mSubRect[0] = u;
        mSubRect[1] = v;
        mSubRect[2] = width;
        mSubRect[3] = height;
    }

protected:
    TString mName;
    TString mMaskName;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    int32_t mSurfaceWidth = 0;
    int32_t mSurfaceHeight = 0;
    std::vector<uint32_t> mKeptPixels;
    float mSubRect[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    uint32_t mFlags = 0;
    bool mLocked = false;
    bool mNoRotate = false;
    int32_t mLockMode = kLockReadOnly;
    float mScale = 1.0f;
    bool mCreated = false;
};

class TDx9TextureData : public TTextureData {
public:
    ~TDx9TextureData() override;

    void ReleaseDeviceData() override;
    void RestoreDeviceData() override;
    bool UpdateRect(int32_t x, int32_t y, int32_t width, int32_t height, const uint32_t* pixels) override;
    bool SetPixels(int32_t width, int32_t height, const uint32_t* pixels) override;
    // Render targets and dynamic textures live in the default pool, others are managed.
    bool Create(int32_t width, int32_t height, bool clear) override;
    // Render targets cannot be locked in part, so copies from or into them do nothing.
    void CopyTo(int32_t x, int32_t y, const TRect* source, const std::shared_ptr<TTexture>& destination) override;
    void Clear() override;
    // A render target is read back through a system-memory surface (not for write-only locks)
    // that Unlock copies back unless the lock was read-only.
    bool Lock(uint32_t** pixels, int32_t* pitch, int32_t mode) override;
    void Unlock() override;
    bool LoadPvr(const TString& colourFile, const TString& alphaFile) override;

    // The device texture, null until Create succeeded. Not an added reference.
    IDirect3DTexture9* GetTexture() const { return mTexture; }

private:
    void ReleaseTexture();
    bool LockRenderTarget(D3DLOCKED_RECT& locked, int32_t mode);
    void ReleaseReadBack();

    IDirect3DTexture9* mTexture = nullptr;
    IDirect3DSurface9* mReadBack = nullptr;
};

} // namespace LF50
