// The scene item's frame animation: the animated sprite on the game's animation clock, the
// two-frame morph (drawn blended, or rendered into a texture of the animation's bounds), and
// the sprite's position as the save record keeps it.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/foundation/tdesignsize.h"
#include "core/foundation/tlog.h"
#include "core/render/t2danimationinstance.h"
#include "core/render/tanimatedsprite.h"
#include "core/render/tanimatedtexture.h"
#include "core/render/trenderer.h"
#include "core/render/twindowtransform.h"
#include "game/base/gamecontext.h"
#include "game/scene/tgameitem.h"

using namespace LF50;

namespace {

// Sprite blend modes of the morph: mode 0 draws with 2, mode 1 with 0; mode 2 renders the two
// frames with 5 and 6.
constexpr int32_t kMorphBlendAdditive = 2;
// Drawn in mode 1, and in any other non-zero mode that reaches the two-frame branch of
// DrawAnimation.
constexpr int32_t kMorphBlendNormal = 0;
constexpr int32_t kMorphRenderFirst = 5;
constexpr int32_t kMorphRenderSecond = 6;

} // namespace

std::shared_ptr<TAnimatedTexture> TGameItem::AnimationTexture(const TString& name)
{
    return TAnimatedTexture::Get(name, true);
}

// The texture is found and the new sprite made before any member changes, so a false return leaves
// the running animation as it was.
bool TGameItem::SetAnimation(const TString& name, int32_t morphTime, bool looped, const TString& sequence)
{
    std::shared_ptr<TAnimatedTexture> texture = AnimationTexture(name);
    if (!texture) {
        LogLine(TString::Format("[TGameItem::SetAnimation] %s: no animation %s.", GetName(), name));
        return false;
    }
    std::shared_ptr<TAnimatedSprite> sprite = TAnimatedSprite::Create();
    if (!sprite)
        return false;
    ModifyState(itNoPixelMap, true);
    mAnimation = name;
    mMorphClock = 0.0f;
    mMorphTime = morphTime;
    mLooped = looped;
    // Only a replaced sprite resets the phase; one set before the first sprite exists is kept and
    // shifts that first morph.
    if (mSprite)
        mMorphPhase = 0;
    mSprite = std::move(sprite);
    mSprite->SetClock(gGameClock);
    mSprite->SetTexture(texture);
    mAnimatedTexture = texture;
    const TRect bounds = texture->GetBounds();
    // Raised to 1 for the blank texture alone, so that empty bounds still give it a size; the base
    // size below uses the real width.
    const int32_t width = std::max(bounds.GetWidth(), 1);
    const int32_t height = std::max(bounds.GetHeight(), 1);
    // Mode 2 shows a picture of its own, which RenderMorph fills; the other modes share the
    // animation's texture.
    if (mMorphMode == 2)
        mImageTexture = TTexture::CreateBlank(width, height, true, TTexture::kBlankRenderTarget);
    else
        mImageTexture = texture;
    mBaseWidth = ToCoordinate(static_cast<float>(bounds.GetWidth()) * mScale);
    mBaseHeight = ToCoordinate(static_cast<float>(bounds.GetHeight()) * mScale);
    mSequence = sequence;
    // With a morph time the frames come from GetMorphFrames and the clock, so the sprite's own
    // playback is left alone.
    if (morphTime == 0)
        mSprite->PlayAnimation(sequence);
    StartAnimating();
    return true;
}

void TGameItem::StartAnimation(const TString& sequence)
{
    if (mSprite) {
        mSprite->SetFrame(0);
        mSprite->PlayAnimation(sequence);
        mSequence = sequence;
        mStart = true;
    }
    // The phase goes back to 0 even when there is no sprite to start.
    mMorphPhase = 0;
}

void TGameItem::StopItemAnimation()
{
    if (mSprite)
        mSprite->StopAnimation();
    mStart = false;
}

// Turns the clock into two neighbouring frames and the second one's weight. With 4 frames, a morph
// time of 100, a clock of 0.25 and phase 0, t is 250: frames 2 and 3 at weight 0.5. On false the
// outputs must not be used.
bool TGameItem::GetMorphFrames(int32_t& first, int32_t& second, float& weight) const
{
    if (!mSprite || !mAnimatedTexture || mMorphTime < 1)
        return false;
    const int64_t frames = mAnimatedTexture->GetFrameCount();
    if (frames < 1)
        return false;
    const int64_t morphTime = mMorphTime;
    int64_t t = static_cast<int64_t>(std::trunc(static_cast<double>(mMorphClock) * 1000.0)) + mMorphPhase;
    if (!mLooped) {
        // Without looping, t stops one step short of the last frame's own turn. For 4 frames of
        // 100 the limit is 299, giving frames 2 and 3 at weight 0.99, so the last never blends
        // back into frame 0. A single frame gives -1 and no morph.
        const int64_t limit = frames * morphTime - morphTime - 1;
        if (limit < 0)
            return false;
        t = std::min(t, limit);
    }
    // A negative sum of clock and phase would give a negative weight and frame index.
    t = std::max<int64_t>(t, 0);
    weight = static_cast<float>(t % morphTime) / static_cast<float>(morphTime);
    first = static_cast<int32_t>((t / morphTime) % frames);
    // When looped, the last frame blends into frame 0, and a single frame blends with itself.
    second = static_cast<int32_t>((first + 1) % frames);
    return true;
}

void TGameItem::RenderMorph()
{
    if (mMorphMode != 2 || !mImageTexture || !mImageTexture->IsRenderTarget())
        return;
    int32_t first = 0;
    int32_t second = 0;
    float weight = 0.0f;
    if (!GetMorphFrames(first, second, weight))
        return;
    TRenderer* renderer = TRenderer::Existing();
    // A render target can't be opened in the middle of other drawing, so the texture keeps its
    // last picture until a later call.
    if (renderer == nullptr || renderer->IsDrawing())
        return;
    const TRect bounds = mAnimatedTexture->GetBounds();
    mImageTexture->Clear();
    if (!renderer->BeginRenderTarget(mImageTexture))
        return;
    if (renderer->Begin2d()) {
        TWindowTransform transform;
        // Shifts the bounds' corner to the texture's origin: a left edge of -20 moves the frames
        // 20 to the right.
        transform.mMatrix.m[6] = -static_cast<float>(bounds.left);
        transform.mMatrix.m[7] = -static_cast<float>(bounds.top);
        DrawSpriteFrame(transform, first, 1.0f - weight, kMorphRenderFirst);
        DrawSpriteFrame(transform, second, weight, kMorphRenderSecond);
        renderer->End2d();
    }
    // Pairs with BeginRenderTarget, so it runs even when the 2D block did not begin.
    renderer->EndRenderTarget();
}

// Overwrites the sprite's own transform and frame and leaves them so. The sprite must exist; both
// callers know it does once GetMorphFrames has returned true.
void TGameItem::DrawSpriteFrame(const TWindowTransform& transform, int32_t frame, float alpha, int32_t blend)
{
    TWindowTransform& own = mSprite->GetTransform();
    own = transform;
    own.mAlpha = alpha;
    own.mBlendMode = blend;
    mSprite->SetFrame(frame);
    mSprite->Draw(TWindowTransform());
}

// The sprite and the animated texture must both be set before this is called.
void TGameItem::DrawAnimation(float alpha)
{
    TRenderer* renderer = TRenderer::Instance();
    const TRect rect = GetGlobalRect();
    const TRect bounds = mAnimatedTexture->GetBounds();
    // Undoes the initial scale to get the width that counts as factor 1. A base width of 200 at
    // initial scale 0.5 gives 400, so a rectangle 200 wide draws at factor 0.5.
    const float baseWidth = static_cast<float>(mBaseWidth) / mInitialScale;
    const float factor = baseWidth != 0.0f ? static_cast<float>(rect.GetWidth()) / baseWidth : 1.0f;
    const float zoom = mZoom != 0.0f ? mZoom : 1.0f;
    TWindowTransform transform;
    transform.mMatrix.Scale(factor);
    if (mAngle != 0.0f)
        transform.mMatrix.Rotate(mAngle);
    float x = -static_cast<float>(bounds.left) * factor / zoom;
    float y = -static_cast<float>(bounds.top) * factor / zoom;
    const TColor color = GetColor();
    // The tint stays opaque because the alpha argument travels separately in mAlpha and would
    // otherwise count twice.
    transform.mTint = TColor(color.r, color.g, color.b, 1.0f);
    transform.mFlags =
        (mHFlip ? TWindowTransform::kFlipHorizontal : 0) | (mVFlip ? TWindowTransform::kFlipVertical : 0);
    const TRect savedClip = renderer->GetClipRect();
    if (!ShouldClip()) {
        const TRect screen(0, 0, kDesignWidth, kDesignHeight);
        renderer->SetViewport(screen);
        renderer->SetClipRect(screen);
        // The viewport now spans the whole design screen, so the item's own corner has to be added
        // here and in no other branch.
        x += static_cast<float>(rect.left);
        y += static_cast<float>(rect.top);
    } else if (mClipByParent != 0 && GetParent() != nullptr) {
        renderer->SetClipRect(GetParent()->GetScreenRect());
    }
    transform.mMatrix.m[6] = x;
    transform.mMatrix.m[7] = y;
    // Opens a 2D block only if none is running, and below closes only the one opened here.
    const bool entered = !renderer->Is2d() && renderer->Begin2d();
    int32_t first = 0;
    int32_t second = 0;
    float weight = 0.0f;
    if (mMorphTime != 0 && GetMorphFrames(first, second, weight)) {
        const int32_t blend = mMorphMode == 0 ? kMorphBlendAdditive : kMorphBlendNormal;
        // The weights share out the item's alpha: 0.8 at weight 0.25 draws the first frame at 0.6
        // and the second at 0.2.
        DrawSpriteFrame(transform, first, alpha * (1.0f - weight), blend);
        DrawSpriteFrame(transform, second, alpha * weight, blend);
    } else {
        transform.mAlpha = alpha;
        transform.mBlendMode = mBlend;
        mSprite->GetTransform() = transform;
        mSprite->Draw(TWindowTransform());
    }
    if (entered)
        renderer->End2d();
    renderer->SetClipRect(savedClip);
}

void TGameItem::ReadAnimationPosition(TAnimationPosition& position)
{
    position = TAnimationPosition();
    position.mSequence = mSequence.IsEmpty() ? TString("main") : mSequence;
    // Without a sprite the texture name stays empty, which tells Serialize to keep the name the
    // item already has.
    if (!mSprite)
        return;
    if (mAnimatedTexture)
        position.mTextureName = mAnimatedTexture->GetName();
    position.mFrame = mSprite->GetFrame();
    position.mAnimating = mSprite->IsAnimating(0);
    if (const std::shared_ptr<T2dAnimationInstance>& instance = mSprite->GetAnimationInstance()) {
        position.mKeyframe = instance->GetKeyFrameIndex();
        // Without a key frame the instance's account is no place to go back to.
        position.mKeyframeTime = position.mKeyframe >= 0 ? instance->GetKeyFrameTime() : 0;
    }
}

// SetAnimation builds a fresh sprite and zeroes the morph clock, so everything else is laid over
// it afterwards, and Deserialize sets the saved clock only after this call.
void TGameItem::RestoreAnimationPosition(const TAnimationPosition& position, int32_t morphTime, bool looped, bool start)
{
    if (!SetAnimation(position.mTextureName, morphTime, looped, position.mSequence))
        return;
    if (!start)
        mSprite->StopAnimation();
    mStart = start;
    if (position.mAnimating) {
        // Playing comes first, so that the saved frame and key frame are applied to the sequence
        // just started and are not lost to its start.
        mSprite->PlayAnimation(position.mSequence);
        mSprite->SetFrame(position.mFrame);
        // An instance saved before its first key frame starts afresh.
        const std::shared_ptr<T2dAnimationInstance>& instance = mSprite->GetAnimationInstance();
        if (instance && position.mKeyframe >= 0)
            instance->RestoreKeyFrame(position.mKeyframe, position.mKeyframeTime);
    } else {
        mSprite->StopAnimation();
        mSprite->SetFrame(position.mFrame);
    }
}
