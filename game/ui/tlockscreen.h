// TLockScreen ("LockScreen"): the click-flood lock. Clicks that nothing uses are counted; the
// fifth shows the lock's picture centred on the last click for two seconds of its own clock,
// then fades it out over half a second, swallowing presses meanwhile, and runs its "OnActive"
// text once. A click that something uses (a scene item, a hidden object, a use of the held
// item) sets the count back to 0. The window always renames itself "LockScreen", the name by
// which the game finds it. Main thread only.
#pragma once

#include <memory>

#include "core/foundation/trect.h"
#include "core/foundation/tstring.h"
#include "game/base/twindowrgba.h"

namespace LF50 {
class TTexture;
} // namespace LF50

class TLockScreen : public TWindowRGBA {
public:
    // The counted click that shows the lock.
    static constexpr int32_t kClicksToLock = 5;
    // Seconds at full alpha, then seconds of the fade out.
    static constexpr float kShownSeconds = 2.0f;
    static constexpr float kFadeSeconds = 0.5f;
    static constexpr int32_t kPeriodMs = 20;

    // Colour (1, 1, 1, 0), no clicks counted, its own clock.
    TLockScreen();
    ~TLockScreen() override;

    // The creator of "LockScreen"; its address is the class id.
    static LF50::TWindow* Create();
    const char* GetClassName() const override { return "TLockScreen"; }
    LF50_WINDOW_CLASS_PROTOCOL

    // Renames the window "LockScreen" and reads "OnActive" and "image" (loaded at once).
    void Init(LF50::TWindowStyle& style) override;
    // Renames it again (the GUI library names a made window after its Init), then reads the
    // colour: without "alpha" = 0 the lock starts shown.
    void PostChildrenInit(LF50::TWindowStyle& style) override;
    // No save record on the saver's colour-only base.
    bool HasSaveRecord() const override { return !IsColourOnlyBase(); }
    // While shown: full alpha for two seconds of the own clock, then the linear fade; idle again,
    // it lets its animation task go.
    bool Animate() override;
    // The picture at its own size, its centre on the last click.
    void Draw() override;
    // Swallowed while the lock shows.
    bool OnMouseDown(const LF50::TPoint& point) override;
    bool OnMouseUp(const LF50::TPoint& /*point*/) override { return false; }
    bool OnMouseMove(const LF50::TPoint& /*point*/) override { return false; }

    // Counts a click nothing used (ignored while shown); the fifth activates the lock.
    void RegisterClick(const LF50::TPoint& point);
    // Shows the lock from the start of its cycle and runs the active text; nothing while shown.
    void Activate();
    void ResetClicks() { mClickCount = 0; }

    int32_t GetClickCount() const { return mClickCount; }
    const LF50::TPoint& GetLastClick() const { return mLastClick; }
    float GetTimeShown() const { return mTimeShown; }
    bool IsShown() const { return GetAlpha() > 0.0f; }
    const std::shared_ptr<LF50::TTexture>& GetTexture() const { return mTexture; }

private:
    LF50::TString mImageName;
    LF50::TString mActiveText;
    std::shared_ptr<LF50::TTexture> mTexture;
    LF50::TPoint mLastClick;
    float mTimeShown = 0.0f;
    int32_t mClickCount = 0;
};

// The click-flood lock under the screen window, or null.
TLockScreen* FindLockScreen();
// Sets the lock's click count to 0: a click something used (a scene item, a hidden object, a use
// of the held item on a target).
void ResetLockScreenClicks();
// Counts a click on the window found as "LockScreen" when it is the click-flood lock; nothing for
// any other window or none.
void RegisterLockScreenClick(LF50::TWindow* lockScreen, const LF50::TPoint& point);

// Installs the hooks through which scene items and dialogs report the presses they did or did not
// use to the lock screen (game/base/uihooks.h). Called once at start-up.
void InstallClickLockHooks();
