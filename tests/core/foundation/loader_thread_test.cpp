// The loader thread: background loading one asset per wake-up, duplicates, urgent requests that
// jump the queue with the renderer lock given up, the redo after a display change, device-loss
// suspension, the view's hooks, and the stop. Suites named *ThreadTest also run under
// ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/foundation/tassetmakers.h"
#include "core/foundation/tassetmanager.h"
#include "core/foundation/tfileindex.h"
#include "core/foundation/tloader.h"
#include "core/foundation/tloaderhooks.h"
#include "core/foundation/tmutex.h"
#include "tests/support/assetsupport.h"
#include "tests/support/logsupport.h"
#include "tests/support/threadsupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

using Names = std::vector<std::string>;

std::atomic<int> gPrepared{0};
std::atomic<int> gDone{0};

bool PrepareAndAgree()
{
    ++gPrepared;
    return true;
}

bool PrepareAndRefuse()
{
    ++gPrepared;
    return false;
}

void CountDone()
{
    ++gDone;
}

TString DrawNothing(const TString& key)
{
    return key == "gfxnull" ? TString("1") : TString();
}

class LoaderThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gPrepared = 0;
        gDone = 0;
        mManager = std::make_unique<TAssetManager>();
    }

    void TearDown() override
    {
        mGate.Open(); // a failed test must not leave the loader thread held
        mManager.reset();
        SetRendererLock(nullptr);
        SetRendererOptionQuery(nullptr);
        SetLoaderThreadHooks(nullptr, nullptr);
        RegisterAssetMaker(TAssetKind::kTexture, {});
        ClearFileIndex();
    }

    void StartLoader() { mLoader = mManager->GetLoader(); }

    std::shared_ptr<TFakeAsset> Fake(const std::string& name, TGate* gate = nullptr)
    {
        auto asset = TFakeAsset::Create(name);
        asset->mOrder = &mOrder;
        asset->mGate = gate;
        return asset;
    }

    // Queues a last asset and waits for it: every request made before it has been served.
    void Drain()
    {
        auto sentinel = Fake("sentinel");
        sentinel->QueueLoad(false);
        ASSERT_TRUE(WaitUntil([&] { return sentinel->GetLoadState() == kAssetLoaded; }));
    }

    std::unique_ptr<TAssetManager> mManager;
    TLoader* mLoader = nullptr;
    TGate mGate;
    TStepOrder mOrder;
};

TEST_F(LoaderThreadTest, LoadsQueuedAssetsInTheBackgroundOneAfterAnother)
{
    StartLoader();
    EXPECT_EQ(TLoader::Instance(), mLoader);
    auto first = Fake("first", &mGate);
    auto second = Fake("second");
    auto third = Fake("third");
    third->mSucceed = false;
    first->QueueLoad(false);
    second->QueueLoad(false);
    third->QueueLoad(false);

    ASSERT_TRUE(mGate.WaitArrived());
    EXPECT_EQ(second->GetLoadState(), kAssetNotLoaded); // one step at a time
    mGate.Open();
    ASSERT_TRUE(WaitUntil([&] { return third->GetLoadState() != kAssetNotLoaded; }));

    EXPECT_EQ(first->GetLoadState(), kAssetLoaded);
    EXPECT_EQ(second->GetLoadState(), kAssetLoaded);
    EXPECT_EQ(third->GetLoadState(), kAssetFailed);
    EXPECT_EQ(mOrder.Names(), (Names{"first", "second", "third"}));
    EXPECT_TRUE(first->RanOnLoaderThread());
    EXPECT_FALSE(mLoader->IsLoaderThread());

    mManager.reset();
    EXPECT_EQ(TLoader::Instance(), nullptr);
}

// The loader has work while anything is queued or a step is under way, the only asset in its step too.
TEST_F(LoaderThreadTest, HasWorkUntilTheLastQueuedStepHasEnded)
{
    StartLoader();
    EXPECT_FALSE(mLoader->HasWork());
    auto held = Fake("held", &mGate);
    held->QueueLoad(false);
    ASSERT_TRUE(mGate.WaitArrived());
    EXPECT_TRUE(mLoader->HasWork());
    auto next = Fake("next");
    next->QueueLoad(false);
    mGate.Open();
    ASSERT_TRUE(WaitUntil([&] { return next->GetLoadState() == kAssetLoaded; }));
    EXPECT_TRUE(WaitUntil([&] { return !mLoader->HasWork(); }));
}

// Work queued ahead of need (an atlas and its pictures) waits until nothing a window waits for is
// queued, whatever the order of the requests; an urgent request takes its asset from either queue.
TEST_F(LoaderThreadTest, BackgroundAssetsWaitForEverythingElse)
{
    TMutex rendererLock;
    SetRendererLock(&rendererLock);
    StartLoader();
    auto blocker = Fake("blocker", &mGate);
    auto early = Fake("early");
    auto taken = Fake("taken");
    auto late = Fake("late");
    for (const auto& asset : {early, taken, late})
        asset->mBackground = true;
    blocker->QueueLoad(false);
    ASSERT_TRUE(mGate.WaitArrived());
    early->QueueLoad(false);
    taken->QueueLoad(false);
    auto first = Fake("first");
    first->QueueLoad(false);
    late->QueueLoad(false);
    auto second = Fake("second");
    second->QueueLoad(false);
    rendererLock.Lock();
    std::thread opener([&] {
        // The urgent request is in its slot once the waiter has let go of the renderer lock.
        EXPECT_TRUE(WaitUntil([&] { return rendererLock.LockCount() == 0; }));
        mGate.Open();
    });
    taken->QueueLoad(true);
    rendererLock.Unlock();
    opener.join();
    ASSERT_TRUE(WaitUntil([&] { return late->GetLoadState() == kAssetLoaded; }));
    EXPECT_EQ(mOrder.Names(), (Names{"blocker", "taken", "first", "second", "early", "late"}));
    EXPECT_EQ(taken->ProcessCount(), 1);
}

// What was queued for the foreground since a mark moves behind the background queue in its order
// and stops counting as foreground work; what was queued before the mark stays in front.
TEST_F(LoaderThreadTest, AssetsQueuedSinceAMarkMoveToTheBackground)
{
    StartLoader();
    auto blocker = Fake("blocker", &mGate);
    blocker->QueueLoad(false);
    ASSERT_TRUE(mGate.WaitArrived());
    auto packing = Fake("packing");
    packing->mBackground = true;
    packing->QueueLoad(false);
    auto shown = Fake("shown");
    shown->QueueLoad(false);
    const uint64_t mark = mLoader->QueueMark();
    auto hidden = Fake("hidden");
    auto hiddenChild = Fake("hiddenChild");
    hidden->QueueLoad(false);
    hiddenChild->QueueLoad(false);

    EXPECT_EQ(mLoader->MoveToBackgroundSince(mark), 2u);
    EXPECT_EQ(mLoader->MoveToBackgroundSince(mark), 0u) << "moved twice";
    auto later = Fake("later");
    later->QueueLoad(false);
    mGate.Open();
    ASSERT_TRUE(
        WaitUntil([&] { return shown->GetLoadState() == kAssetLoaded && later->GetLoadState() == kAssetLoaded; }));
    // The blocker's step has ended, the foreground is loaded: the moved ones wait for nothing shown.
    ASSERT_TRUE(WaitUntil([&] { return hiddenChild->GetLoadState() == kAssetLoaded; }));
    EXPECT_EQ(mOrder.Names(), (Names{"blocker", "shown", "later", "packing", "hidden", "hiddenChild"}));
}

// A move takes only what the calling thread queued: a request another thread made within the same
// window of the queue's history keeps its place in the foreground.
TEST_F(LoaderThreadTest, AMoveTakesOnlyTheCallersOwnRequests)
{
    StartLoader();
    auto blocker = Fake("blocker", &mGate);
    blocker->QueueLoad(false);
    ASSERT_TRUE(mGate.WaitArrived());
    const uint64_t mark = mLoader->QueueMark();
    auto hidden = Fake("hidden");
    hidden->QueueLoad(false);
    auto other = Fake("other");
    std::thread([&] { other->QueueLoad(false); }).join();
    auto hiddenChild = Fake("hiddenChild");
    hiddenChild->QueueLoad(false);

    EXPECT_EQ(mLoader->MoveToBackgroundSince(mark), 2u) << "another thread's request was moved";
    auto later = Fake("later");
    later->QueueLoad(false);
    mGate.Open();
    ASSERT_TRUE(WaitUntil([&] { return hiddenChild->GetLoadState() == kAssetLoaded; }));
    EXPECT_EQ(mOrder.Names(), (Names{"blocker", "other", "later", "hidden", "hiddenChild"}));
}

// While the moved ones still wait, the foreground is idle.
TEST_F(LoaderThreadTest, MovedAssetsAreNoForegroundWork)
{
    StartLoader();
    auto blocker = Fake("blocker", &mGate);
    blocker->mBackground = true;
    blocker->QueueLoad(false);
    ASSERT_TRUE(mGate.WaitArrived());
    const uint64_t mark = mLoader->QueueMark();
    auto hidden = Fake("hidden");
    hidden->QueueLoad(false);
    EXPECT_TRUE(mLoader->HasForegroundWork());
    mLoader->MoveToBackgroundSince(mark);
    EXPECT_FALSE(mLoader->HasForegroundWork());
    EXPECT_TRUE(mLoader->HasWork());
    mGate.Open();
    EXPECT_TRUE(WaitUntil([&] { return hidden->GetLoadState() == kAssetLoaded; }));
}

// A hold on the screen waits for the foreground: a background step, running or queued, is not
// foreground work, and the wait for the foreground ends with its last step or at its limit.
TEST_F(LoaderThreadTest, ForegroundWorkLeavesTheBackgroundOut)
{
    TMutex rendererLock;
    SetRendererLock(&rendererLock);
    StartLoader();
    TGate backgroundGate;
    auto packing = Fake("packing", &backgroundGate);
    packing->mBackground = true;
    packing->QueueLoad(false);
    ASSERT_TRUE(backgroundGate.WaitArrived());
    auto queued = Fake("queued");
    queued->mBackground = true;
    queued->QueueLoad(false);
    EXPECT_TRUE(mLoader->HasWork());
    EXPECT_FALSE(mLoader->HasForegroundWork());
    EXPECT_TRUE(mLoader->WaitForForegroundWork(std::chrono::milliseconds(0)));

    // Queued behind the running background step, a picture is foreground work until loaded.
    auto picture = Fake("picture");
    picture->mDuringStep = [&] { TMutexLock lock(rendererLock); };
    picture->QueueLoad(false);
    EXPECT_TRUE(mLoader->HasForegroundWork());
    rendererLock.Lock();
    EXPECT_FALSE(mLoader->WaitForForegroundWork(std::chrono::milliseconds(20)));
    EXPECT_EQ(rendererLock.HeldByCaller(), 1);
    std::thread opener([&] {
        // The step after may need the renderer lock: the waiter has let go of it.
        EXPECT_TRUE(WaitUntil([&] { return rendererLock.LockCount() == 0; }));
        backgroundGate.Open();
    });
    EXPECT_TRUE(mLoader->WaitForForegroundWork(std::chrono::seconds(30)));
    EXPECT_EQ(picture->GetLoadState(), kAssetLoaded);
    EXPECT_EQ(rendererLock.HeldByCaller(), 1);
    rendererLock.Unlock();
    opener.join();
    EXPECT_TRUE(WaitUntil([&] { return !mLoader->HasWork(); }));
    EXPECT_EQ(mOrder.Names(), (Names{"packing", "picture", "queued"}));
}

TEST_F(LoaderThreadTest, QueuingOneAssetThreeTimesLoadsItOnce)
{
    StartLoader();
    auto blocker = Fake("blocker", &mGate);
    auto asset = Fake("asset");
    mManager->QueueLoad(blocker, false);
    ASSERT_TRUE(mGate.WaitArrived());
    for (int i = 0; i < 3; ++i)
        mManager->QueueLoad(asset, false);
    mGate.Open();
    Drain();
    EXPECT_EQ(asset->ProcessCount(), 1);
    EXPECT_EQ(asset->GetLoadState(), kAssetLoaded);
    EXPECT_EQ(mOrder.Names(), (Names{"blocker", "asset", "sentinel"}));
}

TEST_F(LoaderThreadTest, AnUrgentRequestJumpsTheQueueWhileTheRendererLockIsHeld)
{
    TMutex rendererLock;
    SetRendererLock(&rendererLock);
    StartLoader();
    auto blocker = Fake("blocker", &mGate);
    auto ahead = Fake("ahead");
    auto urgent = Fake("urgent");
    auto behind = Fake("behind");
    // Like a texture upload, the urgent asset's step needs the renderer lock.
    urgent->mDuringStep = [&] { TMutexLock lock(rendererLock); };
    for (const auto& asset : {blocker, ahead, urgent, behind})
        asset->QueueLoad(false);
    ASSERT_TRUE(mGate.WaitArrived());

    // Inside a frame, three levels deep.
    for (int i = 0; i < 3; ++i)
        rendererLock.Lock();
    std::thread opener([&] {
        // The loader goes on only once the waiter has let go of the renderer lock.
        EXPECT_TRUE(WaitUntil([&] { return rendererLock.LockCount() == 0; }));
        mGate.Open();
    });
    urgent->QueueLoad(true);
    EXPECT_EQ(urgent->GetLoadState(), kAssetLoaded);
    EXPECT_EQ(rendererLock.HeldByCaller(), 3);
    for (int i = 0; i < 3; ++i)
        rendererLock.Unlock();
    opener.join();

    Drain();
    EXPECT_EQ(mOrder.Names(), (Names{"blocker", "urgent", "ahead", "behind", "sentinel"}));
    EXPECT_EQ(urgent->ProcessCount(), 1);
}

TEST_F(LoaderThreadTest, AnUrgentRequestForTheAssetBeingLoadedWaitsForThatStep)
{
    TMutex rendererLock;
    SetRendererLock(&rendererLock);
    StartLoader();
    auto asset = Fake("asset", &mGate);
    asset->QueueLoad(false);
    ASSERT_TRUE(mGate.WaitArrived());

    rendererLock.Lock();
    std::thread opener([&] {
        EXPECT_TRUE(WaitUntil([&] { return rendererLock.LockCount() == 0; }));
        mGate.Open();
    });
    asset->QueueLoad(true);
    EXPECT_EQ(asset->GetLoadState(), kAssetLoaded);
    EXPECT_EQ(rendererLock.HeldByCaller(), 1);
    rendererLock.Unlock();
    opener.join();

    Drain();
    EXPECT_EQ(asset->ProcessCount(), 1);
}

TEST_F(LoaderThreadTest, AnUrgentRequestOnTheLoaderThreadNeitherQueuesNorWaits)
{
    StartLoader();
    auto inner = Fake("inner");
    auto outer = Fake("outer");
    outer->mDuringStep = [&] { inner->QueueLoad(true); };
    outer->QueueLoad(false);
    Drain();
    EXPECT_EQ(outer->GetLoadState(), kAssetLoaded);
    EXPECT_EQ(inner->GetLoadState(), kAssetNotLoaded);
    EXPECT_EQ(inner->ProcessCount(), 0);
}

TEST_F(LoaderThreadTest, AStepThatStraddlesADisplayChangeIsLoadedAgain)
{
    StartLoader();
    auto asset = Fake("asset", &mGate);
    asset->QueueLoad(false);
    ASSERT_TRUE(mGate.WaitArrived());
    mLoader->SetDisplayChanged();
    mGate.Open();

    // Redone at a later wake-up without any further request, and only once.
    ASSERT_TRUE(WaitUntil([&] { return asset->ProcessCount() == 2; }));
    ASSERT_TRUE(WaitUntil([&] { return asset->GetLoadState() == kAssetLoaded; }));
    Drain();
    EXPECT_EQ(asset->ProcessCount(), 2);
}

TEST_F(LoaderThreadTest, AQueueRequestAfterTheDisplayChangeKeepsTheStep)
{
    StartLoader();
    auto asset = Fake("asset", &mGate);
    asset->QueueLoad(false);
    ASSERT_TRUE(mGate.WaitArrived());
    mLoader->SetDisplayChanged();
    auto next = Fake("next");
    next->QueueLoad(false); // clears the flag
    mGate.Open();
    Drain();
    EXPECT_EQ(asset->ProcessCount(), 1);
    EXPECT_EQ(mOrder.Names(), (Names{"asset", "next", "sentinel"}));
}

TEST_F(LoaderThreadTest, DeviceLossKeepsLoadStepsOutUntilResumed)
{
    StartLoader();
    auto busy = Fake("busy", &mGate);
    // The step in progress ends only after the view has begun to suspend the loader.
    busy->mDuringStep = [&] {
        if (busy->ProcessCount() == 0) {
            EXPECT_TRUE(WaitUntil([&] { return !mLoader->IsRunning(); }));
        }
    };
    busy->QueueLoad(false);
    ASSERT_TRUE(mGate.WaitArrived());

    std::atomic<bool> suspended{false};
    TGate resume;
    std::thread view([&] {
        EXPECT_TRUE(mLoader->Suspend());
        EXPECT_FALSE(mLoader->Suspend());
        suspended = true;
        resume.Pass();
        EXPECT_TRUE(mLoader->Resume());
        EXPECT_FALSE(mLoader->Resume());
    });
    mGate.Open();
    ASSERT_TRUE(WaitUntil([&] { return suspended.load(); }));
    // The step that overlapped the loss is put back.
    EXPECT_EQ(busy->ProcessCount(), 1);
    EXPECT_EQ(busy->GetLoadState(), kAssetNotLoaded);

    auto later = Fake("later");
    later->QueueLoad(false);
    EXPECT_TRUE(WaitUntil([&] { return mLoader->IsWaitingForResume(); })) << "a step ran while the device was lost";
    EXPECT_EQ(later->GetLoadState(), kAssetNotLoaded);
    EXPECT_EQ(busy->ProcessCount(), 1);

    resume.Open();
    view.join();
    ASSERT_TRUE(WaitUntil([&] { return later->GetLoadState() == kAssetLoaded; }));
    ASSERT_TRUE(WaitUntil([&] { return busy->GetLoadState() == kAssetLoaded; }));
    EXPECT_EQ(busy->ProcessCount(), 2);
}

// On a single processor a frame being built defers the loader's steps. Frames back to back end
// one deferral and begin the next before the loader's thread wakes: the end still frees the step
// that waited for it; an end before a step began to wait frees nothing. A frame may end its
// deferral after the loader is gone.
TEST_F(LoaderThreadTest, AnEndedDeferralFreesTheWaitingStepThoughTheNextHasBegun)
{
    StartLoader();
    mLoader->SetSharesProcessor(true);
    mLoader->SetDeferLimit(std::chrono::hours(1));
    TStepDeferral first = mLoader->DeferSteps();
    auto asset = Fake("asset");
    asset->QueueLoad(false);
    ASSERT_TRUE(WaitUntil([&] { return mLoader->IsWaitingForDeferral(); })) << "a step ran within the deferral";
    EXPECT_EQ(asset->GetLoadState(), kAssetNotLoaded);

    TStepDeferral second = mLoader->DeferSteps();
    first.End();
    ASSERT_TRUE(WaitUntil([&] { return asset->GetLoadState() == kAssetLoaded; })) << "the ended deferral freed nothing";

    auto later = Fake("later");
    later->QueueLoad(false);
    ASSERT_TRUE(WaitUntil([&] { return mLoader->IsWaitingForDeferral(); })) << "an old end freed a new step";
    EXPECT_EQ(later->GetLoadState(), kAssetNotLoaded);
    second = mLoader->DeferSteps(); // the replaced deferral ends
    ASSERT_TRUE(WaitUntil([&] { return later->GetLoadState() == kAssetLoaded; }));

    mManager.reset();
    second.End();
}

// On a single processor the loader pauses between its steps only while frames are drawn: a
// program that loads without drawing (a benchmark, a tool, a window in the background) takes
// none, and a frame begun since the last pause brings it back.
TEST_F(LoaderThreadTest, OnOneProcessorTheStepsPauseOnlyWhileFramesAreDrawn)
{
    StartLoader();
    mLoader->SetSharesProcessor(true);
    mLoader->SetDeferLimit(std::chrono::hours(1));
    std::vector<std::shared_ptr<TFakeAsset>> assets;
    for (const char* name : {"a", "b", "c", "d"}) {
        assets.push_back(Fake(name));
        assets.back()->QueueLoad(false);
    }
    for (const auto& asset : assets)
        ASSERT_TRUE(WaitUntil([&] { return asset->GetLoadState() == kAssetLoaded; })) << asset->Name();
    EXPECT_EQ(mLoader->PausesTaken(), 0u) << "the steps paused with no frame drawn";

    mLoader->DeferSteps().End(); // a frame drawn
    auto drawn = Fake("drawn");
    drawn->QueueLoad(false);
    ASSERT_TRUE(WaitUntil([&] { return drawn->GetLoadState() == kAssetLoaded; }));
    EXPECT_TRUE(WaitUntil([&] { return mLoader->PausesTaken() >= 1; })) << "a step beside a drawn frame took no pause";
}

// The loader shares the processor with the frames when the process may run on one only: pinned
// by taskset on a machine of many.
TEST_F(LoaderThreadTest, TheLoaderSharesTheProcessorWhenTheProcessMayUseOnlyOne)
{
    for (const int cores : {1, 2}) {
        const TProcessorPin pin(cores);
        if (!pin.IsPinned())
            continue;
        mManager.reset();
        mManager = std::make_unique<TAssetManager>();
        StartLoader();
        EXPECT_EQ(mLoader->SharesProcessor(), cores == 1) << cores << " cores";
    }
}

TEST_F(LoaderThreadTest, AStopWhileWorkIsQueuedLeavesTheQueuedAssetsUnloaded)
{
    StartLoader();
    auto first = Fake("first", &mGate);
    auto second = Fake("second");
    auto third = Fake("third");
    for (const auto& asset : {first, second, third})
        asset->QueueLoad(false);
    ASSERT_TRUE(mGate.WaitArrived());
    mLoader->RequestStop();
    mGate.Open();
    mLoader->Join();

    EXPECT_FALSE(mLoader->IsServing());
    EXPECT_EQ(first->GetLoadState(), kAssetLoaded);
    EXPECT_EQ(second->GetLoadState(), kAssetNotLoaded);
    EXPECT_EQ(third->GetLoadState(), kAssetNotLoaded);
    EXPECT_EQ(second->ProcessCount() + third->ProcessCount(), 0);

    // Nobody is left to take an urgent request: it is loaded on the caller instead of waiting forever.
    TLogCapture log;
    second->QueueLoad(true);
    EXPECT_EQ(second->GetLoadState(), kAssetLoaded);
    EXPECT_FALSE(second->RanOnLoaderThread());
    EXPECT_EQ(log.Matching("[TLoader::Queue] The loader thread is not running; loading TFakeAsset[").size(), 1u);
    EXPECT_EQ(third->GetLoadState(), kAssetNotLoaded);
}

TEST_F(LoaderThreadTest, TheViewIsAskedWhenTheThreadStartsAndToldWhenItEnds)
{
    SetLoaderThreadHooks(&PrepareAndAgree, &CountDone);
    StartLoader();
    auto asset = Fake("asset");
    asset->QueueLoad(false);
    ASSERT_TRUE(WaitUntil([&] { return asset->GetLoadState() == kAssetLoaded; }));
    EXPECT_EQ(gPrepared.load(), 1);
    EXPECT_EQ(gDone.load(), 0);
    mManager.reset();
    EXPECT_EQ(gDone.load(), 1);
}

TEST_F(LoaderThreadTest, WhenTheViewRefusesTheThreadUrgentLoadsRunOnTheCaller)
{
    SetLoaderThreadHooks(&PrepareAndRefuse, &CountDone);
    StartLoader();
    ASSERT_TRUE(WaitUntil([&] { return !mLoader->IsServing(); }));
    EXPECT_EQ(gPrepared.load(), 1);

    auto queued = Fake("queued");
    queued->QueueLoad(false);
    TLogCapture log;
    auto urgent = Fake("urgent");
    urgent->QueueLoad(true);
    EXPECT_EQ(urgent->GetLoadState(), kAssetLoaded);
    EXPECT_FALSE(urgent->RanOnLoaderThread());
    EXPECT_EQ(log.Matching("[TLoader::Queue] The loader thread is not running").size(), 1u);
    EXPECT_EQ(queued->GetLoadState(), kAssetNotLoaded);
    mManager.reset();
    EXPECT_EQ(gDone.load(), 0); // a thread that never served is not reported done
}

TEST_F(LoaderThreadTest, WithNothingDrawnAnUrgentRequestDoesNotWait)
{
    SetRendererOptionQuery(&DrawNothing);
    StartLoader();
    auto blocker = Fake("blocker", &mGate);
    auto queued = Fake("queued");
    auto first = Fake("first");
    auto second = Fake("second");
    blocker->QueueLoad(false);
    queued->QueueLoad(false);
    ASSERT_TRUE(mGate.WaitArrived());
    first->QueueLoad(true);
    EXPECT_EQ(first->GetLoadState(), kAssetNotLoaded);
    // A second urgent request takes the slot; the first keeps the head of the queue.
    second->QueueLoad(true);
    mGate.Open();
    ASSERT_TRUE(WaitUntil([&] { return queued->GetLoadState() == kAssetLoaded; }));
    EXPECT_EQ(mOrder.Names(), (Names{"blocker", "second", "first", "queued"}));
}

TEST_F(LoaderThreadTest, LoadNowLoadsBeforeAnsweringAndAFailedAssetIsNotLoadedAgain)
{
    static constexpr char kBytes[] = "x";
    ClearFileIndex();
    RegisterMemoryFile("now/door.png", kBytes, sizeof kBytes);
    RegisterMemoryFile("now/bad.png", kBytes, sizeof kBytes);
    std::vector<std::shared_ptr<TFakeAsset>> made;
    RegisterAssetMaker(TAssetKind::kTexture, [&](const TString& file) {
        auto asset = Fake(file.CStr());
        asset->mSucceed = !(file == "now/bad.png");
        made.push_back(asset);
        return asset;
    });
    StartLoader();

    std::shared_ptr<TAsset> door = mManager->LoadAsset("now/door", true, false);
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->GetLoadState(), kAssetLoaded);

    std::shared_ptr<TAsset> bad = mManager->LoadAsset("now/bad", true, false);
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(bad->GetLoadState(), kAssetFailed);
    EXPECT_EQ(mManager->LoadAsset("now/bad", true, false), bad);
    EXPECT_EQ(made.back()->ProcessCount(), 1);

    // A cached asset that is still not loaded is loaded on the way out of the cache.
    auto cached = Fake("cached");
    mManager->AddAsset("now/cached.png", false, cached);
    EXPECT_EQ(mManager->LoadAsset("NOW/Cached.png", true, false), cached);
    EXPECT_EQ(cached->GetLoadState(), kAssetLoaded);
}

TEST_F(LoaderThreadTest, ManyThreadsQueueWhileTheMainThreadDrawsAndLoadsUrgently)
{
    TMutex rendererLock;
    SetRendererLock(&rendererLock);
    StartLoader();
    constexpr int kWorkers = 3;
    constexpr int kPerWorker = 20;
    constexpr int kUrgent = 10;
    std::vector<std::shared_ptr<TFakeAsset>> background;
    for (int i = 0; i < kWorkers * kPerWorker; ++i) {
        background.push_back(Fake("b" + std::to_string(i)));
        background.back()->mDuringStep = [&] { TMutexLock lock(rendererLock); };
    }
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w)
        workers.emplace_back([&, w] {
            for (int i = 0; i < kPerWorker; ++i)
                mManager->QueueLoad(background[w * kPerWorker + i], false);
        });
    for (int i = 0; i < kUrgent; ++i) {
        auto urgent = Fake("u" + std::to_string(i));
        urgent->mDuringStep = [&] { TMutexLock lock(rendererLock); };
        TMutexLock frame(rendererLock);
        urgent->QueueLoad(true);
        EXPECT_EQ(urgent->GetLoadState(), kAssetLoaded);
        EXPECT_EQ(rendererLock.HeldByCaller(), 1);
    }
    for (std::thread& worker : workers)
        worker.join();
    for (const auto& asset : background) {
        ASSERT_TRUE(WaitUntil([&] { return asset->GetLoadState() == kAssetLoaded; })) << asset->Name();
        EXPECT_EQ(asset->ProcessCount(), 1) << asset->Name();
    }
}

TEST_F(LoaderThreadTest, LoadsRegisteringOneNameUniquelyEachTakeTheirOwn)
{
    // Two imports of documents that share an id register their meshes at the same time.
    constexpr int kWorkers = 4;
    constexpr int kPerWorker = 50;
    std::vector<std::vector<std::shared_ptr<TFakeAsset>>> kept(kWorkers);
    std::vector<std::vector<std::string>> taken(kWorkers);
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w)
        workers.emplace_back([&, w] {
            for (int i = 0; i < kPerWorker; ++i) {
                kept[w].push_back(TFakeAsset::Create("mesh"));
                taken[w].push_back(mManager->AddUniqueAsset("Body", kept[w].back()).CStr());
            }
        });
    for (std::thread& worker : workers)
        worker.join();
    std::set<std::string> names;
    for (int w = 0; w < kWorkers; ++w) {
        for (int i = 0; i < kPerWorker; ++i) {
            EXPECT_TRUE(names.insert(taken[w][i]).second) << taken[w][i];
            EXPECT_EQ(mManager->FindAsset(taken[w][i].c_str()), kept[w][i]);
        }
    }
    EXPECT_EQ(names.size(), static_cast<size_t>(kWorkers * kPerWorker));
}

} // namespace
