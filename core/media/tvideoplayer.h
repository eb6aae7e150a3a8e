// TVideoPlayer: the playback state machine of one movie: its decoder, the dynamic texture the
// frames go into, the first frame, pause, the end of the movie and looping.
#pragma once

#include <cstdint>
#include <memory>

#include "core/foundation/tstring.h"
#include "core/media/tvideodecoderdata.h"

namespace LF50 {

class TTexture;

// Told when the first frame is shown and when a movie that does not loop ends.
class TVideoPlayerListener {
public:
    virtual ~TVideoPlayerListener() = default;
    virtual void OnMovieStarted() = 0;
    virtual void OnMovieFinished() = 0;
};

class TVideoPlayer {
public:
    // States, and the commands of SetState that lead to them.
    static constexpr int32_t kClosed = 0;
    static constexpr int32_t kReady = 1;
    static constexpr int32_t kPlaying = 2;
    static constexpr int32_t kPaused = 3;
    static constexpr int32_t kFinished = 4;

    TVideoPlayer() = default;
    ~TVideoPlayer();
    TVideoPlayer(const TVideoPlayer&) = delete;
    TVideoPlayer& operator=(const TVideoPlayer&) = delete;

    // Opens the movie and makes a texture of its size; ready on success, closed otherwise.
    bool Open(const TString& path);
    void Close();
    void SetState(int32_t command);
    // Moves playback on by seconds; false when no frame can be shown (closed, failed, or
    // finished without looping).
    bool Update(float seconds);
    void SetPaused(bool paused);
    // Also starts playback.
    void SetLoop(bool looping);
    // Only the flag, for the owner that starts playback itself.
    void SetLooping(bool looping) { mLooping = looping; }
    // Back to frame 0, copied into the texture at once.
    void Rewind();

    int32_t GetState() const { return mState; }
    bool IsLooping() const { return mLooping; }
    const TString& GetPath() const { return mPath; }
    int32_t GetWidth() const;
    int32_t GetHeight() const;
    const std::shared_ptr<TTexture>& GetTexture() const { return mTexture; }
    // Not owned; null for none.
    void SetListener(TVideoPlayerListener* listener) { mListener = listener; }

private:
    int32_t mState = kClosed;
    TString mPath;
    // The first frame has been copied since the last open or ready command.
    bool mStarted = false;
    bool mLooping = false;
    std::shared_ptr<TTexture> mTexture;
    TVideoPlayerListener* mListener = nullptr;
    std::unique_ptr<TVideoDecoderData> mDecoder;
};

} // namespace LF50
