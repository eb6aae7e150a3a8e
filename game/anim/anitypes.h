// The animation actions that change a window's geometry over time: rotation, scale, zoom, move,
// shake and move along a path, with their keys, easing and save records. Every class reads
// "pausable" and "target" through TAni first. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "game/base/tani.h"

class TWindowRGBA;

// The window as a game window that the anis drive as a scene item, a spline item, or either;
// null for any other window (or null).
TWindowRGBA* AsAniSceneItem(LF50::TWindow* window);
TWindowRGBA* AsAniSplineItem(LF50::TWindow* window);
TWindowRGBA* AsAniItem(LF50::TWindow* window);

class TAniRotate;

// Binds the action to the window and takes its start: a scene item's position and global
// rectangle, a spline item's float position truncated; any other window keeps the start as it
// was in the saver's revision and gives its position in the game's.
void SetAniTarget(LF50::TWindow* window, TAni& ani);
// Binds, clears the stop and takes a scene item's angle as the start angle.
void SetRotateTarget(LF50::TWindow* window, TAniRotate& ani);
// The turn by degrees in seconds; a negative time turns forever at the angle per |time|.
void SetupRotate(TAniRotate& ani, float degrees, float seconds);

// The anis that change a window's geometry.
class TAniTransform : public TAni { };

// The anis that move a window: they remember where it stood when they were bound to it.
class TAniTransformPos : public TAniTransform {
public:
    // SetAniTarget; null gives false.
    bool SetTarget(LF50::TWindow* window) override;

protected:
    // The game's start position after the base record (the move, shake and path records).
    void SerializeStart(TBuffer& buffer) const;
    void DeserializeStart(TBuffer& buffer);
};

// Turns a scene item by an angle, or forever at a speed when the time is negative.
class TAniRotate : public TAniTransform {
public:
    static constexpr const char* kSaveName = "class TAniRotate";
    // False for a window that is not a scene item.
    bool Setup(LF50::TWindow* window, float degrees, float seconds);
    bool InitFromTable(LF50::TLuaTable& table) override;
    bool Process(float dt) override;
    // Its own fields come before the base record.
    bool Serialize(TBuffer& buffer) override;
    bool Deserialize(TBuffer& buffer) override;
    const char* GetSaveName() const override { return kSaveName; }

    float GetStartAngle() const { return mStartAngle; }
    float GetDelta() const { return mDelta; }
    float GetSpeed() const { return mSpeed; }
    // Progress squared instead of linear.
    void SetAcc(bool acc) { mAcc = acc; }
    bool GetAcc() const { return mAcc; }

private:
    friend void SetRotateTarget(LF50::TWindow* window, TAniRotate& ani);
    friend void SetupRotate(TAniRotate& ani, float degrees, float seconds);

    float mStartAngle = 0.0f;
    float mDelta = 0.0f;
    float mSpeed = 0.0f;
    bool mAcc = false;
};

// Scales a scene item from factor 1 by a change, optionally eased in and out.
class TAniScale : public TAniTransform {
public:
    static constexpr const char* kSaveName = "class TAniScale";
    // False for a window that is not a scene item.
    bool InitFromTable(LF50::TLuaTable& table) override;
    bool Process(float dt) override;
    bool Serialize(TBuffer& buffer) override;
    bool Deserialize(TBuffer& buffer) override;
    const char* GetSaveName() const override { return kSaveName; }

    // The eased fraction of the change at progress p.
    static float Ease(float p, bool acc);

private:
    float mBaseScale = 1.0f;
    float mScaleChange = 1.0f;
    bool mAcc = false;
};

// Zooms a scene item from its zoom (or a given source) to a target, cubic when acc > 0.
class TAniZoom : public TAniTransform {
public:
    static constexpr const char* kSaveName = "class TAniZoom";
    void Setup(LF50::TWindow* window, float zoom, float seconds);
    bool InitFromTable(LF50::TLuaTable& table) override;
    bool Process(float dt) override;
    bool Serialize(TBuffer& buffer) override;
    bool Deserialize(TBuffer& buffer) override;
    const char* GetSaveName() const override { return kSaveName; }

    float GetAcc() const { return mAcc; }
    void SetAcc(float acc) { mAcc = acc; }
    float GetSourceZoom() const { return mSourceZoom; }
    // The zoom the ani starts from, instead of the item's own.
    void SetSourceZoom(float zoom) { mSourceZoom = zoom; }
    float GetCurrentZoom() const { return mCurrentZoom; }
    float GetTargetZoom() const { return mTargetZoom; }

private:
    float mAcc = 0.0f;
    float mCurrentZoom = 1.0f;
    float mTargetZoom = 1.0f;
    float mSourceZoom = 1.0f;
};

// Moves a window by an offset from where it stood when bound, optionally accelerated.
class TAniMove : public TAniTransformPos {
public:
    static constexpr const char* kSaveName = "class TAniMove";
    // Binds the window; the offset is (x, y) less the start when absolute, else (x, y).
    void Setup(LF50::TWindow* window, float x, float y, float seconds, bool acc, bool absolute);
    // False without a "pos" table.
    bool InitFromTable(LF50::TLuaTable& table) override;
    bool Process(float dt) override;
    bool Serialize(TBuffer& buffer) override;
    bool Deserialize(TBuffer& buffer) override;
    const char* GetSaveName() const override { return kSaveName; }

    void SetOffset(float x, float y)
    {
        mOffsetX = x;
        mOffsetY = y;
    }
    void SetAcc(bool acc) { mAcc = acc; }
    float GetOffsetX() const { return mOffsetX; }
    float GetOffsetY() const { return mOffsetY; }

private:
    bool mAcc = false;
    float mOffsetX = 0.0f;
    float mOffsetY = 0.0f;
};

// Shakes a window through random segments within an rx by ry area centred on its start, at a
// speed in pixels per second, until stopped.
class TAniShake : public TAniTransformPos {
public:
    static constexpr const char* kSaveName = "class TAniShake";
    void Setup(LF50::TWindow* window, float rx, float ry, float speed);
    bool InitFromTable(LF50::TLuaTable& table) override;
    // Restarts with the next segment.
    void Reset() override;
    bool Process(float dt) override;
    bool Serialize(TBuffer& buffer) override;
    bool Deserialize(TBuffer& buffer) override;
    const char* GetSaveName() const override { return kSaveName; }

    // A segment from where the window is to a random point of the area. A speed of 0 or less,
    // or a segment of no length, has duration 0 with the window at its end.
    void NewSegment();
    float GetEndX() const { return mEndX; }
    float GetEndY() const { return mEndY; }

private:
    float mRx = 0.0f;
    float mRy = 0.0f;
    float mSpeed = 0.0f;
    float mDx = 0.0f;
    float mDy = 0.0f;
    float mSegmentX = 0.0f;
    float mSegmentY = 0.0f;
    float mEndX = 0.0f;
    float mEndY = 0.0f;
};

// Moves a window along points; a point's time is the way to the next one (the last point's
// only when the path loops, as the way back to the first).
class TAniPathMove : public TAniTransformPos {
public:
    static constexpr const char* kSaveName = "class TAniPathMove";
    struct TPoint {
        float x = 0.0f;
        float y = 0.0f;
        float time = 0.0f;
    };

    // Binds the window and reads the points of the path table with its "loop" and "absolute".
    virtual void SetPath(LF50::TWindow* window, LF50::TLuaTable& path);
    // False without a "path" table.
    bool InitFromTable(LF50::TLuaTable& table) override;
    void Reset() override;
    bool Process(float dt) override;
    // Its own fields come before the base record.
    bool Serialize(TBuffer& buffer) override;
    bool Deserialize(TBuffer& buffer) override;
    const char* GetSaveName() const override { return kSaveName; }

    int32_t GetCurrentPoint() const { return mCurrentPoint; }

private:
    float mAccumulated = 0.0f;
    int32_t mCurrentPoint = 0;
    std::vector<TPoint> mPoints;
};
