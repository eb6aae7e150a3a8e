// A frame of each of the chapter's scenes in steady play, beside the floor under them, and the
// switches between scenes as a player sees them. The real program starts headless on assets/ (as
// the walkthrough starts it, on the hand-moved clock) and is taken to the scene by its own Lua
// functions; then each iteration is one frame of 20 ms: the messages, the update, the draw and the
// presentation, once the loader's background work of the first start is over. The time column is
// the CPU of every thread of the process per frame; "allocs" counts the heap allocations of every
// thread per frame; "peak_mib" is the process's resident peak from its start to the end of the
// scene's run. The floor is a bare copy of a 1024 x 768 picture into the window. The crowded
// cellar has 693 more items in the square under it: a covered square must not cost the cellar
// anything.
// A switch is played as a player plays it, by a click (or the walkthrough's drag and clicks), with
// the clocks following real time as the program's do, and is read from what the device presents:
// the time from the click until the picture shown changes, the longest the picture stays the same
// while the scene animates (a held frame is shown again unchanged), the longest time between two
// presents, and the most CPU of the presenting thread and of the process between two presents.
// The program is measured the same way by a counter on its presents (time, CPU and a hash of the
// picture); its time between presents alone hides a held frame, which it shows again. Sound plays
// when the machine has a device (CI's is OpenAL's null device): the frame that starts a scene's
// sounds then decodes their first buffers, which a program without one never does. On one
// processor the loader steps between frames; on more it runs beside them. The label says both:
// pinned to one processor without sound, the switches read as the program pinned the same way.
#include <benchmark/benchmark.h>
#include <sched.h>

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

#include "bench/benchlimit.h"
#include "bench/peakmemory.h"
#include "bench/processcpu.h"
#include "core/app/tapplication.h"
#include "core/app/tgamehooks.h"
#include "core/foundation/telapsedtime.h"
#include "core/foundation/tloader.h"
#include "core/foundation/tsettings.h"
#include "core/gui/tscreen.h"
#include "core/media/tsoundmanager.h"
#include "core/gui/twindowcover.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowscript.h"
#include "core/render/tdx9view.h"
#include "game/app/gamemain.h"
#include "game/core/tgame.h"
#include "game/base/tgametimer.h"
#include "game/base/twindowrgba.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3d9_testhooks.h"
#include "platform/win32/win32_present.h"
#include "tests/support/appsupport.h"
#include "tests/support/clocksupport.h"
#include "tests/support/filesupport.h"
#include "tests/support/walkthroughsupport.h"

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
// Frames of a scene's run, and switches of a switch's (fewer in CI's single run).
const int kFramesPerRun = WispBench::RunOnce() ? 60 : 300;
const int kSwitchesPerRun = WispBench::RunOnce() ? 1 : 5;
// The square's extra items of the crowded cellar.
constexpr int kExtraItems = 693;

// The calling thread's CPU.
double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// What a player sees: each present of the device (its time, the presenting thread's CPU, the
// process's and a hash of the picture shown) and each release of a mouse button (a click's or a
// drag's end, where its command runs), on one clock that leaves out the time the record itself
// takes (hashing a picture costs a fraction of a frame).
class TSeenPictures {
public:
    struct TPresent {
        double mTime;
        double mMainCpu;
        double mProcessCpu;
        uint64_t mHash;
    };
    // What a switch showed from a release on.
    struct TSeen {
        double mResponse = 0.0;   // until the picture changed
        double mUnchanged = 0.0;  // the longest the picture stayed the same
        double mGap = 0.0;        // the longest between two presents
        double mMainCpu = 0.0;    // the most CPU of the presenting thread between two presents
        double mProcessCpu = 0.0; // the same for the whole process
    };

    static TSeenPictures& Instance()
    {
        static TSeenPictures seen;
        return seen;
    }
    // Records from now on, the presents of the device and the releases pushed to SDL.
    void Watch(IDirect3DDevice9* device)
    {
        mPresents.clear();
        mReleases.clear();
        // The program presents thousands of frames a second; the pages are touched as they fill.
        mPresents.reserve(2000000);
        WispD3D9SetPresentWatch(device, &TSeenPictures::OnPresent, this);
        SDL_AddEventWatch(&TSeenPictures::OnEvent, this);
    }
    void Stop(IDirect3DDevice9* device)
    {
        WispD3D9SetPresentWatch(device, nullptr, nullptr);
        SDL_DelEventWatch(&TSeenPictures::OnEvent, this);
    }
    // Seconds of the record's clock.
    static double Now()
    {
        const std::chrono::duration<double> now = std::chrono::steady_clock::now().time_since_epoch();
        return now.count() - Instance().mRecording;
    }
    const std::vector<double>& Releases() const { return mReleases; }

    // What the presents from the release on showed.
    TSeen After(double release) const
    {
        TSeen seen;
        const auto first = std::find_if(mPresents.begin(), mPresents.end(), [&](const TPresent& p) { return p.mTime > release; });
        if (first == mPresents.begin() || first == mPresents.end())
            return seen;
        const TPresent& before = *(first - 1);
        const auto change = std::find_if(first, mPresents.end(), [&](const TPresent& p) { return p.mHash != before.mHash; });
        seen.mResponse = (change != mPresents.end() ? change->mTime : mPresents.back().mTime) - release;
        double runStart = before.mTime;
        uint64_t shown = before.mHash;
        for (auto p = first; p != mPresents.end(); ++p) {
            const TPresent& last = *(p - 1);
            seen.mGap = std::max(seen.mGap, p->mTime - last.mTime);
            seen.mMainCpu = std::max(seen.mMainCpu, p->mMainCpu - last.mMainCpu);
            seen.mProcessCpu = std::max(seen.mProcessCpu, p->mProcessCpu - last.mProcessCpu);
            if (p->mHash != shown) {
                seen.mUnchanged = std::max(seen.mUnchanged, p->mTime - runStart);
                runStart = p->mTime;
                shown = p->mHash;
            }
        }
        return seen;
    }

private:
    static void OnPresent(void* context, const uint32_t* pixels, int width, int height, int pitch, bool changed)
    {
        auto& seen = *static_cast<TSeenPictures*>(context);
        const double wall = Now();
        const double mainCpu = ThreadCpuSeconds() - seen.mRecording;
        const double processCpu = WispBench::ProcessCpuSeconds() - seen.mRecording;
        // A picture shown again keeps its hash: the program draws thousands of frames a second,
        // most of them unchanged, and hashing each would make the record's clock crawl.
        if (!changed && !seen.mPresents.empty()) {
            if (seen.mPresents.size() < seen.mPresents.capacity())
                seen.mPresents.push_back(TPresent{wall, mainCpu, processCpu, seen.mPresents.back().mHash});
            return;
        }
        const auto start = std::chrono::steady_clock::now();
        // Four lanes, so that the multiplications overlap.
        uint64_t lanes[4] = {1, 2, 3, 4};
        for (int y = 0; y < height; ++y) {
            const uint32_t* row = pixels + static_cast<size_t>(y) * pitch;
            int x = 0;
            for (; x + 4 <= width; x += 4) {
                for (int k = 0; k < 4; ++k)
                    lanes[k] = (lanes[k] ^ row[x + k]) * 0x100000001B3ull;
            }
            for (; x < width; ++x)
                lanes[0] = (lanes[0] ^ row[x]) * 0x100000001B3ull;
        }
        if (seen.mPresents.size() < seen.mPresents.capacity())
            seen.mPresents.push_back(
                TPresent{wall, mainCpu, processCpu, lanes[0] ^ lanes[1] * 3 ^ lanes[2] * 5 ^ lanes[3] * 7});
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
        seen.mRecording += spent.count();
    }
    static int OnEvent(void* context, SDL_Event* event)
    {
        auto& seen = *static_cast<TSeenPictures*>(context);
        if (event->type == SDL_MOUSEBUTTONUP)
            seen.mReleases.push_back(Now());
        return 1;
    }

    std::vector<TPresent> mPresents;
    std::vector<double> mReleases;
    // Seconds the record has taken, left out of its clock and of both CPU figures.
    double mRecording = 0.0;
};

enum class TScene { kMenu, kSquare, kWell, kCellar, kChest, kCellarCrowded };

// The program on the hand-moved clock, as the walkthrough runs it.
class TChapterRun : public WispTest::TWalkthroughTest {
public:
    TChapterRun() { SetUp(); }
    ~TChapterRun() override { TearDown(); }
    void TestBody() override { }

    // Started, on the hand-moved clock, up to the first menu (a first start makes the player Ada),
    // shown and open to clicks.
    bool ToTheMenu()
    {
        WispTest::TGameScript display;
        return StartToTheMenu(display) && ClicksLand();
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
            return Runs("Show_Enlarge('wellcloseup')") && FadedIn("wellcloseup") && Frames(50);
        case TScene::kCellar:
        case TScene::kCellarCrowded:
            return Runs("OpenCellar()") && FadedIn("Cellar") && Frames(100);
        case TScene::kChest:
            return Runs("OpenChest()") && FadedIn("ChestLock") && Frames(50);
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

    // From the menu, the click on "new game" until the square has settled (its opening over).
    bool ToTheSquareFromTheMenu()
    {
        Click(Find("menu_new_game"));
        return FramesUntil([] { return GetGame() != nullptr && !gScreenMouseCaptured; }) && Frames(250);
    }

    // A switch as a player plays it: from the scene before, settled and with the loader idle, the
    // step that opens the next scene is played with the clocks following real time and read from
    // what the device presents, from the step's last release until the next scene has settled.
    bool Seen(const std::function<bool()>& step, TSeenPictures::TSeen& seen)
    {
        if (!LoaderIdle() || !ClicksLand())
            return false;
        TSeenPictures& pictures = TSeenPictures::Instance();
        IDirect3DDevice9* device = TDx9View::Instance()->GetDevice();
        pictures.Watch(device);
        // Input during a held frame is dropped, as it is for a player; the step waits for no hold.
        mWaitOutHolds = false;
        mPaceClock = &TSeenPictures::Now;
        mPacedUntil = -1.0;
        Frame();
        const bool done = step();
        // Settled: half a second more.
        const double settled = TSeenPictures::Now() + 0.5;
        while (done && TSeenPictures::Now() < settled)
            Frame();
        mPaceClock = nullptr;
        mWaitOutHolds = true;
        pictures.Stop(device);
        if (!done || pictures.Releases().empty())
            return false;
        seen = pictures.After(pictures.Releases().back());
        return true;
    }

    // One frame at the program's own pace: the clocks move by the wall time since the last paced
    // frame, in whole milliseconds as the program's frame time moves; answers those milliseconds.
    int64_t PacedFrame()
    {
        if (mPaceClock == nullptr) {
            mPaceClock = &TSeenPictures::Now;
            mPacedUntil = -1.0;
        }
        const int64_t before = mFramedMs;
        Frame();
        return mFramedMs - before;
    }
    void StopPacing() { mPaceClock = nullptr; }

    // Frames until the frame on screen takes clicks (a switch holds input until it is drawn).
    bool ClicksLand()
    {
        return FramesUntil([] { return !TWindowManager::Instance()->IsHoldingInput(); });
    }
    bool Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            Frame();
        return true;
    }
    bool FadedIn(const char* name)
    {
        return FramesUntil([&] {
            const TWindowRGBA* window = AsWindowRGBA(Find(name));
            return window != nullptr && window->HasFlags(TWindow::kFlagVisible) && window->GetAlpha() >= 1.0f;
        });
    }
    // Made public for the benchmarks.
    using TWalkthroughTest::Click;
    using TWalkthroughTest::DownTheOpenedCellarDoor;
    using TWalkthroughTest::FindTheLastAndOpenTheChest;
    using TWalkthroughTest::Find;
    using TWalkthroughTest::Frame;
    using TWalkthroughTest::FramesUntil;
    using TWalkthroughTest::LightTheLantern;
    using TWalkthroughTest::NewGame;
    using TWalkthroughTest::SearchTheCellar;

private:
    bool Runs(const char* chunk) { return RunLua(chunk).rfind("error: ", 0) != 0; }
    // The square's pictures again and again over the whole square, under everything it had.
    bool AddSquareItems()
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

// The process's resident peak from the first start to the end of a scene's run: the program's
// own peak is held to this (the benchmark's program maps a little more code than the game's).
constexpr double kPeakMiBLimit = 90.0;

void BM_Scene(benchmark::State& state, TScene scene)
{
    WispBench::ResetPeakMemory();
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
    if (scene != TScene::kCellarCrowded)
        WispBench::CheckAtMost(state, "peak_mib", WispBench::PeakMemoryMiB(), kPeakMiBLimit);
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

// What each switch of the run showed: the smallest and the median of each figure, in
// milliseconds (the mean hides a switch that a neighbour's burst slowed as much as one that is
// quick).
void CountSeen(benchmark::State& state, const std::vector<TSeenPictures::TSeen>& switches, bool heard)
{
    if (switches.empty())
        return;
    const auto count = [&](const char* name, double TSeenPictures::TSeen::*figure) {
        std::vector<double> values;
        for (const TSeenPictures::TSeen& seen : switches)
            values.push_back(seen.*figure * 1000.0);
        std::sort(values.begin(), values.end());
        state.counters[std::string(name) + "_min_ms"] = values.front();
        state.counters[std::string(name) + "_median_ms"] = values[values.size() / 2];
    };
    count("change", &TSeenPictures::TSeen::mResponse);
    count("unchanged", &TSeenPictures::TSeen::mUnchanged);
    count("between_presents", &TSeenPictures::TSeen::mGap);
    count("main_cpu", &TSeenPictures::TSeen::mMainCpu);
    count("process_cpu", &TSeenPictures::TSeen::mProcessCpu);
    // What the time between presents alone hides, and what a program without a sound device
    // skips: with one, a switch decodes its scene's first sounds in the frame that starts them.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    const int processors = sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 0;
    state.SetLabel(std::string("change, unchanged: a held frame presented again counts as unchanged; ") +
                   (heard ? "sound plays: the frame that starts a scene's sounds decodes their first buffers"
                          : "no sound device: no sound is decoded") +
                   "; " + std::to_string(processors) +
                   (processors == 1 ? " processor: the loader steps between frames" : " processors: the loader runs beside the frames"));
}

enum class TSwitch { kMenuToSquare, kSquareToWell, kWellToSquare, kSquareToCellar, kCellarToChest };

// Each iteration a program started to its menu and played on to the scene before the switch,
// then the switch as a player plays it: the iteration time is the longest the picture stayed the
// same; the other figures are counters.
void BM_Switch(benchmark::State& state, TSwitch which)
{
    std::vector<TSeenPictures::TSeen> switches;
    bool heard = false;
    for (auto _ : state) {
        auto run = std::make_unique<TChapterRun>();
        if (!run->ToTheMenu()) {
            state.SkipWithError("the program did not start");
            return;
        }
        TChapterRun& r = *run;
        bool before = true;
        TGameItem* last = nullptr;
        std::function<bool()> step;
        switch (which) {
        case TSwitch::kMenuToSquare:
            step = [&] { return r.NewGame() && r.ClicksLand(); };
            break;
        case TSwitch::kSquareToWell:
            before = r.ToTheSquareFromTheMenu();
            step = [&] {
                r.Click(r.Find("it_well"));
                return r.FadedIn("wellcloseup");
            };
            break;
        case TSwitch::kWellToSquare:
            before = r.ToTheSquareFromTheMenu() && r.OnTo(TScene::kWell);
            step = [&] {
                r.Click(r.Find("wellcloseup_back"));
                return r.FramesUntil([&] {
                    TWindow* well = r.Find("wellcloseup");
                    return well != nullptr && !well->HasFlags(TWindow::kFlagVisible);
                });
            };
            break;
        case TSwitch::kSquareToCellar:
            before = r.ToTheSquareFromTheMenu() && r.LightTheLantern();
            step = [&] { return static_cast<bool>(r.DownTheOpenedCellarDoor()) && r.FadedIn("Cellar"); };
            break;
        case TSwitch::kCellarToChest:
            // The search played up to its last item; the switch is that item's click.
            before = r.ToTheSquareFromTheMenu() && r.LightTheLantern() && r.DownTheOpenedCellarDoor() &&
                r.FadedIn("Cellar") && r.SearchTheCellar(&last);
            step = [&] { return static_cast<bool>(r.FindTheLastAndOpenTheChest(last)); };
            break;
        }
        TSeenPictures::TSeen seen;
        if (!before || !r.Seen(step, seen)) {
            state.SkipWithError("the switch was not played");
            return;
        }
        state.SetIterationTime(seen.mUnchanged);
        switches.push_back(seen);
        heard = TSoundManager::Instance() != nullptr && TSoundManager::Instance()->IsDeviceAvailable();
    }
    CountSeen(state, switches, heard);
}

// The floor: a bare copy of a 1024 x 768 picture into the game's window, as the window layer hands
// a whole frame over, with no drawing at all. The picture alternates between two, so that nothing
// can tell the copy is the same as the last.
class TFloor {
public:
    explicit TFloor(HWND window) : mWindow(window)
    {
        for (int p = 0; p < 2; ++p) {
            mPictures[p].resize(static_cast<size_t>(kWidth) * kHeight);
            for (size_t i = 0; i < mPictures[p].size(); ++i)
                mPictures[p][i] = static_cast<uint32_t>(i * 2654435761u + p) | 0xFF000000u;
        }
    }
    bool Copy()
    {
        mNext ^= 1;
        return PresentPixelsToWindow(mWindow, mPictures[mNext].data(), kWidth, kHeight, kWidth * 4) != FALSE;
    }

private:
    static constexpr int kWidth = 1024, kHeight = 768;
    HWND mWindow;
    std::vector<uint32_t> mPictures[2];
    int mNext = 0;
};

void BM_Floor(benchmark::State& state)
{
    TChapterRun run;
    if (!run.ToTheMenu() || !run.LoaderIdle()) {
        state.SkipWithError("the program did not start");
        return;
    }
    TFloor floor(TApplication::Instance()->GetWindow());
    if (!floor.Copy()) {
        state.SkipWithError("the window took no picture");
        return;
    }
    RunFrames(state, [&] { floor.Copy(); });
}

// The square at the program's pace is held to this many floors, each measured beside it in the
// same loop. Its frames follow each other as fast as they are drawn, and each moves the clocks by
// the wall time it took: a frame whose clocks moved changes some of the picture, one whose clocks
// stood still (under a millisecond) changes nothing. The limit holds the median of the frames whose
// clocks moved, the dearer kind.
constexpr double kSquareOverFloorLimit = 5.0;

// The square's frames and the floor's in one loop, frame by frame, every thread's CPU counted: the
// iteration time is the square's frame; the limit holds the medians' ratio, which a burst of the
// machine's load moves far less than either. The floor never touches the device: the square's
// frames follow each other there as in play, each handing the window only its changed rows.
void BM_SquareOverFloor(benchmark::State& state)
{
    TChapterRun run;
    if (!run.ToTheScene(TScene::kSquare) || !run.LoaderIdle()) {
        state.SkipWithError("the square was not reached");
        return;
    }
    TFloor floorCopy(TApplication::Instance()->GetWindow());
    std::vector<double> square;
    std::vector<double> moved;
    std::vector<double> floor;
    square.reserve(kFramesPerRun);
    moved.reserve(kFramesPerRun);
    floor.reserve(kFramesPerRun);
    for (auto _ : state) {
        const double start = WispBench::ProcessCpuSeconds();
        const bool clocksMoved = run.PacedFrame() > 0;
        const double middle = WispBench::ProcessCpuSeconds();
        floorCopy.Copy();
        floor.push_back(WispBench::ProcessCpuSeconds() - middle);
        square.push_back(middle - start);
        if (clocksMoved)
            moved.push_back(middle - start);
        state.SetIterationTime(middle - start);
    }
    run.StopPacing();
    const auto median = [](std::vector<double> values) {
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        return values.empty() ? 0.0 : values[values.size() / 2];
    };
    const double movedMedian = median(moved);
    const double floorMedian = median(floor);
    state.counters["square_median_ms"] = median(square) * 1000.0;
    state.counters["moved_median_ms"] = movedMedian * 1000.0;
    state.counters["moved_frames"] = static_cast<double>(moved.size());
    state.counters["floor_median_ms"] = floorMedian * 1000.0;
    if (moved.empty()) {
        state.SkipWithError("no frame moved the clocks");
        return;
    }
    WispBench::CheckAtMost(state, "square_over_floor", floorMedian > 0.0 ? movedMedian / floorMedian : 0.0,
                           kSquareOverFloorLimit);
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
BENCHMARK(BM_SquareOverFloor)->Apply(Configure);
void ConfigureSwitch(benchmark::internal::Benchmark* benchmark)
{
    benchmark->UseManualTime()->Iterations(kSwitchesPerRun)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Smallest);
}

BENCHMARK_CAPTURE(BM_Switch, menu_to_square, TSwitch::kMenuToSquare)->Apply(ConfigureSwitch);
BENCHMARK_CAPTURE(BM_Switch, square_to_well, TSwitch::kSquareToWell)->Apply(ConfigureSwitch);
BENCHMARK_CAPTURE(BM_Switch, well_to_square, TSwitch::kWellToSquare)->Apply(ConfigureSwitch);
BENCHMARK_CAPTURE(BM_Switch, square_to_cellar, TSwitch::kSquareToCellar)->Apply(ConfigureSwitch);
BENCHMARK_CAPTURE(BM_Switch, cellar_to_chest, TSwitch::kCellarToChest)->Apply(ConfigureSwitch);

} // namespace
