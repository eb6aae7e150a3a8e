// TVideoWindow: the window that plays a movie. It owns a TVideoPlayer, advances it on every
// animation step by the frame time, draws its texture centred or stretched, and plays an optional
// sound track that starts with the first frame shown. A base for the game's movie windows, which
// override the three notifications.
#pragma once

#include <memory>

#include "core/foundation/tstring.h"
#include "core/gui/twindow.h"

namespace LF50 {

class TSound;
class TSoundInstance;
class TTexture;
class TVideoPlayer;

class TVideoWindow : public TWindow {
public:
    // The "size" of a description that stretches the movie to the window.
    static constexpr int32_t kFullSize = 160000;

    TVideoWindow();
    // Stops the sound track at once.
    ~TVideoWindow() override;

    // No window type names this class itself; subclasses register their own.
    static TWindow* Create();
    const char* GetClassName() const override { return "TVideoWindow"; }
    LF50_WINDOW_CLASS_PROTOCOL

    // Reads "moviename", "size", "loop" and, with a movie, "soundname"; then opens the movie.
    void Init(TWindowStyle& style) override;
    void Draw() override;
    // One step of the movie; false once it has ended (or cannot show a frame), which ends the
    // animation task.
    bool Animate() override;
    // Pauses or resumes picture and sound track together.
    void SetAnimationSuspended(bool suspended) override;

    // One movie per window: false while a movie is open, or when it does not open.
    bool OpenMovie(const TString& name, bool fullSize);
    // The sound asset played with each movie from its first frame on; none for an empty name or
    // one that names no sound.
    void SetSoundTrack(const TString& name);
    // Ends the playing movie as its last frame does: the player goes, the sound track stops and
    // OnMovieFinished runs. Nothing without a movie, so a movie ends once.
    void Finish();
    // Loops the movie and the playing sound track from now on.
    void SetLoop(bool loop);
    bool IsLooping() const { return mLoop; }
    bool IsPlaying() const { return mPlayer != nullptr; }
    const TString& GetMovieName() const { return mMovieName; }
    // The player's texture; null without a movie.
    std::shared_ptr<TTexture> GetTexture() const;
    // The playing sound track; null when none plays.
    const std::shared_ptr<TSoundInstance>& GetSoundTrack() const { return mPlaying; }

protected:
    // Once per movie, when its first frame is shown (and its sound track started).
    virtual void OnMovieStarted() { }
    // When the movie has ended and its player is gone.
    virtual void OnMovieFinished() { }
    // After the animation was suspended or resumed.
    virtual void OnMovieSuspended(bool /*suspended*/) { }

private:
    void StopSoundTrack();

    TString mMovieName;
    bool mFullSize = false;
    bool mSoundStarted = false;
    bool mLoop = false;
    std::unique_ptr<TVideoPlayer> mPlayer;
    // Stays with the window after a movie ends and plays again with the next one.
    std::shared_ptr<TSound> mSound;
    std::shared_ptr<TSoundInstance> mPlaying;
};

} // namespace LF50
