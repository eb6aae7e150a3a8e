// The sound thread against the main thread: plays, stops, pauses and volume changes while streams
// refill; the manager destroyed while instances fade, with instances outliving it; the last
// references to instances and sounds let go on the sound thread.
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/media/tsound.h"
#include "core/media/tsoundinstance.h"
#include "core/media/tsoundmanager.h"
#include "tests/support/assetsupport.h"
#include "tests/support/soundsupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// A small deterministic generator, so a failing run can be repeated.
class TDice {
public:
    uint32_t Roll(uint32_t sides)
    {
        mState = mState * 1664525u + 1013904223u;
        return (mState >> 8) % sides;
    }

private:
    uint32_t mState = 12345;
};

TEST(SoundManagerThreadTest, MainThreadDrivesInstancesWhileStreamsRun)
{
    TSoundWorld world(false);
    TSoundManager& manager = world.Manager();
    std::vector<std::shared_ptr<TSound>> sounds = {
        TSound::Get("sounds/long.ogg", true), TSound::Get("sounds/long.ogg?inmemory?group=1", true),
        TSound::Get("sounds/short.ogg?group=2", true), TSound::Get("sounds/second.ogg", true)};
    for (const auto& sound : sounds)
        ASSERT_NE(sound, nullptr);
    std::vector<std::shared_ptr<TSoundInstance>> playing;
    TDice dice;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    while (std::chrono::steady_clock::now() < end) {
        const auto& sound = sounds[dice.Roll(static_cast<uint32_t>(sounds.size()))];
        std::shared_ptr<TSoundInstance> some =
            playing.empty() ? nullptr : playing[dice.Roll(static_cast<uint32_t>(playing.size()))];
        const float fade = dice.Roll(2) == 0 ? 0.0f : 0.2f;
        switch (dice.Roll(11)) {
        case 0:
        case 1:
            if (playing.size() < 12)
                playing.push_back(sound->Play(dice.Roll(2) == 0, fade));
            break;
        case 2:
            if (some)
                some->Stop(fade);
            break;
        case 3:
            if (some)
                some->SetPaused(dice.Roll(2) == 0, fade);
            break;
        case 4:
            manager.SetPaused(dice.Roll(2) == 0);
            break;
        case 5:
            manager.SetMasterVolume(dice.Roll(2) == 0 ? 0.0f : 1.0f);
            break;
        case 6:
            manager.SetGroupVolume(static_cast<int>(dice.Roll(3)), static_cast<float>(dice.Roll(5)) * 0.5f);
            break;
        case 7:
            if (some) {
                some->SetVolume(static_cast<float>(dice.Roll(3)) * 0.5f);
                some->SetLooping(dice.Roll(2) == 0);
            }
            break;
        case 8:
            sound->Stop(fade);
            break;
        case 9:
            if (some)
                some->Play(fade);
            break;
        default:
            if (!playing.empty())
                playing.erase(playing.begin() + static_cast<long>(dice.Roll(static_cast<uint32_t>(playing.size()))));
            break;
        }
        manager.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    manager.SetPaused(false);
    manager.StopAll();
    EXPECT_EQ(manager.PlayingCount(), 0u);
    for (const auto& instance : playing)
        EXPECT_TRUE(instance->GetVoice()->IsStopped());
}

TEST(SoundManagerThreadTest, ManagerDestroyedWhileInstancesFadeAndInstancesOutliveIt)
{
    TSoundWorld world(false);
    std::shared_ptr<TSound> stream = TSound::Get("sounds/long.ogg", true);
    std::shared_ptr<TSound> clip = TSound::Get("sounds/second.ogg", true);
    ASSERT_NE(stream, nullptr);
    ASSERT_NE(clip, nullptr);
    std::vector<std::shared_ptr<TSoundInstance>> instances;
    for (int i = 0; i < 6; ++i)
        instances.push_back((i % 2 == 0 ? stream : clip)->Play(true, 0.5f));
    for (size_t i = 0; i < instances.size(); ++i) {
        if (i % 3 == 0)
            instances[i]->Stop(1.0f);
        else if (i % 3 == 1)
            instances[i]->SetPaused(true, 1.0f);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    TSoundManager::Destroy();
    EXPECT_EQ(TSoundManager::Instance(), nullptr);
    for (const auto& instance : instances) {
        EXPECT_TRUE(instance->IsStopping());
        EXPECT_TRUE(instance->GetVoice()->IsStopped());
        instance->SetPaused(false, 0.0f);
        instance->SetVolume(0.5f);
        instance->Stop(0.0f);
    }
    // Without a manager a sound still makes instances; nothing updates them.
    std::shared_ptr<TSoundInstance> orphan = clip->Play(false, 0.0f);
    ASSERT_NE(orphan, nullptr);
    orphan->Stop(0.0f);
    instances.clear();
}

TEST(SoundManagerThreadTest, LastReferencesGoOnTheSoundThread)
{
    TSoundWorld world(false);
    std::weak_ptr<TSound> streamed;
    std::weak_ptr<TSound> inMemory;
    {
        std::shared_ptr<TSound> stream = TSound::Get("sounds/long.ogg", true);
        std::shared_ptr<TSound> clip = TSound::Get("sounds/short.ogg?inmemory", true);
        ASSERT_NE(stream, nullptr);
        ASSERT_NE(clip, nullptr);
        streamed = stream;
        inMemory = clip;
        // The clip ends by itself; the stream ends at the end of its fade.
        clip->Play(false, 0.0f);
        stream->Play(false, 0.0f)->Stop(0.1f);
    }
    EXPECT_TRUE(WaitUntil([&] { return world.Manager().PlayingCount() == 0; }));
    EXPECT_TRUE(streamed.expired());
    EXPECT_TRUE(inMemory.expired());
}

// A sound the loader is still opening (the loader held at a gate in the step before it): Play
// answers at once without waiting for the load, the sound starts once the loader has opened it,
// and one stopped before that is never filled nor heard.
TEST(SoundManagerThreadTest, ASoundStillLoadingStartsOnceOpenedUnlessStoppedFirst)
{
    TSoundWorld world(false);
    for (bool stopFirst : {false, true}) {
        TGate gate;
        std::shared_ptr<TFakeAsset> before = TFakeAsset::Create(stopFirst ? "before, stopped" : "before, played");
        before->mGate = &gate;
        before->QueueLoad(false);
        ASSERT_TRUE(gate.WaitArrived()) << stopFirst;
        // A name of its own each time: the sound is not in the cache yet.
        std::shared_ptr<TSound> sound =
            TSound::Get(stopFirst ? "sounds/second.ogg?group=1" : "sounds/second.ogg", false);
        ASSERT_NE(sound, nullptr);
        std::shared_ptr<TSoundInstance> instance = sound->Play(true, 0.0f);
        ASSERT_NE(instance, nullptr) << stopFirst;
        EXPECT_EQ(sound->GetLoadState(), kAssetNotLoaded) << stopFirst << ": Play waited for the load";
        if (stopFirst)
            instance->Stop(0.5f);
        gate.Open();
        ASSERT_TRUE(WaitUntil([&] { return sound->GetLoadState() == kAssetLoaded; })) << stopFirst;
        const ALuint source = instance->GetVoice()->GetSource();
        if (stopFirst) {
            EXPECT_TRUE(WaitUntil([&] { return !world.Manager().IsPlaying(instance); }));
            EXPECT_TRUE(instance->GetVoice()->IsFillPending()) << "filled after its stop";
            EXPECT_NE(SourceInt(source, AL_SOURCE_STATE), AL_PLAYING);
        } else {
            EXPECT_TRUE(WaitUntil([&] { return SourceInt(source, AL_SOURCE_STATE) == AL_PLAYING; }));
            EXPECT_FALSE(instance->GetVoice()->IsFillPending());
        }
        instance->Stop(0.0f);
    }
}

// The end of a sound's load wakes the sound thread: with no pass on a timer, a sound played while
// the loader still opens it starts once it is open, and one that does not open ends.
TEST(SoundManagerThreadTest, TheEndOfASoundsLoadWakesTheSoundThread)
{
    TSoundWorld world(false);
    world.Write("sounds/broken.ogg", "not a sound");
    world.Manager().SetPassPeriod(std::chrono::hours(1));
    for (bool opens : {true, false}) {
        SCOPED_TRACE(opens ? "opens" : "does not open");
        TGate gate;
        std::shared_ptr<TFakeAsset> before = TFakeAsset::Create("before");
        before->mGate = &gate;
        before->QueueLoad(false);
        ASSERT_TRUE(gate.WaitArrived());
        std::shared_ptr<TSound> sound = TSound::Get(opens ? "sounds/second.ogg" : "sounds/broken.ogg", false);
        ASSERT_NE(sound, nullptr);
        std::shared_ptr<TSoundInstance> instance = sound->Play(true, 0.0f);
        ASSERT_NE(instance, nullptr);
        ASSERT_EQ(sound->GetLoadState(), kAssetNotLoaded) << "Play waited for the load";
        gate.Open();
        if (opens) {
            EXPECT_TRUE(
                WaitUntil([&] { return SourceInt(instance->GetVoice()->GetSource(), AL_SOURCE_STATE) == AL_PLAYING; }));
        } else {
            EXPECT_TRUE(WaitUntil([&] { return !world.Manager().IsPlaying(instance); }));
        }
        instance->Stop(0.0f);
    }
}

} // namespace
