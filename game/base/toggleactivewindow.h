// TToggleActiveWindow: a window that a developer key switches on and off (the spline editor). The
// key handler finds the window by name and reaches it through this interface, so that it needs
// nothing of the tools' floor.
#pragma once

class TToggleActiveWindow {
public:
    virtual ~TToggleActiveWindow() = default;
    virtual void ToggleActive() = 0;
};
