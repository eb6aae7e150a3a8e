// The game window base: colour and final alpha, fades, the own clock and the window record.
#include "game/base/twindowrgba.h"

#include <new>
#include <typeinfo>

#include "core/foundation/tflavour.h"
#include "core/foundation/tlog.h"
#include "core/gui/twindowanim.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowstyle.h"
#include "core/gui/windowas.h"
#include "game/base/gamecontext.h"
#include "game/base/tanialpha.h"
#include "game/base/recordreads.h"
#include "game/base/tbuffer.h"
#include "game/base/tgametimer.h"

using namespace LF50;

// Tints a game window and moves its alpha over time. PostChildrenInit takes the start values from
// the style; FadeTo either sets the alpha at once or sets up a fade and schedules the animation
// task, and Animate then steps that fade by the own clock or, without one, by the game context's
// frame delta. Serialize and Deserialize carry the colour and a running fade across a save. The
// own clock is restarted after init, load, suspension and animation start or reset, so that the
// next step does not count the time before it.
TWindowRGBA::TWindowRGBA() = default;

// Defined here because the header only declares TAniAlpha and TGameTimer, and unique_ptr needs the
// whole types to delete them.
TWindowRGBA::~TWindowRGBA() = default;

TWindow* TWindowRGBA::Create()
{
    return new (std::nothrow) TWindowRGBA();
}

LF50_DEFINE_WINDOW_CLASS(TWindowRGBA, TWindow)

void TWindowRGBA::PostChildrenInit(TWindowStyle& style)
{
    TWindow::PostChildrenInit(style);
    if (!TFlavour::Current().HasColourOnlyWindowBase()) {
        // The present flag is the default, so a style without the key keeps it.
        SetSerializable(style.GetBool("serializable", IsSerializable()));
        if (style.GetBool("own_timer", false))
            SetOwnTimer(true);
    }
    SetCachedId(ComputeWindowId(this));
    mColor = style.GetColor("color", TColor(1.0f, 1.0f, 1.0f, 1.0f));
    // "alpha" wins over the alpha inside "color": a colour alpha of 0.5 with "alpha" 0.8 gives
    // 0.8, and without the key 0.5 stays.
    mColor.a = static_cast<float>(style.GetNumber("alpha", mColor.a));
    if (!style.GetBool("visible", true))
        SetFlags(GetFlags() & ~kFlagVisible);
    RestartOwnTimer();
}

bool TWindowRGBA::IsColourOnlyBase()
{
    return TFlavour::Current().HasColourOnlyWindowBase();
}

void TWindowRGBA::ReadSerializableKey(TWindowStyle& style)
{
    if (TFlavour::Current().HasColourOnlyWindowBase())
        SetSerializable(style.GetBool("serializable", true));
}

bool TWindowRGBA::HasSaveRecord() const
{
    // typeid compares the exact class, so on a colour-only base a derived window still has a
    // record unless it overrides this.
    return !TFlavour::Current().HasColourOnlyWindowBase() || typeid(*this) != typeid(TWindowRGBA);
}

void TWindowRGBA::FadeTo(float alpha, float seconds)
{
    if (TFlavour::Current().HasColourOnlyWindowBase()) {
        mColor.a = alpha;
        return;
    }
    if (seconds == 0.0f) {
        // A fade left running would overwrite the new alpha at the next Animate.
        StopFade();
        // An immediate fade also switches visibility: alpha 0 hides the window, 0.5 shows it.
        ModifyFlags(kFlagVisible, alpha > 0.0f);
        mColor.a = alpha;
        OnFadeFinished();
        return;
    }
    // A running fade is set up anew rather than replaced. When the allocation fails, the alpha
    // stays and OnFadeFinished is not called.
    if (mFade == nullptr) {
        mFade.reset(new (std::nothrow) TAniAlpha());
        if (mFade == nullptr)
            return;
    }
    mFade->Setup(this, alpha, seconds);
    mFade->Start();
    TWindowManager* manager = TWindowManager::Instance();
    mFadeWaitsForHold = manager != nullptr && manager->IsHoldingFrame();
    ScheduleFade();
}

void TWindowRGBA::StopFade()
{
    mFade.reset();
}

bool TWindowRGBA::Animate()
{
    // Read even when no fade runs or the fade is waiting, so that GetFrameDelta stays current.
    if (mOwnTimer != nullptr)
        mFrameDelta = mOwnTimer->GetElapsed();
    // Only a fade started during a hold waits. Once the flag drops it stays down until the next
    // FadeTo, so a later hold does not stop a fade under way.
    if (mFade != nullptr && mFadeWaitsForHold) {
        TWindowManager* manager = TWindowManager::Instance();
        mFadeWaitsForHold = manager != nullptr && manager->IsHoldingFrame();
        if (mFadeWaitsForHold)
            return true;
    }
    if (mFade != nullptr) {
        // With neither an own clock nor a game context the step stays 0.
        float step = 0.0f;
        if (mOwnTimer != nullptr) {
            step = mFrameDelta;
        } else if (const TGameContext* game = GetGameContext()) {
            step = game->GetFrameDelta();
        }
        const bool running = mFade->Process(step);
        if (!running || mFade->IsStopped()) {
            // Reset before the hook: an override may start the next fade from it.
            mFade.reset();
            OnFadeFinished();
        }
    }
    return true;
}

void TWindowRGBA::OnAnimationStarted()
{
    RestartOwnTimer();
}

void TWindowRGBA::OnAnimationReset()
{
    RestartOwnTimer();
}

void TWindowRGBA::SetAnimationSuspended(bool suspended)
{
    if (mOwnTimer == nullptr)
        return;
    mOwnTimer->SetPaused(suspended);
    RestartOwnTimer();
}

void TWindowRGBA::SetOwnTimer(bool on)
{
    // Switching on twice keeps the clock already there.
    if (on && mOwnTimer == nullptr)
        mOwnTimer.reset(new (std::nothrow) TGameTimer());
    else if (!on)
        mOwnTimer.reset();
}

float TWindowRGBA::GetFinalAlpha() const
{
    // Recurses upwards: own alpha 0.5 under parents of 0.8 and 0.5 gives 0.2.
    const TWindowRGBA* parent = AsWindowRGBA(GetParent());
    return parent != nullptr ? mColor.a * parent->GetFinalAlpha() : mColor.a;
}

TColor TWindowRGBA::GetFinalColor() const
{
    return TColor(mColor.r, mColor.g, mColor.b, GetFinalAlpha());
}

// The record has no version or length, so Deserialize must read the same fields in the same order.
void TWindowRGBA::Serialize(TBuffer& buffer)
{
    buffer.WriteFloat(mColor.r);
    buffer.WriteFloat(mColor.g);
    buffer.WriteFloat(mColor.b);
    buffer.WriteFloat(mColor.a);
    buffer.WriteBool(mFade != nullptr);
    if (mFade != nullptr)
        mFade->Serialize(buffer);
}

bool TWindowRGBA::Deserialize(TBuffer& buffer)
{
    TColor color;
    // A colour that is no number would hide the window for good, and every later save keep it.
    color.r = ReadFiniteFloat(buffer);
    color.g = ReadFiniteFloat(buffer);
    color.b = ReadFiniteFloat(buffer);
    color.a = ReadFiniteFloat(buffer);
    const uint8_t fading = buffer.ReadChar();
    if (fading > 1)
        buffer.MarkError();
    // The fade is read apart, so that a short record leaves the running one untouched.
    std::unique_ptr<TAniAlpha> fade;
    if (!buffer.HasError() && fading == 1) {
        fade.reset(new (std::nothrow) TAniAlpha());
        if (fade == nullptr || !fade->Deserialize(buffer))
            buffer.MarkError();
    }
    // Until here only locals were filled, so returning now leaves the window unchanged.
    if (buffer.HasError()) {
        LogLine(TString::Format("[TWindowRGBA::Deserialize] The record of %s is short or damaged.", GetName()));
        return false;
    }
    mColor = color;
    if (fade != nullptr) {
        // The fade was built without a window, so it gets its target before Animate can step it.
        fade->SetTarget(this);
        mFade = std::move(fade);
        ScheduleFade();
    }
    RestartOwnTimer();
    return true;
}

void TWindowRGBA::RestartOwnTimer()
{
    if (mOwnTimer == nullptr)
        return;
    mOwnTimer->Restart();
    mFrameDelta = 0.0f;
}

void TWindowRGBA::ScheduleFade()
{
    if (TWindowAnim* animation = GetAnimation())
        animation->Start(kFadePeriodMs);
}

TWindowRGBA* AsWindowRGBA(TWindow* window)
{
    return WindowAs<TWindowRGBA>(window);
}

const TWindowRGBA* AsWindowRGBA(const TWindow* window)
{
    return AsWindowRGBA(const_cast<TWindow*>(window));
}
