// TZoomController: the camera of zoomable windows: a zoom factor and a pan offset that map the
// 1024 x 768 layout onto the screen, with limits. One process-wide default controller is made on
// first use; windows in zoom mode 3 draw and hit-test through its transforms.
#pragma once

#include "core/foundation/tmatrix.h"
#include "core/foundation/trect.h"
#include "core/foundation/tvector.h"

namespace LF50 {

class TZoomController {
public:
    enum TMode : int32_t { kIdle = 0, kPressed = 1, kPanning = 2, kZooming = 3, kTimed = 4 };

    // The default controller, made on the first call.
    static TZoomController* GetDefault();
    // A controller with the defaults for a screen of the given size.
    TZoomController(int32_t screenWidth, int32_t screenHeight);

    TVec2 ClampPan(const TVec2& pan) const;
    void SetTargetPan(const TVec2& pan) { mTargetPan = ClampPan(pan); }
    void SetPan(const TVec2& pan) { mPan = ClampPan(pan); }
    void SetTargetZoom(float zoom);
    void SetZoom(float zoom);
    void SetMinZoom(float zoom);
    void SetMaxZoom(float zoom);
    void Reset();
    // Mode changes; the pan and zoom messages come with the controller's motion.
    int32_t SetMode(int32_t mode);

    float GetZoom() const { return mZoom; }
    float GetTargetZoom() const { return mTargetZoom; }
    float GetMinZoom() const { return mMinZoom; }
    float GetMaxZoom() const { return mMaxZoom; }
    TVec2 GetPan() const { return mPan; }
    TVec2 GetTargetPan() const { return mTargetPan; }
    int32_t GetMode() const { return mMode; }
    bool IsEnabled() const { return mEnabled > 0; }
    void SetEnabled(int32_t enabled) { mEnabled = enabled; }

    TMat4 GetScreenToZoomedMatrix() const;
    TMat4 GetZoomedToScreenMatrix() const;
    void ScreenToZoomed(TPoint& point) const;
    void ZoomedToScreen(TPoint& point) const;
    void ScreenRectToZoomed(TRect& rect) const;
    void ZoomedRectToScreen(TRect& rect) const;

private:
    TVec2 HalfView() const;
    TVec2 HalfScreen() const;

    int32_t mEnabled = 1;
    int32_t mMode = kIdle;
    float mZoom = 1.0f;
    float mGestureStartZoom = 1.0f;
    float mTargetZoom = 1.0f;
    float mMinZoom = 1.0f;
    float mMaxZoom = 2.0f;
    TVec2 mPan;
    TVec2 mTargetPan;
    TPoint mLastPoint;
    TRect mView{0, 0, 1024, 768};
    int32_t mScreenWidth;
    int32_t mScreenHeight;
    float mPinchSensitivity = 0.5f;
    float mPanThreshold = 15.0f;
    float mAnimationDuration = 1.0f;
    float mAnimationElapsed = 0.0f;
};

} // namespace LF50
