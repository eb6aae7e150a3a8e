// TModifyWindow: a game window with one picture and a per-frame Update hook on the window's own
// clock or the game's frame delta. The base of the progress bar, the main menu and the sky; no
// window type names it. On a colour-only window base (the saver's) it carries its own game timer,
// which steps Update, and its own alpha fade, stepped by Update: a fade that jumps to its far
// end and runs from there (1 - p down, p up), never from the alpha it started at. Main thread
// only.
#pragma once

#include <memory>

#include "core/foundation/tstring.h"
#include "game/base/tgametimer.h"
#include "game/base/tjumpfade.h"
#include "game/base/twindowrgba.h"

namespace LF50 {
class TTexture;
} // namespace LF50

class TModifyWindow : public TWindowRGBA {
public:
    // Size of a description without "w" or "h".
    static constexpr int32_t kDefaultSize = 32;

    TModifyWindow();
    ~TModifyWindow() override;

    // Makes a TModifyWindow; its address is the class id. No window type names it.
    static LF50::TWindow* Create();
    const char* GetClassName() const override { return "TModifyWindow"; }
    LF50_WINDOW_CLASS_PROTOCOL

    // Reads "image", "sizeFromImage" and the raw "w" and "h" (the picture is not loaded yet).
    void PostChildrenInit(LF50::TWindowStyle& style) override;
    // TWindowRGBA's step, then Update with the own clock's delta or the game's frame delta; on a
    // colour-only base Update with the seconds of the window's game timer. Always true.
    bool Animate() override;
    // Seconds since the last step: steps the own fade (which only a colour-only base starts).
    virtual void Update(float seconds);
    // On a colour-only base the own fade: seconds 0 sets the alpha at once and stops a running
    // fade; otherwise a fade to alpha over the seconds. Elsewhere TWindowRGBA's fade.
    void FadeTo(float alpha, float seconds) override;
    // None on a colour-only base.
    bool HasSaveRecord() const override { return !IsColourOnlyBase(); }
    bool IsOwnFadeRunning() const { return mFade.mRunning; }
    // Null unless the base is colour-only.
    TGameTimer* GetModifyTimer() const { return mTimer.get(); }

    // Loads the picture once (at once: a subclass sizes itself by it). A picture that does not
    // load becomes an opaque red stand-in of the window's size (at least 1 x 1); a loaded one
    // sizes the window when size-from-image is set.
    void LoadTexture();

    const LF50::TString& GetImageName() const { return mImageName; }
    const std::shared_ptr<LF50::TTexture>& GetTexture() const { return mTexture; }

protected:
    // Makes sure something steps a fade just started: the window's animation task, started at
    // the fade period unless it runs already.
    virtual void ScheduleOwnFade();

    LF50::TString mImageName;
    std::shared_ptr<LF50::TTexture> mTexture;
    bool mSizeFromImage = true;

private:
    TJumpFade mFade;
    std::unique_ptr<TGameTimer> mTimer;
};
