/*
 * Supplies small stateless functions for particle scripts and registers each under its script name
 * with a factory. ResultSize derives the width of the result from the argument sizes, and Evaluate
 * pushes one entry of that width. Evaluate checks the arguments itself before it reads their
 * components, and returns false with nothing pushed when they do not fit.
 */
#include "game/scene/gameparticlefunctions.h"

#include <cmath>
#include <memory>

#include "core/luaparticlesystem.h"

using namespace LF50;

namespace {

// Applies op to each component of the one argument.
template <float (*Op)(float)>
bool PushEachComponent(TParticleValueStack& stack)
{
    const int32_t n = stack.ArgumentSize(0);
    if (stack.ArgumentCount() != 1 || n < 1) {
        return false;
    }
    const float* argument = stack.Argument(0);
    // A stack entry has at most kMaxComponents values, so n components fit and no heap memory is
    // needed.
    float result[TParticleValueStack::kMaxComponents];
    for (int32_t i = 0; i < n; ++i) {
        result[i] = Op(argument[i]);
    }
    return stack.Push(result, n);
}

// The template takes a float(float) function; this wrapper gives it the float overload of
// std::sin.
float FloatSin(float x)
{
    return std::sin(x);
}

float FloatCos(float x)
{
    return std::cos(x);
}

class FSinFunction final : public TParticleFunction {
public:
    const char* GetClassName() const override { return "FSin"; }
    // As wide as the argument; with no arguments there is no sizes[0] to read, hence the 0.
    uint8_t ResultSize(uint8_t count, const uint8_t* sizes) const override { return count > 0 ? sizes[0] : 0; }
    bool Evaluate(TParticleContext&, TParticleValueStack& stack) override { return PushEachComponent<FloatSin>(stack); }
};

class FCosFunction final : public TParticleFunction {
public:
    const char* GetClassName() const override { return "FCos"; }
    uint8_t ResultSize(uint8_t count, const uint8_t* sizes) const override { return count > 0 ? sizes[0] : 0; }
    bool Evaluate(TParticleContext&, TParticleValueStack& stack) override { return PushEachComponent<FloatCos>(stack); }
};

// Compares one component of a 2-float vector with a number, strictly: NaN on either side gives 0.
template <int Component, bool Greater>
class FVec2Compare : public TParticleFunction {
public:
    uint8_t ResultSize(uint8_t, const uint8_t*) const override { return 1; }
    bool Evaluate(TParticleContext&, TParticleValueStack& stack) override
    {
        float t = 0.0f;
        // The size test makes the Component index valid: Y needs a second float. Scalar fills t,
        // so it must succeed before the comparison.
        if (stack.ArgumentCount() != 2 || stack.ArgumentSize(0) != 2 || !stack.Scalar(1, t)) {
            return false;
        }
        const float v = stack.Argument(0)[Component];
        // With v = (3, 5) and t = 5, both Y comparisons give 0, since equal is neither greater nor
        // less.
        const float result = (Greater ? v > t : v < t) ? 1.0f : 0.0f;
        return stack.Push(&result, 1);
    }
};

class FVec2XGreater final : public FVec2Compare<0, true> {
public:
    const char* GetClassName() const override { return "FVec2XGreater"; }
};

class FVec2XLess final : public FVec2Compare<0, false> {
public:
    const char* GetClassName() const override { return "FVec2XLess"; }
};

class FVec2YGreater final : public FVec2Compare<1, true> {
public:
    const char* GetClassName() const override { return "FVec2YGreater"; }
};

class FVec2YLess final : public FVec2Compare<1, false> {
public:
    const char* GetClassName() const override { return "FVec2YLess"; }
};

// Both candidate values are already arguments on the stack when this runs, so the condition only
// picks which one is pushed; it does not spare the evaluation of the other.
class FConditionVal final : public TParticleFunction {
public:
    const char* GetClassName() const override { return "FConditionVal"; }
    // The width is taken from a alone. Evaluate refuses a b of another size, so it holds for
    // either choice.
    uint8_t ResultSize(uint8_t count, const uint8_t* sizes) const override { return count > 1 ? sizes[1] : 0; }
    bool Evaluate(TParticleContext&, TParticleValueStack& stack) override
    {
        float condition = 0.0f;
        const int32_t n = stack.ArgumentSize(1);
        if (stack.ArgumentCount() != 3 || !stack.Scalar(0, condition) || n < 1 || stack.ArgumentSize(2) != n) {
            return false;
        }
        // -0 equals 0; NaN equals nothing and so chooses a.
        return stack.Push(stack.Argument(condition == 0.0f ? 2 : 1), n);
    }
};

// Returns the base pointer, so the factories of all the classes share one function type and can be
// passed to the same registration call.
template <typename T>
std::shared_ptr<TParticleFunction> MakeGameParticleFunction()
{
    return std::make_shared<T>();
}

} // namespace

void RegisterGameParticleFunctions(TLuaParticleSystem& system)
{
    // Scripts call the names given here, which differ in case from GetClassName: fSin against
    // FSin.
    system.RegisterFunction("fSin", MakeGameParticleFunction<FSinFunction>);
    system.RegisterFunction("fCos", MakeGameParticleFunction<FCosFunction>);
    system.RegisterFunction("fVec2XGreater", MakeGameParticleFunction<FVec2XGreater>);
    system.RegisterFunction("fVec2XLess", MakeGameParticleFunction<FVec2XLess>);
    system.RegisterFunction("fVec2YGreater", MakeGameParticleFunction<FVec2YGreater>);
    system.RegisterFunction("fVec2YLess", MakeGameParticleFunction<FVec2YLess>);
    system.RegisterFunction("fConditionVal", MakeGameParticleFunction<FConditionVal>);
}
