/*
 * Plays one movie by pairing a decoder with a texture that receives its frames. Open has to
 * succeed before anything can play; it leaves the player ready, and SetState then moves it between
 * playing, paused and finished. Update is the step that drives playback: it copies the first
 * frame, advances the decoder on later calls, and turns the end of the stream into either a rewind
 * or a call to the listener.
 */
#include "core/media/tvideoplayer.h"

#include "core/media/tffmpegvideodecoderdata.h"
#include "core/render/ttexture.h"

namespace LF50 {

TVideoPlayer::~TVideoPlayer()
{
    Close();
}

bool TVideoPlayer::Open(const TString& path)
{
    if (mState != kClosed)
        Close();
    mPath = path;
    mDecoder = std::make_unique<TFFMpegVideoDecoderData>();
    if (mDecoder->Open(path)) {
        mTexture = TTexture::CreateBlank(mDecoder->GetWidth(), mDecoder->GetHeight(), true, TTexture::kBlankDynamic);
        if (mTexture != nullptr) {
            mState = kReady;
            mStarted = false;
            return true;
        }
    }
    mDecoder.reset();
    return false;
}

void TVideoPlayer::Close()
{
    mDecoder.reset();
    mTexture.reset();
    mPath = TString();
    SetState(kClosed);
}

void TVideoPlayer::SetState(int32_t command)
{
    if (command == mState)
        return;
    switch (command) {
    case kClosed:
        mState = kClosed;
        mStarted = false;
        break;
    case kReady:
        if (mState != kClosed)
            Rewind();
        mState = kReady;
        mStarted = false;
        break;
    case kPlaying:
        if (mState == kClosed)
            break;
        if (mState == kFinished)
            Rewind();
        mState = kPlaying;
        break;
    case kPaused:
        if (mState != kClosed)
            mState = kPaused;
        break;
    case kFinished:
        mState = kFinished;
        // mState is already kFinished here, so the nested call takes the rewinding path of
        // kPlaying. The listener is not told when a movie loops.
        if (mLooping)
            SetState(kPlaying);
        else if (mListener != nullptr)
            mListener->OnMovieFinished();
        break;
    default:
        break;
    }
}

bool TVideoPlayer::Update(float seconds)
{
    if (mTexture == nullptr || mDecoder == nullptr)
        return false;
    if (mState != kPlaying)
        return true;
    if (!mStarted) {
        // The first frame shows whatever time passed before it.
        if (!mDecoder->CopyFrame(mTexture))
            return false;
        // Set only after the copy worked, so a failed first frame is tried again on the next
        // Update and the start is reported once.
        mStarted = true;
        if (mListener != nullptr)
            mListener->OnMovieStarted();
        return true;
    }
    if (mDecoder->Advance(seconds, mTexture))
        return true;
    if (mState != kFinished)
        SetState(kFinished);
    // A looping movie is back in kPlaying by now, so the caller sees true and keeps drawing.
    return mState == kPlaying;
}

void TVideoPlayer::SetPaused(bool paused)
{
    SetState(paused ? kPaused : kPlaying);
}

void TVideoPlayer::SetLoop(bool looping)
{
    mLooping = looping;
    SetState(kPlaying);
}

void TVideoPlayer::Rewind()
{
    if (mDecoder == nullptr || mTexture == nullptr)
        return;
    mDecoder->SeekToFrame(0);
    mDecoder->CopyFrame(mTexture);
}

int32_t TVideoPlayer::GetWidth() const
{
    return mDecoder != nullptr ? mDecoder->GetWidth() : 0;
}

int32_t TVideoPlayer::GetHeight() const
{
    return mDecoder != nullptr ? mDecoder->GetHeight() : 0;
}

} // namespace LF50
