// Sound without an audio device: the manager still runs, playing gives silent instances, and
// those leave the playing set after their time or when stopped. OpenAL reads its backend once per
// process, so each of these tests needs a process of its own (ctest runs them that way).
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "core/media/tsound.h"
#include "core/media/tsoundinstance.h"
#include "core/media/tsoundmanager.h"
#include "tests/support/assetsupport.h"
#include "tests/support/logsupport.h"
#include "tests/support/soundsupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

class SoundNoDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An unknown backend: OpenAL opens no device.
        setenv("ALSOFT_DRIVERS", "nodevice", 1);
        mLog = std::make_unique<TLogCapture>();
        mWorld = std::make_unique<TSoundWorld>(true);
        if (mWorld->Manager().IsDeviceAvailable())
            GTEST_SKIP() << "OpenAL was opened earlier in this process";
    }
    void TearDown() override
    {
        mWorld.reset();
        setenv("ALSOFT_DRIVERS", "null", 1);
    }

    std::unique_ptr<TLogCapture> mLog;
    std::unique_ptr<TSoundWorld> mWorld;
};

TEST_F(SoundNoDeviceTest, SilentInstancesEndAfterTheirTime)
{
    EXPECT_TRUE(mLog->Contains("[TSoundManagerData] Cannot create OpenAL device!"));
    EXPECT_EQ(mWorld->Manager().GetContext(), nullptr);
    std::shared_ptr<TSound> sound = TSound::Get("sounds/second.ogg", true);
    ASSERT_NE(sound, nullptr);
    std::shared_ptr<TSoundInstance> once = sound->Play(false, 0.0f);
    std::shared_ptr<TSoundInstance> looping = sound->Play(true, 0.0f);
    ASSERT_NE(once, nullptr);
    ASSERT_NE(looping, nullptr);
    EXPECT_FALSE(once->GetVoice()->HasSource());
    mWorld->Advance(900);
    TSoundWorld::WaitPasses();
    EXPECT_TRUE(mWorld->Manager().IsPlaying(once)) << "before its one second";
    mWorld->Advance(100);
    EXPECT_TRUE(WaitUntil([&] { return !mWorld->Manager().IsPlaying(once); }));
    mWorld->Advance(10000);
    TSoundWorld::WaitPasses();
    EXPECT_TRUE(mWorld->Manager().IsPlaying(looping)) << "a loop stays until stopped";

    // A paused one keeps its time.
    std::shared_ptr<TSoundInstance> paused = sound->Play(false, 0.0f);
    paused->SetPaused(true, 0.0f);
    mWorld->Advance(5000);
    TSoundWorld::WaitPasses();
    EXPECT_TRUE(mWorld->Manager().IsPlaying(paused));
    mWorld->Manager().StopAll();
    EXPECT_EQ(mWorld->Manager().PlayingCount(), 0u);
}

TEST_F(SoundNoDeviceTest, StopSoundRemovesSilentInstances)
{
    std::shared_ptr<TSound> sound = TSound::Get("sounds/long.ogg", true);
    ASSERT_NE(sound, nullptr);
    std::shared_ptr<TSoundInstance> instance = sound->Play(true, 0.0f);
    ASSERT_NE(instance, nullptr);
    instance->SetVolume(0.5f);
    instance->SetPaused(true, 1.0f);
    instance->SetPaused(false, 1.0f);
    mWorld->Manager().SetMasterVolume(0.5f);
    EXPECT_TRUE(mWorld->Manager().IsPlaying(instance));
    sound->Stop(0.0f);
    EXPECT_FALSE(mWorld->Manager().IsPlaying(instance));
    EXPECT_TRUE(instance->IsStopping());
}

} // namespace
