// TTexture: the abstract texture asset that windows, sprites, particles and fonts draw. This
// holds the operations the renderer, the display handler and the draw cache call; the texture
// classes (surface textures, atlas entries, animated textures) answer them.
#pragma once

#include <cstdint>
#include <memory>

#include "core/foundation/tasset.h"

namespace LF50 {

class TTextureData;

class TTexture : public TAsset {
public:
    LF50_CLASS_PROTOCOL

    // The logical size in pixels.
    virtual int32_t GetWidth() = 0;
    virtual int32_t GetHeight() = 0;
    // A pixel source only: never bound for drawing.
    virtual bool IsSlowLoad() = 0;
    virtual bool IsRenderTarget() = 0;
    // The part of the device surface the image covers (u, v, width, height in texture-coordinate
    // units) and whether it is stored turned; false when the image covers its whole surface.
    virtual bool GetSubRect(float rect[4], bool* rotated) = 0;
    // The device data that really holds the pixels (an atlas entry answers its page's); null
    // while there is none (not loaded, or dropped for a device reset). Not owned.
    virtual TTextureData* GetTextureData() = 0;

    // The asset as a texture; empty when it is none.
    static std::shared_ptr<TTexture> Cast(const std::shared_ptr<TAsset>& asset);

protected:
    TTexture() = default;
};

} // namespace LF50
