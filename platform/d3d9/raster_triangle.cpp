// Triangle and rectangle coverage: vertices snapped to 1/256 pixel, exact integer edge
// functions with the top-left rule, one run per row handed to the pixel stage.
#include "platform/d3d9/raster_triangle.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/d3d9/raster_general.h"
#include "platform/d3d9/raster_prefetch.h"
#include "platform/d3d9/raster_span.h"
#include "platform/d3d9/raster_stage.h"

namespace D3D9Soft {

namespace {

constexpr int kSubBits = 8;
constexpr int64_t kSub = 1 << kSubBits;

// Clipping keeps vertices inside the guard band; the clamp only keeps arithmetic on values
// that slipped through (not a number, rounding at the band's edge) defined.
constexpr double kSnapLimit = 1 << 20;

// std::llround of a value within +-2^52, without the library call that every vertex of every
// primitive took: the fraction that truncation leaves is exact.
inline int64_t RoundHalfAway(double value)
{
    const auto whole = static_cast<int64_t>(value);
    const double rest = value - static_cast<double>(whole);
    return whole + (rest >= 0.5 ? 1 : 0) - (rest <= -0.5 ? 1 : 0);
}

int64_t Snap(float value)
{
    const double v = value == value ? std::clamp(static_cast<double>(value), -kSnapLimit, kSnapLimit) : 0.0;
    return RoundHalfAway(v * kSub);
}

int64_t FloorDiv(int64_t n, int64_t d) // d > 0
{
    int64_t q = n / d;
    return (n % d != 0 && n < 0) ? q - 1 : q;
}

int64_t CeilDiv(int64_t n, int64_t d) // d > 0
{
    return -FloorDiv(-n, d);
}

struct TSnapped {
    int64_t x[3], y[3];
};

// One edge a -> b of a clockwise triangle: E(px, py) = A px + K(py) >= bias inside.
struct TEdge {
    int64_t a;    // coefficient of the pixel column
    int64_t b;    // K(py) = b * py + c
    int64_t c;
    int64_t bias; // 0 on top and left edges, 1 elsewhere
};

TEdge MakeEdge(int64_t xa, int64_t ya, int64_t xb, int64_t yb)
{
    TEdge e;
    e.a = -(yb - ya) * kSub;
    e.b = (xb - xa) * kSub;
    e.c = -(xb - xa) * ya + (yb - ya) * xa;
    bool topLeft = (ya == yb && xb > xa) || (yb < ya);
    e.bias = topLeft ? 0 : 1;
    return e;
}

// An edge's bound on the columns of one row after another, from row first on: the quotient and
// remainder of (K(py) - bias) / |A| stepped from row to row, so that a row costs no division.
class TEdgeWalk {
public:
    TEdgeWalk(const TEdge& e, int64_t first) : mA(e.a), mD(e.a < 0 ? -e.a : e.a)
    {
        const int64_t m = e.b * first + e.c - e.bias;
        if (mA == 0) {
            mQ = m; // K(py) - bias: the row is inside while it is not negative
            mStepQ = e.b;
            return;
        }
        mQ = FloorDiv(m, mD);
        mR = m - mQ * mD;
        mStepQ = FloorDiv(e.b, mD);
        mStepR = e.b - mStepQ * mD;
    }

    // Narrows [lo, hi] to the columns of the current row inside the edge.
    void Apply(int64_t& lo, int64_t& hi) const
    {
        if (mA > 0)
            lo = std::max(lo, -mQ);
        else if (mA < 0)
            hi = std::min(hi, mQ);
        else if (mQ < 0)
            hi = lo - 1;
    }

    void NextRow()
    {
        mQ += mStepQ;
        if (mA == 0)
            return;
        mR += mStepR;
        if (mR >= mD) {
            mR -= mD;
            ++mQ;
        }
    }

private:
    int64_t mA, mD;
    int64_t mQ = 0, mR = 0;
    int64_t mStepQ = 0, mStepR = 0;
};

TFilter ChooseFilter(const TPixelState& state, const TGradients& g, const TScreenVertex& a)
{
    if (state.minFilter == state.magFilter || !state.textured)
        return state.magFilter;
    // Texels covered by one pixel, measured at the first vertex: more than one minifies.
    double dudx = g.dx[kAttrU], dudy = g.dy[kAttrU], dvdx = g.dx[kAttrV], dvdy = g.dy[kAttrV];
    if (g.perspective && a.rhw != 0.0f) {
        double q = a.rhw;
        dudx = (dudx - a.u * g.dx[kAttrQ]) / q;
        dudy = (dudy - a.u * g.dy[kAttrQ]) / q;
        dvdx = (dvdx - a.v * g.dx[kAttrQ]) / q;
        dvdy = (dvdy - a.v * g.dy[kAttrQ]) / q;
    }
    double footprint = std::fabs(dudx * dvdy - dudy * dvdx) * state.texture.width * state.texture.height;
    return footprint > 1.0 ? state.minFilter : state.magFilter;
}

// How many rows ahead a triangle asks for its target and depth lines.
constexpr int64_t kPrefetchRows = 2;

void PrefetchRow(const TPixelState& state, const TRasterTarget& target, int64_t py, int64_t lo, int64_t hi)
{
    hi = std::min(hi, lo + kPrefetchColumns - 1);
    PrefetchLines(target.pixels + py * target.pitch, lo, hi);
    if (target.depth && (state.depthTest || state.depthWrite))
        PrefetchLines(target.depth + py * target.depthPitch, lo, hi);
}

bool SnapAndOrient(const TScreenVertex& a, const TScreenVertex& b, const TScreenVertex& c, TCull cull, TSnapped& s,
                   int64_t& area)
{
    const TScreenVertex* v[3] = {&a, &b, &c};
    for (int i = 0; i < 3; ++i) {
        s.x[i] = Snap(v[i]->x);
        s.y[i] = Snap(v[i]->y);
    }
    area = (s.x[1] - s.x[0]) * (s.y[2] - s.y[0]) - (s.x[2] - s.x[0]) * (s.y[1] - s.y[0]);
    if (area == 0)
        return false;
    if (cull == TCull::kClockwise && area > 0)
        return false;
    if (cull == TCull::kCounterClockwise && area < 0)
        return false;
    return true;
}

} // namespace

bool BuildGradients(const TPixelState& state, const TScreenVertex& a, const TScreenVertex& b,
                    const TScreenVertex& c, TGradients& g)
{
    const double ax = static_cast<double>(Snap(a.x)) / kSub, ay = static_cast<double>(Snap(a.y)) / kSub;
    const double dx1 = static_cast<double>(Snap(b.x)) / kSub - ax, dy1 = static_cast<double>(Snap(b.y)) / kSub - ay;
    const double dx2 = static_cast<double>(Snap(c.x)) / kSub - ax, dy2 = static_cast<double>(Snap(c.y)) / kSub - ay;
    const double det = dx1 * dy2 - dx2 * dy1;
    if (det == 0.0)
        return false;
    g.ox = ax;
    g.oy = ay;
    g.perspective = !(a.rhw == b.rhw && b.rhw == c.rhw);

    const TScreenVertex* v[3] = {&a, &b, &c};
    double values[3][kAttrCount];
    for (int i = 0; i < 3; ++i) {
        double q = g.perspective ? v[i]->rhw : 1.0;
        values[i][kAttrZ] = v[i]->z;
        values[i][kAttrQ] = v[i]->rhw;
        for (int ch = 0; ch < 4; ++ch)
            values[i][kAttrB + ch] = v[i]->colour[ch] * q;
        values[i][kAttrU] = v[i]->u * q;
        values[i][kAttrV] = v[i]->v * q;
    }
    for (int k = 0; k < kAttrCount; ++k) {
        double d1 = values[1][k] - values[0][k];
        double d2 = values[2][k] - values[0][k];
        g.base[k] = values[0][k];
        g.dx[k] = (d1 * dy2 - d2 * dy1) / det;
        g.dy[k] = (d2 * dx1 - d1 * dx2) / det;
    }

    g.constantColour = true;
    for (int ch = 0; ch < 4; ++ch)
        g.constantColour = g.constantColour && a.colour[ch] == b.colour[ch] && a.colour[ch] == c.colour[ch];
    g.colour = 0;
    if (g.constantColour) {
        for (int ch = 0; ch < 4; ++ch) {
            uint32_t value = static_cast<uint32_t>(std::clamp(std::lround(a.colour[ch]), 0L, 255L));
            g.colour |= value << (ch * 8);
        }
    }
    g.linear = ChooseFilter(state, g, a) == TFilter::kLinear;
    // As SetUpAffineRun would step each run.
    g.stepsKnown = true;
    g.du = state.textured ? ToFixed(g.dx[kAttrU] * state.texture.width) : 0;
    g.dv = state.textured ? ToFixed(g.dx[kAttrV] * state.texture.height) : 0;
    g.flatColours = 0;
    for (int ch = 0; ch < 4; ++ch) {
        g.dcolour[ch] = g.constantColour ? 0 : ToFixed(g.dx[kAttrB + ch]);
        // A plane without steps has its base value wherever it is read.
        if (g.dx[kAttrB + ch] == 0.0 && g.dy[kAttrB + ch] == 0.0) {
            g.flatColours |= static_cast<uint8_t>(1u << ch);
            g.colourStart[ch] = ToFixed(g.base[kAttrB + ch]);
        }
    }
    return true;
}

bool CoveredRows(const TScreenVertex* const* corners, int count, int& first, int& last)
{
    int64_t low = Snap(corners[0]->y), high = low;
    for (int k = 1; k < count; ++k) {
        const int64_t y = Snap(corners[k]->y);
        low = std::min(low, y);
        high = std::max(high, y);
    }
    // As DrawTriangle and DrawRectangle bound their rows: a triangle lights centres on its
    // bottom row's line only through an edge rule, a rectangle's bottom edge is outside.
    const int64_t rowLo = CeilDiv(low, kSub);
    const int64_t rowHi = count == 4 ? CeilDiv(high, kSub) - 1 : FloorDiv(high, kSub);
    if (rowLo > rowHi)
        return false;
    first = static_cast<int>(std::clamp<int64_t>(rowLo, INT32_MIN, INT32_MAX));
    last = static_cast<int>(std::clamp<int64_t>(rowHi, INT32_MIN, INT32_MAX));
    return true;
}

void DrawTriangle(const TPixelState& state, const TRasterTarget& target, TCull cull, const TScreenVertex& a,
                  const TScreenVertex& b, const TScreenVertex& c)
{
    TSnapped s;
    int64_t area;
    if (!SnapAndOrient(a, b, c, cull, s, area))
        return;
    const int64_t minX = std::min({s.x[0], s.x[1], s.x[2]}), maxX = std::max({s.x[0], s.x[1], s.x[2]});
    const int64_t minY = std::min({s.y[0], s.y[1], s.y[2]}), maxY = std::max({s.y[0], s.y[1], s.y[2]});
    const int64_t colLo = std::max<int64_t>(CeilDiv(minX, kSub), target.clipLeft);
    const int64_t colHi = std::min<int64_t>(FloorDiv(maxX, kSub), target.clipRight - 1);
    const int64_t rowLo = std::max<int64_t>(CeilDiv(minY, kSub), target.clipTop);
    const int64_t rowHi = std::min<int64_t>(FloorDiv(maxY, kSub), target.clipBottom - 1);
    if (colLo > colHi || rowLo > rowHi)
        return;
    TGradients g;
    if (!BuildGradients(state, a, b, c, g))
        return;
    if (area < 0) {
        std::swap(s.x[1], s.x[2]);
        std::swap(s.y[1], s.y[2]);
    }
    TEdgeWalk edges[3] = {TEdgeWalk(MakeEdge(s.x[0], s.y[0], s.x[1], s.y[1]), rowLo),
                          TEdgeWalk(MakeEdge(s.x[1], s.y[1], s.x[2], s.y[2]), rowLo),
                          TEdgeWalk(MakeEdge(s.x[2], s.y[2], s.x[0], s.y[0]), rowLo)};
    auto bounds = [&](int64_t& lo, int64_t& hi) {
        lo = colLo;
        hi = colHi;
        for (const TEdgeWalk& e : edges)
            e.Apply(lo, hi);
        return lo <= hi;
    };
    // Each row the triangle covers, with the target rows a few below asked for ahead.
    const auto eachRow = [&](auto&& shade) {
        for (int64_t py = rowLo; py <= rowHi; ++py, edges[0].NextRow(), edges[1].NextRow(), edges[2].NextRow()) {
            int64_t lo, hi;
            if (!bounds(lo, hi))
                continue;
            if (py + kPrefetchRows <= rowHi)
                PrefetchRow(state, target, py + kPrefetchRows, lo, hi);
            shade(static_cast<int>(lo), static_cast<int>(py), static_cast<int>(hi - lo + 1));
        }
    };
    // Perspective rows always take the block pipeline (no fused path steps them): its steps are
    // chosen once for the triangle, and each row is prepared while the row before is shaded.
    if (g.perspective && !state.reference) {
        const TPipelineSteps steps = ChoosePipelineSteps(state, target, g.linear);
        TPreparedRun runs[2];
        const TPreparedRun* waiting = nullptr;
        int slot = 0;
        eachRow([&](int x, int y, int count) {
            TPreparedRun& next = runs[slot];
            slot ^= 1;
            PreparePerspectiveRun(state, g, x, y, count, next);
            if (waiting)
                ShadePreparedRun(state, target, g, steps, *waiting);
            waiting = &next;
        });
        if (waiting)
            ShadePreparedRun(state, target, g, steps, *waiting);
        return;
    }
    eachRow([&](int x, int y, int count) { ShadeSpan(state, target, g, x, y, count); });
}

void DrawRectangle(const TPixelState& state, const TRasterTarget& target, TCull cull, const TScreenVertex& a,
                   const TScreenVertex& b, const TScreenVertex& c, const TScreenVertex& d)
{
    TSnapped s;
    int64_t area;
    if (!SnapAndOrient(a, b, c, cull, s, area))
        return;
    const int64_t xs[4] = {s.x[0], s.x[1], s.x[2], Snap(d.x)};
    const int64_t ys[4] = {s.y[0], s.y[1], s.y[2], Snap(d.y)};
    // Left and top edges are inside, right and bottom edges outside.
    const int64_t colLo = std::max<int64_t>(CeilDiv(*std::min_element(xs, xs + 4), kSub), target.clipLeft);
    const int64_t colHi = std::min<int64_t>(CeilDiv(*std::max_element(xs, xs + 4), kSub) - 1, target.clipRight - 1);
    const int64_t rowLo = std::max<int64_t>(CeilDiv(*std::min_element(ys, ys + 4), kSub), target.clipTop);
    const int64_t rowHi = std::min<int64_t>(CeilDiv(*std::max_element(ys, ys + 4), kSub) - 1, target.clipBottom - 1);
    // Nothing inside the clip (a band's rows, say): the set-up below would be wasted.
    if (colLo > colHi || rowLo > rowHi)
        return;
    TGradients g;
    if (!BuildGradients(state, a, b, c, g))
        return;
    ShadeRows(state, target, g, static_cast<int>(colLo), static_cast<int>(rowLo), static_cast<int>(rowHi + 1),
              static_cast<int>(colHi - colLo + 1));
}

} // namespace D3D9Soft
