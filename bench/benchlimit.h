// A benchmark's limit: the figure a benchmark names (a ratio to the floor measured beside it, a
// rate) is checked where it is measured, so that a run over its limit fails with a message
// instead of passing unseen in a column.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace WispBench {

// True in CI's single run of each benchmark (bench/main/runonce.sh sets WISP_BENCH_ONCE): a
// benchmark that fixes its own iterations takes its smallest count, its limits still checked.
inline bool RunOnce()
{
    return std::getenv("WISP_BENCH_ONCE") != nullptr;
}

// Reports `value` as the counter `name` and fails the run when it is above `limit`.
inline void CheckAtMost(benchmark::State& state, const char* name, double value, double limit)
{
    state.counters[name] = value;
    if (value <= limit)
        return;
    char message[160];
    std::snprintf(message, sizeof message, "%s is %.3g, over its limit of %.3g", name, value, limit);
    state.SkipWithError(message);
}

// Reports `value` as the counter `name` and fails the run when it is below `limit`.
inline void CheckAtLeast(benchmark::State& state, const char* name, double value, double limit)
{
    state.counters[name] = value;
    if (value >= limit)
        return;
    char message[160];
    std::snprintf(message, sizeof message, "%s is %.3g, under its limit of %.3g", name, value, limit);
    state.SkipWithError(message);
}

} // namespace WispBench
