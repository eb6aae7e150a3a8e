// TZoomController: the camera of zoomable windows: a zoom factor and a pan offset that map the
// 1024 x 768 layout onto the screen, with limits. One process-wide default controller is made on
// first use; windows in zoom mode 3 draw and hit-test through its transforms.
#pragma once

#include <memory>

#include "core/foundation/tinputevent.h"
#include "core/foundation/tmatrix.h"
#include "core/foundation/trect.h"
#include "core/foundation/ttask.h"
#include "core/foundation/tvector.h"

namespace LF50 {

class TTaskList;

class TZoomController {
public:
    enum TMode : int32_t { kIdle = 0, kPressed = 1, kPanning = 2, kZooming = 3, kTimed = 4 };
    // Messages dispatched at once when panning and zooming begin and end.
    enum TMessageType : int32_t { kPanStarted = 16, kPanEnded = 17, kZoomStarted = 18, kZoomEnded = 19 };

    // Moves its controller every 10 ms. The task and the controller unlink each other when
    // either goes first, so neither outlives the other's pointer.
    class TZoomAnimTask : public TAnimTask {
    public:
        explicit TZoomAnimTask(TZoomController* controller);
        ~TZoomAnimTask() override;
        bool Animate() override;
        void Detach() { mController = nullptr; }

    private:
        TZoomController* mController;
        int32_t mPreviousTime;
    };

    // The default controller, made on the first call; its task joins the window manager's
    // task list once there is one.
    static TZoomController* GetDefault();
    // A controller with the defaults for a screen of the given size.
    TZoomController(int32_t screenWidth, int32_t screenHeight);
    ~TZoomController();
    TZoomController(const TZoomController&) = delete;
    TZoomController& operator=(const TZoomController&) = delete;

    TVec2 ClampPan(const TVec2& pan) const;
    void SetTargetPan(const TVec2& pan) { mTargetPan = ClampPan(pan); }
    void SetPan(const TVec2& pan) { mPan = ClampPan(pan); }
    void SetTargetZoom(float zoom);
    void SetZoom(float zoom);
    void SetMinZoom(float zoom);
    void SetMaxZoom(float zoom);
    void Reset();
    // Mode changes dispatch the pan and zoom messages; answers the previous mode.
    int32_t SetMode(int32_t mode);
    // Eases zoom and pan toward their targets (or runs the timed animation) by seconds.
    void Step(float seconds);

    bool PointerDown(const TPoint& point);
    bool PointerMove(const TPoint& point);
    // True when the release ended a pan or zoom and is not a click.
    bool PointerUp();
    bool Cancel();
    bool HandleGesture(const std::shared_ptr<void>& gesture);
    // Takes the task out of the task list it joined and deletes it.
    void RemoveAnimTask();
    TZoomAnimTask* GetAnimTask() const { return mTask; }

    float GetZoom() const { return mZoom; }
    float GetTargetZoom() const { return mTargetZoom; }
    float GetMinZoom() const { return mMinZoom; }
    float GetMaxZoom() const { return mMaxZoom; }
    TVec2 GetPan() const { return mPan; }
    TVec2 GetTargetPan() const { return mTargetPan; }
    int32_t GetMode() const { return mMode; }
    bool IsEnabled() const { return mEnabled > 0; }
    void SetEnabled(int32_t enabled) { mEnabled = enabled; }
    void SetAnimationDuration(float seconds) { mAnimationDuration = seconds; }

    TMat4 GetScreenToZoomedMatrix() const;
    TMat4 GetZoomedToScreenMatrix() const;
    void ScreenToZoomed(TPoint& point) const;
    void ZoomedToScreen(TPoint& point) const;
    void ScreenRectToZoomed(TRect& rect) const;
    void ZoomedRectToScreen(TRect& rect) const;

private:
    void AddAnimTask();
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
    TZoomAnimTask* mTask = nullptr;
    TTaskList* mTaskList = nullptr;
};

} // namespace LF50
