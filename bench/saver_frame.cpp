// The saver's frame: one tick of its game task with the full redraw of the night square that the
// tick asks for, beside the same frame drawn alone. The saver starts headless on assets/ as its
// walkthrough starts it ("/s", 1024 x 768, the saver's flavour, hooks and settings, the engine's
// time moved by hand) and runs until the square's opening has settled. A "tick" iteration moves
// both clocks by 20 ms and runs the application's frame: the game task's step (every action,
// Common_GameProcess, the volume fade, the redraw request), then the draw. A "draw" iteration
// first ticks unmeasured, then measures the same application frame with the clocks standing:
// nothing is due, so only the draw of the frame the tick has just made is left. The time column is the CPU of every thread of the process per frame
// (the draw workers' share counts too); the two sides run interleaved in one program.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include <lua.hpp>

#include "ScreenSaver/saverdisplay.h"
#include "ScreenSaver/saverstartup.h"
#include "ScreenSaver/screensavermode.h"
#include "bench/processcpu.h"
#include "core/app/tgamehooks.h"
#include "core/app/tshellpolicy.h"
#include "core/foundation/tconfigfile.h"
#include "core/foundation/telapsedtime.h"
#include "core/gui/tscreen.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowscript.h"
#include "core/script/tscript.h"
#include "game/base/gamecontext.h"
#include "game/base/tgametimer.h"
#include "tests/support/appsupport.h"
#include "tests/support/clocksupport.h"
#include "tests/support/filesupport.h"
#include "tests/support/flavoursupport.h"

using namespace LF50;

namespace {

constexpr int32_t kFrameMs = 20;
constexpr int kFramesPerRun = 300;
// The square's opening (its fade-in and first lines) is over well within these frames.
constexpr int kSettleFrames = 250;

// The saver's show on the hand-moved clock, as its walkthrough runs it.
class TSaverRun : public WispTest::TApplicationTest {
public:
    TSaverRun() { SetUp(); }
    ~TSaverRun() override
    {
        Stop();
        mClock.reset();
        gGameClock.reset();
        gGameActive = true;
        TearDown();
        SetDisplayPolicy(nullptr);
        SetShellPolicy(nullptr);
        Saver::GetScreenSaverState() = Saver::TScreenSaverState();
    }
    void TestBody() override { }

    // The saver's own start-up steps, then the show until the square has settled.
    bool ToTheSquare()
    {
        Saver::GetScreenSaverState() = Saver::TScreenSaverState();
        Saver::InstallSaverPolicies();
        SetGameHooks(Saver::SaverHooks());
        SetScreen(1024, 768, 1024, 728);
        if (!ApplyConfigFile("::assets/settings.xml"))
            return false;
        Saver::SetGameIdentitySettings();
        if (!Start(WispTest::TGameScript(), "/s"))
            return false;
        mClock = std::make_unique<WispTest::TManualClock>(GetElapsedTime());
        Send(WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0));
        for (int i = 0; i < 500 && Find("moth") == nullptr; ++i) {
            if (!Tick())
                return false;
        }
        if (Find("moth") == nullptr || Find("GameField") == nullptr)
            return false;
        for (int i = 0; i < kSettleFrames; ++i) {
            if (!Tick())
                return false;
        }
        return true;
    }

    // 20 ms of the show: the game task steps and the square is redrawn. False once ended.
    bool Tick()
    {
        Advance(kFrameMs);
        mClock->Advance(kFrameMs);
        return Redraw();
    }
    // The application's frame with both clocks standing: no task is due, the square is drawn.
    bool Redraw()
    {
        if (Pump())
            return false;
        mApp->Tick();
        return true;
    }

    // How many times the scripts' Common_GameProcess runs during step(): the check that the
    // ticking side ticks and the drawing side does not. The hook is put back before returning.
    int GameProcessCalls(const std::function<bool()>& step, int frames)
    {
        lua_State* L = TWindowManager::Instance()->GetScript()->GetOwnLuaState();
        const char* wrap = "BenchSaverFrameCalls = 0\n"
                           "BenchSaverFrameHook = Common_GameProcess\n"
                           "Common_GameProcess = function(...)\n"
                           "  BenchSaverFrameCalls = BenchSaverFrameCalls + 1\n"
                           "  return BenchSaverFrameHook(...)\n"
                           "end";
        if (!RunLua(L, wrap))
            return -1;
        bool stepped = true;
        for (int i = 0; i < frames && stepped; ++i)
            stepped = step();
        lua_getglobal(L, "BenchSaverFrameCalls");
        const int calls = static_cast<int>(lua_tointeger(L, -1));
        lua_pop(L, 1);
        const bool restored =
            RunLua(L, "Common_GameProcess = BenchSaverFrameHook BenchSaverFrameHook = nil BenchSaverFrameCalls = nil");
        return stepped && restored ? calls : -1;
    }

private:
    static bool RunLua(lua_State* L, const char* chunk)
    {
        const int top = lua_gettop(L);
        const bool ran = luaL_loadstring(L, chunk) == 0 && lua_pcall(L, 0, 0, 0) == 0;
        lua_settop(L, top);
        return ran;
    }
    static TWindow* Find(const char* name)
    {
        TWindowManager* manager = TWindowManager::Instance();
        return manager != nullptr && manager->GetScreen() != nullptr ? manager->GetScreen()->FindByName(name) : nullptr;
    }

    WispTest::TCurrentFolder mHere{WISP_SOURCE_DIR};
    WispTest::TFlavourScope mFlavour{&TFlavour::ScreenSaver()};
    std::unique_ptr<WispTest::TManualClock> mClock;
};

double Smallest(const std::vector<double>& values)
{
    return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
}

enum class TSide { kTickAndRedraw, kDrawAlone };

void BM_SaverFrame(benchmark::State& state, TSide side)
{
    TSaverRun run;
    if (!run.ToTheSquare()) {
        state.SkipWithError("the saver's square was not reached");
        return;
    }
    const auto step = side == TSide::kTickAndRedraw ? std::function<bool()>([&] { return run.Tick(); })
                                                    : std::function<bool()>([&] { return run.Redraw(); });
    // Each side does what it claims: a tick a frame on one side, none on the other.
    const int checkFrames = 5;
    const int calls = run.GameProcessCalls(step, checkFrames);
    if (calls != (side == TSide::kTickAndRedraw ? checkFrames : 0)) {
        state.SkipWithError(side == TSide::kTickAndRedraw ? "the game task did not step once a frame"
                                                          : "the game task stepped with the clocks standing");
        return;
    }
    std::vector<double> frames;
    frames.reserve(kFramesPerRun);
    for (auto _ : state) {
        // The frame to draw alone is the one a tick has just made, so that both sides draw the
        // same moving square, not one frame frozen at the start.
        if (side == TSide::kDrawAlone && !run.Tick()) {
            state.SkipWithError("the saver ended");
            return;
        }
        const double before = WispBench::ProcessCpuSeconds();
        const bool running = step();
        const double seconds = WispBench::ProcessCpuSeconds() - before;
        if (!running) {
            state.SkipWithError("the saver ended");
            return;
        }
        state.SetIterationTime(seconds);
        frames.push_back(seconds);
    }
    // The median frame of the run, in milliseconds: a frame that a neighbour's burst slowed does
    // not move it.
    std::nth_element(frames.begin(), frames.begin() + frames.size() / 2, frames.end());
    state.counters["frame_median_ms"] = frames.empty() ? 0.0 : frames[frames.size() / 2] * 1000.0;
}

void Configure(benchmark::internal::Benchmark* benchmark)
{
    benchmark->UseManualTime()
        ->Iterations(kFramesPerRun)
        ->Unit(benchmark::kMillisecond)
        ->ComputeStatistics("min", Smallest);
}

BENCHMARK_CAPTURE(BM_SaverFrame, tick_and_redraw, TSide::kTickAndRedraw)->Apply(Configure);
BENCHMARK_CAPTURE(BM_SaverFrame, draw_alone, TSide::kDrawAlone)->Apply(Configure);

} // namespace
