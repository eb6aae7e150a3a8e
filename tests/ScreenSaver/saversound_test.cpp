// The saver's sound operations on the null audio device: the one-shot group gain a script sets
// through "PlaySoundVolume" and the stop of every playing instance of a sound.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "ScreenSaver/saversound.h"
#include "core/media/tsound.h"
#include "core/media/tsoundinstance.h"
#include "core/media/tsoundvoice.h"
#include "core/script/tscript.h"
#include "tests/support/soundsupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

class SaverSoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mSound = TSound::Get("sounds/short.ogg", true);
        ASSERT_NE(mSound, nullptr);
    }

    void Run(const std::string& chunk) { mScript.DoLuaString(chunk.c_str()); }
    // The group gain of the voice a play with the script's current global gets.
    float PlayedGain()
    {
        std::shared_ptr<TSoundInstance> instance = Saver::PlaySoundWithOverride(&mScript, mSound, false, 0.0f);
        return instance != nullptr ? instance->GetVoice()->GetGroupGain() : -1.0f;
    }
    std::string Global() { return mScript.GetGlobalString(Saver::kPlaySoundVolumeGlobal).CStr(); }

    TSoundWorld mWorld{false};
    TScript mScript;
    std::shared_ptr<TSound> mSound;
};

TEST_F(SaverSoundTest, PlaySoundVolumeBelowOneQuietensOnlyTheNextSound)
{
    // Never set: full gain, and the global stays absent.
    EXPECT_FLOAT_EQ(PlayedGain(), 1.0f);
    EXPECT_EQ(Global(), "");

    const struct {
        const char* mSet;
        float mGain;
        const char* mAfter;
    } cases[] = {
        {"0.3", 0.3f, "1"}, {"0", 0.0f, "1"}, {"-2", 0.0f, "1"}, {"1", 1.0f, "1"}, {"1.5", 1.0f, "1.5"},
        {"'0.25'", 0.25f, "1"}, {"'quiet'", 1.0f, "quiet"}, {"true", 1.0f, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mSet);
        Run(std::string("PlaySoundVolume = ") + c.mSet);
        EXPECT_FLOAT_EQ(PlayedGain(), c.mGain);
        EXPECT_EQ(Global(), c.mAfter);
        // The sound after it plays at the normal gain again (unless the global stays above 1).
        EXPECT_FLOAT_EQ(PlayedGain(), 1.0f);
    }

    // Nothing to play: the global is left for the next sound.
    Run("PlaySoundVolume = 0.5");
    EXPECT_EQ(Saver::PlaySoundWithOverride(&mScript, nullptr, false, 0.0f), nullptr);
    EXPECT_EQ(Global(), "0.5");
    // A script that guards its globals does not raise through the read.
    Run("setmetatable(_G, { __index = function(t, k) error('undefined global ' .. k) end })"
        " PlaySoundVolume = nil");
    EXPECT_FLOAT_EQ(PlayedGain(), 1.0f);
}

TEST_F(SaverSoundTest, StopSoundAssetStopsEveryInstanceAndLetsGo)
{
    std::shared_ptr<TSoundInstance> first = Saver::PlaySoundWithOverride(&mScript, mSound, true, 0.0f);
    std::shared_ptr<TSoundInstance> second = Saver::PlaySoundWithOverride(&mScript, mSound, true, 0.0f);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    std::shared_ptr<TSound> held = mSound;
    Saver::StopSoundAsset(held, 0.0f);
    EXPECT_EQ(held, nullptr);
    EXPECT_TRUE(first->IsStopping());
    EXPECT_TRUE(second->IsStopping());
    std::shared_ptr<TSound> none;
    Saver::StopSoundAsset(none, 0.5f);
}

} // namespace
