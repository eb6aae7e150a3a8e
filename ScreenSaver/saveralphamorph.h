// The alpha morph the saver's items run themselves (the saver's window base has no timed fade):
// its state and step, and the owner class an item takes it from. Each item starts, ends and
// stores its morph its own way. Main thread only.
#pragma once

namespace Saver {

struct TAlphaMorph {
    float mElapsed = 0.0f;
    float mDuration = 0.0f;
    bool mActive = false;
    float mStart = 0.0f;
    float mTarget = 0.0f;

    // Moves the morph on by seconds; the progress, 1 at or past the end and without a duration.
    float Advance(float seconds)
    {
        mElapsed += seconds;
        const float progress = mDuration > 0.0f ? mElapsed / mDuration : 1.0f;
        return progress > 1.0f ? 1.0f : progress;
    }
    // The alpha at a progress from 0 (the start) to 1 (the target).
    float AlphaAt(float progress) const { return (1.0f - progress) * mStart + progress * mTarget; }
};

class TAlphaMorphOwner {
public:
    const TAlphaMorph& GetAlphaMorph() const { return mAlpha; }
    // Leaves the alpha where the running morph has brought it.
    void StopAlphaMorph() { mAlpha.mActive = false; }

protected:
    TAlphaMorph mAlpha;
};

} // namespace Saver
