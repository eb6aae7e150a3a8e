// The game's angle wraps and random numbers.
#include "game/base/gamemath.h"

#include <cmath>

#include "core/foundation/tmtrandom.h"

namespace {

// Wraps angles in single precision and makes random numbers from two separate sources: a generator
// the caller passes in, and this one 32-bit state, which GameRand steps and SeedGameRand replaces.
uint32_t gGameRandState = 1;

// Below this the loop would take more than a few thousand turns.
constexpr float kWrapLoopLimit = -4096.0f * kTwoPiF;

} // namespace

float WrapAngle2Pi(float angle)
{
    // Minus infinity would otherwise reach fmod below and come back as NaN.
    if (!std::isfinite(angle))
        return angle;
    if (angle < kWrapLoopLimit)
        angle = std::fmod(angle, kTwoPiF);
    // From -7 the loop adds two turns: about -0.7168, then about 5.5664.
    while (angle < 0.0f)
        angle = static_cast<float>(angle + kTwoPiF);
    return angle;
}

float WrapAnglePi(float angle)
{
    const float wrapped = WrapAngle2Pi(angle);
    return wrapped > kPiF ? static_cast<float>(wrapped - kTwoPiF) : wrapped;
}

float UnitFloatFromWord(uint32_t word)
{
    return static_cast<float>(static_cast<double>(word) * 2.3283063671497593e-10);
}

float RandomUnitFloat(LF50::MtRandom& generator)
{
    return UnitFloatFromWord(generator.Next());
}

int32_t GameRand()
{
    gGameRandState = gGameRandState * 214013u + 2531011u;
    // Bits 16 to 30 form the result; after seed 1 the first is 41.
    return static_cast<int32_t>((gGameRandState >> 16) & 0x7FFFu);
}

void SeedGameRand(uint32_t seed)
{
    gGameRandState = seed;
}
