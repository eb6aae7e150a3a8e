// What the node grid and the cell grid share: the picture loaded at once, the description's
// grid placement and counts, and the one draw of a strip with its optional grid lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/foundation/tcolor.h"
#include "core/foundation/trect.h"
#include "core/foundation/tstring.h"
#include "core/render/tvertexarray.h"

namespace LF50 {
class TTexture;
class TWindowStyle;
} // namespace LF50

class TBuffer;
class TWindowRGBA;

// The vertices standing at one node or owned by one cell, kept inline: a node has at most three,
// a cell four corners and up to two joining vertices (both when the grid has one column). A
// large grid then costs no allocation per node.
class TVertexList {
public:
    static constexpr uint32_t kCapacity = 6;

    // Ignored when full (the meshes never fill it).
    void Add(uint32_t vertex)
    {
        if (mCount < kCapacity)
            mIndices[mCount++] = vertex;
    }
    void Clear() { mCount = 0; }
    const uint32_t* begin() const { return mIndices; }
    const uint32_t* end() const { return mIndices + mCount; }
    uint32_t size() const { return mCount; }
    bool empty() const { return mCount == 0; }
    uint32_t operator[](uint32_t i) const { return mIndices[i]; }

private:
    uint32_t mIndices[kCapacity] = {};
    uint32_t mCount = 0;
};

// Rows and columns of a grid mesh lie in 1 .. kMaxGridLines, and its strip has at most
// kMaxGridVertices: cells of 4 x 4 pixels over the whole design screen (256 x 192) fit either
// strip, while the sides alone would let a record ask for millions of vertices, seconds of
// building and hundreds of megabytes.
inline constexpr int32_t kMaxGridLines = 1024;
inline constexpr uint32_t kMaxGridVertices = 1u << 18;

// The strips the grids are drawn with.
enum class TGridStrip {
    kNodes, // the node grid's, 2R(K + 2) - 2 vertices for R rows and K columns
    kCells, // the cell grid's, 2R(2K + 1) - 2 vertices
};

// Vertices of the strip for rows and columns of at least 1.
uint64_t GridStripVertices(TGridStrip strip, uint32_t rows, uint32_t columns);

// The picture of a name with its size known: the meshes need it at set-up (the fillable grid its
// pixels too, which its lock loads). A picture whose file header gives the size may still be on
// its way; others are loaded before the answer. Empty for an empty name or a picture that does
// not load.
std::shared_ptr<LF50::TTexture> LoadMeshImage(const LF50::TString& name);

// The value within 0 .. 1; NaN is 0 (PackColor is undefined outside 0 .. 1).
inline float ClampUnit(float value)
{
    return value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;
}

// a + b saturated to the int32 range (description numbers may be anything).
inline int32_t SaturatedSum(int32_t a, int32_t b)
{
    const int64_t sum = int64_t(a) + b;
    return sum > INT32_MAX ? INT32_MAX : (sum < INT32_MIN ? INT32_MIN : static_cast<int32_t>(sum));
}

// Whether rows and columns both lie in 1 .. kMaxGridLines and the strip they make has at most
// kMaxGridVertices; otherwise one line from origin.
bool GridCountsValid(int32_t rows, int32_t columns, TGridStrip strip, const char* origin);

// The placement and counts a grid reads from its description.
struct TGridLayout {
    std::shared_ptr<LF50::TTexture> mImage;
    // The grid rectangle in the window's coordinates.
    LF50::TRect mRect;
    uint32_t mRows = 0;
    uint32_t mColumns = 0;
    bool mShowGrid = false;
    float mDefaultAlpha = 1.0f;
};

// Reads "image", "x", "y", the size (the picture's, else "w" and "h"), "rows", "columns",
// "showGrid", "defaultAlpha" and "enabled", then spans the window over the design screen. False
// when no mesh is to be built: a size below 1 stops before the counts (which stay 0); counts out
// of range (for the strip) are logged and left 0.
bool ReadGridLayout(TWindowRGBA& window, LF50::TWindowStyle& style, TGridLayout& layout, TGridStrip strip,
                    const char* origin);

// The strip with the picture, then, with showGrid, the same vertices as an untextured line
// strip; nothing without a picture and grid lines, or without vertices.
void DrawGridStrip(const std::shared_ptr<LF50::TTexture>& image, bool showGrid, LF50::TVertex2d* vertices,
                   uint32_t count);

// Grid colours in records that keep them as floats: red, green, blue, alpha. A read colour has
// each channel clamped to 0 .. 1 (NaN 0): packed, a channel beyond would spill into the next.
void WriteGridColor(TBuffer& buffer, const LF50::TColor& color);
LF50::TColor ReadGridColor(TBuffer& buffer);

// The opening of a grid record: rows, columns, the count of records after it and the default
// alpha, and whether the counts differ from the grid's.
struct TGridRecordHead {
    int32_t mRows = 0;
    int32_t mColumns = 0;
    int32_t mCount = 0;
    float mDefaultAlpha = 1.0f;
    bool mResized = false;
};

void WriteGridRecordHead(TBuffer& buffer, const TGridLayout& layout, size_t count);

// Reads the head of a record of count entries of entryBytes each. False, with the buffer marked,
// when fewer bytes are left than the count asks ("[origin] "name": the <entry> record is short.")
// or when new counts are out of range for the strip.
bool ReadGridRecordHead(TBuffer& buffer, const TGridLayout& layout, int32_t entryBytes, TGridStrip strip,
                        const char* origin, const LF50::TString& name, const char* entry, TGridRecordHead& head);

// Takes the head's default alpha and counts into the layout; true when the counts changed and
// the mesh is to be rebuilt.
bool ApplyGridRecordHead(TGridLayout& layout, const TGridRecordHead& head);
