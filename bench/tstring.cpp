// TString against std::string and snprintf: copying, comparing, appending and formatting.

// Copies are constant time whatever the length.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "core/foundation/tstring.h"

using LF50::TString;

namespace {

// Pairs TString operations with their std::string or snprintf counterparts on equal input, so that
// the rows can be read against each other. Copy and comparison inputs come from a generator that
// repeats the alphabet to a requested length, and they are built before the timed loop. Append and
// format cases use fixed pieces and build a new result in each round. Results go through
// DoNotOptimize so that the compiler cannot discard the work being measured.
std::string TextOfLength(int64_t length)
{
    std::string text;
    for (int64_t i = 0; i < length; ++i)
        text.push_back(static_cast<char>('a' + i % 26));
    return text;
}

// Apply() calls this while a benchmark is being registered. Each length, eight times the one
// before, becomes a separate run that reads it through state.range(0).
void LengthArgs(benchmark::internal::Benchmark* bench)
{
    for (int64_t length : {8, 64, 512, 4096, 32768})
        bench->Arg(length);
}

// --- Copy ---

void BM_CopyTString(benchmark::State& state)
{
    const TString source(TextOfLength(state.range(0)).c_str());
    for (auto _ : state) {
        TString copy(source);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_CopyTString)->Apply(LengthArgs);

void BM_CopyStdString(benchmark::State& state)
{
    // Built outside the loop, so filling the source is not counted; the loop times the copy and
    // its destruction.
    const std::string source = TextOfLength(state.range(0));
    for (auto _ : state) {
        std::string copy(source);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_CopyStdString)->Apply(LengthArgs);

// --- Compare: equal texts in separate blocks, so every byte is looked at ---

void BM_EqualTString(benchmark::State& state)
{
    const std::string text = TextOfLength(state.range(0));
    const TString a(text.c_str());
    const TString b(text.c_str());
    for (auto _ : state)
        benchmark::DoNotOptimize(a == b);
}
BENCHMARK(BM_EqualTString)->Arg(8)->Arg(64)->Arg(512);

void BM_EqualStdString(benchmark::State& state)
{
    const std::string a = TextOfLength(state.range(0));
    const std::string b = a;
    for (auto _ : state)
        benchmark::DoNotOptimize(a == b);
}
BENCHMARK(BM_EqualStdString)->Arg(8)->Arg(64)->Arg(512);

void BM_CompareTString(benchmark::State& state)
{
    const std::string text = TextOfLength(state.range(0));
    const TString a(text.c_str());
    // The extra "z" puts the difference after the shared text. At length 8, "abcdefgh" meets
    // "abcdefghz", so the order is decided only once the eight equal characters are passed.
    const TString b((text + "z").c_str());
    for (auto _ : state)
        benchmark::DoNotOptimize(a.Compare(b));
}
BENCHMARK(BM_CompareTString)->Arg(8)->Arg(64)->Arg(512);

void BM_CompareStdString(benchmark::State& state)
{
    const std::string a = TextOfLength(state.range(0));
    const std::string b = a + "z";
    for (auto _ : state)
        benchmark::DoNotOptimize(a.compare(b));
}
BENCHMARK(BM_CompareStdString)->Arg(8)->Arg(64)->Arg(512);

// --- Append: 64 pieces of 16 bytes into a new string ---

void BM_AppendTString(benchmark::State& state)
{
    const TString piece("0123456789abcdef");
    for (auto _ : state) {
        // Starts empty and reserves nothing, so growing to 64 * 16 = 1,024 bytes is part of the
        // time, as in the std::string case.
        TString built;
        for (int i = 0; i < 64; ++i)
            built += piece;
        benchmark::DoNotOptimize(built);
    }
}
BENCHMARK(BM_AppendTString);

void BM_AppendStdString(benchmark::State& state)
{
    const std::string piece("0123456789abcdef");
    for (auto _ : state) {
        std::string built;
        for (int i = 0; i < 64; ++i)
            built += piece;
        benchmark::DoNotOptimize(built);
    }
}
BENCHMARK(BM_AppendStdString);

void BM_AppendCharTString(benchmark::State& state)
{
    for (auto _ : state) {
        // Adds 256 single characters, which shows the cost per call rather than the cost of moving
        // bytes.
        TString built;
        for (int i = 0; i < 256; ++i)
            built.AppendChar('a' + i % 26);
        benchmark::DoNotOptimize(built);
    }
}
BENCHMARK(BM_AppendCharTString);

void BM_AppendCharStdString(benchmark::State& state)
{
    for (auto _ : state) {
        std::string built;
        for (int i = 0; i < 256; ++i)
            built.push_back(static_cast<char>('a' + i % 26));
        benchmark::DoNotOptimize(built);
    }
}
BENCHMARK(BM_AppendCharStdString);

// --- Format: a typical log line ---

void BM_FormatTString(benchmark::State& state)
{
    const TString name("textures/scene01/background");
    for (auto _ : state) {
        // Format is handed the TString itself and a float, where the snprintf cases need a C
        // string and pass a double. As 0.75 is exact in both types, the printed digits agree.
        TString line = TString::Format("Texture asset not found: %s [%d] %.2f", name, 42, 0.75f);
        benchmark::DoNotOptimize(line);
    }
}
BENCHMARK(BM_FormatTString);

void BM_FormatSnprintf(benchmark::State& state)
{
    const std::string name("textures/scene01/background");
    // The line comes to 62 characters plus the terminator, well inside the buffer, so nothing is
    // cut off.
    char buffer[256];
    for (auto _ : state) {
        std::snprintf(buffer, sizeof buffer, "Texture asset not found: %s [%d] %.2f", name.c_str(), 42, 0.75);
        benchmark::DoNotOptimize(buffer);
    }
}
BENCHMARK(BM_FormatSnprintf);

void BM_FormatSnprintfToStdString(benchmark::State& state)
{
    const std::string name("textures/scene01/background");
    char buffer[256];
    for (auto _ : state) {
        // snprintf answers the length it wanted to write, not what fitted. It can serve as the
        // string length here because 62 is below the buffer size; a longer line would make the
        // constructor read past the end.
        const int length = std::snprintf(buffer, sizeof buffer, "Texture asset not found: %s [%d] %.2f", name.c_str(), 42, 0.75);
        std::string line(buffer, static_cast<size_t>(length));
        benchmark::DoNotOptimize(line);
    }
}
BENCHMARK(BM_FormatSnprintfToStdString);

void BM_PrintfTString(benchmark::State& state)
{
    const TString name("textures/scene01/background");
    for (auto _ : state) {
        // The same line through Printf, which gets its name argument as a C string from CStr().
        TString line = TString::Printf("Texture asset not found: %s [%d] %.2f", name.CStr(), 42, 0.75);
        benchmark::DoNotOptimize(line);
    }
}
BENCHMARK(BM_PrintfTString);

void BM_FormatIntTString(benchmark::State& state)
{
    for (auto _ : state) {
        // A short key, "ITEM1234", leaves little text to copy, so the overhead of the call itself
        // dominates.
        TString key = TString::Format("ITEM%d", 1234);
        benchmark::DoNotOptimize(key);
    }
}
BENCHMARK(BM_FormatIntTString);

void BM_FormatIntSnprintf(benchmark::State& state)
{
    char buffer[32];
    for (auto _ : state) {
        std::snprintf(buffer, sizeof buffer, "ITEM%d", 1234);
        benchmark::DoNotOptimize(buffer);
    }
}
BENCHMARK(BM_FormatIntSnprintf);

} // namespace
