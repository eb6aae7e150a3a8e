// The text scroller: the drag and glide over the text's scroll lines.
#include "core/gui/ttextscroller.h"

#include "core/gui/ttextgraphic.h"
#include "core/gui/twindowanim.h"
#include "core/gui/twindowmanager.h"

namespace LF50 {

TTextScroller::TTextScroller()
{
    SetClipping(true);
}

TWindow* TTextScroller::Create()
{
    return new TTextScroller();
}

LF50_DEFINE_WINDOW_CLASS(TTextScroller, TText)

void TTextScroller::Init(TWindowStyle& style)
{
    TText::Init(style);
    StartStepTimer();
}

void TTextScroller::StartStepTimer()
{
    // The timer starts first because this creates the animation when there is none yet. The clock
    // is then stamped, so the first Elapsed counts from now and not from an older stamp. Without a
    // modal window above, GetAnimation gives null and neither happens.
    StartAnimation(TScrollMotion::kStepMs);
    if (TWindowAnim* animation = GetAnimation())
        mMotion.SetLastStepTime(static_cast<uint32_t>(animation->GetNow()));
}

void TTextScroller::SetText(const TString& text)
{
    TText::SetText(text);
    TTextGraphic* graphic = GetTextGraphic();
    if (graphic == nullptr)
        return;
    mMotion.Reset();
    // Text drags only when it is taller than the window at scale 1: 250 pixels of text in a height
    // of 100 scrolls, text of exactly 100 does not.
    mMotion.SetScrollable(GetHeight() < graphic->GetBounds(1.0f).GetHeight());
    SetScrollPosition(0.0f, 0.0f);
}

float TTextScroller::Range() const
{
    const TTextGraphic* graphic = GetTextGraphic();
    if (graphic == nullptr)
        return 0.0f;
    // Lines times font size: 12 hidden lines at size 16 give a range of 192.
    return static_cast<float>(graphic->GetMaxScrollLine(GetScale()) * graphic->GetFontSize());
}

bool TTextScroller::Animate()
{
    TWindowAnim* animation = GetAnimation();
    if (animation == nullptr)
        return false;
    Step(mMotion.Elapsed(static_cast<uint32_t>(animation->GetNow())));
    return true;
}

void TTextScroller::Step(float seconds)
{
    if (mMotion.Step(seconds))
        SetScrollPosition(mMotion.GetPosition(), 0.0f);
}

bool TTextScroller::OnMouseDown(const TPoint& point)
{
    mMotion.Press(point);
    if (mMotion.IsScrollable())
        SetMouseTracking(true);
    return mMotion.IsScrollable();
}

bool TTextScroller::OnMouseMove(const TPoint& point)
{
    // The range is worked out afresh on each move, so new text or another scale counts at once.
    mMotion.Move(point, false, Range());
    return mMotion.IsScrollable();
}

bool TTextScroller::OnMouseUp(const TPoint& point)
{
    mMotion.Release(point);
    SetMouseTracking(false);
    return mMotion.IsScrollable();
}

bool TTextScroller::OnMouseLeave()
{
    mMotion.Leave();
    // Also reached through OnCaptureLost, so a drag cut short drops its hovered link and its
    // tracking too.
    if (TTextGraphic* graphic = GetTextGraphic())
        graphic->UpdateHoverLink(nullptr);
    if (TWindowManager* manager = TWindowManager::Instance())
        manager->MarkRedraw();
    SetMouseTracking(false);
    return true;
}

} // namespace LF50
