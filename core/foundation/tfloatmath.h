// Single-precision sine, cosine and absolute value, and float-to-integer truncation, plain and
// saturating.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace LF50 {

// Cosine, sine and absolute value computed in double precision and narrowed to float, so
// that every transform built from them gives the same bits on every build.
inline float FCos(float radians) { return static_cast<float>(std::cos(static_cast<double>(radians))); }
inline float FSin(float radians) { return static_cast<float>(std::sin(static_cast<double>(radians))); }
inline float FAbs(float value) { return static_cast<float>(std::fabs(static_cast<double>(value))); }

// Truncation toward zero into an int32. A value outside the int32 range (or NaN) gives
// INT32_MIN, which is what the processor's own truncating conversion answers, instead of
// the undefined result of a plain cast.
inline int32_t TruncateToInt(float value)
{
    constexpr float kLimit = 2147483648.0f; // 2^31, exactly representable
    if (!(value >= -kLimit && value < kLimit))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// Truncation toward zero that saturates: values beyond the int32 range give its nearest end,
// NaN gives 0. For numbers that come from data, where a plain cast would be undefined.
inline int32_t SaturateToInt(float value)
{
    constexpr float kLimit = 2147483648.0f; // 2^31, exactly representable
    if (!(value == value))
        return 0;
    if (value >= kLimit)
        return std::numeric_limits<int32_t>::max();
    if (value < -kLimit)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

} // namespace LF50
