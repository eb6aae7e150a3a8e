// The window's geometry: size and position, global, screen and visible rectangles, coordinate
// conversions and zoom mode.
#include "core/gui/twindow.h"

#include <algorithm>
#include <cstdint>

#include "core/foundation/tfloatmath.h"
#include "core/gui/tscreen.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowspider.h"
#include "core/gui/tzoomcontroller.h"

namespace LF50 {

namespace {

// An edge from an origin and an extent; a rectangle that came in from a zoom conversion may lie
// beyond the coordinate limit, so the sum is taken wide and held in the int range.
int32_t WindowEdge(int32_t origin, int32_t extent)
{
    const int64_t edge = static_cast<int64_t>(origin) + extent;
    return static_cast<int32_t>(std::clamp<int64_t>(edge, INT32_MIN, INT32_MAX));
}

// Two edges held within 2^29 of zero differ by at most 2^30, so the width and height of a global
// rectangle still fit an int.
int32_t GlobalEdge(int64_t edge)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(edge, -TWindow::kGlobalCoordinateLimit, TWindow::kGlobalCoordinateLimit));
}

} // namespace

int32_t TWindow::ToCoordinate(float pixels)
{
    // The limit is 2^24, up to which a float holds every whole number exactly, so the clamp itself
    // rounds nothing: 1e9 becomes 16777216.
    constexpr float kLimit = static_cast<float>(kCoordinateLimit);
    return SaturateToInt(std::clamp(pixels, -kLimit, kLimit));
}

int32_t TWindow::ClampCoordinate(int64_t pixels)
{
    return static_cast<int32_t>(std::clamp<int64_t>(pixels, -kCoordinateLimit, kCoordinateLimit));
}

void TWindow::SetSize(int32_t width, int32_t height)
{
    // The top-left corner stays put and only the far edges move: left 100 with width 50 gives
    // right 150. The extent is clamped, not the edge, so right may reach 2^25 when left is already
    // at the limit.
    mRect.right = WindowEdge(mRect.left, ClampCoordinate(width));
    mRect.bottom = WindowEdge(mRect.top, ClampCoordinate(height));
    TWindowManager::RequestRedraw();
    UpdateOpaqueState();
}

void TWindow::SetPosition(int32_t x, int32_t y)
{
    // The size must be read before mRect is overwritten. The subtraction is done in 64 bits
    // because a zoom conversion can leave edges far apart. A rectangle (10, 10, 110, 60) moved to
    // (200, 0) becomes (200, 0, 300, 50).
    const int32_t width = ClampCoordinate(static_cast<int64_t>(mRect.right) - mRect.left);
    const int32_t height = ClampCoordinate(static_cast<int64_t>(mRect.bottom) - mRect.top);
    const int32_t left = ClampCoordinate(x);
    const int32_t top = ClampCoordinate(y);
    mRect = {left, top, left + width, top + height};
    TWindowManager::RequestRedraw();
    // A move can make a window cover its modal or stop covering it, as a resize can.
    UpdateOpaqueState();
}

TRect TWindow::GetGlobalRect() const
{
    int64_t left = mRect.left;
    int64_t top = mRect.top;
    int64_t right = mRect.right;
    int64_t bottom = mRect.bottom;
    // Only the left and top of each ancestor are added: left 10 in a parent at 100 in a
    // grandparent at 5 gives 115. The sums stay wide until the end, so large offsets that cancel
    // out are not cut on the way. No zoom is applied here; a zoomed window's result is still in
    // zoomed coordinates.
    for (const TWindow* w = mParent; w != nullptr; w = w->mParent) {
        left += w->mRect.left;
        right += w->mRect.left;
        top += w->mRect.top;
        bottom += w->mRect.top;
    }
    return {GlobalEdge(left), GlobalEdge(top), GlobalEdge(right), GlobalEdge(bottom)};
}

TRect TWindow::GetScreenRect()
{
    TRect rect = GetGlobalRect();
    if (mZoomMode == kZoomOn)
        GetZoomController()->ZoomedRectToScreen(rect);
    return rect;
}

TRect TWindow::GetVisibleRect()
{
    TRect rect = GetGlobalRect();
    // This ends the recursion: modal and parentless windows below ask the screen for its visible
    // rectangle, and a parentless screen would otherwise ask itself again.
    if (IsKindOf(TScreen::GetClassId()))
        return rect;
    // A modal window is clipped by the screen and not by its parent, so it can show outside the
    // parent's rectangle.
    if ((mFlags & kFlagModal) != 0 || mParent == nullptr) {
        const TWindowManager* manager = TWindowManager::Instance();
        if (manager != nullptr && manager->GetScreen() != nullptr)
            rect = rect.Intersect(manager->GetScreen()->GetVisibleRect());
    } else {
        rect = rect.Intersect(mParent->GetVisibleRect());
    }
    rect.left = std::max(rect.left, 0);
    rect.top = std::max(rect.top, 0);
    return rect;
}

void TWindow::LocalToParent(TPoint& point)
{
    // mRect is in the window's own zoom space, so the offset is added before any conversion.
    // ParentToLocal undoes this in the opposite order, converting first and subtracting last.
    point.x += mRect.left;
    point.y += mRect.top;
    const bool zoomed = mZoomMode == kZoomOn;
    if (mParent == nullptr) {
        if (zoomed)
            GetZoomController()->ZoomedToScreen(point);
        return;
    }
    // A conversion is needed only where the two zoom modes differ; a zoomed window in a zoomed
    // parent already shares its space.
    const bool parentZoomed = mParent->mZoomMode == kZoomOn;
    if (zoomed && !parentZoomed)
        GetZoomController()->ZoomedToScreen(point);
    else if (parentZoomed && !zoomed)
        mParent->GetZoomController()->ScreenToZoomed(point);
}

void TWindow::ParentToLocal(TPoint& point)
{
    const bool zoomed = mZoomMode == kZoomOn;
    const bool parentZoomed = mParent != nullptr && mParent->mZoomMode == kZoomOn;
    if (zoomed && !parentZoomed)
        GetZoomController()->ScreenToZoomed(point);
    else if (parentZoomed && !zoomed)
        mParent->GetZoomController()->ZoomedToScreen(point);
    point.x -= mRect.left;
    point.y -= mRect.top;
}

void TWindow::ScreenToLocal(TPoint& point)
{
    // The global rectangle of a zoomed window is in zoomed coordinates, so the point has to be
    // brought there before the subtraction.
    if (mZoomMode == kZoomOn)
        GetZoomController()->ScreenToZoomed(point);
    const TRect global = GetGlobalRect();
    point.x -= global.left;
    point.y -= global.top;
}

void TWindow::LocalToScreen(TPoint& point)
{
    const TRect global = GetGlobalRect();
    point.x += global.left;
    point.y += global.top;
    if (mZoomMode == kZoomOn)
        GetZoomController()->ZoomedToScreen(point);
}

bool TWindow::SetZoomable(bool zoomable, bool convertRect)
{
    // A fixed mode refuses every change. An unset mode refuses none: even a request for off is
    // carried out and answers true.
    if ((mZoomMode == kZoomOn && zoomable) || (mZoomMode == kZoomOff && !zoomable) || mZoomMode == kZoomFixed)
        return false;
    if (convertRect) {
        // mZoomMode still holds the old mode here and decides the direction, so the rectangle must
        // be converted before the mode is stored. Going from unset to off converts nothing.
        if (zoomable && mZoomMode != kZoomOn)
            GetZoomController()->ScreenRectToZoomed(mRect);
        else if (!zoomable && mZoomMode == kZoomOn)
            GetZoomController()->ZoomedRectToScreen(mRect);
        TWindowManager::RequestRedraw();
        UpdateOpaqueState();
    }
    mZoomMode = zoomable ? kZoomOn : kZoomOff;
    // A call turned away at the top never gets here, so it leaves the children alone even with
    // mZoomableChilds on.
    if (mZoomableChilds) {
        TSetZoomableSpider spider(zoomable, false);
        WalkChildren(spider);
    }
    return true;
}

} // namespace LF50
