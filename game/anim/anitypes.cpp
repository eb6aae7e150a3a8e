// The rotate, scale, zoom, move, shake and path-move anis. Only scene items turn and scale,
// scene and spline items zoom, and spline items take moves and paths at their float position;
// other windows are moved.
#include "game/anim/anitypes.h"

#include <algorithm>
#include <cmath>

#include "core/gui/twindow.h"
#include "core/script/tluatable.h"
#include "game/base/gamemath.h"
#include "game/base/recordreads.h"
#include "game/base/tbuffer.h"
#include "game/base/twindowrgba.h"

using namespace LF50;

namespace {

// Positions the anis give a window stay within this many pixels of the origin, so that a far
// position from a script or a damaged record cannot overflow the window's rectangle.
constexpr float kAniPositionLimit = 16777216.0f;

// Toward zero, limited as above; NaN gives 0.
int32_t AniTruncate(float value)
{
    // NaN fails every comparison, so std::clamp would hand it on unchanged, and converting it to
    // an integer is undefined. It must be caught before the cast.
    if (std::isnan(value))
        return 0;
    // The clamp comes before the cast, because a float outside the range of int32_t has no defined
    // conversion. For example -3.7 gives -3 and 1e12 gives 16777216.
    return static_cast<int32_t>(std::clamp(value, -kAniPositionLimit, kAniPositionLimit));
}

void AniMoveWindow(TWindow* window, float x, float y)
{
    window->SetPosition(AniTruncate(x), AniTruncate(y));
}

// A spline item takes the position as its float position; other windows move to it truncated.
// The ani found the spline item once as it bound the window: no class check per step.
void AniPlaceWindow(TWindow* window, TWindowRGBA* splineItem, float x, float y)
{
    // The float path keeps the fraction: x = 137.5 reaches a spline item as 137.5, but another
    // window as 137.
    if (splineItem != nullptr)
        splineItem->SetAniPosition(x, y);
    else
        AniMoveWindow(window, x, y);
}

constexpr float kAniPi = 3.1415927f;

// The kind must be equal, so a scene item is never returned as a spline item or the reverse.
// Callers need only one null test for both a wrong window and a wrong kind.
TWindowRGBA* AsAniKind(TWindow* window, TWindowRGBA::TAniKind kind)
{
    TWindowRGBA* rgba = AsWindowRGBA(window);
    return rgba != nullptr && rgba->GetAniKind() == kind ? rgba : nullptr;
}

} // namespace

TWindowRGBA* AsAniSceneItem(TWindow* window)
{
    return AsAniKind(window, TWindowRGBA::TAniKind::kSceneItem);
}

TWindowRGBA* AsAniSplineItem(TWindow* window)
{
    return AsAniKind(window, TWindowRGBA::TAniKind::kSplineItem);
}

// Accepts every kind but the plain window, so a kind added to the enumeration would be taken as an
// item here.
TWindowRGBA* AsAniItem(TWindow* window)
{
    TWindowRGBA* rgba = AsWindowRGBA(window);
    return rgba != nullptr && rgba->GetAniKind() != TWindowRGBA::TAniKind::kWindow ? rgba : nullptr;
}

void SetAniTarget(TWindow* window, TAni& ani)
{
    // The target is set even when it is null, which unbinds the ani. Its start position then stays
    // as it was.
    ani.SetTargetOnly(window);
    if (window == nullptr)
        return;
    // A spline item starts from its float position, truncated.
    if (const TWindowRGBA* item = AsAniSplineItem(window)) {
        ani.SetStart(TWindow::ToCoordinate(item->GetAniX()), TWindow::ToCoordinate(item->GetAniY()));
        return;
    }
    if (AsAniSceneItem(window) != nullptr) {
        ani.SetStart(window->GetRect().left, window->GetRect().top);
        // Only scene items also record a start rectangle, and it is the global one, while the
        // start position comes from the window's own rectangle.
        ani.SetStartRect(window->GetGlobalRect());
        return;
    }
    // In the saver's revision a window that is no item leaves the ani's start as it was, so a
    // start set earlier survives the binding.
    if (!ani.IsSaverRevision())
        ani.SetStart(window->GetRect().left, window->GetRect().top);
}

void SetRotateTarget(TWindow* window, TAniRotate& ani)
{
    // Binding comes first, then the stopped state is cleared so that the ani can run again. The
    // start angle changes only for a scene item.
    SetAniTarget(window, ani);
    ani.ClearStopped();
    if (const TWindowRGBA* item = AsAniSceneItem(window))
        ani.mStartAngle = item->GetAniAngle();
}

void SetupRotate(TAniRotate& ani, float degrees, float seconds)
{
    ani.SetDuration(seconds);
    // Angles are kept in radians: 90 degrees become about 1.5708.
    ani.mDelta = degrees * kAniPi / 180.0f;
    // A negative time means turning without an end, at the angle per that many seconds: 360
    // degrees with -2 give about 3.1416 radians a second. The sign of the angle keeps the
    // direction, as only the time loses its sign.
    if (seconds < 0.0f)
        ani.mSpeed = ani.mDelta / std::fabs(seconds);
}

// --- TAniTransformPos ---

bool TAniTransformPos::SetTarget(TWindow* window)
{
    // A null window gives false, but the earlier target has been replaced by then.
    SetAniTarget(window, *this);
    return window != nullptr;
}

void TAniTransformPos::SerializeStart(TBuffer& buffer) const
{
    buffer.WriteInt(mStartX);
    buffer.WriteInt(mStartY);
}

void TAniTransformPos::DeserializeStart(TBuffer& buffer)
{
    // Both values go into locals first, so a short buffer cannot leave a new x beside an old y.
    // The method returns nothing: callers learn of the failure from the buffer's error state.
    const int32_t x = buffer.ReadInt();
    const int32_t y = buffer.ReadInt();
    if (buffer.HasError())
        return;
    mStartX = x;
    mStartY = y;
}

// --- TAniRotate ---

bool TAniRotate::Setup(TWindow* window, float degrees, float seconds)
{
    // The saver's revision sets the duration and angle for any window and reports only afterwards
    // whether it can turn. The game's revision below returns before it touches them.
    if (mSaverRevision) {
        SetRotateTarget(window, *this);
        SetupRotate(*this, degrees, seconds);
        return AsAniSceneItem(window) != nullptr;
    }
    BindTarget(window);
    // Only scene items turn; another window keeps the ani, which changes nothing.
    const TWindowRGBA* item = AsAniSceneItem(window);
    if (item == nullptr)
        return false;
    mStartAngle = item->GetAniAngle();
    mDuration = seconds;
    mDelta = degrees * kAniPi / 180.0f;
    if (seconds < 0.0f)
        mSpeed = mDelta / std::fabs(seconds);
    return true;
}

bool TAniRotate::InitFromTable(TLuaTable& table)
{
    TAni::InitFromTable(table);
    const auto angle = static_cast<float>(table.GetNumber("angle", 0.0));
    const auto time = static_cast<float>(table.GetNumber("time", 0.0));
    // The ease is stored before Setup, so it is changed even when Setup then refuses the window.
    mAcc = table.GetBool("acc", false);
    return Setup(mTarget, angle, time);
}

bool TAniRotate::Process(float dt)
{
    if (mTarget == nullptr)
        return false;
    // The base step must come first, because the angle is worked out from mElapsed and mProgress
    // as it leaves them.
    TAni::Process(dt);
    if (TWindowRGBA* item = AsAniSceneItem(mTarget)) {
        // The endless turn follows the elapsed time and ignores the ease: from angle 0 at 3.1416 a
        // second, half a second gives 1.5708.
        if (mDuration < 0.0f)
            item->SetAniAngle(mStartAngle + mSpeed * mElapsed);
        else
            item->SetAniAngle(mStartAngle + mDelta * (mAcc ? mProgress * mProgress : mProgress));
    }
    return true;
}

bool TAniRotate::Serialize(TBuffer& buffer)
{
    // The rotation's own fields come before the base record in both revisions, and Deserialize has
    // to read them in the same order.
    buffer.WriteInt(kAniRecordVersion);
    buffer.WriteFloat(mStartAngle);
    buffer.WriteFloat(mDelta);
    buffer.WriteFloat(mSpeed);
    return TAni::Serialize(buffer);
}

bool TAniRotate::Deserialize(TBuffer& buffer)
{
    buffer.ReadInt();
    const float start = buffer.ReadFloat();
    const float delta = buffer.ReadFloat();
    const float speed = buffer.ReadFloat();
    // The base record is read only when the fields before it were read without error. The
    // rotation's own fields are assigned after both have succeeded.
    if (buffer.HasError() || !TAni::Deserialize(buffer))
        return false;
    mStartAngle = start;
    mDelta = delta;
    mSpeed = speed;
    // The ease is not in the record: a restored rotation runs linearly.
    mAcc = false;
    return true;
}

// --- TAniScale ---

float TAniScale::Ease(float p, bool acc)
{
    // The eased curve is two parabolas that meet at the middle: 0.25 gives 0.125, 0.5 gives 0.5
    // and 0.75 gives 0.875. Both branches agree at 0.5, so the scale does not jump there.
    if (!acc)
        return p;
    return p < 0.5f ? 2.0f * p * p : 1.0f - 2.0f * (1.0f - p) * (1.0f - p);
}

bool TAniScale::InitFromTable(TLuaTable& table)
{
    TAni::InitFromTable(table);
    const auto scale = static_cast<float>(table.GetNumber("scale", 0.0));
    const auto time = static_cast<float>(table.GetNumber("time", 0.0));
    const bool acc = table.GetBool("acc", false);
    // Only scene items scale: another window or none cannot take the ani.
    if (AsAniSceneItem(mTarget) == nullptr)
        return false;
    mDuration = time;
    mAcc = acc;
    // The "scale" key is a change added to the base scale, not the final scale: a base of 1 with
    // 0.5 ends at 1.5. The base itself is not taken from the item here.
    mScaleChange = scale;
    return true;
}

bool TAniScale::Process(float dt)
{
    if (mTarget == nullptr)
        return false;
    TAni::Process(dt);
    if (TWindowRGBA* item = AsAniSceneItem(mTarget))
        item->SetAniScale(mBaseScale + mScaleChange * Ease(mProgress, mAcc));
    return true;
}

bool TAniScale::Serialize(TBuffer& buffer)
{
    // The game's record has the base first, the saver's last.
    if (!mSaverRevision)
        TAni::Serialize(buffer);
    buffer.WriteInt(kAniRecordVersion);
    buffer.WriteFloat(mBaseScale);
    buffer.WriteFloat(mScaleChange);
    buffer.WriteBool(mAcc);
    return mSaverRevision ? TAni::Serialize(buffer) : true;
}

bool TAniScale::Deserialize(TBuffer& buffer)
{
    // In the game's order the base is restored before the scale fields are read, so a failure
    // further on leaves the base part already changed.
    if (!mSaverRevision && !TAni::Deserialize(buffer))
        return false;
    buffer.ReadInt();
    const float base = buffer.ReadFloat();
    const float change = buffer.ReadFloat();
    const bool acc = buffer.ReadBool();
    // For the saver the base record follows the scale fields. The test for errors comes first, so
    // the base is not read from a buffer that has already failed.
    if (buffer.HasError() || (mSaverRevision && !TAni::Deserialize(buffer)))
        return false;
    mBaseScale = base;
    mScaleChange = change;
    mAcc = acc;
    return true;
}

// --- TAniZoom ---

void TAniZoom::Setup(TWindow* window, float zoom, float seconds)
{
    SetAniTarget(window, *this);
    mDuration = seconds;
    mTargetZoom = zoom;
    // The source is the item's zoom or scale; another window leaves it as it was. The saver's
    // revision zooms from its source (1 unless a caller sets another).
    if (mSaverRevision)
        return;
    // Starting from the item's present zoom avoids a jump on the first step.
    if (const TWindowRGBA* item = AsAniItem(window))
        mSourceZoom = item->GetAniZoom();
}

bool TAniZoom::InitFromTable(TLuaTable& table)
{
    TAni::InitFromTable(table);
    const auto time = static_cast<float>(table.GetNumber("time", 0.0));
    const auto zoom = static_cast<float>(table.GetNumber("zoom", 0.0));
    // A boolean "acc" is not a number: it reads as 0.
    mAcc = static_cast<float>(table.GetNumber("acc", mAcc));
    // Only the presence of the key matters here, so the pushed value is popped at once to keep the
    // Lua stack level. GetNumber then reads it by name, with the old source as the fallback. This
    // branch skips Setup, which would replace the given source by the item's own zoom.
    if (table.PushField("sourceZoom")) {
        lua_pop(table.GetState(), 1);
        mSourceZoom = static_cast<float>(table.GetNumber("sourceZoom", mSourceZoom));
        mDuration = time;
        mTargetZoom = zoom;
        return true;
    }
    Setup(mTarget, zoom, time);
    return true;
}

bool TAniZoom::Process(float dt)
{
    if (mTarget == nullptr)
        return false;
    TAni::Process(dt);
    // Only the two item kinds zoom; another window runs the ani to its end unchanged.
    TWindowRGBA* item = AsAniItem(mTarget);
    if (item == nullptr)
        return true;
    // Any positive mAcc selects the cubic curve; its size does not matter. Zooming from 1 to 3, a
    // progress of 0.5 gives 0.125 and so a zoom of 1.25.
    const float f = mAcc > 0.0f ? mProgress * mProgress * mProgress : mProgress;
    mCurrentZoom = mSourceZoom + (mTargetZoom - mSourceZoom) * f;
    item->SetAniZoom(mCurrentZoom);
    return true;
}

bool TAniZoom::Serialize(TBuffer& buffer)
{
    if (!mSaverRevision)
        TAni::Serialize(buffer);
    buffer.WriteInt(kAniRecordVersion);
    buffer.WriteFloat(mAcc);
    buffer.WriteFloat(mCurrentZoom);
    buffer.WriteFloat(mTargetZoom);
    buffer.WriteFloat(mSourceZoom);
    return mSaverRevision ? TAni::Serialize(buffer) : true;
}

bool TAniZoom::Deserialize(TBuffer& buffer)
{
    if (!mSaverRevision && !TAni::Deserialize(buffer))
        return false;
    buffer.ReadInt();
    const float acc = ReadFiniteFloat(buffer);
    const float current = ReadFiniteFloat(buffer);
    const float target = ReadFiniteFloat(buffer);
    const float source = ReadFiniteFloat(buffer);
    if (buffer.HasError() || (mSaverRevision && !TAni::Deserialize(buffer)))
        return false;
    mAcc = acc;
    mCurrentZoom = current;
    mTargetZoom = target;
    mSourceZoom = source;
    return true;
}

// --- TAniMove ---

void TAniMove::Setup(TWindow* window, float x, float y, float seconds, bool acc, bool absolute)
{
    // The target must be bound before the offsets are worked out, because binding sets the start
    // that an absolute position is measured from.
    TAniTransformPos::SetTarget(window);
    mDuration = seconds;
    mAcc = acc;
    if (absolute) {
        // Absolute goals are stored as offsets, so Process has a single formula. With a start of
        // 100 and a goal of 250 the offset is 150.
        mOffsetX = x - static_cast<float>(mStartX);
        mOffsetY = y - static_cast<float>(mStartY);
    } else {
        mOffsetX = x;
        mOffsetY = y;
    }
}

bool TAniMove::InitFromTable(TLuaTable& table)
{
    TAni::InitFromTable(table);
    TAniTransformPos::SetTarget(mTarget);
    std::unique_ptr<TLuaTable> pos = table.GetTable("pos");
    if (pos == nullptr)
        return false;
    const auto x = static_cast<float>(pos->GetNumber("x", 0.0));
    const auto y = static_cast<float>(pos->GetNumber("y", 0.0));
    const auto time = static_cast<float>(table.GetNumber("time", 0.0));
    const bool acc = table.GetBool("acc", false);
    // A move's position is absolute unless the script says otherwise, whereas a path's points are
    // relative by default.
    const bool absolute = table.GetBool("absolute", true);
    Setup(mTarget, x, y, time, acc, absolute);
    return true;
}

bool TAniMove::Process(float dt)
{
    // The saver's revision takes no step without a target and places items only.
    if (mSaverRevision) {
        if (mTarget == nullptr)
            return false;
        TAni::Process(dt);
        // The ease squares the progress, a slow start with no slowing at the end: half the time
        // covers a quarter of the way, so 100 with an offset of 150 stands at 137.5.
        const float p = mAcc ? mProgress * mProgress : mProgress;
        const float x = static_cast<float>(mStartX) + mOffsetX * p;
        const float y = static_cast<float>(mStartY) + mOffsetY * p;
        if (mTargetSplineItem != nullptr)
            mTargetSplineItem->SetAniPosition(x, y);
        else if (mTargetSceneItem != nullptr)
            AniMoveWindow(mTarget, x, y);
        return true;
    }
    // Here the base step comes before the test of the target, so an ani without a window still
    // advances its time before it returns false.
    TAni::Process(dt);
    if (mTarget == nullptr)
        return false;
    const float f = mAcc ? mProgress * mProgress : mProgress;
    AniPlaceWindow(mTarget, mTargetSplineItem, static_cast<float>(mStartX) + mOffsetX * f,
                   static_cast<float>(mStartY) + mOffsetY * f);
    return true;
}

bool TAniMove::Serialize(TBuffer& buffer)
{
    // The saver's layout has the move's fields before the base record and writes no start of its
    // own. The game's layout below has the base, the start and then the fields, so the two records
    // cannot be read for each other.
    if (mSaverRevision) {
        buffer.WriteInt(kAniRecordVersion);
        buffer.WriteBool(mAcc);
        buffer.WriteFloat(mOffsetX);
        buffer.WriteFloat(mOffsetY);
        return TAni::Serialize(buffer);
    }
    TAni::Serialize(buffer);
    SerializeStart(buffer);
    buffer.WriteInt(kAniRecordVersion);
    buffer.WriteBool(mAcc);
    buffer.WriteFloat(mOffsetX);
    buffer.WriteFloat(mOffsetY);
    return true;
}

bool TAniMove::Deserialize(TBuffer& buffer)
{
    if (mSaverRevision) {
        buffer.ReadInt();
        const bool acc = buffer.ReadBool();
        const float x = buffer.ReadFloat();
        const float y = buffer.ReadFloat();
        if (buffer.HasError() || !TAni::Deserialize(buffer))
            return false;
        mAcc = acc;
        mOffsetX = x;
        mOffsetY = y;
        return true;
    }
    if (!TAni::Deserialize(buffer))
        return false;
    // The base is already restored here, and the start follows if both its values can be read.
    // Only the ease and the offsets wait for the last error test.
    DeserializeStart(buffer);
    buffer.ReadInt();
    const bool acc = buffer.ReadBool();
    const float x = buffer.ReadFloat();
    const float y = buffer.ReadFloat();
    if (buffer.HasError())
        return false;
    mAcc = acc;
    mOffsetX = x;
    mOffsetY = y;
    return true;
}

// --- TAniShake ---

void TAniShake::NewSegment()
{
    if (mTarget == nullptr)
        return;
    // The new segment begins where the window stands now, not at the ani's start, so successive
    // segments join without a jump.
    mSegmentX = static_cast<float>(mTarget->GetRect().left);
    mSegmentY = static_cast<float>(mTarget->GetRect().top);
    // A negative area counts as none: no modulo by 0 or less.
    const float rx = std::max(mRx, 0.0f);
    const float ry = std::max(mRy, 0.0f);
    // The added 1 keeps the divisor above 0 and lets the far edge be drawn. With rx = 10 the span
    // is 11, a remainder of 0 to 10, and less the half of 5 the end lies within 5 pixels of the
    // start.
    const int64_t spanX = static_cast<int64_t>(AniTruncate(rx)) + 1;
    const int64_t spanY = static_cast<int64_t>(AniTruncate(ry)) + 1;
    mEndX = static_cast<float>(mStartX) + static_cast<float>(GameRand() % spanX) - rx * 0.5f;
    mEndY = static_cast<float>(mStartY) + static_cast<float>(GameRand() % spanY) - ry * 0.5f;
    mDx = mEndX - mSegmentX;
    mDy = mEndY - mSegmentY;
    const float length = std::sqrt(mDx * mDx + mDy * mDy);
    // The speed is in pixels a second, so short and long segments look equally fast: 3 across and
    // 4 down are 5 pixels, which take 0.1 seconds at 50. Without speed or distance the duration is
    // 0, which also avoids dividing by 0.
    mDuration = mSpeed > 0.0f && length > 0.0f ? length / mSpeed : 0.0f;
}

void TAniShake::Setup(TWindow* window, float rx, float ry, float speed)
{
    TAniTransformPos::SetTarget(window);
    mSpeed = speed;
    mLoop = true;
    mRx = rx;
    mRy = ry;
    // This must come last: it uses the start, the area and the speed set above.
    NewSegment();
}

bool TAniShake::InitFromTable(TLuaTable& table)
{
    TAni::InitFromTable(table);
    TAniTransformPos::SetTarget(mTarget);
    const auto rx = static_cast<float>(table.GetNumber("rx", 0.0));
    const auto ry = static_cast<float>(table.GetNumber("ry", 0.0));
    const auto speed = static_cast<float>(table.GetNumber("speed", 0.0));
    // "time" is read by scripts' habit; a shake runs until it is stopped.
    table.GetNumber("time", 0.0);
    Setup(mTarget, rx, ry, speed);
    return true;
}

void TAniShake::Reset()
{
    TAni::Reset();
    // Every segment's end is drawn around the same start, so the window does not drift away
    // however many segments it runs. The call follows the base reset, as it sets the new duration.
    NewSegment();
}

bool TAniShake::Process(float dt)
{
    if (mTarget == nullptr)
        return false;
    TAni::Process(dt);
    // A segment of no duration holds the window at its end.
    const float p = mDuration > 0.0f ? mProgress : 1.0f;
    // A shake moves a spline item by whole pixels too, through SetPosition, unlike the move and
    // the path.
    AniMoveWindow(mTarget, mSegmentX + mDx * p, mSegmentY + mDy * p);
    return true;
}

bool TAniShake::Serialize(TBuffer& buffer)
{
    if (mSaverRevision) {
        buffer.WriteInt(kAniRecordVersion);
        return TAni::Serialize(buffer);
    }
    TAni::Serialize(buffer);
    SerializeStart(buffer);
    return true;
}

bool TAniShake::Deserialize(TBuffer& buffer)
{
    if (mSaverRevision) {
        buffer.ReadInt();
        if (buffer.HasError() || !TAni::Deserialize(buffer))
            return false;
    } else {
        if (!TAni::Deserialize(buffer))
            return false;
        DeserializeStart(buffer);
        if (buffer.HasError())
            return false;
    }
    // The record holds no area or speed: the restored shake holds the window at its start.
    mRx = mRy = mSpeed = 0.0f;
    // A later Reset keeps this state: with no area the span is 1 and the remainder 0, so the end
    // is the start again, and with no speed the duration is 0.
    mSegmentX = mEndX = static_cast<float>(mStartX);
    mSegmentY = mEndY = static_cast<float>(mStartY);
    mDx = mDy = 0.0f;
    return true;
}

// --- TAniPathMove ---

void TAniPathMove::SetPath(TWindow* window, TLuaTable& path)
{
    // Binding sets the start, which the absolute points below are measured from.
    TAniTransformPos::SetTarget(window);
    mLoop = path.GetBool("loop", false);
    const bool absolute = path.GetBool("absolute", false);
    // The cap keeps the count within int32_t, so that i + 1 cannot overflow in the loop.
    const auto count = static_cast<int32_t>(std::min<size_t>(path.GetLength(), INT32_MAX / 2));
    // All points begin as zeros, so an entry skipped below keeps its index and stands at the start
    // with no time.
    mPoints.assign(static_cast<size_t>(count), TPoint{});
    mDuration = 0.0f;
    for (int32_t i = 0; i < count; ++i) {
        // Entries that are not tables, and negative times, give a point at the start that
        // takes no time.
        std::unique_ptr<TLuaTable> entry = path.GetTable(i + 1);
        if (entry == nullptr)
            continue;
        const auto time = static_cast<float>(entry->GetNumber("time", 0.0));
        if (time < 0.0f)
            continue;
        float x = static_cast<float>(entry->GetNumber("x", 0.0));
        float y = static_cast<float>(entry->GetNumber("y", 0.0));
        if (absolute) {
            x -= static_cast<float>(mStartX);
            y -= static_cast<float>(mStartY);
        }
        mPoints[static_cast<size_t>(i)] = {x, y, time};
        // A point's time is spent going from it to the next one. The last point has a next one
        // only in a loop, so times of 1, 2 and 3 give a duration of 3, or 6 when looped.
        if (mLoop || i + 1 < count)
            mDuration += time;
    }
}

bool TAniPathMove::InitFromTable(TLuaTable& table)
{
    TAni::InitFromTable(table);
    TAniTransformPos::SetTarget(mTarget);
    std::unique_ptr<TLuaTable> path = table.GetTable("path");
    if (path == nullptr)
        return false;
    SetPath(mTarget, *path);
    return true;
}

void TAniPathMove::Reset()
{
    // The elapsed and the accumulated time must be cleared together with the index, since Process
    // takes their difference as the time spent at the current point.
    mCurrentPoint = 0;
    mProgress = 0.0f;
    mElapsed = 0.0f;
    mAccumulated = 0.0f;
}

bool TAniPathMove::Process(float dt)
{
    if (mTarget == nullptr || mPoints.empty())
        return false;
    TAni::Process(dt);
    const auto n = static_cast<int32_t>(mPoints.size());
    float a = mElapsed - mAccumulated;
    // Passes every point whose time is used up, so one long step may cross several. With times 1,
    // 2 and 3 and 2.5 seconds elapsed, the first point is passed, 1.5 remain and the index stops
    // at 1. The next step goes on from there, as mAccumulated holds the time already passed.
    for (int32_t i = std::clamp(mCurrentPoint, 0, n - 1); i < n; ++i) {
        mCurrentPoint = i;
        const float time = mPoints[static_cast<size_t>(i)].time;
        if (a < time)
            break;
        a -= time;
        mAccumulated += time;
    }
    const TPoint& cur = mPoints[static_cast<size_t>(mCurrentPoint)];
    float x = cur.x;
    float y = cur.y;
    // The last point of a path that does not loop has no next one, so the window rests on it.
    if (mCurrentPoint != n - 1 || mLoop) {
        // A point that takes no time counts as finished, which avoids dividing by 0. With 1.5 of 2
        // seconds spent, f is 0.75.
        const float f = cur.time > 0.0f ? a / cur.time : 1.0f;
        // After the last point a loop goes back to the first.
        const TPoint& next = mPoints[static_cast<size_t>(mCurrentPoint + 1 < n ? mCurrentPoint + 1 : 0)];
        x = cur.x + (next.x - cur.x) * f;
        y = cur.y + (next.y - cur.y) * f;
    }
    // The points are relative to the start, so it is added back here.
    AniPlaceWindow(mTarget, mTargetSplineItem, x + static_cast<float>(mStartX), y + static_cast<float>(mStartY));
    return true;
}

bool TAniPathMove::Serialize(TBuffer& buffer)
{
    // This record opens with the index and the count, without a version number. The base comes
    // after the points, and the start last in the game's revision only.
    buffer.WriteInt(mCurrentPoint);
    buffer.WriteInt(static_cast<int32_t>(mPoints.size()));
    for (const TPoint& point : mPoints) {
        buffer.WriteFloat(point.x);
        buffer.WriteFloat(point.y);
        buffer.WriteFloat(point.time);
    }
    TAni::Serialize(buffer);
    if (!mSaverRevision)
        SerializeStart(buffer);
    return true;
}

bool TAniPathMove::Deserialize(TBuffer& buffer)
{
    const int32_t current = buffer.ReadInt();
    const int32_t count = buffer.ReadInt();
    // Each point takes 12 bytes; the current point must be one of them.
    if (buffer.HasError() || count < 0 || count > buffer.GetBytesLeft() / 12 ||
        (count > 0 && (current < 0 || current >= count)) || (count == 0 && current != 0)) {
        // The error is marked on the buffer as well, because an impossible count or index is not a
        // failed read and would otherwise show only in the return value.
        buffer.MarkError();
        return false;
    }
    // The count was checked against the bytes left before this allocation, so a damaged record
    // cannot ask for more than it could hold: 120 bytes allow at most 10 points.
    std::vector<TPoint> points(static_cast<size_t>(count));
    for (TPoint& point : points) {
        point.x = buffer.ReadFloat();
        point.y = buffer.ReadFloat();
        point.time = buffer.ReadFloat();
    }
    if (buffer.HasError() || !TAni::Deserialize(buffer))
        return false;
    // The saver's start is in its base record.
    if (!mSaverRevision)
        DeserializeStart(buffer);
    if (buffer.HasError())
        return false;
    // The old path is replaced only after every read has succeeded, so points and index always
    // belong together.
    mPoints = std::move(points);
    mCurrentPoint = current;
    // The time of the points already passed, so the motion goes on where it was saved.
    mAccumulated = 0.0f;
    // With times 1, 2 and 3 and a saved index of 2 the sum is 3, so Process again counts the time
    // at the third point from the moment it was reached.
    for (int32_t i = 0; i < current; ++i)
        mAccumulated += mPoints[static_cast<size_t>(i)].time;
    return true;
}
