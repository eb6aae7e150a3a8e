// The back buffer's frame as a list of its colour clears and draws. Each one is hashed into the bands of
// rows it may touch; at Present the device draws only the bands whose list differs from the last
// frame's, and the others keep the pixels that the same list drew there before. A frame that
// swaps by discarding redraws every pixel it shows, so the bands' pixels are those of the list.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3d9/d3d9_interfaces.h"
#include "platform/d3d9/raster_draw.h"

namespace D3D9Soft {

class TSoftSurface;

// Rows of the back buffer in one band of the frame's record.
constexpr int kRecordBandRows = 16;

// One recorded clear or draw. Entries are kept from frame to frame, so that a steady frame
// records without allocating.
struct TFrameCommand {
    enum class TKind : uint8_t { kClear, kDraw, kRuns };
    TKind kind = TKind::kClear;
    // Rows the command may touch, bottom exclusive.
    int top = 0, bottom = 0;

    // A colour clear: the rectangle and the colour.
    RECT rect{};
    uint32_t colour = 0;
    bool everyPixel = false; // of the whole target
    bool dropped = false;    // the next draw covers every pixel with its own

    // A draw: its setup (pool left null: the replay chooses), primitives and processed vertices.
    TDrawSetup setup;
    uint32_t type = 0;
    uint32_t primitiveCount = 0;
    uint32_t baseIndex = 0;
    uint32_t vertexCount = 0;
    TVertexBatch batch;
    std::vector<uint16_t> indices16;
    std::vector<uint32_t> indices32;
    std::vector<TDrawRun> runs;
    // The texture level the draw samples, bound until the command is drawn or dropped.
    TSoftSurface* texture = nullptr;
};

// Hash of a draw's state: the pixel state (the texture by its stamp, never by address), target
// rectangle, transform and primitive type.
uint64_t HashState(const TDrawSetup& setup, uint64_t textureStamp, uint32_t type);
// Hash of a run's own rectangle and transform.
uint64_t HashRun(const TDrawRun& run);
uint64_t HashClear(const RECT& rect, uint32_t colour);
uint64_t HashDepthClear(const RECT& rect, float z);
// Mixes a command's hash into a band's.
uint64_t MixHash(uint64_t band, uint64_t command);

// Per band of kRecordBandRows rows, the running hash of what the frame draws there.
struct TBandHashes {
    std::vector<uint64_t> bands;

    // Mixes hash into the bands of rows top .. bottom - 1.
    void Add(uint64_t hash, int top, int bottom);
    // Mixes each primitive's processed vertices into the bands of that primitive's rows, clipped
    // to the target's clip rectangle: a large mesh that changes in some rows leaves the other
    // rows' bands alone. Vertices are read as DrawPrimitives reads them, from firstVertex on
    // when there are no indices.
    void AddPrimitives(const TRasterTarget& target, uint32_t type, uint32_t primitiveCount, const TVertexBatch& batch,
                       const uint16_t* indices16, const uint32_t* indices32, uint32_t baseIndex,
                       uint32_t firstVertex);
};

// Rows of the clip rectangle that vertices first .. first + count - 1 may touch (bottom exclusive;
// top >= bottom when none).
void RowsOfVertices(const TRasterTarget& target, const TVertexBatch& batch, uint32_t first, uint32_t count, int& top,
                    int& bottom);

} // namespace D3D9Soft
