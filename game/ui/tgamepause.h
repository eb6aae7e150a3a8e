// TGamePause ("GamePause"): the pause dialog's hold on the game. From the moment the window is
// placed in an open dialog until that dialog closes, the game stands still: the game clock (the
// scripts' game process, the game's animations, effects and delayed commands), the game's timers
// (what they measure leaves out the pause), the sound controller's step, and every sound that was
// playing. When the dialog closes they go on from
// where they stood, without the time the dialog was open. The window draws nothing. Main thread
// only.
#pragma once

#include "core/gui/twindow.h"

class TGamePause : public LF50::TWindow {
public:
    TGamePause() = default;
    // Lets the game go when the dialog was not closed first (the windows torn down at once).
    ~TGamePause() override;

    // The creator of "GamePause"; its address is the class id.
    static LF50::TWindow* Create();
    const char* GetClassName() const override { return "TGamePause"; }
    LF50_WINDOW_CLASS_PROTOCOL

    // Placed in its dialog: takes hold of the game.
    bool OnAttached() override;
    // Its dialog closed: lets the game go, before whatever the closing button does next.
    void OnModalPopped() override;

private:
    void Release();

    bool mHolding = false;
};

// Holds the game still; holds nest, the first one stops the game and the last release lets it
// go. A release without a hold does nothing.
void HoldGameForPause();
void ReleaseGameFromPause();
// Whether a pause dialog holds the game: the activation of the window then leaves it standing.
bool IsGameHeldByPause();
// Suspends again the animations of the windows that a modal covers (each modal's own windows,
// not those of the modals over it), after something resumed every game timer.
void SuspendCoveredWindows();
