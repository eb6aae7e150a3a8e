// The built-in particle functions on constant arguments, and their reads and writes of the
// particle record, the data sources and the value stack, which must stay in bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/particles/particlefunction.h"
#include "tests/support/logsupport.h"
#include "tests/support/particlesupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

using TFloats = std::vector<float>;

// One call of a built-in. Each inner list is one stack entry, so {{1, 2}, {3}} is a pair followed
// by a scalar, not three arguments.
struct TFunctionCase {
    const char* name;
    std::vector<TFloats> arguments;
    TFloats expected; // empty: the function fails
    // In thousandths for fTimeScale: with 500, {2, 4} becomes {1, 2}. fAge adds nothing to it and
    // gives 250 for 250.
    uint32_t elapsed = 0;
};

// GoogleTest finds this by argument-dependent lookup and prints it for a case, where it would
// otherwise dump the bytes of the struct.
void PrintTo(const TFunctionCase& c, std::ostream* os)
{
    *os << c.name << " of " << c.arguments.size() << " arguments";
}

class ParticleFunctionTest : public ::testing::TestWithParam<TFunctionCase> { };

// Pushes the arguments as constants, runs the function on them, and takes what lies at the bottom
// of the stack as its result. After a failure the stack's content is not looked at.
TEST_P(ParticleFunctionTest, GivesItsValueOrFails)
{
    const TFunctionCase& c = GetParam();
    TTestParticleHost host;
    TTestRecord record({2});
    record.context.elapsed = c.elapsed;
    TParticleValueStack stack(host);
    auto function = MakeBuiltin(c.name);
    ASSERT_TRUE(function);
    const bool ran = RunParticleStream(ConstantsThen(c.arguments, function), record.context, stack);
    EXPECT_EQ(ran, !c.expected.empty());
    if (ran) {
        const TFloats result = StackBottom(stack);
        // An ASSERT, since the loop below indexes expected by the size of the result.
        ASSERT_EQ(result.size(), c.expected.size());
        for (size_t i = 0; i < result.size(); ++i) {
            EXPECT_NEAR(result[i], c.expected[i], 1e-6f) << "component " << i;
        }
    }
}

// Indices differ in their base: vindex counts from 1, so {5, 6, 7} at 2 is 6, while fSelect counts
// its choices from 0. fVec's result has as many floats as it has arguments. fFade alternates
// states and durations: at 1500 the first 1000 is used up and 500 of the next 1000 has passed, so
// the result is halfway from {1, 2} to {3, 6}, or {2, 4}. The random functions appear here only
// with arguments that leave one possible outcome.
INSTANTIATE_TEST_SUITE_P(
    Builtins, ParticleFunctionTest,
    ::testing::Values(
        TFunctionCase{"add", {{1, 2}, {3, 4}}, {4, 6}}, TFunctionCase{"add", {{1, 2}, {3}}, {}}, // b shorter than a
        TFunctionCase{"add", {{1}, {3, 4}}, {4}}, // b read with the size of a
        TFunctionCase{"sub", {{5, 5}, {1, 2}}, {4, 3}}, TFunctionCase{"mul", {{1, 2}, {3}}, {3, 6}},
        TFunctionCase{"mul", {{1}, {1, 2}}, {}}, // b not a scalar
        TFunctionCase{"div", {{4, 2}, {2}}, {2, 1}}, TFunctionCase{"unm", {{1, -2}}, {-1, 2}},
        TFunctionCase{"unm", {{1}, {2}}, {}}, TFunctionCase{"lt", {{1}, {2}}, {1}},
        TFunctionCase{"lt", {{2}, {2}}, {0}}, TFunctionCase{"fLessEqual", {{2}, {2}}, {1}},
        TFunctionCase{"fLess", {{1, 1}, {2}}, {}}, TFunctionCase{"vindex", {{5, 6, 7}, {2}}, {6}},
        TFunctionCase{"vindex", {{5, 6}, {3}}, {}}, TFunctionCase{"vindex", {{5, 6}, {0}}, {}},
        TFunctionCase{"vindex", {{5, 6}, {NAN}}, {}}, TFunctionCase{"fSelect", {{1e30f}, {10}, {20}}, {}},
        TFunctionCase{"fVec", {{1}, {2}, {3}}, {1, 2, 3}},
        TFunctionCase{"fVec", {{1, 9}, {3}}, {1, 9}}, // floats run on from the first
        TFunctionCase{"fVec", {{1}, {2}, {3}, {4}, {5}}, {}},
        TFunctionCase{"fSelect", {{1}, {10}, {20, 21}, {30}}, {20, 21}},
        TFunctionCase{"fSelect", {{2}, {10}, {20}}, {}}, TFunctionCase{"fSelect", {{-1}, {10}, {20}}, {}},
        TFunctionCase{"fFade", {{0}, {0}, {1000}, {1}}, {0}}, TFunctionCase{"fFade", {{500}, {0}, {1000}, {1}}, {0.5f}},
        TFunctionCase{"fFade", {{1000}, {0}, {1000}, {1}}, {1}},
        TFunctionCase{"fFade", {{5000}, {0}, {1000}, {1}}, {1}}, TFunctionCase{"fFade", {{-5}, {0}, {1000}, {1}}, {0}},
        TFunctionCase{"fFade", {{1500}, {0, 0}, {1000}, {1, 2}, {1000}, {3, 6}}, {2, 4}},
        TFunctionCase{"fFade", {{1500}, {0}, {1000}}, {}},        // a trailing time without a state
        TFunctionCase{"fFade", {{500}, {0, 0}, {1000}, {1}}, {}}, // the next state is shorter
        TFunctionCase{"fHsl", {{0, 1, 0.5f, 0.25f}}, {1, 0, 0, 0.25f}}, TFunctionCase{"fHsl", {{0, 1, 0.5f}}, {}},
        TFunctionCase{"fDistance", {{0, 0}, {3, 4}}, {5}}, TFunctionCase{"fDistance", {{0, 0}, {3}}, {}},
        TFunctionCase{"fAlpha", {{1, 0.5f, 0.25f}, {0.5f}}, {1, 0.5f, 0.25f, 0.5f}},
        TFunctionCase{"fAlpha", {{1, 0.5f, 0.25f, 1}, {0.5f}}, {1, 0.5f, 0.25f, 0.5f}},
        TFunctionCase{"fAlpha", {{1, 1}, {1}}, {}}, TFunctionCase{"fTimeScale", {{2, 4}}, {1, 2}, 500},
        TFunctionCase{"fTimeScale", {{2, 4}}, {0, 0}, 0}, TFunctionCase{"fAge", {}, {250}, 250},
        TFunctionCase{"fExpire", {{0}}, {0}}, TFunctionCase{"fExpire", {{1, 1}}, {}},
        TFunctionCase{"f2dRotation", {{0}}, {1, 0}}, TFunctionCase{"f2dRotation", {{1, 2}}, {}},
        TFunctionCase{"f2dRadius", {{2}, {0, 0}}, {}}, // a centre argument
        TFunctionCase{"fRange", {{1, 2}, {1, 2}}, {1, 2}}, TFunctionCase{"fRange", {{1, 2}, {1}}, {}},
        TFunctionCase{"fPick", {{7}, {7}, {7}}, {7}}, TFunctionCase{"fPick", {}, {}}));

// Draws repeatedly and checks only what holds for every draw, so no seed is needed.
TEST(ParticleFunctionDraws, RandomFunctionsStayInTheirRanges)
{
    TTestParticleHost host;
    TTestRecord record({2});
    TParticleValueStack stack(host);
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(RunParticleStream(ConstantsThen({{2}}, MakeBuiltin("f2dRadius")), record.context, stack));
        const TFloats point = StackBottom(stack);
        // The angle is random but the distance from the origin is not, so the point must lie on
        // the circle of radius 2.
        EXPECT_NEAR(std::hypot(point[0], point[1]), 2.0f, 1e-5f);
        ASSERT_TRUE(RunParticleStream(ConstantsThen({{0, 10}, {1, 20}}, MakeBuiltin("fRange")), record.context, stack));
        const TFloats range = StackBottom(stack);
        // Each component is drawn between its own pair of bounds, 0 to 1 and 10 to 20, with the
        // lower bound included and the upper left out.
        EXPECT_TRUE(range[0] >= 0 && range[0] < 1 && range[1] >= 10 && range[1] < 20);
        ASSERT_TRUE(RunParticleStream(ConstantsThen({{1}, {2, 3}}, MakeBuiltin("fPick")), record.context, stack));
        const TFloats picked = StackBottom(stack);
        // The choices may differ in size, and the result takes the size of the one picked.
        EXPECT_TRUE(picked == TFloats{1} || picked == TFloats({2, 3}));
    }
}

// Both cycles go from lower to upper in the number of steps given last, here 3. The open one
// divides the span by 3 and wraps before reaching upper; the closed one divides it by 2, so that
// upper is its third value.
TEST(ParticleFunctionCycles, StepOncePerEvaluationAndWrap)
{
    struct TCase {
        const char* name;
        TFloats lower, upper;
        std::vector<TFloats> expected;
    };
    const TCase cases[] = {
        {"fOpenCycle", {0}, {1}, {{0}, {1.0f / 3}, {2.0f / 3}, {0}, {1.0f / 3}}},
        {"fClosedCycle", {0}, {1}, {{0}, {0.5f}, {1}, {0}}},
        {"fClosedCycle", {0, 10}, {2, 0}, {{0, 10}, {1, 5}, {2, 0}, {0, 10}}},
    };
    TTestParticleHost host;
    TTestRecord record({2});
    TParticleValueStack stack(host);
    for (const TCase& c : cases) {
        // Built once per case, because the place in the cycle belongs to the function object. A
        // stream made inside the loop would give the lower bound every time, and a new one per
        // case is what makes each case start there.
        const TParticleStream stream = ConstantsThen({c.lower, c.upper, {3}}, MakeBuiltin(c.name));
        for (const TFloats& expected : c.expected) {
            ASSERT_TRUE(RunParticleStream(stream, record.context, stack)) << c.name;
            const TFloats got = StackBottom(stack);
            ASSERT_EQ(got.size(), expected.size());
            for (size_t i = 0; i < got.size(); ++i) {
                EXPECT_NEAR(got[i], expected[i], 1e-6f) << c.name;
            }
        }
    }
    // Bounds of different sizes are refused.
    EXPECT_FALSE(
        RunParticleStream(ConstantsThen({{0}, {1, 1}, {3}}, MakeBuiltin("fOpenCycle")), record.context, stack));
}

TEST(ParticleFunctionMessages, FailuresSayWhy)
{
    struct TCase {
        const char* name;
        std::vector<TFloats> arguments;
        const char* message;
    };
    // fHsl reports a wrong count apart from a value of the wrong size. fDebug writes its arguments
    // in the order given, each entry in brackets. For add only the tag of the failing function is
    // matched, so the rest of its message may change.
    const TCase cases[] = {
        {"fHsl", {{0, 1, 0.5f, 1}, {1}}, "fHsl: Wrong number of parameters. Expecting 1, found 2"},
        {"fHsl", {{0, 1, 0.5f}}, "fHsl: Parameter not a Color() value"},
        {"fDebug", {{1, 2}, {3}}, "Particle Values: (1.000000,2.000000) (3.000000) "},
        {"add", {{1, 2}, {3}}, "[FAdd::Evaluate]"},
    };
    TTestParticleHost host;
    TTestRecord record({2});
    TParticleValueStack stack(host);
    for (const TCase& c : cases) {
        TLogCapture log;
        // The answer is dropped, as only the logged text matters here.
        RunParticleStream(ConstantsThen(c.arguments, MakeBuiltin(c.name)), record.context, stack);
        EXPECT_TRUE(log.Contains(c.message)) << c.message;
    }
}

TEST(ParticleFunctionExpire, ClearsAliveOnlyWhenItFires)
{
    TTestParticleHost host;
    TTestRecord record({2});
    TParticleValueStack stack(host);
    for (float t : {0.0f, 2.0f}) {
        // Put back before each run, so the check sees what this run did to the flag.
        record.context.alive = true;
        ASSERT_TRUE(RunParticleStream(ConstantsThen({{t}}, MakeBuiltin("fExpire")), record.context, stack));
        EXPECT_EQ(record.context.alive, t == 0.0f);
        // Whatever non-zero value fires it, the result is 1: an argument of 2 does not come back
        // as 2.
        EXPECT_EQ(StackBottom(stack), TFloats{t == 0.0f ? 0.0f : 1.0f});
    }
}

// A data source of two floats standing for an emitter position.
class TPointSource : public TParticleFunction {
public:
    // The same for all arguments, and it has to agree with the number of floats that Evaluate
    // pushes.
    uint8_t ResultSize(uint8_t, const uint8_t*) const override { return 2; }
    bool Evaluate(TParticleContext&, TParticleValueStack& stack) override
    {
        const float point[2] = {5, 6};
        return stack.Push(point, 2);
    }
};

// Records of members 2, 2, 1, 4, 1, 2 (12 floats; bases 0, 2, 4, 5, 9, 10).
class ParticleRecordTest : public ::testing::Test {
protected:
    ParticleRecordTest()
    {
        // Float i holds i + 0.5, so a value read back tells which float it came from: 8.5 can only
        // be float 8.
        for (size_t i = 0; i < record.floats.size(); ++i) {
            record.floats[i] = static_cast<float>(i) + 0.5f;
        }
        // The name appears in the message for a bad index into the source, which one of the tests
        // looks for.
        source.SetName("pEmitter");
        // The host gets a plain pointer to a member of this fixture. As the first source it
        // answers to base -1.
        host.sources.push_back(&source);
    }

    bool Run(const TParticleStream& stream) { return RunParticleStream(stream, record.context, stack); }

    // The order matters: the host points at the source and the stack is built on the host, so each
    // is declared after what it uses.
    TPointSource source;
    TTestParticleHost host;
    TTestRecord record{{2, 2, 1, 4, 1, 2}};
    TParticleValueStack stack{host};
};

TEST_F(ParticleRecordTest, IndexReadsInsideTheMemberOnly)
{
    struct TCase {
        float base, k;
        TFloats expected; // empty: refused
    };
    // The float read is base + k - 1, so base 10 with k = 2 is float 11, or 11.5. Base 0 with k =
    // 3 lies inside the record but in the next member, and is refused as well. Base -2 would be a
    // second source, and the host has one.
    const TCase cases[] = {
        {0, 1, {0.5f}}, {0, 2, {1.5f}}, {10, 2, {11.5f}}, {5, 4, {8.5f}}, {0, 3, {}}, // the next member's first float
        {10, 3, {}},                                                                  // past the record
        {0, 0, {}},     {3, 1, {}},                                                   // not the start of a member
        {1e30f, 1, {}}, {0, -7, {}},    {-1, 2, {6}},                                 // a data source's component
        {-1, 3, {}},    {-2, 1, {}},
    };
    for (const TCase& c : cases) {
        TLogCapture log;
        const bool ran = Run(ConstantsThen({{c.base}, {c.k}}, MakeBuiltin("index")));
        EXPECT_EQ(ran, !c.expected.empty()) << c.base << "[" << c.k << "]";
        if (ran) {
            EXPECT_EQ(StackBottom(stack), c.expected);
        } else if (c.base >= 0) {
            // Only for record members; an index into a data source is reported with the source's
            // name, which is checked after the loop.
            EXPECT_TRUE(log.Contains("Out of range parameter index [" + std::to_string(int(c.k)) + "]"));
        }
    }
    TLogCapture log;
    Run(ConstantsThen({{-1}, {3}}, MakeBuiltin("index")));
    EXPECT_TRUE(log.Contains("Out of range parameter index [3] when indexing pEmitter"));
}

TEST_F(ParticleRecordTest, WritesStayInsideTheRecord)
{
    // The base of the last member, so a write of two floats here ends exactly at the record's end.
    const float kEdge = 10.0f;
    // The arguments are the value, the base and the size.
    EXPECT_TRUE(Run(ConstantsThen({{8, 9}, {kEdge}, {2}}, MakeBuiltin("assign"))));
    EXPECT_EQ(record.floats[10], 8);
    EXPECT_EQ(record.floats[11], 9);
    EXPECT_EQ(stack.Top(), 0); // an assignment pushes nothing
    // One float further on, the write would cover floats 11 and 12, and the record ends at 11.
    EXPECT_FALSE(Run(ConstantsThen({{1, 2}, {kEdge + 1}, {2}}, MakeBuiltin("assign"))));
    // A negative base means a data source, which can be read but not assigned.
    EXPECT_FALSE(Run(ConstantsThen({{1}, {-1}, {1}}, MakeBuiltin("assign"))));
    // The refused write would have put 1 here, so the 9 shows that nothing is written before the
    // range is checked.
    EXPECT_EQ(record.floats[11], 9);

    // The arguments are base, index from 1, and value: base 2 with index 2 is float 3. Unlike
    // assign, newindex leaves the value on the stack.
    EXPECT_TRUE(Run(ConstantsThen({{2}, {2}, {7}}, MakeBuiltin("newindex"))));
    EXPECT_EQ(record.floats[3], 7);
    EXPECT_EQ(StackBottom(stack), TFloats{7});
    // Each refusal breaks one rule: an index past the member, an index of 0, and a data source as
    // the target.
    EXPECT_FALSE(Run(ConstantsThen({{10}, {3}, {7}}, MakeBuiltin("newindex"))));
    EXPECT_FALSE(Run(ConstantsThen({{0}, {0}, {7}}, MakeBuiltin("newindex"))));
    EXPECT_FALSE(Run(ConstantsThen({{-1}, {1}, {7}}, MakeBuiltin("newindex"))));
}

TEST_F(ParticleRecordTest, MemberReadsCheckTheRecordAndSources)
{
    // Floats 5 to 8, the member of size 4. The zero beside the function is its argument count, as
    // a member read takes nothing from the stack.
    EXPECT_TRUE(Run({{std::make_shared<FGetParticleParam>(int16_t(5), uint8_t(4)), 0}}));
    EXPECT_EQ(StackBottom(stack), TFloats({5.5f, 6.5f, 7.5f, 8.5f}));
    EXPECT_TRUE(Run({{std::make_shared<FGetParticleParam>(int16_t(-1), uint8_t(2)), 0}}));
    EXPECT_EQ(StackBottom(stack), TFloats({5, 6}));
    // A member allocated after the pool was sized lies outside the record.
    EXPECT_FALSE(Run({{std::make_shared<FGetParticleParam>(int16_t(12), uint8_t(2)), 0}}));
    // Base -3 would be the third source, and only one is registered.
    EXPECT_FALSE(Run({{std::make_shared<FGetParticleParam>(int16_t(-3), uint8_t(2)), 0}}));
}

TEST_F(ParticleRecordTest, TheStackRefusesToGrowPastItsEntries)
{
    const float wide[4] = {1, 2, 3, 4};
    // Repeats one shared function object kMaxEntries times, each run of it adding an entry, so the
    // stack is filled exactly to its limit.
    TParticleStream stream(TParticleValueStack::kMaxEntries, {std::make_shared<FPush<4>>(wide), 0});
    EXPECT_TRUE(Run(stream));
    EXPECT_EQ(stack.Top(), TParticleValueStack::kMaxEntries);
    // One entry more than fits. It is only a single float, so the limit counts entries and not the
    // floats in them.
    stream.push_back({std::make_shared<FPush<1>>(wide), 0});
    EXPECT_FALSE(Run(stream));
    EXPECT_FALSE(stack.Push(wide, 0));
    EXPECT_FALSE(stack.Push(wide, 5));
}

TEST_F(ParticleRecordTest, AnOperationWithMoreArgumentsThanEntriesStopsTheStream)
{
    TLogCapture log;
    TParticleStream stream = ConstantsThen({{1, 2}}, MakeBuiltin("add"));
    // Raised by hand above the single constant that was pushed. The run must notice this before
    // add reads a second entry that is not there.
    stream.back().argumentCount = 2;
    EXPECT_FALSE(Run(stream));
    EXPECT_TRUE(log.Contains("wants 2 arguments, the stack holds 1"));
}

} // namespace
