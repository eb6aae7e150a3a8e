// The fillable grid: weights from the picture's alpha, the brush, node painting, completion and
// its record.
#include "game/minigames/tfillablegrid.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/foundation/tflavour.h"
#include "core/foundation/tlog.h"
#include "core/gui/twindowstyle.h"
#include "core/render/ttexture.h"
#include "core/render/ttexturedata.h"
#include "core/script/tluafunction.h"
#include "core/script/tluatable.h"
#include "game/base/tbuffer.h"

using namespace LF50;

namespace {

// The pixel span around a node: (index -/+ 0.5) x step, clamped to 0 .. limit and truncated.
void FillableSpan(uint32_t index, float step, int32_t limit, int32_t& from, int32_t& to)
{
    // Neighbouring nodes share a bound, so a pixel falls to one node only. With a step of 12.5,
    // node 0 spans 0 to 6 and node 1 spans 6 to 18; the upper bound is exclusive, and the clamp
    // leaves the outer nodes half a span.
    const float centre = static_cast<float>(index);
    const float bound = static_cast<float>(limit);
    from = static_cast<int32_t>(std::clamp((centre - 0.5f) * step, 0.0f, bound));
    to = static_cast<int32_t>(std::clamp((centre + 0.5f) * step, 0.0f, bound));
}

// round(value / cell), halves away from zero, clamped to 0 .. last; 0 for a cell of size 0.
uint32_t FillableNodeLine(int32_t value, float cell, uint32_t last)
{
    if (cell == 0.0f)
        return 0;
    const float line = std::round(static_cast<float>(value) / cell);
    return static_cast<uint32_t>(std::clamp(line, 0.0f, static_cast<float>(last)));
}

} // namespace

TFillableGrid::TFillableGrid() = default;

TFillableGrid::~TFillableGrid() = default;

TWindow* TFillableGrid::Create()
{
    return new (std::nothrow) TFillableGrid();
}

LF50_DEFINE_WINDOW_CLASS(TFillableGrid, TNodeGrid)

void TFillableGrid::PostChildrenInit(TWindowStyle& style)
{
    TNodeGrid::PostChildrenInit(style);
    // Each member's present value is the default, so a key the description omits leaves it
    // unchanged.
    mAlphaThreshold = static_cast<float>(style.GetNumber("alphaThreshold", mAlphaThreshold));
    mAlphaStep = static_cast<float>(style.GetNumber("alphaStep", mAlphaStep));
    mFillFraction = static_cast<float>(style.GetNumber("fillPercent", mFillFraction));
    if (std::unique_ptr<TLuaTable> brush = style.GetTable("brushRect")) {
        // The brush is given as offset and size but kept as edges relative to the mouse: x = -10,
        // w = 20 becomes left -10, right 10.
        const double x = brush->GetNumber("x", mBrush.left);
        const double y = brush->GetNumber("y", mBrush.top);
        const double w = brush->GetNumber("w", mBrush.right - mBrush.left);
        const double h = brush->GetNumber("h", mBrush.bottom - mBrush.top);
        const auto whole = [](double value) {
            // NaN, the one value unequal to itself, becomes 0, and the clamp comes before the cast
            // because converting an out-of-range double to an integer is undefined.
            return value == value ? static_cast<int32_t>(std::clamp(value, -1.0e6, 1.0e6)) : 0;
        };
        mBrush = TRect(whole(x), whole(y), whole(x + w), whole(y + h));
    }
    mOnFillComplete = style.GetFunction("onFillComplete");
    // Runs after the node grid has read its description, since the weights need its image, rows
    // and columns.
    ComputeWeights();
}

void TFillableGrid::Rebuild()
{
    TNodeGrid::Rebuild();
    // Weights are indexed by node, so they have to follow the new row and column counts.
    ComputeWeights();
}

void TFillableGrid::ComputeWeights()
{
    const std::shared_ptr<TTexture>& image = GetImage();
    if (image == nullptr)
        return;
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;
    if (!image->Lock(&pixels, &pitch, TTextureData::kLockReadOnly) || pixels == nullptr) {
        LogLine(TString::Format("TFillableGrid \"%s\": can't lock texture", GetName()));
        return;
    }
    const uint32_t rows = GetRows();
    const uint32_t columns = GetColumns();
    // Nodes sit on the cell corners, one more than the cells each way: 2 rows by 3 columns have 3
    // x 4 = 12 nodes.
    mWeights.resize(size_t(rows + 1) * (columns + 1), 0.0f);
    const int32_t width = image->GetWidth();
    const int32_t height = image->GetHeight();
    const float stepX = columns != 0 ? static_cast<float>(width) / static_cast<float>(columns) : 0.0f;
    const float stepY = rows != 0 ? static_cast<float>(height) / static_cast<float>(rows) : 0.0f;
    for (uint32_t r = 0; r <= rows && columns != 0; ++r) {
        int32_t y0 = 0;
        int32_t y1 = 0;
        FillableSpan(r, stepY, height, y0, y1);
        for (uint32_t k = 0; k <= columns; ++k) {
            int32_t x0 = 0;
            int32_t x1 = 0;
            FillableSpan(k, stepX, width, x0, x1);
            uint64_t sum = 0;
            for (int32_t y = y0; y < y1; ++y) {
                // The pitch counts pixels, not bytes, because it is added to a 32-bit pixel
                // pointer.
                const uint32_t* row = pixels + static_cast<ptrdiff_t>(y) * pitch;
                for (int32_t x = x0; x < x1; ++x)
                    sum += row[x] >> 24;
            }
            // Widened to 64 bits before multiplying. An empty span has area 0 and gets weight 0
            // instead of a division by zero.
            const int64_t area = int64_t(x1 - x0) * (y1 - y0);
            // Mean alpha as a fraction: four pixels with alpha 255, 255, 0 and 0 give 510 / 255 /
            // 4 = 0.5.
            const float weight = area > 0 ? static_cast<float>(double(sum) / 255.0 / double(area)) : 0.0f;
            mWeights[NodeIndex(r, k)] = weight;
            if (weight > 0.0f)
                ++mFillableCount;
        }
    }
    image->Unlock();
}

// Each brush edge goes to its nearest node line and both ends are painted. With cells of 10 and a
// brush from -10 to 10, p.x = 42 gives 32 and 52, so columns 3 to 5. A brush smaller than a cell
// can still reach a node.
bool TFillableGrid::PaintAt(const TPoint& p)
{
    const uint32_t rows = GetRows();
    const uint32_t columns = GetColumns();
    if (rows == 0 || columns == 0)
        return false;
    const uint32_t row0 = FillableNodeLine(p.y + mBrush.top, GetCellHeight(), rows);
    const uint32_t column0 = FillableNodeLine(p.x + mBrush.left, GetCellWidth(), columns);
    const uint32_t row1 = FillableNodeLine(p.y + mBrush.bottom, GetCellHeight(), rows);
    const uint32_t column1 = FillableNodeLine(p.x + mBrush.right, GetCellWidth(), columns);
    bool changed = false;
    for (uint32_t r = row0; r <= row1; ++r)
        for (uint32_t k = column0; k <= column1; ++k)
            changed = PaintNode(r, k, mAlphaStep) || changed;
    return changed;
}

bool TFillableGrid::PaintNode(uint32_t row, uint32_t column, float step)
{
    if (row > GetRows() || column > GetColumns())
        return false;
    const size_t node = NodeIndex(row, column);
    if (node >= GetNodes().size())
        return false;
    // A node already at alpha 0 is left alone, so repeated strokes over a cleared spot report no
    // change.
    const float a = static_cast<float>(GetNodes()[node].mColor.GetAlpha()) / 255.0f;
    if (a == 0.0f)
        return false;
    // A negative step would otherwise wrap the byte.
    const float n = ClampUnit(a - step);
    // The byte is truncated: one step of 0.1 from 255 gives 229.5 and stores 229. The next pass
    // starts from the stored byte.
    SetNodeAlphaByte(node, static_cast<uint8_t>(255.0f * n));
    // The alpha has been lowered by now, but without weights nothing can be counted, and false
    // keeps the callers from checking completion.
    if (mWeights.empty())
        return false;
    // A node with no weight, or beyond the weights, fades like the others but does not count
    // towards completion.
    const float w = node < mWeights.size() ? mWeights[node] : 0.0f;
    if (w <= 0.0f)
        return true;
    const float threshold = mAlphaThreshold;
    // The two values differ only where a - step leaves 0 .. 1: alpha 0.05 less 0.1 is -0.05
    // unclamped and 0 clamped.
    const float lowered = TFlavour::Current().FillCountsUnclampedStep() ? a - step : n;
    // Counts the crossing, not the state. With weight 0.5, threshold 0.3 and step 0.1 the bytes
    // run 255, 229, 203, 177, 151, and the fourth pass counts as the product falls from 0.347 to
    // 0.297. The test for full alpha admits nodes whose weight starts at or below the threshold;
    // their first pass counts them.
    if ((threshold < w * a || a == 1.0f) && w * lowered <= threshold)
        ++mFilledCount;
    return true;
}

void TFillableGrid::CheckFillComplete()
{
    if (mFillComplete)
        return;
    // With 40 fillable nodes and a fraction of 0.75, the 30th filled node completes the grid. A
    // fillable count of 0 passes at the first check.
    if (static_cast<float>(mFilledCount) < static_cast<float>(mFillableCount) * mFillFraction)
        return;
    // Set before the call, so a callback that leads back here returns at once.
    mFillComplete = true;
    // Last: the callback may destroy this window.
    if (mOnFillComplete != nullptr)
        mOnFillComplete->Call(0, 0);
}

bool TFillableGrid::InGrid(const TPoint& point) const
{
    const TRect& grid = GetGridRect();
    // Right and bottom edges are outside.
    return point.x >= grid.left && point.x < grid.right && point.y >= grid.top && point.y < grid.bottom;
}

TPoint TFillableGrid::FromGridOrigin(const TPoint& point) const
{
    return TPoint(point.x - GetGridRect().left, point.y - GetGridRect().top);
}

bool TFillableGrid::OnMouseDown(const TPoint& point)
{
    if (!InGrid(point))
        return false;
    // Moves paint only while this flag is set, so hovering without a press changes nothing.
    mPainting = true;
    SetMouseTracking(true);
    // The callback inside the check may destroy this window, so no member may be touched after it.
    if (PaintAt(FromGridOrigin(point)))
        CheckFillComplete();
    return true;
}

bool TFillableGrid::OnMouseMove(const TPoint& point)
{
    // Leaving the grid does not end the stroke: the flag stays set and painting resumes when the
    // mouse comes back in.
    if (!mPainting || !InGrid(point))
        return false;
    if (PaintAt(FromGridOrigin(point)))
        CheckFillComplete();
    return true;
}

bool TFillableGrid::OnMouseUp(const TPoint& /*point*/)
{
    // Ends the stroke wherever the button is released, inside the grid or not.
    SetMouseTracking(false);
    mPainting = false;
    return true;
}

void TFillableGrid::OnCaptureLost()
{
    // Losing the capture can mean no button release arrives here, so the stroke ends as in
    // OnMouseUp.
    SetMouseTracking(false);
    mPainting = false;
}

void TFillableGrid::Serialize(TBuffer& buffer)
{
    // Deserialize reads these fields in the same order; a change here must be made there too and
    // alters the record.
    TNodeGrid::Serialize(buffer);
    buffer.WriteFloat(mAlphaStep);
    buffer.WriteFloat(mAlphaThreshold);
    buffer.WriteInt(mFillableCount);
    buffer.WriteInt(mFilledCount);
    buffer.WriteFloat(mFillFraction);
    buffer.WriteBool(mFillComplete);
}

bool TFillableGrid::Deserialize(TBuffer& buffer)
{
    // The base goes first because its part leads the record. A rebuild during it computes the
    // weights again, so the recorded counts are assigned only afterwards.
    if (!TNodeGrid::Deserialize(buffer))
        return false;
    // Read into locals, so that a short record leaves all the fill fields as they were.
    const float alphaStep = buffer.ReadFloat();
    const float alphaThreshold = buffer.ReadFloat();
    const int32_t fillableCount = buffer.ReadInt();
    const int32_t filledCount = buffer.ReadInt();
    const float fillFraction = buffer.ReadFloat();
    const uint8_t complete = buffer.ReadChar();
    if (buffer.HasError()) {
        LogLine(TString::Format("[TFillableGrid::Deserialize] \"%s\": the fill record is short.", GetName()));
        return false;
    }
    mAlphaStep = alphaStep;
    mAlphaThreshold = alphaThreshold;
    mFillableCount = fillableCount;
    mFilledCount = filledCount;
    mFillFraction = fillFraction;
    mFillComplete = complete != 0;
    return true;
}
