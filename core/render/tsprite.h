// TSprite: the engine's 2D scene-graph node. A sprite draws its texture with its own
// TWindowTransform placed under its parent's, then its children: those of negative layers
// below it, the others above it, each group in ascending layer order. Sprites answer their
// bounds and hit tests, by box or by the alpha of the pixel under a point.
//
// Sprites live in shared pointers (TSprite::Create); a child is owned by its parent's list and
// knows the parent through a plain back pointer, which the parent clears when it lets the
// child go or is destroyed. A subclass that shows changing frames (animated textures) hooks in
// through the virtual Draw, GetBounds, HitTest, SetTexture and DrawSelf. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "core/foundation/tcvlinklist.h"
#include "core/foundation/trect.h"
#include "core/foundation/ttypeprotocol.h"
#include "core/render/twindowtransform.h"

namespace LF50 {

class TSprite;
class TTexture;

// Sprite lists sort by layer; equal layers keep their order.
template <>
struct TCvLess<std::shared_ptr<TSprite>> {
    bool operator()(const std::shared_ptr<TSprite>& a, const std::shared_ptr<TSprite>& b) const;
};

class TSprite : public TTypedObject, public std::enable_shared_from_this<TSprite> {
public:
    LF50_CLASS_PROTOCOL

    // Bounds of a sprite with nothing to measure.
    static constexpr int32_t kEmptyBound = 10000000;
    // The smallest box, in pixels, that the box hit test accepts.
    static constexpr int32_t kMinHitSize = 42;
    // Generations drawn or measured below a sprite: all of them.
    static constexpr int32_t kAllDepths = -1;

    // A sprite of layer 0 showing the texture (or nothing).
    static std::shared_ptr<TSprite> Create(const std::shared_ptr<TTexture>& texture = {});
    // Clears the back pointers of the children and lets them go.
    ~TSprite() override;
    TSprite(const TSprite&) = delete;
    TSprite& operator=(const TSprite&) = delete;

    // Draws the sprite and depth generations below it (negative: all) in the renderer's 2D
    // mode; nothing when the sprite is hidden.
    virtual void Draw(const TWindowTransform& parent, int32_t depth = kAllDepths);
    // False when the child is not in this sprite's list.
    virtual bool RemoveChild(std::shared_ptr<TSprite> child);
    // The box of the texture's quad and of depth generations of children, in the parent's
    // space; left and top kEmptyBound, right and bottom -kEmptyBound when nothing is there.
    virtual TRect GetBounds(const TWindowTransform& parent, int32_t depth = kAllDepths);
    // threshold < 0: the point lies in the bounds widened to at least kMinHitSize pixels.
    // Otherwise the point lies in the bounds and the pixel drawn under it has at least that
    // alpha (0..255). Hidden sprites and empty bounds are never hit.
    virtual bool HitTest(const TPoint& point, const TWindowTransform& parent, int32_t threshold,
                         int32_t depth = kAllDepths);
    virtual void SetTexture(const std::shared_ptr<TTexture>& texture);
    // Restores ascending layer order (stable).
    virtual void SortChildren();

    // Appends the child (taking it from another parent first) and sorts by layer unless
    // keepOrder. A child already here stays where it is; the sprite itself or one of its
    // ancestors is refused with a log line, since it would make the tree a cycle.
    void AddChild(std::shared_ptr<TSprite> child, bool keepOrder = false);
    void RemoveAllChildren();

    const std::shared_ptr<TTexture>& GetTexture() const { return mTexture; }
    TWindowTransform& GetTransform() { return mTransform; }
    const TWindowTransform& GetTransform() const { return mTransform; }
    void SetPosition(const TVec2& position);
    int32_t GetLayer() const { return mLayer; }
    // Moves the sprite to its place among its parent's children.
    void SetLayer(int32_t layer);
    bool IsVisible() const { return mVisible; }
    void SetVisible(bool visible) { mVisible = visible; }
    TSprite* GetParent() const { return mParent; }
    const TCvLinkList<std::shared_ptr<TSprite>>& GetChildren() const { return mChildren; }

    // Sprites alive now; the shared hit-test target goes with the last one.
    static int32_t GetLiveCount();

protected:
    explicit TSprite(int32_t layer);
    // Draws the texture with the combined transform.
    virtual void DrawSelf(const TWindowTransform& transform);

private:
    // The alpha test of HitTest, on a small render target.
    bool HitPixel(const TPoint& point, const TWindowTransform& parent, int32_t threshold, int32_t depth);

    TSprite* mParent = nullptr;
    bool mVisible = true;
    int32_t mLayer;
    std::shared_ptr<TTexture> mTexture;
    TWindowTransform mTransform;
    TCvLinkList<std::shared_ptr<TSprite>> mChildren;
};

} // namespace LF50
