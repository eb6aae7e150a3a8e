// TTask, the cooperative main-thread task, and TAnimTask, a task with a schedule.

// An animation task's schedule (next time, period) runs on the engine's elapsed time or on a
// TClock.
#pragma once

#include <cstdint>
#include <memory>

namespace LF50 {

class TClock;

class TTask {
public:
    virtual ~TTask() = default;
    // Whether the task runs in this pass (phase 0 the update pass, 1 the draw pass).
    virtual bool IsReady(int /*phase*/) { return true; }
    // One step; false means finished, and the list that runs the task deletes it.
    virtual bool DoTask() = 0;

protected:
    TTask() = default;

    // Set by tasks that also want to run in the draw pass.
    bool mDrawPass = false;
};

class TAnimTask : public TTask {
public:
    // Due at once, period 0, on the given clock (null: the engine's elapsed time).
    explicit TAnimTask(std::shared_ptr<TClock> clock = nullptr);
    ~TAnimTask() override;

    // Draw pass: the draw-pass flag. Other passes: scheduled and due.
    bool IsReady(int phase) override;
    // Runs Animate once, or while the schedule is behind when catching up; a task more than
    // a second behind drops its missed steps. Answers what the last Animate answered.
    bool DoTask() override;
    // One step; true to keep running.
    virtual bool Animate() = 0;

    // Now on the task's time base.
    int32_t GetNow() const;
    // Now minus the next time; -1 when unscheduled.
    int32_t GetLateness() const;
    // Steps every ms from now on (0: every update pass).
    void SetPeriod(int32_t ms);
    // No more steps until the schedule is set again; also leaves the draw pass.
    void Unschedule();
    void ClearDrawPassFlag() { mDrawPass = false; }
    // Moves the task to another time base, keeping the delay until its next step.
    void SetClock(std::shared_ptr<TClock> clock);
    // The time base (null: the engine's elapsed time).
    const std::shared_ptr<TClock>& GetClock() const { return mClock; }

protected:
    static constexpr int32_t kUnscheduled = -1;

    int32_t mNextTime = kUnscheduled;
    int32_t mPeriod = 0;
    // true: the next step is due a period after each step; false: a period after the
    // previous due time.
    bool mRescheduleFromNow = false;
    // true: run further steps in the same pass while the schedule is behind.
    bool mCatchUp = false;

private:
    std::shared_ptr<TClock> mClock;
};

} // namespace LF50
