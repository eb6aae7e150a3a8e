// TTextureAtlas: packs many small images (textures and the frames of animated textures) into a
// few page textures on the loader thread, and registers one entry (a TProxyTexture) per image
// under the image's own name, so that later requests by name draw from the pages and batch.
//
// Members are added on the main thread (AddImage, AddTexture, AddFrameSource), then Start
// queues the build; the build runs as the atlas's load step under the atlas lock and takes the
// renderer lock for every pixel copy. Progress is two counters, read without the lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <utility>
#include <vector>

#include "core/foundation/tasset.h"
#include "core/foundation/tmutex.h"
#include "core/foundation/trect.h"
#include "core/foundation/tstring.h"
#include "core/render/trectpacker.h"

namespace LF50 {

class TTexture;

// A texture kind made of frames cut from one sheet (animated textures), packed frame by frame.
// The atlas calls these on the loader thread, under its lock.
class TAtlasFrameSource {
public:
    virtual ~TAtlasFrameSource() = default;
    // The member as an asset: its load state and load step.
    virtual std::shared_ptr<TAsset> GetAtlasAsset() = 0;
    virtual int32_t GetAtlasFrameCount() = 0;
    // Frame i's rectangle in the sheet; its size is the frame's size.
    virtual TRect GetAtlasFrameRect(int32_t frame) = 0;
    virtual std::shared_ptr<TTexture> GetAtlasSheet() = 0;
    virtual bool GetAtlasNoRotate() = 0;
    // The member's name before "?": frame i's entry is named "<base>[i]".
    virtual TString GetAtlasBaseName() = 0;
    // True when the sheet's pixels are kept after packing; otherwise the atlas releases its
    // reference and calls DropAtlasSheet.
    virtual bool KeepsAtlasSheet() = 0;
    virtual void DropAtlasSheet() = 0;
    // After the pages exist: the member looks its frames up by their entry names. True when it
    // now holds a texture of its own (the atlas lets go of it); false keeps it in the atlas.
    virtual bool RepointToAtlasFrames() = 0;
};

// The members, the packing state and the results of one atlas; the build runs here.
class TTextureAtlasData {
public:
    // The load step: measures the members, builds the pages and entries, re-points animations.
    // False when the loader was asked to stop (or no page could be made); what was built so
    // far is kept.
    bool Process();
    // The members measured into images (textures first, then animation frames); false when
    // the build is to end.
    bool BuildTextures();
    // One page from the front of the images; false when the build is to end.
    bool BuildPage();

    std::deque<std::shared_ptr<TTexture>> mTextures;
    std::deque<std::shared_ptr<TAtlasFrameSource>> mAnimations;
    std::vector<std::shared_ptr<TAtlasFrameSource>> mKeptAnimations;
    std::vector<std::shared_ptr<TTexture>> mEntries;
    TImageList mImages;
    // Animation frames whose sheet rectangle equals an earlier frame's: {alias, packed image}.
    std::list<std::pair<std::unique_ptr<TTextureImageInfo>, TTextureImageInfo*>> mAliases;
    std::vector<std::shared_ptr<TTexture>> mPages;
    TMutex mLock; // held by the whole build
    std::atomic<int32_t> mTotal{0};
    std::atomic<int32_t> mDone{0};
    std::atomic<bool> mStarted{false};

private:
    // Measures one member texture or animation; false when the build is to end.
    void AddTextureImage(const std::shared_ptr<TTexture>& texture);
    void AddFrameImages(TAtlasFrameSource& source);
    // Appends the image unless it can never fit a page (logged; it stays a standalone texture).
    bool AddImageInfo(std::unique_ptr<TTextureImageInfo> image);
    // A blank page, tried a bounded number of times; null when none came or the loader stops.
    std::shared_ptr<TTexture> MakePage(int32_t width, int32_t height);
    // opaque: every pixel of the member had full alpha.
    void AddEntry(const TRect& rectangle, const TString& name, bool rotated, const std::shared_ptr<TTexture>& page,
                  bool opaque);
    // done += steps while done < total - margin.
    void StepDone(int32_t steps, int32_t margin);
};

class TTextureAtlas : public TAsset {
public:
    LF50_CLASS_PROTOCOL

    // Flags a member texture is fetched with: a pixel source with a cache name of its own, left
    // out of the loader's queue (the build decodes it just before its copy into a page).
    static constexpr const char* kMemberFlags = "slow,proxyload,noqueue";
    // Flags a member animation is fetched with.
    static constexpr const char* kAnimationFlags = "slow,alpha,proxyload,keepsurface";

    // A new empty atlas registered in the asset cache under the name, or under "atlas:<address>"
    // when the name is empty.
    static std::shared_ptr<TTextureAtlas> Create(const TString& name);

    // Removes "atlas:<address>" from the asset cache.
    ~TTextureAtlas() override;

    // Adds the image of a name: an animated texture (fetched with kAnimationFlags) when the
    // name has an animation description, else a texture fetched with kMemberFlags; other names
    // are skipped.
    static void AddImage(TTextureAtlas& atlas, const TString& name);
    // Adds a texture member; its entry gets the texture's name less kMemberFlags.
    void AddTexture(const std::shared_ptr<TTexture>& texture);
    // Adds an animation whose frames are packed (and which is re-pointed at them afterwards).
    void AddFrameSource(const std::shared_ptr<TAtlasFrameSource>& source);

    // Queues the build (not urgent) the first time; later calls do nothing.
    void Start();
    bool IsStarted() const { return mData->mStarted.load(std::memory_order_acquire); }
    // The build's progress 0..1: 0 before Start; 1 once the build has ended (also failed), so
    // an atlas whose members all came to nothing never holds a loading screen.
    virtual float GetProgress();

    bool Process() override;
    // Built ahead of need, after everything a window waits for.
    bool IsBackgroundLoad() const override { return true; }
    void ReleaseResources() override { }
    void RestoreResources() override { }

    const TString& GetName() const { return mName; }
    // The pages and entries made so far. Read them after the build has ended.
    const std::vector<std::shared_ptr<TTexture>>& GetPages() const { return mData->mPages; }
    const std::vector<std::shared_ptr<TTexture>>& GetEntries() const { return mData->mEntries; }

private:
    TTextureAtlas() : mData(std::make_unique<TTextureAtlasData>()) { }

    std::unique_ptr<TTextureAtlasData> mData;
    TString mName;
};

// Turns the source rectangle of the source texture by 90 degrees counter-clockwise into the
// destination rectangle of the page (the source's top row becomes the left column, read from
// the bottom up); rectangles reaching past either texture are logged and cut.
void CopyPixelsRotated(const TRect& destination, const TRect& source, const std::shared_ptr<TTexture>& page,
                       const std::shared_ptr<TTexture>& sourceTexture);

} // namespace LF50
