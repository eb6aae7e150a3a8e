// The grids' shared description reading, picture loading and strip drawing.
#include "game/base/meshgrid.h"

#include "core/foundation/tasset.h"
#include "core/foundation/tdesignsize.h"
#include "core/foundation/tlog.h"
#include "core/gui/twindowstyle.h"
#include "core/render/teffect.h"
#include "core/render/trenderer.h"
#include "core/render/ttexture.h"
#include "game/base/tbuffer.h"
#include "game/base/twindowrgba.h"

using namespace LF50;

namespace {

// Reads a grid's description from a window style, draws its vertices as strips, and carries its
// head and colours through a buffer. ReadGridLayout and ReadGridRecordHead both pass new counts
// through GridCountsValid, so styles and records meet the same limits. A record is taken in two
// steps: ReadGridRecordHead tests the head and leaves the layout alone, then ApplyGridRecordHead
// copies it in.
constexpr int32_t kGridLineStrip = 3;
constexpr int32_t kGridTriangleStrip = 5;
constexpr int32_t kGridDefaultLines = 10;

} // namespace

std::shared_ptr<TTexture> LoadMeshImage(const TString& name)
{
    if (name.IsEmpty())
        return nullptr;
    std::shared_ptr<TTexture> image = TTexture::Get(name);
    if (image == nullptr)
        return nullptr;
    // The mesh needs the size at once. A picture on its way tells it from its file's header and
    // draws once loaded (a switch holds the frame meanwhile); one whose size only the load tells
    // takes the loader's urgent path.
    if (image->GetLoadState() == kAssetNotLoaded && image->GetWidth() > 0 && image->GetHeight() > 0)
        return image;
    if (image->GetLoadState() == kAssetNotLoaded)
        image->QueueLoad(true);
    return image->GetLoadState() == kAssetLoaded ? image : nullptr;
}

uint64_t GridStripVertices(TGridStrip strip, uint32_t rows, uint32_t columns)
{
    // For 10 rows and 10 columns kNodes gives 2 x 10 x 12 - 2 = 238 vertices, the other kind 2 x
    // 10 x 21 - 2 = 418. Rows must be at least 1, or the subtraction wraps round to a huge count.
    const uint64_t perRow = strip == TGridStrip::kNodes ? uint64_t(columns) + 2 : 2 * uint64_t(columns) + 1;
    return 2 * uint64_t(rows) * perRow - 2;
}

bool GridCountsValid(int32_t rows, int32_t columns, TGridStrip strip, const char* origin)
{
    // The range tests come first, so that no negative count reaches the casts to unsigned.
    if (rows >= 1 && rows <= kMaxGridLines && columns >= 1 && columns <= kMaxGridLines &&
        GridStripVertices(strip, static_cast<uint32_t>(rows), static_cast<uint32_t>(columns)) <= kMaxGridVertices)
        return true;
    LogLine(TString::Format("[%s] %d x %d cells refused: rows and columns lie in 1 .. %d and make at most %u vertices.",
                            origin, rows, columns, kMaxGridLines, kMaxGridVertices));
    return false;
}

bool ReadGridLayout(TWindowRGBA& window, TWindowStyle& style, TGridLayout& layout, TGridStrip strip,
                    const char* origin)
{
    layout.mImage = LoadMeshImage(style.GetString("image", TString()));
    const int32_t x = style.GetInt("x", 0);
    const int32_t y = style.GetInt("y", 0);
    int32_t width = 0;
    int32_t height = 0;
    // A picture sets the size, and "w" and "h" are then not read. Without one they must both be at
    // least 1, so a description with neither is refused.
    if (layout.mImage != nullptr) {
        width = layout.mImage->GetWidth();
        height = layout.mImage->GetHeight();
    } else {
        width = style.GetInt("w", 0);
        height = style.GetInt("h", 0);
    }
    if (width < 1 || height < 1)
        return false;
    layout.mRect = TRect(x, y, SaturatedSum(x, width), SaturatedSum(y, height));
    const int32_t rows = style.GetInt("rows", kGridDefaultLines);
    const int32_t columns = style.GetInt("columns", kGridDefaultLines);
    layout.mShowGrid = style.GetBool("showGrid", false);
    // The alpha already in the layout is the fallback when the style names none.
    layout.mDefaultAlpha = ClampUnit(static_cast<float>(style.GetNumber("defaultAlpha", layout.mDefaultAlpha)));
    // The flag is only ever cleared here; "enabled" set to true leaves it as it was.
    if (!style.GetBool("enabled", false))
        window.ModifyFlags(TWindow::kFlagEnabled, false);
    // The window spans the design screen; "x" and "y" place the grid inside it.
    window.SetPosition(0, 0);
    window.SetSize(kDesignWidth, kDesignHeight);
    // A refusal leaves the layout's old rows and columns, but the picture, rectangle, alpha and
    // window changes made above stay.
    if (!GridCountsValid(rows, columns, strip, origin))
        return false;
    layout.mRows = static_cast<uint32_t>(rows);
    layout.mColumns = static_cast<uint32_t>(columns);
    return true;
}

void DrawGridStrip(const std::shared_ptr<TTexture>& image, bool showGrid, TVertex2d* vertices, uint32_t count)
{
    if ((image == nullptr && !showGrid) || count == 0 || vertices == nullptr)
        return;
    TRenderer::Begin2dScope scope;
    TRenderer* renderer = TRenderer::Instance();
    // The cast gives null for another kind of effect; the strips are then drawn without setting a
    // texture.
    auto* effect = dynamic_cast<TBasicEffect*>(renderer->GetDefault2dEffect().get());
    const TVertexArray array(TVertexArray::kFormatColor2d, vertices, static_cast<int32_t>(count));
    if (image != nullptr) {
        if (effect != nullptr)
            effect->SetTexture(image);
        renderer->DrawVertices(kGridTriangleStrip, array);
    }
    if (showGrid) {
        // Takes off the picture set for the triangles, so that it does not colour the lines. They
        // come second and so lie over the picture.
        if (effect != nullptr)
            effect->SetTexture(nullptr);
        renderer->DrawVertices(kGridLineStrip, array);
    }
}

void WriteGridColor(TBuffer& buffer, const TColor& color)
{
    buffer.WriteFloat(color.r);
    buffer.WriteFloat(color.g);
    buffer.WriteFloat(color.b);
    buffer.WriteFloat(color.a);
}

TColor ReadGridColor(TBuffer& buffer)
{
    // The order of the four reads must match WriteGridColor.
    TColor color;
    color.r = ClampUnit(buffer.ReadFloat());
    color.g = ClampUnit(buffer.ReadFloat());
    color.b = ClampUnit(buffer.ReadFloat());
    color.a = ClampUnit(buffer.ReadFloat());
    return color;
}

void WriteGridRecordHead(TBuffer& buffer, const TGridLayout& layout, size_t count)
{
    // Rows, columns, entry count, alpha: ReadGridRecordHead reads them back in this order, so both
    // must change together.
    buffer.WriteInt(static_cast<int32_t>(layout.mRows));
    buffer.WriteInt(static_cast<int32_t>(layout.mColumns));
    buffer.WriteInt(static_cast<int32_t>(count));
    buffer.WriteFloat(layout.mDefaultAlpha);
}

bool ReadGridRecordHead(TBuffer& buffer, const TGridLayout& layout, int32_t entryBytes, TGridStrip strip,
                        const char* origin, const TString& name, const char* entry, TGridRecordHead& head)
{
    head.mRows = buffer.ReadInt();
    head.mColumns = buffer.ReadInt();
    head.mCount = buffer.ReadInt();
    head.mDefaultAlpha = buffer.ReadFloat();
    // Dividing the bytes left avoids the overflow that count times size could cause; entryBytes
    // must be above 0. With 100 bytes left and entries of 16, a count of 6 passes and 7 fails.
    if (buffer.HasError() || head.mCount < 0 || head.mCount > buffer.GetBytesLeft() / entryBytes) {
        LogLine(TString::Format("[%s] \"%s\": the %s record is short.", origin, name, entry));
        buffer.MarkError();
        return false;
    }
    // Counts equal to the layout's are not tested again. A negative one becomes a huge unsigned
    // number, differs from the rows or columns ReadGridLayout accepts, and is refused below.
    head.mResized =
        static_cast<uint32_t>(head.mRows) != layout.mRows || static_cast<uint32_t>(head.mColumns) != layout.mColumns;
    if (head.mResized && !GridCountsValid(head.mRows, head.mColumns, strip, origin)) {
        buffer.MarkError();
        return false;
    }
    return true;
}

// Takes the counts over untested, so it may be called only after ReadGridRecordHead returned true.
// The result tells the caller whether rows or columns changed; the alpha is taken over in both
// cases.
bool ApplyGridRecordHead(TGridLayout& layout, const TGridRecordHead& head)
{
    layout.mDefaultAlpha = ClampUnit(head.mDefaultAlpha);
    if (!head.mResized)
        return false;
    layout.mRows = static_cast<uint32_t>(head.mRows);
    layout.mColumns = static_cast<uint32_t>(head.mColumns);
    return true;
}
