// TJumpFade: the saver's own alpha fade of its modify and perspective windows. It does not
// interpolate: a fade down shows 1 - p and a fade up p (p the elapsed share of the duration), so
// it jumps to its far end when it starts and lands on its target when the duration is over.
// Seconds of 0 set the target at once. Plain data; main thread only.
#pragma once

#include <cmath>

struct TJumpFade {
    float mElapsed = 0.0f;
    float mDuration = 1.0f;
    bool mRunning = false;
    float mFrom = 0.0f;
    float mTo = 1.0f;

    // A fade from alpha (the window's now) to target over seconds; seconds 0 stops a running
    // one and answers the target to set at once. Answers the alpha the window takes now.
    float Start(float alpha, float target, float seconds)
    {
        mTo = target;
        if (seconds == 0.0f) {
            mRunning = false;
            return target;
        }
        mRunning = true;
        mElapsed = 0.0f;
        mFrom = alpha;
        mDuration = seconds;
        return alpha;
    }

    // Steps a running fade by seconds; alpha becomes what the window shows. Nothing when idle.
    void Step(float seconds, float& alpha)
    {
        if (!mRunning)
            return;
        mElapsed += seconds;
        // A duration that is no number ends at once rather than leave a NaN alpha.
        if (mElapsed >= mDuration || std::isnan(mDuration)) {
            mRunning = false;
            alpha = mTo;
            return;
        }
        const float progress = mElapsed / mDuration;
        alpha = mFrom > mTo ? 1.0f - progress : progress;
    }
};
