// The spline item's path: the spline file, the segment and arc-length walk, the tangent turn,
// evaluation at a time and the frame each segment shows.
#include <algorithm>
#include <cmath>
#include <string>
#include <tinyxml.h>
#include <utility>

#include "core/foundation/tlog.h"
#include "core/foundation/txmldocument.h"
#include "core/render/tanimatedsprite.h"
#include "core/gui/twindowanim.h"
#include "game/base/gamecontext.h"
#include "game/scene/splinefile.h"
#include "game/scene/tgameitemex.h"

using namespace LF50;

namespace {

// Moves a scene item along a path of anchors joined by cubic curves. A loaded spline file fills
// the anchors; evaluating a time then finds the segment whose anchor times enclose it, turns the
// time into a distance, walks that distance along the curve and derives position, turn and
// segment. The arc walk and the last turn are kept between evaluations. The morph of the angle
// factor and the choice of frames read mSplineTime, not the time passed in.
constexpr float kArcStep = 0.1f;
constexpr float kHalfTurnShort = 3.1415f;
constexpr float kHalfTurn = 3.1415927f;
constexpr float kFullTurn = 6.2831855f;

} // namespace

// Accepts relative names that stay below the spline folder: "a/b.xml" passes, while "a/../b.xml",
// "C:x" and "/x" are refused. Whole parts are compared, so "a..b" passes. An empty name is refused
// too, which is why SetSpline tests for it separately.
bool TGameItemEx::IsSplineNameAllowed(const TString& name)
{
    const std::string text = name.CStr();
    if (text.empty() || text.find(':') != std::string::npos || text[0] == '/' || text[0] == '\\')
        return false;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = text.size();
        if (text.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

// A refused name changes nothing, so the earlier path stays in place. An empty name takes the path
// away; any other name rewinds the time before loading, since loading ends by placing the item at
// mSplineTime.
void TGameItemEx::SetSpline(const TString& name)
{
    if (!name.IsEmpty() && !IsSplineNameAllowed(name)) {
        LogLine(TString::Format("[TGameItemEx::SetSpline] Refused spline name \"%s\".", name.CStr()));
        return;
    }
    mSplineName = name;
    mSplineTime = 0.0f;
    if (!name.IsEmpty()) {
        mSplineSet = true;
        // Made before the load, because ApplySplinePosition draws the segment's frame only when
        // the render texture already exists.
        if (mRenderTexture == nullptr && mSprite != nullptr && mSprite->GetAnimatedTexture() != nullptr) {
            MakeRenderTexture();
            RenderFrameToTexture(-1, 0, 0.0f, 0.0f);
        }
        LoadSpline();
        return;
    }
    mSplineSet = false;
    mAnchors.clear();
    if (!mFrameMode)
        ReleaseRenderTexture();
}

void TGameItemEx::LoadSpline()
{
    if (!mSplineSet)
        return;
    if (!IsSplineNameAllowed(mSplineName)) {
        LogLine(TString::Format("[TGameItemEx::LoadSpline] Refused spline name \"%s\".", mSplineName.CStr()));
        return;
    }
    ++mSplineReads;
    // The points of an earlier spline never stand under this name: a spline that does not load
    // leaves the item without a path.
    mAnchors.clear();
    TXmlDocument document;
    if (!document.Load(TString(kSplineFolder) + mSplineName))
        return;
    const TiXmlElement* root = document.Root();
    if (root == nullptr || root->ValueStr() != "Spline") {
        LogLine(TString::Format("[TGameItemEx::LoadSpline] \"%s\" is no spline file; the item has no path.",
                                mSplineName.CStr()));
        return;
    }
    // Starts from the item's present values, so a setting that the reader leaves alone is copied
    // back unchanged.
    SplinePath path;
    path.mAnchorX = mAnchorPointX;
    path.mAnchorY = mAnchorPointY;
    path.mMoveType = mMoveType;
    path.mLength = mSplineLength;
    path.mMaxTime = mSplineDuration;
    ReadSplineDocument(*root, path, SplinePointRule::kEveryElement);
    mAnchorPointX = path.mAnchorX;
    mAnchorPointY = path.mAnchorY;
    mMoveType = path.mMoveType;
    mSplineLength = path.mLength;
    mSplineDuration = path.mMaxTime;
    mAnchors = std::move(path.mBasePoints);
    ApplySplinePosition();
}

void TGameItemEx::StartSplineMotion()
{
    mSplineTime = 0.0f;
    mSplineMoving = true;
    if (TWindowAnim* animation = GetAnimation()) {
        if (gGameClock)
            animation->SetClock(gGameClock);
        animation->SetPeriod(kAnimationPeriodMs);
    }
}

// Writes the four control points of a segment as x, y pairs. A curve arrives by an anchor's first
// handle and leaves by its second, except at anchor 0, which is left by its first. Segment 1 thus
// uses the second handle of anchor 1 and the first of anchor 2. Anchor i + 1 must exist; nothing
// here checks it.
void TGameItemEx::SegmentPoints(int32_t i, float p[8]) const
{
    const SplineBasePoint& a = mAnchors[static_cast<size_t>(i)];
    const SplineBasePoint& b = mAnchors[static_cast<size_t>(i) + 1];
    p[0] = static_cast<float>(a.mX);
    p[1] = static_cast<float>(a.mY);
    p[2] = static_cast<float>(i == 0 ? a.mVx1 : a.mVx2);
    p[3] = static_cast<float>(i == 0 ? a.mVy1 : a.mVy2);
    p[4] = static_cast<float>(b.mVx1);
    p[5] = static_cast<float>(b.mVy1);
    p[6] = static_cast<float>(b.mX);
    p[7] = static_cast<float>(b.mY);
}

// Converts a length along the curve into a parameter increment by dividing it by the length of the
// derivative at u. For x values 0, 10, 20, 30 on a level line the derivative is 30, so a step of
// 0.1 adds about 0.0033. An invalid segment gives 0, which FindSegment takes as the end of its
// walk.
float TGameItemEx::ArcStep(int32_t segment, float u, float step) const
{
    const int32_t segments = static_cast<int32_t>(mAnchors.size()) - 1;
    if (segments < 1 || segment < 0 || segment >= segments)
        return 0.0f;
    float p[8];
    SegmentPoints(segment, p);
    float d[2];
    for (int k = 0; k < 2; ++k) {
        const float p0 = p[k], p1 = p[2 + k], p2 = p[4 + k], p3 = p[6 + k];
        d[k] = 3.0f * (p1 - p0) + 6.0f * u * (p0 - 2.0f * p1 + p2) + 3.0f * u * u * (-p0 + 3.0f * p1 - 3.0f * p2 + p3);
    }
    return std::sqrt(step * step / (d[0] * d[0] + d[1] * d[1]));
}

bool TGameItemEx::FindSegment(float time, int32_t& segment, float& parameter) const
{
    const int32_t count = static_cast<int32_t>(mAnchors.size());
    int32_t found = -1;
    for (int32_t i = 0; i + 1 < count; ++i) {
        // Both ends count and the first match wins: with anchor times 0, 2 and 5, time 2 belongs
        // to segment 0.
        if (mAnchors[static_cast<size_t>(i)].mTime <= time && time <= mAnchors[static_cast<size_t>(i) + 1].mTime) {
            found = i;
            break;
        }
    }
    if (found < 0)
        return false;
    const SplineBasePoint& anchor = mAnchors[static_cast<size_t>(found)];
    const float tau = time - anchor.mTime;
    // Uniform acceleration from the segment's start: speed 100, acceleration 20 and 2 time units
    // give 200 + 40 = 240. A distance of zero or less leaves the parameter at 0.
    const float distance = anchor.mSpeed * tau + anchor.mAcceleration * tau * tau * 0.5f;
    float u = 0.0f;
    if (distance > 0.0f) {
        // A moving item walks a little further along the same segment every frame: the walk
        // goes on from where the last one ended, which is where a walk from the start would
        // pass, step for step. Points compared rather than an edit counted keep an edited path
        // from resuming.
        TArcWalk& last = mArcWalk;
        float points[8];
        SegmentPoints(found, points);
        const bool resume = last.mValid && last.mSegment == found && distance >= last.mDistance &&
            std::equal(points, points + 8, last.mPoints);
        float walked = resume ? last.mWalked : 0.0f;
        bool stopped = resume && last.mStopped;
        if (resume)
            u = last.mParameter;
        // The walk ends at the first step that reaches the distance, so its end can serve the next
        // call: a walk for 0.25 ends near 0.3, and a distance of 0.28 then reuses its parameter
        // without stepping.
        if (!resume || !(stopped || walked >= distance)) {
            // The walk also ends once the parameter is at the end or stops moving: a huge
            // distance would otherwise never be reached by a float sum of 0.1.
            for (;;) {
                const float before = u;
                u += ArcStep(found, u, kArcStep);
                if (u > 1.0f)
                    u = 1.0f;
                const float walkedBefore = walked;
                walked += kArcStep;
                stopped = u >= 1.0f || u == before || walked == walkedBefore;
                if (walked >= distance || stopped)
                    break;
            }
        }
        last.mValid = true;
        last.mSegment = found;
        std::copy(points, points + 8, last.mPoints);
        last.mDistance = distance;
        last.mParameter = u;
        last.mWalked = walked;
        last.mStopped = stopped;
    }
    segment = found;
    parameter = u;
    return true;
}

// Finds the heading from the last two points of repeated interpolation between the control points;
// the line through them is the curve's tangent at u. The result is scaled by the angle factor and
// stored in mSplineAngle, the fallback when a later result is not finite.
float TGameItemEx::TangentAngle(int32_t segment, float u)
{
    float p[8];
    SegmentPoints(segment, p);
    float r[4];
    for (int k = 0; k < 2; ++k) {
        const float q0 = p[k] + u * (p[2 + k] - p[k]);
        const float q1 = p[2 + k] + u * (p[4 + k] - p[2 + k]);
        const float q2 = p[4 + k] + u * (p[6 + k] - p[4 + k]);
        r[k] = q0 + u * (q1 - q0);
        r[2 + k] = q1 + u * (q2 - q1);
    }
    const float a = std::atan2(r[3] - r[1], r[2] - r[0]) - kHalfTurnShort;
    const SplineBasePoint& anchor = mAnchors[static_cast<size_t>(segment)];
    // Anchor 0 is its own predecessor, so the first segment never morphs.
    const float previous = mAnchors[static_cast<size_t>(segment > 0 ? segment - 1 : 0)].mAngleFactor;
    float factor = anchor.mAngleFactor;
    const float morph = static_cast<float>(anchor.mAngleMorphTime) / 1000.0f;
    // No morph time reaches the new factor at once; before its anchor the morph has not begun.
    if (previous != anchor.mAngleFactor && morph > 0.0f) {
        // With factors 1 and 3 and a morph time of 500, being 0.125 past the anchor gives a share
        // of 0.25 and a factor of 1.5.
        const float share = (mSplineTime - anchor.mTime) / morph;
        if (!(share > 0.0f))
            factor = previous;
        else if (share < 1.0f)
            factor = previous + (anchor.mAngleFactor - previous) * share;
    }
    // Scales toward the nearer whole turn: with factor 0.5, -2 becomes -1, while -5 lies nearer to
    // a full turn back and becomes about -5.64.
    const float turn = -a < kHalfTurn ? a * factor : factor * (a + kFullTurn) - kFullTurn;
    // Huge factors overflow: the item keeps its last turn, as a save must hold a finite one.
    if (!std::isfinite(turn))
        return mSplineAngle;
    mSplineAngle = turn;
    return turn;
}

bool TGameItemEx::EvaluateSpline(TSplineState& out, float time)
{
    if (!mSplineSet || mAnchors.empty())
        return false;
    // The turn replaces the last one: only the sprite's translation row is kept.
    out.mMatrix = mSprite != nullptr ? mSprite->GetTransform().mMatrix : TMat3();
    out.mMatrix.m[0] = 1.0f;
    out.mMatrix.m[1] = 0.0f;
    out.mMatrix.m[3] = 0.0f;
    out.mMatrix.m[4] = 1.0f;
    out.mX = static_cast<float>(mAnchors[0].mX);
    out.mY = static_cast<float>(mAnchors[0].mY);
    out.mSegment = 0;
    out.mAngle = 0.0f;
    const int32_t count = static_cast<int32_t>(mAnchors.size());
    const float anchorX = -static_cast<float>(mAnchorPointX);
    const float anchorY = -static_cast<float>(mAnchorPointY);
    // Must return before any tangent is taken, since SegmentPoints needs two anchors.
    if (count == 1) {
        out.mMatrix.m[6] = anchorX;
        out.mMatrix.m[7] = anchorY;
        return true;
    }
    if (time == 0.0f) {
        if (mMoveType == kMoveTangent)
            out.mAngle = TangentAngle(0, 0.0f);
    } else if (time >= mSplineDuration) {
        if (mMoveType == kMoveTangent)
            out.mAngle = TangentAngle(count - 2, 1.0f);
        out.mX = static_cast<float>(mAnchors.back().mX);
        out.mY = static_cast<float>(mAnchors.back().mY);
        out.mSegment = count - 1;
    } else {
        int32_t segment = 0;
        float u = 0.0f;
        if (!FindSegment(time, segment, u))
            return true;
        if (mMoveType == kMoveTangent)
            out.mAngle = TangentAngle(segment, u);
        out.mSegment = segment;
        float p[8];
        SegmentPoints(segment, p);
        const float v = 1.0f - u;
        const float b0 = v * v * v, b1 = 3.0f * u * v * v, b2 = 3.0f * u * u * v, b3 = u * u * u;
        out.mX = b0 * p[0] + b1 * p[2] + b2 * p[4] + b3 * p[6];
        out.mY = b0 * p[1] + b1 * p[3] + b2 * p[5] + b3 * p[7];
    }
    // Written before the rotation, as setting them afterwards would overwrite whatever Rotate does
    // to the translation.
    out.mMatrix.m[6] = anchorX;
    out.mMatrix.m[7] = anchorY;
    out.mMatrix.Rotate(out.mAngle);
    return true;
}

// Evaluates without moving the item or its sprite; the caller gets the state to apply. The frame
// drawn still follows mSplineTime.
bool TGameItemEx::UpdateSplineFrame(TSplineState& out, float time)
{
    if (!EvaluateSpline(out, time))
        return false;
    if (mRenderTexture != nullptr)
        RenderSegmentFrame(out.mSegment);
    return true;
}

void TGameItemEx::ApplySplinePosition()
{
    if (!mSplineSet)
        return;
    TSplineState state;
    if (!EvaluateSpline(state, mSplineTime))
        return;
    if (mRenderTexture != nullptr)
        RenderSegmentFrame(state.mSegment);
    if (mSprite != nullptr)
        mSprite->GetTransform().mMatrix = state.mMatrix;
    SetPosition(state.mX, state.mY);
}

// Walks the anchors up to mSplineTime to find the current frame and the one before it, while k
// chooses only the morph time. A negative next frame keeps the current one. With next frames 4,
// -1, 7 and 9 at times 0, 1, 2 and 3, time 2.5 gives previous 4, current 7 and 0.5 into the
// segment.
void TGameItemEx::RenderSegmentFrame(int32_t k)
{
    if (!mSplineSet || mAnchors.empty())
        return;
    const int32_t count = static_cast<int32_t>(mAnchors.size());
    int32_t current = mAnchors[0].mNextFrame;
    int32_t previous = count == 1 ? current : -1;
    float into = 0.0f;
    for (int32_t g = 0; g + 1 < count; ++g) {
        const SplineBasePoint& a = mAnchors[static_cast<size_t>(g)];
        if (a.mTime <= mSplineTime && mSplineTime <= mAnchors[static_cast<size_t>(g) + 1].mTime) {
            into = mSplineTime - a.mTime;
            break;
        }
        previous = current;
        if (mAnchors[static_cast<size_t>(g) + 1].mNextFrame >= 0)
            current = mAnchors[static_cast<size_t>(g) + 1].mNextFrame;
    }
    // The last segment index of a pinned item names the last anchor.
    const int32_t index = k >= 0 && k < count ? k : count - 1;
    RenderFrameToTexture(previous, current, into,
                         static_cast<float>(mAnchors[static_cast<size_t>(index)].mMorphTime) / 1000.0f);
}
