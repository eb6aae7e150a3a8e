// Primitive assembly: lists, strips and fans, clipping of what leaves the frustum or the
// guard band, and the rectangle path for screen-aligned quads of 2D drawing.
#include "platform/d3d9/raster_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/d3d9/raster_fill.h"

namespace D3D9Soft {

namespace {

// Draws smaller than this stay on the calling thread: waking the workers would cost more
// than they save.
constexpr double kMinParallelRows = 64;
constexpr double kMinParallelPixels = 65536;
// Two bands a thread even out primitives that cover rows unevenly; a band is never thinner
// than this many rows, since every band a primitive crosses sets it up again.
constexpr int kBandsPerThread = 2;
constexpr int kMinBandRows = 16;
// Bands placed by their work may be thinner, down to this; a primitive's set-up is weighed as
// this many pixels when the work is shared out.
constexpr int kMinBalancedBandRows = 4;
constexpr double kStepSetUpPixels = 48.0;
// Work (in pixels) that pays for one more band: a worker woken for less costs more than it
// takes off the others. A shared draw keeps at least two bands.
constexpr double kMinBandWork = 32768.0;
// A draw with less work than this stays on the calling thread, in one band, whatever its extent:
// a page of text (about 1 ms on one thread) took 1.4 to 1.8 times the CPU on 8 threads, for a
// wall time from 0.9 to 1.3 times that of one thread depending on the machine's load.
constexpr double kMinSharedWork = 8 * kMinBandWork;

struct TSequential {
    uint32_t operator()(uint64_t i) const { return static_cast<uint32_t>(i); }
};

// The vertices of one run of a batched draw.
struct TFromVertex {
    uint32_t first;
    uint32_t operator()(uint64_t i) const { return first + static_cast<uint32_t>(i); }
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

// Whether the triangles (i0, i1, i2) and (j0, j1, j2) form one rectangle (a, b, c, d) =
// (i0, i1, i2, j2).
bool IsRectanglePair(const TVertexBatch& b, uint32_t i0, uint32_t i1, uint32_t i2, uint32_t j0, uint32_t j1,
                     uint32_t j2)
{
    if ((b.outCodes[i0] | b.outCodes[i1] | b.outCodes[i2] | b.outCodes[j0] | b.outCodes[j1] | b.outCodes[j2]) != 0)
        return false;
    if (!SameVertex(b, i0, j0) || !SameVertex(b, i2, j1))
        return false;
    return IsScreenRectangle(b.screen[i0], b.screen[i1], b.screen[i2], b.screen[j2]);
}

// What assembly hands on: one drawing step, named by the batch indices it reads. Points come
// only unclipped; the rest clip themselves when drawn.
enum class TStep : uint8_t { kPoint, kLine, kTriangle, kRectangle };

struct TStepRecord {
    TStep step;
    uint32_t i[4];
};

void DrawStep(const TDrawSetup& s, const TVertexBatch& b, TStep step, const uint32_t* i)
{
    switch (step) {
    case TStep::kPoint: DrawPoint(s.pixel, s.target, b.screen[i[0]]); break;
    case TStep::kLine: Line(s, b, i[0], i[1]); break;
    case TStep::kTriangle: Triangle(s, b, i[0], i[1], i[2]); break;
    case TStep::kRectangle:
        DrawRectangle(s.pixel, s.target, s.cull, b.screen[i[0]], b.screen[i[1]], b.screen[i[2]], b.screen[i[3]]);
        break;
    }
}

// Turns lists, strips and fans into steps, in drawing order, for the sink (a callable taking
// a TStep and four indices).
template <typename Index, typename Sink>
void Assemble(uint32_t type, uint32_t count, const TVertexBatch& b, Index index, Sink&& sink)
{
    switch (type) {
    case kPointList:
        for (uint32_t k = 0; k < count; ++k) {
            const uint32_t i = index(k);
            if (b.outCodes[i] == 0)
                sink(TStep::kPoint, i, 0, 0, 0);
        }
        break;
    case kLineList:
        for (uint32_t k = 0; k < count; ++k)
            sink(TStep::kLine, index(2ull * k), index(2ull * k + 1), 0, 0);
        break;
    case kLineStrip:
        for (uint32_t k = 0; k < count; ++k)
            sink(TStep::kLine, index(k), index(k + 1ull), 0, 0);
        break;
    case kTriangleList:
        for (uint32_t k = 0; k < count;) {
            const uint32_t i0 = index(3ull * k), i1 = index(3ull * k + 1), i2 = index(3ull * k + 2);
            if (k + 1 < count) {
                const uint32_t j0 = index(3ull * k + 3), j1 = index(3ull * k + 4), j2 = index(3ull * k + 5);
                if (IsRectanglePair(b, i0, i1, i2, j0, j1, j2)) {
                    sink(TStep::kRectangle, i0, i1, i2, j2);
                    k += 2;
                    continue;
                }
            }
            sink(TStep::kTriangle, i0, i1, i2, 0);
            ++k;
        }
        break;
    case kTriangleStrip:
        // Every second triangle of a strip is taken in reverse so that all keep one winding.
        for (uint32_t k = 0; k < count; ++k) {
            if (k % 2 == 0)
                sink(TStep::kTriangle, index(k), index(k + 1ull), index(k + 2ull), 0);
            else
                sink(TStep::kTriangle, index(k + 1ull), index(k), index(k + 2ull), 0);
        }
        break;
    case kTriangleFan:
        if (count == 2 && IsRectanglePair(b, index(0), index(1), index(2), index(0), index(2), index(3))) {
            sink(TStep::kRectangle, index(0), index(1), index(2), index(3));
            break;
        }
        for (uint32_t k = 0; k < count; ++k)
            sink(TStep::kTriangle, index(0), index(k + 1ull), index(k + 2ull), 0);
        break;
    default:
        break;
    }
}

// The steps of a shared draw, each listed under every band its rows may reach, so that a band
// sets up only the primitives that reach it. Band edges follow the work rather than the rows:
// particles or a text page fill a few rows, and equal rows would leave most threads idle.
// Where an edge falls changes no pixel. Kept per thread and reused from draw to draw.
struct TBandBins {
    struct TBinned {
        TStepRecord record;
        int first, last; // rows the step may reach
        uint32_t run;    // the run of a batched draw it belongs to
    };
    std::vector<TBinned> steps;
    std::vector<std::vector<uint32_t>> bands;
    std::vector<int> starts;   // first row of each band, then the end of the last
    std::vector<double> work;  // per row: the change of work from the row before, then the work
    // per row: the change from the row before, then how many steps a band starting there cuts
    std::vector<int> cuts;
    int top = 0, bottom = 0;

    void Begin(int clipTop, int clipBottom)
    {
        top = clipTop;
        bottom = clipBottom;
        steps.clear();
        work.assign(static_cast<size_t>(bottom - top) + 1, 0.0);
        cuts.assign(static_cast<size_t>(bottom - top) + 1, 0);
    }

    // A step that may reach rows rowFirst..rowLast at most (its clip rectangle's).
    void Add(const TVertexBatch& b, TStep step, uint32_t i0, uint32_t i1, uint32_t i2, uint32_t i3, double width,
             int rowFirst, int rowLast, uint32_t run)
    {
        const uint32_t i[4] = {i0, i1, i2, i3};
        const int corners = step == TStep::kPoint ? 1 : step == TStep::kLine ? 2 : step == TStep::kTriangle ? 3 : 4;
        int first = rowFirst, last = rowLast;
        if (first > last)
            return;
        bool bounded = true;
        float low = 0.0f, high = 0.0f, left = 0.0f, right = 0.0f;
        for (int k = 0; k < corners && bounded; ++k) {
            const TScreenVertex& v = b.screen[i[k]];
            // Clipped geometry, or values no row can hold, may reach any band.
            bounded = b.outCodes[i[k]] == 0 && std::isfinite(v.y) && std::fabs(v.y) < 1e9f && std::isfinite(v.x);
            low = k == 0 ? v.y : std::min(low, v.y);
            high = k == 0 ? v.y : std::max(high, v.y);
            left = k == 0 ? v.x : std::min(left, v.x);
            right = k == 0 ? v.x : std::max(right, v.x);
        }
        double columns = width;
        if (bounded) {
            // Triangles and rectangles light the rows of centres inside their snapped extent,
            // found as their rasterizer finds them, so a band they only graze never sets them up.
            // A row of margin beyond the extent covers the line and point rules, which may
            // light the row just outside.
            if (corners >= 3) {
                const TScreenVertex* const vertices[4] = {&b.screen[i0], &b.screen[i1], &b.screen[i2],
                                                          &b.screen[i3]};
                int rowFirst = 0, rowLast = 0;
                if (!CoveredRows(vertices, corners, rowFirst, rowLast))
                    return;
                first = std::max(first, rowFirst);
                last = std::min(last, rowLast);
            } else {
                first = std::max(first, static_cast<int>(std::floor(low)) - 1);
                last = std::min(last, static_cast<int>(std::ceil(high)) + 1);
            }
            if (first > last)
                return;
            columns = std::min<double>(width, static_cast<double>(right) - left + 1.0);
        }
        steps.push_back({{step, {i0, i1, i2, i3}}, first, last, run});
        if (first < last) {
            ++cuts[static_cast<size_t>(first - top) + 1];
            --cuts[static_cast<size_t>(last - top) + 1];
        }
        // Set-up counts as a few dozen pixels; a triangle fills about half its box.
        const double rowsReached = last - first + 1;
        const double pixels = columns * rowsReached * (step == TStep::kTriangle ? 0.5 : 1.0);
        const double perRow = (kStepSetUpPixels + pixels) / rowsReached;
        work[static_cast<size_t>(first - top)] += perRow;
        work[static_cast<size_t>(last - top) + 1] -= perRow;
    }

    // Places at most count band edges (none for too little work) so that each band holds about
    // an equal share of the work, each moved to the row near it that the fewest steps cross (a
    // step that crosses an edge is set up in both bands: text lines and their gaps), then lists
    // every step under the bands it reaches, in the draw's order.
    void Finish(int count, bool shareAnyWork)
    {
        const int rows = bottom - top;
        double total = 0.0, running = 0.0;
        int cut = 0;
        for (int r = 0; r < rows; ++r) {
            running += work[static_cast<size_t>(r)];
            total += running;
            work[static_cast<size_t>(r)] = total; // the work above row top + r + 1
            cut += cuts[static_cast<size_t>(r)];
            cuts[static_cast<size_t>(r)] = cut;
        }
        if (total < kMinSharedWork && !shareAnyWork)
            count = 1;
        else
            count = std::clamp(static_cast<int>(total / kMinBandWork), 2, count);
        const int reach = std::max(1, rows / count / 4);
        starts.assign(1, top);
        for (int band = 1, r = 0; band < count; ++band) {
            while (r < rows && work[static_cast<size_t>(r)] < total * band / count)
                ++r;
            const int balanced = top + r + 1;
            const int lowest = std::max(starts.back() + kMinBalancedBandRows, balanced - reach);
            const int highest = std::min(bottom - kMinBalancedBandRows, balanced + reach);
            if (lowest > highest)
                break;
            int best = std::clamp(balanced, lowest, highest);
            for (int row = lowest; row <= highest; ++row) {
                const int here = cuts[static_cast<size_t>(row - top)], there = cuts[static_cast<size_t>(best - top)];
                if (here < there || (here == there && std::abs(row - balanced) < std::abs(best - balanced)))
                    best = row;
            }
            starts.push_back(best);
        }
        starts.push_back(bottom);
        const size_t used = starts.size() - 1;
        if (bands.size() < used)
            bands.resize(used);
        for (size_t k = 0; k < used; ++k)
            bands[k].clear();
        for (uint32_t number = 0; number < steps.size(); ++number) {
            for (int band = BandOf(steps[number].first), end = BandOf(steps[number].last); band <= end; ++band)
                bands[static_cast<size_t>(band)].push_back(number);
        }
    }

    int Count() const { return static_cast<int>(starts.size()) - 1; }

    // The band holding row (a row inside the bands).
    int BandOf(int row) const
    {
        return static_cast<int>(std::upper_bound(starts.begin() + 1, starts.end() - 1, row) - starts.begin()) - 1;
    }
};

TBandBins& BinsOfThisThread()
{
    thread_local TBandBins bins;
    return bins;
}

// Writes the draw's waiting fill over rows top .. bottom - 1, every column.
void FillRows(const TDrawSetup& setup, int top, int bottom)
{
    const TRasterTarget& t = setup.target;
    FillRect(t.pixels, static_cast<size_t>(t.pitch), 0, top, t.width, bottom, setup.fillColour);
}

template <typename Sink>
void AssembleAny(uint32_t type, uint32_t count, const TVertexBatch& b, const uint16_t* indices16,
                 const uint32_t* indices32, uint32_t baseIndex, Sink&& sink)
{
    if (indices16)
        Assemble(type, count, b, TIndexed<uint16_t>{indices16, baseIndex}, sink);
    else if (indices32)
        Assemble(type, count, b, TIndexed<uint32_t>{indices32, baseIndex}, sink);
    else
        Assemble(type, count, b, TSequential{}, sink);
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
    return IsLargeDraw(setup, batch, 0, vertexCount);
}

bool IsLargeDraw(const TDrawSetup& setup, const TVertexBatch& batch, uint32_t first, uint32_t vertexCount)
{
    const TRasterTarget& t = setup.target;
    double left = t.clipRight, right = t.clipLeft, top = t.clipBottom, bottom = t.clipTop;
    for (uint32_t i = first; i < first + vertexCount; ++i) {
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
    const int top = setup.target.clipTop, rows = setup.target.clipBottom - setup.target.clipTop;
    const int bands = setup.pool ? std::min(setup.pool->Threads() * kBandsPerThread, rows / kMinBandRows) : 1;
    if (bands <= 1) {
        if (setup.fillFirst)
            FillRows(setup, setup.target.clipTop, setup.target.clipBottom);
        AssembleAny(type, primitiveCount, batch, indices16, indices32, baseIndex,
                    [&](TStep step, uint32_t i0, uint32_t i1, uint32_t i2, uint32_t i3) {
                        const uint32_t i[4] = {i0, i1, i2, i3};
                        DrawStep(setup, batch, step, i);
                    });
        return;
    }
    // Steps are binned once, in order, so every band draws its primitives in the order of the
    // draw and the pixels stay those of one thread.
    TBandBins& bins = BinsOfThisThread();
    bins.Begin(top, top + rows);
    const double width = setup.target.clipRight - setup.target.clipLeft;
    AssembleAny(type, primitiveCount, batch, indices16, indices32, baseIndex,
                [&](TStep step, uint32_t i0, uint32_t i1, uint32_t i2, uint32_t i3) {
                    bins.Add(batch, step, i0, i1, i2, i3, width, top, top + rows - 1, 0);
                });
    bins.Finish(bands, setup.shareAnyWork);
    setup.pool->Run(bins.Count(), [&](int band) {
        TDrawSetup local = setup;
        local.target.clipTop = bins.starts[static_cast<size_t>(band)];
        local.target.clipBottom = bins.starts[static_cast<size_t>(band) + 1];
        if (setup.fillFirst)
            FillRows(setup, local.target.clipTop, local.target.clipBottom);
        for (const uint32_t number : bins.bands[static_cast<size_t>(band)]) {
            const TStepRecord& record = bins.steps[number].record;
            DrawStep(local, batch, record.step, record.i);
        }
    });
}

bool FirstStepCoversTarget(const TDrawSetup& setup, uint32_t type, uint32_t primitiveCount,
                           const TVertexBatch& batch, const uint16_t* indices16, const uint32_t* indices32,
                           uint32_t baseIndex, bool& opaqueDiffuse)
{
    const TRasterTarget& t = setup.target;
    opaqueDiffuse = false;
    if (setup.cull != TCull::kNone || primitiveCount == 0 || t.clipLeft != 0 || t.clipTop != 0 ||
        t.clipRight != t.width || t.clipBottom != t.height)
        return false;
    bool first = true, covers = false;
    AssembleAny(type, std::min<uint32_t>(primitiveCount, 2), batch, indices16, indices32, baseIndex,
                [&](TStep step, uint32_t i0, uint32_t i1, uint32_t i2, uint32_t i3) {
                    if (!first)
                        return;
                    first = false;
                    if (step != TStep::kRectangle)
                        return;
                    float left = 0, right = 0, top = 0, bottom = 0;
                    bool opaque = true;
                    int k = 0;
                    for (const uint32_t i : {i0, i1, i2, i3}) {
                        const TScreenVertex& v = batch.screen[i];
                        left = k == 0 ? v.x : std::min(left, v.x);
                        right = k == 0 ? v.x : std::max(right, v.x);
                        top = k == 0 ? v.y : std::min(top, v.y);
                        bottom = k == 0 ? v.y : std::max(bottom, v.y);
                        opaque = opaque && v.colour[kAlpha] >= 255.0f;
                        ++k;
                    }
                    // Pixel centres lie at integers: a quarter pixel beyond the outer centres
                    // covers them whatever the sub-pixel snapping.
                    covers = left <= -0.25f && top <= -0.25f && right >= t.width - 0.75f &&
                             bottom >= t.height - 0.75f;
                    opaqueDiffuse = opaque;
                });
    return covers;
}

void DrawRuns(const TDrawSetup& setup, const TDrawRun* runs, size_t runCount, const TVertexBatch& batch)
{
    const int top = setup.target.clipTop, rows = setup.target.clipBottom - setup.target.clipTop;
    const int bands = setup.pool ? std::min(setup.pool->Threads() * kBandsPerThread, rows / kMinBandRows) : 1;
    if (bands <= 1) {
        TDrawSetup local = setup;
        for (size_t r = 0; r < runCount; ++r) {
            const TDrawRun& run = runs[r];
            local.transform = run.transform;
            local.target = ClippedToRun(setup.target, run);
            if (run.clipLeft >= run.clipRight || run.clipTop >= run.clipBottom)
                continue;
            Assemble(kTriangleList, run.primitiveCount, batch, TFromVertex{run.first},
                     [&](TStep step, uint32_t i0, uint32_t i1, uint32_t i2, uint32_t i3) {
                         const uint32_t i[4] = {i0, i1, i2, i3};
                         DrawStep(local, batch, step, i);
                     });
        }
        return;
    }
    TBandBins& bins = BinsOfThisThread();
    bins.Begin(top, top + rows);
    for (size_t r = 0; r < runCount; ++r) {
        const TDrawRun& run = runs[r];
        if (run.clipLeft >= run.clipRight || run.clipTop >= run.clipBottom)
            continue;
        const double width = run.clipRight - run.clipLeft;
        const int first = std::max(run.clipTop, top), last = std::min(run.clipBottom, top + rows) - 1;
        Assemble(kTriangleList, run.primitiveCount, batch, TFromVertex{run.first},
                 [&](TStep step, uint32_t i0, uint32_t i1, uint32_t i2, uint32_t i3) {
                     bins.Add(batch, step, i0, i1, i2, i3, width, first, last, static_cast<uint32_t>(r));
                 });
    }
    bins.Finish(bands, setup.shareAnyWork);
    setup.pool->Run(bins.Count(), [&](int band) {
        const int bandTop = bins.starts[static_cast<size_t>(band)];
        const int bandBottom = bins.starts[static_cast<size_t>(band) + 1];
        TDrawSetup local = setup;
        uint32_t current = UINT32_MAX;
        for (const uint32_t number : bins.bands[static_cast<size_t>(band)]) {
            const TBandBins::TBinned& binned = bins.steps[number];
            if (binned.run != current) {
                current = binned.run;
                const TDrawRun& run = runs[current];
                local.transform = run.transform;
                local.target.clipLeft = run.clipLeft;
                local.target.clipRight = run.clipRight;
                local.target.clipTop = std::max(run.clipTop, bandTop);
                local.target.clipBottom = std::min(run.clipBottom, bandBottom);
            }
            DrawStep(local, batch, binned.record.step, binned.record.i);
        }
    });
}

} // namespace D3D9Soft
