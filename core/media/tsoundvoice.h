// TSoundVoice: one OpenAL source fed from a sound data source: sounds up to 1 MiB decoded whole
// (the first 64 KiB when the voice is made, the rest in 128 KiB pieces that the sound thread queues
// behind them as the play nears their end), longer ones streamed through a ring of eight 128 KiB
// buffers that the sound thread refills; the instance volume, the group gain and the fades.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/foundation/tclock.h"
#include "core/foundation/tmutex.h"
#include "core/media/tsoundcompletion.h"
#include "core/media/tsoundfade.h"

namespace LF50 {

class TSound;
class TSoundDataSource;
class TSoundInstance;

// Every operation holds the voice's own lock. Lock order: the sound manager's lock, then a
// voice's, then a data source's.
class TSoundVoice : public TMutex {
public:
    static constexpr uint64_t kStaticLimit = 1048576; // larger sounds stream
    static constexpr uint32_t kChunkBytes = 131072;   // one streaming buffer
    static constexpr int kStreamBuffers = 8;
    // What a whole-decoded sound decodes when its voice is made: the frame that starts a scene's
    // sounds pays for this much of each, and the sound thread for the rest, while it plays.
    static constexpr uint32_t kFirstPartBytes = 65536;
    // The sound thread queues a whole-decoded sound's next piece once less than this is left to
    // play of what is queued.
    static constexpr uint32_t kTopUpBytes = 32768;

    // Makes the source and, unless deferred, fills its first buffers on the calling thread.
    // Deferred, the first Update that finds the voice playing fills them and starts the source
    // (the sound thread decodes, not the frame that starts the sound), and the data source may
    // come later (SetDataSource) when the sound is still loading. Without an OpenAL context the
    // voice has no source and every operation is silent.
    TSoundVoice(bool loop, std::shared_ptr<TClock> clock, std::shared_ptr<TSoundDataSource> source,
                std::shared_ptr<TSound> sound, bool deferFill = false);
    ~TSoundVoice() override;
    TSoundVoice(const TSoundVoice&) = delete;
    TSoundVoice& operator=(const TSoundVoice&) = delete;

    void SetOwner(const std::shared_ptr<TSoundInstance>& owner);
    // The data source of a deferred voice whose sound was still loading when it was made.
    void SetDataSource(std::shared_ptr<TSoundDataSource> source);
    bool HasDataSource() const;
    // Deferred and not filled yet: nothing decoded, the source not started.
    bool IsFillPending() const;

    // Plays from the start of the sound. Play, a resume and a stop each replace the running fade.
    void Play(float fadeIn);
    void SetPaused(bool pause, float fade);
    void Stop(float fade);
    // Both clamp to 0..1 and set the gain: fade factor x volume x group gain.
    void SetVolume(float volume);
    void SetGroupVolume(float volume);
    void SetLooping(bool loop);

    bool IsStopped() const;
    bool IsAtEnd() const;
    bool IsStreaming() const { return mStreaming; }
    bool HasSource() const { return mHasSource; }
    ALuint GetSource() const { return mSource; }
    float GetVolume() const;
    float GetGroupGain() const;
    // The state the voice last saw or set: AL_INITIAL, AL_PLAYING, AL_PAUSED or AL_STOPPED.
    ALint GetState() const;
    uint64_t GetReadPosition() const;
    // Bytes of a whole-decoded sound queued so far (all of it once the sound thread has caught up).
    uint64_t GetQueuedBytes() const;

    // The sound thread's step: fade end, state, buffer refill and underrun recovery.
    void Update();

    // The completion listener (not owned); notified once, when the voice stops.
    void SetListener(TSoundCompletionListener* listener);
    void ClearListener();
    void NotifyDone();

    // The owning instance's clock, which only this lock guards: a stop on the sound thread
    // resets it while the main thread pauses and reads it.
    void RestartClock();
    void PauseClock(bool pause);
    uint32_t GetClockTime() const;

private:
    void ApplyGain();
    // The first buffers from the data source: the whole sound, its first part or a stream's ring.
    void FillFirst();
    // A fade of seconds (none when not above 0) in place of the running one.
    void StartFade(TSoundFade::TMode mode, TSoundFade::TEndAction endAction, float seconds);
    void FillQueue();
    void Refill();
    void RestartStream();
    // Decodes the next piece of a whole-decoded sound behind what is queued; false when none came.
    bool QueueNextPiece();
    // The sound thread's part of a whole-decoded sound still being queued: the next piece when the
    // play nears the end of what is queued, and the play carried on where it ran dry.
    void TopUp(ALint& state);
    ALint SourceState(bool& ok) const;
    // The source's name while its context is current, else 0 (which OpenAL refuses).
    ALuint Source() const;

    std::shared_ptr<TClock> mClock;
    std::shared_ptr<TSoundDataSource> mDataSource;
    std::shared_ptr<TSound> mSound;
    TSoundCompletionListener* mListener = nullptr;
    std::weak_ptr<TSoundInstance> mOwner;
    std::unique_ptr<TSoundFade> mFade;
    float mVolume = 1.0f;
    float mGroupGain = 1.0f;
    float mPan = 0.0f;
    float mPitch = 1.0f;
    bool mLooping = false;
    uint64_t mReadPosition = 0;
    bool mStreaming = false;
    // The queue holds the sound's first buffers in order, as filled at creation.
    bool mQueueAtStart = true;
    bool mHasSource = false;
    // Deferred: the first buffers are still to be filled; a play meanwhile is only a state.
    bool mFillPending = false;
    int mBuffersMade = 0;
    ALuint mSource = 0;
    ALCcontext* mContext = nullptr; // the context the source belongs to
    // Whole-decoded sounds: bytes queued so far, and whether more of the sound is to come.
    uint64_t mQueuedBytes = 0;
    bool mFilling = false;
    // A ring for streams; for a whole-decoded sound its first part, then a buffer per piece.
    std::array<ALuint, kStreamBuffers + 1> mBuffers{};
    std::vector<uint8_t> mScratch; // one chunk, kept by streaming voices for their refills
    ALenum mFormat = AL_FORMAT_MONO16;
    ALsizei mRate = 0;
    ALint mState = AL_INITIAL;
};

} // namespace LF50
