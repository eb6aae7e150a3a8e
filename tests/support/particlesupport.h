// Test support for particle streams: a host with data sources and a fixed-seed generator, a
// record laid out as members, and running a list of constants followed by one function.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/foundation/tmtrandom.h"
#include "core/particles/particlefunction.h"

namespace WispTest {

class TTestParticleHost : public LF50::TParticleHost {
public:
    TTestParticleHost();
    LF50::TParticleFunction* GetDataSource(int16_t base) const override;
    LF50::MtRandom& GetRandom() const override { return mRandom; }

    // Sources are found as -1, -2, ... in the order added (not owned).
    std::vector<LF50::TParticleFunction*> sources;

private:
    mutable LF50::MtRandom mRandom;
};

// A particle record of the given member sizes, all floats zero.
struct TTestRecord {
    explicit TTestRecord(std::vector<uint8_t> memberSizes);
    std::vector<uint8_t> sizes;
    std::vector<float> floats;
    LF50::TParticleContext context;
};

// The entry a stream left at the bottom of the stack (empty when none).
std::vector<float> StackBottom(LF50::TParticleValueStack& stack);

// A stream pushing each argument as a constant, then calling function with all of them.
LF50::TParticleStream ConstantsThen(const std::vector<std::vector<float>>& arguments,
                                    std::shared_ptr<LF50::TParticleFunction> function);

// A new instance of a built-in function (operators and named ones), null when unknown.
std::shared_ptr<LF50::TParticleFunction> MakeBuiltin(const char* name);

} // namespace WispTest
