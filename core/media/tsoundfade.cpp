// Fades of a voice.
#include "core/media/tsoundfade.h"

#include <algorithm>

#include "core/media/tsoundvoice.h"

namespace LF50 {

// Computes a voice's gain during a fade and acts on the voice when it ends. Start resets the
// clock, GetFactor reads it, and Update must be called repeatedly for the end action to run. The
// voice is held by reference and must outlive the fade.
TSoundFade::TSoundFade(TSoundVoice& voice) : mClock(TClock::Create()), mVoice(voice)
{
}

void TSoundFade::Start(TMode mode, TEndAction endAction, float seconds)
{
    mMode = mode;
    mEndAction = endAction;
    mDuration = seconds;
    mActive = true;
    mClock->Reset();
    mClock->Resume();
}

void TSoundFade::Cancel()
{
    mMode = kNoFade;
    mEndAction = kEndNothing;
    mActive = false;
}

float TSoundFade::SecondsDone() const
{
    return static_cast<float>(mClock->GetTime()) / 1000.0f;
}

float TSoundFade::GetFactor() const
{
    if (!mActive)
        return 1.0f;
    // Half a second into a two-second fade out, done is 0.25 and the factor 0.75. A zero duration
    // counts as finished, which avoids the division.
    const float done = mDuration > 0.0f ? std::clamp(SecondsDone() / mDuration, 0.0f, 1.0f) : 1.0f;
    return mMode == kFadeIn ? done : mMode == kFadeOut ? 1.0f - done : 1.0f;
}

bool TSoundFade::Update()
{
    if (!mActive || mDuration > SecondsDone())
        return false;
    // Cleared before the voice is called, so a fade started within that call is not wiped
    // afterwards.
    const TEndAction action = mEndAction;
    mActive = false;
    mEndAction = kEndNothing;
    if (action == kEndStop)
        mVoice.Stop(0.0f);
    else if (action == kEndPause)
        mVoice.SetPaused(true, 0.0f);
    return true;
}

} // namespace LF50
