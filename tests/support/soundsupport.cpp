// Helpers of the sound tests.
#include "tests/support/soundsupport.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>

#include "core/foundation/telapsedtime.h"
#include "core/media/toggdatasource.h"
#include "tests/support/oggencode.h"

namespace WispTest {

int32_t TPatternSource::Read(void* destination, uint32_t offset, uint32_t count)
{
    LF50::TMutexLock hold(mLock);
    {
        // The record has its own lock, so ReadOffsets can run without waiting for mLock. The
        // offset is noted before the end check, so reads past the end are recorded too.
        std::lock_guard<std::mutex> record(mRecordLock);
        mReads.push_back(offset);
    }
    if (offset >= mSize)
        return 0;
    // Clips the read at the end: with 1000 bytes, offset 900 and count 256, it delivers 100.
    const uint64_t bytes = std::min<uint64_t>(count, mSize - offset);
    auto* out = static_cast<uint8_t*>(destination);
    for (uint64_t i = 0; i < bytes; ++i)
        out[i] = PatternByte(offset + i);
    return static_cast<int32_t>(bytes);
}

// Two bytes per sample: 176,400 bytes of stereo at 44,100 Hz last 1.0 s.
double TPatternSource::GetDuration() const
{
    return static_cast<double>(mSize) / (static_cast<double>(mChannels) * 2.0 * mRate);
}

std::vector<uint32_t> TPatternSource::ReadOffsets() const
{
    std::lock_guard<std::mutex> record(mRecordLock);
    return mReads;
}

ALint SourceInt(ALuint source, ALenum parameter)
{
    // Stays -1 when the query fails; alGetError then clears the error so a later check does not
    // pick it up.
    ALint value = -1;
    alGetSourcei(source, parameter, &value);
    alGetError();
    return value;
}

float SourceGain(ALuint source)
{
    ALfloat value = -1.0f;
    alGetSourcef(source, AL_GAIN, &value);
    alGetError();
    return value;
}

const std::string& OggFile(const std::string& which)
{
    static std::mutex lock;
    static std::map<std::string, std::string> files;
    std::lock_guard<std::mutex> hold(lock);
    // References into a std::map survive later insertions, so the returned one stays valid after
    // the lock is released. An unknown name yields an empty string.
    std::string& bytes = files[which];
    if (bytes.empty()) {
        if (which == "short")
            bytes = EncodeOggTone(2, 22050, 2205);
        else if (which == "second")
            bytes = EncodeOggTone(2, 22050, 22050);
        else if (which == "long")
            bytes = EncodeOggTone(2, 44100, 300000);
    }
    return bytes;
}

TSoundWorld::TSoundWorld(bool manualClock) : mClock(manualClock ? std::make_unique<TManualClock>(1000) : nullptr)
{
    ResetFileLayer();
    for (const char* name : {"short", "second", "long"})
        Write(std::string("sounds/") + name + ".ogg", OggFile(name));
    LF50::RegisterOggDataSource();
    mAssets.GetLoader();
    LF50::TSoundManager::Install(std::make_unique<LF50::TSoundManager>());
}

TSoundWorld::~TSoundWorld()
{
    // The manager goes before the file layer is reset and before the members, among them the clock
    // and the folder, are destroyed.
    LF50::TSoundManager::Destroy();
    ResetFileLayer();
}

void TSoundWorld::WaitPasses()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(3 * 30));
}

} // namespace WispTest
