// A frame of each of the chapter's scenes in steady play, beside the floor under them. The real
// program starts headless on assets/ (as the walkthrough starts it, on the hand-moved clock) and
// is taken to the scene by its own Lua functions; then each iteration is one frame of 20 ms: the
// messages, the update, the draw and the presentation, once the loader's background work of the
// first start is over. The time column is the CPU of every thread of the process per frame;
// "allocs" counts the heap allocations of every thread per frame.
// The floor is the device presenting an empty 1024 x 768 frame. The crowded cellar has 693 more
// items in the square under it: a covered square must not cost the cellar anything. The switch
// from the menu to the square is timed frame by frame from the click on "new game" until the
// square has settled: its time is the longest frame's wall time, since a player sees the hitch
// whoever's thread does the work.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <lua.hpp>

#include "bench/processcpu.h"
#include "core/app/tgamehooks.h"
#include "core/foundation/telapsedtime.h"
#include "core/foundation/tloader.h"
#include "core/foundation/tsettings.h"
#include "core/gui/tscreen.h"
#include "core/gui/twindowcover.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowscript.h"
#include "core/render/tdx9view.h"
#include "game/app/gamemain.h"
#include "game/core/tgame.h"
#include "game/base/tgametimer.h"
#include "game/base/twindowrgba.h"
#include "platform/d3d9/d3d9.h"
#include "tests/support/appsupport.h"
#include "tests/support/clocksupport.h"
#include "tests/support/filesupport.h"

// Every heap allocation of the process, whatever thread or library makes it: operator new comes
// here through malloc, Lua through realloc.
namespace {
std::atomic<uint64_t> gAllocations{0};
// While set, every allocation passes WispBenchAllocationSeen, where a debugger can stop.
std::atomic<bool> gWatching{false};
} // namespace

extern "C" {
// Set WISP_BENCH_WATCH=n and break here (gdb: break WispBenchAllocationSeen) to see what allocates
// in n frames (at least two) of the scene before its measured ones.
[[gnu::noinline]] void WispBenchAllocationSeen()
{
    asm volatile("");
}

void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);

void* malloc(size_t size)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (gWatching.load(std::memory_order_relaxed))
        WispBenchAllocationSeen();
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (gWatching.load(std::memory_order_relaxed))
        WispBenchAllocationSeen();
    return __libc_calloc(count, size);
}

void* realloc(void* pointer, size_t size)
{
    if (size != 0) {
        gAllocations.fetch_add(1, std::memory_order_relaxed);
        if (gWatching.load(std::memory_order_relaxed))
            WispBenchAllocationSeen();
    }
    return __libc_realloc(pointer, size);
}
}

using namespace LF50;

namespace {

constexpr int32_t kFrameMs = 20;
constexpr int kFramesPerRun = 300;
// The square's extra items of the crowded cellar.
constexpr int kExtraItems = 693;
// A frame over this many seconds is a visible hitch.
constexpr double kSwitchFrameLimit = 0.033;

// The calling thread's CPU: the main thread's share of a frame, apart from the loader's.
double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

enum class TScene { kMenu, kSquare, kWell, kCellar, kChest, kCellarCrowded };

// The program on the hand-moved clock, as the walkthrough runs it.
class TChapterRun : public WispTest::TApplicationTest {
public:
    // Its frames are timed as a player sees them, held ones too.
    TChapterRun()
    {
        SetUp();
        mWaitOutHolds = false;
    }
    ~TChapterRun() override
    {
        Stop();
        mClock.reset();
        gGameClock.reset();
        gGameActive = true;
        TearDown();
    }
    void TestBody() override { }

    // Started, on the hand-moved clock, up to the first menu (a first start makes the player Ada).
    bool ToTheMenu()
    {
        SetGameHooks(TGameHooks{GameMain, OnSystemEvent, ShutdownGameSingletons, StartDisplay});
        SetScreen(1024, 768, 1024, 768);
        SetConfigValue(SettingKeys::kEncryptionKey, "lanternsWISP");
        if (!Start(WispTest::TGameScript()))
            return false;
        mClock = std::make_unique<WispTest::TManualClock>(GetElapsedTime());
        Send(WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0));
        if (!FramesUntil([&] { return Find("menu_new_game") != nullptr || Find("newname") != nullptr; }))
            return false;
        if (Find("newname") != nullptr) {
            Click(Find("newname"));
            for (const char* c = "Ada"; *c != '\0'; ++c) {
                Send(WM_CHAR, static_cast<WPARAM>(*c));
                Frame();
            }
            Click(Find("newplayer_ok"));
        }
        // A switch holds the frame on screen while its pictures load, and input waits until the
        // frame that shows the menu is drawn: a player's click lands only then.
        return FramesUntil(
            [&] { return Find("menu_new_game") != nullptr && !TWindowManager::Instance()->IsHoldingInput(); });
    }

    // The scene reached and settled: its fades and sound morphs are over.
    bool ToTheScene(TScene scene)
    {
        if (!ToTheMenu())
            return false;
        if (scene == TScene::kMenu)
            return Frames(100);
        // The opening's title card and welcome line are over after 4 s.
        if (!ToTheSquareFromTheMenu())
            return false;
        if (scene == TScene::kCellarCrowded) {
            if (!AddSquareItems())
                return false;
            Frames(10);
        }
        if (scene == TScene::kSquare)
            return true;
        if (scene == TScene::kChest)
            return OnTo(TScene::kCellar) && OnTo(TScene::kChest);
        return OnTo(scene);
    }

    // From the square (the cellar for the chest) on to the scene, until it has faded in and settled.
    bool OnTo(TScene scene)
    {
        switch (scene) {
        case TScene::kWell:
            return RunLua("Show_Enlarge('wellcloseup')") && FadedIn("wellcloseup") && Frames(50);
        case TScene::kCellar:
        case TScene::kCellarCrowded:
            return RunLua("OpenCellar()") && FadedIn("Cellar") && Frames(100);
        case TScene::kChest:
            return RunLua("OpenChest()") && FadedIn("ChestLock") && Frames(50);
        default:
            return false;
        }
    }

    // The loader's background work over: a first start packs the menu's pictures into the start
    // screen's atlas, and the loader takes them one every few milliseconds of wall time. A
    // player's first seconds in the menu and the opening see it through; frames run back to
    // back here would measure it in the scene. Frames go on at a player's pace meanwhile.
    bool LoaderIdle()
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (TLoader::Instance() != nullptr && TLoader::Instance()->HasWork()) {
            if (std::chrono::steady_clock::now() > limit)
                return false;
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(kFrameMs));
        }
        return Frames(20);
    }

    void Frame()
    {
        const auto wallBefore = std::chrono::steady_clock::now();
        const double cpuBefore = WispBench::ProcessCpuSeconds();
        const double mainBefore = ThreadCpuSeconds();
        // Whether the frame shows the old one again (a switch's hold): asked only when printed,
        // since the look may end a hold.
        const bool printSlow = std::getenv("WISP_BENCH_SLOW_FRAMES") != nullptr;
        const bool held =
            printSlow && TWindowManager::Instance() != nullptr && TWindowManager::Instance()->IsHoldingFrame();
        Advance(kFrameMs);
        mClock->Advance(kFrameMs);
        Pump();
        mApp->Tick();
        const auto wallAfter = std::chrono::steady_clock::now();
        const std::chrono::duration<double> wall = wallAfter - wallBefore;
        mWorstWall = std::max(mWorstWall, wall.count());
        // For a profiler's time filter (perf record -k CLOCK_MONOTONIC, perf report --time):
        // the monotonic clock's span of each frame over the switch's limit.
        if (wall.count() > kSwitchFrameLimit && printSlow) {
            const std::chrono::duration<double> from = wallBefore.time_since_epoch();
            const std::chrono::duration<double> to = wallAfter.time_since_epoch();
            std::fprintf(stderr, "slow frame %.6f,%.6f (%.1f ms; main thread %.1f ms, process %.1f ms%s)\n",
                         from.count(), to.count(), wall.count() * 1000.0, (ThreadCpuSeconds() - mainBefore) * 1000.0,
                         (WispBench::ProcessCpuSeconds() - cpuBefore) * 1000.0, held ? "; held" : "");
        }
        mWorstCpu = std::max(mWorstCpu, WispBench::ProcessCpuSeconds() - cpuBefore);
    }

    // From the menu, the click on "new game" until the square has settled (its opening over).
    bool ToTheSquareFromTheMenu()
    {
        Click(Find("menu_new_game"));
        return FramesUntil([] { return GetGame() != nullptr && !gScreenMouseCaptured; }) && Frames(250);
    }
    // The longest frame since the last call, in wall and in process CPU seconds.
    std::pair<double, double> TakeWorstFrame()
    {
        return {std::exchange(mWorstWall, 0.0), std::exchange(mWorstCpu, 0.0)};
    }

private:
    bool Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            Frame();
        return true;
    }
    bool FramesUntil(const std::function<bool()>& done, int limit = 500)
    {
        for (int i = 0; i < limit; ++i) {
            if (done())
                return true;
            Frame();
        }
        return done();
    }
    bool FadedIn(const char* name)
    {
        return FramesUntil([&] {
            const TWindowRGBA* window = AsWindowRGBA(Find(name));
            return window != nullptr && window->HasFlags(TWindow::kFlagVisible) && window->GetAlpha() >= 1.0f;
        });
    }
    static TWindow* Find(const char* name)
    {
        TWindowManager* manager = TWindowManager::Instance();
        return manager != nullptr && manager->GetScreen() != nullptr ? manager->GetScreen()->FindByName(name) : nullptr;
    }
    void Click(TWindow* window)
    {
        if (window == nullptr)
            return;
        const TRect rect = window->GetGlobalRect();
        const int x = (rect.left + rect.right) / 2;
        const int y = (rect.top + rect.bottom) / 2;
        PushButton(SDL_BUTTON_LEFT, true, x, y);
        Frame();
        PushButton(SDL_BUTTON_LEFT, false, x, y);
        Frame();
    }
    static bool RunLua(const char* chunk)
    {
        lua_State* L = TWindowManager::Instance()->GetScript()->GetOwnLuaState();
        const int top = lua_gettop(L);
        const bool ran = luaL_loadstring(L, chunk) == 0 && lua_pcall(L, 0, 0, 0) == 0;
        lua_settop(L, top);
        return ran;
    }
    // The square's pictures again and again over the whole square, under everything it had.
    static bool AddSquareItems()
    {
        TWindow* village = Find("village");
        if (village == nullptr)
            return false;
        const char* const pictures[] = {"oilcan", "lantern", "cobweb", "innsign", "cellardoor", "bucket"};
        std::string text = "MakeDialog {\n";
        for (int i = 0; i < kExtraItems; ++i) {
            text += "GameItem { name = \"extra" + std::to_string(i) + "\"; x = " + std::to_string((i * 37) % 960) +
                "; y = " + std::to_string((i * 53) % 700) + "; w = 64; h = 64; image = \"images/chapter/items/" +
                pictures[i % 6] + "\"; state = 1 },\n";
        }
        text += "}";
        TWindowManager::Instance()->RunScriptWithParent(village, TString(text.c_str()));
        return Find("extra692") != nullptr;
    }

    WispTest::TCurrentFolder mHere{WISP_SOURCE_DIR};
    std::unique_ptr<WispTest::TManualClock> mClock;
    double mWorstWall = 0.0;
    double mWorstCpu = 0.0;
};

double Smallest(const std::vector<double>& values)
{
    return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
}

// Frames of the scene; the iteration time is the CPU of every thread of the process.
template <typename Step>
void RunFrames(benchmark::State& state, Step step)
{
    uint64_t allocations = 0;
    std::vector<double> frames;
    frames.reserve(kFramesPerRun);
    const auto runStart = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const double before = WispBench::ProcessCpuSeconds();
        const uint64_t allocated = gAllocations.load(std::memory_order_relaxed);
        step();
        allocations += gAllocations.load(std::memory_order_relaxed) - allocated;
        const double seconds = WispBench::ProcessCpuSeconds() - before;
        state.SetIterationTime(seconds);
        frames.push_back(seconds);
    }
    // For a profiler's time filter (perf record -k CLOCK_MONOTONIC, perf report --time): the
    // monotonic clock's span of the measured frames, without the start-up that led to them.
    if (std::getenv("WISP_BENCH_SPANS") != nullptr) {
        const std::chrono::duration<double> from = runStart.time_since_epoch();
        const std::chrono::duration<double> to = std::chrono::steady_clock::now().time_since_epoch();
        std::fprintf(stderr, "measured span %.6f,%.6f\n", from.count(), to.count());
    }
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    // The median frame of the run, in milliseconds: a frame that a neighbour's burst slowed
    // does not move it.
    std::nth_element(frames.begin(), frames.begin() + frames.size() / 2, frames.end());
    state.counters["frame_median_ms"] = frames.empty() ? 0.0 : frames[frames.size() / 2] * 1000.0;
}

void BM_Scene(benchmark::State& state, TScene scene)
{
    TChapterRun run;
    if (!run.ToTheScene(scene) || !run.LoaderIdle()) {
        state.SkipWithError("the scene was not reached");
        return;
    }
    if (const char* watch = std::getenv("WISP_BENCH_WATCH")) {
        gWatching = true;
        for (int i = std::max(2, std::atoi(watch)); i > 0; --i)
            run.Frame();
        gWatching = false;
    }
    RunFrames(state, [&] { run.Frame(); });
}

// The crowded cellar with every window drawn, the square under it too: what leaving covered
// windows out saves.
void BM_CellarEveryWindowDrawn(benchmark::State& state)
{
    TChapterRun run;
    if (!run.ToTheScene(TScene::kCellarCrowded) || !run.LoaderIdle()) {
        state.SkipWithError("the scene was not reached");
        return;
    }
    SetCoveredWindowsSkipped(false);
    RunFrames(state, [&] { run.Frame(); });
    SetCoveredWindowsSkipped(true);
}

// The longest frame of each switch: the smallest and the median of the run, in milliseconds
// (the mean hides a switch that a neighbour's burst slowed as much as one that is quick).
void CountSwitchFrames(benchmark::State& state, std::vector<double> walls)
{
    if (walls.empty())
        return;
    std::sort(walls.begin(), walls.end());
    state.counters["switch_min_ms"] = walls.front() * 1000.0;
    state.counters["switch_median_ms"] = walls[walls.size() / 2] * 1000.0;
}

// Each iteration a program started to its menu and switched to the square: the iteration time
// is the switch's longest frame (wall time); its longest CPU frame is a counter.
void BM_MenuToSquareSwitch(benchmark::State& state)
{
    std::vector<double> cpu;
    std::vector<double> walls;
    for (auto _ : state) {
        auto run = std::make_unique<TChapterRun>();
        if (!run->ToTheMenu()) {
            state.SkipWithError("the program did not start");
            return;
        }
        run->TakeWorstFrame();
        if (!run->ToTheSquareFromTheMenu()) {
            state.SkipWithError("the square was not reached");
            return;
        }
        const auto [wall, worstCpu] = run->TakeWorstFrame();
        state.SetIterationTime(wall);
        walls.push_back(wall);
        cpu.push_back(worstCpu);
    }
    state.counters["worst_cpu_ms"] = cpu.empty() ? 0.0 : *std::max_element(cpu.begin(), cpu.end()) * 1000.0;
    CountSwitchFrames(state, walls);
}

// Each iteration a program taken to the square, then on to the scene: the iteration time is the
// longest frame (wall time) from the step that opens the scene until it has faded in and
// settled; its longest CPU frame is a counter.
void BM_SceneSwitch(benchmark::State& state, TScene scene)
{
    std::vector<double> cpu;
    std::vector<double> walls;
    for (auto _ : state) {
        auto run = std::make_unique<TChapterRun>();
        // The scene before it: the square for the well and the cellar, the cellar for the chest.
        const TScene before = scene == TScene::kChest ? TScene::kCellar : TScene::kSquare;
        if (!run->ToTheScene(before)) {
            state.SkipWithError("the scene before was not reached");
            return;
        }
        run->TakeWorstFrame();
        if (!run->OnTo(scene)) {
            state.SkipWithError("the scene was not reached");
            return;
        }
        const auto [wall, worstCpu] = run->TakeWorstFrame();
        state.SetIterationTime(wall);
        walls.push_back(wall);
        cpu.push_back(worstCpu);
    }
    state.counters["worst_cpu_ms"] = cpu.empty() ? 0.0 : *std::max_element(cpu.begin(), cpu.end()) * 1000.0;
    CountSwitchFrames(state, walls);
}

void BM_Floor(benchmark::State& state)
{
    TChapterRun run;
    if (!run.ToTheMenu() || !run.LoaderIdle()) {
        state.SkipWithError("the program did not start");
        return;
    }
    IDirect3DDevice9* device = TDx9View::Instance()->GetDevice();
    RunFrames(state, [&] {
        device->BeginScene();
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
    });
}

void Configure(benchmark::internal::Benchmark* benchmark)
{
    benchmark->UseManualTime()
        ->Iterations(kFramesPerRun)
        ->Unit(benchmark::kMillisecond)
        ->ComputeStatistics("min", Smallest);
}

BENCHMARK(BM_Floor)->Apply(Configure);
BENCHMARK_CAPTURE(BM_Scene, menu, TScene::kMenu)->Apply(Configure);
BENCHMARK_CAPTURE(BM_Scene, square, TScene::kSquare)->Apply(Configure);
BENCHMARK_CAPTURE(BM_Scene, well, TScene::kWell)->Apply(Configure);
BENCHMARK_CAPTURE(BM_Scene, cellar, TScene::kCellar)->Apply(Configure);
BENCHMARK_CAPTURE(BM_Scene, chest, TScene::kChest)->Apply(Configure);
BENCHMARK_CAPTURE(BM_Scene, cellar_crowded, TScene::kCellarCrowded)->Apply(Configure);
BENCHMARK(BM_CellarEveryWindowDrawn)->Apply(Configure);
BENCHMARK(BM_MenuToSquareSwitch)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", Smallest);
BENCHMARK_CAPTURE(BM_SceneSwitch, well, TScene::kWell)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", Smallest);
BENCHMARK_CAPTURE(BM_SceneSwitch, cellar, TScene::kCellar)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", Smallest);
BENCHMARK_CAPTURE(BM_SceneSwitch, chest, TScene::kChest)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", Smallest);

} // namespace
