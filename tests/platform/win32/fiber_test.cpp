// Fibers: switching, stack sizes, nesting and the unwinding of a fiber destroyed while it is
// suspended. FiberThreadTest runs fibers on two threads at once (also under ThreadSanitizer).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/win32_fiber.h"

namespace {

// A fiber body that records its steps and suspends between them.
struct TSteps {
    // Must be set before the first resume, since StepEntry suspends through it.
    TFiber* fiber = nullptr;
    std::vector<std::string> log;
    int rounds = 0;
};

// Needs one resume more than there are rounds: with 2 rounds, the first two resumes log "step 0"
// and "step 1", and the third leaves the loop and logs "done".
void StepEntry(void* param)
{
    auto* steps = static_cast<TSteps*>(param);
    for (int i = 0; i < steps->rounds; ++i) {
        steps->log.push_back("step " + std::to_string(i));
        steps->fiber->Suspend();
    }
    steps->log.push_back("done");
}

// The fiber keeps a pointer to steps, so steps must outlive it. When creation fails, both the
// returned pointer and steps.fiber are null.
std::unique_ptr<TFiber> MakeSteps(TSteps& steps, int rounds, std::size_t stackBytes = 0)
{
    steps.rounds = rounds;
    auto fiber = TFiber::Create(stackBytes, &StepEntry, &steps);
    steps.fiber = fiber.get();
    return fiber;
}

TEST(FiberTest, ResumeRunsUntilSuspendAndContinuesThereUntilTheEntryReturns)
{
    TSteps steps;
    auto fiber = MakeSteps(steps, 2);
    ASSERT_TRUE(fiber);
    EXPECT_TRUE(steps.log.empty());  // nothing runs before the first resume
    EXPECT_FALSE(fiber->IsRunning());

    EXPECT_TRUE(fiber->Resume());
    EXPECT_EQ(steps.log, (std::vector<std::string>{"step 0"}));
    EXPECT_FALSE(fiber->IsFinished());
    EXPECT_TRUE(fiber->Resume());
    // This resume lets the entry run to its end. It still returns true, because the fiber was not
    // finished when it was called.
    EXPECT_TRUE(fiber->Resume());
    EXPECT_EQ(steps.log, (std::vector<std::string>{"step 0", "step 1", "done"}));
    EXPECT_TRUE(fiber->IsFinished());

    EXPECT_FALSE(fiber->Resume());  // a finished fiber stays finished
    EXPECT_EQ(steps.log.size(), 3u);
}

TEST(FiberTest, StackSizeIsAtLeastTheMinimumAndTheRequest)
{
    TSteps steps;
    // Covers no request, a size that is no multiple of a page, and 3 MiB.
    for (const std::size_t request : {std::size_t{0}, std::size_t{50000}, std::size_t{3} << 20}) {
        auto fiber = MakeSteps(steps, 0, request);
        ASSERT_TRUE(fiber) << request;
        EXPECT_GE(fiber->StackBytes(), TFiber::kMinStackBytes) << request;
        EXPECT_GE(fiber->StackBytes(), request) << request;
    }
    // Without an entry function no fiber is made, and the result is null.
    EXPECT_FALSE(TFiber::Create(0, nullptr, nullptr));
}

// Uses about `bytes` of the machine stack, then suspends at the bottom.
struct TDeep {
    TFiber* fiber = nullptr;
    std::size_t bytes = 0;
    int levels = 0;
};

// Recurses until the frames add up to the bytes asked for, then suspends in the deepest one. The
// frame is volatile and filled so that its stack is really touched, and adding frame[7] after the
// call keeps the recursion from becoming a loop that reuses one frame.
int Descend(TDeep& deep, std::size_t left)
{
    volatile char frame[16 * 1024];
    std::memset(const_cast<char*>(frame), 1, sizeof frame);
    ++deep.levels;
    // The comparison is strict, so the last 16 KiB are used by the level that suspends, not by one
    // more below it.
    if (left > sizeof frame)
        return Descend(deep, left - sizeof frame) + frame[7];
    deep.fiber->Suspend();
    return frame[0];
}

TEST(FiberTest, TheWholeRequestedStackIsUsable)
{
    TDeep deep;
    deep.bytes = 3 << 20;
    // The stack is 4 MiB for 3 MiB of frames, which leaves room for what each call needs besides
    // its array.
    auto fiber = TFiber::Create(4 << 20, [](void* p) {
        auto* d = static_cast<TDeep*>(p);
        Descend(*d, d->bytes);
    }, &deep);
    ASSERT_TRUE(fiber);
    deep.fiber = fiber.get();
    fiber->Resume();
    // 3 MiB / 16 KiB = 192 levels, all of them alive at the suspension.
    EXPECT_EQ(deep.levels, 192);
    // Returns through all 192 frames, which reads them again after the switch away and back.
    fiber->Resume();
    EXPECT_TRUE(fiber->IsFinished());
}

// Two fibers, the outer resuming the inner, each suspending to its own resumer.
struct TNested {
    TFiber* outer = nullptr;
    TFiber* inner = nullptr;
    std::vector<std::string> log;
};

TEST(FiberTest, AFiberResumesAnotherAndEachSuspendsToItsOwnResumer)
{
    TNested nested;
    auto inner = TFiber::Create(0, [](void* p) {
        auto* n = static_cast<TNested*>(p);
        n->log.push_back("inner 1");
        n->inner->Suspend();
        n->log.push_back("inner 2");
    }, &nested);
    auto outer = TFiber::Create(0, [](void* p) {
        auto* n = static_cast<TNested*>(p);
        n->log.push_back("outer 1");
        n->inner->Resume();
        // Reached when the inner fiber suspends: control comes back here and not to the thread's
        // own stack, so the outer fiber must count as running and the inner one as not.
        n->log.push_back(n->outer->IsRunning() && !n->inner->IsRunning() ? "outer 2" : "wrong state");
        n->outer->Suspend();
        // By now the test has already run the inner fiber to its end, so this call returns without
        // running anything and adds no second "inner 2" to the log.
        n->inner->Resume();
        n->log.push_back(n->inner->IsFinished() ? "outer 3" : "inner not finished");
    }, &nested);
    // Both pointers are filled in after creation and before the first resume, which works because
    // creating a fiber does not start it.
    nested.inner = inner.get();
    nested.outer = outer.get();

    outer->Resume();
    EXPECT_EQ(nested.log, (std::vector<std::string>{"outer 1", "inner 1", "outer 2"}));
    EXPECT_TRUE(inner->Resume());  // the thread's own stack may resume the inner fiber too
    EXPECT_TRUE(inner->IsFinished());
    outer->Resume();
    EXPECT_TRUE(outer->IsFinished());
    EXPECT_EQ(nested.log,
              (std::vector<std::string>{"outer 1", "inner 1", "outer 2", "inner 2", "outer 3"}));
}

// Counts live instances, to see that unwinding destroys what lies on a fiber's stack.
struct TCounted {
    explicit TCounted(int& live) : mLive(live) { ++mLive; }
    ~TCounted() { --mLive; }
    int& mLive;
};

// What a destroyed fiber leaves behind: live counts the objects still on its stack, and
// ranPastSuspend tells whether its code went on after the suspension instead of being unwound.
struct TUnwind {
    TFiber* fiber = nullptr;
    int live = 0;
    bool ranPastSuspend = false;
    bool entered = false;
};

// Puts depth + 1 counted objects on the stack, one in each call, and suspends in the innermost:
// depth 5 gives 6 live objects.
void HoldAndSuspend(TUnwind& u, int depth)
{
    TCounted held(u.live);
    std::string text(100, 'x');  // a heap block that the unwinding must free
    if (depth > 0)
        HoldAndSuspend(u, depth - 1);
    else
        u.fiber->Suspend();
    // Reached only if Suspend returns normally. Unwinding leaves each level without passing here.
    u.ranPastSuspend = true;
}

TEST(FiberTest, DestroyingASuspendedFiberUnwindsItsStack)
{
    TUnwind u;
    auto fiber = TFiber::Create(0, [](void* p) {
        auto* unwind = static_cast<TUnwind*>(p);
        unwind->entered = true;
        HoldAndSuspend(*unwind, 5);
    }, &u);
    u.fiber = fiber.get();
    fiber->Resume();
    EXPECT_EQ(u.live, 6);
    // Destroying the fiber has to run the six destructors before reset returns, because the count
    // is read right after it.
    fiber.reset();
    EXPECT_EQ(u.live, 0);
    EXPECT_FALSE(u.ranPastSuspend);
}

TEST(FiberTest, DestroyingAnUnstartedFiberNeverRunsIt)
{
    TUnwind u;
    auto fiber = TFiber::Create(0, [](void* p) { static_cast<TUnwind*>(p)->entered = true; }, &u);
    fiber.reset();
    EXPECT_FALSE(u.entered);
}

// The unwinding begins on another fiber's stack and has to come back to that stack, not to the
// thread's own.
TEST(FiberTest, AFiberDestroyedFromInsideAnotherFiberReturnsThere)
{
    TUnwind victim;
    auto suspended = TFiber::Create(0, [](void* p) { HoldAndSuspend(*static_cast<TUnwind*>(p), 2); },
                                    &victim);
    victim.fiber = suspended.get();
    suspended->Resume();
    ASSERT_EQ(victim.live, 3);

    // Points at the test's unique_ptr, so that the other fiber can destroy the victim through its
    // owner.
    struct TKiller {
        std::unique_ptr<TFiber>* victim;
        bool after = false;
    } killer{&suspended};
    auto other = TFiber::Create(0, [](void* p) {
        auto* k = static_cast<TKiller*>(p);
        k->victim->reset();
        // Set only if control returns to this fiber after the victim has been unwound.
        k->after = true;
    }, &killer);
    other->Resume();
    EXPECT_TRUE(killer.after);
    EXPECT_TRUE(other->IsFinished());
    EXPECT_EQ(victim.live, 0);
}

TEST(FiberThreadTest, FibersOfTwoThreadsRunAtTheSameTime)
{
    // Runs once on each thread. Its fibers are created, resumed and destroyed on that thread, and
    // the two threads share nothing but the code and whatever TFiber itself keeps.
    auto work = [](int& total) {
        struct TCount {
            TFiber* fiber;
            int* total;
        } count{nullptr, &total};
        auto fiber = TFiber::Create(0, [](void* p) {
            auto* c = static_cast<TCount*>(p);
            for (int i = 0; i < 1000; ++i) {
                ++*c->total;
                c->fiber->Suspend();
            }
        }, &count);
        count.fiber = fiber.get();
        // The loop takes 1001 resumes that return true, 1000 that each add one and a last that
        // ends the entry. The next one returns false and stops it.
        while (fiber->Resume()) {
        }
        // A second fiber left suspended is unwound on this thread.
        TUnwind u;
        auto parked = TFiber::Create(0, [](void* p) { HoldAndSuspend(*static_cast<TUnwind*>(p), 1); },
                                     &u);
        u.fiber = parked.get();
        parked->Resume();
        parked.reset();
        // Adds 0 when both parked objects were destroyed. Any left over would push the total past
        // 1000, so the checks below cover the unwinding as well.
        total += u.live;
    };
    int first = 0;
    int second = 0;
    // std::thread copies its arguments, so std::ref is needed for the count to reach the caller's
    // variable. It may be read only after the join.
    std::thread a(work, std::ref(first));
    std::thread b(work, std::ref(second));
    a.join();
    b.join();
    EXPECT_EQ(first, 1000);
    EXPECT_EQ(second, 1000);
}

} // namespace
