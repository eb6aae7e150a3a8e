// TPoint and TRect: integer points and rectangles of windows, clipping and source regions.
#pragma once

#include <algorithm>
#include <cstdint>

namespace LF50 {

struct TPoint {
    int32_t x = 0;
    int32_t y = 0;

    constexpr TPoint() = default;
    constexpr TPoint(int32_t x_, int32_t y_) : x(x_), y(y_) {}

    friend constexpr bool operator==(const TPoint&, const TPoint&) = default;
};

// Right and bottom are exclusive: width = right - left, height = bottom - top.
struct TRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    constexpr TRect() = default;
    constexpr TRect(int32_t left_, int32_t top_, int32_t right_, int32_t bottom_)
        : left(left_), top(top_), right(right_), bottom(bottom_)
    {
    }

    static constexpr TRect FromPoints(const TPoint& topLeft, const TPoint& bottomRight)
    {
        return {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
    }

    constexpr int32_t GetWidth() const { return right - left; }
    constexpr int32_t GetHeight() const { return bottom - top; }

    // The overlap; disjoint rectangles give an empty or inverted result (right < left or
    // bottom < top), returned as it is.
    constexpr TRect Intersect(const TRect& o) const
    {
        return {std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
    }
    // The smallest rectangle holding both.
    constexpr TRect Union(const TRect& o) const
    {
        return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right), std::max(bottom, o.bottom)};
    }

    friend constexpr bool operator==(const TRect&, const TRect&) = default;
};

} // namespace LF50
