// Helpers of the sound tests: a data source of known bytes that records its reads, the OpenAL
// state of a source, and a hand-moved engine clock for fades and played time.
#pragma once

#include <AL/al.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "core/media/tsounddatasource.h"

namespace WispTest {

// A source of a given size whose byte at offset o is PatternByte(o); it records the offset of
// every read.
class TPatternSource : public LF50::TSoundDataSource {
public:
    TPatternSource(uint64_t size, int32_t channels, int32_t rate) : mSize(size), mChannels(channels), mRate(rate) {}

    static uint8_t PatternByte(uint64_t offset) { return static_cast<uint8_t>((offset * 7 + offset / 251) & 0xFF); }

    int32_t Read(void* destination, uint32_t offset, uint32_t count) override;
    uint64_t GetSize() const override { return mSize; }
    int32_t GetRate() const override { return mRate; }
    int32_t GetChannels() const override { return mChannels; }
    double GetDuration() const override;

    std::vector<uint32_t> ReadOffsets() const;

private:
    uint64_t mSize;
    int32_t mChannels;
    int32_t mRate;
    mutable std::mutex mRecordLock;
    std::vector<uint32_t> mReads;
};

// One integer or float parameter of an OpenAL source.
ALint SourceInt(ALuint source, ALenum parameter);
float SourceGain(ALuint source);

// Replaces the engine's elapsed time with one the test moves, for its scope. Install it before
// any thread that reads the time starts.
class TManualClock {
public:
    TManualClock();
    ~TManualClock();
    TManualClock(const TManualClock&) = delete;
    TManualClock& operator=(const TManualClock&) = delete;

    void Advance(int32_t milliseconds) { mNow.fetch_add(milliseconds); }

private:
    std::atomic<int32_t> mNow{1000};
};

} // namespace WispTest
