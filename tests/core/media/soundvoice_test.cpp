// OpenAL voices over a source of known bytes on the null device: the static and streaming
// choice, whole sounds queued piece by piece behind their first part, looping and draining
// streams, gain clamps, fades on a hand-moved clock and restarts.
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/media/tsoundmanager.h"
#include "core/media/tsoundvoice.h"
#include "tests/support/assetsupport.h"
#include "tests/support/soundsupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Drives single voices directly over a source of patterned bytes and checks both the voice's own
// state and what OpenAL reports for its source. The fixture installs a manager for the audio
// device, and each test makes its voices itself, then plays the sound thread's part by calling
// Update on the test's own thread. Data goes from the pattern source through the voice into queued
// buffers, and the source's log of read offsets shows which bytes were decoded and in what order.
// Buffers play out in real time, while fades follow the manual clock and move only when a test
// advances it.
constexpr uint32_t kChunk = TSoundVoice::kChunkBytes;
// Mono at 768 kHz: one 128 KiB buffer plays in about 85 ms.
constexpr int32_t kFastRate = 768000;

class SoundVoiceTest : public ::testing::Test {
protected:
    // A failed assertion here makes gtest skip the test body but still run TearDown, so a machine
    // without an audio device fails at this point and not with odd source states later.
    void SetUp() override
    {
        TSoundManager::Install(std::make_unique<TSoundManager>());
        ASSERT_TRUE(TSoundManager::Instance()->IsDeviceAvailable());
    }
    // Voices are locals of the test bodies, so they are gone before the manager is destroyed here.
    // Keep it so: a voice held in the fixture would outlive the manager.
    void TearDown() override { TSoundManager::Destroy(); }

    // Replaces mSource on each call, so ReadOffsets afterwards tells of the newest voice alone.
    // The size is in bytes. The deferred argument is left out, so the first data is read while the
    // voice is being made and already shows in the offsets.
    std::unique_ptr<TSoundVoice> MakeVoice(uint64_t size, bool loop, int32_t rate = kFastRate)
    {
        mSource = std::make_shared<TPatternSource>(size, 1, rate);
        return std::make_unique<TSoundVoice>(loop, TClock::Create(), mSource, nullptr);
    }

    // Runs the sound thread's step until the condition holds (bounded).
    static bool UpdateUntil(TSoundVoice& voice, const std::function<bool()>& condition)
    {
        // Each round refreshes the gain, runs one step, sleeps 5 ms and only then tests the
        // condition, so the condition sees the result of at least one step. The sleep is far below
        // the 85 ms of a full buffer at kFastRate, which lets refills keep ahead of playback. A
        // false result means the wait ran out.
        return WaitUntil([&] {
            voice.SetGroupVolume(1.0f);
            voice.Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return condition();
        });
    }

    // No voice is handed this clock, yet advancing it moves their fades, through what
    // TClock::Create() returns. It counts in milliseconds: 750 is half of a 1.5 second fade.
    TManualClock mClock{1000};
    std::shared_ptr<TPatternSource> mSource;
};

// Pins the size limits between three forms: one buffer, a first part with the rest still to come,
// and a stream. Everything is checked straight after creation, before any play or step.
TEST_F(SoundVoiceTest, SoundsAboveOneMebibyteStream)
{
    constexpr uint32_t kFirst = TSoundVoice::kFirstPartBytes;
    struct TCase {
        uint64_t size;
        bool loop;
        bool streaming;
        ALint queued;
        ALint alLooping; // a whole-decoded sound loops once all of it is queued
        uint64_t readPosition;
        uint64_t queuedBytes; // of a whole-decoded sound, at creation
    };
    // The limit is exact: 1048576 bytes are still decoded whole, one byte more streams. A stream
    // fills eight buffers at once, 8 * 131072 = 1048576 bytes, so the 1048577 case has a single
    // byte left to read. At kFirst the one buffer holds the whole sound and may loop at once; two
    // bytes more, one 16-bit sample, hold looping back. The queued byte count stays 0 for a sound
    // that fits its first part.
    const TCase cases[] = {
        {4096, true, false, 1, AL_TRUE, 0, 0},
        {kFirst, true, false, 1, AL_TRUE, 0, 0},
        {kFirst + 2, true, false, 1, AL_FALSE, 0, kFirst},
        {1048576, true, false, 1, AL_FALSE, 0, kFirst},
        {1048576, false, false, 1, AL_FALSE, 0, kFirst},
        {1048577, true, true, 8, AL_FALSE, 1048576, 0},
        {3 * kChunk + 10, false, false, 1, AL_FALSE, 0, kFirst},
        {20 * kChunk, true, true, 8, AL_FALSE, 8 * kChunk, 0},
    };
    for (const TCase& c : cases) {
        std::unique_ptr<TSoundVoice> voice = MakeVoice(c.size, c.loop);
        ASSERT_TRUE(voice->HasSource());
        EXPECT_EQ(voice->IsStreaming(), c.streaming) << c.size;
        EXPECT_EQ(SourceInt(voice->GetSource(), AL_BUFFERS_QUEUED), c.queued) << c.size;
        EXPECT_EQ(SourceInt(voice->GetSource(), AL_LOOPING), c.alLooping) << c.size << " loop " << c.loop;
        EXPECT_EQ(voice->GetReadPosition(), c.readPosition) << c.size;
        EXPECT_EQ(voice->GetQueuedBytes(), c.queuedBytes) << c.size;
        EXPECT_EQ(voice->GetState(), AL_INITIAL);
    }
}

// A whole-decoded sound decodes its first part when its voice is made (the frame that starts a
// scene's sounds) and the sound thread the rest, in order behind it, while it plays.
TEST_F(SoundVoiceTest, WholeSoundsQueueTheirRestBehindTheFirstPartWhilePlaying)
{
    constexpr uint32_t kFirst = TSoundVoice::kFirstPartBytes;
    struct TCase {
        uint64_t size;
        bool loop;
        ALint pieces;
    };
    // The pieces are the first part plus the remainder in chunks, rounded up. The first part is
    // smaller than a chunk, so 1048576 bytes, eight chunks long, need 1 + 8 = 9 buffers, and 3 *
    // kChunk + 10 needs 1 + 3 = 4.
    const TCase cases[] = {
        {kFirst + 2, true, 2},
        {3 * kChunk + 10, false, 4},
        {1048576, true, 9},
        {1048576, false, 9},
    };
    for (const TCase& c : cases) {
        std::unique_ptr<TSoundVoice> voice = MakeVoice(c.size, c.loop);
        EXPECT_EQ(mSource->ReadOffsets(), std::vector<uint32_t>{0}) << c.size;
        voice->Play(0.0f);
        ASSERT_TRUE(UpdateUntil(*voice, [&] { return voice->GetQueuedBytes() == c.size; })) << c.size;
        std::vector<uint32_t> expected{0};
        // Later pieces start at kFirst and not at a multiple of kChunk. For 3 * kChunk + 10 the
        // offsets are 0, kFirst, kFirst + kChunk and kFirst + 2 * kChunk.
        for (uint64_t at = kFirst; at < c.size; at += kChunk)
            expected.push_back(static_cast<uint32_t>(at));
        EXPECT_EQ(mSource->ReadOffsets(), expected) << c.size;
        // OpenAL counts played buffers as queued until they are taken off, so the full count shows
        // that no piece was removed. A loop needs them all to repeat the whole sound.
        EXPECT_EQ(SourceInt(voice->GetSource(), AL_BUFFERS_QUEUED), c.pieces) << c.size;
        // Looping may be switched on only now that the queue is complete; earlier, OpenAL would
        // repeat just the pieces it had.
        EXPECT_EQ(SourceInt(voice->GetSource(), AL_LOOPING), c.loop ? AL_TRUE : AL_FALSE) << c.size;
        if (c.loop)
            EXPECT_EQ(voice->GetState(), AL_PLAYING) << c.size;
        else
            EXPECT_TRUE(UpdateUntil(*voice, [&] { return voice->IsStopped(); })) << c.size;
    }
}

// A play that runs through its first part before the sound thread comes by goes on with the next
// piece where the first part ended, instead of ending the sound or starting it again.
TEST_F(SoundVoiceTest, WholeSoundThatRanDryGoesOnWhereItsFirstPartEnded)
{
    constexpr uint32_t kFirst = TSoundVoice::kFirstPartBytes;
    std::unique_ptr<TSoundVoice> voice = MakeVoice(3 * kChunk + 10, false);
    voice->Play(0.0f);
    // No step runs during this wait, so the source uses up its only buffer and OpenAL stops it,
    // though the sound has more data.
    ASSERT_TRUE(WaitUntil([&] { return SourceInt(voice->GetSource(), AL_SOURCE_STATE) == AL_STOPPED; }));
    voice->Update();
    EXPECT_EQ(voice->GetState(), AL_PLAYING);
    EXPECT_EQ(SourceInt(voice->GetSource(), AL_SOURCE_STATE), AL_PLAYING);
    EXPECT_EQ(mSource->ReadOffsets(), (std::vector<uint32_t>{0, kFirst}));
    // The byte offset counts from the head of the queue. A plain restart of a stopped source
    // begins at that head, so an offset of at least kFirst proves the first part was not heard
    // twice.
    EXPECT_GE(SourceInt(voice->GetSource(), AL_BYTE_OFFSET), static_cast<ALint>(kFirst));
}

// A deferred voice (a sound started by a frame) decodes nothing when made or played: the sound
// thread's step fills and starts it. A stop or a pause before that step leaves it unheard, and a
// voice whose sound is still loading waits for its data.
TEST_F(SoundVoiceTest, DeferredVoicesAreFilledAndStartedByTheSoundThreadsStep)
{
    enum TBefore { kNothing, kStopFading, kStopNow, kPauseThenResume, kSourceLater };
    struct TCase {
        const char* name;
        uint64_t size;
        TBefore before;
        bool heard;
    };
    // The voices loop, so a heard one cannot run out before the checks. The sizes cover the single
    // buffer, the pieces and the stream, since each is filled in its own way.
    const TCase cases[] = {
        {"small", 4096, kNothing, true},
        {"whole in pieces", 3 * kChunk + 10, kNothing, true},
        {"stream", 20 * kChunk, kNothing, true},
        {"stopped fading", 3 * kChunk + 10, kStopFading, false},
        {"stopped at once", 20 * kChunk, kStopNow, false},
        {"paused, then resumed", 4096, kPauseThenResume, true},
        {"its sound still loading", 20 * kChunk, kSourceLater, true},
    };
    for (const TCase& c : cases) {
        mSource = std::make_shared<TPatternSource>(c.size, 1, kFastRate);
        const bool later = c.before == kSourceLater;
        // The last argument makes the voice deferred. In the still loading case it starts with no
        // source at all and gets one later through SetDataSource.
        TSoundVoice voice(true, TClock::Create(), later ? nullptr : mSource, nullptr, true);
        ASSERT_TRUE(voice.HasSource()) << c.name;
        voice.Play(0.0f);
        EXPECT_TRUE(mSource->ReadOffsets().empty()) << c.name << ": nothing decoded by the caller";
        EXPECT_EQ(SourceInt(voice.GetSource(), AL_SOURCE_STATE), AL_INITIAL) << c.name;
        switch (c.before) {
        case kStopFading:
            voice.Stop(1.0f);
            break;
        case kStopNow:
            voice.Stop(0.0f);
            break;
        case kPauseThenResume:
            // The pause comes before anything was heard, so the step in between must not decode,
            // even though the pause asks for a fade. The later resume must still lead to a normal
            // start.
            voice.SetPaused(true, 0.5f);
            voice.Update();
            EXPECT_TRUE(mSource->ReadOffsets().empty()) << c.name << ": paused before it was heard";
            voice.SetPaused(false, 0.0f);
            break;
        case kSourceLater:
            voice.Update();
            EXPECT_TRUE(voice.IsFillPending()) << c.name;
            voice.SetDataSource(mSource);
            break;
        case kNothing:
            break;
        }
        // One step has to both fill and start the voice. The clock has not moved, so the voice
        // stopped with a one second fade must end here without waiting for it: there is no sound
        // to fade.
        voice.Update();
        EXPECT_EQ(mSource->ReadOffsets().empty(), !c.heard) << c.name;
        EXPECT_EQ(SourceInt(voice.GetSource(), AL_SOURCE_STATE) == AL_PLAYING, c.heard) << c.name;
        EXPECT_EQ(voice.GetState(), c.heard ? AL_PLAYING : AL_STOPPED) << c.name;
        // An unheard voice ends with its fill still pending, which is how a caller can tell that
        // it never decoded anything.
        EXPECT_EQ(voice.IsFillPending(), !c.heard) << c.name;
    }
}

TEST_F(SoundVoiceTest, LoopingStreamRefillsFromTheStart)
{
    // Nine and a half chunks: eight are read at creation, then refills read at 8 * kChunk and 9 *
    // kChunk, the last one only half full. The next refill reads at the end and wraps, so the test
    // needs about three buffers of playback, roughly 0.26 seconds.
    const uint64_t size = 9 * kChunk + kChunk / 2;
    std::unique_ptr<TSoundVoice> voice = MakeVoice(size, true);
    voice->Play(0.0f);
    const auto wrapped = [&] {
        const std::vector<uint32_t> reads = mSource->ReadOffsets();
        // The read at the end gives nothing; the same buffer is then filled from 0.
        for (size_t i = 1; i < reads.size(); ++i) {
            if (reads[i - 1] == size && reads[i] == 0)
                return true;
        }
        return false;
    };
    ASSERT_TRUE(UpdateUntil(*voice, wrapped));
    EXPECT_EQ(voice->GetState(), AL_PLAYING);
    EXPECT_FALSE(voice->IsAtEnd());
    EXPECT_EQ(SourceInt(voice->GetSource(), AL_LOOPING), AL_FALSE) << "streams loop by rewinding";
    EXPECT_EQ(SourceInt(voice->GetSource(), AL_SOURCE_STATE), AL_PLAYING);
}

TEST_F(SoundVoiceTest, StreamThatDoesNotLoopDrainsAndStops)
{
    const uint64_t size = 9 * kChunk + kChunk / 2;
    std::unique_ptr<TSoundVoice> voice = MakeVoice(size, false);
    voice->Play(0.0f);
    // The voice counts as stopped only after the queued buffers have played, about 9.5 * 85 ms =
    // 0.8 seconds in all, and not when the last byte is read.
    ASSERT_TRUE(UpdateUntil(*voice, [&] { return voice->IsStopped(); }));
    EXPECT_EQ(voice->GetReadPosition(), size);
    EXPECT_TRUE(voice->IsAtEnd());
    EXPECT_EQ(SourceInt(voice->GetSource(), AL_SOURCE_STATE), AL_STOPPED);
    const std::vector<uint32_t> reads = mSource->ReadOffsets();
    EXPECT_EQ(std::count(reads.begin(), reads.end(), 0u), 1) << "no read from the start after the first one";
}

TEST_F(SoundVoiceTest, VolumeAndGroupGainClampAndMultiply)
{
    std::unique_ptr<TSoundVoice> voice = MakeVoice(4096, false);
    struct TCase {
        float volume;
        float group;
        float storedVolume;
        float storedGroup;
    };
    const TCase cases[] = {
        {1.7f, 1.0f, 1.0f, 1.0f}, {-0.2f, 1.0f, 0.0f, 1.0f}, {0.5f, 0.5f, 0.5f, 0.5f},
        {0.5f, 2.0f, 0.5f, 1.0f}, {1.0f, 0.0f, 1.0f, 0.0f},  {0.8f, -3.0f, 0.8f, 0.0f},
    };
    for (const TCase& c : cases) {
        voice->SetVolume(c.volume);
        voice->SetGroupVolume(c.group);
        EXPECT_FLOAT_EQ(voice->GetVolume(), c.storedVolume) << c.volume;
        EXPECT_FLOAT_EQ(voice->GetGroupGain(), c.storedGroup) << c.group;
        EXPECT_FLOAT_EQ(SourceGain(voice->GetSource()), c.storedVolume * c.storedGroup) << c.volume << " x " << c.group;
    }
}

// Fades advance on the engine clock when the gain is refreshed, and end in Update.
TEST_F(SoundVoiceTest, FadesOnTheEngineClock)
{
    enum TStart { kStop, kPauseFading, kResumeFading, kPlayFading };
    struct TCase {
        const char* name;
        TStart start;
        float gainAtHalf;
        ALint stateAtEnd;
        float gainAtEnd;
    };
    // The gain at the end is 1.0 even for stop and pause: once the fade out is over, the voice
    // returns to its full gain, so it is not left silent for its next use.
    const TCase cases[] = {
        {"stop", kStop, 0.5f, AL_STOPPED, 1.0f},
        {"pause", kPauseFading, 0.5f, AL_PAUSED, 1.0f},
        {"resume", kResumeFading, 0.5f, AL_PLAYING, 1.0f},
        {"play", kPlayFading, 0.5f, AL_PLAYING, 1.0f},
    };
    for (const TCase& c : cases) {
        std::unique_ptr<TSoundVoice> voice = MakeVoice(1048576, true);
        voice->Play(0.0f);
        switch (c.start) {
        case kStop:
            voice->Stop(1.5f);
            break;
        case kPauseFading:
            voice->SetPaused(true, 1.5f);
            break;
        case kResumeFading:
            voice->SetPaused(true, 0.0f);
            EXPECT_EQ(voice->GetState(), AL_PAUSED);
            voice->SetPaused(false, 1.5f);
            break;
        case kPlayFading:
            voice->Play(1.5f);
            break;
        }
        // The fade starts from the gain last set and shows at the next refresh.
        EXPECT_FLOAT_EQ(SourceGain(voice->GetSource()), 1.0f) << c.name;
        voice->SetGroupVolume(1.0f);
        const bool fadingOut = c.start == kStop || c.start == kPauseFading;
        // At zero elapsed time a fade out still has full gain, while a fade in drops the source to
        // 0, including the fading play of a voice that was already audible.
        EXPECT_FLOAT_EQ(SourceGain(voice->GetSource()), fadingOut ? 1.0f : 0.0f) << c.name;
        mClock.Advance(750);
        voice->SetGroupVolume(1.0f);
        voice->Update();
        EXPECT_NEAR(SourceGain(voice->GetSource()), c.gainAtHalf, 1e-4) << c.name;
        EXPECT_EQ(voice->GetState(), AL_PLAYING) << c.name << ": audible during the fade";
        EXPECT_EQ(SourceInt(voice->GetSource(), AL_SOURCE_STATE), AL_PLAYING) << c.name;
        mClock.Advance(750);
        // The order is the reverse of the half-way step: Update ends the finished fade and settles
        // the state, then the refresh sets the gain of a voice that no longer fades.
        voice->Update();
        voice->SetGroupVolume(1.0f);
        EXPECT_EQ(voice->GetState(), c.stateAtEnd) << c.name;
        EXPECT_EQ(SourceInt(voice->GetSource(), AL_SOURCE_STATE), c.stateAtEnd) << c.name;
        EXPECT_FLOAT_EQ(SourceGain(voice->GetSource()), c.gainAtEnd) << c.name;
    }
}

TEST_F(SoundVoiceTest, PlayAfterARefillRestartsTheStreamFromTheStart)
{
    std::unique_ptr<TSoundVoice> voice = MakeVoice(20 * kChunk, false);
    voice->Play(0.0f);
    // Eight chunks are read at creation, so a position above 1048576 means at least one refill has
    // replaced a played buffer. The queue then no longer begins at offset 0, and a replay has to
    // rebuild it.
    ASSERT_TRUE(UpdateUntil(*voice, [&] { return voice->GetReadPosition() > 1048576; }));
    const size_t readsBefore = mSource->ReadOffsets().size();
    voice->Play(0.0f);
    EXPECT_EQ(voice->GetReadPosition(), 8u * kChunk);
    const std::vector<uint32_t> reads = mSource->ReadOffsets();
    ASSERT_EQ(reads.size(), readsBefore + 8);
    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(reads[readsBefore + i], i * kChunk);
    EXPECT_EQ(SourceInt(voice->GetSource(), AL_BUFFERS_QUEUED), 8);
    EXPECT_EQ(SourceInt(voice->GetSource(), AL_SOURCE_STATE), AL_PLAYING);

    // A replay before any refill keeps what is queued: it already starts at 0.
    voice->Stop(0.0f);
    const size_t readsAfterStop = mSource->ReadOffsets().size();
    voice->Play(0.0f);
    EXPECT_EQ(mSource->ReadOffsets().size(), readsAfterStop);
    EXPECT_EQ(SourceInt(voice->GetSource(), AL_BUFFERS_QUEUED), 8);
}

// OpenAL reports no buffers as processed while a source loops, so with AL_LOOPING set a stream
// could never be refilled. The voice keeps the flag off there and handles looping itself.
TEST_F(SoundVoiceTest, LoopingReachesOpenAlOnlyForStaticVoices)
{
    for (bool streaming : {false, true}) {
        std::unique_ptr<TSoundVoice> voice = MakeVoice(streaming ? 2 * 1048576 : 4096, false);
        voice->SetLooping(true);
        EXPECT_EQ(SourceInt(voice->GetSource(), AL_LOOPING), streaming ? AL_FALSE : AL_TRUE);
        voice->SetLooping(false);
        EXPECT_EQ(SourceInt(voice->GetSource(), AL_LOOPING), AL_FALSE);
    }
}

} // namespace
