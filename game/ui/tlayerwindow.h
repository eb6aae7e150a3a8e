// TLayerWindow ("LayerWindow"): a plain window that groups others. It draws nothing, keeps no
// record, and lets presses and moves fall through to the windows below.
#pragma once

#include "core/gui/twindow.h"

class TLayerWindow : public LF50::TWindow {
public:
    // The creator of "LayerWindow"; its address is the class id.
    static LF50::TWindow* Create();
    const char* GetClassName() const override { return "TLayerWindow"; }
    LF50_WINDOW_CLASS_PROTOCOL

    void Draw() override { }
    bool OnMouseDown(const LF50::TPoint& /*point*/) override { return false; }
    bool OnMouseMove(const LF50::TPoint& /*point*/) override { return false; }
};
