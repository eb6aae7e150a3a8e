// The window's geometry: size and position, global, screen and visible rectangles, coordinate
// conversions and zoom mode.
#include "core/gui/twindow.h"

#include <algorithm>

#include "core/gui/tscreen.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowspider.h"
#include "core/gui/tzoomcontroller.h"

namespace LF50 {

void TWindow::SetSize(int32_t width, int32_t height)
{
    mRect.right = mRect.left + width;
    mRect.bottom = mRect.top + height;
    TWindowManager::RequestRedraw();
    UpdateOpaqueState();
}

void TWindow::SetPosition(int32_t x, int32_t y)
{
    mRect = {x, y, x + GetWidth(), y + GetHeight()};
    TWindowManager::RequestRedraw();
    // A move can make a window cover its modal or stop covering it, as a resize can.
    UpdateOpaqueState();
}

TRect TWindow::GetGlobalRect() const
{
    TRect rect = mRect;
    for (const TWindow* w = mParent; w != nullptr; w = w->mParent) {
        rect.left += w->mRect.left;
        rect.right += w->mRect.left;
        rect.top += w->mRect.top;
        rect.bottom += w->mRect.top;
    }
    return rect;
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
    if (IsKindOf(TScreen::GetClassId()))
        return rect;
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
    point.x += mRect.left;
    point.y += mRect.top;
    const bool zoomed = mZoomMode == kZoomOn;
    if (mParent == nullptr) {
        if (zoomed)
            GetZoomController()->ZoomedToScreen(point);
        return;
    }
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
    if ((mZoomMode == kZoomOn && zoomable) || (mZoomMode == kZoomOff && !zoomable) || mZoomMode == kZoomFixed)
        return false;
    if (convertRect) {
        if (zoomable && mZoomMode != kZoomOn)
            GetZoomController()->ScreenRectToZoomed(mRect);
        else if (!zoomable && mZoomMode == kZoomOn)
            GetZoomController()->ZoomedRectToScreen(mRect);
        TWindowManager::RequestRedraw();
        UpdateOpaqueState();
    }
    mZoomMode = zoomable ? kZoomOn : kZoomOff;
    if (mZoomableChilds) {
        TSetZoomableSpider spider(zoomable, false);
        WalkChildren(spider);
    }
    return true;
}

} // namespace LF50
