// The worker threads a device owns for large draws. A job is split into numbered bands that
// the workers and the calling thread take one at a time; Run returns when every band is done.
// Inside a scene, workers wait for the next job awake for a short while before they sleep, so
// the draws of one frame that follow each other wake them once; they do so only while jobs
// have been following each other that closely, since a spin that ends in sleep is CPU lost.
#pragma once

#include <atomic>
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

    // Between the start and the end of a scene (true), a worker that finishes a job waits a
    // short while awake for the next; false sends the waiting workers to sleep at once.
    void SetInScene(bool inScene);

private:
    using TBandJob = void (*)(const void* context, int band);

    void RunBands(int bands, TBandJob job, const void* context);
    void WorkerLoop();
    // Takes and runs bands of the current job until none is left.
    void Work();
    // Spins until a job newer than `seen` is posted, the scene ends or the spin's time is up.
    void AwaitAwake(uint64_t seen);

    std::mutex mLock;
    std::condition_variable mWake;
    std::condition_variable mDone;
    TBandJob mJob = nullptr;
    const void* mContext = nullptr;
    int mBands = 0;
    int mNext = 0;
    int mFinished = 0;
    uint64_t mGeneration = 0;
    int mSleeping = 0; // workers waiting on mWake
    bool mStop = false;
    // Read without the lock by spinning threads: the last generation posted, whether a scene is
    // open, the bands finished of the current job.
    std::atomic<uint64_t> mPosted{0};
    std::atomic<bool> mInScene{false};
    std::atomic<int> mFinishedSeen{0};
    // When the last job ended (steady-clock nanoseconds), and whether the gap before the job
    // now running was short enough that waiting awake for the next one is likely to pay.
    std::atomic<int64_t> mLastEnd{0};
    std::atomic<bool> mSpinPays{true};
    std::vector<std::thread> mWorkers;
};

} // namespace D3D9Soft
