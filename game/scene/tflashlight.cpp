// The flashlight overlay: its drawing with the shifted texture, the eased spot move and the
// ambient fade.
#include "game/scene/tflashlight.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/foundation/tflavour.h"
#include "core/gui/twindowanim.h"
#include "core/gui/twindowstyle.h"
#include "core/gui/windowas.h"
#include "core/render/tsurfacetexture.h"
#include "core/render/ttexture.h"
#include "core/render/ttexturedata.h"
#include "game/base/draw2d.h"
#include "game/base/windowlookup.h"

using namespace LF50;

namespace {

// Ease in and out: e(0) = 0, e(0.5) = 0.5, e(1) = 1.
float FlashLightEase(float phase)
{
    // The two parabolas meet at 0.5 with the same slope of 2, so the motion has no jump in speed
    // there. A phase of 0.25 gives 0.125, and 0.75 gives 1 - 2 * 0.0625 = 0.875.
    if (phase < 0.5f)
        return 2.0f * phase * phase;
    const float rest = 1.0f - phase;
    return 1.0f - 2.0f * rest * rest;
}

} // namespace

TFlashLight::TFlashLight() = default;

TFlashLight::~TFlashLight() = default;

TWindow* TFlashLight::Create()
{
    return new (std::nothrow) TFlashLight();
}

LF50_DEFINE_WINDOW_CLASS(TFlashLight, TWindow)

void TFlashLight::Init(TWindowStyle& style)
{
    TWindow::Init(style);
    // This test and the one in PostChildrenInit are opposites, so the keys are read in just one of
    // the two hooks.
    if (!TFlavour::Current().FlashLightReadsKeysAfterChildren())
        ReadKeys(style);
}

void TFlashLight::PostChildrenInit(TWindowStyle& style)
{
    TWindow::PostChildrenInit(style);
    if (TFlavour::Current().FlashLightReadsKeysAfterChildren())
        ReadKeys(style);
}

void TFlashLight::ReadKeys(TWindowStyle& style)
{
    SetName(style.GetString("name", "FlashLight"));
    mBlend = style.GetInt("blend", 0);
    mScale = static_cast<float>(style.GetNumber("scale", 1.0));
    mImage = style.GetString("image", "");
    // Without an image the texture is null, which makes Draw return early and MakeBrightCopy fail.
    mTexture = mImage.IsEmpty() ? nullptr : TTexture::Get(mImage);
}

void TFlashLight::Draw()
{
    const std::shared_ptr<TTexture>& texture = GetDrawnTexture();
    if (!texture)
        return;
    const float width = static_cast<float>(texture->GetWidth());
    const float height = static_cast<float>(texture->GetHeight());
    // A zero size or scale would put infinities into the texture coordinates.
    if (!(width > 0.0f && height > 0.0f && mScale > 0.0f))
        return;
    const TRect rect = GetGlobalRect();
    TDraw2DState& state = GetDraw2DState();
    // The spot is taken as a fraction of the image and divided by the scale. With a width of 800
    // and the spot at x = 200, scale 1 gives 0.5 - 0.25 = 0.25 and scale 2 gives 0.5 - 0.125 =
    // 0.375. A spot at half the size with scale 1 gives 0, an unshifted image.
    state.mTextureOffset = TVec2(0.5f - (static_cast<float>(mSpot.x) / width) / mScale,
                                 0.5f - (static_cast<float>(mSpot.y) / height) / mScale);
    state.mTextureScale = TVec2(mScale, mScale);
    state.mTextureScaling = true;
    state.mBlendMode = mBlend;
    DrawImageRotated2D(rect, texture, mColor);
    // The draw state is shared, so the neutral values go back in at once; otherwise the next image
    // drawn would inherit the shift, scale and blend.
    state.mTextureOffset = TVec2(0.0f, 0.0f);
    state.mTextureScale = TVec2(1.0f, 1.0f);
    state.mTextureScaling = false;
    state.mBlendMode = 0;
}

void TFlashLight::StartAmbientFade(float seconds)
{
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // times.
    if (!(seconds > 0.0f))
        return;
    // IsFading compares these two fields, so setting them apart is what starts the fade. An
    // existing bright copy is kept, and a second fade brightens on top of the first.
    mAmbientTime = 0.0f;
    mAmbientDuration = seconds;
    mAmbientTimer.Restart();
    ScheduleAnimation();
}

void TFlashLight::MoveSpotTo(const TPoint& point, bool start)
{
    // The flag outlives the move: after the spot has arrived, SetSpot stays ignored until a call
    // with start false. Such a call leaves mMove alone, so a running move still writes mSpot until
    // its phase reaches 1.
    mMoving = start;
    if (!start)
        return;
    // The move begins at the present spot, so a new command in the middle of a move continues from
    // there without a jump.
    mMove.mStart = mSpot;
    mMove.mTarget = point;
    mMove.mCurrent = mSpot;
    mMove.mDeltaX = static_cast<float>(point.x) - static_cast<float>(mSpot.x);
    mMove.mDeltaY = static_cast<float>(point.y) - static_cast<float>(mSpot.y);
    // A phase below 1 is what IsSpotMoving reports as moving.
    mMove.mPhase = 0.0f;
    mMove.mElapsed = 0.0f;
    mMove.mDuration = kMoveSeconds;
    mMove.mTimer.Restart();
    ScheduleAnimation();
}

void TFlashLight::SetSpot(const TPoint& point)
{
    if (!mMoving)
        mSpot = point;
}

bool TFlashLight::Animate()
{
    if (IsFading()) {
        const float dt = mAmbientTimer.GetElapsed();
        // The cap makes the time land exactly on the duration; IsFading tests for inequality and
        // would stay true after an overshoot.
        mAmbientTime = std::min(mAmbientTime + dt, mAmbientDuration);
        // A step of 0.02 s gives 5.1, truncated to 5; a step of a second or more is held at 255.
        Brighten(static_cast<uint32_t>(std::clamp(std::trunc(dt * 255.0f), 0.0f, 255.0f)));
    }
    if (IsSpotMoving()) {
        mMove.mElapsed += mMove.mTimer.GetElapsed();
        // Capped at 1, where the easing is also 1, so the last step lands on start plus delta.
        // After 0.75 of 3 seconds the phase is 0.25 and eased 0.125: from x = 100 with a delta of
        // 400 the spot is at 150.
        mMove.mPhase = std::min(mMove.mElapsed / mMove.mDuration, 1.0f);
        const float eased = FlashLightEase(mMove.mPhase);
        mMove.mCurrent = TPoint(ToCoordinate(static_cast<float>(mMove.mStart.x) + mMove.mDeltaX * eased),
                                ToCoordinate(static_cast<float>(mMove.mStart.y) + mMove.mDeltaY * eased));
        mSpot = mMove.mCurrent;
    }
    // Both are asked again because the steps above may just have finished them.
    if (IsFading() || IsSpotMoving())
        return true;
    DetachAnimation();
    OnAnimationReset();
    return false;
}

void TFlashLight::ScheduleAnimation()
{
    if (TWindowAnim* animation = GetAnimation())
        animation->Start(kAnimationPeriodMs);
}

void TFlashLight::Brighten(uint32_t step)
{
    // The order matters: a step of 0 returns before a copy is made, and the copy is made only
    // while there is none.
    if (step == 0 || (!mBright && !MakeBrightCopy()))
        return;
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;
    if (mBright->Lock(&pixels, &pitch, TTextureData::kLockReadWrite))
        BrightenPixels(pixels, mBright->GetWidth(), mBright->GetHeight(), pitch, step);
    mBright->Unlock();
}

bool TFlashLight::MakeBrightCopy()
{
    if (!mTexture)
        return false;
    uint32_t* source = nullptr;
    int32_t sourcePitch = 0;
    if (!mTexture->Lock(&source, &sourcePitch, TTextureData::kLockReadOnly)) {
        mTexture->Unlock();
        return false;
    }
    const int32_t width = mTexture->GetWidth();
    const int32_t height = mTexture->GetHeight();
    std::shared_ptr<TTexture> copy =
        TSurfaceTexture::CreateBlank(true, width, height, TTexture::kBlankKeepDynamic, true);
    uint32_t* target = nullptr;
    int32_t targetPitch = 0;
    const bool copied = copy && copy->Lock(&target, &targetPitch, TTextureData::kLockWriteOnly);
    if (copied) {
        // Rows are copied one at a time because the two textures may have different pitches, both
        // counted in pixels.
        for (int32_t y = 0; y < height; ++y)
            std::copy_n(source + static_cast<size_t>(y) * sourcePitch, width,
                        target + static_cast<size_t>(y) * targetPitch);
    }
    if (copy)
        copy->Unlock();
    mTexture->Unlock();
    // The copy is kept only once it holds the pixels. Until then GetDrawnTexture goes on returning
    // the loaded image, and the next nonzero step tries again.
    if (copied)
        mBright = std::move(copy);
    return copied;
}

void BrightenPixels(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch, uint32_t step)
{
    // Four byte lanes at once: the low seven bits of each lane add without crossing into the
    // next, the top bit is put back by xor, and a lane that carried out is filled with 0xFF.
    // Alpha's lane adds 0, so it never changes.
    const uint32_t add = (step & 0xFFu) * 0x00010101u;
    for (int32_t y = 0; y < height; ++y) {
        uint32_t* row = pixels + static_cast<size_t>(y) * pitch;
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t p = row[x];
            // For one lane with 0xF0 + 0x20, low is 0x70 + 0x20 = 0x90, and the xor with 0x80
            // makes sum 0x10. The carry bit is set, so the lane becomes 0xFF.
            const uint32_t low = (p & 0x7F7F7F7Fu) + (add & 0x7F7F7F7Fu);
            const uint32_t sum = low ^ ((p ^ add) & 0x80808080u);
            const uint32_t carry = ((p & add) | ((p | add) & ~sum)) & 0x80808080u;
            row[x] = sum | ((carry >> 7) * 0xFFu);
        }
    }
}

TFlashLight* FindFlashLight()
{
    TWindow* window = FindOnScreen(TFlashLight::kSpotWindowName);
    return WindowAs<TFlashLight>(window);
}
