// A frame of each of the chapter's scenes in steady play, beside the floor under them, and the
// switches between scenes as a player sees them. The real program starts headless on assets/ (as
// the walkthrough starts it, on the hand-moved clock) and is taken to the scene by its own Lua
// functions; then each iteration is one frame of 20 ms: the messages, the update, the draw and the
// presentation, once the loader's background work of the first start is over. The time column is
// the CPU of every thread of the process per frame; "allocs" counts the heap allocations of every
// thread per frame; "peak_mib" is the process's resident peak from its start to the end of the
// scene's run. The frames that change the picture (found by comparing each picture presented with
// the last, row by row) are counted apart from those that show it again, and held to the goal of
// 1.5 ms as a ratio to the floor drawn beside them: a fixed textured, blended quad drawn by a device
// of its own over a whole picture, or for the square at the program's pace over as many rows as
// the frame changed; the square's changed frames at 20 ms also have their 99th percentile held to
// 3 ms. The crowded cellar has 693 more items in the square under it: a covered square must not cost the
// cellar anything. WISP_BENCH_WHOLE_FRAMES=1 has the device draw every row of every frame.
// A switch is played as a player plays it, by a click (or the walkthrough's drag and clicks), with
// the clocks following real time as the program's do, and is read from what the device presents:
// the time from the click until the picture shown changes, the longest the picture stays the same
// while the scene animates (a held frame is shown again unchanged), the longest time between two
// presents, and the most CPU of the presenting thread and of the process between two presents.
// The median time until the picture changed is held to the goal of 33 ms as a ratio to a stretch
// of the floor's whole quads, timed by the wall clock before and after each switch. New game is
// also clicked as the menu first shows, while the loader still reads the start's pictures.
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
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
#include "tests/support/appsupport.h"
#include "tests/support/clocksupport.h"
#include "tests/support/devicesetup.h"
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
// New game -> square keeps the most threads at work (the level's scripts, the loader, the first
// sounds): CI's run takes the median of three, so that a single switch that met a burst of the
// machine's other work does not decide it alone.
const int kNewGameSwitchesPerRun = WispBench::RunOnce() ? 3 : 5;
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
// process's and a hash of the picture shown) and each press and release of a mouse button (a
// click's or a drag's end runs its command on the release, a scene's door on the press), on one
// clock that leaves out the time the record itself takes (hashing a picture costs a fraction of
// a frame).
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
    // Records from now on, the presents of the device and the presses and releases pushed to SDL.
    void Watch(IDirect3DDevice9* device)
    {
        mPresents.clear();
        mPresses.clear();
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
    const std::vector<double>& Presses() const { return mPresses; }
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
        if (event->type == SDL_MOUSEBUTTONDOWN)
            seen.mPresses.push_back(Now());
        if (event->type == SDL_MOUSEBUTTONUP)
            seen.mReleases.push_back(Now());
        return 1;
    }

    std::vector<TPresent> mPresents;
    std::vector<double> mPresses;
    std::vector<double> mReleases;
    // Seconds the record has taken, left out of its clock and of both CPU figures.
    double mRecording = 0.0;
};

// The rows of the picture that the presents changed, found by comparing each picture with the one
// shown before, row by row. A device that draws only the bands that changed and one that draws
// every row show the same pictures, so the rows, and a floor handing them over, are the same
// either way. The comparison runs on the presenting thread; its CPU is kept apart, to be taken out
// of the frame's.
class TPictureRows {
public:
    void Watch(IDirect3DDevice9* device)
    {
        mShown.clear();
        mWidth = mHeight = 0;
        WispD3D9SetPresentWatch(device, &TPictureRows::OnPresent, this);
    }
    void Stop(IDirect3DDevice9* device) { WispD3D9SetPresentWatch(device, nullptr, nullptr); }
    // What the presents since the last call showed: the ranges of rows they changed (pairs of the
    // first row and the row past the last, none when the picture stayed the same), how many
    // presents there were and the CPU the comparison took.
    struct TShown {
        std::vector<int> mRanges;
        int mRows = 0;
        int mPresents = 0;
        double mComparisonCpu = 0.0;
    };
    const TShown& Take()
    {
        mTaken.mRanges.clear();
        mTaken.mRows = 0;
        for (int y = 0; y < mHeight;) {
            if (mRowChanged[y] == 0) {
                ++y;
                continue;
            }
            const int top = y;
            while (y < mHeight && mRowChanged[y] != 0)
                mRowChanged[y++] = 0;
            mTaken.mRanges.push_back(top);
            mTaken.mRanges.push_back(y);
            mTaken.mRows += y - top;
        }
        mTaken.mPresents = mPresents;
        mTaken.mComparisonCpu = mCpu;
        mPresents = 0;
        mCpu = 0.0;
        return mTaken;
    }
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }

private:
    static void OnPresent(void* context, const uint32_t* pixels, int width, int height, int pitch, bool changed)
    {
        auto& rows = *static_cast<TPictureRows*>(context);
        ++rows.mPresents;
        if (!changed && width == rows.mWidth && height == rows.mHeight)
            return;
        const double start = ThreadCpuSeconds();
        const size_t rowBytes = static_cast<size_t>(width) * 4;
        if (width != rows.mWidth || height != rows.mHeight) {
            rows.mWidth = width;
            rows.mHeight = height;
            rows.mShown.assign(static_cast<size_t>(width) * height, 0);
            rows.mRowChanged.assign(static_cast<size_t>(height), 1);
            for (int y = 0; y < height; ++y)
                std::memcpy(&rows.mShown[static_cast<size_t>(y) * width], pixels + static_cast<size_t>(y) * pitch, rowBytes);
        } else {
            for (int y = 0; y < height; ++y) {
                const uint32_t* row = pixels + static_cast<size_t>(y) * pitch;
                uint32_t* shown = &rows.mShown[static_cast<size_t>(y) * width];
                if (std::memcmp(row, shown, rowBytes) != 0) {
                    std::memcpy(shown, row, rowBytes);
                    rows.mRowChanged[y] = 1;
                }
            }
        }
        rows.mCpu += ThreadCpuSeconds() - start;
    }

    std::vector<uint32_t> mShown;
    std::vector<uint8_t> mRowChanged;
    int mWidth = 0;
    int mHeight = 0;
    int mPresents = 0;
    double mCpu = 0.0;
    TShown mTaken;
};

// WISP_BENCH_WHOLE_FRAMES=1 has the device draw every row of every frame, as it did before it
// drew only the bands that changed: the limits at the goals fail then.
void DrawWholeFramesIfAsked()
{
    const char* whole = std::getenv("WISP_BENCH_WHOLE_FRAMES");
    if (whole != nullptr && std::atoi(whole) != 0)
        WispD3D9RedrawChangedRowsOnly(TDx9View::Instance()->GetDevice(), false);
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// The value that `share` (0..1) of the values lie at or below: 0.99 for the 99th percentile, 1 for
// the largest.
double Percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0.0;
    const size_t at = std::min(values.size() - 1, static_cast<size_t>(share * static_cast<double>(values.size())));
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(at), values.end());
    return values[at];
}

// A run that failed its limit shows no counters: they go to the error stream instead, so that the
// figures behind the failure can be read.
void PrintCountersOnFailure(const benchmark::State& state, const char* name)
{
    if (!state.error_occurred())
        return;
    std::string line = std::string(name) + " failed with";
    for (const auto& [counter, value] : state.counters)
        line += " " + counter + "=" + std::to_string(value.value);
    std::fprintf(stderr, "%s\n", line.c_str());
}

enum class TScene { kMenu, kSquare, kWell, kCellar, kChest, kCellarCrowded };

// The program on the hand-moved clock, as the walkthrough runs it.
class TChapterRun : public WispTest::TWalkthroughTest {
public:
    TChapterRun() { SetUp(); }
    ~TChapterRun() override { TearDown(); }
    void TestBody() override { }

    // Started, on the hand-moved clock, up to the first menu (a first start makes the player Ada),
    // shown, open to clicks and with the chapter prepared (its first pictures read ahead, its
    // first scripts compiled, its fonts' glyphs drawn), as a player finds it.
    bool ToTheMenu()
    {
        WispTest::TGameScript display;
        return StartToTheMenu(display) && ClicksLand() && UntilTheMenuIsPrepared();
    }

    // Started up to the first frame of the first menu that takes clicks, as a player who clicks
    // at once meets it: the loader still reads the start's pictures and the chapter's ahead, and
    // a switch played from here waits for none of it.
    bool ToTheFirstMenu()
    {
        WispTest::TGameScript display;
        mLoaderIdleBeforeASwitch = false;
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
    // what the device presents, from the step's last release (or, for a switch made on the press,
    // its last press) until the next scene has settled.
    bool Seen(const std::function<bool()>& step, TSeenPictures::TSeen& seen, bool onThePress = false)
    {
        if ((mLoaderIdleBeforeASwitch && !LoaderIdle()) || !ClicksLand())
            return false;
        TSeenPictures& pictures = TSeenPictures::Instance();
        IDirect3DDevice9* device = TDx9View::Instance()->GetDevice();
        pictures.Watch(device);
        // Input during a held frame is dropped, as it is for a player; the step waits for no hold.
        mWaitOutHolds = false;
        mPaceClock = &TSeenPictures::Now;
        mPacedUntil = -1.0;
        Frame();
        // For a profiler's time filter, as the scenes' measured span: the monotonic clock's span
        // of the step that plays the switch.
        const std::chrono::duration<double> stepStart = std::chrono::steady_clock::now().time_since_epoch();
        const bool done = step();
        if (std::getenv("WISP_BENCH_SPANS") != nullptr) {
            const std::chrono::duration<double> stepEnd = std::chrono::steady_clock::now().time_since_epoch();
            std::fprintf(stderr, "switch span %.6f,%.6f\n", stepStart.count(), stepEnd.count());
        }
        // Settled: half a second more.
        const double settled = TSeenPictures::Now() + 0.5;
        while (done && TSeenPictures::Now() < settled)
            Frame();
        mPaceClock = nullptr;
        mWaitOutHolds = true;
        pictures.Stop(device);
        const std::vector<double>& from = onThePress ? pictures.Presses() : pictures.Releases();
        if (!done || from.empty())
            return false;
        seen = pictures.After(from.back());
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
    // From the menu down to the chest, its search done, until its skip is live.
    bool ToTheChestsSkipLive()
    {
        return ToTheSquareFromTheMenu() && LightTheLantern() && DownTheOpenedCellarDoor() && FadedIn("Cellar") &&
            SearchTheCellar() && UntilTheChestsSkipIsLive() && Frames(20);
    }
    // Made public for the benchmarks.
    using TWalkthroughTest::Click;
    using TWalkthroughTest::EndCardWhole;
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
    // A switch starts once the loader's work is over, unless the run went to the first menu.
    bool mLoaderIdleBeforeASwitch = true;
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

// The floor: the device's own drawing of one fixed picture, on a device of its own made as the
// game's is (its draw threads too) and drawing each call at once: a quad as wide as the back buffer
// over its first rows, textured with soft-edged shapes (clear, translucent and opaque texels) a
// fraction of a texel off their centres, filtered and blended with normal alpha over what it drew
// before, as the scenes' layers are. A frame is held to it over a whole picture or over the rows it
// changed, a switch to a stretch of whole ones. It is the frames' kind of work, so a busy machine
// (other programs on the same cores and their caches) slows it about as it slows them; a bare copy
// of a picture, bound by memory, slowed less, and its ratios let slower frames through.
class TDrawnFloor {
public:
    // The floor draws on the calling thread alone: shared among workers, a draw's CPU grows with
    // the number of processors (two to four times from two to eight here) while the frames' does
    // not, and a ratio to it would hold another goal on each machine.
    TDrawnFloor(int width, int height) : mSetup(static_cast<UINT>(width), static_cast<UINT>(height), false)
    {
        mDevice = mSetup.Device();
        if (mDevice == nullptr)
            return;
        WispD3D9SetDeviceDrawThreads(mDevice, 1);
        WispD3D9RedrawChangedRowsOnly(mDevice, false);
        mTexture = WispTest::MakeTexture(mDevice, static_cast<UINT>(width), static_cast<UINT>(height),
                                         Picture(width, height));
        mDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
        mDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        mDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        mDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        mDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        mDevice->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
        mDevice->SetRenderState(D3DRS_ALPHAREF, 1);
        mDevice->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
        WispTest::SetModulateStage(mDevice);
        mDevice->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        mDevice->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        mDevice->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        mDevice->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
        // The engine's 2D projection: pixel centres on texel centres.
        D3DMATRIX projection{};
        projection._11 = 2.0f / static_cast<float>(width);
        projection._22 = -2.0f / static_cast<float>(height);
        projection._33 = 1.0f;
        projection._41 = -1.0f - 1.0f / static_cast<float>(width);
        projection._42 = 1.0f + 1.0f / static_cast<float>(height);
        projection._44 = 1.0f;
        mDevice->SetTransform(D3DTS_PROJECTION, &projection);
        mDevice->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
        mDevice->SetTexture(0, mTexture);
        mWidth = width;
        mHeight = height;
    }
    ~TDrawnFloor()
    {
        if (mTexture != nullptr)
            mTexture->Release();
    }
    TDrawnFloor(const TDrawnFloor&) = delete;
    TDrawnFloor& operator=(const TDrawnFloor&) = delete;

    bool Ready() const { return mTexture != nullptr; }
    int Height() const { return mHeight; }

    // The quad over rows 0 .. rows - 1.
    void Draw(int rows)
    {
        if (!Ready() || rows <= 0)
            return;
        const float w = static_cast<float>(mWidth), h = static_cast<float>(std::min(rows, mHeight));
        // A quarter of a texel off the centres, as a layer drifting by part of a pixel samples.
        const float u0 = 0.25f / w, v0 = 0.25f / static_cast<float>(mHeight);
        const float u1 = u0 + 1.0f, v1 = v0 + h / static_cast<float>(mHeight);
        const TVertex a{0, 0, 0.1f, 0xFFFFFFFFu, u0, v0}, b{w, 0, 0.1f, 0xFFFFFFFFu, u1, v0};
        const TVertex c{w, h, 0.1f, 0xFFFFFFFFu, u1, v1}, d{0, h, 0.1f, 0xFFFFFFFFu, u0, v1};
        const TVertex quad[6] = {a, b, c, a, c, d};
        mDevice->BeginScene();
        mDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad, sizeof(TVertex));
        mDevice->EndScene();
    }

    // Beside a frame, over rows rows: the quad drawn a second time right after the first, and the
    // second's CPU answered, every thread's. The first meets whatever the frame before left in the
    // caches, the second does not, so the floor is the same work whatever the frame drew.
    double Beside(int rows)
    {
        Draw(rows);
        const double start = WispBench::ProcessCpuSeconds();
        Draw(rows);
        return WispBench::ProcessCpuSeconds() - start;
    }

private:
    struct TVertex {
        float x, y, z;
        D3DCOLOR colour;
        float u, v;
    };

    // Soft-edged discs of a few opacities on a clear ground, premultiplied, the same every run.
    static std::vector<uint32_t> Picture(int w, int h)
    {
        std::vector<uint32_t> pixels(static_cast<size_t>(w) * h, 0);
        uint32_t seed = 12345;
        const auto next = [&] {
            seed = seed * 1664525u + 1013904223u;
            return seed >> 8;
        };
        for (int disc = 0; disc < 60; ++disc) {
            const double cx = next() % w, cy = next() % h, radius = 30 + next() % 90;
            const uint32_t colour = next() & 0x00FFFFFFu;
            const double opacity = disc % 3 == 0 ? 1.0 : 0.4 + 0.2 * (disc % 3);
            const int top = std::max(0, static_cast<int>(cy - radius - 8));
            const int bottom = std::min(h, static_cast<int>(cy + radius + 8));
            const int left = std::max(0, static_cast<int>(cx - radius - 8));
            const int right = std::min(w, static_cast<int>(cx + radius + 8));
            for (int y = top; y < bottom; ++y)
                for (int x = left; x < right; ++x) {
                    const double coverage = std::clamp((radius - std::hypot(x - cx, y - cy)) / 6.0, 0.0, 1.0);
                    const uint32_t a = static_cast<uint32_t>(coverage * opacity * 255.0 + 0.5);
                    uint32_t& p = pixels[static_cast<size_t>(y) * w + x];
                    if (a == 0 || (p >> 24) >= a)
                        continue;
                    const uint32_t r = ((colour >> 16) & 0xFF) * a / 255, g = ((colour >> 8) & 0xFF) * a / 255,
                                   b = (colour & 0xFF) * a / 255;
                    p = (a << 24) | (r << 16) | (g << 8) | b;
                }
        }
        return pixels;
    }

    WispTest::TDeviceSetup mSetup;
    IDirect3DDevice9* mDevice = nullptr;
    IDirect3DTexture9* mTexture = nullptr;
    int mWidth = 0;
    int mHeight = 0;
};

// The frames of a run that changed the picture, apart from those that showed it again, each
// beside the floor drawn right after it.
struct TChangedFrames {
    std::vector<double> mChanged;   // CPU of each frame that changed the picture
    std::vector<double> mFloors;    // CPU of the floor drawn beside each
    std::vector<double> mRows;      // rows each changed
    std::vector<double> mUnchanged; // CPU of each frame that showed the picture again
    std::vector<double> mDrawnRows; // rows the device drew at each frame that changed the picture
    int mPresents = 0;
};

// The medians of the frames that changed the picture and of the floor beside them, and what share
// of the frames changed it: a median over every frame mostly measures frames that change nothing.
void CountChanged(benchmark::State& state, const TChangedFrames& frames)
{
    const double all = static_cast<double>(frames.mChanged.size() + frames.mUnchanged.size());
    state.counters["changed_frames"] = static_cast<double>(frames.mChanged.size());
    state.counters["changed_share"] = all > 0.0 ? static_cast<double>(frames.mChanged.size()) / all : 0.0;
    state.counters["changed_median_ms"] = Median(frames.mChanged) * 1000.0;
    state.counters["changed_p99_ms"] = Percentile(frames.mChanged, 0.99) * 1000.0;
    state.counters["changed_max_ms"] = Percentile(frames.mChanged, 1.0) * 1000.0;
    state.counters["unchanged_median_ms"] = Median(frames.mUnchanged) * 1000.0;
    state.counters["unchanged_p99_ms"] = Percentile(frames.mUnchanged, 0.99) * 1000.0;
    state.counters["unchanged_max_ms"] = Percentile(frames.mUnchanged, 1.0) * 1000.0;
    state.counters["changed_rows_median"] = Median(frames.mRows);
    if (!frames.mDrawnRows.empty())
        state.counters["drawn_rows_median"] = Median(frames.mDrawnRows);
    state.counters["floor_median_ms"] = Median(frames.mFloors) * 1000.0;
    state.counters["presents_per_frame"] = all > 0.0 ? frames.mPresents / all : 0.0;
}

// Frames of the scene; the iteration time is the CPU of every thread of the process. With rows
// watched, the watch's comparison is taken out of each frame, and every few frames one is followed
// by the floor drawn over a whole picture: after every frame, the floor's pictures would push the
// scene's out of the caches and make its frames dearer than in play.
constexpr size_t kFramesPerFloor = 4;

template <typename Step>
TChangedFrames RunFrames(benchmark::State& state, Step step, TPictureRows* rows = nullptr,
                         TDrawnFloor* floor = nullptr)
{
    uint64_t allocations = 0;
    std::vector<double> frames;
    frames.reserve(static_cast<size_t>(state.max_iterations));
    TChangedFrames changed;
    const auto runStart = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const double before = WispBench::ProcessCpuSeconds();
        const uint64_t allocated = gAllocations.load(std::memory_order_relaxed);
        step();
        allocations += gAllocations.load(std::memory_order_relaxed) - allocated;
        double seconds = WispBench::ProcessCpuSeconds() - before;
        if (rows != nullptr) {
            const TPictureRows::TShown& shown = rows->Take();
            seconds -= shown.mComparisonCpu;
            changed.mPresents += shown.mPresents;
            if (shown.mRows == 0) {
                changed.mUnchanged.push_back(seconds);
            } else {
                changed.mChanged.push_back(seconds);
                changed.mRows.push_back(shown.mRows);
                changed.mDrawnRows.push_back(WispD3D9RowsDrawnAtLastPresent(TDx9View::Instance()->GetDevice()));
            }
            if (floor != nullptr && frames.size() % kFramesPerFloor == 0)
                changed.mFloors.push_back(floor->Beside(floor->Height()));
        }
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
    state.counters["frame_median_ms"] = Median(frames) * 1000.0;
    return changed;
}

// The process's resident peak from the first start to the end of a scene's run: the program's
// own peak is held to this (the benchmark's program maps a little more code than the game's).
constexpr double kPeakMiBLimit = 90.0;

// The goals: a frame that changes the picture within 1.5 ms of CPU, and a switch that changes it
// within 33 ms of the click, at the median.
constexpr double kChangedFrameGoalMs = 1.5;
constexpr double kSwitchGoalMs = 33.0;
// The floor drawn over a whole 1024 x 768 picture, its median on one processor (BM_Floor, and
// beside the frames; 0.54 to 0.63 ms at a load of 13 to 16 on 8 processors).
constexpr double kWholeFloorMs = 0.58;
// The floor beside a switch: this many whole floors back to back, timed together by the wall
// clock as the switch is (about 8 ms on one processor). A stretch of wall time that long meets the
// machine's other work about as the switch does, where a single floor would seldom be interrupted;
// it is timed before and after each switch.
constexpr int kFloorDrawsPerStretch = 14;
// The goals as ratios to that floor, measured beside them in the same run: a slower or busier
// machine moves both sides of the ratio. Every switch is held to its goal, New game also when it
// is clicked as the menu first shows.
constexpr double kChangedFrameOverFloorLimit = kChangedFrameGoalMs / kWholeFloorMs;
// The square's changed frames at a player's pace: the 99th percentile within 3 ms.
constexpr double kChangedFrameTailOverFloorLimit = 2.0 * kChangedFrameOverFloorLimit;
constexpr double kSwitchOverFloorLimit = kSwitchGoalMs / (kWholeFloorMs * kFloorDrawsPerStretch);
// A frame that shows the picture again hands the window nothing and draws nothing: it costs the
// update and the record, a tenth to a quarter of a whole floor here (the still scenes at 20 ms a
// frame, the square between its changes at the program's pace). A device that drew every row of
// every frame would spend a whole frame's drawing on it.
constexpr double kStillFrameOverFloorLimit = 0.7;

void BM_Scene(benchmark::State& state, TScene scene)
{
    WispBench::ResetPeakMemoryForANewRun();
    TChapterRun run;
    if (!run.ToTheScene(scene) || !run.LoaderIdle()) {
        state.SkipWithError("the scene was not reached");
        return;
    }
    DrawWholeFramesIfAsked();
    if (const char* watch = std::getenv("WISP_BENCH_WATCH")) {
        gWatching = true;
        for (int i = std::max(2, std::atoi(watch)); i > 0; --i)
            run.Frame();
        gWatching = false;
    }
    // The watch's copy of the picture and the floor's are the benchmark's, not the program's:
    // the peak is read before they are made, and again over the run less what they hold.
    const double peakBefore = WispBench::PeakMemoryMiB();
    IDirect3DDevice9* device = TDx9View::Instance()->GetDevice();
    TPictureRows rows;
    rows.Watch(device);
    run.Frame();
    rows.Take();
    WispBench::ResetPeakMemory();
    const double withoutFloor = WispBench::PeakMemoryMiB();
    TDrawnFloor floor(rows.Width(), rows.Height());
    if (!floor.Ready()) {
        state.SkipWithError("the floor's device was not made");
        return;
    }
    floor.Draw(floor.Height());
    WispBench::ResetPeakMemory();
    // The watch's copy and what the floor's device holds once it has drawn.
    const double benchMiB = rows.Width() * rows.Height() * 4 / (1024.0 * 1024.0) + WispBench::PeakMemoryMiB() -
        withoutFloor;
    const TChangedFrames frames = RunFrames(state, [&] { run.Frame(); }, &rows, &floor);
    rows.Stop(device);
    CountChanged(state, frames);
    if (scene != TScene::kCellarCrowded)
        WispBench::CheckAtMost(state, "peak_mib", std::max(peakBefore, WispBench::PeakMemoryMiB() - benchMiB),
                               kPeakMiBLimit);
    const double floorMedian = Median(frames.mFloors);
    if (floorMedian <= 0.0)
        return;
    if (!frames.mChanged.empty())
        WispBench::CheckAtMost(state, "changed_over_floor", Median(frames.mChanged) / floorMedian,
                               kChangedFrameOverFloorLimit);
    // The square changes its picture in every frame at a player's pace: its tail is held too.
    if (scene == TScene::kSquare && !frames.mChanged.empty())
        WispBench::CheckAtMost(state, "changed_p99_over_floor", Percentile(frames.mChanged, 0.99) / floorMedian,
                               kChangedFrameTailOverFloorLimit);
    if (!frames.mUnchanged.empty())
        WispBench::CheckAtMost(state, "still_over_floor", Median(frames.mUnchanged) / floorMedian,
                               kStillFrameOverFloorLimit);
    PrintCountersOnFailure(state, "BM_Scene");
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

enum class TSwitch {
    kMenuToSquare,
    kFirstMenuToSquare,
    kSquareToWell,
    kWellToSquare,
    kSquareToCellar,
    kCellarToSquare,
    kCellarToChest,
    kChestSkipToEndCard,
    kEndCardToMenu
};

// The back buffer's size, for a floor of the same picture.
bool BackBufferSize(int& width, int& height)
{
    IDirect3DSurface9* back = nullptr;
    if (FAILED(TDx9View::Instance()->GetDevice()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back)))
        return false;
    D3DSURFACE_DESC desc{};
    const bool known = SUCCEEDED(back->GetDesc(&desc));
    back->Release();
    width = static_cast<int>(desc.Width);
    height = static_cast<int>(desc.Height);
    return known && width > 0 && height > 0;
}

// Each iteration a program started to its menu and played on to the scene before the switch,
// then the switch as a player plays it: the iteration time is the longest the picture stayed the
// same; the other figures are counters. Before and after each switch, the floor draws its quad over
// a whole picture again and again; the median time until the picture changed is held to the goal
// as a ratio to that stretch.
void BM_Switch(benchmark::State& state, TSwitch which)
{
    std::vector<TSeenPictures::TSeen> switches;
    std::vector<double> floorStretches;
    bool heard = false;
    for (auto _ : state) {
        auto run = std::make_unique<TChapterRun>();
        if (!(which == TSwitch::kFirstMenuToSquare ? run->ToTheFirstMenu() : run->ToTheMenu())) {
            state.SkipWithError("the program did not start");
            return;
        }
        DrawWholeFramesIfAsked();
        TChapterRun& r = *run;
        bool before = true;
        bool onThePress = false;
        TGameItem* last = nullptr;
        std::function<bool()> step;
        switch (which) {
        case TSwitch::kMenuToSquare:
            step = [&] { return r.NewGame() && r.ClicksLand(); };
            break;
        case TSwitch::kFirstMenuToSquare:
            step = [&] {
                r.Click(r.Find("menu_new_game"));
                return r.FramesUntil([] { return GetGame() != nullptr; }) && r.ClicksLand();
            };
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
            // Back up on the square with its door open, as a player comes back down: the door takes
            // the player down on its press, timed from there.
            before = r.ToTheSquareFromTheMenu() && r.LightTheLantern() && r.DownTheOpenedCellarDoor() &&
                r.FadedIn("Cellar") && r.Frames(50);
            if (before) {
                r.Click(r.Find("sceneBackArea"));
                before = r.FadedIn("village") && r.Frames(100);
            }
            onThePress = true;
            step = [&] {
                r.Click(r.Find("cellardoor"));
                return r.FadedIn("Cellar");
            };
            break;
        case TSwitch::kCellarToSquare:
            before = r.ToTheSquareFromTheMenu() && r.LightTheLantern() && r.DownTheOpenedCellarDoor() &&
                r.FadedIn("Cellar") && r.Frames(50);
            step = [&] {
                r.Click(r.Find("sceneBackArea"));
                return r.FadedIn("village");
            };
            break;
        case TSwitch::kChestSkipToEndCard:
            before = r.ToTheChestsSkipLive();
            step = [&] {
                r.Click(r.Find("skip_ChestLock"));
                return r.FramesUntil([&] { return r.EndCardWhole(); });
            };
            break;
        case TSwitch::kEndCardToMenu:
            // The progress is saved on the click, with the player waiting for it.
            before = r.ToTheChestsSkipLive();
            if (before) {
                r.Click(r.Find("skip_ChestLock"));
                before = r.FramesUntil([&] { return r.EndCardWhole(); }) && r.Frames(50);
            }
            step = [&] {
                r.Click(r.Find("endcard_menu"));
                return r.FramesUntil([&] { return r.Find("menu_new_game") != nullptr; }) && r.ClicksLand();
            };
            break;
        case TSwitch::kCellarToChest:
            // The search played up to its last item; the switch is that item's click.
            before = r.ToTheSquareFromTheMenu() && r.LightTheLantern() && r.DownTheOpenedCellarDoor() &&
                r.FadedIn("Cellar") && r.SearchTheCellar(&last);
            step = [&] { return static_cast<bool>(r.FindTheLastAndOpenTheChest(last)); };
            break;
        }
        TSeenPictures::TSeen seen;
        if (!before) {
            state.SkipWithError("the switch was not played");
            return;
        }
        int width = 0, height = 0;
        if (!BackBufferSize(width, height)) {
            state.SkipWithError("the back buffer has no size");
            return;
        }
        TDrawnFloor floor(width, height);
        if (!floor.Ready()) {
            state.SkipWithError("the floor's device was not made");
            return;
        }
        const auto stretch = [&] {
            floor.Draw(height);
            const double start = TSeenPictures::Now();
            for (int i = 0; i < kFloorDrawsPerStretch; ++i)
                floor.Draw(height);
            floorStretches.push_back(TSeenPictures::Now() - start);
        };
        // From the first menu the switch comes first: on more than one processor the loader would
        // go on with its work during a stretch before it.
        const bool loaderBusy = which == TSwitch::kFirstMenuToSquare;
        if (!loaderBusy)
            stretch();
        if (!r.Seen(step, seen, onThePress)) {
            state.SkipWithError("the switch was not played");
            return;
        }
        stretch();
        if (loaderBusy)
            stretch();
        state.SetIterationTime(seen.mUnchanged);
        switches.push_back(seen);
        heard = TSoundManager::Instance() != nullptr && TSoundManager::Instance()->IsDeviceAvailable();
    }
    CountSeen(state, switches, heard);
    std::vector<double> changes;
    for (const TSeenPictures::TSeen& seen : switches)
        changes.push_back(seen.mResponse);
    const double floorMedian = Median(floorStretches);
    state.counters["floor_median_ms"] = floorMedian * 1000.0;
    if (floorMedian > 0.0)
        WispBench::CheckAtMost(state, "change_over_floor", Median(changes) / floorMedian, kSwitchOverFloorLimit);
    PrintCountersOnFailure(state, "BM_Switch");
}

// The floor alone, back to back, in the program started to its menu and left there: the quad drawn
// over a whole picture and nothing else. The floors beside the frames read more, as they meet what
// the frame before left in the caches.
void BM_Floor(benchmark::State& state)
{
    TChapterRun run;
    if (!run.ToTheMenu() || !run.LoaderIdle()) {
        state.SkipWithError("the program did not start");
        return;
    }
    int width = 0, height = 0;
    if (!BackBufferSize(width, height)) {
        state.SkipWithError("the back buffer has no size");
        return;
    }
    TDrawnFloor floor(width, height);
    if (!floor.Ready()) {
        state.SkipWithError("the floor's device was not made");
        return;
    }
    RunFrames(state, [&] { floor.Draw(height); });
}

// The square's frames at the program's pace over the floor drawn over the same rows.
// The square's frames follow each other as fast as they are drawn, and each moves the clocks by the
// wall time it took: most show the picture again (the clocks stood still, under a millisecond, or
// moved nothing into sight); about one in a hundred changes some of its rows (about 380 of 768,
// of which the device draws about 490 in its bands). A frame that changes the picture is held to
// the goal as a ratio to the floor drawn over as many rows as it changed, right after it: the goal
// over that floor's median on one processor (1.5 ms / 0.284 ms for about 380 rows, at a load of 13
// to 16 on 8 processors).
constexpr double kSquareRowsFloorMs = 0.284;
constexpr double kSquareOverRowsLimit = kChangedFrameGoalMs / kSquareRowsFloorMs;
// The tail: the 99th percentile of those frames by the presenting thread's own CPU, over the same
// floor, may be at most twice the median's limit (3 ms at the floor above). On a shared machine the
// same work costs up to twice its median now and then (a frame drawn whole lands at 1.6 times), so
// this holds work that lands in some frames only, of more than a frame's worth, while the median
// stays. Every thread's CPU is reported beside it but not held: the sound thread's decode of a
// streaming piece (1 to 5 ms every second or so) lands in whichever frame runs beside it.
constexpr double kSquareTailOverRowsLimit = 2.0 * kSquareOverRowsLimit;
// Each iteration is the frames at the program's pace up to one that changes the picture, and, for
// every fourth such frame, the floor drawn over the rows it changed: the iteration time is that
// frame's CPU, every thread's. The frames before it, which show the picture again, are counted
// apart.
void BM_SquareOverFloor(benchmark::State& state)
{
    TChapterRun run;
    if (!run.ToTheScene(TScene::kSquare) || !run.LoaderIdle()) {
        state.SkipWithError("the square was not reached");
        return;
    }
    DrawWholeFramesIfAsked();
    IDirect3DDevice9* device = TDx9View::Instance()->GetDevice();
    TPictureRows rows;
    rows.Watch(device);
    run.PacedFrame();
    rows.Take();
    TDrawnFloor floor(rows.Width(), rows.Height());
    if (!floor.Ready()) {
        state.SkipWithError("the floor's device was not made");
        return;
    }
    TChangedFrames frames;
    frames.mChanged.reserve(kFramesPerRun);
    frames.mFloors.reserve(kFramesPerRun);
    frames.mRows.reserve(kFramesPerRun);
    frames.mUnchanged.reserve(static_cast<size_t>(kFramesPerRun) * 100);
    std::vector<double> wholeDraws;
    std::vector<double> changedMain;
    std::vector<double> changedWall;
    wholeDraws.reserve(kFramesPerRun);
    changedMain.reserve(kFramesPerRun);
    changedWall.reserve(kFramesPerRun);
    bool stalled = false;
    for (auto _ : state) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        for (;;) {
            const double start = WispBench::ProcessCpuSeconds();
            const double mainStart = ThreadCpuSeconds();
            const auto wallStart = std::chrono::steady_clock::now();
            run.PacedFrame();
            const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wallStart;
            const double mainCpu = ThreadCpuSeconds() - mainStart;
            const double end = WispBench::ProcessCpuSeconds();
            const TPictureRows::TShown& shown = rows.Take();
            const double spent = end - start - shown.mComparisonCpu;
            frames.mPresents += shown.mPresents;
            if (shown.mRows == 0) {
                frames.mUnchanged.push_back(spent);
                stalled = std::chrono::steady_clock::now() > limit;
                if (stalled)
                    break;
                continue;
            }
            frames.mChanged.push_back(spent);
            frames.mRows.push_back(shown.mRows);
            frames.mDrawnRows.push_back(WispD3D9RowsDrawnAtLastPresent(device));
            // The same frame by the presenting thread's CPU and by the wall clock (the draw
            // workers' share, and what waits, seen apart).
            changedMain.push_back(mainCpu - shown.mComparisonCpu);
            changedWall.push_back(wall.count() - shown.mComparisonCpu);
            // The floor's picture and target push the square's out of the caches: after every
            // changed frame, the next one would meet them colder than in play.
            if (frames.mChanged.size() % kFramesPerFloor == 1) {
                frames.mFloors.push_back(floor.Beside(shown.mRows));
                wholeDraws.push_back(floor.Beside(floor.Height()));
            }
            state.SetIterationTime(spent);
            break;
        }
        if (stalled) {
            state.SkipWithError("the square's picture stood still for 2 s");
            break;
        }
    }
    run.StopPacing();
    rows.Stop(device);
    CountChanged(state, frames);
    const double floorMedian = Median(frames.mFloors);
    const double wholeMedian = Median(wholeDraws);
    state.counters["whole_floor_median_ms"] = wholeMedian * 1000.0;
    state.counters["changed_main_cpu_median_ms"] = Median(changedMain) * 1000.0;
    state.counters["changed_main_cpu_p99_ms"] = Percentile(changedMain, 0.99) * 1000.0;
    state.counters["changed_main_cpu_max_ms"] = Percentile(changedMain, 1.0) * 1000.0;
    state.counters["changed_wall_median_ms"] = Median(changedWall) * 1000.0;
    if (stalled || floorMedian <= 0.0 || wholeMedian <= 0.0)
        return;
    WispBench::CheckAtMost(state, "changed_over_floor", Median(frames.mChanged) / floorMedian, kSquareOverRowsLimit);
    WispBench::CheckAtMost(state, "changed_main_p99_over_floor", Percentile(changedMain, 0.99) / floorMedian,
                           kSquareTailOverRowsLimit);
    WispBench::CheckAtMost(state, "still_over_whole_floor", Median(frames.mUnchanged) / wholeMedian,
                           kStillFrameOverFloorLimit);
    PrintCountersOnFailure(state, "BM_SquareOverFloor");
}

void Configure(benchmark::internal::Benchmark* benchmark)
{
    benchmark->UseManualTime()
        ->Iterations(kFramesPerRun)
        ->Unit(benchmark::kMillisecond)
        ->ComputeStatistics("min", Smallest);
}

// A scene whose tail is held runs its full count in CI's single run too: of 60 frames the 99th
// percentile is the slowest one, which one burst of the machine's other work decides.
void ConfigureHeldTail(benchmark::internal::Benchmark* benchmark)
{
    Configure(benchmark);
    benchmark->Iterations(300);
}

BENCHMARK(BM_Floor)->Apply(Configure);
BENCHMARK_CAPTURE(BM_Scene, menu, TScene::kMenu)->Apply(Configure);
BENCHMARK_CAPTURE(BM_Scene, square, TScene::kSquare)->Apply(ConfigureHeldTail);
BENCHMARK_CAPTURE(BM_Scene, well, TScene::kWell)->Apply(Configure);
BENCHMARK_CAPTURE(BM_Scene, cellar, TScene::kCellar)->Apply(Configure);
BENCHMARK_CAPTURE(BM_Scene, chest, TScene::kChest)->Apply(Configure);
BENCHMARK_CAPTURE(BM_Scene, cellar_crowded, TScene::kCellarCrowded)->Apply(Configure);
BENCHMARK(BM_CellarEveryWindowDrawn)->Apply(Configure);
BENCHMARK(BM_SquareOverFloor)->Apply(Configure);
void ConfigureSwitches(benchmark::internal::Benchmark* benchmark, int switches)
{
    benchmark->UseManualTime()->Iterations(switches)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Smallest);
}
void ConfigureSwitch(benchmark::internal::Benchmark* benchmark)
{
    ConfigureSwitches(benchmark, kSwitchesPerRun);
}
void ConfigureNewGameSwitch(benchmark::internal::Benchmark* benchmark)
{
    ConfigureSwitches(benchmark, kNewGameSwitchesPerRun);
}

BENCHMARK_CAPTURE(BM_Switch, menu_to_square, TSwitch::kMenuToSquare)->Apply(ConfigureNewGameSwitch);
BENCHMARK_CAPTURE(BM_Switch, first_menu_to_square, TSwitch::kFirstMenuToSquare)->Apply(ConfigureNewGameSwitch);
BENCHMARK_CAPTURE(BM_Switch, square_to_well, TSwitch::kSquareToWell)->Apply(ConfigureSwitch);
BENCHMARK_CAPTURE(BM_Switch, well_to_square, TSwitch::kWellToSquare)->Apply(ConfigureSwitch);
BENCHMARK_CAPTURE(BM_Switch, square_to_cellar, TSwitch::kSquareToCellar)->Apply(ConfigureSwitch);
BENCHMARK_CAPTURE(BM_Switch, cellar_to_square, TSwitch::kCellarToSquare)->Apply(ConfigureSwitch);
BENCHMARK_CAPTURE(BM_Switch, cellar_to_chest, TSwitch::kCellarToChest)->Apply(ConfigureSwitch);
BENCHMARK_CAPTURE(BM_Switch, chest_skip_to_end_card, TSwitch::kChestSkipToEndCard)->Apply(ConfigureSwitch);
BENCHMARK_CAPTURE(BM_Switch, end_card_to_menu, TSwitch::kEndCardToMenu)->Apply(ConfigureSwitch);

} // namespace
