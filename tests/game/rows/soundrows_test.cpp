// The sound rows of the game's Lua API on the null audio device and the hand-moved clock: the
// play type's routing, random picks, the voice-over's ducking, the master fade and the ambient
// groups.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>

#include "core/media/tsoundmanager.h"
#include "game/core/tgame.h"
#include "game/ui/tsoundcontoller.h"
#include "tests/support/gamesupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Runs Lua chunks that play, stop and fade sounds, then checks the outcome through the sound
// controller, the sound manager and the game object. Setup writes short generated tones under the
// paths the chunks name before it creates the game. Tests that depend on time step frames through
// one helper, so voices and fades advance by fixed amounts. Lua globals set in one chunk are still
// there for the next chunk of the same test, and several expectations rely on that.
class SoundRowsTest : public TGameTest {
protected:
    void SetUp() override
    {
        TGameTest::SetUp();
        mSounds = std::make_unique<TGameSounds>();
        // The four tables are empty, so this script brings in no music or ambients; the ambient
        // test starts from an empty list.
        WriteAsset("scripts/base/common/default_sounds.lua",
                   "Musics = {} Ambients = {} ISpyMusics = {} ISpyAmbients = {}");
        WriteAsset("audio/sfx/bell.ogg", OggToneFile(1.0));
        for (const char* name : {"audio/sfx/chime1.ogg", "audio/sfx/chime2.ogg", "audio/sfx/chime3.ogg"})
            WriteAsset(name, OggToneFile(0.5));
        WriteAsset("audio/voice/lantern.ogg", OggToneFile(3.0));
        WriteAsset("audio/ambients/crickets.ogg", OggToneFile(1.0));
        mGame = MakeGame();
        ASSERT_NE(mGame, nullptr);
        mController = &TSoundContoller::Instance();
    }

    void TearDown() override
    {
        // Reverse order of setup: the sounds were made after the base fixture was up, so they go
        // before it is torn down.
        mSounds.reset();
        TGameTest::TearDown();
    }

    void Run(double seconds)
    {
        // Fifty frames of 20 make a second, so 0.3 gives 15 frames. Rounding keeps a product just
        // below a whole number from losing a frame.
        for (int i = 0, n = static_cast<int>(std::lround(seconds * 50.0)); i < n; ++i)
            Frame(20);
    }

    // The lookup takes the full key, group suffix included: the same path under another group is
    // not found.
    bool Kept(const char* name) const { return mController->FindSound(name) != nullptr; }

    std::unique_ptr<TGameSounds> mSounds;
    TGame* mGame = nullptr;
    TSoundContoller* mController = nullptr;
};

TEST_F(SoundRowsTest, PlayTypeRoutesOneSoundAndItsStopNeedsTheSameType)
{
    EXPECT_EQ(Eval("PlaySoundType = 2 PlaySound('', false) return PlaySoundType"), "2") << "an empty name reads nothing";
    // The 2 left by the chunk above is used up by this call: the sound is kept under group 1 and
    // the global reads 0 again, which is why the first stop below misses it.
    EXPECT_EQ(Eval("PlaySound('audio/sfx/bell.ogg', true) return PlaySoundType"), "0");
    EXPECT_TRUE(Kept("audio/sfx/bell.ogg?group=1"));
    ASSERT_EQ(Eval("StopSound('audio/sfx/bell.ogg')"), "");
    EXPECT_TRUE(Kept("audio/sfx/bell.ogg?group=1")) << "looked for under group 0";
    ASSERT_EQ(Eval("PlaySoundType = 1 StopSound('audio/sfx/bell.ogg')"), "");
    EXPECT_FALSE(Kept("audio/sfx/bell.ogg?group=1"));
}

TEST_F(SoundRowsTest, PlayRandomSoundFillsThePatternWithOneToCount)
{
    // With a count of 1 the only possible pick is chime1, so this part doesn't depend on chance.
    ASSERT_EQ(Eval("PlayRandomSound('audio/sfx/chime%d.ogg', 1)"), "");
    EXPECT_TRUE(Kept("audio/sfx/chime1.ogg?group=0"));
    ASSERT_EQ(Eval("StopSound('audio/sfx/chime1.ogg')"), "");
    std::set<int> picks;
    // If picks are even and independent, 40 draws miss a given chime with chance (2/3)^40, about
    // 9e-8, so a failure here hardly comes from bad luck.
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(Eval("PlayRandomSound('audio/sfx/chime%d.ogg', 3)"), "");
        for (int n = 1; n <= 3; ++n) {
            const std::string name = "audio/sfx/chime" + std::to_string(n) + ".ogg";
            if (Kept((name + "?group=0").c_str())) {
                picks.insert(n);
                // Stopped at once, so that the next round finds only its own pick.
                ASSERT_EQ(Eval("StopSound('" + name + "')"), "");
            }
        }
    }
    EXPECT_EQ(picks, (std::set<int>{1, 2, 3}));
}

TEST_F(SoundRowsTest, VoiceOverDucksForItsLengthAndStopReturnsAtOnce)
{
    EXPECT_EQ(Eval("return GetSoundLength('audio/voice/lantern.ogg'), GetSoundLength('audio/missing.ogg')"), "3 0");
    ASSERT_EQ(Eval("VolumeFactorOnVoiceOver = 0.3 PlayVoiceOver('audio/voice/lantern.ogg')"), "");
    Run(0.2);
    EXPECT_GT(mController->GetDuckFactor(), 0.3f);
    EXPECT_LT(mController->GetDuckFactor(), 1.0f);
    Run(0.3);
    EXPECT_NEAR(mController->GetDuckFactor(), 0.3f, 1e-4f);
    // 2.9 seconds in, just short of the voice's 3. The next run reaches 3.5, with the factor on
    // its way back, and the last one 3.9, fully restored.
    Run(2.4);
    EXPECT_NEAR(mController->GetDuckFactor(), 0.3f, 1e-4f) << "held until the voice ends";
    Run(0.6);
    EXPECT_GT(mController->GetDuckFactor(), 0.3f);
    Run(0.4);
    EXPECT_NEAR(mController->GetDuckFactor(), 1.0f, 1e-4f);

    // The factor of 0.3 still stands from the first chunk. The stop comes 1.5 seconds in, half the
    // voice's length, so the recovery can't be due to its natural end.
    ASSERT_EQ(Eval("PlayVoiceOver('audio/voice/lantern.ogg')"), "");
    Run(1.0);
    ASSERT_EQ(Eval("StopVoiceOver('audio/sfx/bell.ogg')"), "");
    Run(0.5);
    EXPECT_NEAR(mController->GetDuckFactor(), 0.3f, 1e-4f) << "an unknown voice leaves the ducking";
    ASSERT_EQ(Eval("StopVoiceOver('audio/voice/lantern.ogg')"), "");
    Run(0.5);
    EXPECT_NEAR(mController->GetDuckFactor(), 1.0f, 1e-4f);
}

TEST_F(SoundRowsTest, MasterFadeFollowsTheGameStepsAndEndsAtOnceWithoutDuration)
{
    TSoundManager* manager = TSoundManager::Instance();
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(Eval("Audio_MorphVolume(1, 2)"), "");
    Run(1.0);
    // Halfway through a two-second fade from 0 to 1. A 20 ms frame moves the volume by 0.01, so
    // the tolerance allows about three frames of offset.
    EXPECT_NEAR(manager->GetMasterVolume(), 0.5f, 0.03f);
    Run(1.2);
    EXPECT_FLOAT_EQ(manager->GetMasterVolume(), 1.0f);
    EXPECT_FALSE(IsMasterVolumeFading());

    ASSERT_EQ(Eval("Audio_MorphVolume(0, 0)"), "");
    Run(0.1);
    EXPECT_FLOAT_EQ(manager->GetMasterVolume(), 0.0f) << "no NaN: the fade ends at its first step";
    EXPECT_FALSE(IsMasterVolumeFading());
}

TEST_F(SoundRowsTest, AmbientGroupsPastTheMoviesAreRefused)
{
    // Group 3 is one past the highest accepted below, -1 is under the lowest, and the last call
    // has a valid group but an empty name.
    EXPECT_EQ(Eval("return AddSceneAmbientEx('crickets', 4, 1, 3, 0), AddSceneAmbientEx('crickets', 4, 1, -1, 0), "
                   "AddSceneAmbientEx('', 4, 1, 0, 0)"),
              "false false false");
    EXPECT_TRUE(mController->GetAmbients().empty());
    EXPECT_EQ(Eval("return AddSceneAmbientEx('crickets', 4, 1, 2, 0), AddSceneAmbient('crickets', 0, 0.5)"),
              "true true");
    // Adding the same ambient again makes no second entry: the first keeps its group 2 and takes
    // the new volume 0.5.
    ASSERT_EQ(mController->GetAmbients().size(), 1u);
    EXPECT_EQ(mController->GetAmbients().front().mGroup, 2);
    EXPECT_FLOAT_EQ(mController->GetAmbients().front().mVolume, 0.5f);
}

TEST_F(SoundRowsTest, PlayMusicLeavesTheLastMusicForStopMusicAndRelease)
{
    WriteAsset("audio/music/square.ogg", OggToneFile(1.0));
    WriteAsset("audio/music/night.ogg", OggToneFile(1.0));
    EXPECT_EQ(Eval("return PlayMusic('audio/music/square.ogg'), PlayMusic('')"), "true false");
    // The refused empty name came after the square's start and has not cleared it.
    ASSERT_TRUE(mGame->GetMusic());
    ASSERT_EQ(Eval("StopMusic('audio/music/square.ogg')"), "");
    EXPECT_FALSE(mGame->GetMusic());
    EXPECT_EQ(Eval("return PlayMusic('audio/music/night.ogg')"), "true");
    ASSERT_EQ(Eval("ReleaseResources()"), "");
    EXPECT_TRUE(mGame->GetMusic()) << "the window keeps its music";
}

} // namespace
