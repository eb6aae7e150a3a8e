// Sound: the sound thread's processor time per pass with 32 voices on the null device (32 static
// voices against the same OpenAL calls made bare; 16 streaming and 16 static voices against the
// bytes they streamed decoded by vorbisfile directly), and Ogg decoding through the data source
// (file layer and in memory) against vorbisfile on the same file. Run with ALSOFT_DRIVERS=null.
// Besides the thread each side times, "process_cpu_ms_per_s" (the voices) and "process_cpu_ms"
// (the decodes) count the CPU of every thread of the process, OpenAL's mixer included.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <AL/al.h>
#include <AL/alc.h>
#include <benchmark/benchmark.h>
#include <vorbis/vorbisfile.h>

#include "bench/processcpu.h"
#include "core/foundation/tfileindex.h"
#include "core/media/toggdatasource.h"
#include "core/media/tsound.h"
#include "core/media/tsoundinstance.h"
#include "core/media/tsoundmanager.h"
#include "tests/support/oggencode.h"

using namespace LF50;

namespace {

// Measures what sound costs in processor time, in two groups. The voice benchmarks set up 32
// voices, let them run for one 4-second window and report the time per pass themselves; the two
// that use TSoundManager take it from the manager's pass counters, and the bare one times its own
// loop. The decode benchmarks are timed by the library and repeated. The encoded tones are made
// once and shared, as is the file at kDecodePath, which each user writes again before opening it
// because others remove it.
constexpr int kVoices = 32;
constexpr uint32_t kChunk = 131072;
constexpr auto kWindow = std::chrono::seconds(4);
const char* const kDecodePath = "/tmp/bench_sound_decode.ogg";

// 60 s and 0.5 s of 44.1 kHz stereo.
const std::string& LongOgg()
{
    // Encoded on the first call and kept until the process ends, so pointers into it stay good
    // across benchmarks. Decoded to 16-bit stereo it is 44,100 * 60 * 4 = 10,584,000 bytes.
    static const std::string bytes = WispTest::EncodeOggTone(2, 44100, 44100 * 60);
    return bytes;
}

const std::string& ShortOgg()
{
    static const std::string bytes = WispTest::EncodeOggTone(2, 44100, 44100 / 2);
    return bytes;
}

uint64_t ThreadCpuNanoseconds()
{
    timespec now{};
    // This clock stands still while the thread sleeps and leaves out other threads.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

// Processor time per pass of the sound thread over the window, and the passes it ran.
// processMsPerSecond: the CPU of every thread over the window, per second of it.
double SoundThreadNanosecondsPerPass(TSoundManager& manager, uint64_t& passes, uint64_t& total,
                                     double& processMsPerSecond)
{
    // The manager's figures are running totals, so the window's share is the difference of two
    // readings.
    uint64_t passesBefore = 0, timeBefore = 0, passesAfter = 0, timeAfter = 0;
    manager.GetPassStatistics(passesBefore, timeBefore);
    const double cpuBefore = WispBench::ProcessCpuSeconds();
    // This thread sleeps through the window, so it adds next to nothing to the process's CPU.
    std::this_thread::sleep_for(kWindow);
    processMsPerSecond =
        (WispBench::ProcessCpuSeconds() - cpuBefore) * 1000.0 / std::chrono::duration<double>(kWindow).count();
    manager.GetPassStatistics(passesAfter, timeAfter);
    passes = passesAfter - passesBefore;
    total = timeAfter - timeBefore;
    return passes > 0 ? static_cast<double>(total) / static_cast<double>(passes) : 0.0;
}

void SoundThreadStaticVoices(benchmark::State& state)
{
    // The file and the data source are registered and the manager is installed before TSound::Get
    // asks for the sound by name.
    RegisterMemoryFile("benchshort.ogg", ShortOgg().data(), ShortOgg().size());
    RegisterOggDataSource();
    TSoundManager::Install(std::make_unique<TSoundManager>());
    std::shared_ptr<TSound> sound = TSound::Get("benchshort.ogg", true);
    std::vector<std::shared_ptr<TSoundInstance>> instances;
    for (int i = 0; i < kVoices && sound; ++i)
        instances.push_back(sound->Play(true, 0.0f));
    for (auto _ : state) {
        uint64_t passes = 0, total = 0;
        double processMsPerSecond = 0.0;
        const double perPass =
            SoundThreadNanosecondsPerPass(*TSoundManager::Instance(), passes, total, processMsPerSecond);
        // Manual time is in seconds. The figure reported is that of one average pass, not the
        // length of the window.
        state.SetIterationTime(perPass / 1e9);
        state.counters["passes"] = static_cast<double>(passes);
        state.counters["us_per_pass"] = perPass / 1000.0;
        state.counters["process_cpu_ms_per_s"] = processMsPerSecond;
    }
    // The instances are let go while the manager still exists.
    instances.clear();
    TSoundManager::Destroy();
}

// The OpenAL calls of a static voice's pass, made bare on 32 looping sources.
void BareStaticCalls(benchmark::State& state)
{
    ALCdevice* device = alcOpenDevice(nullptr);
    ALCcontext* context = device != nullptr ? alcCreateContext(device, nullptr) : nullptr;
    if (context == nullptr) {
        state.SkipWithError("no OpenAL device");
        return;
    }
    alcMakeContextCurrent(context);
    // Has to hold the decoded clip, 22,050 frames * 4 = 88,200 bytes; each read below is offered
    // only what is left of it.
    std::vector<char> pcm(ShortOgg().size() * 40);
    FILE* file = std::fopen(kDecodePath, "wb");
    std::fwrite(ShortOgg().data(), 1, ShortOgg().size(), file);
    std::fclose(file);
    OggVorbis_File decoder;
    long decoded = 0;
    if (ov_fopen(kDecodePath, &decoder) == 0) {
        int stream = 0;
        // The arguments 0, 2, 1 ask for little-endian signed 16-bit samples, to go with
        // AL_FORMAT_STEREO16. The loop ends at 0, the end of the stream, or on a negative error
        // code.
        for (long got; (got = ov_read(&decoder, pcm.data() + decoded,
                                      static_cast<int>(pcm.size()) - static_cast<int>(decoded), 0, 2, 1, &stream)) > 0;)
            decoded += got;
        ov_clear(&decoder);
    }
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_STEREO16, pcm.data(), static_cast<ALsizei>(decoded), 44100);
    ALuint sources[kVoices];
    alGenSources(kVoices, sources);
    // The sources share one buffer. They loop because the clip lasts half a second and has to keep
    // playing through the 4 s window.
    for (ALuint source : sources) {
        alSourcei(source, AL_LOOPING, AL_TRUE);
        alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
        alSourcePlay(source);
    }
    for (auto _ : state) {
        uint64_t total = 0;
        uint64_t passes = 0;
        const double cpuBefore = WispBench::ProcessCpuSeconds();
        const auto end = std::chrono::steady_clock::now() + kWindow;
        while (std::chrono::steady_clock::now() < end) {
            // The two clock readings enclose the OpenAL calls alone. With a pause of 30 ms after
            // each pass, a window holds at most about 133 of them.
            const uint64_t start = ThreadCpuNanoseconds();
            for (ALuint source : sources) {
                alSourcef(source, AL_GAIN, 1.0f);
                alGetError();
                ALint playing = 0;
                alGetSourcei(source, AL_SOURCE_STATE, &playing);
                alGetError();
                benchmark::DoNotOptimize(playing);
            }
            total += ThreadCpuNanoseconds() - start;
            ++passes;
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        const double perPass = static_cast<double>(total) / static_cast<double>(passes);
        state.SetIterationTime(perPass / 1e9);
        state.counters["passes"] = static_cast<double>(passes);
        state.counters["us_per_pass"] = perPass / 1000.0;
        state.counters["process_cpu_ms_per_s"] =
            (WispBench::ProcessCpuSeconds() - cpuBefore) * 1000.0 / std::chrono::duration<double>(kWindow).count();
    }
    // Taken apart from the inside out: a buffer still attached to a source can't be deleted, and
    // the context has to go before its device closes.
    alDeleteSources(kVoices, sources);
    alDeleteBuffers(1, &buffer);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
    std::remove(kDecodePath);
}

// Processor time of vorbisfile decoding the given number of bytes in chunk-sized reads.
double RawDecodeNanoseconds(uint64_t bytes)
{
    // Written before the clock starts, so the timing covers opening and decoding only.
    FILE* file = std::fopen(kDecodePath, "wb");
    std::fwrite(LongOgg().data(), 1, LongOgg().size(), file);
    std::fclose(file);
    std::vector<char> scratch(kChunk);
    const uint64_t start = ThreadCpuNanoseconds();
    uint64_t done = 0;
    // The count sums 16 streams and may exceed one file, so the file is opened again from the
    // start: 25,000,000 bytes take two full decodes and part of a third.
    while (done < bytes) {
        OggVorbis_File decoder;
        if (ov_fopen(kDecodePath, &decoder) != 0)
            break;
        int stream = 0;
        // The count is tested before each read, so the decode runs over by less than one chunk.
        for (long got; done < bytes && (got = ov_read(&decoder, scratch.data(), kChunk, 0, 2, 1, &stream)) > 0;)
            done += static_cast<uint64_t>(got);
        ov_clear(&decoder);
    }
    const uint64_t spent = ThreadCpuNanoseconds() - start;
    std::remove(kDecodePath);
    return static_cast<double>(spent);
}

void SoundThreadStreamingAndStaticVoices(benchmark::State& state)
{
    RegisterMemoryFile("benchshort.ogg", ShortOgg().data(), ShortOgg().size());
    RegisterOggDataSource();
    TSoundManager::Install(std::make_unique<TSoundManager>());
    std::shared_ptr<TSound> clip = TSound::Get("benchshort.ogg", true);
    std::vector<std::shared_ptr<TSound>> streams;
    std::vector<std::shared_ptr<TSoundInstance>> streaming;
    std::vector<std::shared_ptr<TSoundInstance>> instances;
    // Separate files, so that every stream has its own decoder as separate music tracks would.
    for (int i = 0; i < kVoices / 2; ++i) {
        const std::string name = "benchlong" + std::to_string(i) + ".ogg";
        RegisterMemoryFile(name.c_str(), LongOgg().data(), LongOgg().size());
        streams.push_back(TSound::Get(name.c_str(), true));
        if (streams.back())
            streaming.push_back(streams.back()->Play(false, 0.0f));
        if (clip)
            instances.push_back(clip->Play(true, 0.0f));
    }
    for (auto _ : state) {
        std::vector<uint64_t> before;
        // Read positions are cumulative, so each stream's start value is kept and later taken off;
        // before and streaming share their index.
        for (const auto& instance : streaming)
            before.push_back(instance->GetVoice()->GetReadPosition());
        uint64_t passes = 0, total = 0;
        double processMsPerSecond = 0.0;
        const double perPass =
            SoundThreadNanosecondsPerPass(*TSoundManager::Instance(), passes, total, processMsPerSecond);
        uint64_t streamed = 0;
        for (size_t i = 0; i < streaming.size(); ++i)
            streamed += streaming[i]->GetVoice()->GetReadPosition() - before[i];
        // Decodes the amount just streamed, after the window has closed, so this work isn't in the
        // window's figures.
        const double raw = RawDecodeNanoseconds(streamed);
        state.SetIterationTime(perPass / 1e9);
        state.counters["passes"] = static_cast<double>(passes);
        state.counters["us_per_pass"] = perPass / 1000.0;
        state.counters["streamed_MiB"] = static_cast<double>(streamed) / 1048576.0;
        state.counters["raw_decode_ms"] = raw / 1e6;
        state.counters["thread_ms"] = static_cast<double>(total) / 1e6;
        // The total covers whole passes, static voices included: 600 ms against 400 ms of bare
        // decoding gives 1.5.
        state.counters["ratio_to_raw"] = raw > 0.0 ? static_cast<double>(total) / raw : 0.0;
        state.counters["process_cpu_ms_per_s"] = processMsPerSecond;
    }
    streaming.clear();
    instances.clear();
    TSoundManager::Destroy();
}

// The CPU of every thread per decode since cpuBefore.
void SetProcessCpu(benchmark::State& state, double cpuBefore)
{
    // At least 1, so that a loop left at its first open failure doesn't divide by zero.
    const double iterations = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["process_cpu_ms"] = (WispBench::ProcessCpuSeconds() - cpuBefore) * 1000.0 / iterations;
}

void WriteDecodeFile()
{
    // The stream closes when the function returns, so the file is complete before a decoder opens
    // it.
    std::ofstream out(kDecodePath, std::ios::binary);
    out.write(LongOgg().data(), static_cast<std::streamsize>(LongOgg().size()));
}

void RawVorbisfileDecode(benchmark::State& state)
{
    WriteDecodeFile();
    std::vector<char> scratch(kChunk);
    const double cpuBefore = WispBench::ProcessCpuSeconds();
    for (auto _ : state) {
        // A new decoder for each iteration, as OggDataSourceDecode makes a new source, so both
        // sides pay for opening the file.
        OggVorbis_File decoder;
        if (ov_fopen(kDecodePath, &decoder) != 0) {
            state.SkipWithError("open failed");
            break;
        }
        int stream = 0;
        uint64_t total = 0;
        for (long got; (got = ov_read(&decoder, scratch.data(), kChunk, 0, 2, 1, &stream)) > 0;)
            total += static_cast<uint64_t>(got);
        ov_clear(&decoder);
        benchmark::DoNotOptimize(total);
    }
    SetProcessCpu(state, cpuBefore);
}

void OggDataSourceDecode(benchmark::State& state)
{
    WriteDecodeFile();
    // The argument given at registration: 1 opens the source for streaming, 0 in memory.
    const bool streaming = state.range(0) != 0;
    std::vector<char> scratch(kChunk);
    std::string name = "::";
    name += kDecodePath;
    const double cpuBefore = WispBench::ProcessCpuSeconds();
    for (auto _ : state) {
        TOggDataSource source;
        if (!source.Open(name.c_str(), streaming)) {
            state.SkipWithError("open failed");
            break;
        }
        // Read takes the offset explicitly, and it grows by what came back, not by kChunk, since a
        // read may return less. The 10,584,000 bytes fit 32 bits easily.
        uint32_t offset = 0;
        for (int32_t got; (got = source.Read(scratch.data(), offset, kChunk)) > 0;)
            offset += static_cast<uint32_t>(got);
        benchmark::DoNotOptimize(offset);
    }
    SetProcessCpu(state, cpuBefore);
}

} // namespace

// The fixed count of 1 matters with manual time: a reported pass lasts microseconds, and the
// library would otherwise repeat the 4 s window until those added up to its minimum run time.
BENCHMARK(BareStaticCalls)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(SoundThreadStaticVoices)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(SoundThreadStreamingAndStaticVoices)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);
// The machine is shared: the decodes are repeated and the least processor time counts.
double Least(const std::vector<double>& values)
{
    return *std::min_element(values.begin(), values.end());
}

// Seven runs are condensed into aggregates; Least adds a "min" line to the library's own, and the
// single runs aren't printed.
BENCHMARK(RawVorbisfileDecode)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ComputeStatistics("min", Least)
    ->ReportAggregatesOnly(true);
BENCHMARK(OggDataSourceDecode)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ComputeStatistics("min", Least)
    ->ReportAggregatesOnly(true);
