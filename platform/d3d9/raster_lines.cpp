// Lines (diamond-exit rule along the major axis) and one-pixel points.
#include <algorithm>
#include <cmath>

#include "platform/d3d9/raster_span.h"
#include "platform/d3d9/raster_triangle.h"

namespace D3D9Soft {

namespace {

// Draws lines and points by handing single pixels to ShadeSpan, each one tested against the clip
// rectangle first. Both entry points snap the vertex position, then describe the attributes as a
// TGradients: a base at an origin plus slopes. A line has slopes along its major axis only; a
// point has none.
constexpr double kLineSubpixels = 256.0;

// As the triangle snap: values that slipped past clipping are held in a defined range.
double Snapped(float value)
{
    // NaN fails the self-comparison and becomes 0; infinities clamp to the limits, so llround gets
    // a value it can represent.
    const double v = value == value ? std::clamp(static_cast<double>(value), -1048576.0, 1048576.0) : 0.0;
    return static_cast<double>(std::llround(v * kLineSubpixels)) / kLineSubpixels;
}

// Index of the pixel whose diamond holds a coordinate.
int64_t RoundPixel(double value)
{
    // Halves go up for either sign: 2.5 gives 3 and -0.5 gives 0.
    return static_cast<int64_t>(std::floor(value + 0.5));
}

bool Inside(const TRasterTarget& target, int64_t x, int64_t y)
{
    return x >= target.clipLeft && x < target.clipRight && y >= target.clipTop && y < target.clipBottom;
}

void VertexValues(const TScreenVertex& v, bool perspective, double out[kAttrCount])
{
    // Colour and texture coordinates divided by depth are linear on screen, so they are scaled by
    // rhw here. With equal rhw at both ends plain interpolation is enough, and q stays 1.
    double q = perspective ? v.rhw : 1.0;
    out[kAttrZ] = v.z;
    out[kAttrQ] = v.rhw;
    for (int c = 0; c < 4; ++c)
        out[kAttrB + c] = v.colour[c] * q;
    out[kAttrU] = v.u * q;
    out[kAttrV] = v.v * q;
}

void SetConstantColour(const TScreenVertex& a, const TScreenVertex& b, TGradients& g)
{
    g.constantColour = true;
    g.colour = 0;
    for (int c = 0; c < 4; ++c)
        g.constantColour = g.constantColour && a.colour[c] == b.colour[c];
    if (g.constantColour)
        for (int c = 0; c < 4; ++c)
            g.colour |= static_cast<uint32_t>(std::clamp(std::lround(a.colour[c]), 0L, 255L)) << (c * 8);
}

} // namespace

void DrawLine(const TPixelState& state, const TRasterTarget& target, const TScreenVertex& a,
              const TScreenVertex& b, bool lastPixel)
{
    const double ax = Snapped(a.x), ay = Snapped(a.y), bx = Snapped(b.x), by = Snapped(b.y);
    const double dx = bx - ax, dy = by - ay;
    const bool xMajor = std::fabs(dx) >= std::fabs(dy);

    TGradients g{};
    g.ox = ax;
    g.oy = ay;
    g.perspective = a.rhw != b.rhw;
    g.linear = state.magFilter == TFilter::kLinear;
    SetConstantColour(a, b, g);
    double va[kAttrCount], vb[kAttrCount];
    VertexValues(a, g.perspective, va);
    VertexValues(b, g.perspective, vb);
    const double major = xMajor ? dx : dy;
    for (int k = 0; k < kAttrCount; ++k) {
        g.base[k] = va[k];
        // Both ends can snap to the same point; the slope is then 0 instead of a division by zero.
        double slope = major != 0.0 ? (vb[k] - va[k]) / major : 0.0;
        (xMajor ? g.dx[k] : g.dy[k]) = slope;
    }

    const int64_t start = RoundPixel(xMajor ? ax : ay);
    const int64_t end = RoundPixel(xMajor ? bx : by);
    const int64_t step = end >= start ? 1 : -1;
    // From 2 to 5 the loop visits 2, 3, 4, and also 5 with lastPixel; from 5 to 2 it visits 5, 4,
    // 3, and then 2. When both ends round to one pixel, it is drawn only with lastPixel.
    const int64_t stop = lastPixel ? end + step : end;
    for (int64_t i = start; i != stop; i += step) {
        int64_t px, py;
        if (xMajor) {
            px = i;
            py = dx != 0.0 ? RoundPixel(ay + (static_cast<double>(i) - ax) * dy / dx) : RoundPixel(ay);
        } else {
            py = i;
            px = dy != 0.0 ? RoundPixel(ax + (static_cast<double>(i) - ay) * dx / dy) : RoundPixel(ax);
        }
        // Tested in 64 bits, before the narrowing to int.
        if (Inside(target, px, py))
            ShadeSpan(state, target, g, static_cast<int>(px), static_cast<int>(py), 1);
    }
}

void DrawPoint(const TPixelState& state, const TRasterTarget& target, const TScreenVertex& a)
{
    // The unit square around the vertex holds the centre of exactly one pixel under the
    // top-left rule: its left and top edges are inside.
    const int64_t px = static_cast<int64_t>(std::ceil(Snapped(a.x) - 0.5));
    // An exact half goes down, unlike in RoundPixel: 3.5 gives 3.
    const int64_t py = static_cast<int64_t>(std::ceil(Snapped(a.y) - 0.5));
    if (!Inside(target, px, py))
        return;
    TGradients g{};
    // With the origin on the pixel itself and zero slopes, the base values apply there unchanged.
    g.ox = static_cast<double>(px);
    g.oy = static_cast<double>(py);
    g.linear = state.magFilter == TFilter::kLinear;
    SetConstantColour(a, a, g);
    VertexValues(a, false, g.base);
    ShadeSpan(state, target, g, static_cast<int>(px), static_cast<int>(py), 1);
}

} // namespace D3D9Soft
