// TBaseAniTask: an animation task with its own game timer; each step measures the seconds
// since the previous one (0 while the timer is paused or the game is inactive) into its frame
// delta. The game's animation task and the effect sprites' task derive from it.
#pragma once

#include <memory>

#include "core/foundation/ttask.h"
#include "game/base/tgametimer.h"

class TBaseAniTask : public LF50::TAnimTask {
public:
    explicit TBaseAniTask(std::shared_ptr<LF50::TClock> clock = nullptr) : TAnimTask(std::move(clock)) { }
    // Sets the frame delta from the timer; stays scheduled.
    bool Animate() override;
    // Seconds of the current step.
    float GetDelta() const { return mDelta; }

protected:
    float mDelta = 0.0f;
    TGameTimer mTimer;
};
