// TLoader: the loader thread. Any thread queues assets; the loader thread runs their load steps
// one per wake-up at below-normal priority, so the main thread keeps drawing while assets come
// in. An urgent request jumps the queue and waits, letting go of the renderer lock meanwhile.
//
// Locks, in the only order they are ever taken: the loader lock (held for the whole of each
// load step, and by the view across a device reset), then the queue lock (guards the queue, the
// urgent slot, the current asset and the running and display-changed flags; never held while a
// load step runs). An urgent waiter holds neither and has given up the renderer lock, so a load
// step may take the renderer lock after the loader lock. The step lock (alone, or last; shared
// with the step deferrals, which may outlive the loader) guards the count of ended steps that
// wakes urgent waiters and the deferrals' counts.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <utility>

#include "core/foundation/tasset.h"
#include "core/foundation/tcvsemaphore.h"
#include "core/foundation/tmutex.h"
#include "core/foundation/tthread.h"

namespace LF50 {

class TLoader;
struct TLoaderSync;

// A frame's claim on the processor: while it lives, a loader that shares the processor with the
// frames starts no load step (one in progress finishes). Taken by TLoader::DeferSteps; ended by
// End, by its destruction or by a move onto it. Empty (holding nothing) when default-made or when
// the loader has a processor of its own.
class TStepDeferral {
public:
    TStepDeferral() = default;
    TStepDeferral(TStepDeferral&& other) noexcept = default;
    TStepDeferral& operator=(TStepDeferral&& other) noexcept;
    TStepDeferral(const TStepDeferral&) = delete;
    TStepDeferral& operator=(const TStepDeferral&) = delete;
    ~TStepDeferral() { End(); }

    // Ends the deferral; a step waiting for it may start even when another deferral begins
    // before the loader's thread wakes. Nothing when empty.
    void End();
    explicit operator bool() const { return mSync != nullptr; }

private:
    friend class TLoader;
    explicit TStepDeferral(std::shared_ptr<TLoaderSync> sync) : mSync(std::move(sync)) { }

    std::shared_ptr<TLoaderSync> mSync;
};

class TLoader : public TThread {
public:
    // Publishes itself as the process's loader and starts the loader thread (below normal).
    TLoader();
    // Stops the thread and waits for it, then lets go of every asset it still holds.
    ~TLoader() override;

    // The process's loader, null when none exists.
    static TLoader* Instance();

    // Queues the asset. Not urgent: appended to the queue (it may be there more than once); a
    // background asset (TAsset::IsBackgroundLoad) to the background queue, served only while
    // the queue is empty.
    // Urgent, from the loader thread: nothing. Urgent, from any other thread: the asset takes
    // the urgent slot and the call returns once it is loaded or failed (or when the renderer
    // says it draws nothing, option "gfxnull" = "1"). When the loader thread is not running,
    // the urgent load runs on the calling thread. Clears the display-changed flag.
    void Queue(std::shared_ptr<TAsset> asset, bool urgent);

    // A mark of the queue's history: MoveToBackgroundSince takes what is queued after it.
    uint64_t QueueMark() const;
    // Moves every asset the calling thread queued for the foreground since the mark and still
    // waiting to the end of the background queue, in order: nothing shown waits for them (a window
    // built hidden queued them), so they no longer hold a switch's frame. A window that draws one
    // before it is loaded still asks for it urgently. Each request keeps the lane of the thread
    // that made it: what another thread queued meanwhile (its redone urgent request included)
    // stays where it is. Answers how many moved.
    size_t MoveToBackgroundSince(uint64_t mark);

    // Wakes the thread and has it end after its current step; queued assets stay unloaded.
    void RequestStop() override;

    // Device loss: keeps further load steps out (a step in progress finishes first); the
    // calling thread holds the loader lock until it calls Resume. False when already suspended.
    bool Suspend();
    // Lets load steps run again; false when not suspended.
    bool Resume();
    // The display mode changed: a load step that ends before the next queue request is redone.
    void SetDisplayChanged();

    // False between Suspend and Resume (the device is lost).
    bool IsRunning() const;
    // True while a thread waits for the loader lock that a suspension holds: once Suspend has
    // returned, the loader thread holding its next step back until the resume.
    bool IsWaitingForResume() const { return !IsRunning() && mLoaderLock.WaiterCount() > 0; }
    // True while the loader thread is serving the queue (started, allowed by the view, not ended).
    bool IsServing() const { return mServing.load(std::memory_order_acquire); }
    // True when the calling thread is the loader thread.
    bool IsLoaderThread() const;
    // True while an asset waits in the queue or the urgent slot, or is being loaded.
    bool HasWork() const;
    // HasWork less the background queue and a background asset's step: what a shown window
    // may still wait for.
    bool HasForegroundWork() const;
    // Waits, without the renderer lock, until HasForegroundWork is false or the time is up;
    // true when it is false. From the loader thread: no wait. Meanwhile the loader runs its
    // steps back to back, without its pause between them and through any deferral.
    bool WaitForForegroundWork(std::chrono::milliseconds limit);

    // True when the loader shares one processor with the frames: the process may run on one
    // processor only (its affinity, read when the loader is made). Then the loader pauses
    // between its steps while frames are drawn, and a frame being built defers them (DeferSteps),
    // so that the frame keeps the processor: a click's script may build a whole scene, and an
    // urgent request made there would first wait for a step to end. With more processors, or
    // nothing drawn, the loader runs its steps back to back.
    bool SharesProcessor() const { return mSharesProcessor.load(std::memory_order_acquire); }
    // Sets the policy that the processor count chose (tests take either on any machine).
    void SetSharesProcessor(bool shared) { mSharesProcessor.store(shared, std::memory_order_release); }
    // A deferral of the steps until the deferral ends, an urgent request comes, a thread waits
    // for foreground work or the defer limit has passed; empty when the loader has a processor
    // of its own. Each ended deferral lets the step waiting meanwhile start, so that frames back
    // to back never starve the loader.
    TStepDeferral DeferSteps();
    // The longest a step waits for a deferral: a frame longer than that gives way to one step.
    static constexpr auto kDeferLimit = std::chrono::milliseconds(250);
    void SetDeferLimit(std::chrono::milliseconds limit) { mDeferLimitMs.store(limit.count(), std::memory_order_release); }
    // The pauses between steps taken so far: only while frames are drawn (a deferral taken since
    // the last pause) on a shared processor.
    uint64_t PausesTaken() const;
    // True while the loader thread holds its next step back for a deferral.
    bool IsWaitingForDeferral() const { return mWaitingForDeferral.load(std::memory_order_acquire); }

protected:
    void Run(TThreadState& state) override;

private:
    void LoadStep();
    void WaitForUrgent(const std::shared_ptr<TAsset>& asset);
    // The loader's pause before each wait, cut short by an urgent request or a stop.
    void PauseUnlessUrgent();
    // Counts an ended step and wakes every urgent waiter.
    void NoteStepEnded();
    uint64_t StepsEnded();
    // Waits until a step ends after the count seen, at most one pause.
    void WaitForStepAfter(uint64_t seen);
    // Wakes a pause or a waiter to look at its condition again.
    void Signal();
    // Before a step: waits while the steps are deferred, at most the defer limit.
    void WaitWhileDeferred();
    // The load step of one asset, when it is still not loaded; the caller holds the loader lock.
    static void ProcessAsset(TAsset& asset);

    TMutex mLoaderLock;
    mutable TMutex mQueueLock;
    TCvSemaphore mWakeUp; // one count per request
    std::atomic<int32_t> mThreadIndex{-1};
    std::atomic<bool> mServing{false};
    bool mRunning = true;
    bool mDisplayChanged = false;
    std::shared_ptr<TAsset> mCurrent;
    bool mCurrentInBackground = false;
    int32_t mCurrentLane = -1;
    std::shared_ptr<TAsset> mUrgent;
    int32_t mUrgentLane = -1;
    // A queued asset with the count of queue requests made before it (its place in the history);
    // 0 for a replaced urgent request, which a draw made and which never moves. Its lane is the
    // thread that asked for it (TThreadRegistry's index).
    struct TQueued {
        std::shared_ptr<TAsset> mAsset;
        uint64_t mMark = 0;
        int32_t mLane = -1;
    };
    std::deque<TQueued> mQueue;
    std::deque<TQueued> mBackground;
    uint64_t mQueueRequests = 1;
    // An urgent waiter sleeps until a step ends rather than in fixed pauses, and the loader skips
    // its pause while one waits: a switch of scene loads dozens of pictures urgently, one by one.
    std::atomic<bool> mUrgentPending{false};
    // Threads inside WaitForForegroundWork: the loader skips its pause for them too.
    std::atomic<int32_t> mForegroundWaiters{0};
    std::atomic<bool> mSharesProcessor;
    std::atomic<int64_t> mDeferLimitMs{kDeferLimit.count()};
    std::atomic<bool> mWaitingForDeferral{false};
    const std::shared_ptr<TLoaderSync> mSync;
};

} // namespace LF50
