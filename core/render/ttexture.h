// TTexture: the abstract texture asset that windows, sprites, particles and fonts draw, with
// the entry points by which the rest of the engine obtains textures by name. Surface textures
// own pixels, atlas entries (proxies) draw from a page, animated textures show a frame.
#pragma once

#include <cstdint>
#include <memory>

#include "core/foundation/tasset.h"
#include "core/foundation/trect.h"
#include "core/foundation/tstring.h"
#include "core/foundation/tvector.h"

namespace LF50 {

class TSurfaceTexture;
class TTextureData;
struct TWindowTransform;

class TTexture : public TAsset {
public:
    LF50_CLASS_PROTOCOL

    // Blank texture kinds.
    static constexpr int32_t kBlankPlain = 0;
    static constexpr int32_t kBlankRenderTarget = 1;
    static constexpr int32_t kBlankDynamic = 2;
    static constexpr int32_t kBlankSlow = 3;
    static constexpr int32_t kBlankKeep = 4;
    static constexpr int32_t kBlankKeepDynamic = 5;

    // Draws the texture with the record, only in the renderer's 2D mode. Base: nothing.
    virtual void Draw(const TWindowTransform& transform);
    // Draws at a position with the alpha, the scale and the angle (radians) about it.
    void DrawAt(float x, float y, float alpha, float scale, float angle, uint32_t flags);
    // Copies the source rectangle (null: all) to (x, y) of the destination. Base: nothing.
    virtual void CopyTo(int32_t x, int32_t y, const TRect* source, const std::shared_ptr<TTexture>& destination);
    // The pixels and the pitch in pixels, in a TTextureData::kLock... mode, until Unlock.
    // Base: false.
    virtual bool Lock(uint32_t** pixels, int32_t* pitch, int32_t mode);
    virtual void Unlock();
    virtual bool IsLocked();
    // The logical size in pixels.
    virtual int32_t GetWidth() = 0;
    virtual int32_t GetHeight() = 0;
    virtual TString GetName();
    // A pixel source only: never bound for drawing.
    virtual bool IsSlowLoad() = 0;
    virtual bool IsRenderTarget() = 0;
    virtual bool HasAlpha();
    // Makes every pixel transparent black. Base: nothing.
    virtual void Clear();
    // Writes the pixels to a ".jpg" (quality a fraction, 1 best) or ".png" file. Base: false.
    virtual bool Save(const TString& path, float quality);
    // The quad's corners in the transform's space and the texture coordinates of its top-left
    // and bottom-right (uv may be null).
    virtual void GetQuad(const TWindowTransform& transform, TVec2 corners[4], TVec2 uv[2]);
    // Stored turned by 90 degrees (atlas entries).
    virtual bool IsRotated();
    // The atlas packer must not turn this image.
    virtual bool NoRotate();
    // The part of the device surface the image covers (u, v, width, height in texture-coordinate
    // units) and whether it is stored turned; false when the image covers its whole surface.
    virtual bool GetSubRect(float rect[4], bool* rotated) = 0;
    // The device data that really holds the pixels (an atlas entry answers its page's); null
    // while there is none (not loaded, or dropped for a device reset). Not owned.
    virtual TTextureData* GetTextureData() = 0;

    // The texture of a name (options after "?"): the cached one, else a surface texture queued
    // for loading and answered at once. Empty when no file answers the name.
    static std::shared_ptr<TTexture> Get(const TString& name);
    // A texture whose alpha comes from the red of a mask image; loads on first use.
    static std::shared_ptr<TTexture> GetMasked(const TString& name, const TString& maskName);
    // The cached texture of the lower-cased name; nothing is made.
    static std::shared_ptr<TTexture> Find(const TString& name);
    // An empty texture of a kBlank... kind, registered in the asset cache.
    static std::shared_ptr<TTexture> CreateBlank(int32_t width, int32_t height, bool withAlpha, int32_t kind);
    // The largest width or height of one device texture.
    static int32_t GetMaxSize();
    // The surface that really holds the pixels: the texture itself, or an atlas entry's page's.
    static std::shared_ptr<TSurfaceTexture> GetSurfaceTexture(const std::shared_ptr<TTexture>& texture);
    // Flips mirror within the quad's bounds for every draw (the "noflipcenter" setting).
    static void SetNoFlipCenter(bool noFlipCenter);

    // The asset as a texture; empty when it is none.
    static std::shared_ptr<TTexture> Cast(const std::shared_ptr<TAsset>& asset);

protected:
    TTexture() = default;
};

} // namespace LF50
