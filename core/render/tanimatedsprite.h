// TAnimatedSprite: a sprite showing the frames of an animated texture, chosen by hand
// (SetFrame) or by a timeline played on a clock (PlayAnimation, StartAnimation). Every draw
// first advances the running timeline and shows the frame it reached; measuring and hit tests
// show the sprite's frame as it stands. Several sprites may share one animated texture: each
// selects its own frame before it draws or measures.
//
// The pixel hit test draws the sprite (and its subtree) once more into a small target; that
// draw never advances a timeline, so asking whether a point hits does not move the animation
// on. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "core/render/t2danimationinstance.h"
#include "core/render/tsprite.h"

namespace LF50 {

class TAnimatedTexture;
class TAnimation;
class TClock;

class TAnimatedSprite : public TSprite, private TAnimationFrameTarget {
public:
    LF50_CLASS_PROTOCOL

    static std::shared_ptr<TAnimatedSprite> Create(int32_t layer = 0);
    // Lets go of the running animation first, so that it never tells a sprite that is gone.
    ~TAnimatedSprite() override;

    // Advances the running animation (taking the texture a switch went to), then draws the
    // frame it shows. Nothing is advanced while a hit test draws.
    void Draw(const TWindowTransform& parent, int32_t depth = kAllDepths) override;
    // The frame's own matrix and registration point apply, as when it is drawn.
    TRect GetBounds(const TWindowTransform& parent, int32_t depth = kAllDepths) override;
    bool HitTest(const TPoint& point, const TWindowTransform& parent, int32_t threshold,
                 int32_t depth = kAllDepths) override;
    // An animated texture shows its frame 0; any other texture (or none) leaves no frames.
    void SetTexture(const std::shared_ptr<TTexture>& texture) override;

    // -1 shows nothing; below -1 is ignored. A running animation goes on from that frame.
    virtual void SetFrame(int32_t index);
    virtual int32_t GetFrame() const { return mFrame; }
    // The texture's frame count, 1 without an animated texture.
    virtual int32_t GetFrameCount();

    // Plays the animated texture's timeline of that name (nothing without one or such a timeline).
    void PlayAnimation(const TString& name);
    // Plays the animation on the sprite's clock from now; null stops.
    void StartAnimation(const std::shared_ptr<TAnimation>& animation);
    // Drops the running animation, leaving the frame it showed.
    void StopAnimation();
    // Null: the engine's time. Handed on to the running animation.
    void SetClock(std::shared_ptr<TClock> clock);
    const std::shared_ptr<TClock>& GetClock() const { return mClock; }
    const std::shared_ptr<T2dAnimationInstance>& GetAnimationInstance() const { return mAnimation; }
    const std::shared_ptr<TAnimatedTexture>& GetAnimatedTexture() const { return mAnimatedTexture; }
    // True while this sprite's animation runs, or (depth generations down, negative: all) that
    // of an animated child.
    bool IsAnimating(int32_t depth = kAllDepths) const;

private:
    explicit TAnimatedSprite(int32_t layer);

    void ShowAnimationFrame(int32_t frame) override;
    // Makes the shared texture show this sprite's frame.
    void SelectFrame();

    int32_t mFrame = 0;
    std::shared_ptr<TAnimatedTexture> mAnimatedTexture;
    std::shared_ptr<T2dAnimationInstance> mAnimation;
    std::shared_ptr<TClock> mClock;
};

} // namespace LF50
