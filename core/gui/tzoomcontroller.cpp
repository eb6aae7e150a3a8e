// The zoom controller's limits and transforms.
#include "core/gui/tzoomcontroller.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "core/foundation/tdesignsize.h"
#include "core/foundation/ttasklist.h"
#include "core/gui/twindowmanager.h"
#include "core/script/tmessage.h"

namespace LF50 {

namespace {

// Keeps a zoom factor and a pan offset within limits and moves them smoothly toward target values.
// Pointer and gesture input changes the mode and the targets, while a repeating task calls Step,
// which moves the current values closer to them. The transforms read only the current values, so
// what they map follows the easing and not the input directly. Pan limits depend on the zoom, so a
// change of zoom has to be followed by a new clamp of the pan. Mode changes through SetMode tell
// the rest of the program when panning and zooming begin and end.
constexpr int32_t kStepPeriodMs = 10;
// Share of the remaining distance covered per second of step time: a 10 ms step covers 0.01 * 4 =
// 4 % of it for zoom and 15 % for pan.
constexpr float kZoomRate = 4.0f;
constexpr float kPanRate = 15.0f;

void Dispatch(int32_t type)
{
    if (TWindowManager* manager = TWindowManager::Instance())
        manager->DispatchMessage(new TMessage(type, "", nullptr));
}

} // namespace

TZoomController* TZoomController::GetDefault()
{
    static const std::unique_ptr<TZoomController> controller =
        std::make_unique<TZoomController>(kDesignWidth, kDesignHeight);
    // Tried on each call, because the window manager or its task list may not exist at the first
    // one. A task that was removed is replaced here too.
    if (controller->mTask == nullptr)
        controller->AddAnimTask();
    return controller.get();
}

TZoomController::~TZoomController()
{
    // At program exit the task list may be gone already: only the task's link is cut.
    if (mTask != nullptr)
        mTask->Detach();
}

void TZoomController::AddAnimTask()
{
    TWindowManager* manager = TWindowManager::Instance();
    if (manager == nullptr || manager->GetLinks().mTaskList == nullptr)
        return;
    // The list is remembered so that the task is later taken out of the same list it joined.
    mTaskList = manager->GetLinks().mTaskList;
    mTask = new TZoomAnimTask(this);
    mTaskList->Add(mTask);
}

void TZoomController::RemoveAnimTask()
{
    if (mTask == nullptr)
        return;
    // The task must leave the list before it is deleted, or the list would keep a pointer to freed
    // memory. The task's destructor clears mTask and mTaskList, so neither is reset here.
    if (mTaskList != nullptr)
        mTaskList->Remove(mTask);
    delete mTask;
}

TZoomController::TZoomAnimTask::TZoomAnimTask(TZoomController* controller)
    : mController(controller), mPreviousTime(GetNow())
{
    SetPeriod(kStepPeriodMs);
}

TZoomController::TZoomAnimTask::~TZoomAnimTask()
{
    // Clears the controller's link only if it still points to this task, so that a newer task
    // would stay linked.
    if (mController != nullptr && mController->mTask == this) {
        mController->mTask = nullptr;
        mController->mTaskList = nullptr;
    }
}

bool TZoomController::TZoomAnimTask::Animate()
{
    const int32_t now = GetNow();
    if (mController != nullptr) {
        // Unsigned subtraction stays right when the millisecond clock wraps: from 2147483647 to
        // -2147483648 gives 1.
        const uint32_t elapsed = static_cast<uint32_t>(now) - static_cast<uint32_t>(mPreviousTime);
        // One step covers at most a second, so after a stall of 3 s a timed animation advances by
        // 1 s.
        mController->Step(std::min(static_cast<float>(elapsed) / 1000.0f, 1.0f));
    }
    mPreviousTime = now;
    return true;
}

TZoomController::TZoomController(int32_t screenWidth, int32_t screenHeight)
    : mScreenWidth(screenWidth), mScreenHeight(screenHeight)
{
    // The factor is 1/1024, the inverse of the view's width, so at the lowest zoom the view is as
    // wide as the screen: a width of 2048 gives limits of 2 and 4. The minimum comes first because
    // the maximum is derived from it.
    SetMinZoom(static_cast<float>(screenWidth) * 0.0009765625f);
    SetMaxZoom(2.0f * mMinZoom);
    Reset();
}

// The pan may go half the excess of the zoomed view over the screen to either side. For the 1024 x
// 768 view on a screen of that size, zoom 2 allows 512 across and 384 down, and zoom 1 allows
// none.
TVec2 TZoomController::ClampPan(const TVec2& pan) const
{
    const float halfX = (static_cast<float>(mView.GetWidth()) * mZoom - static_cast<float>(mScreenWidth)) * 0.5f;
    const float halfY = (static_cast<float>(mView.GetHeight()) * mZoom - static_cast<float>(mScreenHeight)) * 0.5f;
    return {std::max(std::min(pan.x, halfX), -halfX), std::max(std::min(pan.y, halfY), -halfY)};
}

void TZoomController::SetTargetZoom(float zoom)
{
    // std::clamp needs ordered bounds. While the minimum is above the maximum, as when SetMinZoom
    // runs before SetMaxZoom on a wide screen, the minimum wins.
    mTargetZoom = std::clamp(zoom, mMinZoom, std::max(mMinZoom, mMaxZoom));
}

// Jumps without easing and stops any pending pan. The target zoom is not touched, so Step would
// ease back to it unless the caller sets it too, as SetMinZoom, SetMaxZoom and Reset do.
void TZoomController::SetZoom(float zoom)
{
    mZoom = std::clamp(zoom, mMinZoom, std::max(mMinZoom, mMaxZoom));
    mPan = ClampPan(mPan);
    mTargetPan = ClampPan(mPan);
}

void TZoomController::SetMinZoom(float zoom)
{
    mMinZoom = zoom;
    if (zoom > mZoom) {
        SetZoom(zoom);
        SetTargetZoom(zoom);
    }
}

void TZoomController::SetMaxZoom(float zoom)
{
    mMaxZoom = zoom;
    if (zoom < mZoom) {
        SetZoom(zoom);
        SetTargetZoom(zoom);
    }
}

void TZoomController::Reset()
{
    // Goes first, so that a running pan or zoom gets its end message before the values jump.
    SetMode(kIdle);
    SetZoom(mMinZoom);
    SetTargetZoom(mMinZoom);
    mPan = ClampPan({0.0f, 0.0f});
    mTargetPan = ClampPan({0.0f, 0.0f});
}

int32_t TZoomController::SetMode(int32_t mode)
{
    const int32_t previous = mMode;
    switch (mode) {
    case kPanning:
        Dispatch(kPanStarted);
        break;
    case kZooming:
        if (previous == kPanning)
            Dispatch(kPanEnded);
        Dispatch(kZoomStarted);
        break;
    case kIdle:
        if (previous == kZooming)
            Dispatch(kZoomEnded);
        else if (previous == kPanning)
            Dispatch(kPanEnded);
        break;
    default:
        break;
    }
    // Stored after the dispatches: code that runs during them still reads the previous mode.
    mMode = mode;
    return previous;
}

void TZoomController::Step(float seconds)
{
    float kz = seconds * kZoomRate;
    float kp = seconds * kPanRate;
    if (mMode == kTimed) {
        mAnimationElapsed += seconds;
        // The share grows with the elapsed time and reaches 1 or more in the last step, which
        // therefore lands on the targets even though the mode is already idle by then.
        kz = kp = mAnimationElapsed / mAnimationDuration;
        if (mAnimationElapsed >= mAnimationDuration) {
            mAnimationElapsed = 0.0f;
            SetMode(kIdle);
        }
    }
    if (mZoom != mTargetZoom) {
        const float t = std::clamp(kz, 0.0f, 1.0f);
        // With t = 0.04, a zoom of 1 and a target of 2 give 1.04, and the next step gives 1.0784.
        mZoom = std::clamp((1.0f - t) * mZoom + t * mTargetZoom, mMinZoom, std::max(mMinZoom, mMaxZoom));
        // The allowed pan range follows the zoom.
        mTargetPan = ClampPan(mTargetPan);
    }
    if (mPan.x != mTargetPan.x || mPan.y != mTargetPan.y) {
        const float t = std::clamp(kp, 0.0f, 1.0f);
        // ClampPan uses the zoom set just above, so when zooming out the pan is inside the smaller
        // range within the same step.
        mPan = ClampPan({mPan.x * (1.0f - t) + mTargetPan.x * t, mPan.y * (1.0f - t) + mTargetPan.y * t});
    }
}

bool TZoomController::PointerDown(const TPoint& point)
{
    if (!IsEnabled())
        return false;
    mMode = kPressed;
    mLastPoint = point;
    return true;
}

bool TZoomController::PointerMove(const TPoint& point)
{
    if (!IsEnabled())
        return false;
    // Small movements still count as a click: with the threshold of 15, a move of 15 on either
    // axis changes nothing and one of 16 starts the pan.
    if (mMode == kPressed &&
        (static_cast<float>(std::abs(point.x - mLastPoint.x)) > mPanThreshold ||
         static_cast<float>(std::abs(point.y - mLastPoint.y)) > mPanThreshold)) {
        SetMode(kPanning);
        // Restarts the distance here, so the content does not jump by the threshold when the pan
        // begins.
        mLastPoint = point;
    }
    if (mMode != kPanning)
        return false;
    // Dragging right moves the content right.
    SetTargetPan({mTargetPan.x - static_cast<float>(point.x - mLastPoint.x),
                  mTargetPan.y - static_cast<float>(point.y - mLastPoint.y)});
    mLastPoint = point;
    return true;
}

// Works on a disabled controller too, so a drag that was under way can still end. A press that
// never became a pan answers false.
bool TZoomController::PointerUp()
{
    switch (mMode) {
    case kIdle:
        return false;
    case kPanning:
    case kZooming:
        SetMode(kIdle);
        return true;
    default:
        SetMode(kIdle);
        return false;
    }
}

bool TZoomController::Cancel()
{
    if (!IsEnabled())
        return false;
    // The targets stay, so easing toward them goes on.
    SetMode(kIdle);
    return true;
}

bool TZoomController::HandleGesture(const std::shared_ptr<void>& payload)
{
    if (!IsEnabled() || payload == nullptr)
        return false;
    // The payload carries no type of its own, so the caller must pass a TGesture.
    const auto& gesture = *static_cast<const TGesture*>(payload.get());
    if (gesture.mKind == TGesture::kPinch) {
        if (gesture.mPhase == TGesture::kBegin) {
            SetMode(kZooming);
            mGestureStartZoom = mZoom;
        } else if (gesture.mPhase == TGesture::kChange) {
            // The scale applies to the zoom at the gesture's start, not to the last change. From
            // zoom 1, a scale of 1.5 with sensitivity 0.5 gives 1.25.
            SetTargetZoom(mGestureStartZoom * ((gesture.mA - 1.0f) * mPinchSensitivity + 1.0f));
        } else if (gesture.mPhase == TGesture::kEnd) {
            SetMode(kIdle);
        }
        return true;
    }
    if (gesture.mKind == TGesture::kPan) {
        if (gesture.mPhase == TGesture::kBegin)
            SetMode(kPanning);
        else if (gesture.mPhase == TGesture::kChange)
            SetTargetPan({mTargetPan.x + gesture.mA, mTargetPan.y + gesture.mB});
        else if (gesture.mPhase == TGesture::kEnd)
            SetMode(kIdle);
        return true;
    }
    return false;
}

TVec2 TZoomController::HalfView() const
{
    return {static_cast<float>(mView.GetWidth()) * 0.5f, static_cast<float>(mView.GetHeight()) * 0.5f};
}

TVec2 TZoomController::HalfScreen() const
{
    return {static_cast<float>(mScreenWidth) * 0.5f, static_cast<float>(mScreenHeight) * 0.5f};
}

// Row-vector convention: a point is multiplied from the left, translation in elements 12..14.
TMat4 TZoomController::GetScreenToZoomedMatrix() const
{
    const TVec2 v = HalfView();
    const TVec2 s = HalfScreen();
    TMat4 m;
    m.SetIdentity();
    m.Translate(static_cast<float>(mView.left) + mPan.x - s.x, static_cast<float>(mView.top) + mPan.y - s.y, 0.0f);
    m.Scale(1.0f / mZoom, 1.0f / mZoom, 1.0f);
    m.Translate(v.x, v.y, 0.0f);
    return m;
}

// Undoes the steps of GetScreenToZoomedMatrix in reverse order; a change to one needs the matching
// change in the other.
TMat4 TZoomController::GetZoomedToScreenMatrix() const
{
    const TVec2 v = HalfView();
    const TVec2 s = HalfScreen();
    TMat4 m;
    m.SetIdentity();
    m.Translate(-v.x, -v.y, 0.0f);
    m.Scale(mZoom, mZoom, 1.0f);
    m.Translate(s.x - mPan.x - static_cast<float>(mView.left), s.y - mPan.y - static_cast<float>(mView.top), 0.0f);
    return m;
}

// The same mapping as the matrix, for one point. On a 1024 x 768 screen at zoom 2 without pan, (0,
// 0) becomes (256, 192) and the centre stays in place.
void TZoomController::ScreenToZoomed(TPoint& point) const
{
    const TVec2 v = HalfView();
    const TVec2 s = HalfScreen();
    const float x = (static_cast<float>(point.x) - s.x + static_cast<float>(mView.left) + mPan.x) / mZoom + v.x;
    const float y = (static_cast<float>(point.y) - s.y + static_cast<float>(mView.top) + mPan.y) / mZoom + v.y;
    // The casts cut the fraction, so a round trip can lose a pixel: in that setting x = 1 gives
    // 256.5, stored as 256, which maps back to 0.
    point = {static_cast<int32_t>(x), static_cast<int32_t>(y)};
}

void TZoomController::ZoomedToScreen(TPoint& point) const
{
    const TVec2 v = HalfView();
    const TVec2 s = HalfScreen();
    const float x = (static_cast<float>(point.x) - v.x) * mZoom + s.x - mPan.x - static_cast<float>(mView.left);
    const float y = (static_cast<float>(point.y) - v.y) * mZoom + s.y - mPan.y - static_cast<float>(mView.top);
    point = {static_cast<int32_t>(x), static_cast<int32_t>(y)};
}

// Two corners are enough because the mapping only scales and shifts, without rotation.
void TZoomController::ScreenRectToZoomed(TRect& rect) const
{
    TPoint a(rect.left, rect.top), b(rect.right, rect.bottom);
    ScreenToZoomed(a);
    ScreenToZoomed(b);
    rect = TRect::FromPoints(a, b);
}

void TZoomController::ZoomedRectToScreen(TRect& rect) const
{
    TPoint a(rect.left, rect.top), b(rect.right, rect.bottom);
    ZoomedToScreen(a);
    ZoomedToScreen(b);
    rect = TRect::FromPoints(a, b);
}

} // namespace LF50
