/*
 * Builds small particle streams by hand and supplies what they run against. ConstantsThen puts
 * pushes of constants before one function, which may come from MakeBuiltin, and StackBottom reads
 * the result after the run. TTestRecord provides the record's memory, and TTestParticleHost
 * answers the lookups of data sources and the requests for random numbers.
 */
#include "tests/support/particlesupport.h"

#include <cstring>

#include "core/particles/particlefunctions.h"

using namespace LF50;

namespace WispTest {

TTestParticleHost::TTestParticleHost()
{
    // A fixed seed gives each new host the same random sequence.
    mRandom.Seed(12345);
}

TParticleFunction* TTestParticleHost::GetDataSource(int16_t base) const
{
    // Base -1 gives index 0 and -3 gives index 2; base 0 gives -1 and so null.
    const int index = -base - 1;
    return (index >= 0 && index < static_cast<int>(sources.size())) ? sources[index] : nullptr;
}

TTestRecord::TTestRecord(std::vector<uint8_t> memberSizes) : sizes(std::move(memberSizes))
{
    int floatCount = 0;
    for (uint8_t size : sizes) {
        floatCount += size;
    }
    // The floats get their final size before Lay receives pointers into both vectors: sizes 1 and
    // 3 make four floats.
    floats.assign(static_cast<size_t>(floatCount), 0.0f);
    context.record.Lay(floats.data(), sizes.data(), static_cast<int32_t>(sizes.size()));
}

std::vector<float> StackBottom(TParticleValueStack& stack)
{
    if (stack.Top() < 1) {
        return {};
    }
    // This rewinds the caller's stack so that its bottom entry becomes argument 0; whatever else
    // is wanted from the stack must be read before.
    stack.SetTop(0);
    stack.SetArgumentCount(1);
    const float* value = stack.Argument(0);
    return {value, value + stack.ArgumentSize(0)};
}

TParticleStream ConstantsThen(const std::vector<std::vector<float>>& arguments,
                              std::shared_ptr<TParticleFunction> function)
{
    TParticleStream stream;
    for (const std::vector<float>& argument : arguments) {
        // The width is a template argument of FPush, so the run-time size has to select an
        // instance.
        switch (argument.size()) {
        case 1:
            stream.push_back({std::make_shared<FPush<1>>(argument.data()), 0});
            break;
        case 2:
            stream.push_back({std::make_shared<FPush<2>>(argument.data()), 0});
            break;
        case 3:
            stream.push_back({std::make_shared<FPush<3>>(argument.data()), 0});
            break;
        default:
            stream.push_back({std::make_shared<FPush<4>>(argument.data()), 0});
            break;
        }
    }
    // The constants take no arguments and the function takes them all: two constants give counts
    // 0, 0 and 2.
    stream.push_back({std::move(function), static_cast<uint8_t>(arguments.size())});
    return stream;
}

std::shared_ptr<TParticleFunction> MakeBuiltin(const char* name)
{
    // Operators are searched first, so they win over a named function of the same name.
    for (const auto* list : {&ParticleOperatorFactories(), &ParticleNamedFactories()}) {
        for (const auto& [entry, factory] : *list) {
            if (std::strcmp(entry, name) == 0) {
                return factory();
            }
        }
    }
    return nullptr;
}

} // namespace WispTest
