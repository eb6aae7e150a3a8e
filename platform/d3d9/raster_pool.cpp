// The device's worker pool: one lock and two condition variables; a generation number tells a
// waking worker that a new job was posted.
#include "platform/d3d9/raster_pool.h"

#include <algorithm>
#include <system_error>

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
        } catch (const std::system_error&) {
            break; // fewer workers: the caller does their share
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
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 1 ? std::min(static_cast<int>(cores) - 1, kMaxWorkers) : 0;
}

void TRasterPool::Run(int bands, const std::function<void(int)>& job)
{
    if (bands <= 1 || mWorkers.empty()) {
        for (int band = 0; band < bands; ++band)
            job(band);
        return;
    }
    {
        std::lock_guard<std::mutex> hold(mLock);
        mJob = &job;
        mBands = bands;
        mNext = 0;
        mFinished = 0;
        ++mGeneration;
    }
    mWake.notify_all();
    Work();
    std::unique_lock<std::mutex> hold(mLock);
    mDone.wait(hold, [this] { return mFinished == mBands; });
    mJob = nullptr;
    mBands = 0;
}

void TRasterPool::Work()
{
    for (;;) {
        const std::function<void(int)>* job;
        int band;
        {
            std::lock_guard<std::mutex> hold(mLock);
            if (!mJob || mNext >= mBands)
                return;
            job = mJob;
            band = mNext++;
        }
        (*job)(band);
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
