// TSurfaceTexture: the texture that owns pixels: every image file the game shows and every
// blank texture made at run time (render targets, dynamic textures, atlas pages). It owns the
// device data the view makes for it. Image textures are decoded on the loader thread.
//
// Image names may carry options after "?": "slow"/"simple" (a pixel source, never drawn),
// "norotate", "noalpha", "alpha", "mipmap", "mask=<image>" (alpha from that image's red), and
// "noqueue" (load on first use). A resolved file whose path holds "~x2" or "~x05" is drawn at
// its size divided by 2 or 0.5.
#pragma once

#include <atomic>

#include <cstdint>
#include <memory>

#include "core/foundation/tstring.h"
#include "core/render/ttexture.h"

namespace LF50 {

struct TDecodedImage;

class TSurfaceTexture : public TTexture {
public:
    LF50_CLASS_PROTOCOL

    // Unlocks a texture still locked and takes an unnamed one out of the asset cache.
    ~TSurfaceTexture() override;

    // The texture of an image name, cached and queued for loading (urgent: loaded before the
    // answer, empty when that failed). Empty when no file answers the name.
    static std::shared_ptr<TTexture> Create(const TString& name, bool urgent);
    // An image whose alpha is the red of a mask image; a non-urgent one loads on first use.
    static std::shared_ptr<TTexture> CreateMasked(const TString& name, const TString& maskName, bool urgent);
    // An empty texture of a TTexture::kBlank... kind, born loaded; empty when the device refuses.
    static std::shared_ptr<TTexture> CreateBlank(bool withAlpha, int32_t width, int32_t height, int32_t kind,
                                                 bool doNotRegister);
    // A new texture in kAssetNotLoaded; registered in the asset cache under the name (an empty
    // name under MakeName's) unless told not to.
    static std::shared_ptr<TSurfaceTexture> CreateNamed(const TString& name, bool doNotRegister);
    // The image file behind a name (".pvr", then the name's own extension, then ".jpg", ".png",
    // ".jp2"), options kept; empty when none exists.
    static TString Resolve(const TString& name);

    // The cache name of an unnamed texture, from its address.
    TString MakeName() const;

    bool Process() override;
    // An atlas member ("proxyload"): its pixels are packed ahead of any need.
    bool IsBackgroundLoad() const override;
    void ReleaseResources() override;
    void RestoreResources() override;

    void Draw(const TWindowTransform& transform) override;
    void CopyTo(int32_t x, int32_t y, const TRect* source, const std::shared_ptr<TTexture>& destination) override;
    // Takes the renderer lock until Unlock; render targets lock only read-only. On the main thread
    // a picture not loaded yet, or being decoded by the loader thread, is waited for first.
    bool Lock(uint32_t** pixels, int32_t* pitch, int32_t mode) override;
    void Unlock() override;
    bool IsLocked() override;
    int32_t GetWidth() override;
    int32_t GetHeight() override;
    TString GetName() override;
    // The image a load step reads: a blank texture named so fills in from that file.
    void SetName(const TString& name);
    bool IsSlowLoad() override;
    bool IsRenderTarget() override;
    bool HasAlpha() override;
    void Clear() override;
    bool Save(const TString& path, float quality) override;
    bool NoRotate() override;
    bool GetSubRect(float rect[4], bool* rotated) override;
    TTextureData* GetTextureData() override;
    // The device surface's size; 0 x 0 without data.
    void GetSurfaceSize(int32_t& width, int32_t& height);
    // Called when loading has finished.
    virtual void OnLoaded();
    // The size the load step will give a texture not loaded yet, pixel sources too, read from the
    // file's header without decoding (an atlas measures its members so); false when only the load
    // tells (other formats, pictures above the largest texture) or the texture is loaded already.
    bool SizeBeforeLoad(int32_t& width, int32_t& height);

protected:
    TSurfaceTexture();

private:
    // Parses the options, decodes and merges, makes the device texture and uploads.
    bool LoadData(const TString& name, const TString& maskName);
    // Decodes the resolved file by its extension.
    bool Decode(const TString& resolved, bool& alphaReported, TDecodedImage& image);
    void ComputeSubRect();
    void LoadIfNotLoaded();
    // The size a load step would give, read from the file's header once: a window sized by its
    // picture need not wait for the decode. False for kinds whose size only the load tells
    // (pixel sources, other formats, pictures above the largest texture).
    bool HeaderSize(int32_t& width, int32_t& height);
    // The header's size (width << 32 | height) or kHeaderNone, and whether a PNG brings alpha;
    // pixel sources are read only when asked for.
    int64_t ReadHeaderSize(bool pixelSources, bool& alpha) const;
    // The key of HeaderSize's answer among those kept (the file's name and the option that
    // changes the answer), with the location of that file; empty when there is none (a pixel
    // source, whose answer no file gives).
    TString HeaderKey(TString& location) const;
    // ReadHeaderSize(false), its answer kept under its key with the file's stamp.
    int64_t ReadAndKeepHeader(bool& alpha) const;
    // The answer kept under the key while its file is as it was read; reads nothing.
    bool KnownHeader(int64_t& known, bool& alpha) const;
    // After a load, on the loader: the header's answer kept unless this texture or the run
    // already knows it.
    void KeepHeaderOfLoad() const;
    // True when the picture on its way surely has alpha: a PNG always decodes with it, unless
    // "noalpha" drops it. False also when only the load tells.
    bool HeaderAlpha();

    std::unique_ptr<TTextureData> mData;
    bool mHeldRendererLock = false;
    // HeaderSize's answer: kHeaderUnread, kHeaderNone or width << 32 | height.
    static constexpr int64_t kHeaderUnread = -1;
    static constexpr int64_t kHeaderNone = -2;
    std::atomic<int64_t> mHeaderSize{kHeaderUnread};
    std::atomic<bool> mHeaderAlpha{false}; // stored before mHeaderSize
};

} // namespace LF50
