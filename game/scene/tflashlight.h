// TFlashLight: the overlay of a dark scene. It draws its darkness image over its rectangle with
// the texture coordinates shifted so that the image's light hole lies on the spot; the spot
// follows the mouse (rollover windows and the inventory hand it on) or moves on a script's
// command, and the ambient light rises by brightening the overlay's own copy of the image.
// It takes no mouse input. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "core/foundation/tcolor.h"
#include "core/foundation/trect.h"
#include "core/foundation/tstring.h"
#include "core/gui/twindow.h"
#include "game/base/tgametimer.h"

namespace LF50 {
class TTexture;
} // namespace LF50

class TFlashLight : public LF50::TWindow {
public:
    // The name the scenes give their flashlight, by which the game finds it.
    static constexpr const char* kSpotWindowName = "it_flashlight_spot";
    // Seconds a scripted spot move takes.
    static constexpr float kMoveSeconds = 3.0f;
    static constexpr int32_t kAnimationPeriodMs = 20;

    TFlashLight();
    ~TFlashLight() override;

    // The creator of the window type "FlashLight"; its address is the class id.
    static LF50::TWindow* Create();
    const char* GetClassName() const override { return "TFlashLight"; }
    LF50_WINDOW_CLASS_PROTOCOL

    // Name the window ("name", default "FlashLight") and load "image" with "blend" and "scale":
    // the game before the children exist, the saver after.
    void Init(LF50::TWindowStyle& style) override;
    void PostChildrenInit(LF50::TWindowStyle& style) override;
    void Draw() override;
    // One step of the fade and the move; false (the task ends) once both are idle.
    bool Animate() override;
    bool OnMouseDown(const LF50::TPoint& /*point*/) override { return false; }
    bool OnMouseUp(const LF50::TPoint& /*point*/) override { return false; }
    bool OnMouseMove(const LF50::TPoint& /*point*/) override { return false; }

    // Brightens the image by 255 per second of game time for that many seconds; seconds <= 0
    // does nothing.
    void StartAmbientFade(float seconds);
    // start true: the spot eases to the point in kMoveSeconds and stops following the mouse;
    // false: the spot follows the mouse again (a running move goes on).
    void MoveSpotTo(const LF50::TPoint& point, bool start);
    // The mouse point in the parent's coordinates; ignored while a scripted move holds the spot.
    void SetSpot(const LF50::TPoint& point);

    const LF50::TPoint& GetSpot() const { return mSpot; }
    bool IsFading() const { return mAmbientTime != mAmbientDuration; }
    bool IsSpotMoving() const { return mMove.mPhase < 1.0f; }
    // The image as loaded (shared with every other user of the name).
    const std::shared_ptr<LF50::TTexture>& GetTexture() const { return mTexture; }
    // What Draw shows: the brightened copy once a fade has begun, else the image.
    const std::shared_ptr<LF50::TTexture>& GetDrawnTexture() const { return mBright ? mBright : mTexture; }

private:
    void ReadKeys(LF50::TWindowStyle& style);

    struct TSpotMove {
        LF50::TPoint mStart;
        LF50::TPoint mTarget;
        LF50::TPoint mCurrent;
        float mDeltaX = 0.0f;
        float mDeltaY = 0.0f;
        float mPhase = 1.0f;
        TGameTimer mTimer;
        float mElapsed = 0.0f;
        float mDuration = 0.0f;
    };

    void ScheduleAnimation();
    // Adds the step to the colour channels of the private copy, made on first use.
    void Brighten(uint32_t step);
    bool MakeBrightCopy();

    LF50::TString mImage;
    int32_t mBlend = 0;
    float mScale = 1.0f;
    std::shared_ptr<LF50::TTexture> mTexture;
    // The image's own copy that the fade brightens, so that other users of the image never see it;
    // its pixels are kept through a device reset.
    std::shared_ptr<LF50::TTexture> mBright;
    LF50::TColor mColor{1.0f, 1.0f, 1.0f, 1.0f};
    LF50::TPoint mSpot{-1000, -1000};
    bool mMoving = false;
    TSpotMove mMove;
    TGameTimer mAmbientTimer;
    float mAmbientTime = 0.0f;
    float mAmbientDuration = 0.0f;
};

// Adds step (0..255) to the red, green and blue of every pixel of the rows, saturating at 255;
// alpha stays. pitch is in pixels.
void BrightenPixels(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch, uint32_t step);

// The flashlight named kSpotWindowName at any depth below the screen window, or null.
TFlashLight* FindFlashLight();
