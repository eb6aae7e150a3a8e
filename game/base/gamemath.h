// The game's small maths: angle wraps in single precision, the unit random float of the
// particle scripts and sparkles, and the 15-bit generator that stands for the C runtime's rand.
#pragma once

#include <cstdint>

#include "core/foundation/tcolor.h"

namespace LF50 {
class MtRandom;
} // namespace LF50

// 2 pi and pi as single-precision values.
inline constexpr float kTwoPiF = 6.2831855f;
inline constexpr float kPiF = 3.1415927f;

// Adds 2 pi while the angle is negative. Angles of 2 pi or more, and non-finite ones, come back
// unchanged; one many turns below 0 is first reduced with fmodf (adding 2 pi to -1e30 changes
// nothing).
float WrapAngle2Pi(float angle);
// WrapAngle2Pi, then one subtraction of 2 pi above pi.
float WrapAnglePi(float angle);

// The generator's next word scaled into [0, 1).
float RandomUnitFloat(LF50::MtRandom& generator);
// A word scaled into [0, 1): multiplied in double by a constant just below 2^-32, then
// narrowed, so the largest word gives 0.99999994 (in float it would round to 1).
float UnitFloatFromWord(uint32_t word);

// The game's rand: 0..32767 whatever the C library's RAND_MAX. Seeded by the start-up with the
// time; tests seed it themselves. Main thread only.
int32_t GameRand();
void SeedGameRand(uint32_t seed);
inline constexpr int32_t kGameRandMax = 32767;

// from + (to - from) x t on all four components, unclamped.
inline LF50::TColor LerpColor(const LF50::TColor& from, const LF50::TColor& to, float t)
{
    return LF50::TColor(from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
                        from.a + (to.a - from.a) * t);
}
