// The pause dialog's hold on a game made by a script, on the hand-moved clock and the null audio
// device: what stands still while the dialog is open, across a deactivation of the window, and
// how the game goes on when the dialog ends in each of its ways.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/foundation/tclock.h"
#include "core/media/tsoundinstance.h"
#include "game/app/gamemain.h"
#include "game/core/tgame.h"
#include "game/base/tgametimer.h"
#include "game/scene/tgameitem.h"
#include "game/ui/tgamepause.h"
#include "game/ui/tsoundcontoller.h"
#include "tests/support/gamesupport.h"
#include "tests/support/windowtypesupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

class GamePauseTest : public TGameTest {
protected:
    void SetUp() override
    {
        TGameTest::SetUp();
        WispTest::RegisterProgramWindowTypes(*mManager, {"GamePause", "GameItem"});
        mSounds = std::make_unique<TGameSounds>();
        WriteAsset("scripts/base/common/default_sounds.lua",
                   "Musics = {} Ambients = {} ISpyMusics = {} ISpyAmbients = {}");
        WriteAsset("scripts/levels/lanternnight/sounds.lua",
                   "Ambients = { { sound = 'wind' }, { sound = 'owl', period = 5 } }");
        WriteAsset("audio/ambients/wind.ogg", OggToneFile(1.0));
        WriteAsset("audio/ambients/owl.ogg", OggToneFile(0.5));
        WriteAsset("audio/voice/line.ogg", OggToneFile(2.0));
        // Made now, so that its Lua functions are there.
        TSoundContoller::Instance();
    }
    void TearDown() override
    {
        mSounds.reset();
        TGameTest::TearDown();
        ShutdownGameSingletons();
    }

    double TotalTime() { return std::stod(Eval("return GameTotalTime")); }
    const TSoundContoller::TAmbientEntry* Ambient(const char* name) const
    {
        for (const auto& entry : TSoundContoller::Instance().GetAmbients())
            if (entry.mName == TString(name))
                return &entry;
        return nullptr;
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            Frame();
    }

    std::unique_ptr<TGameSounds> mSounds;
};

constexpr const char* kOpenPause = "pauseId = PushModal('pause') MakeDialog { GamePause { name = 'hold' } }";

TEST_F(GamePauseTest, TheGameAndItsSoundsStandStillWhileTheDialogIsOpenAndGoOnWithoutAJump)
{
    TGame* game = MakeGame();
    ASSERT_NE(game, nullptr);
    ASSERT_EQ(Eval("LevelName = 'lanternnight' return SoundsFadeIn('square', 0)"), "true");
    ASSERT_NE(Ambient("wind"), nullptr);
    const std::shared_ptr<TSoundInstance> wind = Ambient("wind")->mInstance;
    ASSERT_NE(wind, nullptr);
    // A voice its owner paused stays the owner's to resume.
    const std::shared_ptr<TSoundInstance> voice =
        TSoundContoller::Instance().PlaySound("audio/voice/line.ogg", false, 0.0f);
    ASSERT_NE(voice, nullptr);
    voice->SetPaused(true, 0.0f);
    // A move that goes on while a script pauses the game: the dialog holds it too.
    TGameItem* probe = MakeItemUnder(game, "name = 'probe', x = 0, y = 0, w = 10, h = 10");
    ASSERT_NE(probe, nullptr);
    // A window that animates on a timer of its own.
    TGameItem* timed = MakeItemUnder(game, "name = 'timed', own_timer = true");
    ASSERT_NE(timed, nullptr);
    ASSERT_NE(timed->GetOwnTimer(), nullptr);
    ASSERT_EQ(Eval("return StartAni({ type = 'move', target = 'probe', owner = kGlobal, pausable = false, "
                   "pos = { x = 1000, y = 0 }, time = 20 })"),
              "true");
    // A game timer, as the timed achievements measure with: it leaves the pause out.
    TGameTimer measure;
    Frames(5);

    measure.GetElapsed();
    ASSERT_EQ(Eval(kOpenPause), "");
    EXPECT_TRUE(IsGameHeldByPause());
    EXPECT_TRUE(gGameClock->IsPaused());
    EXPECT_TRUE(wind->IsUserPaused());
    const double atOpen = TotalTime();
    const int32_t clockAtOpen = gGameClock->GetTime();
    const float owlCountdown = Ambient("owl")->mCountdown;
    const int32_t probeAt = probe->GetRect().left;

    // Ten seconds open, with the window deactivated and back in the middle.
    TInputEvent inactive(kEventActiveChanged, 0);
    TInputEvent active(kEventActiveChanged, 1);
    Frames(250);
    EXPECT_EQ(measure.GetElapsed(), 0.0f);
    OnSystemEvent(inactive);
    Frames(10);
    OnSystemEvent(active);
    Frames(250);
    EXPECT_EQ(TotalTime(), atOpen);
    EXPECT_TRUE(gGameClock->IsPaused()) << "the activation let the game run under the dialog";
    EXPECT_EQ(gGameClock->GetTime(), clockAtOpen);
    EXPECT_EQ(Ambient("owl")->mCountdown, owlCountdown);
    EXPECT_TRUE(wind->IsUserPaused());
    EXPECT_EQ(game->GetFrameDelta(), 0.0f);
    EXPECT_EQ(probe->GetRect().left, probeAt);
    EXPECT_EQ(measure.GetElapsed(), 0.0f);
    EXPECT_TRUE(timed->GetOwnTimer()->IsPaused()) << "the activation let a covered window run";

    ASSERT_EQ(Eval("PopModal(pauseId)"), "");
    EXPECT_FALSE(IsGameHeldByPause());
    EXPECT_FALSE(gGameClock->IsPaused());
    EXPECT_FALSE(wind->IsUserPaused());
    EXPECT_TRUE(voice->IsUserPaused());
    EXPECT_FALSE(timed->GetOwnTimer()->IsPaused());
    Frames(2);
    EXPECT_NEAR(measure.GetElapsed(), 0.04f, 1e-5f);
    EXPECT_NEAR(TotalTime() - atOpen, 0.04, 1e-5) << "only the time since the close counts";
    EXPECT_NEAR(gGameClock->GetTime() - clockAtOpen, 40, 20);
    EXPECT_NEAR(game->GetFrameDelta(), 0.02f, 1e-5f);
    EXPECT_NEAR(Ambient("owl")->mCountdown, owlCountdown - 0.04f, 1e-4f);
    Frames(10);
    EXPECT_GT(probe->GetRect().left, probeAt);
}

// However the dialog ends, the game goes on; a clock a script had paused stays paused.
TEST_F(GamePauseTest, EveryEndOfTheDialogLetsTheGameGo)
{
    const struct {
        const char* mName;
        const char* mBefore;
        const char* mEnd;
        bool mClockRuns;
    } cases[] = {
        {"the dialog closed", "", "PopModal(pauseId)", true},
        {"a dialog over it closed with it", "", "PushModal('options') PopModal(pauseId)", true},
        {"the hold's window destroyed", "", "DestroyWindow('hold')", true},
        {"the dialog's windows cleared", "", "ClearModalChildren()", true},
        {"the clock paused by a script before", "SetGamePause(true)", "PopModal(pauseId)", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        TGame* game = MakeGame();
        ASSERT_NE(game, nullptr);
        Frames(2);
        ASSERT_EQ(Eval(c.mBefore), "");
        ASSERT_EQ(Eval(kOpenPause), "");
        ASSERT_TRUE(IsGameHeldByPause());
        Frames(10);
        const double atOpen = TotalTime();
        ASSERT_EQ(Eval(c.mEnd), "");
        Frames(1);
        EXPECT_FALSE(IsGameHeldByPause());
        EXPECT_EQ(!gGameClock->IsPaused(), c.mClockRuns);
        // At most the frame of the end counts: the time the dialog was open does not.
        const double afterEnd = TotalTime();
        EXPECT_LE(afterEnd - atOpen, 0.02 + 1e-5);
        Frames(5);
        EXPECT_NEAR(TotalTime() - afterEnd, c.mClockRuns ? 0.1 : 0.0, 1e-5);
        // The next case's game is the only one.
        while (mManager->GetTopModal() != mScreen)
            mManager->PopModal();
        ASSERT_EQ(Eval("ClearModalChildren()"), "");
        Frames(1);
    }
}

// Any dialog suspends the windows it covers; a reactivation of the window, which resumes every
// game timer, leaves them suspended until the dialog closes.
TEST_F(GamePauseTest, WindowsUnderADialogStaySuspendedAcrossAReactivation)
{
    TGame* game = MakeGame();
    ASSERT_NE(game, nullptr);
    TGameItem* timed = MakeItemUnder(game, "name = 'timed', own_timer = true");
    ASSERT_NE(timed, nullptr);
    ASSERT_EQ(Eval("dialogId = PushModal('dialog') MakeDialog { GameItem { name = 'inside', own_timer = true } }"), "");
    auto* inside = dynamic_cast<TGameItem*>(mManager->GetTopModal()->FindByName("inside"));
    ASSERT_NE(inside, nullptr);
    EXPECT_TRUE(timed->GetOwnTimer()->IsPaused());
    TInputEvent inactive(kEventActiveChanged, 0);
    TInputEvent active(kEventActiveChanged, 1);
    OnSystemEvent(inactive);
    OnSystemEvent(active);
    EXPECT_TRUE(timed->GetOwnTimer()->IsPaused());
    EXPECT_FALSE(inside->GetOwnTimer()->IsPaused()) << "the dialog's own windows run";
    ASSERT_EQ(Eval("PopModal(dialogId)"), "");
    EXPECT_FALSE(timed->GetOwnTimer()->IsPaused());
}

} // namespace
