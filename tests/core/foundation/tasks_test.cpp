// Tasks, task lists and clocks, driven by an injected millisecond time base.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/tclock.h"
#include "core/foundation/telapsedtime.h"
#include "core/foundation/ttask.h"
#include "core/foundation/ttasklist.h"

using namespace LF50;

namespace {

// Installs a hand-driven time base for the length of a test.
class InjectedTimeTest : public ::testing::Test {
protected:
    // The source reads mNow through the fixture, so a test moves time just by assigning to it.
    // TearDown has to remove the source, as the lambda would otherwise point to a destroyed
    // fixture.
    void SetUp() override { SetElapsedTimeSource([this] { return mNow; }); }
    void TearDown() override { SetElapsedTimeSource(nullptr); }

    int32_t mNow = 0;
};

// A plain task that records its steps in a shared log and runs a hook on each step.
class TLogTask : public TTask {
public:
    // The task keeps a reference to the log and writes to it even from its destructor, so the log
    // must be declared before the list that deletes the task.
    TLogTask(std::string name, std::vector<std::string>& log, std::function<bool()> step = nullptr)
        : mName(std::move(name)), mLog(log), mStep(std::move(step))
    {
    }
    // The "~" entry makes deletions visible in the same sequence as the steps, which is how the
    // tests check when a task is deleted as well as whether it is.
    ~TLogTask() override { mLog.push_back("~" + mName); }

    // Phase 0 is the normal pass; any other phase asks for the draw pass. The two flags are
    // independent, so a task can take part in both.
    bool IsReady(int phase) override { return phase == 0 ? mReady : mDrawPass; }
    // The result tells the list what to do next: true keeps the task, false ends it and has the
    // list delete it. The name is logged before the hook runs, so the hook already sees its own
    // entry.
    bool DoTask() override
    {
        mLog.push_back(mName);
        return mStep ? mStep() : true;
    }
    void SetDrawPass(bool on) { mDrawPass = on; }

    bool mReady = true;

private:
    std::string mName;
    std::vector<std::string>& mLog;
    std::function<bool()> mStep;
};

using Log = std::vector<std::string>;

TEST(TaskListTest, RunsReadyTasksInOrderAndDeletesFinishedOnes)
{
    Log log;
    {
        TTaskList list;
        auto* waiting = new TLogTask("waiting", log);
        waiting->mReady = false;
        list.Add(new TLogTask("a", log));
        list.Add(new TLogTask("done", log, [] { return false; }));
        list.Add(waiting);
        list.Add(new TLogTask("b", log));
        // The task "done" is deleted right after its own step and before "b" runs. "waiting" is
        // passed over but stays in the list, as its destructor entry at the end shows.
        list.Run(0);
        EXPECT_EQ(log, (Log{"a", "done", "~done", "b"}));
        log.clear();
        list.Run(0);
        EXPECT_EQ(log, (Log{"a", "b"}));
        log.clear();
    }
    // The destructor deletes what is left.
    EXPECT_EQ(log, (Log{"~a", "~waiting", "~b"}));
}

TEST(TaskListTest, TheDrawPassRunsOnlyTasksThatAskForIt)
{
    Log log;
    TTaskList list;
    auto* drawn = new TLogTask("drawn", log);
    drawn->SetDrawPass(true);
    list.Add(new TLogTask("plain", log));
    list.Add(drawn);
    list.Run(1);
    EXPECT_EQ(log, (Log{"drawn"}));
    log.clear();
    // The draw flag adds a pass and does not replace the normal one, so "drawn" runs in phase 0 as
    // well.
    list.Run(0);
    EXPECT_EQ(log, (Log{"plain", "drawn"}));
    log.clear();
    list.Clear();
}

TEST(TaskListTest, RemoveHandsTheTaskBack)
{
    Log log;
    TTaskList list;
    // The task lives on the stack, so the list must not delete it. A successful Remove gives
    // ownership back to the caller, and a second one returns false because the task is no longer
    // in the list.
    TLogTask kept("kept", log);
    EXPECT_FALSE(list.Remove(&kept));
    list.Add(&kept);
    EXPECT_TRUE(list.Remove(&kept));
    EXPECT_FALSE(list.Remove(&kept));
    list.Run(0);
    EXPECT_TRUE(log.empty());
}

TEST(TaskListTest, RemovalDuringARunIsDeferredAndDeletesNothing)
{
    Log log;
    TTaskList list;
    TLogTask later("later", log);
    TLogTask* self = nullptr;
    // Removal from inside a step returns true at once although the unlinking waits for the walk.
    // "later" must not run in this pass any more, and since both tasks are on the stack, a
    // deletion by the list would be an error.
    TLogTask remover("remover", log, [&] {
        EXPECT_TRUE(list.Remove(&later));
        EXPECT_TRUE(list.Remove(self));
        EXPECT_TRUE(list.Remove(self)); // asking twice changes nothing
        return true;
    });
    // The hook needs the address of its own task, which exists only after construction. It
    // captures the variable by reference, so assigning it here, before Run, is enough.
    self = &remover;
    list.Add(&remover);
    list.Add(&later);
    list.Run(0);
    EXPECT_EQ(log, (Log{"remover"}));
    log.clear();
    list.Run(0);
    EXPECT_TRUE(log.empty());
    // Both were unlinked, so the list no longer knows them.
    EXPECT_FALSE(list.Remove(&later));
    EXPECT_FALSE(list.Remove(&remover));
    list.Clear();
    EXPECT_TRUE(log.empty());
}

TEST(TaskListTest, ATaskThatRemovesItselfAndFinishesIsDeletedOnce)
{
    Log log;
    TTaskList list;
    TLogTask* self = nullptr;
    // Removal alone hands a task back, but returning false ends it. When a step does both, the
    // finish decides: the task is deleted, and just once.
    self = new TLogTask("quitter", log, [&] {
        list.Remove(self);
        return false;
    });
    list.Add(self);
    list.Add(new TLogTask("other", log));
    list.Run(0);
    EXPECT_EQ(log, (Log{"quitter", "~quitter", "other"}));
}

TEST(TaskListTest, ClearDuringARunDefersEveryDeletionToTheEnd)
{
    Log log;
    TTaskList list;
    size_t logSizeAfterClear = 0;
    list.Add(new TLogTask("first", log));
    list.Add(new TLogTask("clearer", log, [&] {
        list.Clear();
        // The size is taken inside the step, straight after Clear. A value of 2 means only "first"
        // and "clearer" had been logged; a "~" entry by then would mean a task was deleted under
        // the running walk.
        logSizeAfterClear = log.size();
        return true;
    }));
    list.Add(new TLogTask("skipped", log));
    // The deletions follow in list order once the walk is over. "skipped" is deleted without
    // having run a step.
    list.Run(0);
    // Nothing was deleted while the clearing task still ran, and the rest were skipped.
    EXPECT_EQ(logSizeAfterClear, 2u);
    EXPECT_EQ(log, (Log{"first", "clearer", "~first", "~clearer", "~skipped"}));
    log.clear();
    list.Run(0);
    EXPECT_TRUE(log.empty());
}

TEST(TaskListTest, ClearDuringARunThenFinishingDeletesTheTaskOnce)
{
    Log log;
    TTaskList list;
    // Two reasons to delete the same task meet here: Clear marks it, and the false result ends it.
    // A second deletion would show as another "~clearer" or crash.
    list.Add(new TLogTask("clearer", log, [&] {
        list.Clear();
        return false;
    }));
    list.Add(new TLogTask("rest", log));
    list.Run(0);
    EXPECT_EQ(log, (Log{"clearer", "~clearer", "~rest"}));
}

// Also when the task that adds is the last of the list, and when it finishes as it adds.
TEST(TaskListTest, TasksAddedDuringARunAreVisitedWhenTheWalkReachesThem)
{
    // The new task finishes on its first step, so each expected log ends in "new", "~new" within
    // one pass. The third case is the hardest: the adder is the last task and is deleted after its
    // step, yet the walk must still reach the task it has just added.
    const struct {
        const char* mName;
        bool mAdderLast;
        bool mAdderFinishes;
        Log mExpected;
    } cases[] = {
        {"added before the last", false, false, {"adder", "tail", "new", "~new"}},
        {"added by the last", true, false, {"tail", "adder", "new", "~new"}},
        {"added by the last as it finishes", true, true, {"tail", "adder", "~adder", "new", "~new"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        Log log;
        TTaskList list;
        bool added = false;
        auto* adder = new TLogTask("adder", log, [&] {
            // The guard limits the adder to one new task, however often its step runs.
            if (!added)
                list.Add(new TLogTask("new", log, [] { return false; }));
            added = true;
            return !c.mAdderFinishes;
        });
        if (!c.mAdderLast)
            list.Add(adder);
        list.Add(new TLogTask("tail", log));
        if (c.mAdderLast)
            list.Add(adder);
        list.Run(0);
        EXPECT_EQ(log, c.mExpected);
        // The log is emptied after the check because Clear deletes the remaining tasks, and their
        // destructors write to it.
        log.clear();
        list.Clear();
    }
}

// An animation task whose steps are counted; the test sets its schedule directly.
class TCountingAnim : public TAnimTask {
public:
    // A negative stepsToRun means the animation does not end by itself. The deleted flag belongs
    // to the test, which can read it after the list has deleted the task.
    explicit TCountingAnim(std::shared_ptr<TClock> clock = nullptr, int stepsToRun = -1, bool* deleted = nullptr)
        : TAnimTask(std::move(clock)), mStepsToRun(stepsToRun), mDeleted(deleted)
    {
    }
    ~TCountingAnim() override
    {
        if (mDeleted)
            *mDeleted = true;
    }

    // Sets the due time directly, which SetPeriod cannot do because it counts from the current
    // time. This lets a test start with a task that is already late.
    void Configure(bool rescheduleFromNow, bool catchUp, int32_t period, int32_t nextTime)
    {
        mRescheduleFromNow = rescheduleFromNow;
        mCatchUp = catchUp;
        mPeriod = period;
        mNextTime = nextTime;
    }
    void SetDrawPass(bool on) { mDrawPass = on; }
    int32_t GetNextTime() const { return mNextTime; }

    bool Animate() override
    {
        // The next due time has been moved on before Animate is called, so this records the new
        // schedule and not the time the step was due. A step due at -350 with a period of 100 is
        // recorded as -250.
        mStepTimes.push_back(mNextTime);
        // With stepsToRun = 3 the first two steps return true and the third returns false.
        return mStepsToRun < 0 || static_cast<int>(mStepTimes.size()) < mStepsToRun;
    }

    std::vector<int32_t> mStepTimes; // the next time set before each step
    int mStepsToRun;
    bool* mDeleted;
};

using AnimTaskTest = InjectedTimeTest;

TEST_F(AnimTaskTest, NewTaskIsDueAtOnceWithTheDrawPassOff)
{
    // Starting from 500 and not 0 shows that a new task takes its due time from the clock.
    mNow = 500;
    TCountingAnim task;
    EXPECT_EQ(task.GetNextTime(), 500);
    EXPECT_EQ(task.GetLateness(), 0);
    EXPECT_TRUE(task.IsReady(0));
    EXPECT_FALSE(task.IsReady(1));
}

struct TCatchUpCase {
    const char* name;
    int32_t now;
    bool rescheduleFromNow;
    bool catchUp;
    int32_t period;
    int32_t behind;
    std::vector<int32_t> steps; // next times set before each step, relative to now
    int32_t lateness;           // afterwards
};

TEST_F(AnimTaskTest, OnePassCatchesUpAsTheModesSay)
{
    // In the first case the task is due at -350 and the period is 100. Steps run and move the due
    // time to -250, -150, -50 and 50, where it lies ahead and the pass stops, giving a lateness of
    // -50. Without catching up, one step leaves it 250 late. Rescheduling from now, or being 1500
    // behind, gives one step and a due time of now + 100.
    const TCatchUpCase cases[] = {
        {"catch up from the schedule", 10000, false, true, 100, 350, {-250, -150, -50, 50}, -50},
        {"no catching up", 10000, false, false, 100, 350, {-250}, 250},
        {"reschedule from now", 10000, true, true, 100, 350, {100}, -100},
        {"more than a second behind drops the missed steps", 10000, false, true, 100, 1500, {100}, -100},
        {"a zero period cannot catch up", 10000, false, true, 0, 50, {-50}, 50},
        // A clock that reads below zero (a paused clock set back): the schedule crosses zero
        // ahead of it.
        {"the schedule crosses zero before the clock", -5, false, true, 100, 350, {-250, -150, -50, 50}, -50},
    };
    for (const TCatchUpCase& c : cases) {
        SCOPED_TRACE(c.name);
        mNow = c.now;
        // Bounded: a pass that never stops catching up ends at the tenth step.
        TCountingAnim task(nullptr, 10);
        // In the last case the clock reads -5, so the task starts due at -355 and ends at 45.
        // Comparing signs instead of the difference would go wrong on the way across zero.
        task.Configure(c.rescheduleFromNow, c.catchUp, c.period, mNow - c.behind);
        ASSERT_TRUE(task.IsReady(0));
        // True means the limit of ten steps was not reached, so the pass stopped by its own rule.
        EXPECT_TRUE(task.DoTask());
        std::vector<int32_t> relative;
        for (int32_t t : task.mStepTimes)
            relative.push_back(t - mNow);
        EXPECT_EQ(relative, c.steps);
        EXPECT_EQ(task.GetLateness(), c.lateness);
    }
}

TEST_F(AnimTaskTest, PeriodicTaskInAListRunsOncePerPeriod)
{
    TTaskList list;
    auto* task = new TCountingAnim();
    task->SetPeriod(100);
    list.Add(task);
    const int32_t times[] = {50, 99, 100, 150, 230, 300, 329, 330};
    // The gap between 230 and 300 matters: a schedule counted from the old due time would run
    // again at 300, but counting from the step makes the task wait until 330.
    for (int32_t t : times) {
        mNow = t;
        list.Run(0);
    }
    // Rescheduled from the step: due at 100, then 200 (run at 230), then 330.
    EXPECT_EQ(task->mStepTimes, (std::vector<int32_t>{200, 330, 430}));
    EXPECT_EQ(task->GetLateness(), -100);
}

TEST_F(AnimTaskTest, PeriodZeroRunsEveryPassUntilTheAnimationEnds)
{
    TTaskList list;
    bool deleted = false;
    auto* task = new TCountingAnim(nullptr, 3, &deleted);
    // Time stands at 0 through the whole test, so a period of zero keeps the task due without the
    // clock moving.
    task->SetPeriod(0);
    list.Add(task);
    list.Run(0);
    list.Run(0);
    EXPECT_FALSE(deleted);
    // The step count is read before the third pass, because that pass deletes the task.
    EXPECT_EQ(task->mStepTimes.size(), 2u);
    list.Run(0);
    EXPECT_TRUE(deleted);
}

TEST_F(AnimTaskTest, UnscheduledTasksWaitAndLeaveTheDrawPass)
{
    mNow = 100;
    TCountingAnim task;
    task.SetDrawPass(true);
    EXPECT_TRUE(task.IsReady(1));
    // Unscheduling stores -1 as the next time, and GetLateness answers -1 without doing the
    // subtraction. Moving the clock far ahead below must not make the task ready.
    task.Unschedule();
    EXPECT_FALSE(task.IsReady(0));
    EXPECT_FALSE(task.IsReady(1));
    EXPECT_EQ(task.GetLateness(), -1);
    mNow = 100000;
    EXPECT_FALSE(task.IsReady(0));

    // Setting a period puts the task back on the schedule, here due at once. The draw flag then
    // has to be set again before clearing it by itself can be tested.
    task.SetPeriod(0);
    EXPECT_TRUE(task.IsReady(0));
    task.SetDrawPass(true);
    task.ClearDrawPassFlag();
    EXPECT_FALSE(task.IsReady(1));
}

TEST_F(AnimTaskTest, NotReadyBeforeItsTimeEvenAcrossTheTimerWrap)
{
    // The due time is 0x7FFFFFF0 + 0x20 = 0x80000010, which is negative as a signed 32-bit number.
    // A plain comparison would take it for long past, so readiness must rest on the wrapped
    // difference.
    mNow = 0x7FFFFFF0;
    TCountingAnim task;
    task.SetPeriod(0x20);
    EXPECT_FALSE(task.IsReady(0));
    mNow = static_cast<int32_t>(0x80000010u); // the wrapped due time
    EXPECT_TRUE(task.IsReady(0));
    EXPECT_EQ(task.GetLateness(), 0);
}

TEST_F(AnimTaskTest, AStepDueOnTheUnscheduledMarkStillComes)
{
    // A clock that reads below zero, or a time base about to wrap, can put a due time on -1.
    TTaskList list;
    // The due time would be -11 + 10 = -1, the value that marks an unscheduled task. It moves to 0
    // instead: the periodic task runs at 0 and at 10, setting next times of 10 and 20.
    mNow = -11;
    auto* periodic = new TCountingAnim();
    periodic->SetPeriod(10);
    list.Add(periodic);
    mNow = -1;
    // This task is created while the clock reads -1, so its first due time meets the same mark. It
    // runs at 0, 5 and 10, which makes three steps.
    auto* fresh = new TCountingAnim();
    list.Add(fresh);
    for (int32_t t : {-1, 0, 5, 10}) {
        mNow = t;
        list.Run(0);
    }
    EXPECT_EQ(periodic->mStepTimes, (std::vector<int32_t>{10, 20}));
    EXPECT_EQ(fresh->mStepTimes.size(), 3u);
}

TEST_F(AnimTaskTest, ATaskOnAPausedClockStandsStill)
{
    auto clock = TClock::Create();
    // The clock starts from 0 at this moment, so the task is due when the clock reads 50. Pausing
    // at 1040 freezes it at 40, ten short, however far the time base moves on. After the second
    // resume, 5010 gives 50.
    mNow = 1000;
    clock->Resume();
    TCountingAnim task(clock);
    task.SetPeriod(50);
    mNow = 1040;
    clock->Pause();
    mNow = 5000;
    EXPECT_FALSE(task.IsReady(0));
    EXPECT_EQ(task.GetLateness(), -10);
    clock->Resume();
    mNow = 5010;
    EXPECT_TRUE(task.IsReady(0));
}

TEST_F(AnimTaskTest, SetClockKeepsTheRemainingDelay)
{
    mNow = 200;
    TCountingAnim task;
    task.SetPeriod(80); // due at 280 on the elapsed time
    mNow = 230;
    auto clock = TClock::Create();
    clock->SetTime(1000);
    // At 230 the task has 50 left. Moving to a clock that reads 1000 gives 1000 + 50 = 1050, and
    // moving back gives 230 + 50 = 280.
    task.SetClock(clock);
    EXPECT_EQ(task.GetNextTime(), 1050);
    task.SetClock(nullptr);
    EXPECT_EQ(task.GetNextTime(), 280);

    // The mark of an unscheduled task must not be shifted like a time: -1 moved by 1000 - 230
    // would become 769 and bring the task back to life.
    task.Unschedule();
    task.SetClock(clock);
    EXPECT_EQ(task.GetNextTime(), -1);
}

using ClockTest = InjectedTimeTest;

TEST_F(ClockTest, ReadsZeroUntilTheFirstResumeThenCountsPausesOut)
{
    mNow = 400;
    auto clock = TClock::Create();
    EXPECT_EQ(clock->GetTime(), 0);
    mNow = 1000;
    EXPECT_EQ(clock->GetTime(), 0);
    clock->Resume();
    EXPECT_EQ(clock->GetTime(), 0);
    mNow = 1500;
    // Pause returns whether the clock was paused already: false here, true for the second call.
    // That second call must not take a new freezing point, so the reading stays at 500.
    EXPECT_FALSE(clock->Pause());
    EXPECT_EQ(clock->GetTime(), 500);
    mNow = 2000;
    EXPECT_TRUE(clock->Pause());
    EXPECT_EQ(clock->GetTime(), 500);
    mNow = 2500;
    clock->Resume();
    EXPECT_EQ(clock->GetTime(), 500);
    // The clock resumed at 2500 with 500 on it, so 100 more gives 600; the time spent paused is
    // not counted.
    mNow = 2600;
    EXPECT_EQ(clock->GetTime(), 600);
    clock->Resume(); // running: nothing happens
    EXPECT_EQ(clock->GetTime(), 600);
}

TEST_F(ClockTest, SetTimeAndReset)
{
    auto clock = TClock::Create();
    mNow = 100;
    clock->Resume();
    mNow = 300;
    clock->SetTime(5000);
    EXPECT_EQ(clock->GetTime(), 5000);
    mNow = 350;
    EXPECT_EQ(clock->GetTime(), 5050);

    // Reset also stops the clock: the reading is still 0 at 900, although the clock was running
    // before the call.
    clock->Reset();
    EXPECT_EQ(clock->GetTime(), 0);
    mNow = 900;
    EXPECT_EQ(clock->GetTime(), 0);
    // Started before: resuming continues from 0 rather than restarting.
    clock->Resume();
    EXPECT_EQ(clock->GetTime(), 0);
    mNow = 950;
    EXPECT_EQ(clock->GetTime(), 50);

    // Setting the time of a paused clock shows the new time and keeps it frozen.
    clock->Pause();
    // Setting the time does not resume the clock, so it still reads 42 at 2000.
    clock->SetTime(42);
    mNow = 2000;
    EXPECT_EQ(clock->GetTime(), 42);
}

} // namespace
