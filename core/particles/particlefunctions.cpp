/*
 * Implements the operations of a compiled particle stream: arithmetic, comparison, access to
 * records and data sources, random choice, blending and colour. ResultSize tells the compiler how
 * many floats to expect; at run time Evaluate checks the arguments on the value stack, then pushes
 * a result or returns false, which stops the stream for that particle. Some refusals log a reason
 * and others are silent. Random operations share the host's generator, so their order affects the
 * values drawn. The rest of the program reaches these classes through the two factory lists at the
 * end.
 */
#include "core/particles/particlefunctions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "core/foundation/tcolor.h"
#include "core/foundation/tlog.h"
#include "core/foundation/tmtrandom.h"

namespace LF50 {
namespace {

using TValue = std::array<float, TParticleValueStack::kMaxComponents>;

// Toward zero, with NaN as 0 and the far ends clamped: spec numbers are arbitrary.
int32_t Truncate(float value)
{
    // Only NaN differs from itself. It has to be caught here because std::clamp would let it
    // through to the cast.
    if (!(value == value)) {
        return 0;
    }
    // 2147483520 is the largest float below 2^31; casting a float beyond the range of int32_t
    // would be undefined.
    return static_cast<int32_t>(std::clamp(value, -2147483520.0f, 2147483520.0f));
}

// Answers 0 for an absent argument or a null size list, so ResultSize can be asked without
// arguments, as IndexSource does.
uint8_t SizeAt(uint8_t count, const uint8_t* sizes, int i)
{
    return (sizes && i < count) ? sizes[i] : 0;
}

// Returns false so that a caller can log and fail in one return statement.
bool Refuse(const char* className, const TString& why)
{
    LogLine(TString::Format("[%s::Evaluate] %s", className, why));
    return false;
}

// Every function below reads its arguments through the stack's checked accessors.
template <const char* Name>
class TNamedFunction : public TParticleFunction {
public:
    const char* GetClassName() const override { return Name; }
};

// Defines the name as a constant array first, because a string literal cannot be a template
// argument. The class body follows the macro's use.
#define WISP_PARTICLE_CLASS(ClassName)                                                                                 \
    constexpr char k##ClassName[] = #ClassName;                                                                        \
    class ClassName final : public TNamedFunction<k##ClassName>

// Applies op to the components of a and pushes the result of the size of a.
template <typename Op>
bool PushEach(TParticleValueStack& stack, const float* a, int32_t n, Op op)
{
    // Room for kMaxComponents floats, which n must not exceed. The operation also gets the
    // component's index, so it can pair a with a second value.
    TValue out{};
    for (int32_t i = 0; i < n; ++i) {
        out[i] = op(i, a[i]);
    }
    return stack.Push(out.data(), n);
}

// Copies argument 0 into the record, starting at the float index in argument 1. Three arguments
// are required, though the third is not read. Nothing is pushed, hence the result size 0.
WISP_PARTICLE_CLASS(FAssign){public : uint8_t ResultSize(uint8_t, const uint8_t*) const override{return 0;
} // namespace
bool Evaluate(TParticleContext& context, TParticleValueStack& stack) override
{
    float base = 0.0f;
    if (stack.ArgumentCount() != 3 || !stack.Number(1, base) || stack.ArgumentSize(0) == 0) {
        return false;
    }
    const auto first = Truncate(base);
    const int32_t n = stack.ArgumentSize(0);
    // Negative bases stand for data sources, which cannot be written through the record.
    if (first < 0) {
        return false;
    }
    // The whole value must fit: three floats at base 4 need a record of at least seven. Nothing is
    // written otherwise.
    if (first + n > context.record.FloatCount()) {
        return Refuse(kFAssign,
                      TString::Format("%d floats at %d pass the record's end at %d", int(n), int(first),
                                      int(context.record.FloatCount())));
    }
    std::copy_n(stack.Argument(0), n, context.record.Data() + first);
    return true;
}
}; // namespace LF50

// Turns a rate per second into the change for this step, with elapsed in thousandths of a second:
// a rate of 50 and an elapsed time of 20 give 1.
WISP_PARTICLE_CLASS(FTimeScale){public : uint8_t ResultSize(uint8_t count, const uint8_t* sizes)
                                    const override{return SizeAt(count, sizes, 0);
}
bool Evaluate(TParticleContext& context, TParticleValueStack& stack) override
{
    if (stack.ArgumentCount() != 1 || !stack.Argument(0)) {
        return false;
    }
    const auto elapsed = static_cast<float>(context.elapsed);
    return PushEach(stack, stack.Argument(0), stack.ArgumentSize(0),
                    [elapsed](int32_t, float v) { return v * elapsed / 1000.0f; });
}
}
;

// Clears the alive flag when its argument is nonzero and pushes 1 or 0 to tell which. It never
// sets the flag back to true, and the stream continues after a particle has expired, so later
// operations still run.
WISP_PARTICLE_CLASS(FExpire){public : uint8_t ResultSize(uint8_t, const uint8_t*) const override{return 1;
}
bool Evaluate(TParticleContext& context, TParticleValueStack& stack) override
{
    float t = 0.0f;
    if (stack.ArgumentCount() != 1 || !stack.Scalar(0, t)) {
        return false;
    }
    const float fired = (t != 0.0f) ? 1.0f : 0.0f;
    if (t != 0.0f) {
        context.alive = false;
    }
    return stack.Push(&fired, 1);
}
}
;

// Pushes the context's elapsed time unscaled, the same figure that FTimeScale divides by 1000. An
// argument makes it fail.
WISP_PARTICLE_CLASS(FAge){public : uint8_t ResultSize(uint8_t, const uint8_t*) const override{return 1;
}
bool Evaluate(TParticleContext& context, TParticleValueStack& stack) override
{
    const auto elapsed = static_cast<float>(context.elapsed);
    return stack.ArgumentCount() == 0 && stack.Push(&elapsed, 1);
}
}
;

// Joins its arguments into one value with as many floats as there are arguments, from one to four.
// CompileTable relies on it for tables that are not plain constants.
WISP_PARTICLE_CLASS(FVec){public : uint8_t ResultSize(uint8_t count, const uint8_t*) const override{return count;
}
bool Evaluate(TParticleContext&, TParticleValueStack& stack) override
{
    const int32_t count = stack.ArgumentCount();
    if (count < 1 || count > 4) {
        return false;
    }
    // The floats run on from the first argument across the following ones.
    int32_t available = 0;
    // Counts the floats that can be read from the first argument onwards. Arguments of one and two
    // floats hold three, of which the first two are pushed.
    for (int32_t i = 0; i < count; ++i) {
        available += stack.ArgumentSize(i);
    }
    if (available < count) {
        return Refuse(kFVec, TString::Format("%d arguments hold %d floats", int(count), int(available)));
    }
    return stack.Push(stack.Argument(0), count);
}
}
;

// a op b componentwise, b of at least the size of a.
template <const char* Name, typename Op>
class TPairwise final : public TNamedFunction<Name> {
public:
    uint8_t ResultSize(uint8_t count, const uint8_t* sizes) const override { return SizeAt(count, sizes, 0); }
    bool Evaluate(TParticleContext&, TParticleValueStack& stack) override
    {
        if (stack.ArgumentCount() != 2 || !stack.Argument(0)) {
            return false;
        }
        // The first value sets the size and extra floats in the second are ignored: (1, 2) plus
        // (10, 20, 30) gives (11, 22).
        const int32_t n = stack.ArgumentSize(0);
        if (stack.ArgumentSize(1) < n) {
            return Refuse(
                Name,
                TString::Format("the second value has %d floats, the first %d", int(stack.ArgumentSize(1)), int(n)));
        }
        const float* b = stack.Argument(1);
        return PushEach(stack, stack.Argument(0), n, [b](int32_t i, float a) { return Op()(a, b[i]); });
    }
};

constexpr char kFAdd[] = "FAdd";
constexpr char kFSub[] = "FSub";
using FAdd = TPairwise<kFAdd, std::plus<float>>;
using FSub = TPairwise<kFSub, std::minus<float>>;

// a op scalar b.
template <const char* Name, typename Op>
class TScaled final : public TNamedFunction<Name> {
public:
    uint8_t ResultSize(uint8_t count, const uint8_t* sizes) const override { return SizeAt(count, sizes, 0); }
    bool Evaluate(TParticleContext&, TParticleValueStack& stack) override
    {
        float b = 0.0f;
        if (stack.ArgumentCount() != 2 || !stack.Argument(0) || !stack.Scalar(1, b)) {
            return false;
        }
        // The one scalar is applied to all components, so (2, 4) divided by 2 gives (1, 2).
        return PushEach(stack, stack.Argument(0), stack.ArgumentSize(0), [b](int32_t, float a) { return Op()(a, b); });
    }
};

constexpr char kFMul[] = "FMul";
constexpr char kFDiv[] = "FDiv";
using FMul = TScaled<kFMul, std::multiplies<float>>;
using FDiv = TScaled<kFDiv, std::divides<float>>;

WISP_PARTICLE_CLASS(FUnm){public : uint8_t ResultSize(uint8_t count, const uint8_t* sizes)
                              const override{return SizeAt(count, sizes, 0);
}
bool Evaluate(TParticleContext&, TParticleValueStack& stack) override
{
    if (stack.ArgumentCount() != 1 || !stack.Argument(0)) {
        return false;
    }
    return PushEach(stack, stack.Argument(0), stack.ArgumentSize(0), [](int32_t, float a) { return -a; });
}
}
;

// Compares two scalars and pushes 1 for true or 0 for false. The result can feed FExpire directly,
// or FSelect, where true picks the second value. A comparison with NaN gives 0.
template <const char* Name, typename Op>
class TCompare final : public TNamedFunction<Name> {
public:
    uint8_t ResultSize(uint8_t, const uint8_t*) const override { return 1; }
    bool Evaluate(TParticleContext&, TParticleValueStack& stack) override
    {
        float a = 0.0f;
        float b = 0.0f;
        if (stack.ArgumentCount() != 2 || !stack.Scalar(0, a) || !stack.Scalar(1, b)) {
            return false;
        }
        const float result = Op()(a, b) ? 1.0f : 0.0f;
        return stack.Push(&result, 1);
    }
};

constexpr char kFLt[] = "FLt";
constexpr char kFLe[] = "FLe";
using FLt = TCompare<kFLt, std::less<float>>;
using FLe = TCompare<kFLe, std::less_equal<float>>;

// Reads one float by a key that counts from 1, as Lua does. A base of zero or more names a member
// of the record, and a negative one names a data source of the host.
WISP_PARTICLE_CLASS(FIndex){public : uint8_t ResultSize(uint8_t, const uint8_t*) const override{return 1;
}
bool Evaluate(TParticleContext& context, TParticleValueStack& stack) override
{
    float base = 0.0f;
    float k = 0.0f;
    if (stack.ArgumentCount() != 2 || !stack.Number(0, base) || !stack.Number(1, k)) {
        return false;
    }
    const auto key = Truncate(k);
    const int32_t j = key - 1;
    if (Truncate(base) >= 0) {
        return IndexRecord(context, stack, static_cast<uint8_t>(Truncate(base)), key);
    }
    // The clamp keeps a far negative base within int16_t. A bare cast would wrap, turning -65537
    // into -1 and so into another source.
    return IndexSource(context, stack, static_cast<int16_t>(std::max(Truncate(base), -32768)), j, key);
}

private:
static bool IndexRecord(TParticleContext& context, TParticleValueStack& stack, uint8_t base, int32_t key)
{
    // The component must lie inside the member that starts at base.
    const int32_t member = context.record.SlotAt(base);
    const int32_t j = key - 1;
    // A member of three floats at base 4 accepts keys 1 to 3, and key 3 reads float 6. A base at
    // which no member starts is refused as well.
    if (member < 0 || j < 0 || j >= context.record.Size(member)) {
        WISP_PARTICLE_FAILURE(TString::Format("Out of range parameter index [%d]", int(key)));
        return false;
    }
    return stack.Push(context.record.Data() + base + j, 1);
}

static bool IndexSource(TParticleContext& context, TParticleValueStack& stack, int16_t base, int32_t j, int32_t key)
{
    TParticleFunction* source = stack.Host().GetDataSource(base);
    if (!source) {
        return Refuse(kFIndex, TString::Format("no data source %d", int(base)));
    }
    // A source is evaluated without arguments, so its size is asked for with none.
    if (j < 0 || j >= source->ResultSize(0, nullptr)) {
        WISP_PARTICLE_FAILURE(
            TString::Format("Out of range parameter index [%d] when indexing %s", int(key), source->GetName()));
        return false;
    }
    // The source runs in the middle of this operation. Raising the top to the height keeps its
    // result above the entries in use, and the argument count of 0 stops it from taking this
    // operation's arguments as its own.
    const int32_t top = stack.Top();
    stack.SetTop(stack.Height());
    stack.SetArgumentCount(0);
    float taken = 0.0f;
    if (source->Evaluate(context, stack) && stack.Height() >= 1) {
        // Steps back over the pushed result so that it can be read as argument 0 through the
        // checked accessors.
        stack.SetTop(stack.Height() - 1);
        stack.SetArgumentCount(1);
        if (stack.ArgumentSize(0) > j) {
            taken = stack.Argument(0)[j];
        }
    }
    // The saved top must be back before the push, so that the result lands where RunParticleStream
    // expects it. If the source failed, taken is still 0 and the stream goes on with that.
    stack.SetTop(top);
    return stack.Push(&taken, 1);
}
}
;

// Takes one component of a value already on the stack, unlike FIndex, which starts from a base
// number. Key 1 is the first float; a key outside the value fails without a log line.
WISP_PARTICLE_CLASS(FVIndex){public : uint8_t ResultSize(uint8_t, const uint8_t*) const override{return 1;
}
bool Evaluate(TParticleContext&, TParticleValueStack& stack) override
{
    float k = 0.0f;
    if (stack.ArgumentCount() != 2 || !stack.Number(1, k)) {
        return false;
    }
    const int32_t j = Truncate(k) - 1;
    if (j < 0 || j >= stack.ArgumentSize(0)) {
        return false;
    }
    return stack.Push(stack.Argument(0) + j, 1);
}
}
;

// Writes one float of the record and pushes the same float, so the assignment has a value of its
// own. Base 4 with key 2 writes float 5. A negative base, which would mean a data source, is
// refused.
WISP_PARTICLE_CLASS(FNewIndex){public : uint8_t ResultSize(uint8_t, const uint8_t*) const override{return 1;
}
bool Evaluate(TParticleContext& context, TParticleValueStack& stack) override
{
    float base = 0.0f;
    float k = 0.0f;
    float v = 0.0f;
    if (stack.ArgumentCount() != 3 || !stack.Scalar(0, base) || !stack.Scalar(1, k) || !stack.Scalar(2, v) ||
        Truncate(base) < 0) {
        return false;
    }
    const int32_t index = static_cast<uint8_t>(Truncate(base)) + Truncate(k) - 1;
    if (index < 0 || index >= context.record.FloatCount()) {
        return Refuse(kFNewIndex,
                      TString::Format("float %d lies outside the record of %d floats", int(index),
                                      int(context.record.FloatCount())));
    }
    context.record.Data()[index] = v;
    return stack.Push(&v, 1);
}
}
;

// Converts one four-float colour from HSL to RGB. The result size follows the argument's, which is
// 4 whenever Evaluate accepts it.
WISP_PARTICLE_CLASS(FHSL){public : uint8_t ResultSize(uint8_t count, const uint8_t* sizes)
                              const override{return SizeAt(count, sizes, 0);
}
bool Evaluate(TParticleContext&, TParticleValueStack& stack) override
{
    if (stack.ArgumentCount() != 1) {
        WISP_PARTICLE_FAILURE(
            TString::Format("fHsl: Wrong number of parameters. Expecting 1, found %d", int(stack.ArgumentCount())));
        return false;
    }
    if (stack.ArgumentSize(0) != 4) {
        WISP_PARTICLE_FAILURE("fHsl: Parameter not a Color() value");
        return false;
    }
    const float* hsla = stack.Argument(0);
    const TColor rgb = HslToRgb(hsla[0], hsla[1], hsla[2], hsla[3]);
    const float out[4] = {rgb.r, rgb.g, rgb.b, rgb.a};
    return stack.Push(out, 4);
}
}
;

// Pushes the straight-line distance between two points, in as many dimensions as the first one
// has: (0, 0) and (3, 4) give 5. Further floats in the second point are ignored.
WISP_PARTICLE_CLASS(FDistance){public : uint8_t ResultSize(uint8_t, const uint8_t*) const override{return 1;
}
bool Evaluate(TParticleContext&, TParticleValueStack& stack) override
{
    if (stack.ArgumentCount() != 2 || !stack.Argument(0)) {
        return false;
    }
    const int32_t n = stack.ArgumentSize(0);
    if (stack.ArgumentSize(1) < n) {
        return Refuse(
            kFDistance,
            TString::Format("the second point has %d floats, the first %d", int(stack.ArgumentSize(1)), int(n)));
    }
    const float* a = stack.Argument(0);
    const float* b = stack.Argument(1);
    float sum = 0.0f;
    for (int32_t i = 0; i < n; ++i) {
        sum += (a[i] - b[i]) * (a[i] - b[i]);
    }
    const float distance = std::sqrt(sum);
    return stack.Push(&distance, 1);
}
}
;

// Steps from lower to upper, one step per evaluation; Closed reaches upper on its last step.
template <const char* Name, bool Closed>
class TCycle final : public TNamedFunction<Name> {
public:
    uint8_t ResultSize(uint8_t count, const uint8_t* sizes) const override { return SizeAt(count, sizes, 0); }
    bool Evaluate(TParticleContext&, TParticleValueStack& stack) override
    {
        float steps = 0.0f;
        const int32_t n = stack.ArgumentSize(0);
        if (stack.ArgumentCount() != 3 || n == 0 || stack.ArgumentSize(1) != n || !stack.Number(2, steps)) {
            return false;
        }
        // With lower 0, upper 10 and five steps, the open cycle divides by 5 and gives 0, 2, 4, 6,
        // 8, while the closed one divides by 4 and gives 0, 2.5, 5, 7.5, 10.
        const float divisor = Closed ? steps - 1.0f : steps;
        // A closed cycle of one step stays at lower instead of dividing by zero.
        const float t = divisor > 0.0f ? static_cast<float>(mStep) / divisor : 0.0f;
        const float* upper = stack.Argument(1);
        TValue out{};
        for (int32_t i = 0; i < n; ++i) {
            const float low = stack.Argument(0)[i];
            out[i] = low + t * (upper[i] - low);
        }
        mStep += 1;
        // The step advances after it has been used, so the first evaluation starts at lower. A
        // step count of 1 or less wraps at once and stays at step 0.
        if (static_cast<float>(mStep) >= steps) {
            mStep = 0;
        }
        return stack.Push(out.data(), n);
    }

private:
    // Belongs to the function instance and not to a particle: particles that run the same stream
    // advance one shared cycle.
    uint32_t mStep = 0;
};

constexpr char kFOpenCycle[] = "FOpenCycle";
constexpr char kFClosedCycle[] = "FClosedCycle";
using FOpenCycle = TCycle<kFOpenCycle, false>;
using FClosedCycle = TCycle<kFClosedCycle, true>;

// Logs its arguments, each in parentheses with commas between the floats. It takes them off the
// stack and pushes nothing, so its size is 0 and it cannot supply a parameter to another command.
WISP_PARTICLE_CLASS(FDebug){public : uint8_t ResultSize(uint8_t, const uint8_t*) const override{return 0;
}
bool Evaluate(TParticleContext&, TParticleValueStack& stack) override
{
    TString values;
    for (int32_t i = 0; i < stack.ArgumentCount(); ++i) {
        values += "(";
        for (int32_t c = 0; c < stack.ArgumentSize(i); ++c) {
            values += TString::Format(c == 0 ? "%f" : ",%f", double(stack.Argument(i)[c]));
        }
        values += ") ";
    }
    LogLine(TString::Format("Particle Values: %s", values));
    return true;
}
}
;

// Builds a four-float colour from the first three floats of argument 0 and the alpha in argument
// 1. A fourth float in the given colour is dropped.
WISP_PARTICLE_CLASS(FAlpha){public : uint8_t ResultSize(uint8_t, const uint8_t*) const override{return 4;
}
bool Evaluate(TParticleContext&, TParticleValueStack& stack) override
{
    float alpha = 0.0f;
    if (stack.ArgumentSize(0) < 3 || !stack.Number(1, alpha)) {
        return false;
    }
    const float* colour = stack.Argument(0);
    const float out[4] = {colour[0], colour[1], colour[2], alpha};
    return stack.Push(out, 4);
}
}
;

// Picks a random value between two values of equal size. A draw of 0.25 between 2 and 10 gives 4.
WISP_PARTICLE_CLASS(FRange){public : uint8_t ResultSize(uint8_t count, const uint8_t* sizes)
                                const override{return SizeAt(count, sizes, 0);
}
bool Evaluate(TParticleContext&, TParticleValueStack& stack) override
{
    const int32_t n = stack.ArgumentSize(0);
    if (stack.ArgumentCount() != 2 || n == 0 || stack.ArgumentSize(1) != n) {
        return false;
    }
    const float* b = stack.Argument(1);
    MtRandom& random = stack.Host().GetRandom();
    // The generator is drawn from once per component, so a 2D result spreads over the rectangle
    // between the corners and not just along its diagonal.
    return PushEach(stack, stack.Argument(0), n,
                    [b, &random](int32_t i, float a) { return a + (b[i] - a) * MtRandomFloat(random); });
}
}
;

// Pushes one of its arguments at random. The draw is unknown at compile time, so ResultSize
// answers for the first choice; choices of one size keep that answer true.
WISP_PARTICLE_CLASS(FPick){public : uint8_t ResultSize(uint8_t count, const uint8_t* sizes)
                               const override{return SizeAt(count, sizes, 0);
}
bool Evaluate(TParticleContext&, TParticleValueStack& stack) override
{
    const int32_t count = stack.ArgumentCount();
    if (count < 1) {
        return false;
    }
    const int32_t r = MtRandomRange(stack.Host().GetRandom(), 0, count - 1);
    return stack.Argument(r) && stack.Push(stack.Argument(r), stack.ArgumentSize(r));
}
}
;

// Pushes the value that argument 0 selects, counting from 0. The compiler is told the size of the
// first value, argument 1, so the values need a common size for that to hold.
WISP_PARTICLE_CLASS(FSelect){public : uint8_t ResultSize(uint8_t count, const uint8_t* sizes)
                                 const override{return SizeAt(count, sizes, 1);
}
bool Evaluate(TParticleContext&, TParticleValueStack& stack) override
{
    float n = 0.0f;
    if (!stack.Number(0, n)) {
        return false;
    }
    // The selector itself takes up argument 0, hence the added 1: a selector of 1.9 truncates to 1
    // and chooses argument 2.
    const int32_t chosen = 1 + Truncate(n);
    if (chosen < 1 || !stack.Argument(chosen)) {
        return Refuse(kFSelect,
                      TString::Format("no value %d among %d", int(chosen - 1), int(stack.ArgumentCount() - 1)));
    }
    return stack.Push(stack.Argument(chosen), stack.ArgumentSize(chosen));
}
}
;

// Blends through a series of states by age. The arguments are the age, then states and durations
// in turn, ending with a state: age, A, 100, B, 200, C. The size reported is that of the first
// state.
WISP_PARTICLE_CLASS(FFade){public : uint8_t ResultSize(uint8_t count, const uint8_t* sizes)
                               const override{return SizeAt(count, sizes, 1);
}
bool Evaluate(TParticleContext&, TParticleValueStack& stack) override
{
    const int32_t count = stack.ArgumentCount();
    float age = 0.0f;
    if (count < 2 || !stack.Number(0, age)) {
        return false;
    }
    // Written as a negated test so that NaN also becomes 0, along with negative ages.
    if (!(age >= 0.0f)) {
        age = 0.0f;
    }
    // i is the argument index of the current state, i + 1 its duration and i + 2 the next state.
    // The loop takes off durations that have passed until age is the time spent in the current
    // one. With age 150 in A, 100, B, 200, C it stops at B with 50 left over.
    int32_t i = 1;
    float span = 0.0f;
    while (i + 1 < count) {
        if (!stack.Number(i + 1, span)) {
            return false;
        }
        if (span > age) {
            break;
        }
        age -= span;
        i += 2;
    }
    // Used only for blending, which is reached only after the break above. There span exceeds an
    // age of at least 0, so t runs from 0 up to but not including 1; 50 of 200 gives 0.25.
    const float t = age / span;
    if (i >= count) {
        return Refuse(kFFade, TString::Format("the last time (argument %d) has no state after it", int(count)));
    }
    // No state follows this one, so it is held unblended. An age of 300 or more in the example
    // ends here with C.
    if (i >= count - 2) {
        return stack.Push(stack.Argument(i), stack.ArgumentSize(i));
    }
    const int32_t n = stack.ArgumentSize(i);
    if (stack.ArgumentSize(i + 2) < n) {
        return Refuse(kFFade, TString::Format("state %d has fewer floats than state %d", int(i + 2), int(i)));
    }
    const float* next = stack.Argument(i + 2);
    return PushEach(stack, stack.Argument(i), n, [next, t](int32_t j, float a) { return a + t * (next[j] - a); });
}
}
;

// Pushes a random point on the circle of the given radius around the origin, not a point inside
// it.
WISP_PARTICLE_CLASS(F2dRadius){public : uint8_t ResultSize(uint8_t, const uint8_t*) const override{return 2;
}
bool Evaluate(TParticleContext&, TParticleValueStack& stack) override
{
    float radius = 0.0f;
    if (stack.ArgumentCount() == 2 || !stack.Scalar(0, radius)) {
        return false;
    }
    // Scales the draw to a full turn in radians: 0.25 gives a quarter turn, which puts the point
    // at about (0, radius).
    const auto angle = static_cast<float>(MtRandomFloat(stack.Host().GetRandom()) * 2.0 * 3.1415927410125732);
    const float out[2] = {std::cos(angle) * radius, std::sin(angle) * radius};
    return stack.Push(out, 2);
}
}
;

// Turns an angle in radians into a direction of length 1: an angle of 0 gives (1, 0).
WISP_PARTICLE_CLASS(F2dRotation){public : uint8_t ResultSize(uint8_t, const uint8_t*) const override{return 2;
}
bool Evaluate(TParticleContext&, TParticleValueStack& stack) override
{
    float x = 0.0f;
    if (!stack.Scalar(0, x)) {
        return false;
    }
    const float out[2] = {std::cos(x), std::sin(x)};
    return stack.Push(out, 2);
}
}
;

// A plain function, so that its address fits TParticleFactory. A new object per call gives
// separately compiled cycles their own step counter.
template <typename T>
std::shared_ptr<TParticleFunction> Make()
{
    return std::make_shared<T>();
}

} // namespace

// Lists the operator commands by name. The list is built on the first call and shared afterwards;
// a compiler knows these names only once they have been given to its SetFactory.
const TParticleFactoryList& ParticleOperatorFactories()
{
    static const TParticleFactoryList factories = {
        {"assign", Make<FAssign>},
        {"lt", Make<FLt>},
        {"le", Make<FLe>},
        {"add", Make<FAdd>},
        {"unm", Make<FUnm>},
        {"mul", Make<FMul>},
        {"div", Make<FDiv>},
        {"sub", Make<FSub>},
        {"index", Make<FIndex>},
        {"vindex", Make<FVIndex>},
        {"newindex", Make<FNewIndex>},
    };
    return factories;
}

// Lists the commands with function-style names. fVec has to be registered before CompileTable can
// handle a table without a command, and fLess and fLessEqual create the same classes as lt and le.
const TParticleFactoryList& ParticleNamedFactories()
{
    static const TParticleFactoryList factories = {
        {"fTimeScale", Make<FTimeScale>},
        {"fAge", Make<FAge>},
        {"fPick", Make<FPick>},
        {"fSelect", Make<FSelect>},
        {"fFade", Make<FFade>},
        {"fHsl", Make<FHSL>},
        {"fOpenCycle", Make<FOpenCycle>},
        {"fClosedCycle", Make<FClosedCycle>},
        {"fAlpha", Make<FAlpha>},
        {"fDebug", Make<FDebug>},
        {"fDistance", Make<FDistance>},
        {"f2dRadius", Make<F2dRadius>},
        {"f2dRotation", Make<F2dRotation>},
        {"fVec", Make<FVec>},
        {"fRange", Make<FRange>},
        {"fExpire", Make<FExpire>},
        {"fLess", Make<FLt>},
        {"fLessEqual", Make<FLe>},
    };
    return factories;
}

} // namespace LF50
