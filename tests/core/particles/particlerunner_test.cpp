// Births owed by fractional requests, the init and anim streams over the pool, and expiry.
#include <gtest/gtest.h>

#include <vector>

#include "core/particles/particlerunner.h"
#include "tests/support/particlesupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Checks births, init and anim runs and expiry on a runner whose records hold three floats: two
// for position, then one for age. The constructor allocates both members before a test sizes the
// pool, because sizing fixes the record layout. AppendAdd writes small stack programs into either
// stream, which the runner applies to records at birth or on each animation run. Tests then read
// the live list, whose front is the newest particle.
class ParticleRunnerTest : public ::testing::Test {
protected:
    ParticleRunnerTest()
    {
        position = runner.Allocate(2);
        age = runner.Allocate(1);
        runner.SetDefaults({7, 8});
    }

    // member = the member + value (with the argument of the given function when named).
    void AppendAdd(TParticleStream& stream, uint8_t member, float value, const char* scale = nullptr)
    {
        // Operands come before the function that uses them, and the number beside each entry is
        // how many it takes: 0 for a push, 2 for add, 3 for assign. The sum waits on the stack
        // while base and size are pushed, and a size of 1 means one float is written even in a
        // wider member.
        stream.push_back({std::make_shared<FGetParticleParam>(int16_t(member), uint8_t(1)), 0});
        stream.push_back({std::make_shared<FPush<1>>(&value), 0});
        if (scale) {
            stream.push_back({MakeBuiltin(scale), 1});
        }
        stream.push_back({MakeBuiltin("add"), 2});
        const float base = member;
        const float size = 1;
        stream.push_back({std::make_shared<FPush<1>>(&base), 0});
        stream.push_back({std::make_shared<FPush<1>>(&size), 0});
        stream.push_back({MakeBuiltin("assign"), 3});
    }

    TTestParticleHost host;
    TParticleRunner runner{host};
    uint8_t position = 0;
    uint8_t age = 0;
};

// A birth happens while the balance is above zero and costs one. 1.5 gives two births and leaves
// -0.5, so the next 1.5 gives one; three requests of 0.4 run 0.4, -0.2, 0.2 and give 1, 0, 1. A
// negative request also counts: -1 then 1.5 leaves 0.5, so one birth.
TEST_F(ParticleRunnerTest, FractionalRequestsCreateFirstAndOweLater)
{
    struct TCase {
        std::vector<float> requests;
        std::vector<int> created;
    };
    const TCase cases[] = {
        {{1.5f, 1.5f}, {2, 1}},
        {{0.4f, 0.4f, 0.4f}, {1, 0, 1}},
        {{12}, {10}},          // the pool holds 10; the rest is forgotten
        {{12, 0.5f}, {10, 0}}, // (a full pool)
        {{0, -1, 1.5f}, {0, 0, 1}},
    };
    for (const TCase& c : cases) {
        // Sizing again must empty the pool, since the fourth case expects ten births right after
        // the third has filled it.
        runner.SetNumParticles(10);
        runner.ResetAccumulator();
        std::vector<int> created;
        for (float n : c.requests) {
            const int before = runner.Collection().LiveCount();
            runner.CreateParticles(n);
            created.push_back(runner.Collection().LiveCount() - before);
        }
        EXPECT_EQ(created, c.created) << c.requests.size() << " requests from " << c.requests[0];
    }
}

// If the 2.5 were kept, the later 0.5 would make 3 and give three births instead of one.
TEST_F(ParticleRunnerTest, NothingIsOwedBeforeThePoolIsSized)
{
    runner.CreateParticles(2.5f);
    EXPECT_EQ(runner.Accumulator(), 0.0f);
    runner.SetNumParticles(4);
    runner.CreateParticles(0.5f);
    EXPECT_EQ(runner.Collection().LiveCount(), 1);
}

TEST_F(ParticleRunnerTest, NewRecordsStartFromTheDefaultsAndRunTheInitStream)
{
    runner.SetNumParticles(2);
    AppendAdd(runner.InitStream(), age, 1000, "fTimeScale"); // elapsed is 0 at birth
    AppendAdd(runner.InitStream(), position, 1);
    runner.CreateParticles(1);
    const float* record = runner.Collection().LiveList().front();
    // Position starts as 7, 8 and the init stream adds 1 to its first float; age has no default
    // given and stays 0.
    EXPECT_EQ(std::vector<float>(record, record + 3), std::vector<float>({8, 8, 0}));
}

// After 200 ms the first particle is 0.2 old; a further 100 ms makes it 0.3, past the 0.25 limit,
// while the second reaches 0.1. One of the three records is still unused, so getting the first
// pointer back shows that an expired record is preferred.
TEST_F(ParticleRunnerTest, AnimatedParticlesExpireAndTheirRecordsAreReusedFirst)
{
    runner.SetNumParticles(3);
    AppendAdd(runner.AnimStream(), age, 1, "fTimeScale"); // age in seconds
    // fExpire(fLess(0.25, age))
    const float limit = 0.25f;
    runner.AnimStream().push_back({std::make_shared<FPush<1>>(&limit), 0});
    runner.AnimStream().push_back({std::make_shared<FGetParticleParam>(int16_t(age), uint8_t(1)), 0});
    runner.AnimStream().push_back({MakeBuiltin("fLess"), 2});
    runner.AnimStream().push_back({MakeBuiltin("fExpire"), 1});

    runner.CreateParticles(1);
    float* first = runner.Collection().LiveList().front();
    runner.RunAnimStream(200);
    runner.CreateParticles(1);
    EXPECT_EQ(runner.Collection().LiveCount(), 2);
    runner.RunAnimStream(100); // the first is now 0.3 old
    ASSERT_EQ(runner.Collection().LiveCount(), 1);
    EXPECT_NEAR(runner.Collection().LiveList().front()[age], 0.1f, 1e-6f);
    runner.CreateParticles(1);
    EXPECT_EQ(runner.Collection().LiveList().front(), first);
    EXPECT_EQ(runner.Collection().LiveList().front()[age], 0.0f);
}

// The late member lies outside the three-float records, so the birth is refused until a second
// sizing makes room for it.
TEST_F(ParticleRunnerTest, AMemberAddedAfterSizingIsNeverTouched)
{
    runner.SetNumParticles(2);
    const uint8_t late = runner.Allocate(4);
    AppendAdd(runner.InitStream(), late, 1);
    runner.CreateParticles(1);
    EXPECT_EQ(runner.Collection().LiveCount(), 0);
    runner.SetNumParticles(2);
    runner.CreateParticles(1);
    EXPECT_EQ(runner.Collection().LiveList().front()[late], 1.0f);
}

} // namespace
