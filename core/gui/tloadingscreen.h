// TLoadingScreen: the full-screen window that paints whole frames of its own while the game
// does long work outside the frame loop. It is never part of the window tree; long-running code
// asks it to draw between steps, and it paints at most once per 15 ms while shown.
// TLoadingScreenAnimation: a window that plays a frame animation's "main" timeline in a loop.
#pragma once

#include <memory>

#include "core/gui/twindow.h"

namespace LF50 {

class TAnimatedSprite;

class TLoadingScreen : public TWindow {
public:
    // Frames closer together than this are skipped.
    static constexpr int32_t kMinFrameGapMs = 15;

    TLoadingScreen();

    static TWindow* Create();
    const char* GetClassName() const override { return "TLoadingScreen"; }
    LF50_WINDOW_CLASS_PROTOCOL
    // A whole frame: black, then the subtree.
    void Draw() override;
    // While shown every mouse event counts as handled.
    bool OnMouseDown(const TPoint& /*point*/) override { return IsShown(); }
    bool OnMouseUp(const TPoint& /*point*/) override { return IsShown(); }
    bool OnMouseMove(const TPoint& /*point*/) override { return IsShown(); }

    // Shows and paints at once.
    void Show();
    void Hide();
    bool IsShown() const { return HasFlags(kFlagVisible); }
    // Runs a Lua file in the window script with parent as the current parent.
    static void RunScriptFile(TWindow* parent, const TString& fileName);

private:
    int32_t mLastDrawTime = 0;
    // Set by Show: the next request paints whatever the time.
    bool mDrawNow = false;
};

class TLoadingScreenAnimation : public TWindow {
public:
    static TWindow* Create();
    const char* GetClassName() const override { return "TLoadingScreenAnimation"; }
    LF50_WINDOW_CLASS_PROTOCOL
    void Init(TWindowStyle& style) override;
    void Draw() override;

    const std::shared_ptr<TAnimatedSprite>& GetSprite() const { return mSprite; }

private:
    std::shared_ptr<TAnimatedSprite> mSprite;
};

} // namespace LF50
