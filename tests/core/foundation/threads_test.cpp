// Threads and locks: thread numbering, the recursive mutex with full release, the semaphore
// and the worker-thread stop protocol. Suites named *ThreadTest also run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>
#include <vector>

#include "core/foundation/tcvsemaphore.h"
#include "core/foundation/tmutex.h"
#include "core/foundation/tthread.h"
#include "core/foundation/tthreadregistry.h"
#include "tests/support/assetsupport.h"

using namespace LF50;

// The main thread has to be declared explicitly, since a test runner gives no promise about which
// thread asked for an index first.
TEST(RegistryThreadTest, MainThreadIsIndexZeroAndNewThreadsGetTheNextIndex)
{
    auto& registry = TThreadRegistry::Instance();
    registry.SetMainThread();
    EXPECT_EQ(registry.CurrentThreadIndex(), 0);
    EXPECT_EQ(registry.GetMainThreadIndex(), 0);
    EXPECT_TRUE(registry.IsMainThread());

    int32_t first = -1, again = -1;
    bool isMain = true;
    // The worker does not register itself first; asking for the index is enough to receive one.
    // The second call must give the same number, as the index belongs to the thread and not to the
    // call.
    std::thread worker([&] {
        first = registry.CurrentThreadIndex();
        again = registry.CurrentThreadIndex();
        isMain = registry.IsMainThread();
    });
    worker.join();
    EXPECT_GT(first, 0);
    EXPECT_EQ(first, again);
    EXPECT_FALSE(isMain);

    int32_t next = -1;
    // The first worker has already ended, yet its index is not given out again: the new thread's
    // index is higher.
    std::thread([&] { registry.Register(); next = registry.CurrentThreadIndex(); }).join();
    EXPECT_GT(next, first);
}

TEST(MutexThreadTest, NestedLocksNeedOneUnlockEachAndKeepTheLastOwner)
{
    TMutex mutex;
    // A mutex that has not been locked has no owner, shown as -1. Index 0 could not serve for this
    // because it is the main thread's.
    EXPECT_EQ(mutex.OwnerThreadIndex(), -1);
    mutex.Lock();
    mutex.Lock();
    EXPECT_EQ(mutex.LockCount(), 2);
    EXPECT_EQ(mutex.HeldByCaller(), 2);
    mutex.Unlock();
    EXPECT_EQ(mutex.LockCount(), 1);
    mutex.Unlock();
    EXPECT_EQ(mutex.LockCount(), 0);
    // The owner stays recorded after the last unlock, so OwnerThreadIndex does not tell whether
    // the lock is held. LockCount or HeldByCaller answers that.
    EXPECT_EQ(mutex.OwnerThreadIndex(), TThreadRegistry::Instance().CurrentThreadIndex());

    // Free again: another thread takes it and becomes the recorded owner.
    int32_t workerIndex = -1;
    std::thread([&] {
        TMutexLock lock(mutex);
        workerIndex = TThreadRegistry::Instance().CurrentThreadIndex();
    }).join();
    EXPECT_EQ(mutex.LockCount(), 0);
    EXPECT_EQ(mutex.OwnerThreadIndex(), workerIndex);
}

TEST(MutexThreadTest, UnlockByAThreadThatDoesNotHoldTheLockIsIgnored)
{
    TMutex mutex;
    mutex.Lock();
    // The stray unlock runs on a thread with no claim to the lock. It must leave the count at 1,
    // or another thread could enter while this one still holds it.
    std::thread([&] { mutex.Unlock(); }).join();
    EXPECT_EQ(mutex.LockCount(), 1);
    EXPECT_EQ(mutex.HeldByCaller(), 1);
    mutex.Unlock();
    EXPECT_EQ(mutex.LockCount(), 0);
}

TEST(MutexThreadTest, KeepsThreadsApart)
{
    TMutex mutex;
    long counter = 0; // plain on purpose: only the mutex protects it
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([&] {
            for (int i = 0; i < 5000; ++i) {
                TMutexLock outer(mutex);
                // The second lock makes each round go through a nested release: leaving the inner
                // scope must not open the mutex while the outer lock stands.
                TMutexLock inner(mutex);
                ++counter;
            }
        });
    }
    for (auto& w : workers)
        w.join();
    EXPECT_EQ(counter, 4 * 5000);
}

TEST(MutexThreadTest, FullReleaseLetsAnotherThreadInAndRestoresEveryLevel)
{
    TMutex mutex;
    mutex.Lock();
    mutex.Lock();
    mutex.Lock();

    std::atomic<bool> workerHadIt{false};
    // The worker starts while all three levels are held, so it cannot pass its lock before the
    // block below.
    std::thread worker([&] {
        TMutexLock lock(mutex); // blocks until the main thread lets go completely
        workerHadIt = true;
    });
    {
        // A single Unlock would leave two levels and keep the worker out. This object gives up all
        // three and remembers the number, and its destructor takes them back.
        TMutexFullRelease release(mutex);
        EXPECT_EQ(release.Levels(), 3);
        EXPECT_EQ(mutex.HeldByCaller(), 0);
        // The join must stay inside this scope. After it the three levels are held again, and
        // joining a worker still waiting for the lock would hang.
        worker.join();
    }
    EXPECT_TRUE(workerHadIt);
    EXPECT_EQ(mutex.HeldByCaller(), 3);
    EXPECT_EQ(mutex.LockCount(), 3);
    mutex.Unlock();
    mutex.Unlock();
    mutex.Unlock();
    EXPECT_EQ(mutex.LockCount(), 0);
}

TEST(MutexThreadTest, FullReleaseOfALockHeldByAnotherThreadDoesNothing)
{
    TMutex mutex;
    std::atomic<bool> locked{false}, done{false};
    std::thread holder([&] {
        mutex.Lock();
        locked = true;
        while (!done)
            std::this_thread::yield();
        mutex.Unlock();
    });
    // Waits until the holder really has the lock; otherwise the checks below could meet a free
    // mutex.
    while (!locked)
        std::this_thread::yield();
    {
        // The caller holds no level, so there is nothing to give up and nothing to take back.
        // Neither end of the scope may block or change the holder's count.
        TMutexFullRelease release(mutex);
        EXPECT_EQ(release.Levels(), 0);
        EXPECT_EQ(mutex.LockCount(), 1);
    }
    EXPECT_EQ(mutex.HeldByCaller(), 0);
    // The holder is let go only after the scope has closed, so the destructor of the release
    // object was also tried against a lock held elsewhere.
    done = true;
    holder.join();
    EXPECT_EQ(mutex.LockCount(), 0);
}

TEST(SemaphoreThreadTest, ThreePostsLetThreeWaitsPass)
{
    TCvSemaphore semaphore;
    // TryWait at a count of zero returns at once and takes nothing, so the three posts below still
    // add up to 3.
    EXPECT_FALSE(semaphore.TryWait());
    semaphore.Post();
    semaphore.Post();
    semaphore.Post();
    EXPECT_EQ(semaphore.Count(), 3);
    semaphore.Wait();
    semaphore.Wait();
    semaphore.Wait();
    EXPECT_EQ(semaphore.Count(), 0);
    EXPECT_FALSE(semaphore.TryWait());
}

TEST(SemaphoreThreadTest, WaitBlocksUntilAnotherThreadPosts)
{
    TCvSemaphore semaphore;
    std::atomic<int> passed{0};
    std::thread waiter([&] {
        semaphore.Wait();
        ++passed;
        semaphore.Wait();
        ++passed;
    });
    // Waiting for a waiter to appear proves that the thread is blocked inside Wait. Checking
    // passed alone could succeed just because the thread had not started yet.
    EXPECT_TRUE(WispTest::WaitUntil([&] { return semaphore.Waiters() == 1; })) << "Wait passed a count of 0";
    EXPECT_EQ(passed, 0);
    semaphore.Post();
    // Both conditions are needed: one pass has been made, and the thread is blocked again in its
    // second Wait. That rules out one post letting both waits through.
    EXPECT_TRUE(WispTest::WaitUntil([&] { return passed == 1 && semaphore.Waiters() == 1; })) << "one post, not one pass";
    semaphore.Post();
    waiter.join();
    EXPECT_EQ(passed, 2);
}

namespace {

// A worker that counts its loops until asked to stop, like the loader's body.
class TCountingThread : public TThread {
public:
    explicit TCountingThread(TCvSemaphore* wake = nullptr) : mWake(wake) {}
    // The join belongs in this destructor and not only in a base class: Run uses loops, index and
    // mWake, which are gone once this class has been destroyed.
    ~TCountingThread() override { Join(); }

    // The flag is set before the post. In the reverse order the worker could wake, see no request,
    // go back to waiting and miss its only wake-up.
    void RequestStop() override
    {
        TThread::RequestStop();
        if (mWake)
            mWake->Post();
    }

    std::atomic<int> loops{0};
    std::atomic<int32_t> index{-1};

protected:
    // The stop flag is checked only at the top of the loop, so a worker woken by RequestStop still
    // counts one more loop before it leaves.
    void Run(TThreadState&) override
    {
        index = TThreadRegistry::Instance().CurrentThreadIndex();
        while (!IsStopRequested()) {
            if (mWake)
                mWake->Wait();
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ++loops;
        }
    }

private:
    TCvSemaphore* mWake;
};

} // namespace

TEST(WorkerThreadTest, JoinOfAThreadNeverStartedReturnsAtOnce)
{
    TCountingThread thread;
    EXPECT_FALSE(thread.IsStarted());
    // Join requests the stop itself, which is why the flag is set below without a call to
    // RequestStop. With no thread started there is nothing to wait for.
    thread.Join();
    EXPECT_TRUE(thread.IsStopRequested());
    EXPECT_EQ(thread.loops, 0);
}

TEST(WorkerThreadTest, StopProtocolEndsTheBodyAtItsNextCheckpoint)
{
    TThreadRegistry::Instance().SetMainThread();
    // The stop must work the same way whatever priority is asked for, so the whole sequence is
    // repeated with a new thread for each value.
    for (int priority : {0, -1, 1, 7}) {
        TCountingThread thread;
        thread.Start(priority);
        EXPECT_TRUE(thread.IsStarted());
        // Three loops show that the body is running, so the stop request meets a live loop and not
        // a thread still starting.
        while (thread.loops < 3)
            std::this_thread::yield();
        thread.RequestStop();
        thread.Join();
        EXPECT_TRUE(thread.IsStopRequested());
        EXPECT_NE(thread.index.load(), TThreadRegistry::Instance().GetMainThreadIndex());
        // The count is read after the join and compared again after a pause; a body still running,
        // with loops of about a millisecond, would have moved it.
        const int loops = thread.loops;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(thread.loops, loops) << "priority " << priority;
    }
}

TEST(WorkerThreadTest, RequestStopWakesAThreadBlockedOnItsSemaphore)
{
    // The semaphore is declared before the thread that keeps a pointer to it, so it is destroyed
    // later.
    TCvSemaphore wake;
    auto thread = std::make_unique<TCountingThread>(&wake);
    thread->Start(-1);
    // One post pays for one loop. When loops reaches 1 that post is used up, so the worker's next
    // Wait can be ended only by the post inside RequestStop.
    wake.Post();
    while (thread->loops < 1)
        std::this_thread::yield();
    thread->RequestStop();
    // The destructor joins. It runs on a helper thread so that a thread that never wakes fails
    // the test instead of hanging it.
    std::promise<void> joined;
    std::future<void> done = joined.get_future();
    std::thread destroyer([&] {
        thread.reset();
        // The promise is fulfilled only after reset returns, so a ready future means that the
        // destructor, with its join, has finished.
        joined.set_value();
    });
    if (done.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "the stop request did not wake the thread blocked on its semaphore";
        // A normal return would run the destructor of destroyer while it is still joinable, which
        // ends in std::terminate. _Exit leaves without running destructors.
        std::_Exit(1); // the blocked thread cannot be joined
    }
    destroyer.join();
}
