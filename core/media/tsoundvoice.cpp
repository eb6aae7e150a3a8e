// OpenAL voices: creation, playback control, gain, streaming refill and completion.
#include "core/media/tsoundvoice.h"

#include <algorithm>
#include <vector>

#include "core/foundation/tthreadregistry.h"
#include "core/media/tsounddatasource.h"
#include "core/media/tsoundmanager.h"

namespace LF50 {

namespace {

// Reads and drops the OpenAL error of the last call; true when there was none.
bool AlOk()
{
    // alGetError clears the error it returns. Calls whose outcome does not matter are still
    // followed by this check, or their error would be blamed on the next call that does matter.
    const ALenum error = alGetError();
    if (error == AL_NO_ERROR)
        return true;
    alGetString(error);
    alGetError();
    return false;
}

// 1.4 becomes 1 and -0.2 becomes 0. A NaN fails both comparisons and comes out as 0, so it does
// not reach the gain.
float Clamp01(float value)
{
    if (value > 1.0f)
        return 1.0f;
    return value > 0.0f ? value : 0.0f;
}

} // namespace

TSoundVoice::TSoundVoice(bool loop, std::shared_ptr<TClock> clock, std::shared_ptr<TSoundDataSource> source,
                         std::shared_ptr<TSound> sound, bool deferFill)
    : mClock(std::move(clock)),
      mDataSource(std::move(source)),
      mSound(std::move(sound)),
      mFade(std::make_unique<TSoundFade>(*this)),
      mLooping(loop)
{
    TMutexLock hold(*this);
    if (!mClock)
        mClock = TClock::Create();
    alGetError();
    ALuint name = 0;
    alGenSources(1, &name);
    // Without a source the voice still exists: mHasSource stays false, Source() answers 0, and
    // later commands change only the voice's own state.
    if (!AlOk())
        return;
    mSource = name;
    mHasSource = true;
    mContext = alcGetCurrentContext();
    alSourcef(mSource, AL_PITCH, mPitch);
    AlOk();
    alSourcef(mSource, AL_GAIN, mVolume);
    AlOk();
    alSource3f(mSource, AL_POSITION, mPan, 0.0f, 0.0f);
    AlOk();
    if (deferFill) {
        // No buffers are made here. Update fills the voice on its first pass that finds it playing
        // with a data source, which SetDataSource may supply later.
        mFillPending = true;
        return;
    }
    FillFirst();
}

// Picks one of three ways by the decoded size. Above kStaticLimit the sound streams through a ring
// of buffers that Refill reuses; above kFirstPartBytes a first piece is queued and TopUp adds the
// rest; anything smaller goes whole into one buffer. A size equal to a limit takes the smaller
// way. The constructor and Update call this with the voice's lock held.
void TSoundVoice::FillFirst()
{
    if (!mDataSource)
        return;
    const int32_t channels = mDataSource->GetChannels();
    mRate = mDataSource->GetRate();
    const uint64_t size = mDataSource->GetSize();
    mFormat = channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    if (size > kStaticLimit) {
        mStreaming = true;
        alGenBuffers(kStreamBuffers, mBuffers.data());
        if (!AlOk())
            return;
        mBuffersMade = kStreamBuffers;
        mScratch.resize(kChunkBytes);
        FillQueue();
        return;
    }
    if (size > kFirstPartBytes) {
        // The rest follows on the sound thread; the queue loops once the whole sound is in it.
        mFilling = true;
        QueueNextPiece();
        return;
    }
    // The single buffer holds the whole sound, so OpenAL can do the looping itself.
    alSourcei(mSource, AL_LOOPING, mLooping ? AL_TRUE : AL_FALSE);
    AlOk();
    alGenBuffers(1, mBuffers.data());
    if (!AlOk())
        return;
    mBuffersMade = 1;
    std::vector<uint8_t> data(static_cast<size_t>(size));
    const int32_t got = data.empty() ? 0 : mDataSource->Read(data.data(), 0, static_cast<uint32_t>(size));
    if (got > 0) {
        alBufferData(mBuffers[0], mFormat, data.data(), got, mRate);
        if (!AlOk())
            return;
    }
    alSourcei(mSource, AL_BUFFER, static_cast<ALint>(mBuffers[0]));
    AlOk();
}

TSoundVoice::~TSoundVoice()
{
    TMutexLock hold(*this);
    // Cleared before Stop, which would otherwise report a completion from a voice that is being
    // destroyed.
    mListener = nullptr;
    Stop(0.0f);
    // A voice that outlived its context has nothing left to delete, and must not delete what a
    // later context made under the same names.
    if (Source() != 0) {
        // OpenAL refuses to delete a buffer still attached to a source, so the source lets go of
        // its buffers first.
        alSourcei(mSource, AL_BUFFER, 0);
        AlOk();
        if (mBuffersMade > 0) {
            alDeleteBuffers(mBuffersMade, mBuffers.data());
            AlOk();
        }
        if (alIsSource(mSource)) {
            alDeleteSources(1, &mSource);
            AlOk();
        }
    }
    mFade.reset();
}

// Decodes from mReadPosition into the buffers in index order, then queues those that were filled
// in one call. None of them may be queued already, which is why RestartStream detaches them first.
// A sound that ends early fills fewer buffers, and only that many are queued.
void TSoundVoice::FillQueue()
{
    std::vector<uint8_t>& scratch = mScratch;
    int counted = 0;
    for (; counted < kStreamBuffers; ++counted) {
        const int32_t got = mDataSource->Read(scratch.data(), static_cast<uint32_t>(mReadPosition), kChunkBytes);
        if (got <= 0)
            break;
        alBufferData(mBuffers[static_cast<size_t>(counted)], mFormat, scratch.data(), got, mRate);
        if (!AlOk())
            break;
        mReadPosition += static_cast<uint64_t>(got);
    }
    if (counted > 0) {
        alSourceQueueBuffers(Source(), counted, mBuffers.data());
        AlOk();
    }
    mQueueAtStart = true;
}

// Decodes and appends one piece, returning true while more remain. If kFirstPartBytes were 100 and
// kChunkBytes 40, a sound of 170 bytes would be queued as 100 bytes from 0, 40 from 100 and 30
// from 140; mQueuedBytes then equals the size and filling ends. Running out of buffer slots ends
// it as well.
bool TSoundVoice::QueueNextPiece()
{
    const uint64_t size = mDataSource->GetSize();
    bool queued = false;
    if (mBuffersMade < static_cast<int>(mBuffers.size()) && mQueuedBytes < size) {
        const uint64_t piece = mQueuedBytes == 0 ? kFirstPartBytes : kChunkBytes;
        const auto count = static_cast<uint32_t>(std::min<uint64_t>(piece, size - mQueuedBytes));
        mScratch.resize(count);
        const int32_t got = mDataSource->Read(mScratch.data(), static_cast<uint32_t>(mQueuedBytes), count);
        ALuint& buffer = mBuffers[static_cast<size_t>(mBuffersMade)];
        if (got > 0) {
            alGenBuffers(1, &buffer);
            queued = AlOk();
        }
        if (queued) {
            // Counted as soon as the name exists, so the destructor frees the buffer even if the
            // upload or the queueing below fails.
            ++mBuffersMade;
            alBufferData(buffer, mFormat, mScratch.data(), got, mRate);
            queued = AlOk();
        }
        if (queued) {
            alSourceQueueBuffers(Source(), 1, &buffer);
            queued = AlOk();
        }
        if (queued)
            mQueuedBytes += static_cast<uint64_t>(got);
    }
    // A short read or a refusal ends the sound where it is, as a whole decode that came up short.
    mFilling = queued && mQueuedBytes < size;
    if (mFilling)
        return true;
    // Whole: nothing more to decode, and a looping sound now loops the whole queue.
    std::vector<uint8_t>().swap(mScratch);
    alSourcei(Source(), AL_LOOPING, mLooping ? AL_TRUE : AL_FALSE);
    AlOk();
    return false;
}

// Adds a piece when playback nears the end of what is queued. Buffers are not unqueued in this
// mode, so the byte offset counts from the start of the sound and compares directly with
// mQueuedBytes. If kTopUpBytes were 30 with 100 bytes queued, an offset of 60 would return early
// and 75 would queue the next piece.
void TSoundVoice::TopUp(ALint& state)
{
    ALint played = 0;
    alGetSourcei(Source(), AL_BYTE_OFFSET, &played);
    if (!AlOk())
        return;
    // A source that ran dry has played everything queued; it carries on where the next piece starts.
    const bool ranDry = state == AL_STOPPED;
    const uint64_t queued = mQueuedBytes;
    if (!ranDry && queued > static_cast<uint64_t>(std::max(played, 0)) + kTopUpBytes)
        return;
    QueueNextPiece();
    // If nothing was added to a source that ran dry, state stays AL_STOPPED and Update reports the
    // sound as done.
    if (!ranDry || mQueuedBytes == queued)
        return;
    // Playing a stopped source starts at the head of its queue. The offset set here makes it begin
    // at the first byte of the new piece instead, and the changed state keeps Update from taking
    // the gap for the end.
    alSourcei(Source(), AL_BYTE_OFFSET, static_cast<ALint>(queued));
    AlOk();
    alSourcePlay(Source());
    AlOk();
    state = AL_PLAYING;
}

// The source must be stopped already, as Play sees to, because OpenAL rejects a buffer change on a
// playing or paused one. The position goes back to 0 before FillQueue, which reads from there and
// marks the queue as starting at the beginning.
void TSoundVoice::RestartStream()
{
    // On a stopped source this lets go of the whole queue.
    alSourcei(Source(), AL_BUFFER, 0);
    AlOk();
    mReadPosition = 0;
    if (mBuffersMade == kStreamBuffers && mDataSource && Source() != 0)
        FillQueue();
}

void TSoundVoice::SetOwner(const std::shared_ptr<TSoundInstance>& owner)
{
    TMutexLock hold(*this);
    mOwner = owner;
}

void TSoundVoice::SetDataSource(std::shared_ptr<TSoundDataSource> source)
{
    TMutexLock hold(*this);
    // Only a voice still waiting for its fill takes a source, and the first one given stays; later
    // ones are ignored.
    if (mFillPending && !mDataSource)
        mDataSource = std::move(source);
}

bool TSoundVoice::HasDataSource() const
{
    // Locking needs a non-const object; the const getters cast for that alone.
    TMutexLock hold(const_cast<TSoundVoice&>(*this));
    return mDataSource != nullptr;
}

bool TSoundVoice::IsFillPending() const
{
    TMutexLock hold(const_cast<TSoundVoice&>(*this));
    return mFillPending;
}

void TSoundVoice::Play(float fadeIn)
{
    TMutexLock hold(*this);
    if (mFillPending) {
        // Started by the update that fills it.
        mState = AL_PLAYING;
        StartFade(TSoundFade::kFadeIn, TSoundFade::kEndNothing, fadeIn);
        return;
    }
    alSourceStop(Source());
    AlOk();
    // Replaying a queue that was refilled from the middle would first play stale sound.
    if (mStreaming && !mQueueAtStart)
        RestartStream();
    alSourcePlay(Source());
    AlOk();
    mState = AL_PLAYING;
    StartFade(TSoundFade::kFadeIn, TSoundFade::kEndNothing, fadeIn);
}

void TSoundVoice::StartFade(TSoundFade::TMode mode, TSoundFade::TEndAction endAction, float seconds)
{
    // The last command owns the gain: a fade still running from an earlier one would otherwise
    // shape this one's gain and then pause or stop what was just started.
    if (seconds > 0.0f)
        mFade->Start(mode, endAction, seconds);
    else
        mFade->Cancel();
}

void TSoundVoice::SetPaused(bool pause, float fade)
{
    TMutexLock hold(*this);
    if (mFillPending) {
        // Nothing heard yet: a pause takes hold at once, a resume waits for the fill as a play.
        mState = pause ? AL_PAUSED : AL_PLAYING;
        if (pause)
            mFade->Cancel();
        else
            StartFade(TSoundFade::kFadeIn, TSoundFade::kEndNothing, fade);
        return;
    }
    if (!pause) {
        alSourcePlay(Source());
        AlOk();
        mState = AL_PLAYING;
        StartFade(TSoundFade::kFadeIn, TSoundFade::kEndNothing, fade);
    } else if (fade != 0.0f) {
        // mState stays AL_PLAYING while the fade runs, because Update leaves other voices alone
        // and the fade would never reach its end action.
        mFade->Start(TSoundFade::kFadeOut, TSoundFade::kEndPause, fade);
    } else {
        alSourcePause(Source());
        AlOk();
        mState = AL_PAUSED;
    }
}

// With a fade this only starts it, and no completion is raised yet. Without one, the source stops,
// the clock resets and NotifyDone runs, so a sound cut short reports its end just as one that
// played out.
void TSoundVoice::Stop(float fade)
{
    TMutexLock hold(*this);
    // A voice not filled yet was never heard: it stops at once, and its fill never comes.
    if (fade != 0.0f && !mFillPending) {
        mFade->Start(TSoundFade::kFadeOut, TSoundFade::kEndStop, fade);
        return;
    }
    mFade->Cancel();
    alSourceStop(Source());
    AlOk();
    mState = AL_STOPPED;
    if (mReadPosition > kStaticLimit)
        mReadPosition = 0;
    mClock->Reset();
    NotifyDone();
}

void TSoundVoice::ApplyGain()
{
    // A fade factor of 0.5, a volume of 0.8 and a group gain of 0.5 give 0.2. The factors are kept
    // apart so that changing one does not lose the others.
    alSourcef(Source(), AL_GAIN, mFade->GetFactor() * mVolume * mGroupGain);
    AlOk();
}

void TSoundVoice::SetVolume(float volume)
{
    TMutexLock hold(*this);
    mVolume = Clamp01(volume);
    ApplyGain();
}

void TSoundVoice::SetGroupVolume(float volume)
{
    TMutexLock hold(*this);
    mGroupGain = Clamp01(volume);
    ApplyGain();
}

void TSoundVoice::SetLooping(bool loop)
{
    TMutexLock hold(*this);
    if (loop == mLooping)
        return;
    // Refill and QueueNextPiece read this value later: a streaming voice loops by rewinding its
    // reads, not through the source's looping flag.
    mLooping = loop;
    // A whole-decoded sound still being queued loops once all of it is in the queue.
    if (!mStreaming && !mFilling) {
        alSourcei(Source(), AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
        AlOk();
    }
}

bool TSoundVoice::IsStopped() const
{
    TMutexLock hold(const_cast<TSoundVoice&>(*this));
    return mState == AL_STOPPED;
}

bool TSoundVoice::IsAtEnd() const
{
    TMutexLock hold(const_cast<TSoundVoice&>(*this));
    if (!mStreaming)
        return mState == AL_STOPPED;
    // For a stream this means that everything has been decoded, not that it has been heard: the
    // last buffers may still be playing. A looping stream is never at its end.
    return !mLooping && mDataSource && mReadPosition >= mDataSource->GetSize();
}

float TSoundVoice::GetVolume() const
{
    TMutexLock hold(const_cast<TSoundVoice&>(*this));
    return mVolume;
}

float TSoundVoice::GetGroupGain() const
{
    TMutexLock hold(const_cast<TSoundVoice&>(*this));
    return mGroupGain;
}

ALint TSoundVoice::GetState() const
{
    TMutexLock hold(const_cast<TSoundVoice&>(*this));
    return mState;
}

uint64_t TSoundVoice::GetQueuedBytes() const
{
    TMutexLock hold(const_cast<TSoundVoice&>(*this));
    return mQueuedBytes;
}

uint64_t TSoundVoice::GetReadPosition() const
{
    TMutexLock hold(const_cast<TSoundVoice&>(*this));
    return mReadPosition;
}

// OpenAL names belong to a context, and another context may use the same number for a different
// source. Unless the voice's own context is current this answers 0, so calls fail with an error
// that AlOk drops instead of reaching a foreign source.
ALuint TSoundVoice::Source() const
{
    return mHasSource && alcGetCurrentContext() == mContext ? mSource : 0;
}

ALint TSoundVoice::SourceState(bool& ok) const
{
    ALint state = AL_INITIAL;
    alGetSourcei(Source(), AL_SOURCE_STATE, &state);
    // When the query fails, the returned AL_INITIAL means nothing and callers must go by ok.
    ok = AlOk();
    return state;
}

void TSoundVoice::Update()
{
    TMutexLock hold(*this);
    if (mState != AL_PLAYING)
        return;
    if (mFillPending) {
        // A sound still loading is filled at a later pass.
        if (!mDataSource || Source() == 0)
            return;
        // Cleared before filling, so that from here on commands go to the source and no later pass
        // fills it again.
        mFillPending = false;
        FillFirst();
        alSourcePlay(Source());
        AlOk();
    }
    // Runs before the state is read, since the end of a fade may pause or stop the source.
    mFade->Update();
    bool ok = false;
    const ALint state = SourceState(ok);
    if (!ok)
        return;
    if (!mStreaming) {
        ALint now = state;
        // Not after a fade that just ended in a pause or a stop.
        if (mFilling && mState == AL_PLAYING)
            TopUp(now);
        mState = now;
        // If a fade's end has already stopped the voice, its listener was used up there and this
        // second notice does nothing.
        if (now == AL_STOPPED)
            NotifyDone();
        return;
    }
    // A streaming source also stops when its buffers run dry. Stopped counts as finished only once
    // all the data has been read; otherwise the voice stays playing and is refilled below.
    if (mState == AL_PLAYING && IsAtEnd()) {
        mState = state;
        if (state == AL_STOPPED)
            NotifyDone();
    }
    Refill();
    const ALint now = SourceState(ok);
    ALint queued = 0;
    alGetSourcei(Source(), AL_BUFFERS_QUEUED, &queued);
    AlOk();
    // The source fell silent although the voice counts as playing, for instance because a pass
    // came too late. With data queued again, it is started anew.
    if (ok && mState == AL_PLAYING && (now == AL_STOPPED || now == AL_PAUSED) && queued > 0) {
        alSourcePlay(Source());
        AlOk();
    }
}

void TSoundVoice::Refill()
{
    ALint processed = 0;
    alGetSourcei(Source(), AL_BUFFERS_PROCESSED, &processed);
    // mScratch is empty when the stream's buffers could not be made, so there is nothing to
    // recycle.
    if (!AlOk() || processed <= 0 || !mDataSource || mScratch.empty())
        return;
    std::vector<uint8_t>& scratch = mScratch;
    for (ALint i = 0; i < processed; ++i) {
        ALuint buffer = 0;
        // Takes the oldest played buffer, which goes back in at the tail with the next data, so
        // the sound stays in order.
        alSourceUnqueueBuffers(Source(), 1, &buffer);
        if (!AlOk())
            return;
        int32_t got = mDataSource->Read(scratch.data(), static_cast<uint32_t>(mReadPosition), kChunkBytes);
        if (got <= 0) {
            if (!mLooping)
                return;
            // A looping stream wraps here. With 100 bytes and chunks of 40, the reads start at 0,
            // 40 and 80, the one at 100 gives nothing, and the same buffer is filled from 0
            // instead. A source that gives nothing even there ends the refill.
            mReadPosition = 0;
            got = mDataSource->Read(scratch.data(), 0, kChunkBytes);
            if (got <= 0)
                return;
        }
        mReadPosition += static_cast<uint64_t>(got);
        // The queue no longer begins with the start of the sound, so the next Play has to rebuild
        // it.
        mQueueAtStart = false;
        alBufferData(buffer, mFormat, scratch.data(), got, mRate);
        if (!AlOk())
            return;
        alSourceQueueBuffers(Source(), 1, &buffer);
        if (!AlOk())
            return;
    }
}

void TSoundVoice::SetListener(TSoundCompletionListener* listener)
{
    TMutexLock hold(*this);
    mListener = listener;
}

void TSoundVoice::ClearListener()
{
    TMutexLock hold(*this);
    mListener = nullptr;
}

void TSoundVoice::NotifyDone()
{
    TMutexLock hold(*this);
    TSoundCompletionListener* listener = mListener;
    if (listener == nullptr)
        return;
    // Cleared before anyone is called, so one SetListener brings at most one completion, even if
    // the listener stops this voice again.
    mListener = nullptr;
    std::shared_ptr<TSoundInstance> owner = mOwner.lock();
    if (!owner)
        return;
    if (TThreadRegistry::Instance().IsMainThread()) {
        listener->OnDoneDirect(owner, true);
    } else if (TSoundManager* manager = TSoundManager::Instance()) {
        const double duration = mDataSource ? mDataSource->GetDuration() : 0.0;
        // The duration in seconds becomes a target in milliseconds, 2.5 giving 2500, and the
        // manager's Update holds the record back until the instance has played that long. Without
        // a data source the target is 0 and the record is delivered without waiting.
        manager->QueueCallback(TSoundCompletion{owner, listener, static_cast<uint32_t>(duration * 1000.0)});
    }
}

void TSoundVoice::RestartClock()
{
    TMutexLock hold(*this);
    mClock->Reset();
    mClock->Resume();
}

void TSoundVoice::PauseClock(bool pause)
{
    TMutexLock hold(*this);
    if (pause)
        mClock->Pause();
    else
        mClock->Resume();
}

uint32_t TSoundVoice::GetClockTime() const
{
    TMutexLock hold(const_cast<TSoundVoice&>(*this));
    // The time comes from the voice's clock and not from the source's offset, so refills and
    // rewinds of the queue do not disturb it.
    return static_cast<uint32_t>(mClock->GetTime());
}

} // namespace LF50
