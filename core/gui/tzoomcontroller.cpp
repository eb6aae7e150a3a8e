// The zoom controller's limits and transforms.
#include "core/gui/tzoomcontroller.h"

#include <algorithm>
#include <memory>

#include "core/foundation/tdesignsize.h"

namespace LF50 {

TZoomController* TZoomController::GetDefault()
{
    static const std::unique_ptr<TZoomController> controller =
        std::make_unique<TZoomController>(kDesignWidth, kDesignHeight);
    return controller.get();
}

TZoomController::TZoomController(int32_t screenWidth, int32_t screenHeight)
    : mScreenWidth(screenWidth), mScreenHeight(screenHeight)
{
    SetMinZoom(static_cast<float>(screenWidth) * 0.0009765625f);
    SetMaxZoom(2.0f * mMinZoom);
    Reset();
}

TVec2 TZoomController::ClampPan(const TVec2& pan) const
{
    const float halfX = (static_cast<float>(mView.GetWidth()) * mZoom - static_cast<float>(mScreenWidth)) * 0.5f;
    const float halfY = (static_cast<float>(mView.GetHeight()) * mZoom - static_cast<float>(mScreenHeight)) * 0.5f;
    return {std::max(std::min(pan.x, halfX), -halfX), std::max(std::min(pan.y, halfY), -halfY)};
}

void TZoomController::SetTargetZoom(float zoom)
{
    mTargetZoom = std::clamp(zoom, mMinZoom, std::max(mMinZoom, mMaxZoom));
}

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
    SetMode(kIdle);
    SetZoom(mMinZoom);
    SetTargetZoom(mMinZoom);
    mPan = ClampPan({0.0f, 0.0f});
    mTargetPan = ClampPan({0.0f, 0.0f});
}

int32_t TZoomController::SetMode(int32_t mode)
{
    const int32_t previous = mMode;
    mMode = mode;
    return previous;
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

void TZoomController::ScreenToZoomed(TPoint& point) const
{
    const TVec2 v = HalfView();
    const TVec2 s = HalfScreen();
    const float x = (static_cast<float>(point.x) - s.x + static_cast<float>(mView.left) + mPan.x) / mZoom + v.x;
    const float y = (static_cast<float>(point.y) - s.y + static_cast<float>(mView.top) + mPan.y) / mZoom + v.y;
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
