// Animation-action benchmarks: a list pass over 1,000 running moves against the same SetPosition
// calls in a bare loop (the list's own cost per ani) and against plain move records stepped in a
// loop (the floor: each record's clock, progress, liveness check of its window and truncated
// place, without the list's slots and calls), and 1 MB of int32 records written through TBuffer
// against the same words appended to a std::vector.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "bench/benchlimit.h"
#include "bench/processcpu.h"
#include "core/gui/twindow.h"
#include "game/anim/anitypes.h"
#include "game/anim/tanilist.h"
#include "game/base/tbuffer.h"

using namespace LF50;

namespace {

constexpr int kWindows = 1000;
constexpr int kWords = (1 << 20) / 4;

struct TWindowRow {
    TWindowRow()
    {
        for (int i = 0; i < kWindows; ++i) {
            auto* window = new TWindow();
            window->SetSize(8, 8);
            root.AddChild(window, false);
            windows.push_back(window);
        }
    }
    TWindow root;
    std::vector<TWindow*> windows;
};

void BM_AniListMovePass(benchmark::State& state)
{
    TWindowRow row;
    TAniList list;
    for (TWindow* window : row.windows) {
        auto move = std::make_unique<TAniMove>();
        // Long enough never to end while measured.
        move->Setup(window, 500.0f, 300.0f, 1.0e9f, false, false);
        move->Start();
        list.Add(std::move(move));
    }
    for (auto _ : state)
        list.Process(0.02f, kAniPausable);
    state.SetItemsProcessed(state.iterations() * kWindows);
}
BENCHMARK(BM_AniListMovePass);

void BM_BareSetPositionLoop(benchmark::State& state)
{
    TWindowRow row;
    float p = 0.0f;
    for (auto _ : state) {
        p += 0.02f / 1.0e9f;
        for (TWindow* window : row.windows)
            window->SetPosition(static_cast<int32_t>(500.0f * p), static_cast<int32_t>(300.0f * p));
    }
    state.SetItemsProcessed(state.iterations() * kWindows);
}
BENCHMARK(BM_BareSetPositionLoop);

// A move as plain data: what a running move reads and writes each step.
struct TPlainMove {
    TWindow* window;
    std::weak_ptr<const bool> alive;
    float elapsed, duration, offsetX, offsetY;
    int32_t startX, startY;
};

struct TPlainMoves {
    explicit TPlainMoves(TWindowRow& row)
    {
        for (TWindow* window : row.windows)
            moves.push_back({window, window->GetAliveHandle(), 0.0f, 1.0e9f, 500.0f, 300.0f, 0, 0});
    }
    // One step of every record, as a move's step does it.
    void Step(float dt)
    {
        for (TPlainMove& move : moves) {
            move.elapsed += dt;
            if (move.alive.expired())
                continue;
            const float progress = std::clamp(move.elapsed / move.duration, 0.0f, 1.0f);
            const float x = static_cast<float>(move.startX) + move.offsetX * progress;
            const float y = static_cast<float>(move.startY) + move.offsetY * progress;
            move.window->SetPosition(std::isnan(x) ? 0 : static_cast<int32_t>(x),
                                     std::isnan(y) ? 0 : static_cast<int32_t>(y));
        }
    }
    std::vector<TPlainMove> moves;
};

void BM_PlainMoveRecordsLoop(benchmark::State& state)
{
    TWindowRow row;
    TPlainMoves plain(row);
    for (auto _ : state)
        plain.Step(0.02f);
    state.SetItemsProcessed(state.iterations() * kWindows);
}
BENCHMARK(BM_PlainMoveRecordsLoop);

// The list pass and the plain records in one loop, pass by pass: the list's time over the
// floor's. The list adds a call, a slot and a stop check per ani to the floor's work; beyond
// twice the floor, the list itself has grown a cost.
constexpr double kMovePassOverFloorLimit = 2.0;

void BM_AniListMovePassOverFloor(benchmark::State& state)
{
    TWindowRow listRow, plainRow;
    TAniList list;
    for (TWindow* window : listRow.windows) {
        auto move = std::make_unique<TAniMove>();
        move->Setup(window, 500.0f, 300.0f, 1.0e9f, false, false);
        move->Start();
        list.Add(std::move(move));
    }
    TPlainMoves plain(plainRow);
    // CPU time, so that other work on the machine does not count (a pass is all on this thread).
    double listTime = 0.0, plainTime = 0.0;
    for (auto _ : state) {
        const double start = WispBench::ProcessCpuSeconds();
        list.Process(0.02f, kAniPausable);
        const double middle = WispBench::ProcessCpuSeconds();
        plain.Step(0.02f);
        plainTime += WispBench::ProcessCpuSeconds() - middle;
        listTime += middle - start;
    }
    WispBench::CheckAtMost(state, "list_over_floor", plainTime > 0.0 ? listTime / plainTime : 0.0,
                           kMovePassOverFloorLimit);
}
BENCHMARK(BM_AniListMovePassOverFloor)->Iterations(20000);

void BM_BufferWriteInts(benchmark::State& state)
{
    for (auto _ : state) {
        TBuffer buffer;
        for (int32_t i = 0; i < kWords; ++i)
            buffer.WriteInt(i);
        benchmark::DoNotOptimize(buffer.GetData());
    }
    state.SetBytesProcessed(state.iterations() * kWords * 4);
}
BENCHMARK(BM_BufferWriteInts);

void BM_VectorAppendInts(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<int32_t> words;
        for (int32_t i = 0; i < kWords; ++i)
            words.push_back(i);
        benchmark::DoNotOptimize(words.data());
    }
    state.SetBytesProcessed(state.iterations() * kWords * 4);
}
BENCHMARK(BM_VectorAppendInts);

// The same writes into one chunk of 1 MB: the writes' own cost without the growth.
void BM_BufferWriteIntsOneChunk(benchmark::State& state)
{
    for (auto _ : state) {
        TBuffer buffer(1 << 20);
        for (int32_t i = 0; i < kWords; ++i)
            buffer.WriteInt(i);
        benchmark::DoNotOptimize(buffer.GetData());
    }
    state.SetBytesProcessed(state.iterations() * kWords * 4);
}
BENCHMARK(BM_BufferWriteIntsOneChunk);

} // namespace
