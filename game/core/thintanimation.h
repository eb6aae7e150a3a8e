// THintAnimation: one hint effect of the game controller. A particle effect that flies from a
// start point to a target on a wobbling path, circles about the target, then flies off the
// screen in a random direction, one whose trail crosses no item shown when there is one, and
// goes idle. The game keeps one to eight of them and steps them on the game clock. Main thread
// only.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "core/foundation/trect.h"
#include "core/foundation/tvector.h"

class TFxSprite;

namespace LF50 {
class MtRandom;
}

class THintAnimation {
public:
    enum TState { kIdle = 0, kFlyingIn = 1, kCircling = 2, kFlyingAway = 3 };

    // Seconds of the flight in, of the circling and of the flight away.
    static constexpr float kFlyInSeconds = 0.75f;
    static constexpr float kCircleSeconds = 1.5f;
    static constexpr float kFlyAwaySeconds = 0.75f;
    // Within this many pixels of the target the flight in ends at once.
    static constexpr float kCircleRadius = 80.0f;
    // Distance of the away point from the screen centre: half the diagonal (640) plus 50.
    static constexpr float kAwayDistance = 690.0f;
    // How far the sparks of the trail reach beside the effect's path (pixels).
    static constexpr float kTrailReach = 24.0f;
    // Directions tried for the flight away: the random one, then the others evenly round.
    static constexpr int kAwayDirections = 16;
    static constexpr const char* kEffectScript = "fx/HINT/Hint.lua";

    // The away angle draws from random (the process-wide generator by default).
    explicit THintAnimation(LF50::MtRandom* random = nullptr);
    ~THintAnimation();
    THintAnimation(const THintAnimation&) = delete;
    THintAnimation& operator=(const THintAnimation&) = delete;

    // Starts a flight from (x1, y1) to (x2, y2), whatever the state; makes the effect sprite
    // on the first move.
    void Move(float x1, float y1, float x2, float y2);
    // Advances the effect by dt seconds of game time.
    void Update(float dt);
    // Draws the effect sprite with the plain draw record; nothing before the first move.
    void Draw();
    // Stores the flag and passes it to the sprite.
    void SetSuspended(bool suspended);
    // The screen rectangles of the items shown, asked for as the flight away begins: it leaves
    // in the first direction whose trail crosses none (of those that do not hold the point it
    // leaves from), else in the one whose trail crosses them least.
    void SetItemAreas(std::function<std::vector<LF50::TRect>()> areas) { mItemAreas = std::move(areas); }
    // Idle at once, the sprite switched off.
    void Stop();

    TState GetState() const { return mState; }
    float GetElapsed() const { return mElapsed; }
    // The sprite's position (its transform's translation); (0, 0) without a sprite.
    LF50::TVec2 GetPosition() const;
    const LF50::TVec2& GetAwayPoint() const { return mAway; }
    const LF50::TVec2& GetTarget() const { return mTarget; }
    bool IsSuspended() const { return mSuspended; }
    // Null before the first move.
    TFxSprite* GetSprite() const { return mSprite.get(); }

private:
    void PlaceSprite(const LF50::TVec2& position);
    void StepCircling(float dt);
    void StepFlyingAway();
    // The away point of the flight from mExit, and its wobble direction.
    void ChooseAway();

    LF50::MtRandom* mRandom;
    TState mState = kIdle;
    LF50::TVec2 mStart;
    LF50::TVec2 mTarget;
    LF50::TVec2 mWobble{0.0f, 0.0f};
    float mCircleAngle = 0.0f;
    LF50::TVec2 mCircleOffset{0.0f, 0.0f};
    LF50::TVec2 mAway;
    LF50::TVec2 mExit;
    float mElapsed = 0.0f;
    bool mSuspended = false;
    std::shared_ptr<TFxSprite> mSprite;
    std::function<std::vector<LF50::TRect>()> mItemAreas;
};
