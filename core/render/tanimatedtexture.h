// TAnimatedTexture: a texture asset made of frames, each a rectangle of one sheet image (or,
// after an atlas build, an atlas entry) with its registration point, optional matrix, alpha and
// anchors, and named timelines that say which frame shows when. It answers the texture
// interface by its current frame. Described by an ".xml" file (or, with the setting
// "animreadoldscript", an older binary ".anm" file); made by the asset manager for those names.
//
// Names may carry options after "?": "keepsurface" (an atlas keeps the sheet), "proxyload"
// (not queued at creation, no frames cut: an atlas provides them), "norotate", "image=<name>"
// (another sheet image); the options also reach the sheet's own name.
//
// Threads: the load step (Process, the readers) runs on the loader thread; everything else on
// the main thread. A query of a texture still not loaded first loads it urgently.
#pragma once

#include <cstdint>
#include <memory>

#include "core/foundation/trect.h"
#include "core/render/tanimatedtexturedata.h"
#include "core/render/ttexture.h"
#include "core/render/ttextureatlas.h"

class TiXmlElement;

namespace LF50 {

class TKeyFramedAnimation;

// An atlas packs its frames when its name is in an atlas group (TTextureAtlas::AddImage).
class TAnimatedTexture : public TTexture, public TAtlasFrameSource {
public:
    LF50_CLASS_PROTOCOL

    // The default timeline's name and frame time, for descriptions without timelines.
    static constexpr const char* kDefaultTimeline = "main";
    static constexpr int32_t kDefaultFrameTime = 50;

    ~TAnimatedTexture() override;

    // The cached or new animated texture of a name ("anims/fire" or "anims/fire.xml", options
    // after "?"); with loadNow it is loaded before the answer. Empty when the description file
    // does not exist, or a "mask=" option names no image. ".anm" names are found only with the
    // setting "animreadoldscript" on.
    static std::shared_ptr<TAnimatedTexture> Get(const TString& name, bool loadNow);
    // A new texture of the name, cached under it and queued for loading unless "proxyload".
    static std::shared_ptr<TAnimatedTexture> Create(const TString& name, bool urgent);

    // The timeline of that name; empty when absent.
    std::shared_ptr<TKeyFramedAnimation> FindTimeline(const TString& name);
    int32_t GetFrameCount();
    // Shows the frame (-1: nothing); other values are ignored.
    void SetFrame(int32_t index);
    int32_t GetCurrentFrameIndex();
    // The current frame's texture; empty when the current frame is not valid. Virtual so that a
    // stand-in can answer for tests of the renderer.
    virtual std::shared_ptr<TTexture> GetCurrentFrameTexture();
    // The record of the frame, null outside the frames.
    const TAnimationFrame* GetFrame(int32_t index);
    // All frames' boxes about their registration points together; all zero without frames.
    TRect GetBounds();
    // (-regx, -regy, width - regx, height - regy); all zero outside the frames.
    TRect GetFrameBounds(int32_t index);
    // The frame's rectangle in the sheet; all zero outside the frames.
    TRect GetFrameRect(int32_t index);
    TPoint GetFrameRegistration(int32_t index);

    // The atlas side. The sheet the frames are cut from (empty once the frames come from an
    // atlas); ReleaseSheet lets go of it. KeepsSurface: the "keepsurface" option.
    std::shared_ptr<TTexture> GetSheet() const { return mData->mSheet; }
    void ReleaseSheet() { mData->mSheet.reset(); }
    bool KeepsSurface() const { return mData->mKeepSurface; }
    // Takes the frames from the textures cached as "<name without options>[<index>]" (empty
    // where none is cached).
    void BuildFramesFromAtlas();
    // A texture that carries this one's device data: while set, release and restore are left
    // to it and it is loaded before this texture draws or answers.
    std::shared_ptr<TTexture> GetOwnTexture() const { return mData->mOwnTexture; }
    // The data record as read (frames, timelines, names); for readers of the whole record.
    const TAnimatedTextureData& GetData() const { return *mData; }

    // The description readers (the load step's first part). ReadFile finds the description of
    // the asset name and reads it; a non-empty imageName or maskName replaces the one read.
    bool ReadFile(const TString& imageName, const TString& maskName);
    bool ReadXml(const TString& fileName);
    bool ReadAnm(const TString& fileName);
    // The timeline of a timeline element (named "main" without a name).
    std::shared_ptr<TKeyFramedAnimation> ReadTimeline(const TiXmlElement& element);

    // The load step: reads the description, loads the sheet and cuts the frames.
    bool Process() override;
    void ReleaseResources() override;
    void RestoreResources() override;

    void Draw(const TWindowTransform& transform) override;
    void CopyTo(int32_t x, int32_t y, const TRect* source, const std::shared_ptr<TTexture>& destination) override;
    bool Lock(uint32_t** pixels, int32_t* pitch, int32_t mode) override;
    void Unlock() override;
    bool IsLocked() override;
    int32_t GetWidth() override;
    int32_t GetHeight() override;
    TString GetName() override;
    bool IsSlowLoad() override;
    bool IsRenderTarget() override;
    bool HasAlpha() override;
    void Clear() override;
    bool Save(const TString& path, float quality) override;
    bool IsRotated() override;
    bool NoRotate() override;
    bool GetSubRect(float rect[4], bool* rotated) override;
    TTextureData* GetTextureData() override;

    // What an atlas asks of a member animation, on the loader thread once it has loaded.
    std::shared_ptr<TAsset> GetAtlasAsset() override;
    int32_t GetAtlasFrameCount() override;
    TRect GetAtlasFrameRect(int32_t frame) override;
    std::shared_ptr<TTexture> GetAtlasSheet() override { return GetSheet(); }
    bool GetAtlasNoRotate() override { return mData->mNoRotate; }
    TString GetAtlasBaseName() override;
    bool KeepsAtlasSheet() override { return KeepsSurface(); }
    void DropAtlasSheet() override { ReleaseSheet(); }
    // Takes the frames from the atlas entries; true when a texture of its own carries them.
    bool RepointToAtlasFrames() override;

protected:
    explicit TAnimatedTexture(const TString& name);

private:
    // Asks for the load (urgently) while it has not started, and for the own texture's.
    void EnsureLoadAsked();
    bool LoadSheet();
    void CutFrames();
    // The default timeline: every frame once, in order, at the default frame time.
    void MakeDefaultTimeline();
    void AddTimeline(const std::shared_ptr<TKeyFramedAnimation>& timeline);
    bool ValidFrame(int32_t index) const;

    std::unique_ptr<TAnimatedTextureData> mData;
    // The "image=" option, handed to every read of the description.
    TString mImageOption;
    // The texture a Lock went to, for its Unlock.
    std::shared_ptr<TTexture> mLocked;
};

} // namespace LF50
