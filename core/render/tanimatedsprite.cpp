// Animated sprites: frame selection, the running timeline and the measurements of frames.
#include "core/render/tanimatedsprite.h"

#include "core/render/tanimatedtexture.h"
#include "core/render/tkeyframedanimation.h"

namespace LF50 {

// Each sprite keeps its own frame number in mFrame and writes it into the animated texture just
// before drawing, measuring or hit testing, because the texture's current frame belongs to
// whichever sprite selected last. While an animation instance is held, Draw drives it: the
// instance is updated, a texture its timeline switched to is adopted, and its frame replaces
// mFrame. StartAnimation and StopAnimation pair the attaching and detaching of the sprite as the
// instance's frame target.
LF50_DEFINE_CLASS_ID(TAnimatedSprite)
LF50_DEFINE_DERIVED_CLASS(TAnimatedSprite, TSprite)

namespace {

// Non-zero while a pixel hit test draws: its draw shows the frames as they stand.
int32_t gHitTestDraws = 0;

// A count, not a flag, so that when hit tests nest (1, 2, 1, 0) the end of the inner one does not
// let the outer one's draw advance timelines.
class THitTestDraw {
public:
    THitTestDraw() { ++gHitTestDraws; }
    ~THitTestDraw() { --gHitTestDraws; }
    THitTestDraw(const THitTestDraw&) = delete;
    THitTestDraw& operator=(const THitTestDraw&) = delete;
};

} // namespace

TAnimatedSprite::TAnimatedSprite(int32_t layer) : TSprite(layer)
{
}

std::shared_ptr<TAnimatedSprite> TAnimatedSprite::Create(int32_t layer)
{
    return std::shared_ptr<TAnimatedSprite>(new TAnimatedSprite(layer));
}

TAnimatedSprite::~TAnimatedSprite()
{
    // GetAnimationInstance hands out shared ownership, so the instance may outlive the sprite
    // while holding a raw pointer to it.
    StopAnimation();
}

void TAnimatedSprite::ShowAnimationFrame(int32_t frame)
{
    mFrame = frame;
}

void TAnimatedSprite::SelectFrame()
{
    // mFrame can lie past the last frame, since SetFrame stores it unchecked. With 4 frames, -1 to
    // 3 are passed on.
    if (mAnimatedTexture != nullptr && mFrame >= -1 && mFrame < mAnimatedTexture->GetFrameCount())
        mAnimatedTexture->SetFrame(mFrame);
}

void TAnimatedSprite::Draw(const TWindowTransform& parent, int32_t depth)
{
    if (mAnimation != nullptr && gHitTestDraws == 0) {
        // Held here: a Lua key frame run by the update may stop this sprite's animation.
        const std::shared_ptr<T2dAnimationInstance> animation = mAnimation;
        animation->Update();
        if (std::shared_ptr<TAnimatedTexture> switched = animation->TakeSwitchedTexture()) {
            // The base version is called because the override would end in SetFrame(0) and
            // overwrite the frame the timeline has just reached.
            TSprite::SetTexture(switched);
            mAnimatedTexture = std::move(switched);
        }
        mFrame = animation->GetCurrentFrame();
    }
    SelectFrame();
    TSprite::Draw(parent, depth);
}

TRect TAnimatedSprite::GetBounds(const TWindowTransform& parent, int32_t depth)
{
    SelectFrame();
    if (mAnimatedTexture == nullptr)
        return TSprite::GetBounds(parent, depth);
    // Measured as drawn: the frame's own matrix applies first, then the sprite's placement, and
    // without an origin of its own the frame's registration point is the origin. Neither
    // reaches the children, which are placed by the sprite's transform alone.
    TWindowTransform& own = GetTransform();
    const TWindowTransform saved = own;
    if (const TAnimationFrame* frame = mAnimatedTexture->GetFrame(mAnimatedTexture->GetCurrentFrameIndex());
        frame != nullptr && frame->HasMatrix()) {
        TMat3 matrix;
        const float* m = frame->mMatrix;
        // The six values fill the first two columns row by row, and m[4] and m[5] land in the last
        // row.
        matrix.Set(m[0], m[1], 0.0f, m[2], m[3], 0.0f, m[4], m[5], 1.0f);
        own.mMatrix = TMat3::Multiply(matrix, own.mMatrix);
    }
    if ((own.mFlags & TWindowTransform::kUseOrigin) == 0) {
        const TPoint registration = mAnimatedTexture->GetFrameRegistration(mFrame);
        own.mOrigin = TVec2{static_cast<float>(registration.x), static_cast<float>(registration.y)};
        own.mFlags |= TWindowTransform::kUseOrigin;
    }
    TRect bounds = TSprite::GetBounds(parent, 0);
    // Must come before Combine below, or the children would inherit the frame's matrix and origin.
    own = saved;
    if (depth != 0) {
        const TWindowTransform combined = TWindowTransform::Combine(parent, own);
        GetChildren().ForEach([&](const std::shared_ptr<TSprite>& child) {
            // A depth of 1 measures the children with 0 and stops there; a negative depth never
            // counts down to 0.
            bounds = bounds.Union(child->GetBounds(combined, depth - 1));
        });
    }
    return bounds;
}

bool TAnimatedSprite::HitTest(const TPoint& point, const TWindowTransform& parent, int32_t threshold, int32_t depth)
{
    const THitTestDraw hitTest;
    SelectFrame();
    return TSprite::HitTest(point, parent, threshold, depth);
}

void TAnimatedSprite::SetTexture(const std::shared_ptr<TTexture>& texture)
{
    TSprite::SetTexture(texture);
    mAnimatedTexture = std::dynamic_pointer_cast<TAnimatedTexture>(texture);
    // Reaches a running animation too: it is not stopped, only set to frame 0.
    SetFrame(0);
}

void TAnimatedSprite::SetFrame(int32_t index)
{
    if (index < -1)
        return;
    mFrame = index;
    if (mAnimatedTexture == nullptr || index >= mAnimatedTexture->GetFrameCount())
        return;
    mAnimatedTexture->SetFrame(index);
    // Without this the next Draw would put the timeline's old frame back over the one set here.
    if (mAnimation != nullptr)
        mAnimation->SetCurrentFrame(index);
}

int32_t TAnimatedSprite::GetFrameCount()
{
    return mAnimatedTexture != nullptr ? mAnimatedTexture->GetFrameCount() : 1;
}

void TAnimatedSprite::PlayAnimation(const TString& name)
{
    // An unknown name gives null, which StartAnimation takes as a stop, so a running animation
    // ends. Without an animated texture it plays on.
    if (mAnimatedTexture != nullptr)
        StartAnimation(mAnimatedTexture->FindTimeline(name));
}

void TAnimatedSprite::StartAnimation(const std::shared_ptr<TAnimation>& animation)
{
    StopAnimation();
    if (animation == nullptr)
        return;
    mAnimation = T2dAnimationInstance::Create(animation, mClock);
    mAnimation->SetFrameTarget(this);
}

void TAnimatedSprite::StopAnimation()
{
    if (mAnimation == nullptr)
        return;
    mAnimation->SetFrameTarget(nullptr);
    mAnimation->Detach();
    mAnimation.reset();
}

void TAnimatedSprite::SetClock(std::shared_ptr<TClock> clock)
{
    mClock = std::move(clock);
    if (mAnimation != nullptr)
        mAnimation->SetClock(mClock);
}

bool TAnimatedSprite::IsAnimating(int32_t depth) const
{
    if (mAnimation != nullptr && mAnimation->IsRunning())
        return true;
    if (depth == 0)
        return false;
    bool animating = false;
    GetChildren().ForEach([&](const std::shared_ptr<TSprite>& child) {
        // The kind test guards the cast. A child of another kind is passed over together with its
        // own children.
        animating = animating ||
            (child->IsKindOf(TAnimatedSprite::ClassId()) &&
             static_cast<const TAnimatedSprite&>(*child).IsAnimating(depth - 1));
    });
    return animating;
}

} // namespace LF50
