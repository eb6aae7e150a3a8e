// TTextureTracker: measures texture memory traffic per frame. It models a video memory of the
// size of the setting "virtualvram" holding the textures drawn most recently, and counts the
// bytes of textures that a frame would have had to upload into it (the thrash).
// TNullTextureTracker keeps nothing and reports no thrash; it is the process-wide tracker, so
// the measurement costs nothing unless the accounting tracker is put in its place.
// Main thread only.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>

namespace LF50 {

class TTexture;

class TTextureTracker {
public:
    TTextureTracker() = default;
    virtual ~TTextureTracker() = default;
    TTextureTracker(const TTextureTracker&) = delete;
    TTextureTracker& operator=(const TTextureTracker&) = delete;

    // Once per frame, before anything is drawn: a changed capacity empties the model.
    virtual void Init();
    // A batch drawn with this texture bound: its surface (an atlas entry's page, an animated
    // texture's frame's page) becomes the most recent; one not held is uploaded, evicting the
    // least recent until it fits.
    virtual void Touch(const std::shared_ptr<TTexture>& texture);
    // Bytes that the frame would have uploaded.
    virtual uint32_t TakeFrameThrash();
    // Forgets every texture.
    virtual void Clear();

    uint32_t GetTotal() const { return mTotal; }

    // The process-wide tracker, made on first use.
    static TTextureTracker& Get();

private:
    struct TEntry {
        std::weak_ptr<TTexture> mTexture;
        uint32_t mBytes = 0;
    };
    using TRecency = std::list<TEntry>;

    // Least recently drawn first.
    TRecency mRecency;
    std::map<std::weak_ptr<TTexture>, TRecency::iterator, std::owner_less<std::weak_ptr<TTexture>>> mIndex;
    uint32_t mTotal = 0;
    uint32_t mCapacity = 0;
    uint32_t mThrash = 0;
};

class TNullTextureTracker : public TTextureTracker {
public:
    void Init() override { }
    void Touch(const std::shared_ptr<TTexture>&) override { }
    uint32_t TakeFrameThrash() override { return 0; }
    void Clear() override { }
};

} // namespace LF50
