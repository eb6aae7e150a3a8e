// TZoomControllerWindow: feeds the default zoom controller the player's mouse and gestures.
// Its press answers false, so the windows below it still receive the click.
#pragma once

#include "core/gui/twindow.h"

namespace LF50 {

class TZoomControllerWindow : public TWindow {
public:
    TZoomControllerWindow();
    ~TZoomControllerWindow() override;

    static TWindow* Create();
    const char* GetClassName() const override { return "TZoomControllerWindow"; }
    LF50_WINDOW_CLASS_PROTOCOL
    TZoomController* GetZoomController() override;
    bool IsZoomControllerWindow() const override { return true; }
    bool OnGesture(const std::shared_ptr<void>& payload) override;
    bool OnMouseDown(const TPoint& point) override;
    bool OnMouseUp(const TPoint& point) override;
    bool OnMouseMove(const TPoint& point) override;
    bool OnMouseLeave() override;
    void OnCaptureLost() override { OnMouseLeave(); }

private:
    // A point of this window in screen coordinates.
    TPoint ToScreen(const TPoint& point);
};

} // namespace LF50
