// TScreen: the root modal window "_screen_", the bottom of the modal stack. It counts as opaque
// and draws the window manager's background when there is one.
#pragma once

#include "core/gui/tmodalwindow.h"

namespace LF50 {

class TScreen : public TModalWindow {
public:
    TScreen();

    static ClassId GetClassId();
    const char* GetClassName() const override { return "TScreen"; }
    bool IsKindOf(ClassId id) const override;
    void Draw() override;
};

} // namespace LF50
