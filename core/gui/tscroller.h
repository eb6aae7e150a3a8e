// TScroller: a window whose children the player drags horizontally or vertically (window type
// "Scroller"). After set-up its children live in one content window, the scroller's only
// child, which the scroll position moves.
#pragma once

#include <vector>

#include "core/gui/tscrollmotion.h"
#include "core/gui/twindow.h"
#include "core/gui/twindowspider.h"

namespace LF50 {

// Lists the visited children.
class GetChildWindowsSpider : public TWindowSpider {
public:
    bool Visit(TWindow* child) override
    {
        mChildren.push_back(child);
        return true;
    }
    std::vector<TWindow*> mChildren;
};

class TScroller : public TWindow {
public:
    TScroller();
    ~TScroller() override;

    static TWindow* Create();
    const char* GetClassName() const override { return "TScroller"; }
    LF50_WINDOW_CLASS_PROTOCOL
    void PostChildrenInit(TWindowStyle& style) override;
    bool AddChild(TWindow* child, bool attach) override;
    bool RemoveChild(TWindow* child) override;
    // A vertical scroller uses the first value, a horizontal one the second.
    void SetScrollPosition(float vertical, float horizontal) override;
    bool Animate() override;
    bool OnMouseDown(const TPoint& point) override;
    bool OnMouseUp(const TPoint& point) override;
    bool OnMouseMove(const TPoint& point) override;
    bool OnMouseLeave() override;
    void OnCaptureLost() override { OnMouseLeave(); }

    // Measures the children and goes back to the start.
    void Layout();
    void Step(float seconds);

    bool IsHorizontal() const { return mHorizontal; }
    TWindow* GetContent() const { return mContent; }
    const TScrollMotion& GetMotion() const { return mMotion; }

private:
    // Content size minus window size along the axis; 0 when the content fits.
    int32_t Range() const;

    bool mHorizontal = false;
    TScrollMotion mMotion;
    int32_t mContentWidth = 0;
    int32_t mContentHeight = 0;
    // Owned here until attached; a child of the scroller afterwards.
    TWindow* mContent;
};

} // namespace LF50
