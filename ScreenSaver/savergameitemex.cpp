// The saver's spline item: its name, textures and alpha morph.
#include "ScreenSaver/savergameitemex.h"

#include <new>

#include "ScreenSaver/saversceneassets.h"
#include "core/foundation/tflavour.h"
#include "core/foundation/tlog.h"
#include "core/gui/twindowstyle.h"
#include "core/media/tassetmap.h"
#include "core/render/tanimatedsprite.h"
#include "core/render/tanimatedtexture.h"
#include "game/base/recordreads.h"
#include "game/base/tbuffer.h"
#include "game/scene/tgameitem.h"

using namespace LF50;

namespace Saver {

// Fades a scene item through a timed alpha morph and saves that morph with the rest of the item.
// FadeTo either applies its target at once or arms mAlpha and schedules the window's task; Animate
// then advances the morph by the tick's Delta before the game's own step, until its progress
// reaches 1. A timed fade of a shown item to zero hides it only at the end, so it is still drawn
// while it dims. Serialize and Deserialize handle the fields in the same order and must change
// together.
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
    // Loaded through the shared cache, whose path builds the frame atlas from its picture; the
    // scene's map holds it from then on.
    const std::shared_ptr<TAnimatedTexture> texture = TAnimatedTexture::Get(name, true);
    if (texture != nullptr)
        GetSceneAssetMap(this).AddAsset(name, true, texture);
    return texture;
}

// Moves the itHidden state bit and the window's kFlagVisible flag together, so the two never
// disagree after a fade.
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
    // Replaces a fade still running; the new one stays inactive until the last lines, so the early
    // returns below leave no morph stepping.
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
        // A shown item fades from its present alpha: a fade to 1 that interrupts another at 0.4
        // starts at 0.4, without a jump.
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
    const float p = mAlpha.Advance(seconds);
    if (p >= 1.0f) {
        mAlpha.mActive = false;
        if (mAlpha.mTarget == 0.0f)
            ShowFor(0.0f);
    }
    SetAlpha(mAlpha.AlphaAt(p));
}

bool TGameItemEx::Animate()
{
    // EndsTickAtSplineEnd answers from mActive, so on the step that completes a fade it already
    // returns true during the game's part of the same tick.
    StepAlphaMorph(Delta());
    return ::TGameItemEx::Animate();
}

void TGameItemEx::StopAnimation()
{
    ::TGameItemEx::StopAnimation();
    if (IsFrameMode())
        DetachAnimation();
}

void TGameItemEx::Serialize(TBuffer& buffer)
{
    buffer.WriteInt(static_cast<int32_t>(GetState()));
    buffer.WriteFloat(mAlpha.mElapsed);
    buffer.WriteFloat(mAlpha.mDuration);
    buffer.WriteChar(mAlpha.mActive ? 1 : 0);
    for (int i = 0; i < 3; ++i)
        buffer.WriteChar(0);
    buffer.WriteFloat(mAlpha.mStart);
    buffer.WriteFloat(mAlpha.mTarget);
    WriteRecordBody(buffer);
    buffer.WriteInt(GetFrame());
    buffer.WriteChar(GetSprite() != nullptr && GetSprite()->IsAnimating() ? 1 : 0);
}

bool TGameItemEx::Deserialize(TBuffer& buffer)
{
    const uint32_t state = static_cast<uint32_t>(buffer.ReadInt());
    TAlphaMorph morph;
    morph.mElapsed = ReadFiniteFloat(buffer);
    morph.mDuration = ReadFiniteFloat(buffer);
    morph.mActive = ReadFlagByte(buffer);
    for (int i = 0; i < 3; ++i)
        buffer.ReadChar();
    morph.mStart = ReadFiniteFloat(buffer);
    morph.mTarget = ReadFiniteFloat(buffer);
    TRecordBody body;
    ReadRecordBody(buffer, body);
    const int32_t frame = buffer.ReadInt();
    const bool animating = ReadFlagByte(buffer);
    if (buffer.HasError()) {
        LogLine(TString::Format(
            "[Saver::TGameItemEx::Deserialize] The record of \"%s\" is short or damaged; the item keeps its state.",
            GetName().CStr()));
        return false;
    }

    // The second mask is the complement of the first, so each bit of the state word is either set
    // or cleared by the record.
    ReplayState(state, ~state);
    mAlpha = morph;
    ApplyRecordBody(body);
    ApplySplinePosition();
    // The active flag alone moves nothing: the morph steps from Animate, so a restored fade needs
    // its ticks scheduled again.
    if (mAlpha.mActive)
        ScheduleTask();
    if (const std::shared_ptr<TAnimatedSprite>& sprite = GetSprite()) {
        // A sprite saved while animating starts "main" again and its saved frame goes unused. A
        // still one takes the frame only within range: with 12 frames, 0 to 11 are accepted.
        if (animating) {
            sprite->PlayAnimation("main");
        } else if (frame >= 0 && frame < sprite->GetFrameCount()) {
            sprite->SetFrame(frame);
        } else {
            LogLine(TString::Format("[Saver::TGameItemEx::Deserialize] \"%s\" has no frame %d; it keeps frame %d.",
                                    GetName().CStr(), frame, sprite->GetFrame()));
        }
    }
    return true;
}

} // namespace Saver
