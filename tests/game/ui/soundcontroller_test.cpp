// The game's sound controller on the null audio device and the hand-moved clock: scene sets read
// from sound scripts, ambient periods, morphs, ducking, group levels, the controller's Lua
// functions after Audio_KillSounds, and the master-volume fade.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/tsettings.h"
#include "core/media/tsound.h"
#include "core/media/tsoundinstance.h"
#include "core/media/tsoundmanager.h"
#include "game/base/tgametimer.h"
#include "game/ui/tsoundcontoller.h"
#include "tests/support/flavoursupport.h"
#include "tests/support/gamesupport.h"
#include "tests/support/logsupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Each test writes set scripts, starts them through Lua or by direct controller calls, moves time
// on in 20 ms frames and then reads the controller's entries and the voices behind them. SetUp
// supplies empty default tables and five short tones, so a test writes only what it adds. Music
// and Ambient look entries up afresh by name. mController points at the current controller, so a
// test that kills or stops the sounds has to fetch it again before using it.
class SoundControllerTest : public TGameTest {
protected:
    void SetUp() override
    {
        TGameTest::SetUp();
        mSounds = std::make_unique<TGameSounds>();
        // With these empty tables a level that has no set script of its own ends up with empty
        // lists instead of the tables of the scene before it.
        WriteAsset("scripts/base/common/default_sounds.lua",
                   "Musics = {} Ambients = {} ISpyMusics = {} ISpyAmbients = {}");
        WriteAsset("audio/music/village.ogg", OggToneFile(1.0));
        WriteAsset("audio/music/cellar.ogg", OggToneFile(1.0));
        WriteAsset("audio/ambients/wind.ogg", OggToneFile(1.0));
        // The lengths matter to the period tests: 1.5 x the owl's 4 s is 6 s, which overrides a
        // shorter period, while 1.5 x the drip's 0.5 s is only 0.75 s, so its 3 s period stands.
        WriteAsset("audio/ambients/owl.ogg", OggToneFile(4.0));
        WriteAsset("audio/ambients/drip.ogg", OggToneFile(0.5));
        mController = &TSoundContoller::Instance();
    }
    void TearDown() override
    {
        mSounds.reset();
        // The group-level test leaves its last factor, "-1", in the configuration. An empty value
        // behaves as a factor of 1, so the next test starts without one.
        SetConfigValue("musicVolumeFactor", "");
        TGameTest::TearDown();
    }

    // Frames of 20 ms until seconds have passed.
    void Run(double seconds)
    {
        // Rounding keeps the frame count exact: 0.2 s gives 10 frames, and a product that lands a
        // hair under a whole number does not lose one, as a plain cast would make it.
        for (int i = 0, n = static_cast<int>(std::lround(seconds * 50.0)); i < n; ++i)
            Frame(20);
    }
    // Finds inactive entries too, so a result that is not null does not mean that the ambient
    // plays; mActive and mInstance tell that. Tests that use the result without a check rely on
    // having added the name.
    const TSoundContoller::TAmbientEntry* Ambient(const char* name) const
    {
        for (const auto& entry : mController->GetAmbients())
            if (entry.mName == TString(name))
                return &entry;
        return nullptr;
    }
    // Null also means that a track has left the set: a morph takes the entry out at once, even
    // while its instance is still fading.
    const TSoundContoller::TMusicEntry* Music(const char* name) const
    {
        for (const auto& entry : mController->GetMusics())
            if (entry.mName == TString(name))
                return &entry;
        return nullptr;
    }

    std::unique_ptr<TGameSounds> mSounds;
    // Not owned. After Audio_KillSounds or StopAll it no longer points at the current controller,
    // and Existing() gives the new one, if there is one.
    TSoundContoller* mController = nullptr;
};

TEST_F(SoundControllerTest, AmbientsLoopOrRecurAfterTheirRandomisedPeriod)
{
    // One entry for each kind: no period makes a loop, the owl's 5 s is below its 6 s minimum and
    // gets raised, and the drip's phase sets its first start apart from its period.
    WriteAsset("scripts/levels/lanternnight/sounds.lua",
               "Ambients = { { sound = 'wind' }, { sound = 'owl', period = 5, volume = 0.5 },"
               " { sound = 'drip', period = 3, phase = 2 } }");
    EXPECT_EQ(Eval("LevelName = 'lanternnight' return SoundsFadeIn('square', 0)"), "true");
    ASSERT_EQ(mController->GetAmbients().size(), 3u);

    // A loop plays from the start; the owl's period is 1.5 x its 4 s.
    const auto* wind = Ambient("wind");
    ASSERT_NE(wind->mInstance, nullptr);
    EXPECT_TRUE(wind->mInstance->IsLooping());
    const auto* owl = Ambient("owl");
    EXPECT_TRUE(owl->mPeriodic);
    EXPECT_FLOAT_EQ(owl->mPeriod, 6.0f);
    // A periodic ambient has no instance until its first countdown runs out; only the loop starts
    // with the scene.
    EXPECT_EQ(owl->mInstance, nullptr);
    EXPECT_EQ(Ambient("drip")->mInstance, nullptr);

    // Record when each periodic ambient starts a new voice.
    std::vector<double> owlStarts;
    std::vector<double> dripStarts;
    // The last seen instances start as null, so the first voice counts as a change and is recorded
    // like the later ones.
    const TSoundInstance* lastOwl = nullptr;
    const TSoundInstance* lastDrip = nullptr;
    // 1000 frames of 20 ms make 20 s. Three owl starts at the longest spacing, 6.6 s plus a frame,
    // need 19.86 s, so the three starts asserted below fit whatever periods are drawn.
    for (int frame = 1; frame <= 1000; ++frame) {
        Frame(20);
        if (Ambient("owl")->mInstance.get() != lastOwl) {
            lastOwl = Ambient("owl")->mInstance.get();
            owlStarts.push_back(frame * 0.02);
        }
        if (Ambient("drip")->mInstance.get() != lastDrip) {
            lastDrip = Ambient("drip")->mInstance.get();
            dripStarts.push_back(frame * 0.02);
        }
    }
    ASSERT_GE(owlStarts.size(), 3u);
    // Each wait is drawn between the period and 1.1 x the period, here 6.0 to 6.6 s. A start is
    // noticed only at the end of a frame, so the upper bound gets 0.02 s more, and 1e-6 covers
    // rounding.
    EXPECT_GE(owlStarts[0], 6.0 - 1e-6);
    EXPECT_LE(owlStarts[0], 6.6 + 0.02 + 1e-6);
    for (size_t i = 1; i < owlStarts.size(); ++i) {
        // The spacing may also fall a frame short: if one start is noticed almost a frame late and
        // the next on time, a 6.0 s wait measures as 5.98 s.
        EXPECT_GE(owlStarts[i] - owlStarts[i - 1], 6.0 - 0.02 - 1e-6) << "start " << i;
        EXPECT_LE(owlStarts[i] - owlStarts[i - 1], 6.6 + 0.02 + 1e-6) << "start " << i;
    }
    EXPECT_FALSE(Ambient("owl")->mInstance->IsLooping());
    EXPECT_NEAR(Ambient("owl")->mInstance->GetVoice()->GetVolume(), 0.5f, 1e-6f);
    ASSERT_GE(dripStarts.size(), 2u);
    // The phase stands in for the first random wait, so this start is fixed at 2 s, give or take
    // one frame. The 3.0 to 3.3 s draw applies only from the second start on.
    EXPECT_NEAR(dripStarts[0], 2.0, 0.021) << "the phase";
    EXPECT_GE(dripStarts[1] - dripStarts[0], 3.0 - 0.02 - 1e-6);
    EXPECT_LE(dripStarts[1] - dripStarts[0], 3.3 + 0.02 + 1e-6);
    EXPECT_EQ(Ambient("wind")->mInstance.get(), wind->mInstance.get()) << "the loop is never restarted";
}

TEST_F(SoundControllerTest, AmbientsAddedTogetherDrawDifferentPeriods)
{
    WriteAsset("audio/ambients/owl2.ogg", OggToneFile(4.0));
    // The 10 s asked for exceed 1.5 x 4 s, so the period stands and the countdown is drawn from 10
    // to 11 s.
    ASSERT_TRUE(mController->AddAmbient("owl", 10.0f, 1.0f, 0.0f, 1));
    ASSERT_TRUE(mController->AddAmbient("owl2", 10.0f, 1.0f, 0.0f, 1));
    // Both ambients have the same length and period and are added in the same frame. If they drew
    // the same countdown they would sound together.
    EXPECT_NE(Ambient("owl")->mCountdown, Ambient("owl2")->mCountdown);
    for (const char* name : {"owl", "owl2"}) {
        EXPECT_GE(Ambient(name)->mCountdown, 10.0f);
        EXPECT_LE(Ambient(name)->mCountdown, 11.0f);
    }
    // A name without a sound file is refused and leaves no entry behind, so the list still holds
    // two.
    EXPECT_FALSE(mController->AddAmbient("missing", 0.0f, 1.0f, 0.0f, 1));
    EXPECT_EQ(mController->GetAmbients().size(), 2u);
    // Adding a known name re-activates it with the new volume.
    ASSERT_TRUE(mController->AddAmbient("owl", 3.0f, 0.25f, 0.0f, 1));
    EXPECT_EQ(mController->GetAmbients().size(), 2u);
    EXPECT_FLOAT_EQ(Ambient("owl")->mVolume, 0.25f);
    // The second add asked for 3 s, but a known entry keeps the period of its first add; only the
    // volume changes.
    EXPECT_FLOAT_EQ(Ambient("owl")->mPeriod, 10.0f);
}

TEST_F(SoundControllerTest, MorphsKeepSharedTracksAndCrossFadeTheRest)
{
    // On level1 each scene has a folder and set script of its own. The drip's volume is 0.5 here
    // and left out in the cellar, where it counts as 1, so the morph has to change the volume of a
    // sound that plays on.
    WriteAsset(
        "scripts/levels/level1/square/sounds.lua",
        "Musics = { { music = 'village' } } Ambients = { { sound = 'wind' }, { sound = 'drip', volume = 0.5 } }");
    WriteAsset("scripts/levels/level1/cellar/sounds.lua",
               "Musics = { { music = 'village' } } Ambients = { { sound = 'drip' } }");
    WriteAsset("scripts/levels/level1/crypt/sounds.lua", "Musics = { { music = 'cellar' } }");
    EXPECT_EQ(Eval("LevelName = 'level1' return SoundsFadeIn('square', 1)"), "true");
    ASSERT_NE(Music("village"), nullptr);
    // These copies keep the instances alive after the controller drops its own, so the test can
    // still ask whether they are stopping.
    const std::shared_ptr<TSoundInstance> village = Music("village")->mInstance;
    const std::shared_ptr<TSoundInstance> wind = Ambient("wind")->mInstance;
    const std::shared_ptr<TSoundInstance> drip = Ambient("drip")->mInstance;
    ASSERT_NE(village, nullptr);
    ASSERT_NE(wind, nullptr);
    // Stops 0.2 s into the 1 s fade-in, so the morph meets a village track that has not reached
    // full volume yet.
    Run(0.2);

    // The cellar shares the village track and the drip: both play on, the wind fades out.
    EXPECT_EQ(Eval("SoundsMorph('cellar', 2, 1)"), "");
    ASSERT_NE(Music("village"), nullptr);
    EXPECT_EQ(Music("village")->mInstance, village);
    EXPECT_TRUE(Music("village")->mActive);
    EXPECT_FALSE(village->IsStopping());
    EXPECT_EQ(Ambient("drip")->mInstance, drip);
    EXPECT_FALSE(drip->IsStopping());
    EXPECT_TRUE(wind->IsStopping());
    ASSERT_NE(Ambient("wind"), nullptr) << "an ambient of an earlier set stays, inactive";
    EXPECT_FALSE(Ambient("wind")->mActive);
    // The entry gives up its instance as soon as the fade-out starts; the wind itself is still
    // fading through the copy held above.
    EXPECT_EQ(Ambient("wind")->mInstance, nullptr);
    // Long enough for the village to finish its interrupted fade-in and for the drip to rise from
    // 0.5 to 1.
    Run(1.2);
    EXPECT_FLOAT_EQ(Music("village")->mVolume, 1.0f);
    EXPECT_FALSE(Music("village")->mFading);
    EXPECT_FLOAT_EQ(village->GetVoice()->GetVolume(), 1.0f);
    EXPECT_FLOAT_EQ(drip->GetVoice()->GetVolume(), 1.0f) << "the cellar's volume for the drip";
    EXPECT_EQ(Ambient("wind")->mInstance, nullptr) << "an inactive loop is not restarted";

    // A set with another track: the old one fades out and leaves, the new one fades in.
    mController->MorphToScene("crypt", 2.0f, 1.0f);
    EXPECT_TRUE(village->IsStopping());
    EXPECT_EQ(Music("village"), nullptr);
    ASSERT_NE(Music("cellar"), nullptr);
    ASSERT_NE(Music("cellar")->mInstance, nullptr);
    EXPECT_FALSE(Music("cellar")->mInstance->IsStopping());
    // The crypt's script lists no ambients, so the drip that survived the first morph is stopped
    // by this one.
    EXPECT_TRUE(drip->IsStopping());
}

TEST_F(SoundControllerTest, SceneNamesPickTheirTablesAndSetScripts)
{
    // The script fills both kinds of table, so a scene that read the wrong kind would show the
    // village track. Its init function carries the full scene name, ISpy included, although the
    // folder is just "attic".
    WriteAsset(
        "scripts/levels/level1/attic/sounds.lua",
        "Musics = { { music = 'village' } } ISpyMusics = { { music = 'cellar' } } ISpyAmbients = { { sound = 'drip' } }"
        " function ISpyattic_SoundsInit() initRuns = (initRuns or 0) + 1 end");
    WriteAsset("scripts/levels/chapter2/sounds.lua", "Musics = { { music = 'cellar' } }");

    // "ISpy" scenes read the ISpy tables from the set script of the name without its first four
    // characters.
    EXPECT_EQ(Eval("LevelName = 'level1' return SoundsFadeIn('ISpyattic', 0), initRuns"), "true 1");
    EXPECT_EQ(mController->GetMusicNames(), std::vector<TString>{TString("cellar")});
    EXPECT_NE(Music("cellar"), nullptr);
    EXPECT_EQ(Music("village"), nullptr);
    EXPECT_NE(Ambient("drip"), nullptr);

    // Level1 with no scene runs nothing and answers false.
    EXPECT_EQ(Eval("Musics = nil return SoundsFadeIn('', 0), Musics"), "false nil");
    // Any other level has one set script; a missing one is skipped.
    EXPECT_TRUE(mController->FadeOutSounds(0.0f));
    // A morph keeps the ambients of earlier sets as inactive entries, whereas this fade-out
    // empties the list.
    EXPECT_TRUE(mController->GetAmbients().empty());
    EXPECT_EQ(Eval("LevelName = 'chapter2' return SoundsFadeIn('', 0)"), "true");
    EXPECT_EQ(mController->GetMusicNames(), std::vector<TString>{TString("cellar")});
    // chapter3 has no script at all, yet the start still succeeds. The empty music list shows that
    // the cellar track of chapter2 was not carried over.
    EXPECT_EQ(Eval("LevelName = 'chapter3' return SoundsFadeIn('hall', 0)"), "true");
    EXPECT_TRUE(mController->GetMusicNames().empty()) << "the default script's empty list";
}

TEST_F(SoundControllerTest, AtMost48MusicTracksPlay)
{
    for (int i = 0; i < 49; ++i)
        WriteAsset("audio/music/track" + std::to_string(i) + ".ogg", OggToneFile(0.1));
    // Tracks 0 to 47 fill the 48 places, so track48 is the one turned away; no earlier track makes
    // room for it.
    for (int i = 0; i < 49; ++i)
        mController->PlayMusic(TString::Format("track%d", i), 0.0f);
    ASSERT_EQ(mController->GetMusics().size(), TSoundContoller::kMaxMusics);
    EXPECT_EQ(Music("track48"), nullptr);
    mController->PlayMusic("missing", 0.0f);
    EXPECT_EQ(mController->GetMusics().size(), TSoundContoller::kMaxMusics);
    // A known track is not a new entry.
    mController->PlayMusic("track3", 0.5f);
    EXPECT_EQ(mController->GetMusics().size(), TSoundContoller::kMaxMusics);
    // A known track is found before the limit counts, so it takes its new fade even though the
    // list is full.
    EXPECT_TRUE(Music("track3")->mFading);
}

TEST_F(SoundControllerTest, TheSaverKeepsAtMost96AmbientsAndSceneMusicNames)
{
    const std::string tone = OggToneFile(0.1);
    for (int i = 1; i <= 97; ++i)
        WriteAsset("audio/ambients/a" + std::to_string(i) + ".ogg", tone);
    // 97 entries are one more than the saver keeps. No file exists for the m names, so the music
    // half checks the list of names read from the script and not the tracks that play.
    WriteAsset("scripts/levels/lanternnight/sounds.lua",
               "Ambients = {} for i = 1, 97 do Ambients[i] = { sound = 'a' .. i } end "
               "Musics = {} for i = 1, 97 do Musics[i] = { music = 'm' .. i } end");
    for (const TFlavour* flavour : {&TFlavour::Game(), &TFlavour::ScreenSaver()}) {
        SCOPED_TRACE(flavour->GetName());
        TFlavourScope scope(flavour);
        // Empties the list between the passes. Ambients of an earlier set would otherwise stay as
        // inactive entries and count towards the second pass's total.
        EXPECT_TRUE(mController->FadeOutSounds(0.0f));
        EXPECT_EQ(Eval("LevelName = 'lanternnight' return SoundsFadeIn('square', 0)"), "true");
        const size_t kept = flavour->IsScreenSaver() ? 96u : 97u;
        ASSERT_EQ(mController->GetAmbients().size(), kept);
        // The last name kept shows where the list is cut: the saver drops a97 from the end and
        // keeps a1 to a96 in order.
        EXPECT_EQ(mController->GetAmbients().back().mName, TString::Format("a%d", static_cast<int>(kept)));
        ASSERT_EQ(mController->GetMusicNames().size(), kept);
        EXPECT_EQ(mController->GetMusicNames().back(), TString::Format("m%d", static_cast<int>(kept)));
        // A known ambient still comes back when the list is full.
        EXPECT_TRUE(mController->AddAmbient("a1", 0.0f, 0.5f, 0.0f, 1));
        // A new name is refused by the saver, whose 96 places are taken, and accepted by the game
        // as its 98th ambient.
        EXPECT_EQ(mController->AddAmbient("wind", 0.0f, 1.0f, 0.0f, 1), !flavour->IsScreenSaver());
    }
}

TEST_F(SoundControllerTest, AVoiceOverDucksMusicAndAmbientsWhileTheGameIsActive)
{
    mController->PlayMusic("village", 0.0f);
    ASSERT_TRUE(mController->AddAmbient("wind", 0.0f, 0.5f, 0.0f, 1));
    Frame(20);
    const std::shared_ptr<TSoundInstance> village = Music("village")->mInstance;
    const std::shared_ptr<TSoundInstance> wind = Ambient("wind")->mInstance;
    ASSERT_NE(wind, nullptr);

    // A 3 s voice-over with VolumeFactorOnVoiceOver 0.3.
    mController->Duck(0.3f, 3.0f);
    Run(0.2);
    // The factor moves in a straight line over 0.4 s, so after 0.2 s it has covered half the way
    // from 1 to 0.3: 1 - 0.7 x 0.5 = 0.65.
    EXPECT_NEAR(mController->GetDuckFactor(), 0.65f, 0.01f) << "half the ramp";
    Run(0.2);
    EXPECT_NEAR(mController->GetDuckFactor(), 0.3f, 1e-4f);
    EXPECT_NEAR(village->GetVoice()->GetVolume(), 0.3f, 1e-4f);
    // Ducking multiplies an entry's own volume: 0.5 x 0.3 = 0.15.
    EXPECT_NEAR(wind->GetVoice()->GetVolume(), 0.15f, 1e-4f);

    // A track that starts meanwhile plays at its volume times the factor.
    mController->PlayMusic("cellar", 2.0f);
    Frame(20);
    EXPECT_NEAR(Music("cellar")->mInstance->GetVoice()->GetVolume(), 0.3f, 1e-4f);
    // Together with the 0.2, 0.2 and 0.02 s already run this reaches 2.96 s, just short of the end
    // of the hold.
    Run(2.54);
    EXPECT_NEAR(mController->GetDuckFactor(), 0.3f, 1e-4f) << "held to 3 s";
    // The step that finds the hold over starts the 0.4 s rise.
    Run(0.54);
    // 3.5 s have passed since the duck began: 3 s of hold, 0.4 s of rise, and 0.1 s to spare for
    // the step that notices the end.
    EXPECT_NEAR(mController->GetDuckFactor(), 1.0f, 1e-4f) << "back after the rise";
    EXPECT_NEAR(village->GetVoice()->GetVolume(), 1.0f, 1e-4f);
    EXPECT_NEAR(wind->GetVoice()->GetVolume(), 0.5f, 1e-4f);

    // A voice-over stopped early starts the rise at once.
    mController->Duck(0.3f, 3.0f);
    Run(1.0);
    EXPECT_NEAR(mController->GetDuckFactor(), 0.3f, 1e-4f);
    // A new duck replaces the running one. A target of 1 that lasts one ramp therefore lifts the
    // factor from 0.3 without waiting for the rest of the 3 s; 0.42 s is the ramp and one frame.
    mController->Duck(1.0f, TSoundContoller::kDuckRamp);
    Run(0.42);
    EXPECT_NEAR(mController->GetDuckFactor(), 1.0f, 1e-4f);

    // An inactive game freezes the step.
    mController->Duck(0.0f, 3.0f);
    Run(0.2);
    const float during = mController->GetDuckFactor();
    EXPECT_NEAR(during, 0.5f, 0.01f);
    gGameActive = false;
    Run(1.0);
    // Compared exactly, because no step may run at all while the game is inactive; a tolerance
    // could hide a slow drift.
    EXPECT_EQ(mController->GetDuckFactor(), during);
    // The flag is global, so it has to be set back or ramps in later tests would stand still.
    gGameActive = true;
}

TEST_F(SoundControllerTest, NamedSoundsAreKeptUnderTheirFullName)
{
    WriteAsset("sounds/door.ogg", OggToneFile(0.5));
    EXPECT_EQ(mController->PlaySound("sounds/missing.ogg?group=0", false, 0.0f), nullptr);
    const std::shared_ptr<TSoundInstance> door = mController->PlaySound("sounds/door.ogg?group=1", true, 0.0f);
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->GetGroup(), 1);
    EXPECT_NE(mController->FindSound("sounds/door.ogg?group=1"), nullptr);
    // The suffix is part of the key: the same file under another group is a different sound,
    // neither found nor stopped through this name.
    EXPECT_EQ(mController->FindSound("sounds/door.ogg?group=0"), nullptr);
    EXPECT_FALSE(mController->StopSound("sounds/door.ogg?group=0", 0.0f));
    EXPECT_TRUE(mController->StopSound("sounds/door.ogg?group=1", 0.5f));
    EXPECT_TRUE(door->IsStopping());
    // The name is free as soon as the stop begins, although the instance still has its 0.5 s fade
    // ahead.
    EXPECT_EQ(mController->FindSound("sounds/door.ogg?group=1"), nullptr);

    // The play suffix follows PlaySoundType once.
    const struct {
        const char* mType;
        const char* mSuffix;
    } cases[] = {{"nil", "?group=0"}, {"1", "?group=1"}, {"2", "?group=1"}, {"3", "?group=0"}};
    // Types 1 and 2 both lead to group 1; nil and 3 fall back to group 0. Reading the suffix sets
    // PlaySoundType to 0, even from nil, so a script's choice holds for one sound only.
    for (const auto& c : cases) {
        EXPECT_EQ(Eval(std::string("PlaySoundType = ") + c.mType), "");
        EXPECT_EQ(GetPlaySoundGroupSuffix(), TString(c.mSuffix)) << c.mType;
        EXPECT_EQ(Eval("return PlaySoundType"), "0");
    }
    EXPECT_EQ(AppendGroupSuffix("movies/intro.ogg"), TString("movies/intro.ogg?group=2"));
}

TEST_F(SoundControllerTest, GroupLevelsFollowEnableAndTheMusicFactor)
{
    // Groups 0 and 2 share one level, so setting either changes both. Group 1 stands alone and is
    // multiplied by the factor, limited to 0 to 1: 0.5 x 0.5 = 0.25, "7" counts as 1 and gives
    // 0.5, and "-1" counts as 0.
    const struct {
        const char* mMusicFactor;
        int mGroup;
        float mLevel;
        float mExpected[3];
    } cases[] = {
        {"", 0, 0.5f, {0.5f, 1.0f, 0.5f}},     {"", 2, 0.5f, {0.5f, 1.0f, 0.5f}},  {"", 1, 0.5f, {1.0f, 0.5f, 1.0f}},
        {"0.5", 1, 0.5f, {1.0f, 0.25f, 1.0f}}, {"7", 1, 0.5f, {1.0f, 0.5f, 1.0f}}, {"-1", 1, 0.5f, {1.0f, 0.0f, 1.0f}},
    };
    for (const auto& c : cases) {
        // Every case gets a new manager, so a group that SetGroupLevel leaves alone reads 1 and
        // not the level of the case before. Instance() then makes a new controller, and
        // mController is out of date from here on.
        TSoundContoller::StopAll();
        TSoundManager::Destroy();
        TSoundManager::Install(std::make_unique<TSoundManager>());
        SetConfigValue("musicVolumeFactor", c.mMusicFactor);
        TSoundContoller::Instance().SetGroupLevel(c.mGroup, c.mLevel);
        for (int g = 0; g < 3; ++g)
            EXPECT_FLOAT_EQ(TSoundManager::Instance()->GetOwnGroupVolume(g), c.mExpected[g])
                << "factor \"" << c.mMusicFactor << "\", group " << c.mGroup << ": group " << g;
    }
}

TEST_F(SoundControllerTest, KillSoundsLeavesOneScheduledControllerAndStaleFunctionsAnswerNothing)
{
    ASSERT_EQ(TSoundContoller::ScheduledCount(), 1u);
    mController->PlayMusic("village", 0.0f);
    const std::shared_ptr<TSoundInstance> village = Music("village")->mInstance;
    ASSERT_NE(MakeGame(), nullptr);
    TLogCapture log;
    // Lua keeps the old function in a variable of its own, so it outlives the controller it was
    // registered for. Killing twice in a row must still leave a single scheduled controller.
    EXPECT_EQ(
        Eval("staleFadeOut = SoundsFadeOut Audio_KillSounds() Audio_KillSounds() return Audio_IsDeviceAvailable()"),
        "true");
    EXPECT_EQ(TSoundContoller::ScheduledCount(), 1u);
    EXPECT_FALSE(TSoundManager::Instance()->IsPlaying(village));
    mController = TSoundContoller::Existing();
    ASSERT_NE(mController, nullptr);
    EXPECT_TRUE(mController->GetMusics().empty());

    EXPECT_EQ(Eval("return staleFadeOut(0), staleFadeOut(0), SoundsFadeOut(0)"), "false false true");
    // Two stale calls leave one log line: the second call is silent.
    EXPECT_EQ(
        log.Matching("[TSoundContoller] The sound controller is gone: Lua function \"SoundsFadeOut\" does nothing.")
            .size(),
        1u);

    // The new controller steps once per period.
    mController->Duck(0.0f, 1.0f);
    Run(0.2);
    // Half of the 0.4 s ramp from 1 to 0. A controller stepped twice per frame would already be at
    // 0.
    EXPECT_NEAR(mController->GetDuckFactor(), 0.5f, 0.01f);

    // After StopAll every function says so and answers false or nothing.
    TSoundContoller::StopAll();
    EXPECT_EQ(TSoundContoller::ScheduledCount(), 0u);
    // select('#') counts the returned values, which tells SoundsMorph's empty answer, 0, from a
    // single false, which would count as 1.
    EXPECT_EQ(Eval("return SoundsFadeIn('square', 0), AmbientsFadeOut(1), select('#', SoundsMorph('a', 1, 1))"),
              "false false 0");
    // Runs frames with no controller scheduled, and then repeats StopAll with nothing left to
    // stop.
    Run(0.1);
    TSoundContoller::StopAll();
    EXPECT_EQ(Eval("return SoundsFadeOut(0)"), "false");
}

TEST_F(SoundControllerTest, ASetScriptThatKillsTheSoundsEndsTheSetItStarted)
{
    ASSERT_NE(MakeGame(), nullptr);
    // The init function kills the sounds while SoundsMorph is still at work, so the controller is
    // replaced in the middle of its own call. What remains of that call must not start the village
    // or the wind on the new controller.
    WriteAsset("scripts/levels/level1/square/sounds.lua",
               "Musics = { { music = 'village' } } Ambients = { { sound = 'wind' } }"
               " function square_SoundsInit() Audio_KillSounds() end");
    mController->PlayMusic("cellar", 0.0f);
    const std::shared_ptr<TSoundInstance> cellar = Music("cellar")->mInstance;
    EXPECT_EQ(Eval("LevelName = 'level1' return SoundsMorph('square', 1, 1)"), "");
    TSoundContoller* fresh = TSoundContoller::Existing();
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->GetMusics().empty());
    EXPECT_TRUE(fresh->GetAmbients().empty());
    EXPECT_EQ(TSoundContoller::ScheduledCount(), 1u);
    // The count covers instances the test holds no pointer to, such as a village or wind voice
    // started before the kill.
    EXPECT_EQ(TSoundManager::Instance()->PlayingCount(), 0u) << "nothing the stopped set started plays on";
    EXPECT_FALSE(TSoundManager::Instance()->IsPlaying(cellar));
    EXPECT_EQ(Eval("return SoundsFadeIn('cellar', 0)"), "true") << "the new controller's functions";
}

TEST_F(SoundControllerTest, TheMasterFadeRampsAndAFadeOfNoLengthEndsAtOnce)
{
    TSoundManager& manager = *TSoundManager::Instance();
    StartMasterVolumeFade(false, 2.0f);
    UpdateMasterVolumeFade(0.5f);
    // A quarter of the 2 s fade from 1 to 0 has passed: 1 - 0.5 / 2 = 0.75.
    EXPECT_FLOAT_EQ(manager.GetMasterVolume(), 0.75f);
    // Overshoots on purpose: 2.5 s into a 2 s fade the volume stops at 0 instead of going below
    // it, and the fade ends.
    UpdateMasterVolumeFade(2.0f);
    EXPECT_FLOAT_EQ(manager.GetMasterVolume(), 0.0f);
    EXPECT_FALSE(IsMasterVolumeFading());
    UpdateMasterVolumeFade(0.5f);
    EXPECT_FLOAT_EQ(manager.GetMasterVolume(), 0.0f) << "kept after the end";

    for (float seconds : {0.0f, -1.0f}) {
        StartMasterVolumeFade(true, seconds);
        // Even an update of no time finishes a fade of zero or negative length and puts the volume
        // at its target.
        UpdateMasterVolumeFade(0.0f);
        EXPECT_FLOAT_EQ(manager.GetMasterVolume(), 1.0f) << seconds;
        EXPECT_FALSE(IsMasterVolumeFading());
    }
}

// OpenAL reads its backend once per process: the case without a device runs in a child process
// of its own (the threadsafe death-test style starts this program again for it).
TEST(SoundControllerDeviceTest, WithoutAnAudioDeviceNoneIsReported)
{
    EXPECT_FALSE(TSoundContoller::IsDeviceAvailable()) << "no sound manager";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child sets ALSOFT_DRIVERS before anything in it opens OpenAL, then reports through its
    // exit code: 0 when no device is available, 1 otherwise. std::_Exit ends it without running
    // exit handlers or static destructors.
    EXPECT_EXIT(
        {
            setenv("ALSOFT_DRIVERS", "nodevice", 1);
            TSoundManager::Install(std::make_unique<TSoundManager>());
            const bool available = TSoundContoller::IsDeviceAvailable();
            TSoundManager::Destroy();
            std::_Exit(available ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
