// The benchmark programs' main: Google Benchmark's, with each benchmark run in repetitions that
// are interleaved at random with the other benchmarks' (and so with the other side of a
// comparison), so that no side always runs first, on a cold cache or after another's threads.
// Flags given on the command line come later and override these.
#include <benchmark/benchmark.h>

#include <vector>

int main(int argc, char** argv)
{
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    char repetitions[] = "--benchmark_repetitions=5";
    std::vector<char*> args{argv[0], interleave, repetitions};
    for (int i = 1; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    int count = static_cast<int>(args.size()) - 1;
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
