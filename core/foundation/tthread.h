// TThread: the base of the engine's worker threads (the loader and the sound thread), with
// the start and stop protocol: Run tests IsStopRequested at its checkpoints; the owner calls
// RequestStop (which a subclass may extend to wake the thread) and then Join. Deleting a
// TThread joins it, so the destructor always waits for the thread to end.
#pragma once

#include <atomic>
#include <memory>
#include <thread>

namespace LF50 {

class TThread;

// The record the system thread receives; owned by its TThread.
struct TThreadState {
    std::atomic<bool> stop{false};
    TThread* owner = nullptr;
    std::thread handle;
};

class TThread {
public:
    TThread();
    virtual ~TThread();
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    // Starts the thread: 0 normal priority, -1 below normal, 1 above normal (when the system
    // allows it), anything else lowest. A thread that cannot be created simply never runs.
    void Start(int priority);
    virtual void RequestStop();
    bool IsStopRequested() const { return mState->stop.load(std::memory_order_acquire); }
    bool IsStarted() const { return mState->handle.joinable(); }
    // Requests a stop and waits without a time limit; returns at once if never started.
    void Join();

protected:
    // The thread body. Derived classes must call Join in their own destructor when Run uses
    // their members, so the thread ends before those members go.
    virtual void Run(TThreadState& state) = 0;

private:
    static void ThreadProc(TThreadState* state, int priority);

    std::unique_ptr<TThreadState> mState;
};

} // namespace LF50
