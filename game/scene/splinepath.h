// A spline in memory, shared by the spline item and the spline editor: the base points of its
// cubic segments, the anchor on the item, how the item turns, and the derived length and timing.
// The path maths here (segment points, length, timing, split, nearest point) are pure functions.
#pragma once

#include <cstdint>
#include <vector>

#include "core/foundation/tvector.h"

// One point of a spline path, as the spline file gives it (every field 0 when absent). The
// editor and the item copy whole records between their vectors.
struct SplineBasePoint {
    // SplineBasePointKind: matters only to editing (a Bezier point's handles mirror).
    int32_t mType = 3;
    int32_t mX = 0, mY = 0;
    // Incoming handle (the first point's outgoing one).
    int32_t mVx1 = 0, mVy1 = 0;
    // Outgoing handle.
    int32_t mVx2 = 0, mVy2 = 0;
    // Path pixels per second squared, on the segment that starts here.
    float mAcceleration = 0.0f;
    // Frame from this point on; negative keeps the one before.
    int32_t mNextFrame = 0;
    // Cross-fade into this point's frame, ms.
    int32_t mMorphTime = 0;
    // Scale of the tangent turn on the segment that starts here.
    float mAngleFactor = 0.0f;
    // Time over which the turn scale moves from the previous point's, ms.
    int32_t mAngleMorphTime = 0;
    // Derived: path pixels per second on arrival here.
    float mSpeed = 0.0f;
    // Derived: spline time (seconds) at which the item is here.
    float mTime = 0.0f;
};

struct SplineBasePointKind {
    static constexpr int32_t kCorner = 1;
    static constexpr int32_t kBezierCorner = 2;
    static constexpr int32_t kBezier = 3;
};

struct SplineMoveType {
    static constexpr int32_t kDefault = 1;
    static constexpr int32_t kTangentDirection = 2;
};

// A max time at or above this never completes.
constexpr float kSplineInfiniteTime = 1e7f;

struct SplinePath {
    // The point of the item's image that rides on the path.
    int32_t mAnchorX = 0, mAnchorY = 0;
    int32_t mMoveType = SplineMoveType::kDefault;
    // Derived: design pixels.
    float mLength = 0.0f;
    // Derived: seconds for the whole path.
    float mMaxTime = 1.0f;
    std::vector<SplineBasePoint> mBasePoints;
};

// The four control points of segment i as (x, y) floats; false for fewer than two points or an
// index outside 0..n-2.
bool SplineSegmentControls(const std::vector<SplineBasePoint>& points, int32_t segment, LF50::TVec2 controls[4]);
// The cubic at u (0..1).
LF50::TVec2 EvaluateSplineSegment(const LF50::TVec2 controls[4], float u);
// The polyline through the samples at 0, step, 2 step, ... below 1 (the chord to the end is not
// added); 0 without the segment, or with a step that is not positive.
float MeasureSplineSegment(const std::vector<SplineBasePoint>& points, int32_t segment, float step);
// Length, max time and each point's arrival speed and time, with constant acceleration per
// segment from rest; a path that cannot be completed gets kSplineInfiniteTime, also when the
// sum would not be finite. Fewer than two points: length and max time 0, the points untouched.
void RecomputeSplineTiming(SplinePath& path, float step);
// The two de Casteljau handles at u: r0 before the split point, r1 after it; false without the
// segment.
bool SplitSplineSegment(const std::vector<SplineBasePoint>& points, int32_t segment, float u, LF50::TVec2& r0,
                        LF50::TVec2& r1);
// The path's point nearest q (samples every step; ties keep the earlier) as a Bezier point with
// the split's handles, and the segment after whose start it lies. False, leaving both as they
// were, for fewer than two points or a step that is not positive.
bool FindNearestSplinePoint(const std::vector<SplineBasePoint>& points, const LF50::TVec2& q, float step,
                            SplineBasePoint& candidate, int32_t& segment);
// A float or a wide sum as a coordinate: truncated toward zero and held in the int32 range
// (NaN gives 0), so that edits and truncations of far-off points never overflow.
int32_t SplineTruncate(float value);
int32_t SplineClamp(int64_t value);
