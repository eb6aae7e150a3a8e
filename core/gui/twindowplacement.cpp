// Placement of a window from its description: the position and size tags of one axis with
// their relative forms (kCenter, kMax, alignment, negative sizes).
#include "core/gui/twindow.h"

#include "core/gui/twindowmanager.h"
#include "core/gui/twindowstyle.h"

namespace LF50 {

namespace {

// Value classes of a position.
constexpr int32_t kCentreLow = 40000;
// A relative position is an anchor plus a signed offset: 80010 means 10 past centred, 159990 means
// 10 short of the parent's far edge. The Low constants are where each class begins.
constexpr int32_t kCentre = 80000;
constexpr int32_t kFarLow = 120000;
constexpr int32_t kFar = 160000;

int32_t ResolvePosition(int32_t p, int32_t s, int32_t extent)
{
    if (p >= kFarLow)
        return p - kFar + extent;
    if (p >= kCentreLow)
        return (extent - s) / 2 + (p - kCentre);
    return p;
}

// For a size of the kFar form, which names an inset from the full extent, so position and size
// depend on each other.
void ResolveBoth(int32_t& p, int32_t& s, int32_t extent)
{
    if (p >= kFarLow) {
        p = p - kFar + extent;
        // Uses the p resolved just above: with extent 800, p 159900 and s 160000 give p 700, then
        // s 100.
        s = (s - kFar) - p + extent;
        return;
    }
    const int32_t d = p - kCentre;
    const int32_t m = s - kFar;
    // Keeps the centre at extent / 2 + d by shortening the side it moves toward: extent 800, d 50,
    // m -20 give p 110 and s 680, centred on 450.
    if (d >= 0) {
        p = 2 * d - m / 2;
        s = m - 2 * d + extent;
    } else {
        p = -(m / 2);
        s = m + 2 * d + extent;
    }
}

} // namespace

void TWindow::ResolveAxis(int32_t& p, int32_t& s, const TWindow* window, bool horizontal, bool centre, bool farEdge)
{
    // Held within the coordinate limit, which the relative forms lie inside, so that the sums
    // below stay in the int range.
    p = ClampCoordinate(p);
    s = ClampCoordinate(s);
    // Alignment shifts p while it is still encoded, so p 160000 with s 100 becomes 159900 and
    // later resolves to extent - 100. Centre-class positions already account for the size.
    if (p < kCentreLow || p >= kFarLow) {
        if (centre) {
            if (s == 0)
                return;
            p -= s / 2;
        } else if (farEdge) {
            if (s == 0)
                return;
            p -= s;
        }
    }
    if (window == nullptr || window->GetParent() == nullptr)
        return;
    const int32_t extent = horizontal ? window->GetParent()->GetWidth() : window->GetParent()->GetHeight();
    if (s >= kFarLow) {
        if (p >= kCentreLow)
            ResolveBoth(p, s, extent);
        else
            s = s - kFar + extent - p;
    } else if (s >= 0) {
        p = ResolvePosition(p, s, extent);
    } else {
        // A negative size extends backwards from the position: p 500 with s -200 ends as p 300, s
        // 200.
        s = -s;
        if (s < kFarLow) {
            p = ResolvePosition(p, s, extent);
            p -= s;
        } else if (p >= kCentreLow) {
            ResolveBoth(p, s, extent);
        }
    }
}

void TWindow::PlaceHorizontally(TWindowStyle& style, bool forced)
{
    Place(style, forced, true);
}

void TWindow::PlaceVertically(TWindowStyle& style, bool forced)
{
    Place(style, forced, false);
}

void TWindow::Place(TWindowStyle& style, bool forced, bool horizontal)
{
    int32_t position = style.GetInt(horizontal ? "x" : "y", 0);
    int32_t size = style.GetInt(horizontal ? "w" : "h", horizontal ? GetWidth() : GetHeight());
    int32_t align = style.GetInt("align", -1);
    // -1 has every bit set and would otherwise read as both alignments.
    if (align == -1)
        align = 0;
    const bool centre = (align & (horizontal ? 1 : 4)) != 0;
    const bool farEdge = (align & (horizontal ? 2 : 8)) != 0;
    const bool relative = size >= kFarLow || size < 0 || position >= kCentreLow || centre || farEdge;
    // Relative forms need a parent extent to measure against; at zero the window is left
    // untouched.
    if (mParent != nullptr && relative && (horizontal ? mParent->GetWidth() : mParent->GetHeight()) == 0)
        return;
    if (!forced && size == 0 && (centre || farEdge || position >= kCentreLow))
        return;
    ResolveAxis(position, size, this, horizontal, centre, farEdge);
    if (horizontal) {
        // Only a zero coordinate is filled in, so a position set earlier survives; the size below
        // follows the same rule.
        if (mRect.left == 0)
            SetPosition(position, mRect.top);
    } else if (mRect.top == 0) {
        SetPosition(mRect.left, position);
    }
    if (TWindowManager* manager = TWindowManager::Instance())
        manager->MarkRedraw();
    if (horizontal)
        SetSize(GetWidth() != 0 ? GetWidth() : size, GetHeight());
    else
        SetSize(GetWidth(), GetHeight() != 0 ? GetHeight() : size);
}

} // namespace LF50
