// The zoom controller's input window.
#include "core/gui/tzoomcontrollerwindow.h"

#include "core/gui/tzoomcontroller.h"

namespace LF50 {

// Feeds mouse and gesture input to the shared default zoom controller. Making the window resets
// and enables that controller, and destroying it resets the controller again, so zoom and pan do
// not outlast the window. Mouse points are converted to screen coordinates before the controller
// sees them.
TZoomControllerWindow::TZoomControllerWindow()
{
    SetZoomable(true, false);
    TZoomController* controller = TZoomController::GetDefault();
    controller->Reset();
    controller->SetEnabled(1);
}

TZoomControllerWindow::~TZoomControllerWindow()
{
    TZoomController::GetDefault()->Reset();
}

TWindow* TZoomControllerWindow::Create()
{
    return new TZoomControllerWindow();
}

LF50_DEFINE_WINDOW_CLASS(TZoomControllerWindow, TWindow)

TZoomController* TZoomControllerWindow::GetZoomController()
{
    return TZoomController::GetDefault();
}

// Adds the window's origin, then applies the zoom if it is on, so that drag distances are measured
// in screen pixels at any zoom.
TPoint TZoomControllerWindow::ToScreen(const TPoint& point)
{
    const TRect global = GetGlobalRect();
    TPoint screen(point.x + global.left, point.y + global.top);
    if (GetZoomMode() == kZoomOn)
        GetZoomController()->ZoomedToScreen(screen);
    return screen;
}

bool TZoomControllerWindow::OnGesture(const std::shared_ptr<void>& payload)
{
    return GetZoomController()->HandleGesture(payload);
}

bool TZoomControllerWindow::OnMouseDown(const TPoint& point)
{
    GetZoomController()->PointerDown(ToScreen(point));
    return false;
}

bool TZoomControllerWindow::OnMouseMove(const TPoint& point)
{
    if (!GetZoomController()->PointerMove(ToScreen(point)))
        return false;
    SetMouseTracking(true);
    return true;
}

bool TZoomControllerWindow::OnMouseUp(const TPoint& /*point*/)
{
    SetMouseTracking(false);
    return GetZoomController()->PointerUp();
}

bool TZoomControllerWindow::OnMouseLeave()
{
    // A drag that leaves the window ends here, without waiting for the button's release.
    SetMouseTracking(false);
    GetZoomController()->Cancel();
    return false;
}

} // namespace LF50
