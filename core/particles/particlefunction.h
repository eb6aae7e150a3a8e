// A particle function: one operation of a compiled particle stream. Its arguments are the
// top entries of the value stack; it may change the particle's record and alive flag and
// pushes zero or one result.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/foundation/tstring.h"
#include "core/particles/particlestack.h"

namespace LF50 {

class TParticleFunction {
public:
    virtual ~TParticleFunction() = default;

    virtual const char* GetClassName() const { return "TParticleFunction"; }
    virtual void Reset() { }
    // Components of the result for these argument sizes; 0 when nothing is pushed.
    virtual uint8_t ResultSize(uint8_t count, const uint8_t* sizes) const = 0;
    // False stops the stream for this particle.
    virtual bool Evaluate(TParticleContext& context, TParticleValueStack& stack) = 0;

    const TString& GetName() const { return mName; }
    void SetName(const TString& name) { mName = name; }

private:
    TString mName;
};

using TParticleFactory = std::shared_ptr<TParticleFunction> (*)();

struct TParticleStreamOp {
    std::shared_ptr<TParticleFunction> function;
    uint8_t argumentCount = 0;
};

using TParticleStream = std::vector<TParticleStreamOp>;

// Pushes a constant of N floats.
template <int N>
class FPush final : public TParticleFunction {
public:
    explicit FPush(const float* values);
    uint8_t ResultSize(uint8_t, const uint8_t*) const override { return N; }
    bool Evaluate(TParticleContext& context, TParticleValueStack& stack) override;
    const float* Values() const { return mValues; }

private:
    float mValues[N];
};

// Reads a member of the record (base >= 0) or evaluates a data source (base < 0).
class FGetParticleParam final : public TParticleFunction {
public:
    FGetParticleParam(int16_t base, uint8_t size) : mBase(base), mSize(size) { }
    uint8_t ResultSize(uint8_t, const uint8_t*) const override { return mSize; }
    bool Evaluate(TParticleContext& context, TParticleValueStack& stack) override;
    int16_t Base() const { return mBase; }

private:
    int16_t mBase;
    uint8_t mSize;
};

// A stand-in for an operation that could not be compiled: fails the stream, silently (the
// compiler said why once).
class FCompileFailure final : public TParticleFunction {
public:
    const char* GetClassName() const override { return "FCompileFailure"; }
    uint8_t ResultSize(uint8_t, const uint8_t*) const override { return 0; }
    bool Evaluate(TParticleContext&, TParticleValueStack&) override { return false; }
};

// Runs a stream for one particle on a reset stack; false when an operation failed or found
// fewer entries than its arguments.
bool RunParticleStream(const TParticleStream& stream, TParticleContext& context, TParticleValueStack& stack);

// The particle functions' failure lines: "file(line): message".
void ReportParticleFailure(const char* file, int line, const TString& message);
#define WISP_PARTICLE_FAILURE(message) ::LF50::ReportParticleFailure(__FILE__, __LINE__, (message))

} // namespace LF50
