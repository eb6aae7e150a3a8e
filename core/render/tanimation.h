// TAnimation and TAnimationInstance: the bases of every animation (2D timelines here, 3D
// skeletal animations in the model code) and of an animation played against a clock.
// TProxyAnimation stands for an animation inside a container file until that file has loaded.
//
// Depends on: assets (tasset.h), clocks (tclock.h), the container object lookup
// (tassetmakers.h). Main thread only, except that animations are made on the loader thread.
#pragma once

#include <cstdint>
#include <memory>

#include "core/foundation/tasset.h"
#include "core/foundation/tstring.h"

namespace LF50 {

class TClock;

class TAnimation : public TAsset {
public:
    LF50_CLASS_PROTOCOL

    // The animation's asset name (a timeline's name for 2D timelines).
    const TString& GetName() const { return mName; }
    // Nothing to load: animations are made whole by their readers.
    bool Process() override;
    // The animation a proxy stands for; empty for a real animation.
    virtual std::shared_ptr<TAnimation> GetTarget();
    // The playing time of one pass, in seconds.
    virtual float GetLength() = 0;

protected:
    explicit TAnimation(const TString& name) : mName(name) { }

private:
    TString mName;
};

// An animation inside a container file, named "container<object>". It resolves once: the
// container is loaded urgently when it has not started, then asked for the object; the outcome
// is kept in the proxy's own load state (loaded: found; failed: for good).
class TProxyAnimation : public TAnimation {
public:
    LF50_CLASS_PROTOCOL

    static std::shared_ptr<TProxyAnimation> Create(const TString& name, std::shared_ptr<TAsset> container);

    std::shared_ptr<TAnimation> GetTarget() override;
    // The target's length; 0 while there is none.
    float GetLength() override;

private:
    TProxyAnimation(const TString& name, std::shared_ptr<TAsset> container);

    std::shared_ptr<TAsset> mContainer;
    std::shared_ptr<TAnimation> mTarget;
};

// An animation played against a clock. Times are milliseconds on the clock; a null clock means
// the engine's elapsed time.
class TAnimationInstance {
public:
    // Starts at the clock's time now.
    TAnimationInstance(std::shared_ptr<TAnimation> animation, std::shared_ptr<TClock> clock);
    virtual ~TAnimationInstance() = default;
    TAnimationInstance(const TAnimationInstance&) = delete;
    TAnimationInstance& operator=(const TAnimationInstance&) = delete;

    // Moves the start back to the clock's time when the clock has gone back before it.
    virtual void Update();
    // The seconds played, limited to the animation's length; 0 before the start.
    virtual float GetProgress();
    virtual void SetAnimation(const std::shared_ptr<TAnimation>& animation);
    virtual void SetClock(std::shared_ptr<TClock> clock);
    // true freezes the instance's time; false lets it run on, leaving out the paused span.
    virtual void Pause(bool pause);
    // The seconds since the start (to the pause while paused).
    virtual float GetTime();
    // Sets the seconds played (negative counts as 0).
    virtual void SetTime(float seconds);
    // Keeps the time reached, forgets the pause and the animation.
    virtual void Detach();

    bool IsPaused() const { return mPaused; }
    const std::shared_ptr<TAnimation>& GetAnimation() const { return mAnimation; }
    const std::shared_ptr<TClock>& GetClock() const { return mClock; }

protected:
    // Now on the clock.
    int32_t ClockTime() const;
    // The milliseconds since the start (to the pause while paused).
    int32_t ElapsedMs() const;
    // The seconds since the start on the clock, a pause left out (the 3D animations' rule),
    // limited to the animation's length; 0 before the start.
    float ClockProgress();

private:
    std::shared_ptr<TAnimation> mAnimation;
    int32_t mStartTime = 0;
    int32_t mPauseTime = 0;
    // Kept apart from the pause time, which may well be 0 on a fresh clock.
    bool mPaused = false;
    std::shared_ptr<TClock> mClock;
};

} // namespace LF50
