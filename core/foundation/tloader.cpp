// TLoader: the queue, the urgent slot, the loader thread's loop and the urgent wait.
#include "core/foundation/tloader.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <iterator>
#include <mutex>

#include "core/foundation/tassetmanager.h"
#include "core/foundation/tloaderhooks.h"
#include "core/foundation/tthreadregistry.h"
#include "core/foundation/tlog.h"
#include "platform/win32/win32_thread.h"

namespace LF50 {

// The step lock and what it guards. Shared with the deferrals: a frame may end its deferral
// after the loader is gone.
struct TLoaderSync {
    std::mutex mLock;
    std::condition_variable mSignal;
    uint64_t mStepsEnded = 0;
    // Deferrals alive, and those ended so far: an end seen by a waiting loader frees its step
    // even when the next deferral has begun before it wakes.
    int32_t mDeferrals = 0;
    uint64_t mDeferralsEnded = 0;
    // Deferrals taken so far, and the count at the loader's last pause: a frame begun since then
    // says that something draws.
    uint64_t mDeferralsTaken = 0;
    uint64_t mTakenAtPause = 0;
    uint64_t mPausesTaken = 0;
};

TStepDeferral& TStepDeferral::operator=(TStepDeferral&& other) noexcept
{
    if (this != &other) {
        End();
        mSync = std::move(other.mSync);
    }
    return *this;
}

void TStepDeferral::End()
{
    if (mSync == nullptr)
        return;
    {
        std::lock_guard<std::mutex> lock(mSync->mLock);
        --mSync->mDeferrals;
        ++mSync->mDeferralsEnded;
    }
    mSync->mSignal.notify_all();
    mSync.reset();
}

namespace {

std::atomic<TLoader*> gInstance{nullptr};

// The renderer option that says nothing is drawn, so nobody needs to wait for an asset.
constexpr const char* kGfxNullOption = "gfxnull";
// The pause before every wait of the loader thread, and the longest sleep of an urgent waiter
// between looks at the renderer option and the thread.
constexpr auto kLoaderPause = std::chrono::milliseconds(5);
// Below normal: the main thread keeps most of the processor while assets come in.
constexpr int kLoaderPriority = -1;

} // namespace

TLoader::TLoader() : mSharesProcessor(GetUsableProcessorCount() <= 1), mSync(std::make_shared<TLoaderSync>())
{
    gInstance.store(this, std::memory_order_release);
    mServing.store(true, std::memory_order_release);
    Start(kLoaderPriority);
    if (!IsStarted())
        mServing.store(false, std::memory_order_release);
}

TLoader::~TLoader()
{
    TLoader* self = this;
    gInstance.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
    // The thread uses this object's members: it must end before they go.
    RequestStop();
    Join();
}

TLoader* TLoader::Instance()
{
    return gInstance.load(std::memory_order_acquire);
}

bool TLoader::IsLoaderThread() const
{
    const int32_t index = mThreadIndex.load(std::memory_order_acquire);
    return index >= 0 && index == TThreadRegistry::Instance().CurrentThreadIndex();
}

void TLoader::Queue(std::shared_ptr<TAsset> asset, bool urgent)
{
    if (!asset)
        return;
    const int32_t lane = TThreadRegistry::Instance().CurrentThreadIndex();
    if (!urgent) {
        const bool background = asset->IsBackgroundLoad();
        {
            TMutexLock lock(mQueueLock);
            mDisplayChanged = false;
            (background ? mBackground : mQueue).push_back({std::move(asset), mQueueRequests++, lane});
        }
        mWakeUp.Post();
        return;
    }
    // The loader thread cannot wait for itself; its caller answers from what it has.
    if (IsLoaderThread())
        return;
    {
        TMutexLock lock(mQueueLock);
        mDisplayChanged = false;
        // Also when the asset is the one being loaded: its state may have been put back to not
        // loaded after its step ended, and then only another step ends the wait.
        if (mUrgent && mUrgent != asset)
            mQueue.push_front({std::move(mUrgent), 0, mUrgentLane}); // a replaced request keeps the head of the queue
        mUrgent = asset;
        mUrgentLane = lane;
        mUrgentPending.store(true, std::memory_order_release);
        for (auto* lane : {&mQueue, &mBackground}) {
            const auto queued = std::find_if(lane->begin(), lane->end(),
                                             [&asset](const TQueued& entry) { return entry.mAsset == asset; });
            if (queued != lane->end())
                lane->erase(queued);
        }
    }
    mWakeUp.Post();
    Signal();
    WaitForUrgent(asset);
}

void TLoader::WaitForUrgent(const std::shared_ptr<TAsset>& asset)
{
    // The load step may need the renderer lock, which this thread may hold inside a frame.
    TMutex* rendererLock = GetRendererLock();
    const int32_t levels = rendererLock != nullptr ? rendererLock->ReleaseAll() : 0;
    for (;;) {
        // Read before the look, so that a step ending in between cuts the wait short.
        const uint64_t seen = StepsEnded();
        if (asset->GetLoadState() != kAssetNotLoaded || GetRendererOption(kGfxNullOption) == "1")
            break;
        if (!IsServing()) {
            // No thread will take the request: do its work here rather than wait forever.
            LogLine(TString::Format("[TLoader::Queue] The loader thread is not running; loading %s[%p] on the calling thread",
                                    asset->GetClassName(), static_cast<const void*>(asset.get())));
            TMutexLock lock(mLoaderLock);
            ProcessAsset(*asset);
            break;
        }
        if (TAssetManager* manager = GetAssetManager())
            manager->GetLoader();
        WaitForStepAfter(seen);
    }
    if (rendererLock != nullptr)
        rendererLock->Reacquire(levels);
}

void TLoader::RequestStop()
{
    TThread::RequestStop();
    mWakeUp.Post();
    Signal();
}

void TLoader::PauseUnlessUrgent()
{
    // With a processor of its own the loader takes nothing from the frames.
    if (!SharesProcessor())
        return;
    std::unique_lock<std::mutex> lock(mSync->mLock);
    // The pause leaves the processor to the frames. Where no frame has begun since the last one
    // (a benchmark, a tool, a window in the background) nothing draws, and the steps run back to
    // back.
    const bool drawing = mSync->mDeferrals > 0 || mSync->mDeferralsTaken != mSync->mTakenAtPause;
    mSync->mTakenAtPause = mSync->mDeferralsTaken;
    if (!drawing)
        return;
    ++mSync->mPausesTaken;
    mSync->mSignal.wait_for(lock, kLoaderPause, [this] {
        return mUrgentPending.load(std::memory_order_acquire) ||
            mForegroundWaiters.load(std::memory_order_acquire) > 0 || IsStopRequested();
    });
}

void TLoader::NoteStepEnded()
{
    {
        std::lock_guard<std::mutex> lock(mSync->mLock);
        ++mSync->mStepsEnded;
    }
    mSync->mSignal.notify_all();
}

uint64_t TLoader::StepsEnded()
{
    std::lock_guard<std::mutex> lock(mSync->mLock);
    return mSync->mStepsEnded;
}

void TLoader::WaitForStepAfter(uint64_t seen)
{
    std::unique_lock<std::mutex> lock(mSync->mLock);
    mSync->mSignal.wait_for(lock, kLoaderPause, [this, seen] { return mSync->mStepsEnded != seen; });
}

void TLoader::Signal()
{
    // Taking the lock orders the change before a waiter's look, so the wake-up is not lost.
    { std::lock_guard<std::mutex> lock(mSync->mLock); }
    mSync->mSignal.notify_all();
}

bool TLoader::Suspend()
{
    {
        TMutexLock lock(mQueueLock);
        if (!mRunning)
            return false;
        mRunning = false;
    }
    mLoaderLock.Lock();
    return true;
}

bool TLoader::Resume()
{
    {
        TMutexLock lock(mQueueLock);
        if (mRunning)
            return false;
        mRunning = true;
    }
    mLoaderLock.Unlock();
    mWakeUp.Post();
    return true;
}

uint64_t TLoader::QueueMark() const
{
    TMutexLock lock(mQueueLock);
    return mQueueRequests;
}

size_t TLoader::MoveToBackgroundSince(uint64_t mark)
{
    const int32_t lane = TThreadRegistry::Instance().CurrentThreadIndex();
    TMutexLock lock(mQueueLock);
    const auto since = [mark, lane](const TQueued& entry) { return entry.mMark >= mark && entry.mLane == lane; };
    const size_t before = mBackground.size();
    std::copy_if(mQueue.begin(), mQueue.end(), std::back_inserter(mBackground), since);
    mQueue.erase(std::remove_if(mQueue.begin(), mQueue.end(), since), mQueue.end());
    return mBackground.size() - before;
}

bool TLoader::HasWork() const
{
    TMutexLock lock(mQueueLock);
    return mCurrent != nullptr || mUrgent != nullptr || !mQueue.empty() || !mBackground.empty();
}

bool TLoader::HasForegroundWork() const
{
    TMutexLock lock(mQueueLock);
    return (mCurrent != nullptr && !mCurrentInBackground) || mUrgent != nullptr || !mQueue.empty();
}

TStepDeferral TLoader::DeferSteps()
{
    if (!SharesProcessor())
        return TStepDeferral();
    {
        std::lock_guard<std::mutex> lock(mSync->mLock);
        ++mSync->mDeferrals;
        ++mSync->mDeferralsTaken;
    }
    return TStepDeferral(mSync);
}

uint64_t TLoader::PausesTaken() const
{
    std::lock_guard<std::mutex> lock(mSync->mLock);
    return mSync->mPausesTaken;
}

void TLoader::WaitWhileDeferred()
{
    TLoaderSync& sync = *mSync;
    std::unique_lock<std::mutex> lock(sync.mLock);
    // A deferral that ends while this step waits frees it, however soon the next begins: frames
    // back to back never starve the loader. One ended before has freed an earlier step.
    const uint64_t ended = sync.mDeferralsEnded;
    const auto free = [this, &sync, ended] {
        return sync.mDeferrals == 0 || sync.mDeferralsEnded != ended ||
            mUrgentPending.load(std::memory_order_acquire) ||
            mForegroundWaiters.load(std::memory_order_acquire) > 0 || IsStopRequested();
    };
    if (!free()) {
        mWaitingForDeferral.store(true, std::memory_order_release);
        sync.mSignal.wait_for(lock, std::chrono::milliseconds(mDeferLimitMs.load(std::memory_order_acquire)), free);
        mWaitingForDeferral.store(false, std::memory_order_release);
    }
}

bool TLoader::WaitForForegroundWork(std::chrono::milliseconds limit)
{
    if (!HasForegroundWork())
        return true;
    if (IsLoaderThread())
        return false;
    // The steps may need the renderer lock, which this thread may hold inside a frame.
    TMutex* rendererLock = GetRendererLock();
    const int32_t levels = rendererLock != nullptr ? rendererLock->ReleaseAll() : 0;
    const auto until = std::chrono::steady_clock::now() + limit;
    // The pause between steps and a deferral leave the processor to a caller that draws; this
    // one only waits.
    mForegroundWaiters.fetch_add(1, std::memory_order_acq_rel);
    Signal();
    bool idle = false;
    for (;;) {
        const uint64_t seen = StepsEnded();
        idle = !HasForegroundWork();
        if (idle || !IsServing() || std::chrono::steady_clock::now() >= until)
            break;
        std::unique_lock<std::mutex> lock(mSync->mLock);
        mSync->mSignal.wait_until(lock, std::min(until, std::chrono::steady_clock::now() + kLoaderPause),
                                  [this, seen] { return mSync->mStepsEnded != seen; });
    }
    mForegroundWaiters.fetch_sub(1, std::memory_order_acq_rel);
    if (rendererLock != nullptr)
        rendererLock->Reacquire(levels);
    return idle;
}

bool TLoader::IsRunning() const
{
    TMutexLock lock(mQueueLock);
    return mRunning;
}

void TLoader::SetDisplayChanged()
{
    TMutexLock lock(mQueueLock);
    mDisplayChanged = true;
}

void TLoader::Run(TThreadState& /*state*/)
{
    mThreadIndex.store(TThreadRegistry::Instance().CurrentThreadIndex(), std::memory_order_release);
    if (!PrepareLoaderThread()) {
        mServing.store(false, std::memory_order_release);
        return;
    }
    while (!IsStopRequested()) {
        PauseUnlessUrgent();
        mWakeUp.Wait();
        WaitWhileDeferred();
        if (IsStopRequested())
            break;
        {
            TMutexLock lock(mLoaderLock);
            // A suspend that began between the wake-up and the lock must win: the step waits for
            // the resume, which wakes the loader again.
            if (IsRunning())
                LoadStep();
        }
        NoteStepEnded();
    }
    NotifyLoaderThreadDone();
    mServing.store(false, std::memory_order_release);
}

void TLoader::LoadStep()
{
    std::shared_ptr<TAsset> current;
    {
        TMutexLock lock(mQueueLock);
        mCurrentInBackground = false;
        if (mUrgent) {
            mCurrent = std::move(mUrgent);
            mCurrentLane = mUrgentLane;
            mUrgent.reset();
            mUrgentPending.store(false, std::memory_order_release);
        } else if (!mQueue.empty()) {
            mCurrent = std::move(mQueue.front().mAsset);
            mCurrentLane = mQueue.front().mLane;
            mQueue.pop_front();
        } else if (!mBackground.empty()) {
            mCurrent = std::move(mBackground.front().mAsset);
            mCurrentLane = mBackground.front().mLane;
            mBackground.pop_front();
            mCurrentInBackground = true;
        }
        current = mCurrent;
    }
    if (current)
        ProcessAsset(*current);

    {
        TMutexLock lock(mQueueLock);
        if (mCurrent && (mDisplayChanged || !mRunning)) {
            // The step straddled a display change or a device loss: load it again at a later
            // wake-up. The count keeps an urgent waiter from waiting forever; the flag is cleared
            // so that the redo, which starts after the change, is kept.
            mCurrent->SetLoadState(kAssetNotLoaded);
            (mCurrentInBackground ? mBackground : mQueue)
                .push_back({std::move(mCurrent), mQueueRequests++, mCurrentLane});
            mDisplayChanged = false;
            mWakeUp.Post();
        }
        mCurrent.reset();
        mCurrentInBackground = false;
    }
}

void TLoader::ProcessAsset(TAsset& asset)
{
    // A repeated request for a loaded or failed asset costs nothing.
    if (asset.GetLoadState() != kAssetNotLoaded)
        return;
    asset.SetLoadState(asset.Process() ? kAssetLoaded : kAssetFailed);
}

} // namespace LF50
