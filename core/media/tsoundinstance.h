// TSoundInstance: one playing occurrence of a sound: its voice, the clock of how long it has
// played, the caller's pause, the engine-wide pause and the stop, which only a replay undoes.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "core/foundation/tclock.h"
#include "core/foundation/tstring.h"
#include "core/media/tsoundvoice.h"

namespace LF50 {

class TSound;

// The flags are atomics: the main thread sets them and the sound thread reads them (and sets
// the stop of an instance whose sound has gone).
class TSoundInstance : public std::enable_shared_from_this<TSoundInstance> {
public:
    // Made by TSound::Play, which then binds the voice. Deferred, the sound thread decodes the
    // first buffers and starts the voice; the sound may still be loading then.
    TSoundInstance(const std::shared_ptr<TSound>& sound, bool loop, bool deferFill = false);
    virtual ~TSoundInstance();
    TSoundInstance(const TSoundInstance&) = delete;
    TSoundInstance& operator=(const TSoundInstance&) = delete;

    // Gives the voice its weak link back to this instance.
    void BindVoice();
    std::shared_ptr<TSound> GetSound() const;
    int32_t GetGroup() const;
    TSoundVoice* GetVoice() const { return mVoice.get(); }

    // The sound thread's test, under the manager's lock.
    bool IsDonePlaying();
    // The sound thread's step before the voice's: hands a deferred voice its sound's data once
    // loaded, and stops it when the load failed. Nothing while the sound is still loading: the
    // end of the load wakes the thread for the next pass.
    void TakeLoadedSource();
    // Restarts from the start of the sound, back in the manager's playing set.
    void Play(float fadeIn);
    // A fading stop is not restarted by a second one; fade 0 always stops at once.
    void Stop(float fade);
    void SetPaused(bool pause, float fade);
    void SetSystemPaused(bool pause);
    void SetLooping(bool loop);
    bool IsLooping() const { return mLooping.load(); }
    void SetVolume(float volume) { mVoice->SetVolume(volume); }
    void SetGroupGain(float gain) { mVoice->SetGroupVolume(gain); }
    void UpdateStream() { mVoice->Update(); }

    bool IsStopping() const { return mStopping.load(); }
    bool IsUserPaused() const { return mUserPaused.load(); }
    bool IsSystemPaused() const { return mSystemPaused.load(); }
    // Milliseconds played.
    uint32_t GetPlayedTime() const { return mVoice->GetClockTime(); }

private:
    // The shared steps of the two pauses: flag is the pause being changed, other the other one.
    void ChangePause(std::atomic<bool>& flag, const std::atomic<bool>& other, bool pause, float fade);

    std::atomic<bool> mUserPaused{false};
    std::atomic<bool> mSystemPaused{false};
    std::atomic<bool> mStopping{false};
    std::atomic<bool> mLooping{false};
    int32_t mGroup = 0;
    bool mWarnOnDeadSound = false;
    std::weak_ptr<TSound> mWeakSound; // with warnondeadsound
    TString mName;                    // with warnondeadsound
    std::shared_ptr<TSound> mSound;   // without warnondeadsound
    double mDuration = 0.0;
    std::unique_ptr<TSoundVoice> mVoice;
};

} // namespace LF50
