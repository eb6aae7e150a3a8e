// The progress state machines of the achievements: TAchievementLogic moves its achievement's
// count on Start, Finish, Fail, Reset, Pause and Unpause actions; TTimedAchievementLogic counts a
// step each time enough events fall within a span of game time. Both write their state into the
// achievement record. Main thread only.
#pragma once

#include <cstdint>
#include <deque>

#include "game/base/tgametimer.h"

class TAchievement;
class TBuffer;

// The action bits of an achievement's event mask; only the low 8 bits of a mask take part.
enum : uint32_t {
    kGameEventActionNone = 0,
    kGameEventActionStart = 1,
    kGameEventActionFinish = 2,
    kGameEventActionFail = 4,
    kGameEventActionReset = 8,
    kGameEventActionPause = 16,
    kGameEventActionUnpause = 32,
    kGameEventActionDefault = kGameEventActionStart | kGameEventActionFinish,
    kGameEventAny = 0xFFFFFFFFu,
};

class TAchievementLogic {
public:
    // Inactive and unpaused; the owner outlives the logic.
    explicit TAchievementLogic(TAchievement* owner) : mOwner(owner) { }
    virtual ~TAchievementLogic() = default;
    TAchievementLogic(const TAchievementLogic&) = delete;
    TAchievementLogic& operator=(const TAchievementLogic&) = delete;

    // Active and paused bytes.
    virtual void Serialize(TBuffer& buffer);
    // False (buffer marked) when the record is short.
    virtual bool Deserialize(TBuffer& buffer);
    // One event with its action mask. The owner may be deleted by its callbacks during the
    // call: nothing of the logic is touched after the owner's Increment.
    virtual void OnEvent(uint32_t mask);
    virtual void Start();
    virtual void Stop();
    virtual void SetPaused(bool paused);

    bool IsActive() const { return mActive; }
    bool IsPaused() const { return mPaused; }

protected:
    // The steps shared by both machines up to Fail: false when the event ends there.
    bool ApplyStateActions(uint32_t mask);

    TAchievement* mOwner;
    bool mActive = false;
    bool mPaused = false;
};

class TTimedAchievementLogic : public TAchievementLogic {
public:
    // maxTime (seconds) and maxEventsCount are the owner's at creation; the timer joins the game's
    // timer list.
    TTimedAchievementLogic(TAchievement* owner, float maxTime, int32_t maxEventsCount);

    // Also elapsed (a pending reading folded in first while running), the times count and times.
    void Serialize(TBuffer& buffer) override;
    // Reads the same and drops the time since the save; false (buffer marked, state as it was)
    // when the record is short or its count is more than the bytes left.
    bool Deserialize(TBuffer& buffer) override;
    void OnEvent(uint32_t mask) override;
    void Start() override;
    void Stop() override;
    // Pausing a running logic folds its time into elapsed; any other change drops the time.
    void SetPaused(bool paused) override;

    float GetElapsed() const { return mElapsed; }
    float GetMaxTime() const { return mMaxTime; }
    int32_t GetMaxEventsCount() const { return mMaxEventsCount; }
    const std::deque<float>& GetTimes() const { return mTimes; }

private:
    float mElapsed = 0.0f;
    float mMaxTime;
    int32_t mMaxEventsCount;
    std::deque<float> mTimes;
    TGameTimer mTimer;
};
