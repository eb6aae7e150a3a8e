// Primitive assembly of the software device: turns processed vertices and an optional index
// list into points, lines and triangles, clips them and hands them to the rasterizer.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3d9/raster_pool.h"
#include "platform/d3d9/raster_triangle.h"
#include "platform/d3d9/raster_vertex.h"

namespace D3D9Soft {

struct TDrawSetup {
    TPixelState pixel;
    TRasterTarget target;
    TTransformSetup transform;
    TCull cull = TCull::kNone;
    bool pretransformed = false;
    bool lastPixel = true;
    // Workers that share the draw's rows, or null to draw on the calling thread.
    TRasterPool* pool = nullptr;
    // A fill of every pixel of the target that waited for this draw, written before its
    // primitives: by each band over its own rows when the draw is shared, so that the fill is
    // shared too and leaves the rows in the cache of the thread that draws them. Only for a
    // draw whose clip rectangle is the whole target and a target whose pitch is its width.
    bool fillFirst = false;
    uint32_t fillColour = 0;
    // Shares the rows of a draw with too little work to pay for waking the workers (tests).
    bool shareAnyWork = false;
};

// Processed vertices of one draw call; reused from draw to draw so that drawing allocates
// only when a call needs more vertices than any before.
struct TVertexBatch {
    std::vector<TClipVertex> clip;
    std::vector<TScreenVertex> screen;
    std::vector<uint8_t> outCodes;

    void Resize(size_t count);
};

// Primitive type numbers as the platform defines them.
enum : uint32_t {
    kPointList = 1, kLineList = 2, kLineStrip = 3, kTriangleList = 4, kTriangleStrip = 5, kTriangleFan = 6
};

// Vertices (or indices) that primitiveCount primitives of a type consume; 0 for an unknown type.
uint64_t VerticesForPrimitives(uint32_t type, uint64_t primitiveCount);

// Whether the first vertexCount vertices of a processed batch may cover enough of the target
// for its rows to be worth sharing among threads.
bool IsLargeDraw(const TDrawSetup& setup, const TVertexBatch& batch, uint32_t vertexCount);
// The same for vertexCount vertices from vertex first on.
bool IsLargeDraw(const TDrawSetup& setup, const TVertexBatch& batch, uint32_t first, uint32_t vertexCount);

// Draws primitiveCount primitives, in bands of rows on setup.pool when there is one; each
// primitive is listed once under the bands its rows reach, and every band draws its list in
// order, so the pixels are those of one thread. indices16 /
// indices32 (at most one non-null) index the batch after subtracting baseIndex; without indices
// the batch is read in order. Every index must already have been checked to lie inside the batch.
void DrawPrimitives(const TDrawSetup& setup, uint32_t type, uint32_t primitiveCount, const TVertexBatch& batch,
                    const uint16_t* indices16, const uint32_t* indices32, uint32_t baseIndex);

// Whether the draw's first primitive is a screen rectangle over every pixel of the target,
// which setup's clip rectangle must span whole, with the alpha of its diffuse colour 255 at every
// corner (opaqueDiffuse) and no cull mode that could drop it.
bool FirstStepCoversTarget(const TDrawSetup& setup, uint32_t type, uint32_t primitiveCount,
                           const TVertexBatch& batch, const uint16_t* indices16, const uint32_t* indices32,
                           uint32_t baseIndex, bool& opaqueDiffuse);

// A run of a batched draw: triangle-list triangles from vertex first of the batch on, with the
// transform they were processed with and their own clip rectangle (right and bottom exclusive).
struct TDrawRun {
    uint32_t first = 0;
    uint32_t primitiveCount = 0;
    TTransformSetup transform;
    int clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;
    bool large = false; // large enough, as a draw of its own, to share among threads
};

// The target with the run's own clip rectangle.
inline TRasterTarget ClippedToRun(const TRasterTarget& target, const TDrawRun& run)
{
    TRasterTarget clipped = target;
    clipped.clipLeft = run.clipLeft;
    clipped.clipTop = run.clipTop;
    clipped.clipRight = run.clipRight;
    clipped.clipBottom = run.clipBottom;
    return clipped;
}

// Draws the runs in order with the pixel state of setup, each clipped to its own rectangle; the
// pixels are those of one DrawPrimitives call per run. setup.target's clip rectangle must hold
// every run's.
void DrawRuns(const TDrawSetup& setup, const TDrawRun* runs, size_t runCount, const TVertexBatch& batch);

} // namespace D3D9Soft
