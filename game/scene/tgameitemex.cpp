// The spline item as a window: description, render texture and its task, frame animation,
// colour morph, drawing, input, fades and the save record.
#include "game/scene/tgameitemex.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/app/tplatform.h"
#include "core/foundation/tdesignsize.h"
#include "core/foundation/tlog.h"
#include "core/foundation/ttasklist.h"
#include "core/gui/twindowanim.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowscript.h"
#include "core/gui/twindowstyle.h"
#include "core/gui/windowas.h"
#include "core/render/tanimatedsprite.h"
#include "core/render/tanimatedtexture.h"
#include "core/render/tkeyframedanimation.h"
#include "core/render/trenderer.h"
#include "core/render/ttexture.h"
#include "core/script/tluafunction.h"
#include "core/script/tscript.h"
#include "game/base/loadingscreen.h"
#include "game/base/gamemath.h"
#include "game/base/recordreads.h"
#include "game/base/windowlookup.h"
#include "game/base/tbuffer.h"
#include "game/base/gamecontext.h"
#include "game/base/toolservices.h"
#include "game/scene/sceneanis.h"
#include "game/scene/tgameitem.h"

using namespace LF50;

namespace {

// Both hooks test GameInfo first, so a script without that table runs them without an error.
constexpr const char* kPostClickHook = "if GameInfo then GameInfo.gameItemPostClick() end";
constexpr const char* kPreClickHook = "if GameInfo then GameInfo.gameItemPreClick() end";
constexpr int32_t kBlendOpaque = 5;
constexpr int32_t kBlendAddAlpha = 6;
// Highest blend value accepted from the description.
constexpr int32_t kMaxBlend = 6;
constexpr int32_t kNormalCursor = 1;

TVec2 MatrixTranslation(const TMat3& matrix)
{
    return TVec2(matrix.m[6], matrix.m[7]);
}

void SetTranslation(TWindowTransform& record, float x, float y)
{
    record.mMatrix.m[6] = x;
    record.mMatrix.m[7] = y;
}

// Compares everything that decides what the render texture shows. Floats are compared exactly, so
// even a tiny change causes a new render; a needless render costs time, while a missed one would
// leave an old picture. mValid is left to the caller.
template <class TFrame>
bool SameRender(const TFrame& a, const TFrame& b)
{
    for (int i = 0; i < 9; ++i) {
        if (a.mMatrix.m[i] != b.mMatrix.m[i])
            return false;
    }
    return a.mPrevious == b.mPrevious && a.mCurrent == b.mCurrent && a.mShare == b.mShare &&
        a.mTint.r == b.mTint.r && a.mTint.g == b.mTint.g && a.mTint.b == b.mTint.b && a.mTint.a == b.mTint.a &&
        a.mTexture == b.mTexture && a.mLoadState == b.mLoadState;
}

} // namespace

bool TAdoptTextureTask::DoTask()
{
    // The render is invalidated before the position is applied, so that the step after it does not
    // rely on texture content from before the reset.
    if (mResetPass)
        mItem->InvalidateRender();
    mItem->ApplySplinePosition();
    return true;
}

TGameItemEx::TGameItemEx()
{
    // Both records start unflipped; SetFlipH and SetFlipV later set the bits in the two of them
    // together.
    mDraw1.mFlags &= ~TWindowTransform::kFlipBits;
    mDraw2.mFlags &= ~TWindowTransform::kFlipBits;
}

TGameItemEx::~TGameItemEx()
{
    // The task list and the platform hold plain pointers to tasks that are members of this item,
    // so they must be taken out before the members go.
    RemoveTextureTask();
}

TWindow* TGameItemEx::Create()
{
    // Returns null when memory runs out, instead of throwing.
    return new (std::nothrow) TGameItemEx();
}

LF50_DEFINE_WINDOW_CLASS(TGameItemEx, TWindowRGBA)

TGameItemEx* AsGameItemEx(TWindow* window)
{
    return WindowAs<TGameItemEx>(window);
}

// Seconds since the last frame, or 0 without a game, which makes paths, morphs and frame steps
// stand still.
float TGameItemEx::Delta()
{
    const TGameContext* game = GetGameContext();
    return game != nullptr ? game->GetFrameDelta() : 0.0f;
}

// Builds the item from its description. The order matters: the sprite must exist before an
// animation is adopted, and the frame mode and spline flag must be known by then, because
// AdoptAnimation uses them to decide whether a render texture is needed.
void TGameItemEx::PostChildrenInit(TWindowStyle& style)
{
    TWindowRGBA::PostChildrenInit(style);
    ReadShapes(style, GetName());
    GetLoadingScreen()->Draw();

    // Goes through a signed 64-bit integer because converting a negative double straight to
    // unsigned is undefined in C++; -1 becomes all bits set this way.
    mState = static_cast<uint32_t>(static_cast<int64_t>(style.GetNumber("state", 0.0)));
    // The window itself stays at the origin and covers the whole design area. The item's visible
    // position is kept apart, in mX, mY and the draw records, which is why the base class's
    // SetPosition is named here.
    TWindow::SetPosition(0, 0);
    TWindowManager::RequestRedraw();
    SetSize(kDesignWidth, kDesignHeight);
    mSprite = TAnimatedSprite::Create();

    mMorphTime = style.GetInt("morphTime", 0);
    // A morph time above 0 selects frame mode, in which this class steps and cross-fades the
    // frames itself instead of playing a sprite timeline.
    mFrameMode = mMorphTime > 0;
    mSplineName = style.GetString("spline", TString());
    if (!mSplineName.IsEmpty())
        mSplineSet = true;

    const TString image = style.GetString("image", TString());
    if (!image.IsEmpty())
        AdoptAnimation(image, true, style.GetInt("frameTime", -1));

    SetPosition(static_cast<float>(style.GetInt("x", 0)), static_cast<float>(style.GetInt("y", 0)));
    if (std::unique_ptr<TLuaFunction> onAnimation = style.GetFunction("OnAnimation"))
        StartAniFuncOn(this, std::move(onAnimation));
    if (style.GetBool("start", false))
        StartAnimation("main");
    LoadSpline();
    ScheduleTask();

    // OnLocate is Lua text run on a click and OnSetCursor is Lua text run on mouse movement; empty
    // text means no handler.
    mOnLocate = style.GetString("OnLocate", TString());
    mOnSetCursor = style.GetString("OnSetCursor", TString());
    mGlobalOrigin = TVec2(static_cast<float>(style.GetNumber("global_origin_x", 0.0)),
                          static_cast<float>(style.GetNumber("global_origin_y", 0.0)));
    SetScale(static_cast<float>(style.GetNumber("zoom", 1.0)));
    SetFlipH(style.GetBool("hFlip", false));
    SetFlipV(style.GetBool("vFlip", false));
    const int32_t blend = style.GetInt("blend", 0);
    // A value out of range is ignored, and the blend keeps what it had.
    if (blend >= 0 && blend <= kMaxBlend)
        mBlend = blend;

    // The disabled bit is used up here: it becomes an invisible window, and the state no longer
    // carries it.
    if ((mState & itDisabled) != 0) {
        ModifyFlags(kFlagVisible, false);
        mState &= ~static_cast<uint32_t>(itDisabled);
    }
}

// Sets the clock and period of the window's animation; without an animation there is nothing to
// set. The clock is replaced only if the game has one.
void TGameItemEx::ScheduleTask()
{
    TWindowAnim* animation = GetAnimation();
    if (animation == nullptr)
        return;
    if (gGameClock)
        animation->SetClock(gGameClock);
    animation->SetPeriod(kAnimationPeriodMs);
}

// Gives the sprite a new animated texture and derives frame time and bounds from it. A failed
// lookup returns before anything changes, so the old picture stays.
void TGameItemEx::AdoptAnimation(const TString& name, bool describedFrameTime, int32_t frameTime)
{
    const std::shared_ptr<TAnimatedTexture> texture = FetchAnimatedTexture(name);
    if (texture == nullptr)
        return;
    mSprite->SetTexture(texture);
    mSprite->SetClock(gGameClock);
    const std::shared_ptr<TKeyFramedAnimation> main = texture->FindTimeline("main");
    const int32_t mainTime = main != nullptr ? main->GetDefaultTime() : 0;
    // A described time of 0 or more wins: 80 stays 80, while -1 falls back to the main timeline's
    // default time, or to 0 if there is no such timeline.
    mFrameTime = describedFrameTime && frameTime >= 0 ? frameTime : mainTime;
    const TRect bounds = texture->GetBounds();
    mBoundsHeight = static_cast<float>(bounds.bottom - bounds.top);
    mBoundsWidth = static_cast<float>(bounds.right - bounds.left);
    // Frame mode and paths are drawn from the render texture, so it is made and filled at once; -1
    // as previous frame means no cross-fade. Other items draw the sprite directly and give the
    // texture up.
    if (mFrameMode || mSplineSet) {
        MakeRenderTexture();
        RenderFrameToTexture(-1, 0, 0.0f, 0.0f);
    } else {
        ReleaseRenderTexture();
    }
}

void TGameItemEx::MakeRenderTexture()
{
    ReleaseRenderTexture();
    // The side is the diagonal of the bounds, so the picture fits at any rotation about the
    // centre: bounds of 300 by 400 give a side of 500 and a pad of 250.
    const int32_t side =
        static_cast<int32_t>(std::sqrt(mBoundsHeight * mBoundsHeight + mBoundsWidth * mBoundsWidth));
    mPad = static_cast<float>(side) * 0.5f;
    // Empty bounds give nothing to render into.
    if (side <= 0)
        return;
    mRenderTexture = TTexture::CreateBlank(side, side, true, TTexture::kBlankRenderTarget);
    // The new texture is blank, so what was remembered about the last render no longer holds.
    mRendered.mValid = false;
    if (mRenderTexture != nullptr)
        AddTextureTask();
}

void TGameItemEx::ReleaseRenderTexture()
{
    RemoveTextureTask();
    mRenderTexture.reset();
}

// The two registrations are tracked separately, so a repeated call does not add a task twice, and
// one that failed for lack of a manager or platform is tried again at the next call.
void TGameItemEx::AddTextureTask()
{
    if (mTaskList == nullptr) {
        TWindowManager* manager = TWindowManager::Instance();
        if (manager != nullptr && manager->GetLinks().mTaskList != nullptr) {
            mTaskList = manager->GetLinks().mTaskList;
            mTaskList->Add(&mTextureTask);
        }
    }
    if (!mInResetList) {
        if (TPlatform* platform = TPlatform::Instance()) {
            platform->AddDeviceResetTask(&mResetTask);
            mInResetList = true;
        }
    }
}

// Undoes what AddTextureTask did and may be called when nothing is registered. The task is removed
// from the list remembered at registration, not from whichever one the manager holds now.
void TGameItemEx::RemoveTextureTask()
{
    if (mTaskList != nullptr) {
        mTaskList->Remove(&mTextureTask);
        mTaskList = nullptr;
    }
    if (mInResetList) {
        if (TPlatform* platform = TPlatform::Instance())
            platform->RemoveDeviceResetTask(&mResetTask);
        mInResetList = false;
    }
}

// Draws one frame, or a mix of two, into the render texture, and leaves the sprite set to the
// current frame. Times are in the same unit for elapsed and blendTime; StepFrameAnimation passes
// milliseconds.
void TGameItemEx::RenderFrameToTexture(int32_t previous, int32_t current, float elapsed, float blendTime)
{
    if (mRenderTexture == nullptr || mSprite == nullptr)
        return;
    // Most frames show what the last render drew (a frame between its cross-fades, an item
    // standing at the end of its path): drawing it again would cost two sprite draws for nothing.
    const bool blends = previous != -1 && previous != current && elapsed < blendTime;
    TRenderedFrame wanted;
    wanted.mValid = true;
    // Outside a cross-fade the previous frame and share are stored as -1 and 0, so that steps
    // differing just in those compare as equal. Within one, 30 of 120 ms gives a share of 0.25. A
    // blend time of 0 does not reach the division, as blends is false then.
    wanted.mPrevious = blends ? previous : -1;
    wanted.mCurrent = current;
    wanted.mShare = blends ? elapsed / blendTime : 0.0f;
    wanted.mMatrix = mSprite->GetTransform().mMatrix;
    wanted.mTint = mSprite->GetTransform().mTint;
    const std::shared_ptr<TAnimatedTexture>& frames = mSprite->GetAnimatedTexture();
    wanted.mTexture = frames.get();
    // The load state belongs to the key: a texture that finishes loading has the same address but
    // a new picture, and must be rendered again.
    wanted.mLoadState = frames != nullptr ? frames->GetLoadState() : 0;
    // A running sprite timeline rules out the shortcut. SetFrame is still needed when drawing is
    // skipped, because StepFrameAnimation reads its position back from the sprite.
    if (mRendered.mValid && !mSprite->IsAnimating() && SameRender(mRendered, wanted)) {
        mSprite->SetFrame(current);
        return;
    }
    TRenderer* renderer = TRenderer::Instance();
    if (renderer == nullptr)
        return;
    mRendered = wanted;
    ++mRenderCount;
    const int32_t side = mRenderTexture->GetWidth();
    const TRect whole(0, 0, side, side);
    // The target's own viewport, so that texture pixels are design pixels; setting it drops the
    // screen offset, which is put back afterwards.
    const TVec3 screenOffset = renderer->GetScreenOffset();
    renderer->PushViewport(whole);
    renderer->PushClipRect(whole);
    if (renderer->BeginRenderTarget(mRenderTexture)) {
        if (renderer->Begin2d()) {
            // Clears to full transparency, or the earlier frame would show through around the new
            // one.
            renderer->FillRect(whole, TColor(0.0f, 0.0f, 0.0f, 0.0f));
            TWindowTransform record;
            const TVec2 t = MatrixTranslation(mSprite->GetTransform().mMatrix);
            // Taking off the sprite's own translation puts its origin at the pad, the middle of
            // the square. SetPosition adds that translation back into mDraw2.
            SetTranslation(record, mPad - t.x, mPad - t.y);
            TWindowTransform& own = mSprite->GetTransform();
            own.mBlendMode = kBlendOpaque;
            // The previous frame is laid down first at 1 - share, then the current one is added at
            // share: at 0.25 the weights are 0.75 and 0.25. Without a cross-fade the current frame
            // alone is drawn in the opaque mode.
            if (blends) {
                const float share = wanted.mShare;
                mSprite->SetFrame(previous);
                own.mAlpha = 1.0f - share;
                mSprite->Draw(record);
                own.mBlendMode = kBlendAddAlpha;
                own.mAlpha = share;
            }
            mSprite->SetFrame(current);
            mSprite->Draw(record);
            renderer->End2d();
            // The sprite's transform is also used when Draw shows the sprite directly, so the
            // blend and alpha set for this render must not stay in it.
            own.mBlendMode = 0;
            own.mAlpha = 1.0f;
        }
        renderer->EndRenderTarget();
    }
    // Popped in the reverse order of pushing, and also when the render target could not be
    // started.
    renderer->PopClipRect();
    renderer->PopViewport();
    renderer->SetScreenOffset(screenOffset);
}

// One tick: the path first, then the colour morph, then the frames. All three advance by the same
// frame delta.
bool TGameItemEx::Animate()
{
    TWindowRGBA::Animate();
    const float dt = Delta();
    if (mSplineSet && mSplineMoving) {
        mSplineTime += dt;
        const bool ended = mSplineTime >= mSplineDuration;
        if (ended) {
            mSplineMoving = false;
            // The time is held at the duration, so the last step lands on the end of the path
            // instead of beyond it.
            mSplineTime = mSplineDuration;
        }
        ApplySplinePosition();
        // When EndsTickAtSplineEnd says so, the morph and the frames do not advance in the tick
        // that finishes the path.
        if (ended && EndsTickAtSplineEnd())
            return true;
    }
    if (mMorphActive) {
        mMorphElapsed += dt;
        // The share of the morph that has passed: 0.5 s of 2 s gives 0.25. It is capped at 1, so
        // the final colour is the target itself.
        float t = mMorphElapsed / mMorphDuration;
        if (t >= 1.0f) {
            t = 1.0f;
            mMorphActive = false;
        }
        SetColor(LerpColor(mMorphFrom, mMorphTo, t));
    }
    StepFrameAnimation(dt);
    return true;
}

void TGameItemEx::StepFrameAnimation(float dt)
{
    if (!mFrameMode || !mFrameRunning || mSprite == nullptr)
        return;
    // Seconds become whole milliseconds, with the fraction dropped: 0.0167 s counts as 16.
    mFrameElapsed += static_cast<int32_t>(dt * 1000.0f);
    int32_t frame = mSprite->GetFrame();
    const int32_t count = mSprite->GetFrameCount();
    if (mFrameElapsed >= mFrameTime) {
        // Counting restarts at 0 and the frame moves on by one, so a long tick advances a single
        // frame and does not skip any.
        mFrameElapsed = 0;
        // No frames: nothing to step through.
        if (count > 0)
            frame = (frame + 1) % count;
    }
    // With four frames, frame 2 fades from frame 1, and frame 0 after a wrap fades from frame 3.
    // Right after a start mPreviousFrame is -1, so frame 0 keeps -1 as previous and appears
    // without a fade.
    int32_t previous = frame - 1;
    if (previous < 0 && mPreviousFrame != -1)
        previous = count - 1;
    mPreviousFrame = previous;
    // The cross-fade fills the first mMorphTime milliseconds of a frame; after that the frame
    // stands alone until its time is up.
    RenderFrameToTexture(previous, frame, static_cast<float>(mFrameElapsed), static_cast<float>(mMorphTime));
}

// Chooses between two pictures: the render texture placed by mDraw2, while moving on a path or in
// frame mode, and otherwise the sprite placed by mDraw1. Alpha and blend are written to both
// records, so either can be used.
void TGameItemEx::Draw()
{
    if ((mState & itHidden) != 0 || !IsActive())
        return;
    {
        TRenderer::Begin2dScope scope;
        if (!scope.Began())
            return;
        const float alpha = GetFinalAlpha();
        mDraw1.mAlpha = alpha;
        mDraw2.mAlpha = alpha;
        mDraw1.mBlendMode = mBlend;
        mDraw2.mBlendMode = mBlend;
        const TColor& colour = GetColor();
        mDraw2.mTint = TColor(colour.r, colour.g, colour.b, colour.a);
        if ((mSplineSet && mSplineMoving) || mFrameMode) {
            if (mRenderTexture != nullptr)
                mRenderTexture->Draw(mDraw2);
        } else if (mSprite != nullptr) {
            if (mZoom != 1.0f) {
                // The diagonal is put back to 1 before scaling, so the zoom starts afresh with
                // each draw. The position is zoomed about the global origin: x 300 with origin 512
                // and zoom 2 becomes (300 - 512) * 2 + 512 = 88.
                mDraw1.mMatrix.m[0] = 1.0f;
                mDraw1.mMatrix.m[4] = 1.0f;
                mDraw1.mMatrix.m[8] = 1.0f;
                SetTranslation(mDraw1, (mX - mGlobalOrigin.x) * mZoom + mGlobalOrigin.x,
                               (mY - mGlobalOrigin.y) * mZoom + mGlobalOrigin.y);
                mDraw1.mMatrix.Scale(mZoom);
            }
            mSprite->GetTransform().mTint = colour;
            if (mAngle != 0.0f) {
                // The rotation is applied for this draw and the unrotated matrix is put back;
                // otherwise the angle would add up from frame to frame.
                const TMat3 kept = mDraw1.mMatrix;
                TMat3 rotation;
                rotation.SetRotation(mAngle);
                mDraw1.mMatrix = TMat3::Multiply(rotation, kept);
                mSprite->Draw(mDraw1);
                mDraw1.mMatrix = kept;
            } else {
                mSprite->Draw(mDraw1);
            }
        }
    }
    if (IsEditMode() && HasShapes()) {
        TRenderer* renderer = TRenderer::Instance();
        // Shapes are stored relative to the item, so the screen offset carries them to its
        // position while they are drawn.
        renderer->SetScreenOffset(TVec3(mX, mY, 0.0f));
        DrawShapes();
        renderer->SetScreenOffset(TVec3(0.0f, 0.0f, 0.0f));
    }
}

// Without shapes the item is hit anywhere. With them the point is made relative to the item first:
// 350, 220 on an item at 300, 200 is tested as 50, 20.
bool TGameItemEx::HitTest(const TPoint& point) const
{
    if (!HasShapes())
        return true;
    return TShapeHitTestEntity::HitTest(static_cast<float>(point.x) - mX, static_cast<float>(point.y) - mY);
}

bool TGameItemEx::OnMouseDown(const TPoint& point)
{
    // Both the available and the trigger state are needed for a click to count.
    if ((mState & (itAvailable | itTrigger)) != (itAvailable | itTrigger) || !HitTest(point))
        return false;
    RunText(kPostClickHook);
    RunClick();
    RunText(kPreClickHook);
    return true;
}

bool TGameItemEx::OnMouseMove(const TPoint& /*point*/)
{
    if ((mState & (itAvailable | itTrigger)) != (itAvailable | itTrigger))
        return false;
    // The normal cursor is the fallback for items without an OnSetCursor text. The position is not
    // tested here, unlike in OnMouseDown.
    if (!RunEnter()) {
        if (TGameContext* game = GetGameContext())
            game->SetCursorKind(kNormalCursor);
    }
    return true;
}

void TGameItemEx::RunText(const TString& text)
{
    if (text.IsEmpty())
        return;
    if (TWindowScript* script = WindowScript())
        script->DoLuaString(text);
}

// Tells the script which item is acting. The globals have the same names for each item, so they
// must be set right before the item's text runs. With nothing captured, capturedItem is an empty
// string and not nil.
void TGameItemEx::SetScriptItemGlobals()
{
    TGameContext* game = GetGameContext();
    if (game == nullptr)
        return;
    game->SetLuaString("thisItem", GetName());
    TWindow* captured = game->GetCapturedItem();
    game->SetLuaString("capturedItem", captured != nullptr ? captured->GetName() : TString());
}

// The result says whether there was a text to run, not how the script ended; RunEnter works the
// same way.
bool TGameItemEx::RunClick()
{
    if (mOnLocate.IsEmpty())
        return false;
    SetScriptItemGlobals();
    RunText(mOnLocate);
    return true;
}

bool TGameItemEx::RunEnter()
{
    if (mOnSetCursor.IsEmpty())
        return false;
    SetScriptItemGlobals();
    RunText(mOnSetCursor);
    return true;
}

void TGameItemEx::FadeTo(float alpha, float seconds)
{
    // A hidden item has nothing to fade out, so a target of 0 or less just confirms the hidden
    // state at once. For any other target it is made visible at alpha 0, so that the fade in
    // starts from nothing.
    if ((mState & (itHidden | itDisabled)) != 0 || !IsActive()) {
        if (alpha <= 0.0f) {
            mState |= itHidden;
            ModifyFlags(kFlagVisible, false);
            SetAlpha(0.0f);
            return;
        }
        mState &= ~static_cast<uint32_t>(itHidden);
        ModifyFlags(kFlagVisible, true);
        SetAlpha(0.0f);
    }
    if (seconds == 0.0f && alpha > 0.0f)
        mState &= ~static_cast<uint32_t>(itHidden);
    TWindowRGBA::FadeTo(alpha, seconds);
}

void TGameItemEx::OnFadeFinished()
{
    // A finished fade to 0 turns into the hidden state, which makes Draw skip the item and lets
    // the next FadeTo start it again from alpha 0.
    if (GetAlpha() == 0.0f)
        mState |= itHidden;
}

std::shared_ptr<TAnimatedTexture> TGameItemEx::FetchAnimatedTexture(const TString& name)
{
    return TAnimatedTexture::Get(name, true);
}

void TGameItemEx::SetAnimationMain(const TString& name, int32_t morphTime)
{
    // Stopped first, while the old animation is still in place. The frame time then comes from the
    // new main timeline. The new morph time changes the length of the cross-fade but does not
    // switch frame mode on or off.
    StopAnimation();
    if (mSprite != nullptr)
        AdoptAnimation(name, false, -1);
    mMorphTime = morphTime;
}

void TGameItemEx::StartAnimation(const TString& timeline)
{
    // In frame mode the timeline name is not used; the frame timer restarts, and stepping goes on
    // from the sprite's current frame.
    if (mFrameMode) {
        mFrameElapsed = 0;
        mPreviousFrame = -1;
        mFrameRunning = true;
        ScheduleTask();
    } else if (mSprite != nullptr) {
        mSprite->PlayAnimation(timeline);
    }
}

void TGameItemEx::StopAnimation()
{
    // Stopping leaves the current frame in place, in either mode.
    if (mFrameMode)
        mFrameRunning = false;
    else if (mSprite != nullptr)
        mSprite->StopAnimation();
}

int32_t TGameItemEx::GetFrame() const
{
    return mSprite != nullptr ? mSprite->GetFrame() : 0;
}

void TGameItemEx::SetFrame(int32_t frame)
{
    if (mSprite != nullptr)
        mSprite->SetFrame(frame);
}

void TGameItemEx::StartColorMorph(float seconds, const TColor& from, const TColor& to)
{
    // The hidden bit must go, as Draw returns early for a hidden item and the morph would not be
    // seen. Animate then does the colour steps.
    mState &= ~static_cast<uint32_t>(itHidden);
    mMorphElapsed = 0.0f;
    mMorphDuration = seconds;
    mMorphFrom = from;
    mMorphTo = to;
    mMorphActive = true;
    ScheduleTask();
}

void TGameItemEx::SetScale(float zoom)
{
    mZoom = zoom;
    // Scales the render texture's record; the scale in mDraw1 is rebuilt from mZoom in Draw.
    mDraw2.mMatrix.Scale(zoom);
}

void TGameItemEx::SetFlipH(bool on)
{
    mHFlip = on;
    // Both records carry the flip, because Draw changes from one to the other when the item starts
    // or stops moving along a path.
    for (TWindowTransform* record : {&mDraw1, &mDraw2}) {
        if (on)
            record->mFlags |= TWindowTransform::kFlipHorizontal;
        else
            record->mFlags &= ~TWindowTransform::kFlipHorizontal;
    }
}

void TGameItemEx::SetFlipV(bool on)
{
    mVFlip = on;
    for (TWindowTransform* record : {&mDraw1, &mDraw2}) {
        if (on)
            record->mFlags |= TWindowTransform::kFlipVertical;
        else
            record->mFlags &= ~TWindowTransform::kFlipVertical;
    }
}

TPoint TGameItemEx::GetPosition() const
{
    return TPoint(ToCoordinate(mDraw1.mMatrix.m[6]), ToCoordinate(mDraw1.mMatrix.m[7]));
}

void TGameItemEx::SetPosition(float x, float y)
{
    // Held within the window limit, NaN as 0, whichever call places the item: its position is
    // read back as pixels and added to its size.
    constexpr float kLimit = kCoordinateLimit;
    x = std::isnan(x) ? 0.0f : std::clamp(x, -kLimit, kLimit);
    y = std::isnan(y) ? 0.0f : std::clamp(y, -kLimit, kLimit);
    mX = x;
    mY = y;
    SetTranslation(mDraw1, x, y);
    const TVec2 t = mSprite != nullptr ? MatrixTranslation(mSprite->GetTransform().mMatrix) : TVec2(0.0f, 0.0f);
    // The render texture was drawn without the sprite's own translation, so it is added here to
    // keep both ways of drawing in the same place.
    SetTranslation(mDraw2, x + t.x, y + t.y);
}

void TGameItemEx::AddState(uint32_t flags)
{
    // Adding 0 does not leave the state alone: it clears every bit.
    mState = flags == 0 ? 0 : (mState | flags);
}

bool TGameItemEx::IsShown() const
{
    return IsActive() && (mState & itHidden) == 0;
}

// The record has no field names or sizes to go by, so the order and types here must match
// ReadRecordBody exactly; a change to one needs the same change in the other.
void TGameItemEx::WriteRecordBody(TBuffer& buffer) const
{
    WriteSpriteState(mDraw1, buffer);
    buffer.WriteFloat(mAngle);
    buffer.WriteChar(mHFlip ? 1 : 0);
    buffer.WriteChar(mVFlip ? 1 : 0);
    buffer.WriteString(mSplineName);
    buffer.WriteFloat(mSplineLength);
    buffer.WriteChar(mSplineSet ? 1 : 0);
    buffer.WriteFloat(mSplineTime);
    buffer.WriteFloat(mSplineAngle);
    buffer.WriteFloat(mSplineDuration);
    buffer.WriteChar(mSplineMoving ? 1 : 0);
    WriteSpriteState(mDraw2, buffer);
    buffer.WriteChar(mFrameMode ? 1 : 0);
    buffer.WriteChar(mFrameRunning ? 1 : 0);
    buffer.WriteInt(mMorphTime);
    buffer.WriteInt(mPreviousFrame);
    buffer.WriteInt(mFrameTime);
    buffer.WriteInt(mFrameElapsed);
}

void TGameItemEx::ReadRecordBody(TBuffer& buffer, TRecordBody& body) const
{
    // Starts from the item's current record, so whatever ReadSpriteState does not fill in keeps
    // its present value. The results go into body, and the item itself is not touched.
    body.mDraw1 = mDraw1;
    ReadSpriteState(buffer, body.mDraw1);
    body.mAngle = ReadFiniteFloat(buffer);
    body.mHFlip = ReadFlagByte(buffer);
    body.mVFlip = ReadFlagByte(buffer);
    buffer.ReadString(body.mSplineName);
    body.mSplineLength = ReadFiniteFloat(buffer);
    body.mSplineSet = ReadFlagByte(buffer);
    body.mSplineTime = ReadFiniteFloat(buffer);
    body.mSplineAngle = ReadFiniteFloat(buffer);
    body.mSplineDuration = ReadFiniteFloat(buffer);
    body.mSplineMoving = ReadFlagByte(buffer);
    body.mDraw2 = mDraw2;
    ReadSpriteState(buffer, body.mDraw2);
    body.mFrameMode = ReadFlagByte(buffer);
    body.mFrameRunning = ReadFlagByte(buffer);
    body.mMorphTime = buffer.ReadInt();
    body.mPreviousFrame = buffer.ReadInt();
    body.mFrameTime = buffer.ReadInt();
    body.mFrameElapsed = buffer.ReadInt();
}

void TGameItemEx::ApplyRecordBody(const TRecordBody& body)
{
    mDraw1 = body.mDraw1;
    mAngle = body.mAngle;
    mHFlip = body.mHFlip;
    mVFlip = body.mVFlip;
    // The spline is set up again only if its name or length differs. This comes before the
    // recorded spline values are assigned, so that they replace whatever SetSpline put there.
    if (body.mSplineName != mSplineName || body.mSplineLength != mSplineLength)
        SetSpline(body.mSplineName);
    mSplineLength = body.mSplineLength;
    mSplineSet = body.mSplineSet;
    mSplineTime = body.mSplineTime;
    mSplineAngle = body.mSplineAngle;
    mSplineDuration = body.mSplineDuration;
    mSplineMoving = body.mSplineMoving;
    mDraw2 = body.mDraw2;
    mFrameMode = body.mFrameMode;
    mFrameRunning = body.mFrameRunning;
    mMorphTime = body.mMorphTime;
    mPreviousFrame = body.mPreviousFrame;
    mFrameTime = body.mFrameTime;
    mFrameElapsed = body.mFrameElapsed;
    // The position is not recorded on its own; it is taken from the translation of mDraw1, where
    // SetPosition stores the same pair.
    mX = mDraw1.mMatrix.m[6];
    mY = mDraw1.mMatrix.m[7];
}

// Writes the base window, the state, the record body and then the animation. Deserialize reads
// these in the same order.
void TGameItemEx::Serialize(TBuffer& buffer)
{
    TWindowRGBA::Serialize(buffer);
    buffer.WriteInt(static_cast<int32_t>(mState));
    WriteRecordBody(buffer);
    const std::shared_ptr<TAnimatedTexture> texture = mSprite != nullptr ? mSprite->GetAnimatedTexture() : nullptr;
    buffer.WriteString(texture != nullptr ? texture->GetName() : TString());
    const std::shared_ptr<T2dAnimationInstance> instance =
        mSprite != nullptr ? mSprite->GetAnimationInstance() : nullptr;
    // Key frame details exist only with a timeline. Without one the record holds "main", index -1
    // and time 0, so its layout stays the same.
    const bool timelineRuns = instance != nullptr && instance->GetTimeline() != nullptr;
    buffer.WriteString(timelineRuns ? instance->GetTimeline()->GetName() : TString("main"));
    buffer.WriteInt(GetFrame());
    buffer.WriteInt(timelineRuns ? instance->GetKeyFrameIndex() : -1);
    buffer.WriteInt(timelineRuns ? instance->GetKeyFrameTime() : 0);
    buffer.WriteChar(mSprite != nullptr && mSprite->IsAnimating() ? 1 : 0);
}

bool TGameItemEx::Deserialize(TBuffer& buffer)
{
    if (!TWindowRGBA::Deserialize(buffer))
        return false;
    // Read whole before anything is applied: a short record leaves the item as it was.
    const uint32_t state = static_cast<uint32_t>(buffer.ReadInt());
    TRecordBody body;
    ReadRecordBody(buffer, body);
    TString animationName;
    buffer.ReadString(animationName);
    TString timelineName;
    buffer.ReadString(timelineName);
    const int32_t frame = buffer.ReadInt();
    const int32_t keyFrameIndex = buffer.ReadInt();
    const int32_t keyFrameTime = buffer.ReadInt();
    const bool animating = buffer.ReadChar() != 0;
    // One check after the last read covers all of them, and the item's own fields are assigned
    // only beyond this point.
    if (buffer.HasError()) {
        LogLine(TString::Format("[TGameItemEx::Deserialize] Short record for \"%s\"; the item keeps its state.",
                                GetName().CStr()));
        return false;
    }

    mState = state;
    ApplyRecordBody(body);
    if (mSprite != nullptr) {
        if (!animationName.IsEmpty()) {
            // If the texture cannot be found the sprite keeps the one it has, and the rest of the
            // record is still applied.
            if (const std::shared_ptr<TAnimatedTexture> texture = FetchAnimatedTexture(animationName))
                mSprite->SetTexture(texture);
        }
        if (animating) {
            // Playback is started first, and the frame and key frame are then set on top, so the
            // timeline goes on from the saved point instead of its beginning.
            mSprite->PlayAnimation(timelineName);
            mSprite->SetFrame(frame);
            if (const std::shared_ptr<T2dAnimationInstance>& instance = mSprite->GetAnimationInstance())
                instance->RestoreKeyFrame(keyFrameIndex, keyFrameTime);
        } else {
            mSprite->SetFrame(frame);
        }
    }
    // Last, because it depends on the spline values and the sprite restored above.
    ApplySplinePosition();
    return true;
}
