// Effect scripts' particle functions against the engine's: one anim stream over 5,000 particles
// that picks between two members by one axis of the position, written with fVec2XLess and
// fConditionVal, and the same choice written with the built-in fLess and fSelect. Only the anim
// stream is timed (no Lua call, no births); the two should cost about the same.
#include <benchmark/benchmark.h>

#include <memory>

#include "core/foundation/tmtrandom.h"
#include "core/luaparticlesystem.h"
#include "game/ui/gameparticlefunctions.h"

using namespace LF50;

namespace {

constexpr int kParticles = 5000;

constexpr const char* kPrelude = R"(
pA = Allocate(2)
pB = Allocate(2)
pV = Allocate(2)
SetNumParticles(5000)
pPosition:Init(fRange(Vec2(0, 0), Vec2(1024, 768)))
pA:Init(Vec2(1, 2))
pB:Init(Vec2(3, 4))
)";

constexpr const char* kGameStream = "pV:Anim(fConditionVal(fVec2XLess(pPosition, 512), pA, pB))";
constexpr const char* kBuiltinStream = "pV:Anim(fSelect(fLess(pPosition[1], Value(512)), pB, pA))";

std::unique_ptr<TLuaParticleSystem> MakeSystem(const char* stream)
{
    auto system = std::make_unique<TLuaParticleSystem>();
    RegisterGameParticleFunctions(*system);
    system->GetRandom().Seed(7);
    system->Load(TString(kPrelude) + stream);
    system->CreateParticles(kParticles);
    return system;
}

void RunStream(benchmark::State& state, const char* stream)
{
    const std::unique_ptr<TLuaParticleSystem> system = MakeSystem(stream);
    if (system->GetParticleCount() != kParticles) {
        state.SkipWithError("the spec did not make its particles");
        return;
    }
    for (auto _ : state) {
        system->GetRunner().RunAnimStream(12);
    }
    state.counters["per_particle"] = benchmark::Counter(static_cast<double>(state.iterations()) * kParticles,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_GameFunctionStream(benchmark::State& state)
{
    RunStream(state, kGameStream);
}
BENCHMARK(BM_GameFunctionStream)->Unit(benchmark::kMicrosecond);

void BM_BuiltinFunctionStream(benchmark::State& state)
{
    RunStream(state, kBuiltinStream);
}
BENCHMARK(BM_BuiltinFunctionStream)->Unit(benchmark::kMicrosecond);

} // namespace
