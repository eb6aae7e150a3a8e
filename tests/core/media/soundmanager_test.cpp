// Sound assets, instances and the manager on the null device, with the engine clock moved by hand:
// names and options, failed sounds, volumes, stops, pause orders, the dead-sound diagnostic and
// the completion queue.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/foundation/tsettings.h"
#include "core/media/tsound.h"
#include "core/media/tsoundinstance.h"
#include "core/media/tsoundmanager.h"
#include "tests/support/assetsupport.h"
#include "tests/support/logsupport.h"
#include "tests/support/soundsupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Plays small sounds and compares the manager's and the instances' answers with what the OpenAL
// source itself reports as state and gain. Two clocks run here: the engine clock, which drives
// fades and played time, moves when a test advances it, while the sound thread fills voices and
// notices finished ones in real time. So tests poll with WaitUntil for what that thread does, and
// read at once what a call must have done before it returned. Table-driven tests stop all sounds
// after a case, so that the next starts with none playing.
class SoundManagerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(mWorld.Manager().IsDeviceAvailable()); }

    // A playing instance of a sound that loops, so that only the test ends it.
    std::shared_ptr<TSoundInstance> PlayLooping(const char* name = "sounds/second.ogg")
    {
        // The sound is kept in mSound and not only in the returned instance: a looping instance
        // whose sound has no holder can be killed by the dead-sound check, which would end it in
        // the middle of a test.
        mSound = TSound::Get(name, true);
        return mSound ? Heard(mSound->Play(true, 0.0f)) : nullptr;
    }
    // The instance once the sound thread has filled and started its voice (it decodes the first
    // buffers, not the caller of Play).
    static std::shared_ptr<TSoundInstance> Heard(std::shared_ptr<TSoundInstance> instance)
    {
        if (instance) {
            // A voice that was stopped before its first fill counts as settled too, else the wait
            // would run on for a fill that may not come.
            EXPECT_TRUE(
                WaitUntil([&] { return !instance->GetVoice()->IsFillPending() || instance->GetVoice()->IsStopped(); }));
        }
        return instance;
    }
    static ALuint SourceOf(const std::shared_ptr<TSoundInstance>& instance)
    {
        return instance->GetVoice()->GetSource();
    }
    static ALint AlState(const std::shared_ptr<TSoundInstance>& instance)
    {
        return SourceInt(SourceOf(instance), AL_SOURCE_STATE);
    }
    static bool GainBecomes(const std::shared_ptr<TSoundInstance>& instance, float gain)
    {
        // Polled, since the sound thread moves the gain of a fade; the tolerance is far smaller
        // than the steps of 0.25 or more that the tests tell apart.
        return WaitUntil([&] { return std::fabs(SourceGain(SourceOf(instance)) - gain) < 0.02f; });
    }

    // Declared before mSound, so it is destroyed after it and the sound is let go while the world
    // still stands.
    TSoundWorld mWorld{true};
    std::shared_ptr<TSound> mSound;
};

TEST_F(SoundManagerTest, NamesCarryGroupAndMemoryOptions)
{
    struct TCase {
        const char* name;
        int32_t group;
        bool inMemory;
        const char* file;
    };
    // The file name is lowercased and gets its extension when it has none, even with options
    // behind it. Options may come in either order. A group number is read up to the first
    // character that is no digit, so "3x" gives 3 and an empty value gives 0, and an unknown
    // option changes nothing.
    const TCase cases[] = {
        {"Sounds/Short.ogg?group=1", 1, false, "sounds/short.ogg"},
        {"sounds/short.ogg?group=", 0, false, "sounds/short.ogg"},
        {"sounds/short.ogg?inmemory", 0, true, "sounds/short.ogg"},
        {"sounds/short?inmemory?group=12", 12, true, "sounds/short.ogg"},
        {"sounds/short.ogg?group=3x?inmemory", 3, true, "sounds/short.ogg"},
        {"sounds/short.ogg?loud", 0, false, "sounds/short.ogg"},
        {"sounds/short", 0, false, "sounds/short.ogg"},
    };
    for (const TCase& c : cases) {
        std::shared_ptr<TSound> sound = TSound::Get(c.name, true);
        ASSERT_NE(sound, nullptr) << c.name;
        EXPECT_EQ(sound->GetGroup(), c.group) << c.name;
        EXPECT_EQ(sound->IsInMemory(), c.inMemory) << c.name;
        EXPECT_STREQ(sound->GetName().CStr(), c.file) << c.name;
        EXPECT_EQ(sound->GetLoadState(), kAssetLoaded) << c.name;
        EXPECT_NEAR(sound->GetDuration(), 0.1f, 1e-4) << c.name;
    }
}

TEST_F(SoundManagerTest, TheWholeNameChoosesTheCachedSound)
{
    std::shared_ptr<TSound> music = TSound::Get("sounds/second.ogg?group=1", false);
    ASSERT_NE(music, nullptr);
    // Letter case does not matter, in the options either, so this finds the same object; the name
    // without options below is a separate sound with its own group.
    EXPECT_EQ(TSound::Get("SOUNDS/Second.OGG?GROUP=1", false), music);
    std::shared_ptr<TSound> plain = TSound::Get("sounds/second.ogg", false);
    ASSERT_NE(plain, nullptr);
    EXPECT_NE(plain, music);
    EXPECT_EQ(plain->GetGroup(), 0);
    EXPECT_EQ(std::dynamic_pointer_cast<TSound>(GetAssetManager()->LoadAsset("sounds/second.ogg", false, false)), plain)
        << "the asset manager finds sounds by name";
    // A sound asked for in the background plays once the loader has opened it.
    std::shared_ptr<TSoundInstance> instance = Heard(music->Play(false, 0.0f));
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(music->GetLoadState(), kAssetLoaded);
    EXPECT_EQ(instance->GetGroup(), 1);
    EXPECT_NEAR(plain->GetDuration(), 1.0f, 1e-4);
}

// A damaged or a missing sound file is asked for again and again (each button, each scene, under
// other options): the run says it once, in one line that names the file and says why; a new run
// (a new manager) says it again.
TEST_F(SoundManagerTest, ASoundThatCannotPlayIsSaidOncePerRun)
{
    mWorld.Write("sounds/broken.ogg", "not a sound");
    // Each run makes 15 failing asks that name a file, 6 for the absent one and 9 for the broken
    // one, and still logs these two lines. Spelling, options and a missing extension must
    // therefore all lead to the same file before it is noted as said.
    const std::vector<std::string> expected = {
        "TSound Loader: No valid sound file found: sounds/absent.ogg (no such file)",
        "TSound Loader: No valid sound file found: sounds/broken.ogg (OGG file could not be opened: not an Ogg "
        "Vorbis stream)",
    };
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        if (run > 0)
            TSoundManager::Install(std::make_unique<TSoundManager>());
        // Captured anew in each run, so the second run has to log both lines again by itself.
        TLogCapture log;
        for (int ask = 0; ask < 3; ++ask) {
            // A name with no file in it gives null and says nothing; the comparison of the whole
            // log at the end would show an extra line.
            EXPECT_EQ(TSound::Get("", true), nullptr);
            EXPECT_EQ(TSound::Get("?inmemory", true), nullptr);
            EXPECT_EQ(TSound::Get("sounds/absent.ogg?group=2", true), nullptr);
            EXPECT_EQ(TSound::Get("Sounds/Absent.ogg?inmemory", false), nullptr);
            for (const char* name : {"sounds/broken", "sounds/broken.ogg?inmemory", "sounds/broken.ogg?group=1"}) {
                // Let go at once: the next ask makes and loads the sound anew.
                std::shared_ptr<TSound> broken = TSound::Get(name, ask % 2 == 0);
                // Unlike an absent file, a damaged one still gives a sound object; the failure
                // shows in its load state, its zero duration and a Play that returns null.
                ASSERT_NE(broken, nullptr) << name;
                // Asked before the state, because odd asks load in the background: the load has to
                // be over once the duration is known, or the state below might not be final.
                EXPECT_EQ(broken->GetDuration(), 0.0f) << name;
                EXPECT_EQ(broken->GetLoadState(), kAssetFailed) << name;
                EXPECT_EQ(broken->Play(false, 0.0f), nullptr) << name;
            }
        }
        EXPECT_EQ(log.Lines(), expected);
        EXPECT_EQ(mWorld.Manager().PlayingCount(), 0u);
    }
}

TEST_F(SoundManagerTest, GainIsInstanceVolumeTimesClampedGroupVolume)
{
    struct TCase {
        float master;
        int32_t group;    // the sound's group
        float groupValue; // set for the group unless negative
        float volume;     // the instance's volume
        float gain;
    };
    // The gain is volume times the product of master and group, with that product held to 1.
    // Master 2.0 and group 0.25 give 0.5, and volume 0.5 makes it 0.25; were the master clamped
    // first, the result would be 0.125. The case of a group never set has to stay first, since the
    // later ones set group 4.
    const TCase cases[] = {
        {0.5f, 4, -1.0f, 1.0f, 0.5f}, // a group never set plays at the master volume
        {1.0f, 4, 2.0f, 1.0f, 1.0f},  // clamped in the voice
        {0.0f, 4, 2.0f, 1.0f, 0.0f},  // master 0 silences every group
        {0.5f, 4, 0.5f, 1.0f, 0.25f}, {2.0f, 4, 0.25f, 0.5f, 0.25f}, {1.0f, 0, 0.3f, 1.0f, 0.3f},
    };
    for (const TCase& c : cases) {
        TSoundWorld::WaitPasses();
        std::shared_ptr<TSound> sound =
            TSound::Get(("sounds/second.ogg?group=" + std::to_string(c.group)).c_str(), true);
        ASSERT_NE(sound, nullptr);
        std::shared_ptr<TSoundInstance> instance = Heard(sound->Play(true, 0.0f));
        ASSERT_NE(instance, nullptr);
        instance->SetVolume(c.volume);
        mWorld.Manager().SetMasterVolume(c.master);
        if (c.groupValue >= 0.0f)
            mWorld.Manager().SetGroupVolume(c.group, c.groupValue);
        // Read once without polling: a volume change must have reached the source when the setter
        // returns.
        EXPECT_NEAR(SourceGain(SourceOf(instance)), c.gain, 1e-5) << c.master << " " << c.groupValue;
        // The master volume is kept as it was given, even the 2.0 that is above full gain.
        EXPECT_FLOAT_EQ(mWorld.Manager().GetMasterVolume(), c.master);
        mWorld.Manager().StopAll();
        mWorld.Manager().SetGroupVolume(c.group, 1.0f);
    }
}

TEST_F(SoundManagerTest, AFadingStopIsNotRestartedButAnImmediateOneWins)
{
    enum TSecond { kFadeOne, kNow, kPauseFading };
    for (TSecond second : {kFadeOne, kNow, kPauseFading}) {
        std::shared_ptr<TSoundInstance> instance = PlayLooping();
        ASSERT_NE(instance, nullptr);
        instance->Stop(2.0f);
        if (second == kFadeOne)
            instance->Stop(1.0f);
        else if (second == kNow)
            instance->Stop(0.0f);
        else
            instance->SetPaused(true, 1.0f);
        // Both an immediate stop and a pause end a fading instance on the spot. The pause asks for
        // a fade of its own, but an instance on its way out is stopped, not paused.
        if (second != kFadeOne) {
            EXPECT_EQ(AlState(instance), AL_STOPPED) << second;
            // The source is silent already, but the manager may let go of the instance a little
            // later, hence the wait.
            EXPECT_TRUE(WaitUntil([&] { return !mWorld.Manager().IsPlaying(instance); })) << second;
            continue;
        }
        // Halfway through the two seconds the gain is 0.5. Had the second Stop put its one-second
        // fade in place, that fade would have reached 0 by now.
        mWorld.Advance(1000);
        EXPECT_TRUE(GainBecomes(instance, 0.5f)) << "still the first fade";
        EXPECT_EQ(AlState(instance), AL_PLAYING);
        mWorld.Advance(1000);
        EXPECT_TRUE(WaitUntil([&] { return !mWorld.Manager().IsPlaying(instance); }));
        EXPECT_EQ(AlState(instance), AL_STOPPED);
        // The flag stays set after the fade has ended, so it tells that a stop was ordered, not
        // that one is still running.
        EXPECT_TRUE(instance->IsStopping());
    }
}

// The caller's pause and the engine's pause: the voice plays only when both are clear.
TEST_F(SoundManagerTest, PauseOrders)
{
    struct TCase {
        const char* steps; // U/u: user pause/resume, S/s: system pause/resume
        ALint state;
    };
    // Each pause is a flag and not a counter: "SSs" plays again after a single resume. The two
    // flags are independent: in "USs" the engine resumes but the caller's pause still holds, and
    // only the added u in "USsu" lets the voice play.
    const TCase cases[] = {
        {"USs", AL_PAUSED},  {"USsu", AL_PLAYING}, {"SUu", AL_PAUSED}, {"SUus", AL_PLAYING},
        {"SSs", AL_PLAYING}, {"Uu", AL_PLAYING},   {"UU", AL_PAUSED},  {"SsU", AL_PAUSED},
    };
    for (const TCase& c : cases) {
        std::shared_ptr<TSoundInstance> instance = PlayLooping();
        ASSERT_NE(instance, nullptr);
        mWorld.Advance(100);
        for (const char* step = c.steps; *step != 0; ++step) {
            switch (*step) {
            case 'U':
            case 'u':
                instance->SetPaused(*step == 'U', 0.0f);
                break;
            default:
                mWorld.Manager().SetPaused(*step == 'S');
                break;
            }
        }
        EXPECT_EQ(AlState(instance), c.state) << c.steps;
        EXPECT_EQ(instance->GetVoice()->GetState(), c.state) << c.steps;
        // The played time runs only while the voice plays.
        const uint32_t before = instance->GetPlayedTime();
        mWorld.Advance(250);
        EXPECT_EQ(instance->GetPlayedTime() - before, c.state == AL_PLAYING ? 250u : 0u) << c.steps;
        // The engine's pause belongs to the manager and would outlast the case, so that the next
        // case's sound would start paused.
        mWorld.Manager().SetPaused(false);
        mWorld.Manager().StopAll();
    }
}

TEST_F(SoundManagerTest, EnginePauseStopsAFadingInstanceAndResumeLeavesItStopped)
{
    std::shared_ptr<TSoundInstance> instance = PlayLooping();
    ASSERT_NE(instance, nullptr);
    instance->Stop(2.0f);
    // A pause would freeze the fade and a resume would bring back a sound that was told to end, so
    // the engine's pause finishes the stop instead.
    mWorld.Manager().SetPaused(true);
    EXPECT_EQ(AlState(instance), AL_STOPPED);
    mWorld.Manager().SetPaused(false);
    EXPECT_EQ(AlState(instance), AL_STOPPED);
    // The caller's resume does not revive it either; a stopped instance plays again through Play.
    instance->SetPaused(false, 0.0f);
    EXPECT_EQ(AlState(instance), AL_STOPPED);

    // A sound started while the engine is paused waits for the resume.
    mWorld.Manager().SetPaused(true);
    std::shared_ptr<TSoundInstance> later = mSound->Play(true, 0.0f);
    ASSERT_NE(later, nullptr);
    EXPECT_TRUE(later->IsSystemPaused());
    // Only "not playing" is asked for, because the source's exact state before its first start is
    // of no interest here.
    EXPECT_NE(AlState(later), AL_PLAYING);
    mWorld.Manager().SetPaused(false);
    EXPECT_TRUE(WaitUntil([&] { return AlState(later) == AL_PLAYING; }));
}

TEST_F(SoundManagerTest, StopSoundByFade)
{
    std::shared_ptr<TSound> other = TSound::Get("sounds/short.ogg", true);
    ASSERT_NE(other, nullptr);
    // An instance of another sound, which has to outlive each case: stopping a sound may touch its
    // own instances only.
    std::shared_ptr<TSoundInstance> bystander = Heard(other->Play(true, 0.0f));
    struct TCase {
        const char* name;
        float first;
        float second; // negative: none
        bool goneAtOnce;
    };
    const TCase cases[] = {
        {"immediate", 0.0f, -1.0f, true},
        {"fading", 2.0f, -1.0f, false},
        {"fading, again fading", 2.0f, 1.0f, false},
        {"fading, then at once", 2.0f, 0.0f, true},
    };
    for (const TCase& c : cases) {
        std::shared_ptr<TSoundInstance> first = PlayLooping();
        // A second instance of the same sound, as a stop through the sound must reach all of its
        // instances.
        std::shared_ptr<TSoundInstance> second = Heard(mSound->Play(true, 0.0f));
        ASSERT_NE(second, nullptr);
        mSound->Stop(c.first);
        if (c.second >= 0.0f) {
            mWorld.Advance(1000);
            mSound->Stop(c.second);
        }
        for (const auto& instance : {first, second}) {
            // No wait here: an immediate stop through the sound takes its instances off the
            // manager's list before it returns, while fading ones stay listed.
            EXPECT_EQ(!mWorld.Manager().IsPlaying(instance), c.goneAtOnce) << c.name;
            EXPECT_EQ(AlState(instance) == AL_STOPPED, c.goneAtOnce) << c.name;
        }
        if (!c.goneAtOnce) {
            TSoundWorld::WaitPasses();
            EXPECT_TRUE(mWorld.Manager().IsPlaying(first)) << c.name << ": fading";
            // The fade ends 2000 ms after the first stop. Where a second stop was given, 1000 ms
            // have already passed, so 1000 remain.
            mWorld.Advance(c.second >= 0.0f ? 1000 : 2000);
            EXPECT_TRUE(WaitUntil([&] {
                return !mWorld.Manager().IsPlaying(first) && !mWorld.Manager().IsPlaying(second);
            })) << c.name;
        }
        EXPECT_TRUE(mWorld.Manager().IsPlaying(bystander)) << c.name;
    }
    mWorld.Manager().StopAll();
    EXPECT_EQ(mWorld.Manager().PlayingCount(), 0u);
    EXPECT_EQ(AlState(bystander), AL_STOPPED);
    // A null sound has to be accepted; nothing plays any more, so the call itself is all that is
    // tried.
    mWorld.Manager().StopSound(nullptr, 0.0f);
}

TEST_F(SoundManagerTest, ReplayingAStoppedInstanceHandsItBackToTheManager)
{
    std::shared_ptr<TSoundInstance> instance = PlayLooping("sounds/long.ogg");
    ASSERT_NE(instance, nullptr);
    // The immediate stop takes the instance off the manager's list, while the test still holds it.
    // Playing it again must therefore put it back on the list as well as start its source.
    mSound->Stop(0.0f);
    EXPECT_FALSE(mWorld.Manager().IsPlaying(instance));
    instance->Play(0.0f);
    EXPECT_TRUE(mWorld.Manager().IsPlaying(instance)) << "else nothing would refill its stream";
    EXPECT_EQ(AlState(instance), AL_PLAYING);
}

// A fade belongs to the last play, resume or stop: an older one neither shapes the gain of a
// newer command nor ends it.
TEST_F(SoundManagerTest, ALaterPlayResumeOrStopReplacesTheRunningFade)
{
    enum TFirst { kPauseFading, kStopFading, kPlayFading };
    enum TThen { kResume, kResumeFading, kPlay };
    struct TCase {
        const char* name;
        TFirst first;
        TThen then;
        float gainNow; // at once after the second command
    };
    // Commands without a fade must bring full gain at once. A fading resume starts its own fade
    // from 0 instead of going on from the 0.5 that the pause had reached.
    const TCase cases[] = {
        {"fading pause, resume", kPauseFading, kResume, 1.0f},
        {"fading pause, fading resume", kPauseFading, kResumeFading, 0.0f},
        {"fading stop, play", kStopFading, kPlay, 1.0f},
        {"fading play, play", kPlayFading, kPlay, 1.0f},
    };
    for (const TCase& c : cases) {
        std::shared_ptr<TSoundInstance> instance = PlayLooping();
        ASSERT_NE(instance, nullptr);
        switch (c.first) {
        case kPauseFading:
            instance->SetPaused(true, 1.0f);
            break;
        case kStopFading:
            instance->Stop(1.0f);
            break;
        case kPlayFading:
            instance->Play(1.0f);
            break;
        }
        // Half of the one-second fade, where the gain is 0.5 whether it falls for a pause or stop
        // or rises for a play, so one check fits all cases.
        mWorld.Advance(500);
        EXPECT_TRUE(GainBecomes(instance, 0.5f)) << c.name;
        switch (c.then) {
        case kResume:
            instance->SetPaused(false, 0.0f);
            break;
        case kResumeFading:
            instance->SetPaused(false, 0.25f);
            break;
        case kPlay:
            instance->Play(0.0f);
            break;
        }
        // The engine clock stands still while this polls, so a new fade cannot move on and its
        // starting gain can be seen.
        EXPECT_TRUE(GainBecomes(instance, c.gainNow)) << c.name;
        // Past the end of the first fade.
        mWorld.Advance(1000);
        // Gives the sound thread the chance to act on the old fade's end. If that were still
        // pending, it would now pause or stop the instance, and the checks below would catch it.
        TSoundWorld::WaitPasses();
        EXPECT_TRUE(GainBecomes(instance, 1.0f)) << c.name;
        EXPECT_EQ(instance->GetVoice()->GetState(), AL_PLAYING) << c.name;
        EXPECT_EQ(AlState(instance), AL_PLAYING) << c.name;
        EXPECT_FALSE(instance->IsStopping()) << c.name;
        EXPECT_FALSE(instance->IsUserPaused()) << c.name;
        EXPECT_TRUE(mWorld.Manager().IsPlaying(instance)) << c.name;
        mWorld.Manager().StopAll();
    }
}

TEST_F(SoundManagerTest, ALoopingSoundDroppedWhilePlayingIsKilledWhenAsked)
{
    struct TCase {
        const char* name;
        bool loop;
        bool warn;
        bool killed;
    };
    // With the setting on, an instance without an owner is killed if it loops or its group is not
    // 0. With the setting off even a looping one in group 2 plays on.
    const TCase cases[] = {
        {"sounds/second.ogg?group=2", false, true, true},
        {"sounds/second.ogg", true, true, true},
        {"sounds/long.ogg", false, true, false}, // group 0 and not looping: plays to its end
        {"sounds/second.ogg?group=2", true, false, false},
    };
    for (const TCase& c : cases) {
        SetConfigValue(SettingKeys::kWarnOnDeadSound, c.warn ? "1" : "0");
        TLogCapture log;
        std::shared_ptr<TSound> sound = TSound::Get(c.name, true);
        ASSERT_NE(sound, nullptr);
        std::shared_ptr<TSoundInstance> instance = Heard(sound->Play(c.loop, 0.0f));
        ASSERT_NE(instance, nullptr);
        // This drops the test's hold on the sound while its instance is still held and playing,
        // which is the state the check looks for.
        sound.reset();
        if (c.killed) {
            EXPECT_TRUE(WaitUntil([&] { return !mWorld.Manager().IsPlaying(instance); })) << c.name;
            // Exactly one line: the kill must not be reported again on a later look at the same
            // instance.
            EXPECT_EQ(log.Matching("]::IsDonePlaying() notices no owner - calls Kill.").size(), 1u) << c.name;
            EXPECT_EQ(log.Matching(":sounds/").size(), 1u) << c.name;
            EXPECT_EQ(AlState(instance), AL_STOPPED);
        } else {
            // That nothing happens can be shown only after the sound thread has had time to look
            // at the instance.
            TSoundWorld::WaitPasses();
            EXPECT_TRUE(mWorld.Manager().IsPlaying(instance)) << c.name;
            EXPECT_TRUE(log.Matching("notices no owner").empty()) << c.name;
        }
        mWorld.Manager().StopAll();
    }
    SetConfigValue(SettingKeys::kWarnOnDeadSound, "");
}

// Counts completions by the way they arrive: directly from a stop, or later through the queue once
// the time has come. What comes by another way lands in mOther, which has to stay 0.
class TCountingSoundListener : public TSoundCompletionListener {
public:
    void OnDoneDirect(const std::shared_ptr<TSoundInstance>&, bool direct) override { direct ? ++mDirect : ++mOther; }
    void OnDone(const std::shared_ptr<TSoundInstance>&) override { ++mOther; }
    void OnDoneAtTime(const std::shared_ptr<TSoundInstance>&) override { ++mTimed; }
    int mDirect = 0;
    int mTimed = 0;
    int mOther = 0;
};

TEST_F(SoundManagerTest, CompletionsWaitForTheInstanceClock)
{
    // The voices are given its address, so it is declared before the instances, and both sounds
    // have ended before it goes out of scope.
    TCountingSoundListener listener;
    mWorld.Manager().Update();
    std::shared_ptr<TSound> sound = TSound::Get("sounds/short.ogg", true);
    std::shared_ptr<TSoundInstance> instance = Heard(sound->Play(false, 0.0f));
    instance->GetVoice()->SetListener(&listener);
    // The source stops on its own and the sound thread queues the notification.
    ASSERT_TRUE(WaitUntil([&] { return !mWorld.Manager().IsPlaying(instance); }));
    // The source ran out in real time while the engine clock stood still, so the notice waits in
    // the queue although the sound is no longer listed as playing.
    EXPECT_EQ(mWorld.Manager().QueuedCallbacks(), 1u);
    mWorld.Advance(50);
    mWorld.Manager().Update();
    EXPECT_EQ(listener.mTimed, 0) << "the clock is before the sound's 100 ms";
    EXPECT_EQ(mWorld.Manager().QueuedCallbacks(), 1u);
    // The two steps of 50 ms make exactly 100, and reaching the sound's length is enough; the
    // clock need not pass it.
    mWorld.Advance(50);
    mWorld.Manager().Update();
    EXPECT_EQ(listener.mTimed, 1);
    EXPECT_EQ(mWorld.Manager().QueuedCallbacks(), 0u);

    // On the main thread a stop notifies at once, and only once.
    std::shared_ptr<TSoundInstance> again = Heard(sound->Play(true, 0.0f));
    again->GetVoice()->SetListener(&listener);
    again->Stop(0.0f);
    again->Stop(0.0f);
    EXPECT_EQ(listener.mDirect, 1);
    EXPECT_EQ(listener.mOther, 0);
}

} // namespace
