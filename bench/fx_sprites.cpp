// Effect sprites and the effect scripts' particle functions.
// - One run of the effect task over 100 running effect sprites, each taking one 12 ms step,
//   against calling Update(12) on the same 100 particle systems directly: the task's own work
//   (the weak links, the step checks, the time) should stay within a tenth of the updates.
// - One anim stream over 5,000 particles that picks between two members by one axis of the
//   position, written with fVec2XLess and fConditionVal, and the same choice written with the
//   built-in fLess and fSelect. Only the anim stream is timed (no Lua call, no births); the two
//   should cost about the same.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/foundation/telapsedtime.h"
#include "core/foundation/tmtrandom.h"
#include "core/luaparticlesystem.h"
#include "game/scene/gameparticlefunctions.h"
#include "game/scene/tfxsprite.h"

using namespace LF50;

namespace {

constexpr int kParticles = 5000;
constexpr int kSprites = 100;

// A running effect: sparks born at 30 a second, drifting up and expiring after 2 s (about 60
// live particles each once warmed up).
constexpr const char* kSpriteSpec = R"(
pSpeed = Allocate(2)
pAge = Allocate(1)
SetNumParticles(64)
pPosition:Init(dLocus + f2dRadius(10))
pSpeed:Init(fRange(Vec2(-12, -60), Vec2(12, -30)))
pAge:Init(0)
pAge:Anim(pAge + fTimeScale(Value(1)))
pPosition:Anim(pPosition + fTimeScale(pSpeed))
Anim(fExpire(fLess(Value(2), pAge)))
local perSecond = NewParticleGenerator()
function Update(seconds) CreateParticles(perSecond(30, seconds * 1000)) end
)";

// 100 drawn sprites on their own task, run on a time that moves 20 ms a run: one step each.
struct TSpriteSet {
    TSpriteSet()
    {
        SetElapsedTimeSource([this] { return now; });
        for (int i = 0; i < kSprites; ++i) {
            sprites.push_back(TFxSprite::Create(0, kSpriteSpec, &task));
            sprites.back()->Draw(TWindowTransform(TVec2(static_cast<float>(i * 8), 300.0f)));
        }
        // Warm up: the first run only starts the timer; 200 steps fill the pools.
        for (int i = 0; i < 201; ++i)
            Run();
    }
    ~TSpriteSet() { SetElapsedTimeSource({}); }
    void Run()
    {
        now += 20;
        task.Animate();
    }

    int32_t now = 0;
    TFxSpriteAnimTask task;
    std::vector<std::shared_ptr<TFxSprite>> sprites;
};

void BM_FxSpriteTaskRun(benchmark::State& state)
{
    TSpriteSet set;
    for (auto _ : state) {
        set.Run();
    }
    state.counters["particles"] = static_cast<double>(set.sprites.front()->GetParticleSystem().GetParticleCount());
}
BENCHMARK(BM_FxSpriteTaskRun)->Unit(benchmark::kMicrosecond);

void BM_FxSpriteDirectUpdates(benchmark::State& state)
{
    TSpriteSet set;
    for (auto _ : state) {
        for (const std::shared_ptr<TFxSprite>& sprite : set.sprites)
            sprite->GetParticleSystem().Update(TFxSprite::kStepMs);
    }
    state.counters["particles"] = static_cast<double>(set.sprites.front()->GetParticleSystem().GetParticleCount());
}
BENCHMARK(BM_FxSpriteDirectUpdates)->Unit(benchmark::kMicrosecond);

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
