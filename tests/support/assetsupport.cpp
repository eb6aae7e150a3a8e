// Helpers of the asset tests.
#include "tests/support/assetsupport.h"

#include <chrono>
#include <thread>

#include "core/foundation/tloader.h"

using namespace LF50;

namespace WispTest {

namespace {

// Far above any honest wait, so that only a real hang fails a test.
constexpr auto kPatience = std::chrono::seconds(20);

} // namespace

// Nothing closes the gate again, so threads that come later pass at once. The flag changes under
// the lock, so a thread about to wait cannot miss the notification.
void TGate::Open()
{
    std::lock_guard<std::mutex> guard(mLock);
    mOpen = true;
    mChanged.notify_all();
}

void TGate::Pass()
{
    std::unique_lock<std::mutex> guard(mLock);
    // Arrival is announced before the wait, so another thread can learn of it while this one is
    // held. Both kinds of waiter share one condition variable, hence notify_all.
    mArrived = true;
    mChanged.notify_all();
    // The wait gives up the lock, which lets Open take it. The result is dropped: the caller goes
    // on after a timeout too.
    mChanged.wait_for(guard, kPatience, [this] { return mOpen; });
}

bool TGate::WaitArrived()
{
    std::unique_lock<std::mutex> guard(mLock);
    return mChanged.wait_for(guard, kPatience, [this] { return mArrived; });
}

void TStepOrder::Add(const std::string& name)
{
    std::lock_guard<std::mutex> guard(mLock);
    mNames.push_back(name);
}

std::vector<std::string> TStepOrder::Names() const
{
    std::lock_guard<std::mutex> guard(mLock);
    // A copy made under the lock, so the caller can read it while steps are still being added.
    return mNames;
}

LF50_DEFINE_CLASS_ID(TFakeAsset)
LF50_DEFINE_DERIVED_CLASS(TFakeAsset, TAsset)

std::shared_ptr<TFakeAsset> TFakeAsset::Create(const std::string& name)
{
    // The constructor is private, which rules out make_shared.
    return std::shared_ptr<TFakeAsset>(new TFakeAsset(name));
}

std::unique_ptr<TFakeAsset> TFakeAsset::CreateUnshared(const std::string& name)
{
    return std::unique_ptr<TFakeAsset>(new TFakeAsset(name));
}

bool TFakeAsset::Process()
{
    TLoader* loader = TLoader::Instance();
    // Stored before the gate, so a test can read it while the step is held.
    mRanOnLoaderThread = loader != nullptr && loader->IsLoaderThread();
    if (mGate != nullptr)
        mGate->Pass();
    if (mDuringStep)
        mDuringStep();
    if (mOrder != nullptr)
        mOrder->Add(mName);
    // Raised last: once the count has changed, the gate, the hook and the order record are done.
    ++mProcessCount;
    return mSucceed;
}

void TFakeAsset::ReleaseResources()
{
    ++mReleaseCount;
}

void TFakeAsset::RestoreResources()
{
    ++mRestoreCount;
    if (mDuringRestore)
        mDuringRestore();
}

bool WaitUntil(const std::function<bool()>& condition)
{
    const auto limit = std::chrono::steady_clock::now() + kPatience;
    while (!condition()) {
        // After the limit the condition is tried once more, so a change that came just in time
        // still counts.
        if (std::chrono::steady_clock::now() > limit)
            return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace WispTest
