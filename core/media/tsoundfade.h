// TSoundFade: a voice's fade in or out over a duration on a clock of its own, with what to do
// when it ends. Used only under its voice's lock.
#pragma once

#include <memory>

#include "core/foundation/tclock.h"

namespace LF50 {

class TSoundVoice;

class TSoundFade {
public:
    enum TMode { kFadeIn = 0, kFadeOut = 1, kNoFade = 2 };
    enum TEndAction { kEndStop = 0, kEndPause = 1, kEndNothing = 2 };

    explicit TSoundFade(TSoundVoice& voice);

    // Starts a fade from now, replacing the running one.
    void Start(TMode mode, TEndAction endAction, float seconds);
    // Ends the running fade without its end action: full gain again.
    void Cancel();
    // The gain factor now: 1 without a fade, else the fraction done (fade in) or left (fade out).
    float GetFactor() const;
    // Runs the end action once the fade's time is up; true when it did.
    bool Update();

    bool IsActive() const { return mActive; }
    TMode GetMode() const { return mMode; }

private:
    float SecondsDone() const;

    TMode mMode = kNoFade;
    TEndAction mEndAction = kEndNothing;
    float mDuration = 0.0f;
    bool mActive = false;
    std::shared_ptr<TClock> mClock;
    TSoundVoice& mVoice;
};

} // namespace LF50
