// The particle data sources of an effect: where the effect is, which way is up and how long it
// has run, written by its sprite, and user sources that the effect's script declares and the game
// sets from outside. A script reads each one as a particle member whose value comes from here.
//
// Depends on: the engine's particle functions and value stack. Main thread only: the sprite
// writes between updates, the particle system reads while it updates.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/particles/particlefunction.h"

// A data source of two floats.
class TEmitterVec2 : public LF50::TParticleFunction {
public:
    TEmitterVec2(float x, float y) : mValues{x, y} { }

    uint8_t ResultSize(uint8_t, const uint8_t*) const override { return 2; }
    // Pushes (x, y); whatever the arguments.
    bool Evaluate(LF50::TParticleContext& context, LF50::TParticleValueStack& stack) override;

    void Set(float x, float y);
    float X() const { return mValues[0]; }
    float Y() const { return mValues[1]; }

private:
    float mValues[2];
};

// The effect's world position in design pixels; the screen centre (400, 300) until it is drawn.
class TEmitterLocus final : public TEmitterVec2 {
public:
    TEmitterLocus() : TEmitterVec2(400.0f, 300.0f) { }
    const char* GetClassName() const override { return "TEmitterLocus"; }
};

// The effect's world up direction; (0, -1), screen up, until it is drawn.
class TEmitterUp final : public TEmitterVec2 {
public:
    TEmitterUp() : TEmitterVec2(0.0f, -1.0f) { }
    const char* GetClassName() const override { return "TEmitterUp"; }
};

// The effect's running time in seconds, one number to the script.
class TEmitterTime final : public LF50::TParticleFunction {
public:
    const char* GetClassName() const override { return "TEmitterTime"; }
    uint8_t ResultSize(uint8_t, const uint8_t*) const override { return 1; }
    bool Evaluate(LF50::TParticleContext& context, LF50::TParticleValueStack& stack) override;

    void SetSeconds(float seconds) { mSeconds = seconds; }
    float Seconds() const { return mSeconds; }

private:
    float mSeconds = 0.0f;
};

// A user source: the values a script declared under a name of its own, set by the game from
// outside and kept in the effect's save. Usable with 1 to 4 values, one stack entry; with any
// other count it stops every stream that reads it.
class TExternalEmitterUserData final : public LF50::TParticleFunction {
public:
    // count copies of value; no name until it is added to a particle system.
    TExternalEmitterUserData(uint8_t count, float value) : mValues(count, value) { }

    const char* GetClassName() const override { return "TExternalEmitterUserData"; }
    uint8_t ResultSize(uint8_t, const uint8_t*) const override { return static_cast<uint8_t>(mValues.size()); }
    // Pushes all values as one entry.
    bool Evaluate(LF50::TParticleContext& context, LF50::TParticleValueStack& stack) override;

    const std::vector<float>& Values() const { return mValues; }
    // Value index (from 0) := value; false, nothing changed, outside the values. Streams see it
    // at their next evaluation.
    bool SetValue(int32_t index, float value);
    // Takes the values of a saved record. Refused, with a log line and the values kept, when
    // there are not 1 to 4 of them or a source that holds values would change its count: the
    // compiled streams keep the size they were compiled with.
    bool LoadValues(std::span<const float> values);

private:
    std::vector<float> mValues;
};
