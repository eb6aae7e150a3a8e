// The spline path's maths: segment points, sampled length, derived timing, split and nearest point.
#include "game/scene/splinepath.h"

#include <cmath>
#include <limits>

using namespace LF50;

namespace {

float SplineDistance(const TVec2& a, const TVec2& b)
{
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    return std::sqrt(dx * dx + dy * dy);
}

TVec2 SplineLerp(const TVec2& a, const TVec2& b, float u)
{
    return TVec2(a.x + (b.x - a.x) * u, a.y + (b.y - a.y) * u);
}

// The next sample parameter, or 1 once the float sum stops moving (a tiny step would stall it).
float NextSplineSample(float u, float step)
{
    const float next = u + step;
    return next > u ? next : 1.0f;
}

} // namespace

int32_t SplineTruncate(float value)
{
    if (std::isnan(value))
        return 0;
    // The constant rounds to 2147483648 as a float, so the test catches 2^31 itself. The largest
    // float below it, 2147483520, still converts; a cast beyond the range would be undefined.
    if (value >= 2147483647.0f)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

int32_t SplineClamp(int64_t value)
{
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

bool SplineSegmentControls(const std::vector<SplineBasePoint>& points, int32_t segment, TVec2 controls[4])
{
    const int64_t count = static_cast<int64_t>(points.size());
    if (count < 2 || segment < 0 || segment > count - 2)
        return false;
    const SplineBasePoint& a = points[static_cast<size_t>(segment)];
    const SplineBasePoint& b = points[static_cast<size_t>(segment) + 1];
    controls[0] = TVec2(static_cast<float>(a.mX), static_cast<float>(a.mY));
    // Handles are absolute positions, not offsets. No segment arrives at the first point, so its
    // outgoing handle sits in mVx1 and mVy1; later points keep theirs in mVx2 and mVy2.
    controls[1] = segment == 0 ? TVec2(static_cast<float>(a.mVx1), static_cast<float>(a.mVy1))
                               : TVec2(static_cast<float>(a.mVx2), static_cast<float>(a.mVy2));
    controls[2] = TVec2(static_cast<float>(b.mVx1), static_cast<float>(b.mVy1));
    controls[3] = TVec2(static_cast<float>(b.mX), static_cast<float>(b.mY));
    return true;
}

TVec2 EvaluateSplineSegment(const TVec2 controls[4], float u)
{
    // The four weights add up to 1; at u = 0.5 they are 0.125, 0.375, 0.375 and 0.125.
    const float v = 1.0f - u;
    const float b0 = v * v * v;
    const float b1 = 3.0f * u * v * v;
    const float b2 = 3.0f * u * u * v;
    const float b3 = u * u * u;
    return TVec2(b0 * controls[0].x + b1 * controls[1].x + b2 * controls[2].x + b3 * controls[3].x,
                 b0 * controls[0].y + b1 * controls[1].y + b2 * controls[2].y + b3 * controls[3].y);
}

float MeasureSplineSegment(const std::vector<SplineBasePoint>& points, int32_t segment, float step)
{
    TVec2 controls[4];
    // Written as a negation so that a NaN step is refused too.
    if (!(step > 0.0f) || !SplineSegmentControls(points, segment, controls))
        return 0.0f;
    float total = 0.0f;
    TVec2 previous = controls[0];
    // The sample at 0 is the start point and adds nothing. A straight 100-pixel segment with
    // evenly spaced handles and a step of 0.25 is sampled up to 0.75 and measures 75.
    for (float u = 0.0f; u < 1.0f; u = NextSplineSample(u, step)) {
        const TVec2 sample = EvaluateSplineSegment(controls, u);
        total += SplineDistance(previous, sample);
        previous = sample;
    }
    return total;
}

void RecomputeSplineTiming(SplinePath& path, float step)
{
    path.mLength = 0.0f;
    path.mMaxTime = 0.0f;
    std::vector<SplineBasePoint>& points = path.mBasePoints;
    if (points.size() < 2)
        return;
    points[0].mSpeed = 0.0f;
    points[0].mTime = 0.0f;
    // Speed carried from one segment into the next; the path starts at rest.
    float v = 0.0f;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const float length = MeasureSplineSegment(points, static_cast<int32_t>(i), step);
        path.mLength += length;
        SplineBasePoint& next = points[i + 1];
        next.mSpeed = 0.0f;
        next.mTime = 0.0f;
        // Once the path cannot be completed the loop still runs to add up the length, while the
        // remaining points keep speed and time 0.
        if (path.mMaxTime >= kSplineInfiniteTime)
            continue;
        const float a = points[i].mAcceleration;
        float t = 0.0f;
        if (a != 0.0f) {
            // Solves length = v * t + a * t * t / 2 for t. From rest, 100 pixels at a = 50 give d
            // = 10000, t = 2 and v = 100; another 100 at a = -50 give d = 0, t = 2 and v = 0. Were
            // that second segment longer, d would be negative: the item stops short of the next
            // point.
            const float d = 2.0f * length * a + v * v;
            // Also catches a NaN from sums that overflowed.
            t = d >= 0.0f ? (std::sqrt(d) - v) / a : -1.0f;
            if (!(t >= 0.0f)) {
                path.mMaxTime = kSplineInfiniteTime;
                continue;
            }
            v = v + a * t;
        } else {
            // Standing still without acceleration never arrives, so a path whose first point has
            // acceleration 0 cannot be completed.
            if (v == 0.0f) {
                path.mMaxTime = kSplineInfiniteTime;
                continue;
            }
            t = length / v;
        }
        path.mMaxTime += t;
        if (!std::isfinite(path.mMaxTime) || !std::isfinite(v)) {
            path.mMaxTime = kSplineInfiniteTime;
            continue;
        }
        next.mSpeed = v;
        next.mTime = path.mMaxTime;
    }
}

bool SplitSplineSegment(const std::vector<SplineBasePoint>& points, int32_t segment, float u, TVec2& r0, TVec2& r1)
{
    TVec2 c[4];
    if (!SplineSegmentControls(points, segment, c))
        return false;
    // Three lerps along the control polygon, then two between their results. The curve point lies
    // on the line from r0 to r1, so the handles meet there without a kink. q0 and q2 are not
    // handed out, so the neighbours' handles stay as they are.
    const TVec2 q0 = SplineLerp(c[0], c[1], u);
    const TVec2 q1 = SplineLerp(c[1], c[2], u);
    const TVec2 q2 = SplineLerp(c[2], c[3], u);
    r0 = SplineLerp(q0, q1, u);
    r1 = SplineLerp(q1, q2, u);
    return true;
}

bool FindNearestSplinePoint(const std::vector<SplineBasePoint>& points, const TVec2& q, float step,
                            SplineBasePoint& candidate, int32_t& segment)
{
    TVec2 c[4];
    if (!(step > 0.0f) || !SplineSegmentControls(points, 0, c))
        return false;
    // A copy of the candidate, so fields not set below, such as acceleration and frame, keep the
    // caller's values.
    SplineBasePoint best = candidate;
    best.mType = SplineBasePointKind::kBezier;
    best.mX = points[0].mX;
    best.mY = points[0].mY;
    int32_t bestSegment = 0;
    float bestDistance = SplineDistance(q, c[0]);
    // B(0.1) of the first segment with its weights written out.
    const float hx = ((c[1].x * 0.3f + c[0].x * 0.9f) * 0.9f + c[2].x * 0.03f) * 0.9f + c[3].x * 0.001f;
    // Multiplied through, the weights are 0.729, 0.243, 0.027 and 0.001.
    const float hy = ((c[1].y * 0.3f + c[0].y * 0.9f) * 0.9f + c[2].y * 0.03f) * 0.9f + c[3].y * 0.001f;
    best.mVx1 = SplineTruncate(hx);
    best.mVy1 = SplineTruncate(hy);
    // Mirrors the first handle through the point: with the point at 100 and the handle at 130 this
    // gives 70. The doubling is done in 64 bits because it can leave the int32 range.
    best.mVx2 = SplineClamp(2 * static_cast<int64_t>(best.mX) - best.mVx1);
    best.mVy2 = SplineClamp(2 * static_cast<int64_t>(best.mY) - best.mVy1);
    const int32_t segments = static_cast<int32_t>(points.size()) - 1;
    for (int32_t i = 0; i < segments; ++i) {
        // Cannot fail here, since i stays within 0..n-2.
        SplineSegmentControls(points, i, c);
        for (float u = 0.0f; u < 1.0f; u = NextSplineSample(u, step)) {
            const TVec2 sample = EvaluateSplineSegment(c, u);
            const float distance = SplineDistance(q, sample);
            // The strict comparison lets the first point win a tie with its own sample, and the
            // negated form also skips a NaN distance.
            if (!(distance < bestDistance))
                continue;
            TVec2 r0, r1;
            SplitSplineSegment(points, i, u, r0, r1);
            // The untruncated distance is kept, so rounding the stored coordinates does not sway
            // later comparisons.
            bestDistance = distance;
            best.mX = SplineTruncate(sample.x);
            best.mY = SplineTruncate(sample.y);
            best.mVx1 = SplineTruncate(r0.x);
            best.mVy1 = SplineTruncate(r0.y);
            best.mVx2 = SplineTruncate(r1.x);
            best.mVy2 = SplineTruncate(r1.y);
            bestSegment = i;
        }
    }
    candidate = best;
    segment = bestSegment;
    return true;
}
