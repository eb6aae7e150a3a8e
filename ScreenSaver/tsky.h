// Saver::TSky ("Sky" in the saver): the game's sky, stepped not by its window animation but by
// its own task on the platform's task list (TUpdateSky, every 20 ms on a game timer of its own),
// which Lua SetSkyAnim takes out of the list and puts back. Main thread only.
#pragma once

#include <memory>

#include "core/foundation/ttask.h"
#include "game/base/tgametimer.h"
#include "game/minigames/tsky.h"

namespace LF50 {
class TTaskList;
}

namespace Saver {

class TSky;

// A sky's step task. While in a task list the list holds it; the sky deletes it otherwise, and
// each tells the other when it goes.
class TUpdateSky : public LF50::TAnimTask {
public:
    static constexpr int32_t kPeriodMs = 20;

    explicit TUpdateSky(TSky* sky);
    // Tells a sky that still knows it that it is gone (the task list deletes its tasks).
    ~TUpdateSky() override;

    bool Animate() override { return Process(); }
    // The sky's step by the seconds of the task's own timer; true, the task runs on.
    bool Process();
    void ForgetSky() { mSky = nullptr; }

private:
    TGameTimer mTimer;
    TSky* mSky;
};

class TSky : public ::TSky {
public:
    TSky();
    // Takes the task out of the list and deletes it.
    ~TSky() override;

    // The creator registered as "Sky" in the saver.
    static LF50::TWindow* Create();

    // True: out of the task list and appended again (one entry, at the end); false: out.
    void SetSkyAnim(bool on) override;

    // The step task; null once the task list has deleted it.
    TUpdateSky* GetTask() const { return mTask; }
    // Whether the task is in the task list.
    bool IsStepping() const { return mTask != nullptr && mInList; }

protected:
    // Makes the task (first step 20 ms from now) and appends it to the platform's task list.
    void StartStepping() override;
    // The task steps the fade too.
    void ScheduleOwnFade() override { }

private:
    friend class TUpdateSky;

    // Owned while out of the list; see TUpdateSky.
    TUpdateSky* mTask = nullptr;
    LF50::TTaskList* mTaskList = nullptr;
    bool mInList = false;
};

} // namespace Saver
