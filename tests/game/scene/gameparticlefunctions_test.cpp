// The game's particle functions as an effect script calls them: values, sizes, NaN and -0, and
// arguments of the wrong count or size stopping the stream for the particle.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/luaparticlesystem.h"
#include "core/script/tscript.h"
#include "game/scene/gameparticlefunctions.h"

using namespace LF50;

namespace {

struct TGameFunctionCase {
    const char* expression;
    // The first floats of a 4-float member prefilled with 9; empty: the stream stopped.
    std::vector<float> expected;
};

void PrintTo(const TGameFunctionCase& c, std::ostream* os)
{
    *os << c.expression;
}

class GameParticleFunctionTest : public ::testing::TestWithParam<TGameFunctionCase> { };

// One particle born by a spec that fills pOut with 9s, assigns the expression to it, then marks
// pDone: a stopped stream leaves pDone 0.
TEST_P(GameParticleFunctionTest, GivesItsValueOrStopsTheStream)
{
    const TGameFunctionCase& c = GetParam();
    TLuaParticleSystem system;
    RegisterGameParticleFunctions(system);
    const std::string spec = std::string("nan = 0 / 0 negZero = -1 / math.huge "
                                         "pOut = Allocate(4) pDone = Allocate(1) SetNumParticles(1) "
                                         "pOut:Init(Color(9, 9, 9, 9)) pOut:Init(") +
        c.expression + ") pDone:Init(1)";
    ASSERT_TRUE(system.Load(spec.c_str()));
    system.CreateParticles(1);
    ASSERT_EQ(system.GetParticleCount(), 1u);
    const float* record = system.GetRunner().Collection().LiveList().front();
    const float* out = record + system.GetRunner().Stride() - 5;
    const bool ran = record[system.GetRunner().Stride() - 1] == 1.0f;
    ASSERT_EQ(ran, !c.expected.empty());
    for (size_t i = 0; i < 4; ++i) {
        const float expected = i < c.expected.size() ? c.expected[i] : 9.0f;
        EXPECT_NEAR(out[i], expected, 1e-6f) << "component " << i;
    }
}

const TGameFunctionCase kGameFunctionCases[] = {
    {"fSin(Vec2(0, math.pi / 2))", {0, 1}},
    {"fSin(Vec3(math.pi / 2, 0, -math.pi / 2))", {1, 0, -1}},
    {"fSin(Value(math.pi / 6))", {0.5f}},
    {"fCos(Color(0, math.pi, math.pi / 2, 2))", {1, -1, 0, std::cos(2.0f)}},
    {"fCos(Value(0))", {1}},
    {"fSin(Value(0), Value(1))", {}},
    {"fCos()", {}},
    {"fVec2XGreater(Vec2(5, 0), 5)", {0}},
    {"fVec2XGreater(Vec2(5.5, 0), 5)", {1}},
    {"fVec2XGreater(Vec2(0, 9), 5)", {0}},
    {"fVec2XLess(Vec2(4, 9), 5)", {1}},
    {"fVec2XLess(Vec2(5, 0), 5)", {0}},
    {"fVec2YGreater(Vec2(9, 4), 5)", {0}},
    {"fVec2YGreater(Vec2(0, 6), 5)", {1}},
    {"fVec2YLess(Vec2(0, 2), 3)", {1}},
    {"fVec2YLess(Vec2(0, 3), 3)", {0}},
    {"fVec2XGreater(Vec2(nan, 0), 1)", {0}},
    {"fVec2XLess(Vec2(nan, 0), 1)", {0}},
    {"fVec2YLess(Vec2(0, 0), nan)", {0}},
    {"fVec2YGreater(Vec2(0, 0), nan)", {0}},
    {"fVec2XGreater(Vec3(6, 0, 0), 5)", {}},
    {"fVec2XLess(Value(1), 5)", {}},
    {"fVec2YLess(Vec2(0, 1), Vec2(5, 5))", {}},
    {"fVec2YGreater(Vec2(0, 6))", {}},
    {"fVec2XLess(Vec2(0, 6), 5, 5)", {}},
    {"fConditionVal(0, Vec2(1, 2), Vec2(3, 4))", {3, 4}},
    {"fConditionVal(negZero, Vec2(1, 2), Vec2(3, 4))", {3, 4}},
    {"fConditionVal(0.001, Vec2(1, 2), Vec2(3, 4))", {1, 2}},
    {"fConditionVal(-1, Value(1), Value(2))", {1}},
    {"fConditionVal(nan, Color(1, 2, 3, 4), Color(5, 6, 7, 8))", {1, 2, 3, 4}},
    {"fConditionVal(0, Vec2(1, 2), Value(3))", {}},
    {"fConditionVal(Vec2(0, 0), Value(1), Value(2))", {}},
    {"fConditionVal(0, Value(1))", {}},
    {"fConditionVal(0, Value(1), Value(2), Value(3))", {}},
    // Nested: the functions' results feed each other.
    {"fConditionVal(fVec2XLess(fCos(Vec2(0, 0)), 0.5), Value(7), fSin(Value(math.pi / 2)))", {1}},
};

INSTANTIATE_TEST_SUITE_P(Cases, GameParticleFunctionTest, ::testing::ValuesIn(kGameFunctionCases));

// A -0 literal can fold into the chunk's 0 constant: the cases compute theirs, and this checks it.
TEST(GameParticleFunctionSetupTest, TheCasesNegativeZeroIsOne)
{
    TLuaParticleSystem system;
    system.GetScript().DoLuaString("negZero = -1 / math.huge r = tostring(1 / negZero)");
    EXPECT_EQ(std::string(system.GetScript().GetGlobalString("r").CStr()), "-inf");
}

} // namespace
