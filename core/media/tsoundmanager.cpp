// The sound manager: volumes, the playing set, pauses, stops, the completion queue and the pass
// the sound thread runs.
#include "core/media/tsoundmanager.h"

#include <vector>

#include "core/media/soundfaults.h"
#include "core/media/tsound.h"
#include "core/media/tsoundinstance.h"
#include "core/media/tsoundmanagerdata.h"
#include "core/media/tsoundthread.h"

namespace LF50 {

// Keeps the set of playing instances and their volumes, and serves two threads. The sound thread
// comes in through RunPass, which holds the manager's lock while it updates the voices;
// completions raised there pass through QueueCallback into a queue with its own lock, and Update
// hands them to their listeners. A volume change reaches the voices at once through ApplyVolumes,
// and RunPass passes the gains on again. Teardown runs against the order of setup: thread,
// instances, queued records, then the device.
TSoundManager::TSoundManager()
{
    // A run begins with its manager: a file that could not be played is said again in it.
    ForgetSoundFaults();
    mData = std::make_unique<TSoundManagerData>();
    mData->Open();
    mThread = std::make_unique<TSoundThread>(*this);
    mThread->Start(0);
}

TSoundManager::~TSoundManager()
{
    // The thread goes first: its pass walks mPlaying and the voices, so it must have ended before
    // they are taken apart.
    mThread.reset();
    StopAll();
    std::deque<std::unique_ptr<TSoundCompletion>> queued;
    {
        std::lock_guard<std::mutex> hold(mQueueLock);
        // Records hold references to instances. They are swapped out under the lock but dropped
        // outside it, and before the device closes, since the last reference deletes a voice that
        // needs the context to free its OpenAL names.
        queued.swap(mQueue);
    }
    queued.clear();
    mData.reset();
}

bool TSoundManager::IsDeviceAvailable() const
{
    return mData && mData->GetDevice() != nullptr;
}

ALCcontext* TSoundManager::GetContext() const
{
    return mData ? mData->GetContext() : nullptr;
}

float TSoundManager::GetGroupVolume(int group) const
{
    TMutexLock hold(mLock);
    auto found = mGroups.find(group);
    // With a master of 0.5, a group set to 0.4 gives 0.2 and a group never set gives 0.5.
    return found != mGroups.end() ? mMaster * found->second : mMaster;
}

float TSoundManager::GetOwnGroupVolume(int group) const
{
    TMutexLock hold(mLock);
    auto found = mGroups.find(group);
    return found != mGroups.end() ? found->second : 1.0f;
}

void TSoundManager::SetGroupVolume(int group, float volume)
{
    TMutexLock hold(mLock);
    mGroups[group] = volume;
    ApplyVolumes();
}

float TSoundManager::GetMasterVolume() const
{
    TMutexLock hold(mLock);
    return mMaster;
}

void TSoundManager::SetMasterVolume(float volume)
{
    TMutexLock hold(mLock);
    mMaster = volume;
    ApplyVolumes();
}

void TSoundManager::ApplyVolumes()
{
    // The two volume setters arrive with the lock already held, and GetGroupVolume takes it once
    // more, so mLock has to be one that the same thread can take repeatedly.
    TMutexLock hold(mLock);
    for (const auto& instance : mPlaying)
        instance->GetVoice()->SetGroupVolume(GetGroupVolume(instance->GetGroup()));
}

void TSoundManager::AddInstance(const std::shared_ptr<TSoundInstance>& instance)
{
    if (!instance)
        return;
    TMutexLock hold(mLock);
    mPlaying.insert(instance);
}

bool TSoundManager::IsPlaying(const std::shared_ptr<TSoundInstance>& instance) const
{
    TMutexLock hold(mLock);
    return mPlaying.count(instance) != 0;
}

size_t TSoundManager::PlayingCount() const
{
    TMutexLock hold(mLock);
    return mPlaying.size();
}

std::vector<std::shared_ptr<TSoundInstance>> TSoundManager::GetPlayingInstances() const
{
    TMutexLock hold(mLock);
    return std::vector<std::shared_ptr<TSoundInstance>>(mPlaying.begin(), mPlaying.end());
}

void TSoundManager::StopSound(const std::shared_ptr<TSound>& sound, float fade)
{
    if (!sound)
        return;
    // Instances that leave the set are let go after the lock: the last reference deletes the voice.
    std::vector<std::shared_ptr<TSoundInstance>> removed;
    TMutexLock hold(mLock);
    for (auto it = mPlaying.begin(); it != mPlaying.end();) {
        const std::shared_ptr<TSoundInstance>& instance = *it;
        if (instance->GetSound() != sound) {
            ++it;
            continue;
        }
        instance->Stop(fade);
        if (fade == 0.0f) {
            // Copied before the erase, because instance refers to the set's own element.
            removed.push_back(instance);
            it = mPlaying.erase(it);
        } else {
            // A fading instance stays in the set, since the passes over the set are what move its
            // fade on.
            ++it;
        }
    }
}

void TSoundManager::StopAll()
{
    std::set<std::shared_ptr<TSoundInstance>> removed;
    TMutexLock hold(mLock);
    for (const auto& instance : mPlaying)
        instance->Stop(0.0f);
    removed.swap(mPlaying);
}

void TSoundManager::SetPaused(bool paused)
{
    // exchange stores the new value and returns the old one in a single step, so repeating the
    // current state does not reach the instances again.
    if (mPaused.exchange(paused) == paused)
        return;
    TMutexLock hold(mLock);
    for (const auto& instance : mPlaying)
        instance->SetSystemPaused(paused);
}

void TSoundManager::QueueCallback(const TSoundCompletion& completion)
{
    std::lock_guard<std::mutex> hold(mQueueLock);
    mQueue.push_back(std::make_unique<TSoundCompletion>(completion));
}

size_t TSoundManager::QueuedCallbacks() const
{
    std::lock_guard<std::mutex> hold(mQueueLock);
    return mQueue.size();
}

void TSoundManager::Update()
{
    // The lock is let go while a listener runs: it may play or stop sounds.
    std::unique_lock<std::mutex> hold(mQueueLock);
    // The count is fixed on entry, so records put back or added meanwhile wait for the next call
    // instead of keeping this loop going. The empty test covers a listener that itself drains the
    // queue.
    size_t count = mQueue.size();
    while (count-- > 0 && !mQueue.empty()) {
        std::unique_ptr<TSoundCompletion> record = std::move(mQueue.front());
        mQueue.pop_front();
        hold.unlock();
        bool requeue = false;
        const std::shared_ptr<TSoundInstance>& instance = record->instance;
        if (instance && instance->GetSound() && record->listener != nullptr) {
            // A record with a target time of 2500 goes back to the queue while the instance has
            // played 2400 and is delivered once it reaches 2500. A target of 0 is delivered
            // without waiting.
            if (record->targetTime != 0 && instance->GetPlayedTime() < record->targetTime)
                requeue = true;
            else if (record->targetTime != 0)
                record->listener->OnDoneAtTime(instance);
            else
                record->listener->OnDone(instance);
        }
        // Dropped before the queue lock is taken again, since this may be the last reference to
        // the instance and would then delete its voice under that lock.
        if (!requeue)
            record.reset();
        hold.lock();
        if (requeue)
            mQueue.push_back(std::move(record));
    }
}

void TSoundManager::GetPassStatistics(uint64_t& passes, uint64_t& nanoseconds) const
{
    passes = mThread ? mThread->GetPasses() : 0;
    nanoseconds = mThread ? mThread->GetPassNanoseconds() : 0;
}

void TSoundManager::RunPass()
{
    TMutexLock hold(mLock);
    for (auto it = mPlaying.begin(); it != mPlaying.end();) {
        const std::shared_ptr<TSoundInstance>& instance = *it;
        instance->TakeLoadedSource();
        if (instance->IsDonePlaying()) {
            // The erase ends the life of the element that instance refers to, so nothing below may
            // use it for a finished sound.
            it = mPlaying.erase(it);
            continue;
        }
        TSoundVoice* voice = instance->GetVoice();
        voice->SetGroupVolume(GetGroupVolume(instance->GetGroup()));
        voice->Update();
        ++it;
    }
}

void TSoundManager::WakeSoundThread()
{
    if (mThread)
        mThread->Wake();
}

std::shared_ptr<TSoundWake> TSoundManager::GetSoundWake() const
{
    return mThread ? mThread->GetWake() : nullptr;
}

void TSoundManager::SetPassPeriod(std::chrono::milliseconds period)
{
    if (mThread)
        mThread->SetPeriod(period);
}

} // namespace LF50
