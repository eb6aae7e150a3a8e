// The scroller: moving the children into the content window, measuring them, and dragging and
// gliding the content.
#include "core/gui/tscroller.h"

#include <algorithm>

#include "core/gui/twindowanim.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowstyle.h"

namespace LF50 {

namespace {

// Scrolls by moving one inner window that holds all the children. PostChildrenInit measures the
// children, moves them into that window and starts the animation. From then on mouse events change
// the target in mMotion, Animate turns clock time into steps, and SetScrollPosition turns the
// resulting fraction into a pixel offset. During set-up Layout has to run before the move, because
// it measures the scroller's own children.
void MarkScrollerRedraw()
{
    if (TWindowManager* manager = TWindowManager::Instance())
        manager->MarkRedraw();
}

} // namespace

TScroller::TScroller() : mContent(new TWindow())
{
    SetClipping(true);
    mContent->SetClipping(true);
}

TScroller::~TScroller()
{
    if (mContent->GetParent() != this)
        delete mContent;
}

TWindow* TScroller::Create()
{
    return new TScroller();
}

LF50_DEFINE_WINDOW_CLASS(TScroller, TWindow)

void TScroller::PostChildrenInit(TWindowStyle& style)
{
    TWindow::PostChildrenInit(style);
    // The axis must be known before Layout, which compares sizes along it.
    mHorizontal = style.GetBool("horizontal", false);
    Layout();
    // The children are collected first, so that removing them does not disturb a walk in progress.
    GetChildWindowsSpider children;
    WalkChildren(children);
    // Moved from the back so that the content keeps the children's order.
    for (auto it = children.mChildren.rbegin(); it != children.mChildren.rend(); ++it) {
        if (*it == mContent)
            continue;
        // The base method is called directly, since the child still belongs to the scroller itself
        // and not to the content.
        TWindow::RemoveChild(*it);
        mContent->AddChild(*it, true);
    }
    // Once the content is attached, AddChild sends further children to it.
    TWindow::AddChild(mContent, true);
    StartAnimation(TScrollMotion::kStepMs);
    // Without this the first step would measure its time from 0 and could jump ahead.
    if (TWindowAnim* animation = GetAnimation())
        mMotion.SetLastStepTime(static_cast<uint32_t>(animation->GetNow()));
}

void TScroller::Layout()
{
    GetLargest largest(GetWidth(), GetHeight());
    WalkChildren(largest);
    mContentWidth = largest.mRight;
    mContentHeight = largest.mBottom;
    // Content exactly as large as the window does not scroll.
    mMotion.SetScrollable(mHorizontal ? GetWidth() < mContentWidth : GetHeight() < mContentHeight);
    mContent->SetSize(mContentWidth, mContentHeight);
    mMotion.Reset();
    SetScrollPosition(0.0f, 0.0f);
}

bool TScroller::AddChild(TWindow* child, bool attach)
{
    child->SetClipping(true);
    if (child != mContent && mContent->GetParent() == this)
        return mContent->AddChild(child, attach);
    return TWindow::AddChild(child, attach);
}

bool TScroller::RemoveChild(TWindow* child)
{
    // Direct children, such as the content itself, leave through the base class; other windows are
    // looked for in the content.
    if (HasChild(child))
        return TWindow::RemoveChild(child);
    return mContent->RemoveChild(child);
}

int32_t TScroller::Range() const
{
    const int32_t range = mHorizontal ? mContentWidth - GetWidth() : mContentHeight - GetHeight();
    return std::max(range, 0);
}

void TScroller::SetScrollPosition(float vertical, float horizontal)
{
    // The offset is negative because the content slides left or up. With a window of 100 and
    // content of 300 the range is 200: position 0.25 gives -50, and an overshoot of -0.25 gives
    // 50, a gap before the content.
    const auto offset = -static_cast<int32_t>(static_cast<float>(Range()) * (mHorizontal ? horizontal : vertical));
    if (mHorizontal)
        mContent->SetPosition(offset, 0);
    else
        mContent->SetPosition(0, offset);
    MarkScrollerRedraw();
}

bool TScroller::Animate()
{
    TWindowAnim* animation = GetAnimation();
    if (animation == nullptr)
        return false;
    // The animation goes on even when nothing moves, so a later drag needs no restart.
    Step(mMotion.Elapsed(static_cast<uint32_t>(animation->GetNow())));
    return true;
}

void TScroller::Step(float seconds)
{
    if (!mMotion.Step(seconds))
        return;
    if (mHorizontal)
        SetScrollPosition(0.0f, mMotion.GetPosition());
    else
        SetScrollPosition(mMotion.GetPosition(), 0.0f);
}

bool TScroller::OnMouseDown(const TPoint& point)
{
    mMotion.Press(point);
    if (mMotion.IsScrollable())
        SetMouseTracking(true);
    // A scroller whose content fits leaves the press unhandled.
    return mMotion.IsScrollable();
}

bool TScroller::OnMouseMove(const TPoint& point)
{
    mMotion.Move(point, mHorizontal, static_cast<float>(Range()));
    return mMotion.IsScrollable();
}

bool TScroller::OnMouseUp(const TPoint& point)
{
    mMotion.Release(point);
    SetMouseTracking(false);
    return mMotion.IsScrollable();
}

bool TScroller::OnMouseLeave()
{
    // Leaving ends the drag but keeps the target, so the content still glides to it.
    mMotion.Leave();
    SetMouseTracking(false);
    return true;
}

} // namespace LF50
