// The vertex stage of the software device: reads vertices of a flexible vertex format,
// transforms them to homogeneous screen space, clips polygons and projects them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/d3d9/raster_types.h"

namespace D3D9Soft {

// Byte offsets of the parts of one vertex; -1 for a part the format lacks.
struct TVertexLayout {
    bool pretransformed = false; // position is screen x, y, z and rhw
    int diffuse = -1;
    int texcoord = -1;
    int size = 0;
};

// Decodes the formats the device draws: XYZ or XYZRHW, optional normal, optional diffuse
// colour, no or one 2D texture coordinate. False for anything else.
bool DecodeFvf(uint32_t fvf, TVertexLayout& layout);

// World x view x projection (row vectors) and the viewport, for transformed vertices.
struct TTransformSetup {
    double matrix[4][4] = {};
    double viewX = 0, viewY = 0, viewWidth = 0, viewHeight = 0, minZ = 0, maxZ = 1;
};

// Clip planes, as bits of a vertex's out code. The side planes form a guard band far
// outside any target, which keeps the rasterizer's fixed-point arithmetic in range.
enum : uint8_t {
    kOutW = 1, kOutNear = 2, kOutFar = 4, kOutLeft = 8, kOutRight = 16, kOutTop = 32, kOutBottom = 64
};
constexpr double kGuardBand = 16384.0;

// Transforms count vertices starting at vertex first of the stream; writes their
// homogeneous form, their screen form (valid where the out code is 0) and out codes.
void ProcessVertices(const TVertexLayout& layout, const uint8_t* data, size_t stride, uint32_t first,
                     uint32_t count, const TTransformSetup& transform, TClipVertex* clip, TScreenVertex* screen,
                     uint8_t* outCodes);

// Clips a convex polygon against the planes in `planes`; out must hold kMaxClipVertices.
constexpr int kMaxClipVertices = 16;
int ClipPolygon(const TClipVertex* in, int count, uint8_t planes, TClipVertex* out);

// Clips a segment against the planes in `planes`; false when nothing of it is left.
bool ClipSegment(TClipVertex& a, TClipVertex& b, uint8_t planes);

// Screen form of a clipped vertex.
TScreenVertex Project(const TClipVertex& vertex, const TTransformSetup& transform, bool pretransformed);

} // namespace D3D9Soft
