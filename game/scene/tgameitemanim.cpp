// The scene item's animations: the task's running count, the timed records stepped in their
// fixed order, the begin operations, moves between parents, countable copies and the fades.
#include <cmath>

#include "core/foundation/tclock.h"
#include "core/foundation/tlog.h"
#include "core/gui/twindowanim.h"
#include "core/gui/twindowmanager.h"
#include "core/media/tsoundmanager.h"
#include "core/render/ttexture.h"
#include "core/render/ttexturedata.h"
#include "core/script/luaquote.h"
#include "game/base/tanialpha.h"
#include "game/base/gamemath.h"
#include "game/base/gamecontext.h"
#include "game/base/windowlookup.h"
#include "game/scene/tgameinventory.h"
#include "game/scene/tgameitem.h"
#include "game/scene/tispywindow.h"

using namespace LF50;

// Gives a window item timed motion, resizing, spin, colour changes, flashes and fades. A Begin
// method fills a record, marks it active and raises mRunning; Animate then feeds the frame delta
// to StepAnimations until mRunning is zero. Some records start others: the found flight pulses,
// then launches a move, a resize and a spin together, and the end of that move either starts a
// fade-out or puts the item in its inventory slot. Resizes are laid out about mCenter, so code
// that moves the item refreshes it with UpdateCenter. While gInventoryPlacing is set,
// StartAnimating and StopAnimating leave the count alone.
bool gInventoryPlacing = false;

namespace {

// Largest change of scale in a pulse: the size swings between 0.8 and 1.2 times the base size.
constexpr float kPulseAmplitude = 0.2f;
// Used in two ways: as the number of sine periods in StepPulseScale, and as a factor on progress
// in StepFoundFlight and StepPulse, which makes those two end after two thirds of their duration.
constexpr float kPulsePeriods = 1.5f;
constexpr float kFlightSpeedFactor = 1.25f;
// Travel speed at a factor of 1; ComputeMoveDuration divides the distance by it.
constexpr float kMovePixelsPerSecond = 768.0f;
constexpr const char* kInventoryArtName = "inventory_art";

// Saturating add of amount to the red, green and blue bytes of A8R8G8B8 pixels; alpha kept.
void AddToColourBytes(uint32_t* row, int32_t width, uint32_t amount)
{
    for (int32_t x = 0; x < width; ++x) {
        const uint32_t pixel = row[x];
        uint32_t r = ((pixel >> 16) & 0xFF) + amount;
        uint32_t g = ((pixel >> 8) & 0xFF) + amount;
        uint32_t b = (pixel & 0xFF) + amount;
        // Each sum is capped before the bytes are packed again. Without the cap 250 + 10 = 260
        // would carry a bit into the neighbouring channel.
        r = r > 255 ? 255 : r;
        g = g > 255 ? 255 : g;
        b = b > 255 ? 255 : b;
        row[x] = (pixel & 0xFF000000u) | (r << 16) | (g << 8) | b;
    }
}

// Elapsed over duration; a record of no duration is at its end.
float Progress(float elapsed, float duration)
{
    // The result is not capped: 0.6 elapsed over 0.5 gives 1.2, so a caller that needs at most 1
    // must limit it itself.
    return duration > 0.0f ? elapsed / duration : 1.0f;
}

// A time or angle from a script; NaN and infinities read as 0, so a record started with one ends at
// once instead of never reaching an end that no comparison with NaN passes or that lies at infinity.
float FiniteOrZero(float value)
{
    return std::isfinite(value) ? value : 0.0f;
}

} // namespace

// Puts the window's animation task on its period. The game clock is attached only when the item
// has no timer of its own, so an item with one keeps its own time.
void TGameItem::ScheduleTask()
{
    TWindowAnim* animation = GetAnimation();
    if (animation == nullptr)
        return;
    if (gGameClock && GetOwnTimer() == nullptr)
        animation->SetClock(gGameClock);
    animation->SetPeriod(kAnimationPeriodMs);
}

// Counts one more running record and makes sure the task is scheduled. The count, not the active
// flags, is what keeps Animate going.
void TGameItem::StartAnimating()
{
    if (gInventoryPlacing)
        return;
    ++mRunning;
    ScheduleTask();
}

// Gives back one count. A call at zero is ignored, so the count cannot drop below it, and
// OnAnimationReset runs only on the step from one to zero.
void TGameItem::StopAnimating()
{
    if (gInventoryPlacing || mRunning == 0)
        return;
    // The task itself ends at its next tick, when Animate finds nothing running.
    if (--mRunning == 0)
        OnAnimationReset();
}

// The task's tick. The result says whether the task should go on: false once nothing is counted as
// running, otherwise what StepAnimations returns.
bool TGameItem::Animate()
{
    TWindowRGBA::Animate();
    TGameContext* game = Game();
    float dt = game != nullptr ? game->GetFrameDelta() : 0.0f;
    // The morph clock and the map scroll advance before the count is tested, so they also move on
    // a tick that finds nothing running.
    mMorphClock += dt;
    if (mMapSpeed.x != 0.0f || mMapSpeed.y != 0.0f)
        mMapOffset = TVec2(mMapOffset.x + mMapSpeed.x * dt, mMapOffset.y + mMapSpeed.y * dt);
    if (mRunning == 0)
        return false;
    // This window is handled before the pause check below, so its fade goes on while the game
    // clock is paused.
    if (GetName().View() == "ForcedFadeScreen") {
        // The sound fades out while the screen fades in.
        if (const TAniAlpha* fade = GetFade(); fade != nullptr && fade->GetTargetAlpha() == 1.0f) {
            if (TSoundManager* sound = TSoundManager::Instance()) {
                // The volume is the complement of the fade: at progress 0.25 it is 0.75. The fmin
                // keeps a progress past 1 from making the volume negative.
                sound->SetMasterVolume(1.0f - std::fmin(fade->GetProgress(), 1.0f));
                sound->ApplyVolumes();
            }
        }
        // A timer of the item's own takes the place of the game's frame delta here.
        dt = GetOwnTimer() != nullptr ? GetFrameDelta() : dt;
        const bool running = StepAnimations(dt);
        TWindowManager::RequestRedraw();
        return running;
    }
    if (gGameClock && gGameClock->IsPaused())
        dt = 0.0f;
    // A pause only zeroes the delta. The morph is still rendered and the records are still
    // stepped, so one already at its end can finish during the pause.
    RenderMorph();
    return StepAnimations(dt);
}

// Maps p from 0 to 1 onto one and a half sine periods around the base size: p = 1/6 gives scale
// 1.2, p = 1/2 gives 0.8, and p = 1 is back at 1.0.
void TGameItem::StepPulseScale(float p)
{
    ResizeAroundCenter(1.0f + kPulseAmplitude * std::sin(kTwoPiF * kPulsePeriods * p));
}

// Advances the active records by dt. The order matters, since an early return freezes the records
// below it until the holding one ends. The result is true on every path; Animate ends the task by
// the count instead.
bool TGameItem::StepAnimations(float dt)
{
    StepAlphaMorph(dt);
    // The elimination, the found flight, the pulse and the moves hold the records after them.
    if (mElimination.mActive) {
        StepElimination(dt);
        return true;
    }
    if (mSwapToHud.mActive)
        StepSwapToHud(dt);
    if (mSwapFade.mActive)
        StepSwapFade(dt);
    if (mFoundFlight.mActive) {
        StepFoundFlight(dt);
        return true;
    }
    if (mPulse.mActive) {
        StepPulse(dt);
        return true;
    }
    if (mSpin.mActive)
        StepSpin(dt);
    if (mColorMorph.mActive)
        StepColorMorph(dt);
    if (mScaleMorph.mActive)
        StepScaleMorph(dt);
    // The resize must come before the moves: a move places the top left corner from half the
    // current width and height, so it needs this tick's size.
    if (mResizeMorph.mActive)
        StepResizeMorph(dt);
    if (mMove.mActive) {
        StepMove(dt);
        return true;
    }
    if (mMoveEx.mActive) {
        StepMoveEx(dt);
        return true;
    }
    if (mFlash.mActive)
        StepFlash(dt);
    return true;
}

// Fades the item out while it grows towards twice its base size and drifts up to 16 pixels left,
// then hides it.
void TGameItem::StepElimination(float dt)
{
    mElimination.mElapsed += dt;
    const float t = Progress(mElimination.mElapsed, mElimination.mDuration);
    if (t < 1.0f) {
        SetAlpha(1.0f - t);
        // Halving, truncating and doubling keeps the size even, so half of it is exact when the
        // item is centred. With a base width of 101 and t = 0.5, 75.75 becomes 75 and the width
        // 150.
        const int32_t width = static_cast<int32_t>(static_cast<float>(mBaseWidth) * (1.0f + t) / 2.0f) * 2;
        const int32_t height = static_cast<int32_t>(static_cast<float>(mBaseHeight) * (1.0f + t) / 2.0f) * 2;
        SetSize(width, height);
        SetPosition(mCenter.x - static_cast<int32_t>(16.0f * t) - width / 2, mCenter.y - height / 2);
    } else {
        SetState(itGoEliminate, 0);
        mElimination.mActive = false;
        StopAnimating();
        ModifyFlags(kFlagVisible, false);
        // Size and alpha are put back once the item is hidden, so that showing it again does not
        // bring back the enlarged, transparent state.
        SetSize(mBaseWidth, mBaseHeight);
        SetAlpha(1.0f);
    }
}

// The elapsed seconds serve directly as the blend factor, which therefore reaches 1 after one
// second. A factor already at 1 is left alone.
void TGameItem::StepSwapToHud(float dt)
{
    mSwapToHud.mElapsed += dt;
    if (mSwapToHud.mElapsed >= 1.0f) {
        mSwapToHud.mElapsed = 1.0f;
        mSwapToHud.mActive = false;
        StopAnimating();
    }
    if (mHudTexture && mHudImageFactor < 1.0f)
        mHudImageFactor = mSwapToHud.mElapsed;
}

// Blends between the item's two images and flips mSwapped at the end. With mPulse set the item
// also pulses and then flies to mTarget.
void TGameItem::StepSwapFade(float dt)
{
    mSwapFade.mElapsed += dt;
    if (mSwapFade.mElapsed < mSwapFade.mDuration) {
        const float t = mSwapFade.mElapsed / mSwapFade.mDuration;
        if (mSwapFade.mPulse)
            ResizeAroundCenter(1.0f + kPulseAmplitude * std::sin(kTwoPiF * kPulsePeriods * t));
        // The blend runs towards the other image: a swapped item at t = 0.25 has 0.75, an
        // unswapped one 0.25. The end value set below agrees with this after the flip.
        mSwapBlend = mSwapped ? 1.0f - t : t;
    } else {
        mSwapFade.mActive = false;
        mSwapFade.mElapsed = 0.0f;
        if (mSwapFade.mPulse) {
            // The last pulse step came before t = 1 and may have left the size off its base, so
            // the flight starts from scale 1.
            ResizeAroundCenter(1.0f);
            // The move must begin first: it stores mMove.mDuration, which the resize and the spin
            // then take so that they last as long as the flight.
            BeginMoveCenterTo(mSwapFade.mTarget, ComputeMoveDuration(mSwapFade.mTarget, kFlightSpeedFactor), true);
            if (mInventoryWidth >= 0 && mInventoryHeight >= 0)
                BeginResize(mInventoryWidth, mInventoryHeight, mMove.mDuration);
            BeginSpin(mMove.mDuration);
            if (TGameContext* game = Game())
                game->StartThrowEffect(this);
        }
        mSwapped = !mSwapped;
        mSwapBlend = mSwapped ? 1.0f : 0.0f;
        StopAnimating();
    }
}

void TGameItem::StepFoundFlight(float dt)
{
    mFoundFlight.mElapsed += dt;
    const float p = kPulsePeriods * Progress(mFoundFlight.mElapsed, mFoundFlight.mDuration);
    StepPulseScale(p);
    if (p < 1.0f)
        return;
    mFoundFlight.mActive = false;
    BringToFront();
    OnFlightLaunched();
    // BeginMoveCenterTo sets mMove.mDuration even when the item is already at the target, so the
    // resize and spin below can rely on it.
    BeginMoveCenterTo(mFoundFlight.mTarget, ComputeMoveDuration(mFoundFlight.mTarget, kFlightSpeedFactor), true);
    // A negative inventory width or height means there is no size to shrink to, and the item flies
    // at its present size.
    if (mInventoryWidth >= 0 && mInventoryHeight >= 0)
        BeginResize(mInventoryWidth, mInventoryHeight, mMove.mDuration);
    mSpin.mElapsed = 0.0f;
    mSpin.mPeriod = mMove.mDuration;
    // One full turn over the length of the flight; a flight of no length gets speed 0 instead of a
    // division by zero.
    mSpin.mSpeed = mSpin.mPeriod > 0.0f ? kTwoPiF / mSpin.mPeriod : 0.0f;
    mSpin.mActive = true;
    StartAnimating();
    if (TGameContext* game = Game())
        game->StartThrowEffect(this);
}

// The same wave as in the found flight, but with no launch: at its end the item is only brought to
// the front.
void TGameItem::StepPulse(float dt)
{
    mPulse.mElapsed += dt;
    const float p = kPulsePeriods * Progress(mPulse.mElapsed, mPulse.mDuration);
    StepPulseScale(p);
    if (p >= 1.0f) {
        mPulse.mActive = false;
        BringToFront();
    }
}

void TGameItem::StepSpin(float dt)
{
    mSpin.mElapsed += dt;
    mSpin.mCurrentAngle = mSpin.mSpeed * mSpin.mElapsed + mSpin.mStartAngle;
    if (mSpin.mElapsed >= mSpin.mPeriod) {
        mSpin.mActive = false;
        // The last angle is computed from the period, not from the elapsed time, so a long frame
        // does not turn the item too far.
        mSpin.mCurrentAngle = mSpin.mSpeed * mSpin.mPeriod + mSpin.mStartAngle;
    }
    mAngle = mSpin.mCurrentAngle;
}

void TGameItem::StepColorMorph(float dt)
{
    mColorMorph.mElapsed += dt;
    float t = Progress(mColorMorph.mElapsed, mColorMorph.mDuration);
    if (t >= 1.0f) {
        t = 1.0f;
        mColorMorph.mActive = false;
        StopAnimating();
    }
    TColor colour = LerpColor(mColorMorph.mFrom, mColorMorph.mTo, t);
    // Alpha is limited to the range 0 to 1 after the blend, since the colours given to the morph
    // are not checked.
    colour.a = colour.a < 0.0f ? 0.0f : (colour.a > 1.0f ? 1.0f : colour.a);
    SetColor(colour);
}

void TGameItem::StepScaleMorph(float dt)
{
    mScaleMorph.mElapsed += dt;
    if (mScaleMorph.mElapsed >= mScaleMorph.mDuration) {
        mScaleMorph.mElapsed = mScaleMorph.mDuration;
        // The reached scale becomes the start of the next morph. BeginScaleMorph relies on this
        // both to continue from it and to refuse a target already reached.
        mScaleMorph.mStart = mScaleMorph.mTarget;
        mScaleMorph.mActive = false;
        StopAnimating();
    }
    const float t = Progress(mScaleMorph.mElapsed, mScaleMorph.mDuration);
    ResizeAroundCenter((1.0f - t) * mScaleMorph.mStart + t * mScaleMorph.mTarget);
}

// Blends the window size and the HUD image size together. They may start from different sizes but
// end at the same target.
void TGameItem::StepResizeMorph(float dt)
{
    TResizeMorph& r = mResizeMorph;
    r.mElapsed += dt;
    float t = Progress(r.mElapsed, r.mDuration);
    if (r.mElapsed >= r.mDuration) {
        t = 1.0f;
        r.mActive = false;
        StopAnimating();
    }
    const int32_t width =
        ToCoordinate((1.0f - t) * static_cast<float>(r.mStartWidth) + t * static_cast<float>(r.mTargetWidth));
    const int32_t height =
        ToCoordinate((1.0f - t) * static_cast<float>(r.mStartHeight) + t * static_cast<float>(r.mTargetHeight));
    // A running move places the item from its own centre this same tick.
    if (mMove.mActive || mMoveEx.mActive)
        SetSize(width, height);
    else
        SetSizeAroundCenter(width, height);
    mHudImageWidth =
        ToCoordinate((1.0f - t) * static_cast<float>(r.mStartImageWidth) + t * static_cast<float>(r.mTargetWidth));
    mHudImageHeight =
        ToCoordinate((1.0f - t) * static_cast<float>(r.mStartImageHeight) + t * static_cast<float>(r.mTargetHeight));
}

void TGameItem::StepFlash(float dt)
{
    mFlash.mElapsed += dt;
    // Each tick adds only its own share of the brightness, because the pixels keep what earlier
    // ticks added. A flash of no duration adds the full 255 at once.
    Brighten(Progress(dt, mFlash.mDuration));
    if (mFlash.mElapsed > mFlash.mDuration) {
        mFlash.mActive = false;
        StopAnimating();
    }
}

// Ends the move and the resize in one pass: with elapsed set to the duration, a step of zero time
// is enough to reach their end branches, and the move's end work still runs.
void TGameItem::FinishFlightNow()
{
    mMove.mElapsed = mMove.mDuration;
    mResizeMorph.mElapsed = mResizeMorph.mDuration;
    StepAnimations(0.0f);
}

// Jumps to the end of a placement. The move is already at its duration when stepped, while the
// scale and the resize get there by the step of the same tiny length.
void TGameItem::CompletePlacement()
{
    constexpr float kPlacingStep = 0.001f;
    mMove.mElapsed = kPlacingStep;
    mMove.mDuration = kPlacingStep;
    mScaleMorph.mDuration = kPlacingStep;
    mResizeMorph.mDuration = kPlacingStep;
    // The scale and resize steps lay the item out about mCenter, so it has to match the current
    // position first.
    UpdateCenter();
    StepAnimations(kPlacingStep);
    StopFlightRecords();
}

// Clears the active flags only: mRunning is not changed and none of the work at a record's end is
// done.
void TGameItem::StopFlightRecords()
{
    mMove.mActive = false;
    mResizeMorph.mActive = false;
    mScaleMorph.mActive = false;
    mElimination.mActive = false;
}

void TGameItem::StepMove(float dt)
{
    StepMoveRecord(mMove, dt, false);
}

void TGameItem::StepMoveEx(float dt)
{
    StepMoveRecord(mMoveEx, dt, true);
}

// Shared step of the two move records. The position comes from the time before dt is added, so the
// first tick shows the start. With duration 0.5 and dt 0.2 the ticks use 0, 0.2 and 0.4, and the
// fourth, at 0.6, ends the move.
void TGameItem::StepMoveRecord(TMove& move, float dt, bool exRecord)
{
    float elapsed = move.mElapsed;
    if (elapsed == 0.0f)
        BringToFront();
    move.mElapsed += dt;
    const bool ended = elapsed >= move.mDuration;
    if (ended) {
        SetPosition(GetRect().left, GetRect().top);
        UpdateCenter();
        SetState(itGoInventory, 0);
        SetState(itAvailable, 0);
        move.mActive = false;
        StopAnimating();
        // A merged item does not stay on screen: it adds one to the inventory entry of its name
        // and hides itself.
        if ((mState & itMerged) != 0) {
            if (TGameInventory* inventory = TGameInventory::GetInstance()) {
                if (TGameItem* entry = inventory->FindItemByName(this))
                    entry->SetCount(entry->GetCount() + 1);
            }
            ModifyFlags(kFlagVisible, false);
        }
        if ((mState & itIspyEliminate) != 0) {
            // The move was marked inactive above, which matters here: OnFadeFinished hands the
            // item to its window only when mMove is not active.
            FadeTo(0.0f, 1.0f);
        } else if (TWindow* art = FindOnScreen(kInventoryArtName);
                   art != nullptr && art != this && art->GetParent() == GetParent()) {
            SetDepth(kDepthAbove, art);
        }
        // The time is set to exactly the duration, so p below is 1 and the item lands on the
        // target instead of beyond it.
        elapsed = move.mDuration;
    }

    if (mHudTexture && mHudImageFactor < 1.0f) {
        const bool merged = (mState & itMerged) != 0;
        const bool found = (mState & itIspyEliminate) != 0;
        // The two records differ: the second move leaves the HUD image factor alone for either
        // state, the first only when both are set.
        const bool keep = exRecord ? (merged || found) : (merged && found);
        if (!keep)
            mHudImageFactor = Progress(elapsed, move.mDuration);
        // When the HUD image is fully blended in, its path becomes the item's image path, unless
        // the item has an animation.
        if (mHudImageFactor >= 1.0f && mAnimation.IsEmpty())
            mImage = mHudImage;
    }

    float p = Progress(elapsed, move.mDuration);
    // Squaring makes a slow start: half way through the time the item has covered a quarter of the
    // path, 25 of 100 pixels.
    if (move.mEaseIn)
        p *= p;
    // The old centre is kept so that attached windows move by the whole pixels the item really
    // moved, after rounding.
    const TPoint before = mCenter;
    const float startX = static_cast<float>(move.mStart.x);
    const float startY = static_cast<float>(move.mStart.y);
    const int32_t x = ToCoordinate(startX + p * (static_cast<float>(move.mTarget.x) - startX));
    const int32_t y = ToCoordinate(startY + p * (static_cast<float>(move.mTarget.y) - startY));
    SetPosition(x - GetWidth() / 2, y - GetHeight() / 2);
    UpdateCenter();
    // Attached windows keep their place beside the item.
    if (mAttachCount > 0 && (mCenter.x != before.x || mCenter.y != before.y))
        MoveAttached(TPoint(mCenter.x - before.x, mCenter.y - before.y));

    // Only the first move record goes on to the reward or the inventory slot; the second ends
    // where it arrived.
    if (exRecord || !ended)
        return;
    if ((mState & itIspyEliminate) != 0) {
        if (RewardsAtFlightEnd()) {
            PlayGameSound("audio/common/reward.ogg");
            if (TISpyWindow* window = AsISpyWindow(GetParent()))
                window->MoveHudEffect(this);
        }
    } else {
        MoveIntoInventorySlot();
    }
}

void TGameItem::Brighten(float share)
{
    if (!mFlashCopy)
        return;
    // The share is truncated to whole steps: 0.016 of a one second flash adds 4. A share under
    // 1/255 adds nothing, and the texture is not locked for it.
    const uint32_t amount = static_cast<uint32_t>(255.0f * share);
    if (amount == 0)
        return;
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;
    if (!mFlashCopy->Lock(&pixels, &pitch, TTextureData::kLockReadWrite))
        return;
    const int32_t width = mFlashCopy->GetWidth();
    const int32_t height = mFlashCopy->GetHeight();
    // The pitch is added to a pointer to 32-bit pixels, so it counts pixels, not bytes.
    for (int32_t y = 0; y < height; ++y)
        AddToColourBytes(pixels + static_cast<ptrdiff_t>(y) * pitch, width, amount);
    mFlashCopy->Unlock();
}

bool TGameItem::BeginFlash(float duration)
{
    if (!mImageTexture) {
        LogLine(TString::Format("[TGameItem::BeginFlash] %s has no image to flash.", GetName()));
        return false;
    }
    // The flash brightens a copy: the cached texture is shared by every item showing the image.
    if (mImageTexture != mFlashCopy) {
        const int32_t width = mImageTexture->GetWidth();
        const int32_t height = mImageTexture->GetHeight();
        std::shared_ptr<TTexture> copy = TTexture::CreateBlank(width, height, true, TTexture::kBlankDynamic);
        if (!copy) {
            LogLine(TString::Format("[TGameItem::BeginFlash] No copy of the image of %s.", GetName()));
            return false;
        }
        mImageTexture->CopyTo(0, 0, nullptr, copy);
        mFlashCopy = copy;
        mImageTexture = copy;
    }
    mFlash.mElapsed = 0.0f;
    mFlash.mDuration = duration;
    mFlash.mActive = true;
    StartAnimating();
    return true;
}

// Starts a move from the current centre. It returns false and starts nothing when the centre is
// already at the target, but start, target and duration are stored by then. A negative duration
// counts as its absolute value.
bool TGameItem::BeginMoveRecord(TMove& move, const TPoint& target, float duration, bool easeIn)
{
    SetPosition(GetRect().left, GetRect().top);
    UpdateCenter();
    move.mStart = mCenter;
    move.mTarget = target;
    move.mDuration = std::fabs(FiniteOrZero(duration));
    if (move.mStart.x == target.x && move.mStart.y == target.y)
        return false;
    move.mElapsed = 0.0f;
    move.mActive = true;
    move.mEaseIn = easeIn;
    StartAnimating();
    return true;
}

bool TGameItem::BeginMoveCenterTo(const TPoint& target, float duration, bool easeIn)
{
    return BeginMoveRecord(mMove, target, duration, easeIn);
}

bool TGameItem::BeginMoveCenterToEx(const TPoint& target, float duration, bool easeIn)
{
    return BeginMoveRecord(mMoveEx, target, duration, easeIn);
}

// Seconds needed for the straight line from the current centre at 768 pixels a second times speed.
// For 300 across and 400 down at 1.25 that is 500 / 768 / 1.25, about 0.52. Speed 0 gives 0 and
// the sign of speed is ignored.
float TGameItem::ComputeMoveDuration(const TPoint& target, float speed) const
{
    if (speed == 0.0f)
        return 0.0f;
    const TPoint centre = GetRectCenter();
    const float dx = static_cast<float>(target.x) - static_cast<float>(centre.x);
    const float dy = static_cast<float>(target.y) - static_cast<float>(centre.y);
    return std::sqrt(dx * dx + dy * dy) / kMovePixelsPerSecond / std::fabs(speed);
}

// Returns false when the same target is already being approached, or when both the window and the
// HUD image have that size. The start sizes are read now, so a new target continues from the size
// on screen.
bool TGameItem::BeginResize(int32_t width, int32_t height, float duration)
{
    TResizeMorph& r = mResizeMorph;
    if (r.mActive && r.mTargetWidth == width && r.mTargetHeight == height)
        return false;
    r.mTargetWidth = width;
    r.mTargetHeight = height;
    r.mStartWidth = GetWidth();
    r.mStartHeight = GetHeight();
    r.mStartImageWidth = mHudImageWidth;
    r.mStartImageHeight = mHudImageHeight;
    if (width == GetWidth() && height == GetHeight() && width == mHudImageWidth && height == mHudImageHeight)
        return false;
    r.mElapsed = 0.0f;
    r.mDuration = FiniteOrZero(duration);
    r.mActive = true;
    StartAnimating();
    return true;
}

bool TGameItem::BeginScaleMorph(float target, float duration)
{
    TScaleMorph& s = mScaleMorph;
    if (s.mActive && s.mTarget == target)
        return false;
    s.mTarget = target;
    if (s.mStart == target)
        return false;
    s.mElapsed = 0.0f;
    s.mDuration = duration;
    s.mActive = true;
    StartAnimating();
    return true;
}

// One full turn in the given period. The start angle is not set here, so the turn begins at the
// one already in the record.
void TGameItem::BeginSpin(float period)
{
    period = FiniteOrZero(period);
    mSpin.mElapsed = 0.0f;
    mSpin.mPeriod = period;
    mSpin.mSpeed = period != 0.0f ? kTwoPiF / period : 0.0f;
    mSpin.mActive = true;
    StartAnimating();
}

// Turns by angle from startAngle over time. With a time of 0 the speed is 0 and the item ends at
// startAngle.
void TGameItem::BeginRotate(float startAngle, float angle, float time)
{
    time = FiniteOrZero(time);
    mSpin.mElapsed = 0.0f;
    mSpin.mPeriod = time;
    mSpin.mStartAngle = startAngle;
    mSpin.mSpeed = time != 0.0f ? FiniteOrZero(angle) / time : 0.0f;
    mSpin.mActive = true;
    StartAnimating();
}

void TGameItem::BeginPulse(float duration)
{
    mPulse.mElapsed = 0.0f;
    mPulse.mDuration = duration;
    mPulse.mActive = true;
    StartAnimating();
}

void TGameItem::BeginISpyFlight(float duration)
{
    // A find lifts the dark areas around the item where it was found, before it flies off.
    if (TISpyWindowBW* reveal = AsISpyWindowBW(GetParent()))
        reveal->RevealAt(GetRectCenter());
    mFoundFlight.mElapsed = 0.0f;
    mFoundFlight.mDuration = duration;
    mFoundFlight.mActive = true;
    // The target stays at (0, 0) unless the parent window lists the item and can tell the centre
    // of its HUD entry.
    mFoundFlight.mTarget = TPoint(0, 0);
    TISpyWindow* window = AsISpyWindow(GetParent());
    if (window != nullptr && window->IsListed(this))
        mFoundFlight.mTarget = window->GetHudEntryCenter(this);
    StartAnimating();
}

// Fades a swapped item back to its first image; an item that is not swapped is left as it is. It
// clears mPulse, so no flight follows.
void TGameItem::BeginSwapImage(float duration)
{
    if (!mSwapped)
        return;
    if (TISpyWindowBW* window = AsISpyWindowBW(GetParent()))
        window->RevealAt(GetRectCenter());
    mSwapFade.mElapsed = 0.0f;
    mSwapFade.mDuration = duration;
    mSwapFade.mActive = true;
    mSwapFade.mPulse = false;
    mSwapFade.mTarget = TPoint(0, 0);
    TISpyWindow* ispy = AsISpyWindow(GetParent());
    if (ispy != nullptr && ispy->IsListed(this))
        mSwapFade.mTarget = ispy->GetHudEntryCenter(this);
    StartAnimating();
}

// Finishes the blend at once. The active check keeps the count right: a second call gives nothing
// back.
void TGameItem::EndSwapToHud()
{
    if (!mSwapToHud.mActive)
        return;
    mSwapToHud.mElapsed = mSwapToHud.mDuration;
    mSwapToHud.mActive = false;
    mHudImageFactor = 1.0f;
    StopAnimating();
}

void TGameItem::StartColorMorph(float duration, const TColor& from, const TColor& to)
{
    mColorMorph.mElapsed = 0.0f;
    mColorMorph.mDuration = duration;
    mColorMorph.mFrom = from;
    mColorMorph.mTo = to;
    mColorMorph.mActive = true;
    StartAnimating();
    ModifyState(itHidden, false);
}

// Starts from the from colour of the last colour morph, not from the colour now shown.
void TGameItem::BeginTintMorph(float duration)
{
    StartColorMorph(duration, mColorMorph.mFrom, TColor(0.92549f, 0.7372549f, 0.4745098f, 1.0f));
}

void TGameItem::ResizeAroundCenter(float scale)
{
    SetScaleXY(scale, scale);
}

// Scales from the base size, not the current one, so repeated calls do not build up. Both results
// are even: a base of 100 at 1.2 gives 60 * 2 = 120.
void TGameItem::SetScaleXY(float sx, float sy)
{
    const int32_t width = ToCoordinate(static_cast<float>(mBaseWidth) * sx / 2.0f) * 2;
    const int32_t height = ToCoordinate(static_cast<float>(mBaseHeight) * sy / 2.0f) * 2;
    SetSizeAroundCenter(width, height);
}

void TGameItem::SetSizeAroundCenter(int32_t width, int32_t height)
{
    SetSize(width, height);
    SetPosition(mCenter.x - width / 2, mCenter.y - height / 2);
}

void TGameItem::MoveBy(int32_t dx, int32_t dy)
{
    SetPosition(GetRect().left + dx, GetRect().top + dy);
    UpdateCenter();
}

void TGameItem::SetTopLeft(float x, float y)
{
    SetPosition(ToCoordinate(x), ToCoordinate(y));
    TWindowManager::RequestRedraw();
    UpdateCenter();
}

// The offset is from mBasePosition, not from where the item is now, so calling it twice with the
// same values gives the same place.
void TGameItem::SetPositionRelative(float dx, float dy)
{
    SetPosition(ToCoordinate(static_cast<float>(mBasePosition.x) + dx),
                ToCoordinate(static_cast<float>(mBasePosition.y) + dy));
}

TPoint TGameItem::GetGlobalCenter() const
{
    const TRect rect = GetGlobalRect();
    return TPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
}

TPoint TGameItem::GetRectCenter() const
{
    const TRect& rect = GetRect();
    return TPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
}

void TGameItem::MoveTo(const TPoint& topLeft)
{
    SetPosition(topLeft.x, topLeft.y);
    UpdateCenter();
}

bool TGameItem::BringToFront()
{
    SetDepth(kDepthFront);
    return true;
}

bool TGameItem::SendToBack()
{
    SetDepth(kDepthBack);
    return true;
}

// Moves the attached windows by delta. Their names are looked up once, on the first call, and the
// pointers are kept; a name not found then stays null and is skipped.
void TGameItem::MoveAttached(const TPoint& delta)
{
    if (mAttachCount > 0 && mAttachedCount == 0) {
        for (int32_t i = 0; i < mAttachCount && i < kMaxAttached; ++i) {
            TWindow* window = FindOnScreen(mAttachNames[i]);
            mAttached[i] = window;
            mAttachedAlive[i] = window != nullptr ? window->GetAliveHandle() : std::weak_ptr<const bool>();
        }
        mAttachedCount = mAttachCount;
    }
    for (int32_t i = 0; i < mAttachedCount; ++i) {
        // The kept pointers do not own the windows. The alive handle expires with its window, and
        // this test keeps a destroyed one from being touched.
        if (mAttached[i] == nullptr || mAttachedAlive[i].expired())
            continue;
        TWindow* window = mAttached[i];
        window->SetPosition(window->GetRect().left + delta.x, window->GetRect().top + delta.y);
        if (TGameItem* item = AsGameItem(window))
            item->UpdateCenter();
    }
}

void TGameItem::MoveToParentLevel()
{
    TWindow* parent = GetParent();
    TWindow* grandparent = parent != nullptr ? parent->GetParent() : nullptr;
    if (grandparent == nullptr)
        return;
    // The parent's offset is copied before the item leaves it. Adding it keeps the item in place:
    // (20, 10) inside a parent at (100, 50) becomes (120, 60) in the grandparent.
    const TRect parentRect = parent->GetRect();
    parent->RemoveChild(this);
    grandparent->AddChild(this, false);
    SetPosition(GetRect().left + parentRect.left, GetRect().top + parentRect.top);
    TWindowManager::RequestRedraw();
    UpdateCenter();
}

void TGameItem::ReparentKeepPosition(TWindow* window)
{
    if (window == nullptr)
        return;
    // Both screen rectangles are read before the item is detached, since its own depends on its
    // parent. An item at (300, 200) moved into a window at (250, 180) gets the local position (50,
    // 20).
    const TRect screen = GetGlobalRect();
    const TRect target = window->GetGlobalRect();
    if (TWindow* parent = GetParent())
        parent->RemoveChild(this);
    window->AddChild(this, false);
    SetPosition(screen.left - target.left, screen.top - target.top);
    TWindowManager::RequestRedraw();
    UpdateCenter();
}

// Centres the item on its slot while it is still in the old parent, then hands it to the inventory
// without a jump. An item already in the inventory is left alone.
void TGameItem::MoveIntoInventorySlot()
{
    TGameInventory* inventory = TGameInventory::GetInstance();
    if (inventory == nullptr || GetParent() == inventory)
        return;
    if (TGameContext* game = Game())
        game->SetInventoryDrag(false);
    TPoint slot = inventory->GetSlotPosition(this, 2);
    SetState(itGoInventory, 0);
    if (TWindow* parent = GetParent())
        parent->ScreenToLocal(slot);
    SetPosition(slot.x - GetWidth() / 2, slot.y - GetHeight() / 2);
    UpdateCenter();
    ReparentKeepPosition(inventory);
}

// Finds or builds the item named mCountableName and lets it take this item's place as the moving
// item. The caller must go on with the returned pointer, which is this item itself when no
// separate copy can be had.
TGameItem* TGameItem::CreateCountableCopy()
{
    TGameContext* game = Game();
    TWindow* parent = GetParent();
    if (game == nullptr || parent == nullptr)
        return this;
    TGameItem* copy = AsGameItem(game->GetWindow()->FindByName(mCountableName));
    if (copy == nullptr) {
        // Names are quoted: a name never becomes code. A script may build its countables itself.
        const TString text =
            TString::Format("MakeDialog { (InitCountableItems or GameItem) { name=%s, x=%d, y=%d, hudimage=%s } }",
                            TString::FromView(QuoteForLua(mCountableName)), mBasePosition.x, mBasePosition.y,
                            TString::FromView(QuoteForLua(mHudImage)));
        if (TWindowManager* manager = TWindowManager::Instance())
            manager->RunScriptWithParent(parent, text);
        if (TGameItem* made = AsGameItem(parent->FindByName(mCountableName)))
            made->LoadImage();
        copy = AsGameItem(game->GetWindow()->FindByName(mCountableName));
    }
    // Covers a script that made nothing and a countable name that leads back to this item; hiding
    // this item would then leave nothing to carry.
    if (copy == nullptr || copy == this)
        return this;
    ModifyFlags(kFlagVisible, false);
    game->RemoveMovingItem(this);
    game->AddMovingItem(copy);
    copy->ModifyState(itUsable, true);
    copy->SetPosition(GetRect().left, GetRect().top);
    copy->BringToFront();
    copy->ModifyFlags(kFlagVisible, true);
    // The copy is the entry later takes merge into: it counts up to the item's maxcount, and it
    // keeps the picture's path, which its save record carries.
    if (!copy->IsCountable())
        copy->mMaxCount = mMaxCount;
    if (mImageTexture) {
        copy->mImageTexture = mImageTexture;
        copy->mImage = mImage;
        copy->mScale = mScale;
        copy->mBaseWidth = ToCoordinate(static_cast<float>(mImageTexture->GetWidth()) * mScale);
        copy->mBaseHeight = ToCoordinate(static_cast<float>(mImageTexture->GetHeight()) * mScale);
        copy->SetSize(mBaseWidth, mBaseHeight);
    }
    if (mHudTexture) {
        copy->mHudTexture = mHudTexture;
        copy->mInventoryWidth = mInventoryWidth;
        copy->mInventoryHeight = mInventoryHeight;
        copy->mHudImage = mHudImage;
    }
    copy->mHudImageFactor = mHudImageFactor;
    // The copy stands for the item just taken, so its count is at least one.
    if (copy->mCount < 1)
        copy->mCount = 1;
    copy->UpdateCenter();
    copy->ClimbToGameField();
    return copy;
}

// Any fade still running is stopped first so that its count is given back before the new one is
// added. A positive alpha also highlights the entry when the parent window does not list the item.
void TGameItem::FadeTo(float alpha, float seconds)
{
    StopFade();
    TWindow* parent = GetParent();
    if (alpha > 0.0f) {
        if (TISpyWindow* window = AsISpyWindow(parent); window != nullptr && !window->IsListed(this))
            window->HighlightEntry(this);
    }
    if (FadeAtOnceWhenUnseen(alpha))
        return;
    // A hidden or inactive item is made visible at alpha 0, so that it fades in from nothing
    // instead of appearing at its old alpha.
    if (alpha > 0.0f && ((mState & itHidden) != 0 || !IsActive())) {
        ModifyState(itHidden, false);
        ModifyFlags(kFlagVisible, true);
        SetAlpha(0.0f);
    }
    // The immediate fade's end takes this count back.
    if (seconds == 0.0f && !gInventoryPlacing)
        ++mRunning;
    TWindowRGBA::FadeTo(alpha, seconds);
    if (seconds > 0.0f)
        StartAnimating();
}

// Applies the alpha without a fade when the parent is missing or inactive, or when an inactive
// item is to vanish. True tells FadeTo to stop there, with no count added. Only exact 0 and 1
// change visibility; 0.5 sets just the alpha.
bool TGameItem::FadeAtOnceWhenUnseen(float alpha)
{
    TWindow* parent = GetParent();
    if (parent == nullptr || !parent->IsActive()) {
        if (alpha == 1.0f) {
            ModifyState(itHidden, false);
            ModifyFlags(kFlagVisible, true);
        } else if (alpha == 0.0f) {
            ModifyState(itHidden, true);
            ModifyFlags(kFlagVisible, false);
        }
        SetAlpha(alpha);
        return true;
    }
    if (!IsActive() && alpha == 0.0f) {
        ModifyState(itHidden, true);
        SetAlpha(0.0f);
        return true;
    }
    return false;
}

void TGameItem::StopFade()
{
    // The fade is tested before the base class stops it, so the count is given back only when
    // there was one.
    if (GetFade() != nullptr)
        StopAnimating();
    TWindowRGBA::StopFade();
}

void TGameItem::OnFadeFinished()
{
    StopAnimating();
    if ((mState & itIspyEliminate) != 0) {
        // If the item is still moving, hiding waits: the end of the move starts its own fade-out,
        // and the end of that fade comes back here.
        if (!mMove.mActive) {
            ModifyFlags(kFlagVisible, false);
            if (TISpyWindow* window = AsISpyWindow(GetParent()))
                window->ProcessFoundItem(this);
        }
    } else if (GetAlpha() == 0.0f) {
        ModifyState(itHidden, true);
    }
    // The script text runs at the end of a fade in either direction, after the item's state has
    // been settled.
    RunText(mOnOnceAppear);
}
