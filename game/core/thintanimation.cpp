// The hint effect's flight: in along a wobbling line, round the target, away off the screen.
#include "game/core/thintanimation.h"

#include <algorithm>

#include "core/foundation/tfloatmath.h"
#include "core/foundation/tmatrix.h"
#include "core/foundation/tmtrandom.h"
#include "core/render/twindowtransform.h"
#include "game/scene/tfxsprite.h"

using namespace LF50;

namespace {

constexpr float kHintTwoPi = 6.2831855f;
constexpr float kHintWobbleAmplitude = 40.0f;
constexpr float kHintWobbleFrequency = 20.0f;
// Radians per second of the circling.
constexpr float kHintCircleSpeed = 10.0f;
constexpr TVec2 kHintScreenCentre{512.0f, 384.0f};

// The unit vector across the line from b to a (zero when they coincide).
TVec2 HintWobbleAcross(const TVec2& a, const TVec2& b)
{
    TVec2 across(a.y - b.y, -(a.x - b.x));
    across.Normalize();
    return across;
}

// from + (to - from) p, swung across the line by the wobble fading out with p.
TVec2 HintWobblePoint(const TVec2& from, const TVec2& to, const TVec2& wobble, float t, float p)
{
    // The sine is zero at t = 0 and the last factor is zero at p = 1, so a flight starts exactly
    // at from and ends exactly at to. Halfway, at p = 0.5, the swing is at most 20.
    const float swing = FSin(t * kHintWobbleFrequency) * kHintWobbleAmplitude * (1.0f - p);
    return TVec2(from.x + (to.x - from.x) * p + wobble.x * swing, from.y + (to.y - from.y) * p + wobble.y * swing);
}

// Whether the trail at the point reaches into the area.
bool HintTrailReaches(const TRect& area, const TVec2& at)
{
    const float reach = THintAnimation::kTrailReach;
    return at.x > static_cast<float>(area.left) - reach && at.x < static_cast<float>(area.right) + reach &&
        at.y > static_cast<float>(area.top) - reach && at.y < static_cast<float>(area.bottom) + reach;
}

// How many points of the flight away (sampled at 120 a second of its time) come within the
// trail's reach of an area.
int HintTrailCrossings(const TVec2& from, const TVec2& to, const TVec2& wobble, const std::vector<TRect>& areas)
{
    if (areas.empty())
        return 0;
    // Both ends are sampled, with the same time and p that StepFlyingAway uses, so the count is
    // taken along the path really flown, wobble included.
    constexpr int kSamples = static_cast<int>(THintAnimation::kFlyAwaySeconds * 120.0f);
    int crossings = 0;
    for (int i = 0; i <= kSamples; ++i) {
        const float p = static_cast<float>(i) / static_cast<float>(kSamples);
        const TVec2 at = HintWobblePoint(from, to, wobble, p * THintAnimation::kFlyAwaySeconds, p);
        const auto reached = [&at](const TRect& area) { return HintTrailReaches(area, at); };
        // A point within reach of several areas counts once.
        crossings += std::any_of(areas.begin(), areas.end(), reached) ? 1 : 0;
    }
    return crossings;
}

} // namespace

THintAnimation::THintAnimation(MtRandom* random) : mRandom(random != nullptr ? random : &ProcessRandom()) { }

THintAnimation::~THintAnimation() = default;

// Starts a flight, also in the middle of another one; the sprite is made on the first call and
// reused after that.
void THintAnimation::Move(float x1, float y1, float x2, float y2)
{
    if (!mSprite) {
        mSprite = TFxSprite::Create(1, kEffectScript);
        PlaceSprite(TVec2(0.0f, 0.0f));
        mSprite->SetActive(false);
        mSprite->SetSuspended(mSuspended);
    }
    mStart = TVec2(x1, y1);
    mTarget = TVec2(x2, y2);
    mWobble = HintWobbleAcross(mStart, mTarget);
    PlaceSprite(mStart);
    mSprite->SetActive(true);
    mElapsed = 0.0f;
    mState = kFlyingIn;
}

// mElapsed counts the time in the current state, and a change of state carries the remainder over.
void THintAnimation::Update(float dt)
{
    mElapsed += dt;
    switch (mState) {
    case kIdle:
        return;
    case kFlyingIn:
        if (mElapsed <= kFlyInSeconds) {
            const float p = mElapsed / kFlyInSeconds;
            const TVec2 position = HintWobblePoint(mStart, mTarget, mWobble, mElapsed, p);
            PlaceSprite(position);
            // Kept at each step because circling turns this vector: its length becomes the radius
            // of the circle.
            mCircleOffset = TVec2(position.x - mTarget.x, position.y - mTarget.y);
            if (mCircleOffset.Length() > kCircleRadius)
                return;
        }
        // Time not spent on the way in lengthens the circling.
        mState = kCircling;
        mCircleAngle = 0.0f;
        // Negative when the target is reached early: 0.3 seconds before kFlyInSeconds gives -0.3,
        // and the circling lasts kCircleSeconds plus 0.3.
        mElapsed -= kFlyInSeconds;
        StepCircling(dt);
        return;
    case kCircling:
        StepCircling(dt);
        return;
    case kFlyingAway:
        StepFlyingAway();
        return;
    }
}

// Turns the fixed offset by the whole angle so far instead of turning the last position, so
// rounding does not build up in the radius.
void THintAnimation::StepCircling(float dt)
{
    mCircleAngle += dt * kHintCircleSpeed;
    TMat3 rotation;
    rotation.SetRotation(mCircleAngle);
    const TVec2 turned = rotation.TransformPoint(mCircleOffset);
    const TVec2 position(mTarget.x + turned.x, mTarget.y + turned.y);
    PlaceSprite(position);
    if (mElapsed < kCircleSeconds)
        return;
    // ChooseAway measures its candidate paths from mExit, so this must be set first.
    mExit = position;
    mState = kFlyingAway;
    mElapsed -= kCircleSeconds;
    ChooseAway();
    StepFlyingAway();
}

// Tries evenly spaced directions from a random first one and keeps the path with the fewest
// crossings; on a tie the earlier one stays. With no areas the first direction is taken at once.
void THintAnimation::ChooseAway()
{
    const float first = kHintTwoPi * MtRandomFloat(*mRandom);
    std::vector<TRect> areas = mItemAreas ? mItemAreas() : std::vector<TRect>();
    // An item the flight leaves from cannot be left without crossing it.
    std::erase_if(areas, [this](const TRect& area) { return HintTrailReaches(area, mExit); });
    int bestCrossings = -1;
    for (int i = 0; i < kAwayDirections; ++i) {
        const float angle = first + kHintTwoPi * static_cast<float>(i) / static_cast<float>(kAwayDirections);
        // The end point lies on a circle round the screen centre, not round mExit: angle 0 gives x
        // = 512 + kAwayDistance, y = 384.
        const TVec2 away(kHintScreenCentre.x + kAwayDistance * FCos(angle),
                         kHintScreenCentre.y + kAwayDistance * FSin(angle));
        const TVec2 wobble = HintWobbleAcross(mExit, away);
        const int crossings = HintTrailCrossings(mExit, away, wobble, areas);
        // The -1 makes the first candidate always count as best, so mAway and mWobble are set even
        // when every path crosses something.
        if (bestCrossings < 0 || crossings < bestCrossings) {
            bestCrossings = crossings;
            mAway = away;
            mWobble = wobble;
        }
        if (crossings == 0)
            return;
    }
}

void THintAnimation::StepFlyingAway()
{
    float p = mElapsed / kFlyAwaySeconds;
    // A late step lands exactly on mAway: at p = 1 the swing is zero whatever mElapsed is.
    p = p < 0.0f ? 0.0f : (p > 1.0f ? 1.0f : p);
    PlaceSprite(HintWobblePoint(mExit, mAway, mWobble, mElapsed, p));
    if (mElapsed < kFlyAwaySeconds)
        return;
    mElapsed = 0.0f;
    mState = kIdle;
    if (mSprite)
        mSprite->SetActive(false);
}

void THintAnimation::Draw()
{
    if (mSprite)
        mSprite->Draw(TWindowTransform());
}

// Suspends the sprite only; Update still advances the flight. Before the first Move the flag is
// just kept, and Move hands it to the new sprite.
void THintAnimation::SetSuspended(bool suspended)
{
    mSuspended = suspended;
    if (mSprite)
        mSprite->SetSuspended(suspended);
}

void THintAnimation::Stop()
{
    mState = kIdle;
    if (mSprite)
        mSprite->SetActive(false);
}

// The last place set, also after the flight has ended; the origin before the first Move.
TVec2 THintAnimation::GetPosition() const
{
    if (!mSprite)
        return TVec2(0.0f, 0.0f);
    const TMat3& matrix = mSprite->GetTransform().mMatrix;
    return TVec2(matrix.m[6], matrix.m[7]);
}

void THintAnimation::PlaceSprite(const TVec2& position)
{
    if (!mSprite)
        return;
    // Only the translation is written; the rest of the sprite's matrix stays as it is.
    TMat3& matrix = mSprite->GetTransform().mMatrix;
    matrix.m[6] = position.x;
    matrix.m[7] = position.y;
}
