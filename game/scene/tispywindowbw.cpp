// The reveal-area hidden-object window: polygon areas whose dark covers fade as items are found.
#include <cmath>
#include <limits>
#include <new>

#include "core/foundation/tcolor.h"
#include "core/gui/twindowscript.h"
#include "core/gui/twindowspider.h"
#include "core/render/trenderer.h"
#include "core/script/tluatable.h"
#include "core/script/tscript.h"
#include "game/base/windowlookup.h"
#include "game/scene/tgameitem.h"
#include "game/scene/tispywindow.h"
#include "game/base/toolservices.h"
#include "game/base/draw2d.h"

using namespace LF50;

namespace {

// Lua numbers to area coordinates: truncated toward zero, saturated at the int32 ends, NaN 0.
int32_t ISpyAreaCoordinate(double value)
{
    // NaN fails both range comparisons below, so without this test it would reach the cast, whose
    // result is undefined for it.
    if (std::isnan(value))
        return 0;
    // The int32 ends are exact as doubles, so these tests leave the cast only values whose whole
    // part fits: 3e9 becomes 2147483647, while -2.7 passes through and becomes -2.
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// Swaps the items whose swapped flag is the one wanted; at the direct children of a window with an
// area only those whose centre lies in it, below them every item.
class TSwapImageSpider : public TWindowSpider {
public:
    TSwapImageSpider(bool swappedWanted, float duration, const TISpyWindowBW* window, int32_t area)
        : mSwappedWanted(swappedWanted), mDuration(duration), mWindow(window), mArea(area)
    {
    }
    bool Visit(TWindow* child) override
    {
        if (TGameItem* item = AsGameItem(child)) {
            bool selected = item->IsSwapped() == mSwappedWanted;
            // The place filter needs both a window and an area; with a null window or area -1 the
            // swapped flag alone decides.
            if (selected && mWindow != nullptr && mArea != -1) {
                const TRect& rect = item->GetRect();
                // Whole-number halves, rounded down: left 10 and right 21 give x 15. The item's
                // rect and the polygon's points are compared as they are, so both must use the
                // same coordinates.
                const TPoint centre(rect.left + (rect.right - rect.left) / 2, rect.top + (rect.bottom - rect.top) / 2);
                selected = mWindow->PolygonContains(mArea, centre);
            }
            if (selected)
                item->BeginSwapImage(mDuration);
        }
        // Nested items are reached through a second spider without window and area. They are
        // swapped by flag alone, even when the child above them lies outside the polygon or is no
        // game item.
        TSwapImageSpider below(mSwappedWanted, mDuration, nullptr, -1);
        child->WalkChildren(below);
        return true;
    }

private:
    bool mSwappedWanted;
    float mDuration;
    const TISpyWindowBW* mWindow;
    int32_t mArea;
};

} // namespace

TWindow* TISpyWindowBW::Create()
{
    // A failed allocation answers null instead of throwing.
    return new (std::nothrow) TISpyWindowBW();
}

LF50_DEFINE_WINDOW_CLASS(TISpyWindowBW, TISpyWindow)

void TISpyWindowBW::PostChildrenInit(TWindowStyle& style)
{
    TISpyWindow::PostChildrenInit(style);
    TScript* script = WindowScript();
    if (script == nullptr)
        return;
    // The areas come from a global Lua table named after the window: a window "yard" reads
    // "yardPolygons". Without a script or that table no area is added here.
    const std::unique_ptr<TLuaTable> polygons = script->GetGlobalTable(GetName() + "Polygons");
    if (polygons == nullptr)
        return;
    const size_t areas = polygons->GetLength();
    // Lua counts from 1. An entry that is no table is skipped without using up an area number, so
    // the later ones move down: if entry 2 is missing, entry 3 becomes area 1.
    for (size_t i = 1; i <= areas && mAreaCount < kMaxAreas; ++i) {
        const std::unique_ptr<TLuaTable> entry = polygons->GetTable(static_cast<double>(i));
        if (entry == nullptr)
            continue;
        std::vector<TPoint> points;
        const size_t numbers = entry->GetLength();
        // Each entry is a flat list x1, y1, x2, y2 and so on, read in pairs. A missing last y
        // reads as 0, so five numbers give three points, the third with y 0.
        for (size_t j = 1; j <= numbers && points.size() < kMaxAreaPoints; j += 2)
            points.emplace_back(ISpyAreaCoordinate(entry->GetNumber(static_cast<double>(j), 0.0)),
                                ISpyAreaCoordinate(entry->GetNumber(static_cast<double>(j + 1), 0.0)));
        AddArea(points);
    }
}

void TISpyWindowBW::AddArea(const std::vector<TPoint>& points)
{
    // The limit is checked here as well as in the reading loop, so a direct call cannot write past
    // the array either.
    if (mAreaCount >= kMaxAreas)
        return;
    TArea& area = mAreas[mAreaCount++];
    area.mCount = 0;
    for (const TPoint& point : points) {
        if (area.mCount >= kMaxAreaPoints)
            break;
        area.mPoints[area.mCount++] = point;
    }
}

// Tests the point against each edge in turn and gives up at the first one it is not strictly on
// the inner side of. This suits convex polygons listed in one direction: with (0,0), (0,10),
// (10,10), (10,0) the point (5,5) gives d = -50 for each edge and is inside. The same corners in
// reverse order give +50 and contain nothing. A point on an edge has d = 0 and is outside.
bool TISpyWindowBW::PolygonContains(int32_t index, const TPoint& point) const
{
    if (index < 0 || index >= mAreaCount)
        return false;
    const TArea& area = mAreas[index];
    for (int32_t k = 0; k < area.mCount; ++k) {
        const TPoint& from = area.mPoints[k];
        // The remainder leads the last point back to the first, so the closing edge is tested
        // without the table repeating the first point.
        const TPoint& to = area.mPoints[(k + 1) % area.mCount];
        // Differences of int32 values need 33 bits, their products 66: wide enough for both.
        const __int128 d = static_cast<__int128>(int64_t{to.x} - from.x) * (int64_t{point.y} - from.y) -
                           static_cast<__int128>(int64_t{point.x} - from.x) * (int64_t{to.y} - from.y);
        if (d >= 0)
            return false;
    }
    return true;
}

void TISpyWindowBW::RevealAt(const TPoint& point)
{
    for (int32_t area = 0; area < mAreaCount; ++area) {
        // An area already revealed is passed over, so another click in it does not restart the
        // fade. The loop goes on after a hit: where areas overlap, one point reveals them all.
        if (mRevealed[area] == 0 && PolygonContains(area, point))
            RevealArea(area);
    }
}

void TISpyWindowBW::RevealArea(int32_t area)
{
    if (area < 0 || area >= mAreaCount)
        return;
    // Only RevealAt looks at this flag beforehand; calling RevealArea directly on a revealed area
    // starts the fade and the swaps again.
    mRevealed[area] = 1;
    // Areas count from 0 but their covers from 1: area 0 fades "it_back_1".
    if (TGameItem* cover = AsGameItem(FindByName(TString::Format("it_back_%d", area + 1))))
        cover->FadeTo(0.0f, kRevealSeconds);
    // Picks the items in the area whose swapped flag is set and gives them the cover's duration,
    // so both changes run side by side.
    TSwapImageSpider spider(true, kRevealSeconds, this, area);
    WalkChildren(spider);
}

void TISpyWindowBW::Draw()
{
    // The base scene is drawn first so that the outlines end up on top of it.
    TISpyWindow::Draw();
    if (!IsEditMode())
        return;
    TRenderer::Begin2dScope scope;
    if (!scope.Began())
        return;
    const TColor32 outline = TColor32::FromBytes(255, 200, 0, 0);
    for (int32_t i = 0; i < mAreaCount; ++i) {
        const TArea& area = mAreas[i];
        // Stops one point early, so the closing edge is not drawn: four points show three lines,
        // although PolygonContains tests four edges.
        for (int32_t k = 0; k + 1 < area.mCount; ++k)
            DrawLine2D(outline, static_cast<float>(area.mPoints[k].x), static_cast<float>(area.mPoints[k].y),
                       static_cast<float>(area.mPoints[k + 1].x), static_cast<float>(area.mPoints[k + 1].y));
    }
}

void TISpyWindowBW::Finish()
{
    FinishScene();
}
