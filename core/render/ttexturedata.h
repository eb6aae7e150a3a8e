// TTextureData: the device side of a texture, made by the view; TDx9TextureData: its Direct3D 9
// form, holding one A8R8G8B8 device texture of one level.
#pragma once

#include <cstdint>

#include "platform/d3d9/d3d9.h"

namespace LF50 {

class TTextureData {
public:
    // Flag bits.
    static constexpr uint32_t kRenderTarget = 0x02;
    static constexpr uint32_t kDynamic = 0x40;

    virtual ~TTextureData() = default;

    // Makes the device texture of that size (no rounding to powers of two); false when the
    // device refuses it or there is none.
    virtual bool Create(int32_t width, int32_t height) = 0;

    // The logical size in pixels.
    int32_t GetWidth() const { return mWidth; }
    int32_t GetHeight() const { return mHeight; }
    uint32_t GetFlags() const { return mFlags; }
    void SetFlags(uint32_t flags) { mFlags = flags; }
    bool IsRenderTarget() const { return (mFlags & kRenderTarget) != 0; }

protected:
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    int32_t mSurfaceWidth = 0;
    int32_t mSurfaceHeight = 0;
    uint32_t mFlags = 0;
};

class TDx9TextureData : public TTextureData {
public:
    ~TDx9TextureData() override;

    // Render targets and dynamic textures live in the default pool, others are managed.
    bool Create(int32_t width, int32_t height) override;

    // The device texture, null until Create succeeded. Not an added reference.
    IDirect3DTexture9* GetTexture() const { return mTexture; }

private:
    void ReleaseTexture();

    IDirect3DTexture9* mTexture = nullptr;
};

} // namespace LF50
