// Particle systems driven by specs: a spec file from an fx folder run frame by frame, spec
// text, the game's data sources and functions, refusals, the particle library's behaviour and
// the one-script mode.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/foundation/tmtrandom.h"
#include "core/foundation/tsettings.h"
#include "core/luaparticlesystem.h"
#include "core/render/tparticlerenderer.h"
#include "core/render/ttexture.h"
#include "core/script/tscript.h"
#include "tests/support/animationsupport.h"
#include "tests/support/logsupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Two particles a frame of 100 ms with the folder's dot, moving right by 100 per second from (10, 20) with a random
// speed in -1..1, expiring once older than 0.35 s.
constexpr const char* kDriftSpec = R"(
pSpeed = Allocate(2)
pAge = Allocate(1)
SetNumParticles(8)
SetTexture("dot.png")
pPosition:Init(Vec2(10, 20))
pSpeed:Init(fRange(Vec2(-1, -1), Vec2(1, 1)))
pColor:Init(Color(1, 0, 0, 1))
pAge:Init(0)
pAge:Anim(pAge + fTimeScale(Value(1)))
pPosition:Anim(pPosition + fTimeScale(Vec2(100, 0)))
Anim(fExpire(fLess(Value(0.35), pAge)))
function Update(seconds) CreateParticles(seconds * 20) end
)";

// The floats of the live particles, newest first.
std::vector<std::vector<float>> LiveRecords(TLuaParticleSystem& system)
{
    // The floats are copied out, so the result stays as it was when the system is updated later.
    std::vector<std::vector<float>> records;
    const int stride = system.GetRunner().Stride();
    for (const float* record : system.GetRunner().Collection().LiveList()) {
        records.emplace_back(record, record + stride);
    }
    return records;
}

class LuaParticleSystemTest : public TAnimationFilesTest {
protected:
    void TearDown() override
    {
        // The setting is not owned by a system, so it is cleared here to keep the one-script test
        // from changing how other tests build their systems.
        SetConfigValue(SettingKeys::kLpsOneScript, "");
        TAnimationFilesTest::TearDown();
    }

    // A chunk answers through the global r, which is read back as text. Each chunk has to assign r
    // itself, because a system used for several chunks can still hold the previous answer.
    static std::string Run(TLuaParticleSystem& system, const std::string& chunk)
    {
        system.GetScript().DoLuaString(chunk.c_str());
        return system.GetScript().GetGlobalString("r").CStr();
    }
};

TEST_F(LuaParticleSystemTest, ASpecFromTheFxFolderRunsForFixedFramesWithAFixedSeed)
{
    Write("fx/drift.lua", kDriftSpec);
    Write("fx/dot.png", FrameSheetPng(2, 3, {0xFFFFFFFF}));
    TLuaParticleSystem system;
    // The seed is the one given to the reference generator below and is set before the first
    // birth, so both produce the same sequence.
    system.GetRandom().Seed(7);
    // The path is asked for in mixed case although the file was written in lower case; the folder
    // comes back in lower case with its trailing slash.
    ASSERT_TRUE(system.Load("FX/Drift.lua"));
    EXPECT_EQ(system.GetSpecFolder(), TString("fx/"));
    // The texture's name is found in the spec's folder.
    const auto& renderer = static_cast<const T2dParticleRenderer&>(system.GetRenderer());
    ASSERT_NE(renderer.GetTexture(), nullptr);
    EXPECT_EQ(renderer.GetTexture()->GetHeight(), 3);
    // Each frame passes 0.1 seconds to the spec's Update, which asks for 0.1 * 20 = 2 particles,
    // so five frames give ten births.
    for (int frame = 0; frame < 5; ++frame) {
        system.Update(100);
    }
    // Particles live through three updates: the last three frames' births remain.
    ASSERT_EQ(system.GetParticleCount(), 6u);

    // Each birth draws two floats for its speed, in birth order.
    MtRandom random;
    random.Seed(7);
    std::vector<std::vector<float>> speeds;
    // All ten births are replayed although only six survive. The first four consumed draws too,
    // and leaving them out would shift the speeds of the rest.
    for (int i = 0; i < 10; ++i) {
        const float x = MtRandomFloat(random);
        const float y = MtRandomFloat(random);
        // Maps a draw from 0..1 onto the spec's range of -1..1, so 0.25 becomes -0.5.
        speeds.push_back({-1 + 2 * x, -1 + 2 * y});
    }
    const std::vector<std::vector<float>> records = LiveRecords(system);
    for (size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        const std::vector<float>& r = records[i];
        // Records come newest first, so record 0 is birth 9 and record 5 is birth 4, the oldest
        // one left.
        const int born = 9 - static_cast<int>(i);
        // born / 2 is the frame of birth, and a particle is already aged in that frame. Birth 9
        // from frame 4 has age 0.1 * (3 - 4 + 2) = 0.1, and birth 4 from frame 2 has 0.3. Frame 1
        // would give 0.4, which is past the limit of 0.35.
        const float age = 0.1f * static_cast<float>(3 - born / 2 + 2);
        // Ten floats are there for every spec; the spec's own two for pSpeed and one for pAge
        // follow at 10 to 12, in the order they were allocated.
        ASSERT_EQ(r.size(), 13u);
        EXPECT_NEAR(r[12], age, 1e-5);
        // Position and age advance by the same time steps, so the distance moved follows directly
        // from the age.
        EXPECT_NEAR(r[0], 10 + 100 * age, 1e-3);
        EXPECT_FLOAT_EQ(r[1], 20);
        // Of these eight floats the spec sets just the colour 1, 0, 0, 1 at 5 to 8. The others
        // show the values a field has when the spec leaves it alone.
        EXPECT_EQ(std::vector<float>(r.begin() + 2, r.begin() + 10), (std::vector<float>{0, -1, 1, 1, 0, 0, 1, 0}));
        // pSpeed has an Init but no Anim, so it must still hold exactly what was drawn at birth.
        EXPECT_FLOAT_EQ(r[10], speeds[born][0]);
        EXPECT_FLOAT_EQ(r[11], speeds[born][1]);
    }
}

TEST_F(LuaParticleSystemTest, LoadRunsFilesAndTextAndRefusesWhatCannotRun)
{
    Write("fx/drift.lua", kDriftSpec);
    Write("fx/broken.lua", "pX = = 1");
    struct TCase {
        const char* name;
        bool loads;
        size_t initOps; // at least this many init operations
        const char* logged;
    };
    // The name is either a path or the spec text itself. A missing or uncompilable file makes Load
    // fail, while text that fails to run is logged and Load still returns true. The four
    // operations expected of the drift spec are its four Init calls.
    const TCase cases[] = {
        {"FX/Drift.lua", true, 4, nullptr},
        {"fx/missing.lua", false, 0, "[TLuaParticleSystem::Load] No spec file fx/missing.lua"},
        {"fx/broken.lua", false, 0, "[TLuaParticleSystem::Load] fx/broken.lua does not compile"},
        {"pColor:Init(Color(1, 0, 0, 1))", true, 1, nullptr},
        {"this is not lua", true, 0, "The spec text failed: this is not lua"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh capture and a fresh system for each case keep the messages and init operations
        // of one case from satisfying the next.
        TLogCapture log;
        TLuaParticleSystem system;
        EXPECT_EQ(system.Load(c.name), c.loads);
        EXPECT_GE(system.GetRunner().InitStream().size(), c.initOps);
        if (c.logged) {
            EXPECT_TRUE(log.Contains(c.logged));
        }
    }
}

// Pushes the two floats it is made with.
class TPairSource : public TParticleFunction {
public:
    TPairSource(float x, float y) : mValues{x, y} { }
    // The width is fixed at two whatever the arguments are, matching what Evaluate pushes.
    uint8_t ResultSize(uint8_t, const uint8_t*) const override { return 2; }
    bool Evaluate(TParticleContext&, TParticleValueStack& stack) override { return stack.Push(mValues, 2); }

private:
    float mValues[2];
};

// Doubles its one argument.
class TTwice : public TParticleFunction {
public:
    // The result is as wide as the argument, so the size announced here agrees with the count
    // pushed by Evaluate.
    uint8_t ResultSize(uint8_t, const uint8_t* sizes) const override { return sizes[0]; }
    bool Evaluate(TParticleContext&, TParticleValueStack& stack) override
    {
        float values[4];
        const int32_t n = stack.ArgumentSize(0);
        if (stack.ArgumentCount() != 1 || n < 1) {
            return false;
        }
        for (int32_t i = 0; i < n; ++i) {
            values[i] = 2 * stack.Argument(0)[i];
        }
        return stack.Push(values, n);
    }
};

TEST_F(LuaParticleSystemTest, TheGamesDataSourcesAndFunctionsReachTheSpec)
{
    // The system is given plain pointers to these sources. They are declared before it so that
    // they are destroyed after it.
    TPairSource emitter(5, 6);
    TPairSource wind(1, 3);
    TLuaParticleSystem system;
    // Sources are numbered downwards from -1 in the order they are added.
    EXPECT_EQ(system.AddDataSource("emitter", &emitter), -1);
    EXPECT_EQ(system.AddDataSource("wind", &wind), -2);
    EXPECT_EQ(emitter.GetName(), TString("emitter"));
    // The system is given a factory rather than an object, and each call of it makes a new TTwice.
    system.RegisterFunction("fTwice", [] { return std::shared_ptr<TParticleFunction>(std::make_shared<TTwice>()); });
    TLogCapture log;
    // The spec uses the sources and fTwice by name, so they have to be registered before Load runs
    // it. The position is (5, 6) + 2 * (1, 3) = (7, 12), and wind[2] is 3 because Lua counts
    // components from 1.
    ASSERT_TRUE(system.Load("SetNumParticles(4) pPosition:Init(emitter + fTwice(wind)) pScale:Init(wind[2]) "
                            "Init(fDebug(pScale))"));
    system.CreateParticles(1);
    ASSERT_EQ(system.GetParticleCount(), 1u);
    const std::vector<float> r = LiveRecords(system)[0];
    EXPECT_EQ(std::vector<float>(r.begin(), r.begin() + 2), (std::vector<float>{7, 12}));
    EXPECT_FLOAT_EQ(r[4], 3);
    // fDebug sees the record after the statements before it.
    EXPECT_TRUE(log.Contains("Particle Values: (3.000000) "));
}

TEST_F(LuaParticleSystemTest, MisuseIsRefusedWithoutHarm)
{
    TLogCapture log;
    TLuaParticleSystem system;
    // Before the pool is sized nothing is born or owed.
    system.CreateParticles(3);
    EXPECT_EQ(system.GetParticleCount(), 0u);
    EXPECT_FLOAT_EQ(system.GetRunner().Accumulator(), 0);
    // pB is allocated after SetNumParticles, which is too late, so its size is 0. A plain number
    // such as 5 is no particle member and answers 0 for both parts.
    EXPECT_EQ(Run(system,
                  "pA = Allocate(2) SetNumParticles(-3) pB = Allocate(1) "
                  "local b1, s1 = GetParticleMemberParts(pB) local b2, s2 = GetParticleMemberParts(5) "
                  "r = s1 .. ',' .. b2 .. ',' .. s2"),
              "0,0,0");
    EXPECT_TRUE(log.Contains("[TLuaParticleSystem::Allocate]"));
    // The negative count of -3 ends up as an empty pool.
    EXPECT_EQ(system.GetRunner().Collection().Capacity(), 0);
    // Alpha is clamped to 0..1 at both ends.
    system.SetAlpha(3);
    EXPECT_FLOAT_EQ(system.GetAlpha(), 1);
    system.SetAlpha(-1);
    EXPECT_FLOAT_EQ(system.GetAlpha(), 0);
}

TEST_F(LuaParticleSystemTest, TheLibraryBuildsNodesAndKeepsItsHelpersApart)
{
    struct TCase {
        const char* chunk;
        const char* expected;
    };
    // The generator carries its fraction between calls: 7 per second over 100 ms owes 0.7, so the
    // running totals 0.7, 1.4, 2.1 and 2.8 release 0, 1, 1 and 0 particles. The node cases join
    // cmd and params into one string; fGreater, for example, becomes fLess with its operands
    // swapped, which puts the 2 first.
    const TCase cases[] = {
        {"local g = NewParticleGenerator() r = g(7, 100) .. g(7, 100) .. g(7, 100) .. g(7, 100)", "0110"},
        // A rate of 0 owes nothing and leaves the generator usable.
        {"local g = NewParticleGenerator() r = g(0, 100) .. g(7, 200) .. tostring(ParticlesPerSecond == g)", "01true"},
        {"local t = NewTimeout(1) r = tostring(t(0.5)) .. tostring(t(0.5)) .. tostring(t(0.5)) .. tostring(t(0.5))",
         "falsefalsefalsetrue"},
        {"RequireVelocity() local a = pVelocity RequireVelocity() local b, s = GetParticleMemberParts(pVelocity) "
         "r = tostring(a == pVelocity) .. b .. s",
         "true102"},
        {"local n = pScale[1] r = n.cmd .. n.params[1] .. n.params[2]", "index41"},
        {"local n = fTimeScale(pUp)[2] r = n.cmd .. n.params[1].cmd .. n.params[2]", "vindexfTimeScale2"},
        {"r = Vec2(1, 2)[1]", "1"},
        {"local n = -pScale r = n.cmd .. #n.params", "unm1"},
        {"local n = Value(100) - pScale r = n.cmd .. n.params[1][1]", "sub100"},
        {"local n = fGreater(pScale, 2) r = n.cmd .. n.params[1]", "fLess2"},
        // Nested commands compile while the outer sizes are filled.
        {"local s = CompileParameters({Vec2(1, 2) + fTimeScale(Vec2(3, 4)), 5}) r = #s .. s[1] .. s[2]", "221"},
        {"SetBlendMode(kBlendAdditiveAlpha) r = kBlendOpaque", "1"},
    };
    // The cases share one system, so their effects add up; the blend mode set by the last chunk is
    // what the renderer is asked for after the loop.
    TLuaParticleSystem system;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.chunk);
        EXPECT_EQ(Run(system, c.chunk), c.expected);
    }
    const auto& renderer = static_cast<const T2dParticleRenderer&>(system.GetRenderer());
    EXPECT_EQ(renderer.GetBlendMode(), 2);
    // An option value with a fraction is cut down to a whole mode, 4.7 to 4, and not rounded up to
    // 5.
    Run(system, "SetRendererOption1('blendmode', 4.7)");
    EXPECT_EQ(renderer.GetBlendMode(), 4);
}

TEST_F(LuaParticleSystemTest, OneScriptModeKeepsEverySpecsUpdateForItsOwnSystem)
{
    // The setting has to be in place before the systems are constructed, because they already
    // share one script right after construction.
    SetConfigValue(SettingKeys::kLpsOneScript, "1");
    auto first = std::make_unique<TLuaParticleSystem>();
    auto second = std::make_unique<TLuaParticleSystem>();
    ASSERT_EQ(&first->GetScript(), &second->GetScript());
    // The second number is checked relative to the first, so the test does not depend on how many
    // systems were made earlier.
    const int firstNumber = first->GetInstanceNumber();
    EXPECT_EQ(second->GetInstanceNumber(), firstNumber + 1);
    ASSERT_TRUE(first->Load("SetNumParticles(10) function Update(s) CreateParticles(1) end"));
    ASSERT_TRUE(second->Load("SetNumParticles(10) function Update(s) CreateParticles(3) end"));
    first->Update(10);
    second->Update(10);
    // The first system was not constructed last, yet its Update creates its own particles.
    first->Update(10);
    EXPECT_EQ(first->GetParticleCount(), 2u);
    EXPECT_EQ(second->GetParticleCount(), 3u);

    // In the shared script each system's Update is kept as a global with the instance number
    // appended, which is how two specs can both define Update without one replacing the other.
    const std::string secondUpdate = "r = type(Update" + std::to_string(firstNumber + 1) + ")";
    const std::string firstUpdate = "r = type(Update" + std::to_string(firstNumber) + ")";
    EXPECT_EQ(Run(*first, secondUpdate), "function");
    // Destroying a system removes its own numbered function from the shared script and must leave
    // the other system's in place and working.
    second.reset();
    EXPECT_EQ(Run(*first, secondUpdate), "nil");
    EXPECT_EQ(Run(*first, firstUpdate), "function");
    first->Update(10);
    EXPECT_EQ(first->GetParticleCount(), 3u);
}

} // namespace
