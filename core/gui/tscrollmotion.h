// TScrollMotion: the drag-and-glide state shared by the scrollers. The pointer moves a target
// (up to a quarter of the range past either end); 10 ms steps ease the shown position towards
// it at rate 5 per second, and a target past an end relaxes back into the range.
#pragma once

#include <cstdint>

#include "core/foundation/trect.h"

namespace LF50 {

class TScrollMotion {
public:
    static constexpr int32_t kStepMs = 10;
    static constexpr float kRate = 5.0f;
    static constexpr float kLowest = -0.25f;
    static constexpr float kHighest = 1.25f;

    enum TDragState : int32_t { kIdle = 0, kPressed = 1, kDragging = 2 };

    // Back at the start, idle.
    void Reset();
    // Seconds since the previous step (the difference taken unsigned, at most 1); now becomes
    // the previous step's time.
    float Elapsed(uint32_t now);
    // Eases the position one step; true when it moved.
    bool Step(float seconds);
    void Press(const TPoint& point);
    // Drags the target by the pointer's travel along the axis over range pixels.
    void Move(const TPoint& point, bool horizontal, float range);
    void Release(const TPoint& point);
    void Leave() { mDragState = kIdle; }

    void SetScrollable(bool scrollable) { mScrollable = scrollable; }
    void SetLastStepTime(uint32_t now) { mLastStepTime = now; }
    bool IsScrollable() const { return mScrollable; }
    int32_t GetDragState() const { return mDragState; }
    float GetPosition() const { return mPosition; }
    float GetTarget() const { return mTarget; }

private:
    int32_t mDragState = kIdle;
    TPoint mLastPoint;
    TPoint mPressPoint;
    float mPosition = 0.0f;
    float mTarget = 0.0f;
    bool mScrollable = false;
    uint32_t mLastStepTime = 0;
};

} // namespace LF50
