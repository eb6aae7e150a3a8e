// Primitive assembly: lists, strips and fans, clipping of what leaves the frustum or the
// guard band, and the rectangle path for screen-aligned quads of 2D drawing.
#include "platform/d3d9/raster_draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace D3D9Soft {

namespace {

// Draws smaller than this stay on the calling thread: waking the workers would cost more
// than they save.
constexpr double kMinParallelRows = 64;
constexpr double kMinParallelPixels = 65536;
// Two bands a thread even out primitives that cover rows unevenly; a band is never thinner
// than this many rows, since every band sets each primitive up again.
constexpr int kBandsPerThread = 2;
constexpr int kMinBandRows = 16;

struct TSequential {
    uint32_t operator()(uint64_t i) const { return static_cast<uint32_t>(i); }
};

template <typename T>
struct TIndexed {
    const T* indices;
    uint32_t base;
    uint32_t operator()(uint64_t i) const { return static_cast<uint32_t>(indices[i]) - base; }
};

// Vertices made of values that are not numbers (from such input) are not drawn.
bool IsFinite(const TScreenVertex& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

void Triangle(const TDrawSetup& s, const TVertexBatch& b, uint32_t i0, uint32_t i1, uint32_t i2)
{
    const uint8_t c0 = b.outCodes[i0], c1 = b.outCodes[i1], c2 = b.outCodes[i2];
    if ((c0 | c1 | c2) == 0) {
        DrawTriangle(s.pixel, s.target, s.cull, b.screen[i0], b.screen[i1], b.screen[i2]);
        return;
    }
    if (c0 & c1 & c2)
        return;
    const TClipVertex in[3] = {b.clip[i0], b.clip[i1], b.clip[i2]};
    TClipVertex out[kMaxClipVertices];
    const int n = ClipPolygon(in, 3, static_cast<uint8_t>(c0 | c1 | c2), out);
    if (n < 3)
        return;
    TScreenVertex projected[kMaxClipVertices];
    for (int k = 0; k < n; ++k) {
        projected[k] = Project(out[k], s.transform, s.pretransformed);
        if (!IsFinite(projected[k]))
            return;
    }
    for (int k = 1; k + 1 < n; ++k)
        DrawTriangle(s.pixel, s.target, s.cull, projected[0], projected[k], projected[k + 1]);
}

void Line(const TDrawSetup& s, const TVertexBatch& b, uint32_t i0, uint32_t i1)
{
    const uint8_t c0 = b.outCodes[i0], c1 = b.outCodes[i1];
    if ((c0 | c1) == 0) {
        DrawLine(s.pixel, s.target, b.screen[i0], b.screen[i1], s.lastPixel);
        return;
    }
    if (c0 & c1)
        return;
    TClipVertex a = b.clip[i0], e = b.clip[i1];
    if (!ClipSegment(a, e, static_cast<uint8_t>(c0 | c1)))
        return;
    const TScreenVertex from = Project(a, s.transform, s.pretransformed);
    const TScreenVertex to = Project(e, s.transform, s.pretransformed);
    if (IsFinite(from) && IsFinite(to))
        DrawLine(s.pixel, s.target, from, to, s.lastPixel);
}

bool SameVertex(const TVertexBatch& b, uint32_t i, uint32_t j)
{
    return i == j || std::memcmp(&b.screen[i], &b.screen[j], sizeof(TScreenVertex)) == 0;
}

bool Near(float a, float b, float c, float d)
{
    // The fourth corner of a parallelogram carries a + c - b.
    const float expected = a + c - b;
    return std::fabs(expected - d) <= 1e-6f * (1.0f + std::fabs(a) + std::fabs(b) + std::fabs(c));
}

// (a, b, c) and (a, c, d) form an axis-aligned screen rectangle over one affine plane.
bool IsScreenRectangle(const TScreenVertex& a, const TScreenVertex& b, const TScreenVertex& c,
                       const TScreenVertex& d)
{
    if (!(a.rhw == b.rhw && a.rhw == c.rhw && a.rhw == d.rhw))
        return false;
    const bool horizontalFirst = a.y == b.y && b.x == c.x && c.y == d.y && d.x == a.x;
    const bool verticalFirst = a.x == b.x && b.y == c.y && c.x == d.x && d.y == a.y;
    if (!horizontalFirst && !verticalFirst)
        return false;
    if (!Near(a.z, b.z, c.z, d.z) || !Near(a.u, b.u, c.u, d.u) || !Near(a.v, b.v, c.v, d.v))
        return false;
    for (int k = 0; k < 4; ++k)
        if (!Near(a.colour[k], b.colour[k], c.colour[k], d.colour[k]))
            return false;
    return true;
}

// Draws the triangles (i0, i1, i2) and (j0, j1, j2) as one rectangle when they form one.
bool TryRectangle(const TDrawSetup& s, const TVertexBatch& b, uint32_t i0, uint32_t i1, uint32_t i2, uint32_t j0,
                  uint32_t j1, uint32_t j2)
{
    if ((b.outCodes[i0] | b.outCodes[i1] | b.outCodes[i2] | b.outCodes[j0] | b.outCodes[j1] | b.outCodes[j2]) != 0)
        return false;
    if (!SameVertex(b, i0, j0) || !SameVertex(b, i2, j1))
        return false;
    if (!IsScreenRectangle(b.screen[i0], b.screen[i1], b.screen[i2], b.screen[j2]))
        return false;
    DrawRectangle(s.pixel, s.target, s.cull, b.screen[i0], b.screen[i1], b.screen[i2], b.screen[j2]);
    return true;
}

template <typename Index>
void Assemble(const TDrawSetup& s, uint32_t type, uint32_t count, const TVertexBatch& b, Index index)
{
    switch (type) {
    case kPointList:
        for (uint32_t k = 0; k < count; ++k) {
            const uint32_t i = index(k);
            if (b.outCodes[i] == 0)
                DrawPoint(s.pixel, s.target, b.screen[i]);
        }
        break;
    case kLineList:
        for (uint32_t k = 0; k < count; ++k)
            Line(s, b, index(2ull * k), index(2ull * k + 1));
        break;
    case kLineStrip:
        for (uint32_t k = 0; k < count; ++k)
            Line(s, b, index(k), index(k + 1ull));
        break;
    case kTriangleList:
        for (uint32_t k = 0; k < count;) {
            if (k + 1 < count && TryRectangle(s, b, index(3ull * k), index(3ull * k + 1), index(3ull * k + 2),
                                              index(3ull * k + 3), index(3ull * k + 4), index(3ull * k + 5))) {
                k += 2;
                continue;
            }
            Triangle(s, b, index(3ull * k), index(3ull * k + 1), index(3ull * k + 2));
            ++k;
        }
        break;
    case kTriangleStrip:
        // Every second triangle of a strip is taken in reverse so that all keep one winding.
        for (uint32_t k = 0; k < count; ++k) {
            if (k % 2 == 0)
                Triangle(s, b, index(k), index(k + 1ull), index(k + 2ull));
            else
                Triangle(s, b, index(k + 1ull), index(k), index(k + 2ull));
        }
        break;
    case kTriangleFan:
        if (count == 2 && TryRectangle(s, b, index(0), index(1), index(2), index(0), index(2), index(3)))
            break;
        for (uint32_t k = 0; k < count; ++k)
            Triangle(s, b, index(0), index(k + 1ull), index(k + 2ull));
        break;
    default:
        break;
    }
}

} // namespace

void TVertexBatch::Resize(size_t count)
{
    if (clip.size() < count) {
        clip.resize(count);
        screen.resize(count);
        outCodes.resize(count);
    }
}

uint64_t VerticesForPrimitives(uint32_t type, uint64_t primitiveCount)
{
    switch (type) {
    case kPointList: return primitiveCount;
    case kLineList: return primitiveCount * 2;
    case kLineStrip: return primitiveCount + 1;
    case kTriangleList: return primitiveCount * 3;
    case kTriangleStrip:
    case kTriangleFan: return primitiveCount + 2;
    default: break;
    }
    return 0;
}

bool IsLargeDraw(const TDrawSetup& setup, const TVertexBatch& batch, uint32_t vertexCount)
{
    const TRasterTarget& t = setup.target;
    double left = t.clipRight, right = t.clipLeft, top = t.clipBottom, bottom = t.clipTop;
    for (uint32_t i = 0; i < vertexCount; ++i) {
        if (batch.outCodes[i] != 0) {
            // Clipped geometry: the whole clip rectangle bounds it.
            left = t.clipLeft, right = t.clipRight, top = t.clipTop, bottom = t.clipBottom;
            break;
        }
        const TScreenVertex& v = batch.screen[i];
        left = std::min<double>(left, v.x), right = std::max<double>(right, v.x);
        top = std::min<double>(top, v.y), bottom = std::max<double>(bottom, v.y);
    }
    const double rows = std::min<double>(bottom, t.clipBottom) - std::max<double>(top, t.clipTop);
    const double columns = std::min<double>(right, t.clipRight) - std::max<double>(left, t.clipLeft);
    return rows >= kMinParallelRows && rows * columns >= kMinParallelPixels;
}

void DrawPrimitives(const TDrawSetup& setup, uint32_t type, uint32_t primitiveCount, const TVertexBatch& batch,
                    const uint16_t* indices16, const uint32_t* indices32, uint32_t baseIndex)
{
    auto draw = [&](const TDrawSetup& s) {
        if (indices16)
            Assemble(s, type, primitiveCount, batch, TIndexed<uint16_t>{indices16, baseIndex});
        else if (indices32)
            Assemble(s, type, primitiveCount, batch, TIndexed<uint32_t>{indices32, baseIndex});
        else
            Assemble(s, type, primitiveCount, batch, TSequential{});
    };
    const int top = setup.target.clipTop, rows = setup.target.clipBottom - setup.target.clipTop;
    const int bands = setup.pool ? std::min(setup.pool->Threads() * kBandsPerThread, rows / kMinBandRows) : 1;
    if (bands <= 1) {
        draw(setup);
        return;
    }
    setup.pool->Run(bands, [&](int band) {
        TDrawSetup local = setup;
        local.target.clipTop = top + static_cast<int>(static_cast<int64_t>(rows) * band / bands);
        local.target.clipBottom = top + static_cast<int>(static_cast<int64_t>(rows) * (band + 1) / bands);
        draw(local);
    });
}

} // namespace D3D9Soft
