// MtRandom: the MT19937 (Mersenne Twister) generator of the engine, and the ranged draw that
// the platform, the game's sounds and the particle systems share.
#pragma once

#include <array>
#include <cstdint>
#include <cstddef>

namespace LF50 {

class MtRandom {
public:
    static constexpr int32_t kStateSize = 624;
    static constexpr int32_t kUnseeded = kStateSize + 1;

    // An unseeded generator (index 625); every generator of the engine is seeded before use.
    MtRandom() = default;

    // Seeds from one word (the reference init_genrand).
    void Seed(uint32_t seed);
    // Seeds from a key of length words (the reference init_by_array).
    void SeedByArray(const uint32_t* key, size_t length);
    // Unseeded, then seeded by array with the engine's fixed four-word key.
    void SeedDefault();
    // The next 32-bit output. An unseeded generator regenerates from its zero state.
    uint32_t Next();

private:
    void Regenerate();

    std::array<uint32_t, kStateSize> mState{};
    int32_t mIndex = kUnseeded;
};

// The engine's fixed four-word seed key.
extern const std::array<uint32_t, 4> kMtRandomEngineKey;

// low + trunc(r x (high - low + 1)) with r in [0, 1) built from 53 bits of two outputs of the
// generator; with high < low the product is negative and is truncated toward zero.
int32_t MtRandomRange(MtRandom& generator, int32_t low, int32_t high);
// The next output scaled into [0, 1) as a float.
float MtRandomFloat(MtRandom& generator);

// The process-wide generator, seeded with the engine key before its first use (the game's hint
// animation draws from it). Main thread only.
MtRandom& ProcessRandom();

} // namespace LF50
