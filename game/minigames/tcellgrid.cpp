// The cell grid: its strip with four corners a cell, cell colours, drawing and record, and the
// game's CellGrid_ functions.
#include "game/minigames/tcellgrid.h"

#include <algorithm>
#include <new>

#include "core/foundation/tflavour.h"
#include "core/foundation/tlog.h"
#include "core/gui/twindowstyle.h"
#include "core/gui/windowas.h"
#include "game/base/tbuffer.h"

using namespace LF50;

namespace {

// Colour and base colour.
constexpr int32_t kCellRecordBytes = 8;
// The same as four floats each.
constexpr int32_t kFloatCellRecordBytes = 32;

TCellGrid* AsCellGrid(TWindow* window)
{
    return WindowAs<TCellGrid>(window);
}

// The cell grid and the cell's index, or null when the window is none or the cell is outside.
TCellGrid* CellGridAt(TWindow* window, uint32_t row, uint32_t column, size_t& cell)
{
    // The window and range tests come before CellIndex, so an index is made only for a cell within
    // the layout. On null, cell keeps the value the caller gave it.
    TCellGrid* grid = AsCellGrid(window);
    if (grid == nullptr || row >= grid->GetRows() || column >= grid->GetColumns())
        return nullptr;
    cell = grid->CellIndex(row, column);
    return grid;
}

} // namespace

TCellGrid::TCellGrid() = default;

TCellGrid::~TCellGrid() = default;

TWindow* TCellGrid::Create()
{
    // Gives null instead of throwing when there is no memory.
    return new (std::nothrow) TCellGrid();
}

LF50_DEFINE_WINDOW_CLASS(TCellGrid, TWindowRGBA)

void TCellGrid::PostChildrenInit(TWindowStyle& style)
{
    TWindowRGBA::PostChildrenInit(style);
    // The saver's base leaves this key to the classes that offer the choice.
    ReadSerializableKey(style);
    // A layout that could not be read leaves the grid without a mesh. BuildMesh is enough at this
    // point, as there are no earlier vertices or index lists to clear.
    if (ReadGridLayout(*this, style, mLayout, TGridStrip::kCells, "TCellGrid::PostChildrenInit"))
        BuildMesh();
}

// Builds the mesh again after the layout changed, which also paints every cell white. The index
// lists are emptied first: BuildMesh appends to them, and if it returns early no cell may still
// point into the released array.
void TCellGrid::Rebuild()
{
    mVertexCount = 0;
    mVertices.reset();
    for (Cell& cell : mCells)
        cell.mVertices.Clear();
    BuildMesh();
}

// Lays the grid out as one strip, row by row. A row takes 4 * columns vertices and each join
// between two rows 2 more, so 2 rows of 3 columns take 12 + 2 + 12 = 26. GridStripVertices has to
// give exactly this number, because put writes on without comparing next with count.
void TCellGrid::BuildMesh()
{
    const uint32_t rows = mLayout.mRows;
    const uint32_t columns = mLayout.mColumns;
    // An empty grid has no strip, and the cell sizes below divide by both numbers.
    if (rows == 0 || columns == 0)
        return;
    const auto count = static_cast<uint32_t>(GridStripVertices(TGridStrip::kCells, rows, columns));
    mVertices.reset(new (std::nothrow) TVertex2d[count]());
    if (mVertices == nullptr) {
        LogLine(TString::Format("[TCellGrid::Rebuild] No memory for %u vertices.", count));
        return;
    }
    // Set only once the array exists, so after a Rebuild that ran out of memory Draw passes a
    // count of 0 with the null array.
    mVertexCount = count;
    const TRect& rect = mLayout.mRect;
    // Cell sizes stay fractional: 100 pixels over 3 columns put the lines at about 0, 33.3, 66.7
    // and 100.
    mCellWidth = static_cast<float>(rect.right - rect.left) / static_cast<float>(columns);
    mCellHeight = static_cast<float>(rect.bottom - rect.top) / static_cast<float>(rows);
    mCells.resize(size_t(rows) * columns);
    const TColor whiteFloat(1.0f, 1.0f, 1.0f, mLayout.mDefaultAlpha);
    const TColor32 white = PackColor(whiteFloat);

    uint32_t next = 0;
    // Appends one vertex and enters its index in the list of the cell that owns it, which is how a
    // later colour change finds it. The cell's colours are reset on the way, so saved colours must
    // be applied after the build.
    const auto put = [&](float x, float y, float u, float v, size_t cell) {
        mVertices[next] = TVertex2d{x, y, 0.0f, white, u, v};
        Cell& target = mCells[cell];
        target.mColor = white;
        target.mBaseColor = white;
        target.mFloatColor = whiteFloat;
        target.mFloatBaseColor = whiteFloat;
        target.mVertices.Add(next);
        ++next;
    };
    const float left = static_cast<float>(rect.left);
    float top = static_cast<float>(rect.top);
    for (uint32_t r = 0; r < rows; ++r) {
        const float bottom = top + mCellHeight;
        const float v0 = static_cast<float>(r) / static_cast<float>(rows);
        const float v1 = static_cast<float>(r + 1) / static_cast<float>(rows);
        float x = left;
        float lastX = left;
        for (uint32_t k = 0; k <= columns; ++k) {
            const float u = static_cast<float>(k) / static_cast<float>(columns);
            // The pair closes the cell on the left; at an inner line its copy opens the next.
            const size_t owner = CellIndex(r, k == 0 ? 0 : k - 1);
            put(x, top, u, v0, owner);
            put(x, bottom, u, v1, owner);
            // Inner lines need the second pair because a vertex has one colour: shared corners
            // would blend neighbouring cells. With 3 columns, k = 1 closes cell 0 and opens cell
            // 1, k = 2 closes 1 and opens 2, while k = 0 and k = 3 put one pair each. The
            // triangles between the two pairs have no area.
            if (k > 0 && k < columns) {
                put(x, top, u, v0, CellIndex(r, k));
                put(x, bottom, u, v1, CellIndex(r, k));
            }
            // After the loop x is one cell beyond the right edge; lastX keeps the edge itself for
            // the join.
            lastX = x;
            x += mCellWidth;
        }
        // Repeats the row's last corner and the next row's first one, so the strip travels back to
        // the left through triangles without area. Both are entered in their cells' lists too,
        // which gives those cells more than four vertices.
        if (r + 1 < rows) {
            put(lastX, bottom, 1.0f, v1, CellIndex(r, columns - 1));
            put(left, bottom, 0.0f, v1, CellIndex(r + 1, 0));
        }
        // Taking over the same float value makes neighbouring rows meet exactly.
        top = bottom;
    }
}

void TCellGrid::Cell::ResetToBase(TVertex2d* vertices)
{
    mColor = mBaseColor;
    mFloatColor = mFloatBaseColor;
    for (uint32_t vertex : mVertices)
        vertices[vertex].color = mBaseColor;
}

// Brings the cell's colour, its float copy and its vertices to one value. The float copy is made
// from the bytes, so a caller that wants to keep finer floats has to save them before and put them
// back after.
void TCellGrid::PaintCell(Cell& cell, TColor32 color)
{
    cell.mColor = color;
    cell.mFloatColor = color.ToColor();
    for (uint32_t vertex : cell.mVertices)
        mVertices[vertex].color = color;
}

void TCellGrid::SetCellAlpha(size_t cell, float alpha)
{
    // mCells can be smaller than the layout says, as when the vertices could not be allocated.
    if (cell >= mCells.size())
        return;
    const float clamped = ClampUnit(alpha);
    Cell& target = mCells[cell];
    const TColor floatColor = target.mFloatColor;
    TColor32 color = target.mColor;
    // The byte is cut off, not rounded: 0.5 gives 127.
    color.SetAlpha(static_cast<uint8_t>(255.0f * clamped));
    PaintCell(target, color);
    // The float red, green and blue keep what they were; without vertices the alpha too keeps
    // its own precision.
    target.mFloatColor = TColor(floatColor.r, floatColor.g, floatColor.b,
                                target.mVertices.empty() ? clamped : target.mFloatColor.a);
}

void TCellGrid::SetCellRGB(size_t cell, TColor32 rgb)
{
    if (cell >= mCells.size())
        return;
    Cell& target = mCells[cell];
    const float floatAlpha = target.mFloatColor.a;
    // Takes only the lower three bytes from rgb and keeps the cell's top byte, its alpha:
    // 0x80FFFFFF painted with 0xFF102030 becomes 0x80102030.
    const TColor32 color((target.mColor.GetValue() & 0xFF000000u) | (rgb.GetValue() & 0x00FFFFFFu));
    PaintCell(target, color);
    target.mFloatColor.a = floatAlpha;
}

// Returns the cells to their base red, green and blue, but with the layout's default alpha: that
// is written into the base first, replacing a base alpha that came from a record.
void TCellGrid::ResetCells()
{
    const float alpha = ClampUnit(mLayout.mDefaultAlpha);
    for (Cell& cell : mCells) {
        cell.mFloatBaseColor.a = alpha;
        cell.mBaseColor.SetAlpha(static_cast<uint8_t>(255.0f * alpha));
        cell.ResetToBase(mVertices.get());
    }
}

void TCellGrid::Draw()
{
    DrawGridStrip(mLayout.mImage, mLayout.mShowGrid, mVertices.get(), mVertexCount);
}

void TCellGrid::Serialize(TBuffer& buffer)
{
    // Deserialize makes the same test, and the same flavour choice after it; the two must stay
    // alike or the reader starts at the wrong place.
    if (!IsColourOnlyBase())
        TWindowRGBA::Serialize(buffer);
    if (TFlavour::Current().GridRecordsKeepFloatColours()) {
        SerializeFloatColours(buffer);
        return;
    }
    WriteGridRecordHead(buffer, mLayout, mCells.size());
    for (const Cell& cell : mCells) {
        buffer.WriteInt(static_cast<int32_t>(cell.mColor.GetValue()));
        buffer.WriteInt(static_cast<int32_t>(cell.mBaseColor.GetValue()));
    }
}

bool TCellGrid::Deserialize(TBuffer& buffer)
{
    if (!IsColourOnlyBase() && !TWindowRGBA::Deserialize(buffer))
        return false;
    if (TFlavour::Current().GridRecordsKeepFloatColours())
        return DeserializeFloatColours(buffer);
    TGridRecordHead head;
    if (!ReadGridRecordHead(buffer, mLayout, kCellRecordBytes, TGridStrip::kCells, "TCellGrid::Deserialize", GetName(),
                            "cell", head))
        return false;
    const int32_t count = head.mCount;
    // The cells are read in full before the grid is touched, since a Rebuild would overwrite
    // colours applied earlier.
    std::vector<std::pair<TColor32, TColor32>> saved(static_cast<size_t>(count));
    for (auto& [color, base] : saved) {
        color = TColor32(static_cast<uint32_t>(buffer.ReadInt()));
        base = TColor32(static_cast<uint32_t>(buffer.ReadInt()));
    }
    if (ApplyGridRecordHead(mLayout, head))
        Rebuild();
    // Only the overlap is applied: 4 saved cells on a grid of 6 set the first 4 and leave the
    // other 2 as they are.
    const size_t applied = std::min(saved.size(), mCells.size());
    for (size_t i = 0; i < applied; ++i) {
        mCells[i].mBaseColor = saved[i].second;
        PaintCell(mCells[i], saved[i].first);
    }
    return true;
}

void TCellGrid::SerializeFloatColours(TBuffer& buffer) const
{
    WriteGridRecordHead(buffer, mLayout, mCells.size());
    for (const Cell& cell : mCells) {
        WriteGridColor(buffer, cell.mFloatColor);
        WriteGridColor(buffer, cell.mFloatBaseColor);
    }
}

bool TCellGrid::DeserializeFloatColours(TBuffer& buffer)
{
    TGridRecordHead head;
    if (!ReadGridRecordHead(buffer, mLayout, kFloatCellRecordBytes, TGridStrip::kCells, "TCellGrid::Deserialize",
                            GetName(), "cell", head))
        return false;
    const int32_t count = head.mCount;
    // A new size in the head is not applied yet, so the expected number comes from the head
    // itself. Widening before the multiplication keeps the product from overflowing 32 bits.
    const size_t cells = head.mResized ? size_t(head.mRows) * size_t(head.mColumns) : mCells.size();
    // Unlike the byte record, this one must match the grid cell for cell; otherwise the buffer is
    // marked and the grid stays unchanged.
    if (static_cast<size_t>(count) != cells) {
        LogLine(TString::Format("[TCellGrid::Deserialize] \"%s\": %d cells saved for a grid of %zu.", GetName(), count,
                                cells));
        buffer.MarkError();
        return false;
    }
    std::vector<std::pair<TColor, TColor>> saved(static_cast<size_t>(count));
    for (auto& [color, base] : saved) {
        color = ReadGridColor(buffer);
        base = ReadGridColor(buffer);
    }
    if (ApplyGridRecordHead(mLayout, head))
        Rebuild();
    // The count matched the head, but mCells may still be smaller if the rebuild found no memory.
    const size_t applied = std::min(saved.size(), mCells.size());
    for (size_t i = 0; i < applied; ++i) {
        // The vertices carry bytes: the colour comes back as they show it.
        PaintCell(mCells[i], PackColor(saved[i].first));
        // The base keeps its full float precision beside the packed copy, as ResetToBase restores
        // each from its own.
        mCells[i].mFloatBaseColor = saved[i].second;
        mCells[i].mBaseColor = PackColor(saved[i].second);
    }
    return true;
}

// Does nothing for a window that is no cell grid or a cell outside it, as does the colour function
// below.
void ApplyCellGridAlpha(TWindow* window, uint32_t row, uint32_t column, float alpha)
{
    size_t cell = 0;
    if (TCellGrid* grid = CellGridAt(window, row, column, cell))
        grid->SetCellAlpha(cell, alpha);
}

void ApplyCellGridColorRGB(TWindow* window, uint32_t row, uint32_t column, float r, float g, float b)
{
    size_t cell = 0;
    // The alpha of 1 is only a filler, because SetCellRGB keeps the cell's own.
    if (TCellGrid* grid = CellGridAt(window, row, column, cell))
        grid->SetCellRGB(cell, PackColor(TColor(ClampUnit(r), ClampUnit(g), ClampUnit(b), 1.0f)));
}

void ApplyCellGridReset(TWindow* window)
{
    if (TCellGrid* grid = AsCellGrid(window))
        grid->ResetCells();
}
