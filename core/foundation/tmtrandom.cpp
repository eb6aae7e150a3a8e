// MT19937 after the published reference algorithm (init_genrand, init_by_array, genrand_int32).
#include "core/foundation/tmtrandom.h"

#include <algorithm>

namespace LF50 {

// Produces repeatable pseudo-random numbers from a state of 624 words. Seeding fills the state and
// marks it as used up, so the first Next runs Regenerate, which rewrites all words in place. Next
// then hands them out one at a time, scrambled by shifts and masks, until the index reaches 624
// again. The range and float helpers consume two outputs and one, so the order of calls on a
// shared generator affects every later result.
const std::array<uint32_t, 4> kMtRandomEngineKey = {0xD4C4CF4Bu, 0x3E2019A7u, 0xE6489797u, 0x5746FCB5u};

namespace {

constexpr int32_t kMiddleWord = 397;
constexpr uint32_t kMatrixA = 0x9908B0DFu;
constexpr uint32_t kUpperMask = 0x80000000u;
constexpr uint32_t kLowerMask = 0x7FFFFFFFu;

} // namespace

void MtRandom::Seed(uint32_t seed)
{
    mState[0] = seed;
    for (int32_t i = 1; i < kStateSize; ++i)
        mState[i] = 1812433253u * (mState[i - 1] ^ (mState[i - 1] >> 30)) + static_cast<uint32_t>(i);
    mIndex = kStateSize;
}

void MtRandom::SeedByArray(const uint32_t* key, size_t length)
{
    Seed(19650218u);
    if (key == nullptr || length == 0)
        return;
    int32_t i = 1;
    size_t j = 0;
    // Runs 624 rounds for the four-word key, reusing its words in turn; a longer key gets one
    // round per word.
    for (size_t k = std::max<size_t>(kStateSize, length); k > 0; --k) {
        mState[i] =
            (mState[i] ^ ((mState[i - 1] ^ (mState[i - 1] >> 30)) * 1664525u)) + key[j] + static_cast<uint32_t>(j);
        ++i;
        ++j;
        if (i >= kStateSize) {
            // Each step reads word i - 1, so the last word is carried to slot 0 before i restarts
            // at 1.
            mState[0] = mState[kStateSize - 1];
            i = 1;
        }
        if (j >= length)
            j = 0;
    }
    for (int32_t k = kStateSize - 1; k > 0; --k) {
        mState[i] = (mState[i] ^ ((mState[i - 1] ^ (mState[i - 1] >> 30)) * 1566083941u)) - static_cast<uint32_t>(i);
        ++i;
        if (i >= kStateSize) {
            mState[0] = mState[kStateSize - 1];
            i = 1;
        }
    }
    // The set top bit guarantees a state that is not all zero, which would only ever yield zeros.
    mState[0] = 0x80000000u;
}

void MtRandom::SeedDefault()
{
    mIndex = kUnseeded;
    SeedByArray(kMtRandomEngineKey.data(), kMtRandomEngineKey.size());
}

void MtRandom::Regenerate()
{
    auto twist = [](uint32_t upper, uint32_t lower, uint32_t far) {
        const uint32_t y = (upper & kUpperMask) | (lower & kLowerMask);
        return far ^ (y >> 1) ^ ((y & 1u) != 0 ? kMatrixA : 0u);
    };
    int32_t i = 0;
    for (; i < kStateSize - kMiddleWord; ++i)
        mState[i] = twist(mState[i], mState[i + 1], mState[i + kMiddleWord]);
    // From i = 227 on, the far word wraps around to index 0, which already holds its new value.
    for (; i < kStateSize - 1; ++i)
        mState[i] = twist(mState[i], mState[i + 1], mState[i + kMiddleWord - kStateSize]);
    mState[kStateSize - 1] = twist(mState[kStateSize - 1], mState[0], mState[kMiddleWord - 1]);
    mIndex = 0;
}

uint32_t MtRandom::Next()
{
    // True both at 624, when the words are used up, and at 625, when unseeded.
    if (mIndex >= kStateSize)
        Regenerate();
    uint32_t y = mState[mIndex++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

int32_t MtRandomRange(MtRandom& generator, int32_t low, int32_t high)
{
    // 27 bits here and 26 below make the 53 bits a double holds exactly.
    const uint32_t first = generator.Next() >> 5;
    const uint32_t second = generator.Next() >> 6;
    const double r =
        (static_cast<double>(first) * 67108864.0 + static_cast<double>(second)) * (1.0 / 9007199254740992.0);
    // Computed in double, since the int32_t difference could overflow. For 1 to 6 the span is 6,
    // and r = 0.5 gives 1 + 3 = 4.
    const double span = static_cast<double>(high) - static_cast<double>(low) + 1.0;
    // In 64 bits: a span near 2^32 from script arguments must not overflow the conversion.
    return static_cast<int32_t>(static_cast<int64_t>(low) + static_cast<int64_t>(r * span));
}

float MtRandomFloat(MtRandom& generator)
{
    // A double just below 2^-32 keeps the largest output below 1 after rounding to float.
    return static_cast<float>(static_cast<double>(generator.Next()) * 2.3283063671497593e-10);
}

MtRandom& ProcessRandom()
{
    static MtRandom generator = [] {
        MtRandom seeded;
        seeded.SeedDefault();
        return seeded;
    }();
    return generator;
}

} // namespace LF50
