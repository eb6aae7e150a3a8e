// TTheoraMovieWindow: the game's movie window ("TheoraMovieWindow"). The engine's video window
// plus what cut-scenes need around it: Lua texts run when the movie begins and completes, a sound
// of its own that fades in and out with the movie (in the movie group), effects and music muted
// while a solo sound plays, that sound paused with the window, the keyboard focus, and the pause
// dialog on Escape. Main thread only.
#pragma once

#include <memory>

#include "core/foundation/tstring.h"
#include "core/gui/tvideowindow.h"

namespace LF50 {
class TSound;
class TSoundInstance;
} // namespace LF50

class TTheoraMovieWindow : public LF50::TVideoWindow {
public:
    // The dialog Escape opens, run with this window as the current parent.
    static constexpr const char* kPauseDialogText = "DoModal('scripts/base/modal/pause.lua')";

    TTheoraMovieWindow();
    // Stops a sound still playing (and gives a solo sound's groups back) without the complete text.
    ~TTheoraMovieWindow() override;

    static LF50::TWindow* Create();
    const char* GetClassName() const override { return "TTheoraMovieWindow"; }
    LF50_WINDOW_CLASS_PROTOCOL

    // The video window's tags; then this window takes its modal's keys.
    void Init(LF50::TWindowStyle& style) override;
    // "OnComplete", "OnBegin", "sound", "soundFadeTime" (seconds) and "soloSound".
    void PostChildrenInit(LF50::TWindowStyle& style) override;
    // Escape opens the pause dialog; in the saver Space ends the movie as its end would; any
    // other character goes on to the parents.
    bool OnChar(const LF50::TString& text) override;

    // The playing sound between the movie's first frame and its end; null otherwise.
    const std::shared_ptr<LF50::TSoundInstance>& GetSoundInstance() const { return mSoundInstance; }

protected:
    void OnMovieStarted() override;
    void OnMovieFinished() override;
    void OnMovieSuspended(bool suspended) override;

private:
    // Stops the sound with its fade (a fading stop is left alone) and, for a solo sound, gives
    // the groups their levels back.
    void StopSound();

    LF50::TString mCompleteText;
    LF50::TString mBeginText;
    std::shared_ptr<LF50::TSound> mSound;
    float mSoundFadeTime = 0.0f;
    bool mSoloSound = false;
    std::shared_ptr<LF50::TSoundInstance> mSoundInstance;
};
