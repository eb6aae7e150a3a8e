// The device's worker pool: one lock and two condition variables; a generation number tells a
// waking worker that a new job was posted.
#include "platform/d3d9/raster_pool.h"

#include <sched.h>

#include <algorithm>
#include <exception>

namespace D3D9Soft {

namespace {

// More workers than this only add bands whose set-up costs more than they share out.
constexpr int kMaxWorkers = 15;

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
    mWake.notify_all();
    for (std::thread& worker : mWorkers)
        worker.join();
}

int TRasterPool::HardwareWorkers()
{
    // The CPUs this process may run on, not those of the machine: a process held to a few
    // cores (taskset, a container's cpuset) would only make its workers take turns.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    int cores = sched_getaffinity(0, sizeof(allowed), &allowed) == 0 ? CPU_COUNT(&allowed) : 0;
    if (cores <= 0)
        cores = static_cast<int>(std::thread::hardware_concurrency());
    return cores > 1 ? std::min(cores - 1, kMaxWorkers) : 0;
}

void TRasterPool::RunBands(int bands, TBandJob job, const void* context)
{
    if (bands <= 1 || mWorkers.empty()) {
        for (int band = 0; band < bands; ++band)
            job(context, band);
        return;
    }
    {
        std::lock_guard<std::mutex> hold(mLock);
        mJob = job;
        mContext = context;
        mBands = bands;
        mNext = 0;
        mFinished = 0;
        ++mGeneration;
    }
    // Only as many workers as there are bands besides the caller's: a small job leaves the
    // rest asleep.
    const int helpers = std::min(bands - 1, static_cast<int>(mWorkers.size()));
    for (int k = 0; k < helpers; ++k)
        mWake.notify_one();
    Work();
    std::unique_lock<std::mutex> hold(mLock);
    mDone.wait(hold, [this] { return mFinished == mBands; });
    mJob = nullptr;
    mContext = nullptr;
    mBands = 0;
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
        if (++mFinished == mBands)
            mDone.notify_all();
    }
}

void TRasterPool::WorkerLoop()
{
    uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> hold(mLock);
            mWake.wait(hold, [&] { return mStop || mGeneration != seen; });
            if (mStop)
                return;
            seen = mGeneration;
        }
        Work();
    }
}

} // namespace D3D9Soft
