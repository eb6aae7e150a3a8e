// Animation-action benchmarks: a list pass over 1,000 running moves against the same SetPosition
// calls in a bare loop (the list's own cost per ani), and 1 MB of int32 records written through
// TBuffer against the same words appended to a std::vector.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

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
