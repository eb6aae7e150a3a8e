// The effect's data sources on a bare particle system: the sprite's position, up direction and
// time as the script's members, user sources set from outside, and the counts a saved user
// source refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/luaparticlesystem.h"
#include "core/script/tscript.h"
#include "game/scene/emitterdatasources.h"
#include "game/scene/gameparticlefunctions.h"
#include "tests/support/logsupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

using TFloats = std::vector<float>;

// The last n floats of each live particle's record, newest first.
std::vector<TFloats> LiveTails(TLuaParticleSystem& system, int n)
{
    std::vector<TFloats> tails;
    const int stride = system.GetRunner().Stride();
    for (const float* record : system.GetRunner().Collection().LiveList()) {
        // The members a script allocates lie at the end of the record, in the order of their
        // Allocate calls, so counting n floats back from the stride skips whatever the system
        // keeps in front of them.
        tails.emplace_back(record + stride - n, record + stride);
    }
    return tails;
}

TEST(EmitterDataSourceTest, TheSpritesSourcesReachTheScriptAsMembersInOrder)
{
    // The sources are declared before the system and so are destroyed after it, which matters
    // because AddDataSource is given their addresses.
    TEmitterLocus locus;
    TEmitterUp up;
    TEmitterTime time;
    TLuaParticleSystem system;
    // The order and the names the effect sprite uses.
    system.AddDataSource("dLocus", &locus);
    system.AddDataSource("dUp", &up);
    system.AddDataSource("dTotalTime", &time);
    RegisterGameParticleFunctions(system);
    // A source appears to the script as a member with a negative base that counts down from -1 in
    // the order of the AddDataSource calls, and with its number of floats as size. Swapping two of
    // the calls would change this string.
    system.GetScript().DoLuaString("local parts = {} "
                                   "for _, m in ipairs({dLocus, dUp, dTotalTime}) do "
                                   "  local base, size = GetParticleMemberParts(m) "
                                   "  parts[#parts + 1] = base .. ':' .. size "
                                   "end "
                                   "r = table.concat(parts, ' ')");
    EXPECT_EQ(std::string(system.GetScript().GetGlobalString("r").CStr()), "-1:2 -2:2 -3:1");

    // The time is one number: it can be a condition, which takes exactly one float.
    ASSERT_TRUE(system.Load("pL = Allocate(2) pU = Allocate(2) pT = Allocate(1) pC = Allocate(1) "
                            "SetNumParticles(2) pL:Init(dLocus) pU:Init(dUp) pT:Init(dTotalTime) "
                            "pC:Init(fConditionVal(dTotalTime, Value(1), Value(2)))"));
    // This particle is made before the sources are set, so it records their starting values; the
    // second one, made after the setters, records the new ones.
    system.CreateParticles(1);
    locus.Set(10, 20);
    up.Set(1, 0);
    time.SetSeconds(1.008f);
    system.CreateParticles(1);
    const std::vector<TFloats> tails = LiveTails(system, 6);
    ASSERT_EQ(tails.size(), 2u);
    // The list is newest first, so index 1 is the first particle: locus (400, 300), up (0, -1),
    // time 0, for which the condition picks Value(2). The later particle has time 1.008 and gets
    // Value(1).
    EXPECT_EQ(tails[1], (TFloats{400, 300, 0, -1, 0, 2}));
    EXPECT_EQ(tails[0], (TFloats{10, 20, 1, 0, 1.008f, 1}));
    EXPECT_EQ(locus.GetName(), TString("dLocus"));
}

TEST(EmitterDataSourceTest, AUserSourceSetFromOutsideIsSeenAtTheNextEvaluation)
{
    TExternalEmitterUserData wind(3, 1.0f);
    TLuaParticleSystem system;
    system.AddDataSource("wind", &wind);
    ASSERT_TRUE(system.Load("pW = Allocate(3) SetNumParticles(1) pW:Init(wind) pW:Anim(wind)"));
    system.CreateParticles(1);
    EXPECT_EQ(LiveTails(system, 3).at(0), (TFloats{1, 1, 1}));
    // Indexes count from 0, so this changes the middle value. The particle's record takes it over
    // when Update runs pW:Anim(wind).
    EXPECT_TRUE(wind.SetValue(1, 4));
    system.Update(12);
    EXPECT_EQ(LiveTails(system, 3).at(0), (TFloats{1, 4, 1}));
    // The nearest indexes outside 0..2, one on either side.
    for (int32_t outside : {-1, 3}) {
        EXPECT_FALSE(wind.SetValue(outside, 7)) << outside;
    }
    EXPECT_EQ(wind.Values(), (TFloats{1, 4, 1}));
}

TEST(EmitterDataSourceTest, AUserSourceOfNoValuesOrMoreThanAnEntryStopsTheStream)
{
    struct TCase {
        uint8_t count;
        bool evaluates;
    };
    const TCase cases[] = {{1, true}, {4, true}, {0, false}, {5, false}, {255, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(int(c.count));
        TExternalEmitterUserData source(c.count, 2.0f);
        TLuaParticleSystem system;
        system.AddDataSource("user", &source);
        // pDone:Init(1) comes after the user source in the stream, so pDone becomes 1 only if
        // evaluation got past pU:Init(user).
        ASSERT_TRUE(system.Load("pU = Allocate(4) pDone = Allocate(1) SetNumParticles(1) "
                                "pU:Init(user) pDone:Init(1)"));
        system.CreateParticles(1);
        const TFloats tail = LiveTails(system, 5).at(0);
        EXPECT_EQ(tail[4] == 1.0f, c.evaluates);
        for (size_t i = 0; i < 4; ++i) {
            // A count of 1 gives 2, 0, 0, 0: floats beyond the count stay zero, as do all four
            // when the source is refused.
            EXPECT_EQ(tail[i], (c.evaluates && i < c.count) ? 2.0f : 0.0f) << "float " << i;
        }
    }
}

TEST(ExternalEmitterUserDataTest, LoadedValuesMustFitAnEntryAndKeepAHeldCount)
{
    struct TCase {
        const char* what;
        TFloats held;
        TFloats loaded;
        bool accepted;
    };
    const TCase cases[] = {
        {"a new source takes any count of 1 to 4", {}, {2, 3}, true},
        {"a new source takes four", {}, {1, 2, 3, 4}, true},
        {"the same count replaces the values", {2, 2}, {5, 6}, true},
        {"no values", {2, 2}, {}, false},
        {"more than an entry", {}, {1, 2, 3, 4, 5}, false},
        {"a held source cannot grow", {1, 1, 1}, {1, 2, 3, 4}, false},
        {"a held source cannot shrink", {2, 2}, {5}, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A count of 0 makes a source that holds nothing yet, so its first accepted load decides
        // the count.
        TExternalEmitterUserData source(0, 0.0f);
        // An empty held list skips the load, which would be refused and end the test here.
        ASSERT_TRUE(c.held.empty() || source.LoadValues(c.held));
        source.SetName("wind");
        // Capturing starts after the held values are loaded, so that only the load under test is
        // counted.
        TLogCapture log;
        EXPECT_EQ(source.LoadValues(c.loaded), c.accepted);
        EXPECT_EQ(source.Values(), c.accepted ? c.loaded : c.held);
        EXPECT_EQ(log.Matching("[TExternalEmitterUserData::LoadValues] wind: ").size(), c.accepted ? 0u : 1u);
    }
}

} // namespace
