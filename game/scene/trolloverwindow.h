// TRolloverWindow ("RolloverWindow"): an invisible hot area of a scene. Its Lua texts run when
// the mouse enters it (once until it leaves), leaves it and clicks it, and every move over it
// drags the flashlight's spot with the mouse. Main thread only.
#pragma once

#include "core/foundation/tstring.h"
#include "core/gui/twindow.h"

class TRolloverWindow : public LF50::TWindow {
public:
    TRolloverWindow();
    ~TRolloverWindow() override;

    // The creator of the window type "RolloverWindow"; its address is the class id.
    static LF50::TWindow* Create();
    const char* GetClassName() const override { return "TRolloverWindow"; }
    LF50_WINDOW_CLASS_PROTOCOL

    // Reads "OnMouseEnter", "OnMouseLeave" and "OnMouseClick".
    void PostChildrenInit(LF50::TWindowStyle& style) override;
    // Consumed only when there is a click text, which then runs.
    bool OnMouseDown(const LF50::TPoint& point) override;
    bool OnMouseMove(const LF50::TPoint& point) override;
    bool OnMouseLeave() override;

    bool IsHovering() const { return mHovering; }

private:
    // Sets "thisItem" to the window's name, then runs the text in the window script.
    void RunText(const LF50::TString& text, bool setThisItem);

    bool mHovering = false;
    LF50::TString mEnterText;
    LF50::TString mLeaveText;
    LF50::TString mClickText;
};
