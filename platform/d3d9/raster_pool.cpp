// The device's worker pool: one lock and two condition variables; a generation number tells a
// waking worker that a new job was posted. Lock order: mLock only; the atomics mirror what it
// guards for threads that spin instead of sleeping, and every decision is taken again under it.
#include "platform/d3d9/raster_pool.h"

#include <algorithm>
#include <chrono>
#include <exception>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/win32/win32_thread.h"

namespace D3D9Soft {

namespace {

// More workers than this only add bands whose set-up costs more than they share out.
constexpr int kMaxWorkers = 15;

// How long a worker stays awake for the next draw of a scene, and how long the caller spins for
// the last bands of its job before it sleeps: a wake from sleep costs a system call on each side
// and tens of microseconds before the worker runs.
constexpr auto kAwakeForNextJob = std::chrono::microseconds(25);
constexpr auto kSpinForLastBands = std::chrono::microseconds(20);

void Relax()
{
#if defined(__SSE2__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

// Spins while keepWaiting() holds, for at most `limit`.
template <typename TWait>
void SpinWhile(std::chrono::microseconds limit, const TWait& keepWaiting)
{
    using TClock = std::chrono::steady_clock;
    const TClock::time_point until = TClock::now() + limit;
    for (unsigned spin = 1; keepWaiting(); ++spin) {
        Relax();
        if (spin % 64 == 0 && TClock::now() >= until)
            return;
    }
}

} // namespace

TRasterPool::TRasterPool(int workers)
{
    workers = std::clamp(workers, 0, kMaxWorkers);
    for (int i = 0; i < workers; ++i) {
        try {
            mWorkers.emplace_back([this] { WorkerLoop(); });
        } catch (const std::exception&) {
            break; // fewer workers (no thread or no memory for one): the caller does their share
        }
    }
}

TRasterPool::~TRasterPool()
{
    {
        std::lock_guard<std::mutex> hold(mLock);
        mStop = true;
    }
    mInScene.store(false, std::memory_order_relaxed);
    mWake.notify_all();
    for (std::thread& worker : mWorkers)
        worker.join();
}

int TRasterPool::HardwareWorkers()
{
    // The CPUs this process may run on, not those of the machine: a process held to a few
    // cores (taskset, a container's cpuset) would only make its workers take turns.
    const int cores = static_cast<int>(GetUsableProcessorCount());
    return cores > 1 ? std::min(cores - 1, kMaxWorkers) : 0;
}

void TRasterPool::SetInScene(bool inScene)
{
    mInScene.store(inScene, std::memory_order_relaxed);
}

void TRasterPool::RunBands(int bands, TBandJob job, const void* context)
{
    if (bands <= 1 || mWorkers.empty()) {
        for (int band = 0; band < bands; ++band)
            job(context, band);
        return;
    }
    using TClock = std::chrono::steady_clock;
    const int64_t posted = std::chrono::duration_cast<std::chrono::nanoseconds>(TClock::now().time_since_epoch()).count();
    const int64_t gap = posted - mLastEnd.load(std::memory_order_relaxed);
    mSpinPays.store(gap <= std::chrono::nanoseconds(kAwakeForNextJob).count(), std::memory_order_relaxed);
    int toWake;
    {
        std::lock_guard<std::mutex> hold(mLock);
        mJob = job;
        mContext = context;
        mBands = bands;
        mNext = 0;
        mFinished = 0;
        mFinishedSeen.store(0, std::memory_order_relaxed);
        ++mGeneration;
        mPosted.store(mGeneration, std::memory_order_release);
        // Only as many workers as there are bands besides the caller's: a small job leaves the
        // rest asleep. Workers still awake from the last job take part without a wake.
        const int helpers = std::min(bands - 1, static_cast<int>(mWorkers.size()));
        const int awake = static_cast<int>(mWorkers.size()) - mSleeping;
        toWake = std::clamp(helpers - awake, 0, mSleeping);
    }
    for (int k = 0; k < toWake; ++k)
        mWake.notify_one();
    Work();
    SpinWhile(kSpinForLastBands, [&] { return mFinishedSeen.load(std::memory_order_acquire) != bands; });
    std::unique_lock<std::mutex> hold(mLock);
    mDone.wait(hold, [this] { return mFinished == mBands; });
    mJob = nullptr;
    mContext = nullptr;
    mBands = 0;
    mLastEnd.store(std::chrono::duration_cast<std::chrono::nanoseconds>(TClock::now().time_since_epoch()).count(),
                   std::memory_order_relaxed);
}

void TRasterPool::Work()
{
    for (;;) {
        TBandJob job;
        const void* context;
        int band;
        {
            std::lock_guard<std::mutex> hold(mLock);
            if (!mJob || mNext >= mBands)
                return;
            job = mJob;
            context = mContext;
            band = mNext++;
        }
        job(context, band);
        std::lock_guard<std::mutex> hold(mLock);
        mFinishedSeen.store(++mFinished, std::memory_order_release);
        if (mFinished == mBands)
            mDone.notify_all();
    }
}

void TRasterPool::AwaitAwake(uint64_t seen)
{
    // Jobs far apart (one shared draw a frame, or draws with work between them): straight to
    // sleep, as the spin would end there anyway.
    if (!mSpinPays.load(std::memory_order_relaxed))
        return;
    SpinWhile(kAwakeForNextJob, [&] {
        return mInScene.load(std::memory_order_relaxed) && mPosted.load(std::memory_order_acquire) == seen;
    });
}

void TRasterPool::WorkerLoop()
{
    uint64_t seen = 0;
    for (;;) {
        AwaitAwake(seen);
        {
            std::unique_lock<std::mutex> hold(mLock);
            if (!mStop && mGeneration == seen) {
                ++mSleeping;
                mWake.wait(hold, [&] { return mStop || mGeneration != seen; });
                --mSleeping;
            }
            if (mStop)
                return;
            seen = mGeneration;
        }
        Work();
    }
}

} // namespace D3D9Soft
