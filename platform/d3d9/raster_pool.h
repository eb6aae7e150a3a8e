// The worker threads a device owns for large draws. A job is split into numbered bands that
// the workers and the calling thread take one at a time; Run returns when every band is done.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace D3D9Soft {

class TRasterPool {
public:
    // A pool of `workers` threads besides the caller (0: everything runs on the caller).
    explicit TRasterPool(int workers);
    ~TRasterPool();
    TRasterPool(const TRasterPool&) = delete;
    TRasterPool& operator=(const TRasterPool&) = delete;

    // Threads that run a job: the workers and the caller.
    int Threads() const { return static_cast<int>(mWorkers.size()) + 1; }

    // Runs job(band) for every band in 0 .. bands - 1 and waits for all of them.
    template <typename TJob>
    void Run(int bands, const TJob& job)
    {
        RunBands(bands, [](const void* context, int band) { (*static_cast<const TJob*>(context))(band); }, &job);
    }

    // Workers for this process: the cores it may run on less one (the caller is the other).
    static int HardwareWorkers();

private:
    using TBandJob = void (*)(const void* context, int band);

    void RunBands(int bands, TBandJob job, const void* context);
    void WorkerLoop();
    // Takes and runs bands of the current job until none is left.
    void Work();

    std::mutex mLock;
    std::condition_variable mWake;
    std::condition_variable mDone;
    TBandJob mJob = nullptr;
    const void* mContext = nullptr;
    int mBands = 0;
    int mNext = 0;
    int mFinished = 0;
    uint64_t mGeneration = 0;
    bool mStop = false;
    std::vector<std::thread> mWorkers;
};

} // namespace D3D9Soft
