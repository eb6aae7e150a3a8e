// TSoundManager: the one sound object: the OpenAL device and context, the playing instances, the
// master and group volumes, the engine-wide pause, the sound thread and the queue of completions
// raised on it. The engine core installs it in the singleton slot; the shutdown destroys it.
#pragma once

#include <AL/alc.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "core/foundation/tmutex.h"
#include "core/foundation/tsingleton.h"
#include "core/media/tsoundcompletion.h"

namespace LF50 {

class TSound;
class TSoundInstance;
class TSoundManagerData;
class TSoundThread;
class TSoundWake;

// The manager's lock guards the playing set and the volumes; the sound thread holds it for each
// pass. Lock order: the manager's lock, a voice's lock, a data source's lock. The completion queue
// has a lock of its own, taken last, since a voice raises completions while holding its lock.
class TSoundManager : public TSingleton<TSoundManager> {
public:
    // Opens the default device (a missing one is logged and leaves the manager silent) and
    // starts the sound thread. A run begins here: sound files that cannot be played are said
    // again (ForgetSoundFaults).
    TSoundManager();
    virtual ~TSoundManager();
    TSoundManager(const TSoundManager&) = delete;
    TSoundManager& operator=(const TSoundManager&) = delete;

    // The installed manager, null when none exists.
    static TSoundManager* Instance() { return Existing(); }

    // Main thread, every second tick: delivers the queued completions.
    virtual void Update();
    // The engine-wide pause of every playing instance (application deactivation, device loss).
    virtual void SetPaused(bool paused);
    bool IsPaused() const { return mPaused.load(); }

    bool IsDeviceAvailable() const;
    TSoundManagerData* GetData() const { return mData.get(); }
    // The OpenAL context; null while no device is open.
    ALCcontext* GetContext() const;

    // Master x the group's volume (a group never set counts 1); not clamped here.
    float GetGroupVolume(int group) const;
    // The group's own volume, without the master; 1 for a group never set.
    float GetOwnGroupVolume(int group) const;
    void SetGroupVolume(int group, float volume);
    float GetMasterVolume() const;
    void SetMasterVolume(float volume);
    // Passes every playing instance its group volume.
    void ApplyVolumes();

    void AddInstance(const std::shared_ptr<TSoundInstance>& instance);
    bool IsPlaying(const std::shared_ptr<TSoundInstance>& instance) const;
    size_t PlayingCount() const;
    // A copy of the playing set, taken under the lock: callers may pause or stop what it holds.
    std::vector<std::shared_ptr<TSoundInstance>> GetPlayingInstances() const;
    // Stops the instances of the sound; with fade 0 they leave the playing set at once.
    void StopSound(const std::shared_ptr<TSound>& sound, float fade);
    // Stops every instance at once and empties the playing set.
    void StopAll();

    // Queues a completion raised off the main thread, for Update.
    void QueueCallback(const TSoundCompletion& completion);
    size_t QueuedCallbacks() const;

    // The sound thread's pass: drops finished instances, fills and starts the voices that wait
    // for it, refreshes gains and refills streams.
    void RunPass();
    // Has the sound thread run a pass now rather than at its next period.
    void WakeSoundThread();
    bool HasSoundThread() const { return mThread != nullptr; }
    // What wakes the sound thread, for a sound whose voice waits for its load; null without
    // the thread.
    std::shared_ptr<TSoundWake> GetSoundWake() const;
    // The sound thread's period when nothing wakes it (TSoundThread::SetPeriod).
    void SetPassPeriod(std::chrono::milliseconds period);
    // The passes the sound thread has run and its processor time in them (for measurements).
    void GetPassStatistics(uint64_t& passes, uint64_t& nanoseconds) const;

private:
    mutable TMutex mLock;
    mutable std::mutex mQueueLock;
    std::deque<std::unique_ptr<TSoundCompletion>> mQueue; // under mQueueLock
    std::unique_ptr<TSoundManagerData> mData;
    std::atomic<bool> mPaused{false};
    std::unique_ptr<TSoundThread> mThread;
    float mMaster = 1.0f;
    std::map<int, float> mGroups;
    std::set<std::shared_ptr<TSoundInstance>> mPlaying; // ordered by address
};

} // namespace LF50
