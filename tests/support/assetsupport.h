// Helpers of the asset tests: a fake asset kind whose load step can be held, slowed or made to
// fail, a gate to hold it with, a record of the order of load steps, captured log lines, and a
// wait for a condition that another thread brings about.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/foundation/tasset.h"
#include "core/foundation/tstring.h"

namespace WispTest {

// Holds threads until it is opened; tells whether a thread has arrived.
class TGate {
public:
    void Open();
    // Blocks the caller until the gate is open (or a generous limit has passed, so that a gate
    // reached on the thread that was to open it fails its test rather than hangs it); marks that a
    // thread arrived.
    void Pass();
    // Waits (up to a generous limit) until a thread has arrived; false when none did.
    bool WaitArrived();

private:
    std::mutex mLock;
    std::condition_variable mChanged;
    bool mOpen = false;
    bool mArrived = false;
};

// The order in which load steps ran, by asset name.
class TStepOrder {
public:
    void Add(const std::string& name);
    std::vector<std::string> Names() const;

private:
    mutable std::mutex mLock;
    std::vector<std::string> mNames;
};

// An asset kind made for the tests.
class TFakeAsset : public LF50::TAsset {
public:
    LF50_CLASS_PROTOCOL

    static std::shared_ptr<TFakeAsset> Create(const std::string& name);
    // One that no shared pointer holds (a misuse the asset must survive).
    static std::unique_ptr<TFakeAsset> CreateUnshared(const std::string& name);

    bool Process() override;
    bool IsBackgroundLoad() const override { return mBackground; }
    void ReleaseResources() override;
    void RestoreResources() override;

    const std::string& Name() const { return mName; }
    int ProcessCount() const { return mProcessCount.load(); }
    int ReleaseCount() const { return mReleaseCount.load(); }
    int RestoreCount() const { return mRestoreCount.load(); }
    // True when the last load step ran on the process's loader thread.
    bool RanOnLoaderThread() const { return mRanOnLoaderThread.load(); }

    // Set before the asset is queued.
    bool mSucceed = true;
    bool mBackground = false;            // loaded ahead of need
    TGate* mGate = nullptr;              // the load step waits here
    TStepOrder* mOrder = nullptr;        // the load step records itself here
    std::function<void()> mDuringStep;   // runs inside the load step
    std::function<void()> mDuringRestore; // runs inside RestoreResources

    // Objects of a container made for the tests, by name.
    std::map<std::string, std::shared_ptr<TFakeAsset>> mObjects;

private:
    explicit TFakeAsset(std::string name) : mName(std::move(name)) {}

    std::string mName;
    std::atomic<int> mProcessCount{0};
    std::atomic<int> mReleaseCount{0};
    std::atomic<int> mRestoreCount{0};
    std::atomic<bool> mRanOnLoaderThread{false};
};

// Polls the condition until it holds or a generous limit passes; answers the last result.
bool WaitUntil(const std::function<bool()>& condition);

} // namespace WispTest
