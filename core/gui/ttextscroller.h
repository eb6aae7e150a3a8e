// TTextScroller: a text window whose long text the player drags vertically (window type
// "TextScroller"), gliding like the scroller.
#pragma once

#include "core/gui/tscrollmotion.h"
#include "core/gui/ttext.h"

namespace LF50 {

class TTextScroller : public TText {
public:
    TTextScroller();

    static TWindow* Create();
    const char* GetClassName() const override { return "TTextScroller"; }
    LF50_WINDOW_CLASS_PROTOCOL
    void Init(TWindowStyle& style) override;
    bool Animate() override;
    bool OnMouseDown(const TPoint& point) override;
    bool OnMouseUp(const TPoint& point) override;
    bool OnMouseMove(const TPoint& point) override;
    bool OnMouseLeave() override;
    void OnCaptureLost() override { OnMouseLeave(); }
    // Also goes back to the top.
    void SetText(const TString& text) override;

    void Step(float seconds);
    // Steps every 10 ms from now on; Init starts it, code that makes the window without a
    // description calls it once the window is attached.
    void StartStepTimer();
    const TScrollMotion& GetMotion() const { return mMotion; }

private:
    // Pixels of text that scroll away before the last line shows.
    float Range() const;

    TScrollMotion mMotion;
};

} // namespace LF50
