// The per-particle side of a particle system: the record layout, the pool, the init and anim
// streams, and the births owed by fractional requests. Runs without Lua.
#pragma once

#include <cstdint>
#include <vector>

#include "core/particles/particlecollection.h"
#include "core/particles/particlefunction.h"

namespace LF50 {

class TParticleRunner {
public:
    explicit TParticleRunner(const TParticleHost& host) : mHost(host) { }

    // Appends a member of n floats to the record layout; answers its base (the stride before).
    uint8_t Allocate(uint8_t n);
    uint8_t Stride() const { return mStride; }
    // Sizes the pool for the current layout, dropping the living particles.
    void SetNumParticles(int32_t count);
    // The floats every new record starts with (the rest of it is zero).
    void SetDefaults(std::vector<float> defaults) { mDefaults = std::move(defaults); }

    // Owes n more particles and creates as many whole ones as are owed, running the init
    // stream for each; a pool of no capacity owes nothing, a full one forgets the rest.
    void CreateParticles(float n);
    // Runs the anim stream over the live particles, newest first; those it expires go back.
    void RunAnimStream(uint32_t ms);

    TParticleStream& InitStream() { return mInit; }
    TParticleStream& AnimStream() { return mAnim; }
    TParticleCollection& Collection() { return mCollection; }
    const TParticleCollection& Collection() const { return mCollection; }
    float Accumulator() const { return mAccumulator; }
    void ResetAccumulator() { mAccumulator = 0.0f; }

private:
    bool LayoutFits() const;

    const TParticleHost& mHost;
    uint8_t mStride = 0;
    int32_t mRecordFloats = 0;
    std::vector<uint8_t> mMemberSizes;
    std::vector<float> mDefaults;
    std::vector<float> mRecords;
    TParticleCollection mCollection;
    TParticleStream mInit;
    TParticleStream mAnim;
    float mAccumulator = 0.0f;
};

} // namespace LF50
