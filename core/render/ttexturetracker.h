// TTextureTracker: the interface that measures texture memory traffic per frame, and
// TNullTextureTracker, the process-wide tracker, which keeps nothing and reports no thrash.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>

namespace LF50 {

class TTexture;

class TTextureTracker {
public:
    virtual ~TTextureTracker() = default;

    // Once per frame, before anything is drawn.
    virtual void Init() = 0;
    // A batch drawn with this texture bound.
    virtual void Touch(const std::shared_ptr<TTexture>& texture) = 0;
    // Bytes that the frame would have uploaded.
    virtual uint32_t TakeFrameThrash() = 0;
    // Forgets every texture.
    virtual void Clear() = 0;

    // The process-wide tracker, made on first use.
    static TTextureTracker& Get();
};

class TNullTextureTracker : public TTextureTracker {
public:
    void Init() override { }
    void Touch(const std::shared_ptr<TTexture>&) override { }
    uint32_t TakeFrameThrash() override { return 0; }
    void Clear() override { }
};

} // namespace LF50
