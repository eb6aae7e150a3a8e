// The game's movie window on the sample movie, drawn through the software device on the hand-moved
// clock: the begin and complete texts, a solo sound that mutes effects and music while it plays,
// the focus, the pause dialog on Escape, and a window destroyed before its movie ends.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "core/foundation/tinputevent.h"
#include "core/gui/tmodalwindow.h"
#include "core/media/tsoundinstance.h"
#include "core/media/tsoundmanager.h"
#include "game/core/tgame.h"
#include "game/ui/tsoundcontoller.h"
#include "game/ui/ttheoramoviewindow.h"
#include "tests/support/flavoursupport.h"
#include "tests/support/gamesupport.h"
#include "tests/support/rendersupport.h"
#include "tests/support/windowtypesupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Read as binary, so that the bytes arrive unchanged. A file that cannot be opened gives an empty
// string, which SetUp checks for the movie.
std::string SampleFile(const std::string& name)
{
    std::ifstream in(std::string(WISP_SOURCE_DIR) + "/assets/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Plays the sample movie in a window beside a game. Lua counters record the begin and complete
// texts, and the tests step the clock frame by frame.
class MovieWindowTest : public TGameTest {
protected:
    void SetUp() override
    {
        TGameTest::SetUp();
        mSounds = std::make_unique<TGameSounds>();
        WispTest::RegisterProgramWindowTypes(*mManager, {"TheoraMovieWindow"});
        // Each frame moves the clock by 0.02 s, so the 4 s movie takes about 200 frames; the frame
        // counts in the tests rest on this.
        mFrameDelta = 0.02f;
        const std::string movie = SampleFile("movies/fireflies.mkv");
        ASSERT_FALSE(movie.empty());
        WriteAsset("movies/fireflies.mkv", movie);
        WriteAsset("movies/fireflies.ogg", SampleFile("movies/fireflies.ogg"));
        WriteAsset("scripts/base/modal/pause.lua", "MakeDialog { Window { name = 'pausebody'; w = 200; h = 100 } }");
        TSoundContoller& controller = TSoundContoller::Instance();
        // Two different levels, neither of them 0 or 1, so that a muted group, a restored one and
        // a mix-up of the two can be told apart.
        controller.SetGroupLevel(0, 0.8f);
        controller.SetGroupLevel(1, 0.6f);
    }
    void TearDown() override
    {
        mSounds.reset();
        TGameTest::TearDown();
    }

    // The game window and, beside it, the movie window with more description fields.
    TTheoraMovieWindow* MakeMovie(const std::string& keys)
    {
        // The begin and complete texts count up Lua globals, so nil means never run and 2 would
        // mean run twice. Further keys have to begin with a comma. The game is kept in mGame
        // because some tests expect the focus to return to it.
        mGame = MakeGame();
        EXPECT_EQ(Eval("MakeDialog { TheoraMovieWindow { name = 'intro', x = 0, y = 0, w = 160, h = 120,"
                       " moviename = 'movies/fireflies.mkv', OnBegin = 'begun = (begun or 0) + 1',"
                       " OnComplete = 'completed = (completed or 0) + 1'" +
                       keys + " } }"),
                  "");
        TWindow* found = mScreen->FindByName("intro");
        return found != nullptr && found->IsKindOf(TTheoraMovieWindow::GetClassId())
            ? static_cast<TTheoraMovieWindow*>(found)
            : nullptr;
    }
    // The tests use group 0 for effects, 1 for music and 2 for the movie's sound.
    float Own(int group) const { return TSoundManager::Instance()->GetOwnGroupVolume(group); }

    // The same size as the movie window.
    TRenderHarness mHarness{160, 120};
    std::unique_ptr<TGameSounds> mSounds;
    TGame* mGame = nullptr;
};

TEST_F(MovieWindowTest, ASoloSoundMutesEffectsAndMusicUntilTheMovieEnds)
{
    TTheoraMovieWindow* movie = MakeMovie(", sound = 'movies/fireflies.ogg', soloSound = true, soundFadeTime = 0.5");
    ASSERT_NE(movie, nullptr);
    TModalWindow* modal = movie->GetModal();
    ASSERT_NE(modal, nullptr);
    // The movie takes the focus as soon as it is made, but its begin text waits for the first
    // frame.
    EXPECT_EQ(modal->GetFocusWindow(), movie);
    EXPECT_EQ(Eval("return begun"), "nil");

    Frame();
    EXPECT_EQ(Eval("return begun, completed"), "1 nil");
    // Holding the instance lets the test see it stopping after the window has let go of it.
    const std::shared_ptr<TSoundInstance> sound = movie->GetSoundInstance();
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->GetGroup(), 2);
    EXPECT_FALSE(sound->IsLooping());
    EXPECT_EQ(Own(0), 0.0f);
    EXPECT_EQ(Own(1), 0.0f);
    EXPECT_FLOAT_EQ(Own(2), 0.8f) << "the movie group keeps the effects level";

    // 400 frames are 8 s, twice the movie's length, so a movie that never ends fails the test and
    // does not hang it.
    for (int i = 0; i < 400 && movie->IsPlaying(); ++i)
        Frame();
    ASSERT_FALSE(movie->IsPlaying()) << "the 4 s movie did not end";
    EXPECT_EQ(Eval("return begun, completed"), "1 1");
    EXPECT_EQ(movie->GetSoundInstance(), nullptr);
    EXPECT_TRUE(sound->IsStopping());
    // Each group returns to its own level from SetUp, and not to full volume.
    EXPECT_FLOAT_EQ(Own(0), 0.8f);
    EXPECT_FLOAT_EQ(Own(1), 0.6f);
    EXPECT_EQ(modal->GetFocusWindow(), mGame) << "the keys go back to the game";
}

TEST_F(MovieWindowTest, WithoutASoundSoloHasNoEffect)
{
    TTheoraMovieWindow* movie = MakeMovie(", soloSound = true");
    ASSERT_NE(movie, nullptr);
    Frame();
    EXPECT_EQ(Eval("return begun"), "1");
    EXPECT_EQ(movie->GetSoundInstance(), nullptr);
    // There is no sound to stand alone, so muting the groups would leave the movie silent; both
    // levels stay as they were.
    EXPECT_FLOAT_EQ(Own(0), 0.8f);
    EXPECT_FLOAT_EQ(Own(1), 0.6f);
}

TEST_F(MovieWindowTest, EscapeOpensThePauseDialogWhichPausesMovieAndSound)
{
    TTheoraMovieWindow* movie = MakeMovie(", sound = 'movies/fireflies.ogg'");
    ASSERT_NE(movie, nullptr);
    Frame();
    // The game's main loop waits for messages, as the main-loop script does: the dialog waits in it.
    mScript->DoLuaString("return function() while true do WaitForMessage() end end");
    const std::shared_ptr<TSoundInstance> sound = movie->GetSoundInstance();
    ASSERT_NE(sound, nullptr);
    // Later checks compare with this number, so they do not depend on how many modal windows exist
    // beforehand.
    const size_t modals = mManager->GetModals().size();

    // An ordinary character is not taken by the movie and opens no dialog.
    EXPECT_FALSE(movie->OnChar("a"));
    EXPECT_EQ(mManager->GetModals().size(), modals);
    // Character events go to the window with the focus; 27 is the code of Escape.
    mManager->SetFocus(movie);
    Event(kEventCharacter, 0, 0, 27);
    Frame();
    ASSERT_EQ(mManager->GetModals().size(), modals + 1) << "no pause dialog";
    EXPECT_NE(mManager->GetTopModal()->FindByName("pausebody"), nullptr);
    EXPECT_TRUE(sound->IsUserPaused());
    // 300 frames are 6 s, longer than the whole movie, so it would have ended by now had it not
    // been paused.
    for (int i = 0; i < 300; ++i)
        Frame();
    EXPECT_TRUE(movie->IsPlaying()) << "a paused movie does not end";
    EXPECT_EQ(Eval("return completed"), "nil");

    // The close is given a few frames to take effect; the movie and its sound then go on from
    // where they stood.
    mScript->DoLuaString("CloseWindow(1)");
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_EQ(mManager->GetModals().size(), modals);
    EXPECT_FALSE(sound->IsUserPaused());
    for (int i = 0; i < 400 && movie->IsPlaying(); ++i)
        Frame();
    EXPECT_EQ(Eval("return completed"), "1");
}

// Runs the same test once as the game and once as the screen saver.
class MovieWindowFlavourTest : public MovieWindowTest, public TFlavourParam {
protected:
    // As a member it is set up before SetUp runs and undone after TearDown, so the flavour holds
    // for the whole test.
    TFlavourScope mFlavour{GetParam()};
};

TEST_P(MovieWindowFlavourTest, SpaceEndsTheMovieOnceInTheSaverAlone)
{
    const bool saver = GetParam()->IsScreenSaver();
    TTheoraMovieWindow* movie = MakeMovie(", sound = 'movies/fireflies.ogg', soloSound = true");
    ASSERT_NE(movie, nullptr);
    Frame();
    const std::shared_ptr<TSoundInstance> sound = movie->GetSoundInstance();
    ASSERT_NE(sound, nullptr);
    TModalWindow* modal = movie->GetModal();
    EXPECT_FALSE(movie->OnChar("a"));

    mManager->SetFocus(movie);
    // The first Space (code 32) ends the movie in the saver. The second one comes when it is
    // already over and must not run the complete text again, so the count stays at 1. In the game
    // neither press does anything to the movie.
    for (int press = 0; press < 2; ++press) {
        SCOPED_TRACE(press);
        Event(kEventCharacter, 0, 0, 32);
        Frame();
        EXPECT_EQ(movie->IsPlaying(), !saver);
        EXPECT_EQ(Eval("return completed"), saver ? "1" : "nil");
    }
    // What follows is about a movie that has been ended; in the game it is still playing here.
    if (!saver)
        return;
    EXPECT_EQ(modal->GetFocusWindow(), mGame) << "the second Space went to the game";
    EXPECT_EQ(movie->GetSoundInstance(), nullptr);
    EXPECT_TRUE(sound->IsStopping());
    EXPECT_FLOAT_EQ(Own(1), 0.6f);
    // Another 6 s go past the point where the movie would have ended by itself.
    for (int i = 0; i < 300; ++i)
        Frame();
    EXPECT_EQ(Eval("return completed"), "1") << "the end of playback comes no more";
}

INSTANTIATE_TEST_SUITE_P(Flavours, MovieWindowFlavourTest,
                         ::testing::Values(&TFlavour::Game(), &TFlavour::ScreenSaver()), FlavourParamName);

TEST_F(MovieWindowTest, DestroyedBeforeTheEndItRestoresTheGroupsWithoutTheCompleteText)
{
    TTheoraMovieWindow* movie = MakeMovie(", sound = 'movies/fireflies.ogg', soloSound = true");
    ASSERT_NE(movie, nullptr);
    Frame();
    const std::shared_ptr<TSoundInstance> sound = movie->GetSoundInstance();
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(Own(1), 0.0f);
    // The window goes after one frame, while effects and music are still muted, so its destruction
    // has to lift the mute.
    mManager->SafeDestroyWindow(movie);
    mManager->DestroyPendingWindows();
    EXPECT_EQ(mScreen->FindByName("intro"), nullptr);
    EXPECT_TRUE(sound->IsStopping());
    EXPECT_FLOAT_EQ(Own(0), 0.8f);
    EXPECT_FLOAT_EQ(Own(1), 0.6f);
    // The controller's own switch for the music has to be back at 1 as well, not just the
    // resulting level.
    EXPECT_FLOAT_EQ(TSoundContoller::Instance().GetGroupEnable(1), 1.0f);
    EXPECT_EQ(Eval("return completed"), "nil");
}

TEST_F(MovieWindowTest, TheGameFunctionsPlayAMovieOnceAndLoopItOnAChange)
{
    mGame = MakeGame();
    // The window is made below the game, and the Video functions find it there by its name.
    mManager->RunScriptWithParent(mGame, "MakeDialog { TheoraMovieWindow { name = 'screen_movie', x = 0, y = 0, "
                                         "w = 160, h = 120 } }");
    auto* window = static_cast<TVideoWindow*>(mGame->FindByName("screen_movie"));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Eval("Video_Play('screen_movie', '', true)"), "");
    EXPECT_FALSE(window->IsPlaying()) << "an empty name plays nothing";
    EXPECT_EQ(Eval("Video_Play('screen_movie', 'movies/fireflies.mkv', true)"), "");
    EXPECT_TRUE(window->IsPlaying());
    // A running player keeps its movie.
    EXPECT_EQ(Eval("Video_Play('screen_movie', 'movies/other.mkv', false)"), "");
    // The second Video_Play is ignored as a whole while a movie runs, so the name stays that of
    // the first.
    EXPECT_EQ(window->GetMovieName(), TString("movies/fireflies.mkv"));
    EXPECT_EQ(Eval("Video_SetLoop('screen_movie', true)"), "");
    EXPECT_TRUE(window->IsLooping());
    // Repeating the current value changes nothing, and an unknown window name is passed over
    // without an error.
    EXPECT_EQ(Eval("Video_SetLoop('screen_movie', true) Video_SetLoop('nobody', false)"), "");
    EXPECT_TRUE(window->IsLooping());
    EXPECT_EQ(Eval("Video_SetLoop('screen_movie', false)"), "");
    EXPECT_FALSE(window->IsLooping());
}

} // namespace
