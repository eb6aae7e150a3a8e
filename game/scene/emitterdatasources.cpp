/*
 * Each source hands the floats it holds to the value stack as one entry and ignores the evaluation
 * context. What was last set is therefore what the next evaluation pushes. Only the user source
 * checks what it is given, by index or by count, before it changes its values.
 */
#include "game/scene/emitterdatasources.h"

#include "core/foundation/tlog.h"

using namespace LF50;

bool TEmitterVec2::Evaluate(TParticleContext&, TParticleValueStack& stack)
{
    return stack.Push(mValues, 2);
}

void TEmitterVec2::Set(float x, float y)
{
    mValues[0] = x;
    mValues[1] = y;
}

bool TEmitterTime::Evaluate(TParticleContext&, TParticleValueStack& stack)
{
    return stack.Push(&mSeconds, 1);
}

bool TExternalEmitterUserData::Evaluate(TParticleContext&, TParticleValueStack& stack)
{
    // The stack refuses an entry of no values or of more than 4.
    return stack.Push(mValues.data(), static_cast<int32_t>(mValues.size()));
}

bool TExternalEmitterUserData::SetValue(int32_t index, float value)
{
    // The sign is tested before the cast to size_t below, which would turn -1 into a huge index.
    if (index < 0 || index >= static_cast<int32_t>(mValues.size())) {
        return false;
    }
    mValues[static_cast<size_t>(index)] = value;
    return true;
}

bool TExternalEmitterUserData::LoadValues(std::span<const float> values)
{
    const auto count = static_cast<int32_t>(values.size());
    if (count < 1 || count > TParticleValueStack::kMaxComponents) {
        LogLine(TString::Format("[TExternalEmitterUserData::LoadValues] %s: %d values do not fit a source", GetName(),
                                int(count)));
        return false;
    }
    // A source built with no values takes its size from the first record that loads.
    if (!mValues.empty() && values.size() != mValues.size()) {
        LogLine(TString::Format("[TExternalEmitterUserData::LoadValues] %s: %d values for a source of %d", GetName(),
                                int(count), int(mValues.size())));
        return false;
    }
    mValues.assign(values.begin(), values.end());
    return true;
}
