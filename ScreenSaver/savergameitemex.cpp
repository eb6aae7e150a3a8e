// The saver's spline item: its name, textures and alpha morph.
#include "ScreenSaver/savergameitemex.h"

#include <new>

#include "ScreenSaver/saversceneassets.h"
#include "core/foundation/tflavour.h"
#include "core/gui/twindowstyle.h"
#include "core/media/tassetmap.h"
#include "core/render/tanimatedtexture.h"
#include "game/scene/tgameitem.h"

using namespace LF50;

namespace Saver {

TWindow* TGameItemEx::Create()
{
    return new (std::nothrow) TGameItemEx();
}

void TGameItemEx::PostChildrenInit(TWindowStyle& style)
{
    SetName(style.GetString("name", TFlavour::ScreenSaver().GetUnnamedWindowName()));
    ::TGameItemEx::PostChildrenInit(style);
}

std::shared_ptr<TAnimatedTexture> TGameItemEx::FetchAnimatedTexture(const TString& name)
{
    return GetSceneAssetMap(this).GetAnimatedTexture(name);
}

void TGameItemEx::ShowFor(float target)
{
    if (target > 0.0f)
        ClearState(itHidden);
    else
        AddState(itHidden);
    ModifyFlags(kFlagVisible, target > 0.0f);
}

void TGameItemEx::FadeTo(float alpha, float seconds)
{
    mAlpha = TAlphaMorph{0.0f, seconds, false, 0.0f, alpha};
    if (HasState(itHidden | itDisabled) || !IsActive()) {
        if (alpha <= 0.0f) {
            ShowFor(alpha);
            SetAlpha(0.0f);
            return;
        }
        ShowFor(alpha);
        SetAlpha(0.0f);
    } else {
        mAlpha.mStart = GetAlpha();
    }
    // A negative time would never end.
    if (seconds <= 0.0f) {
        ShowFor(alpha);
        SetAlpha(alpha);
        return;
    }
    mAlpha.mActive = true;
    ScheduleTask();
}

void TGameItemEx::StepAlphaMorph(float seconds)
{
    if (!mAlpha.mActive)
        return;
    mAlpha.mElapsed += seconds;
    float p = mAlpha.mDuration > 0.0f ? mAlpha.mElapsed / mAlpha.mDuration : 1.0f;
    if (p >= 1.0f) {
        p = 1.0f;
        mAlpha.mActive = false;
        if (mAlpha.mTarget == 0.0f)
            ShowFor(0.0f);
    }
    SetAlpha((1.0f - p) * mAlpha.mStart + p * mAlpha.mTarget);
}

bool TGameItemEx::Animate()
{
    StepAlphaMorph(Delta());
    return ::TGameItemEx::Animate();
}

void TGameItemEx::StopAnimation()
{
    ::TGameItemEx::StopAnimation();
    if (IsFrameMode())
        DetachAnimation();
}

} // namespace Saver
