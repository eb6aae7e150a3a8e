// 10,000 live particles of one Lua-described system: position from speed, a spinning up
// vector, a colour fading out, expiry and rebirth to keep the count. Update (one Lua call, the
// births and the anim stream) and draw (quads into one indexed draw on the software device)
// are timed apart and together. Allocations are counted per frame in the steady state: the C++
// heap through operator new, the Lua heap through its byte count.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "bench/headlessrenderer.h"
#include "bench/processcpu.h"
#include "core/foundation/tassetmanager.h"
#include "core/foundation/tmtrandom.h"
#include "core/luaparticlesystem.h"
#include "core/render/tdx9view.h"
#include "core/render/tparticlerenderer.h"
#include "core/render/trenderer.h"
#include "core/render/ttexture.h"
#include "core/render/ttexturedata.h"
#include "core/script/tscript.h"
#include "platform/d3d9/d3d9_testhooks.h"

namespace {
std::atomic<long> gNews{0};
} // namespace

// Out of line, so that the compiler does not pair malloc and free with new and delete.
__attribute__((noinline)) void* operator new(std::size_t size)
{
    gNews.fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(size == 0 ? 1 : size))
        return block;
    throw std::bad_alloc();
}

__attribute__((noinline)) void operator delete(void* block) noexcept
{
    std::free(block);
}

__attribute__((noinline)) void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}

using namespace LF50;

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kParticles = 10000;
constexpr int kFrameMs = 16;

constexpr const char* kSpec = R"(
pSpeed = Allocate(2)
pAngle = Allocate(1)
SetNumParticles(10000)
pPosition:Init(fRange(Vec2(0, 0), Vec2(1024, 768)))
pSpeed:Init(fRange(Vec2(-40, -40), Vec2(40, 40)))
pAngle:Init(fRange(Value(0), Value(6.28)))
pColor:Init(fRange(Color(0.5, 0.5, 0.5, 0.5), Color(1, 1, 1, 1)))
pPosition:Anim(pPosition + fTimeScale(pSpeed))
pAngle:Anim(pAngle + fTimeScale(Value(2)))
pUp:Anim(f2dRotation(pAngle))
pColor:Anim(pColor - fTimeScale(Color(0, 0, 0, 0.4)))
Anim(fExpire(fLess(pColor[4], Value(0))))
function Update(seconds) CreateParticles(10000 - GetParticleCount()) end
)";

class TParticleScene {
public:
    TParticleScene()
    {
        WispBench::StartHeadlessRenderer(kWidth, kHeight);

        std::vector<uint32_t> pixels(8 * 8, 0xFFFFFFFFu);
        mDot = TTexture::CreateBlank(8, 8, true, TTexture::kBlankPlain);
        mDot->GetTextureData()->SetPixels(8, 8, pixels.data());
        mSystem = std::make_unique<TLuaParticleSystem>();
        mSystem->GetRandom().Seed(7);
        mSystem->Load(kSpec);
        mSystem->GetRenderer().SetTexture(mDot);
        // Into the steady state: the first generation has expired and been replaced.
        for (int i = 0; i < 200; ++i) {
            Update();
            Draw();
        }
    }
    ~TParticleScene()
    {
        mSystem.reset();
        mDot.reset();
        TRenderer::Destroy();
        TDx9View::Destroy();
    }

    void Update() { mSystem->Update(kFrameMs); }

    void Draw()
    {
        TRenderer* renderer = TRenderer::Existing();
        if (!renderer->BeginDraw())
            return;
        renderer->Begin2d();
        mSystem->Draw(TVec3());
        renderer->End2d();
        renderer->EndDraw();
    }

    // Gives the device `threads` draw threads (0: one per usable core).
    static void SetDrawThreads(int threads)
    {
        WispD3D9SetDeviceDrawThreads(TDx9View::CurrentDevice(), static_cast<unsigned>(threads));
    }

    uint32_t Count() const { return mSystem->GetParticleCount(); }
    int LuaBytes() const
    {
        lua_State* L = mSystem->GetScript().GetLuaState();
        return lua_gc(L, LUA_GCCOUNT, 0) * 1024 + lua_gc(L, LUA_GCCOUNTB, 0);
    }

private:
    TAssetManager mAssets;
    std::shared_ptr<TTexture> mDot;
    std::unique_ptr<TLuaParticleSystem> mSystem;
};

TParticleScene& Scene()
{
    static TParticleScene scene;
    return scene;
}

// Runs the frames and reports per frame and per particle, with the allocations of the run.
template <class F>
void RunFrames(benchmark::State& state, F frame)
{
    TParticleScene& scene = Scene();
    TParticleScene::SetDrawThreads(static_cast<int>(state.range(0)));
    const long newsBefore = gNews.load();
    const int luaBefore = scene.LuaBytes();
    int64_t frames = 0;
    const double cpuBefore = WispBench::ProcessCpuSeconds();
    for (auto _ : state) {
        frame(scene);
        ++frames;
    }
    const double cpuSeconds = WispBench::ProcessCpuSeconds() - cpuBefore;
    // Read before the counters, whose map allocates.
    const double news = static_cast<double>(gNews.load() - newsBefore);
    const int luaGrown = scene.LuaBytes() - luaBefore;
    state.counters["particles"] = scene.Count();
    state.counters["process_cpu_ms"] = cpuSeconds * 1000.0 / static_cast<double>(frames);
    state.counters["news_per_frame"] = news / static_cast<double>(frames);
    state.counters["lua_bytes_grown"] = luaGrown;
    // Wall time per particle (the benchmarks use real time); the CPU of every thread per particle.
    state.counters["per_particle"] = benchmark::Counter(static_cast<double>(frames) * kParticles,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["process_cpu_per_particle_ns"] = cpuSeconds * 1e9 / (static_cast<double>(frames) * kParticles);
}

// The draw on one thread and on eight, side by side.
void DrawThreads(benchmark::internal::Benchmark* b)
{
    b->ArgName("threads")->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
}

void BM_ParticleUpdate(benchmark::State& state)
{
    RunFrames(state, [](TParticleScene& scene) { scene.Update(); });
}
BENCHMARK(BM_ParticleUpdate)->Arg(1)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ParticleDraw(benchmark::State& state)
{
    RunFrames(state, [](TParticleScene& scene) { scene.Draw(); });
}
BENCHMARK(BM_ParticleDraw)->Apply(DrawThreads);

void BM_ParticleFrame(benchmark::State& state)
{
    RunFrames(state, [](TParticleScene& scene) {
        scene.Update();
        scene.Draw();
    });
}
BENCHMARK(BM_ParticleFrame)->Apply(DrawThreads);

} // namespace
