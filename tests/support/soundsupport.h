// Helpers of the sound tests: a data source of known bytes that records its reads, the OpenAL
// state of a source, and a hand-moved engine clock for fades and played time.
#pragma once

#include <AL/al.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/foundation/tassetmanager.h"
#include "core/media/tsounddatasource.h"
#include "core/media/tsoundmanager.h"
#include "tests/support/clocksupport.h"
#include "tests/support/filesupport.h"

namespace WispTest {

// A source of a given size whose byte at offset o is PatternByte(o); it records the offset of
// every read.
class TPatternSource : public LF50::TSoundDataSource {
public:
    TPatternSource(uint64_t size, int32_t channels, int32_t rate) : mSize(size), mChannels(channels), mRate(rate) { }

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

// The Ogg files of the sound tests, encoded once per process: "short" (0.1 s), "second" (1 s),
// both stereo at 22,050 Hz and static, and "long" (300,000 stereo frames at 44.1 kHz, 6.8 s),
// which streams.
const std::string& OggFile(const std::string& which);

// The place sounds live in for a test: the file layer on a temporary tree (sounds/short.ogg,
// sounds/second.ogg and sounds/long.ogg written), an asset manager with its loader, the Ogg
// builder and an installed sound manager; optionally the engine clock moved by hand (installed
// before the sound thread starts).
class TSoundWorld {
public:
    explicit TSoundWorld(bool manualClock);
    ~TSoundWorld();
    TSoundWorld(const TSoundWorld&) = delete;
    TSoundWorld& operator=(const TSoundWorld&) = delete;

    void Write(const std::string& name, const std::string& bytes) { mTree.Write("assets/" + name, bytes); }
    LF50::TSoundManager& Manager() { return *LF50::TSoundManager::Instance(); }
    void Advance(int32_t milliseconds) { mClock->Advance(milliseconds); }
    // Waits for two passes of the sound thread.
    static void WaitPasses();

private:
    std::unique_ptr<TManualClock> mClock;
    TTempTree mTree;
    TCurrentFolder mHere{mTree.Root()};
    LF50::TAssetManager mAssets;
};

} // namespace WispTest
