// The saver's scene item: its names, pictures, alpha morph, rewards and input block.
#include "ScreenSaver/savergameitem.h"

#include <new>

#include "ScreenSaver/saversceneassets.h"
#include "core/foundation/tdesignsize.h"
#include "core/foundation/tflavour.h"
#include "core/gui/twindowscript.h"
#include "core/gui/twindowstyle.h"
#include "core/media/tassetmap.h"
#include "core/render/trenderer.h"
#include "game/base/gamecontext.h"
#include "game/base/windowlookup.h"
#include "game/core/tgame.h"
#include "game/scene/tispywindow.h"
#include "game/ui/tsoundcontoller.h"

using namespace LF50;

namespace Saver {

namespace {

constexpr const char* kRewardSound = "audio/common/reward.ogg";
constexpr const char* kSwooshSounds = "audio/common/item_swoosh%d.ogg";
constexpr int kSwooshVariants = 2;

} // namespace

TWindow* TGameItem::Create()
{
    // The nothrow form gives null when memory runs out, so a caller has to expect a null window.
    return new (std::nothrow) TGameItem();
}

void TGameItem::PostChildrenInit(TWindowStyle& style)
{
    // Set before the base set-up, so that code already finds the final name.
    SetName(style.GetString("name", TFlavour::ScreenSaver().GetUnnamedWindowName()));
    ::TGameItem::PostChildrenInit(style);
    if (IsModelDescribed())
        return;
    // The game gives its forced fade screen a clock of its own; the saver's morph runs on the
    // game's frame time like every item's.
    SetOwnTimer(false);
    // Reached only by image items: a model item keeps an empty union name and no mouse text.
    mUnionName = style.GetString("unionName", GetName());
    mOnMouseMoveText = style.GetString("OnMouseMove", TString());
}

bool TGameItem::CallOnMouseMove(const TPoint& point)
{
    if (mOnMouseMoveText.IsEmpty())
        return false;
    if (TGameContext* game = GetGameContext()) {
        // The three globals are set before the text runs, because the text can read them.
        game->SetLuaNumber("PosX", point.x);
        game->SetLuaNumber("PosY", point.y);
        game->SetLuaString("thisItem", GetName());
    }
    if (TWindowScript* script = WindowScript())
        script->DoLuaString(mOnMouseMoveText);
    return true;
}

bool TGameItem::IsInputBlocked() const
{
    if (gScreenMouseCaptured)
        return true;
    const TString& name = GetName();
    // Only an alpha of exactly 0 lets clicks through; a fade screen at 0.01 still blocks.
    return (name == "FadeScreen" || name == "ForcedFadeScreen") && GetAlpha() != 0.0f;
}

bool TGameItem::OnMouseDown(const TPoint& point)
{
    // Tested before the block, so a model item answers false even while the mouse is captured.
    if (IsModelDescribed())
        return false;
    if (IsInputBlocked())
        return true;
    return ::TGameItem::OnMouseDown(point);
}

void TGameItem::StopFade()
{
    // Only a running morph gives back the count FadeTo took; a second call must not lower it
    // again.
    if (mAlpha.mActive) {
        mAlpha.mActive = false;
        StopAnimating();
    }
    ::TGameItem::StopFade();
}

void TGameItem::FadeTo(float alpha, float seconds)
{
    if (FadeAtOnceWhenUnseen(alpha))
        return;
    // A zero time passes this test, so a running fade can still be finished at once.
    if (mAlpha.mActive && mAlpha.mTarget == alpha && seconds > 0.0f)
        return;
    // A negative time would never end.
    const bool immediate = seconds <= 0.0f;
    // Read before the next line, which replaces the whole morph with an inactive one.
    const bool wasRunning = mAlpha.mActive;
    mAlpha = TAlphaMorph{0.0f, immediate ? kImmediateFadeSeconds : seconds, false, GetAlpha(), alpha};
    // A hidden or inactive item rises from 0, whatever alpha it had; otherwise a fade begins at
    // the current alpha.
    if (alpha > 0.0f && (HasState(itHidden) || !IsActive())) {
        ModifyState(itHidden, false);
        ModifyFlags(kFlagVisible, true);
        mAlpha.mStart = 0.0f;
    }
    SetAlpha(mAlpha.mStart);
    mAlpha.mActive = true;
    // One running count per morph: a morph that replaces another keeps its count.
    if (!wasRunning)
        StartAnimating();
    // The step equals the duration, so progress is 1 and the fade ends before this call returns.
    if (immediate)
        StepAlphaMorph(kImmediateFadeSeconds);
}

void TGameItem::StepAlphaMorph(float dt)
{
    if (!mAlpha.mActive)
        return;
    // Zero elapsed time marks the first step, so this must come before Advance.
    if (mAlpha.mElapsed == 0.0f && HasState(itIspyEliminate)) {
        PlayGameSound(kRewardSound);
        if (::TISpyWindow* window = AsISpyWindow(GetParent()))
            window->MoveHudEffect(this);
    }
    const float p = mAlpha.Advance(dt);
    // Fading 1 to 0 over 0.25 s, a first step of 0.1 s gives progress 0.4 and alpha 0.6.
    SetAlpha(mAlpha.AlphaAt(p));
    if (p < 1.0f)
        return;
    mAlpha.mActive = false;
    // Decided before OnFadeFinished, which may change the alpha or state. At progress 1 a target
    // of 0 gives exactly 0, so the equality holds.
    const bool hide = GetAlpha() == 0.0f && !HasState(itIspyEliminate);
    OnFadeFinished();
    if (hide)
        ModifyFlags(kFlagVisible, false);
}

void TGameItem::OnFlightLaunched()
{
    PlayRandomSound(SoundRandom(), kSwooshSounds, kSwooshVariants);
}

std::shared_ptr<TTexture> TGameItem::ItemImageTexture(const TString& path)
{
    // The map is looked up on each call and not stored in the item.
    return GetSceneAssetMap(this).GetTexture(path);
}

std::shared_ptr<TTexture> TGameItem::PictureTexture(const TString& path)
{
    return GetSceneAssetMap(this).GetTexture(path);
}

std::shared_ptr<TAnimatedTexture> TGameItem::AnimationTexture(const TString& name)
{
    return GetSceneAssetMap(this).GetAnimatedTexture(name);
}

void TGameItem::PrepareSparkleScreen(TRenderer& renderer)
{
    const TRect screen(0, 0, kDesignWidth, kDesignHeight);
    renderer.SetClipRect(screen);
    renderer.SetViewport(screen);
}

} // namespace Saver
