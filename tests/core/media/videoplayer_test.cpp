// The movie player's state machine on a generated movie: each command from each state, the
// frame the texture holds afterwards and after the next update, the end with and without
// looping, and the listener's notifications.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/media/tvideoplayer.h"
#include "core/render/ttexture.h"
#include "tests/support/filesupport.h"
#include "tests/support/rendersupport.h"
#include "tests/support/videosupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Drives a TVideoPlayer through SetState, SetLoop and Update and reads back its state, its answer
// and the frame number recognised in its texture. Time passes only through the seconds given to
// Update, so each result can be worked out: the movie's frames lie 0.1 s apart, 0 to 9, and the
// texture gets the first one at or after the clock. Reach builds the starting state for the tests
// that need one, and a counting listener records the notifications.
constexpr int kMovieWidth = kTestMovieWidth;
constexpr int kMovieHeight = kTestMovieHeight;

class TCountingListener : public TVideoPlayerListener {
public:
    void OnMovieStarted() override { ++mStarted; }
    void OnMovieFinished() override { ++mFinished; }
    int mStarted = 0;
    int mFinished = 0;
};

class VideoPlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(TestMovie().empty());
        mPlayer.SetListener(&mListener);
    }

    int Shown() const { return ShownMovieFrame(mPlayer.GetTexture()); }

    // Brings the player into a state: ready (nothing shown), playing or paused at frame 4,
    // finished at frame 9.
    void Reach(int32_t state)
    {
        // The first update shows frame 0 and the second puts the clock at 0.35, where frame 4 (0.4
        // s) is due. For the finished state, 0.85 brings up frame 9 and 1.05 lies past its 0.9 s,
        // so that update answers false.
        ASSERT_TRUE(mPlayer.Open("movie.mkv"));
        if (state == TVideoPlayer::kReady)
            return;
        mPlayer.SetState(TVideoPlayer::kPlaying);
        ASSERT_TRUE(mPlayer.Update(0.0f));
        ASSERT_TRUE(mPlayer.Update(0.35f));
        if (state == TVideoPlayer::kPaused)
            mPlayer.SetState(TVideoPlayer::kPaused);
        if (state == TVideoPlayer::kFinished) {
            ASSERT_TRUE(mPlayer.Update(0.5f));
            ASSERT_FALSE(mPlayer.Update(0.2f));
        }
        ASSERT_EQ(mPlayer.GetState(), state);
    }

    TRenderHarness mHarness{16, 16};
    TMovieFolder mFolder;
    TCountingListener mListener;
    // Declared last and so destroyed first, while the listener it points to, the movie folder and
    // the render harness still exist.
    TVideoPlayer mPlayer;
};

TEST_F(VideoPlayerTest, EachCommandFromEachState)
{
    struct TCase {
        int32_t mFrom;
        int32_t mCommand;
        int32_t mState;      // afterwards
        int mShown;          // afterwards
        int mShownAfterStep; // after Update (0.27), which answers true in every case
    };
    // The rows use plain numbers: 1 is ready, 2 playing, 3 paused and 4 finished, and a shown
    // frame of -1 means nothing has been copied yet. Playing on from frame 4 moves the clock from
    // 0.35 to 0.62, which gives frame 7. Command 1 rewinds to frame 0 once something was shown,
    // and playing after the end restarts there, so 0.27 gives frame 3. The unknown commands 7 and
    // -1 change nothing.
    const std::vector<TCase> cases = {
        {1, 0, 0, -1, -1}, {1, 1, 1, -1, -1}, {1, 2, 2, -1, 0},  {1, 3, 3, -1, -1}, {1, 4, 4, -1, -1}, {2, 0, 0, 4, 4},
        {2, 1, 1, 0, 0},   {2, 2, 2, 4, 7},   {2, 3, 3, 4, 4},   {2, 4, 4, 4, 4},   {3, 0, 0, 4, 4},   {3, 1, 1, 0, 0},
        {3, 2, 2, 4, 7},   {3, 3, 3, 4, 4},   {3, 4, 4, 4, 4},   {4, 0, 0, 9, 9},   {4, 1, 1, 0, 0},   {4, 2, 2, 0, 3},
        {4, 3, 3, 9, 9},   {4, 4, 4, 9, 9},   {1, 7, 1, -1, -1}, {2, -1, 2, 4, 7},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(testing::Message() << "from " << test.mFrom << " command " << test.mCommand);
        Reach(test.mFrom);
        mPlayer.SetState(test.mCommand);
        EXPECT_EQ(mPlayer.GetState(), test.mState);
        EXPECT_EQ(Shown(), test.mShown);
        // True even for a finished player: only the update that meets the end answers false.
        EXPECT_TRUE(mPlayer.Update(0.27f));
        EXPECT_EQ(Shown(), test.mShownAfterStep);
        // Closing drops the texture, so the next case starts with nothing shown.
        mPlayer.Close();
    }
}

TEST_F(VideoPlayerTest, ClosedPlayerStaysClosed)
{
    // No command brings a closed player to life; only Open does.
    for (int32_t command : {TVideoPlayer::kPlaying, TVideoPlayer::kPaused}) {
        mPlayer.SetState(command);
        EXPECT_EQ(mPlayer.GetState(), TVideoPlayer::kClosed);
    }
    mPlayer.SetPaused(false);
    EXPECT_EQ(mPlayer.GetState(), TVideoPlayer::kClosed);
    EXPECT_FALSE(mPlayer.Update(0.1f));

    ASSERT_TRUE(mPlayer.Open("movie.mkv"));
    mPlayer.Close();
    EXPECT_EQ(mPlayer.GetState(), TVideoPlayer::kClosed);
    EXPECT_EQ(mPlayer.GetTexture(), nullptr);
    // Close forgets the path, whereas a failed Open keeps the one it was given.
    EXPECT_TRUE(mPlayer.GetPath().IsEmpty());
    EXPECT_FALSE(mPlayer.Update(0.1f));
}

TEST_F(VideoPlayerTest, OpenMakesADynamicTextureOfTheMovieSize)
{
    ASSERT_TRUE(mPlayer.Open("movie.mkv"));
    EXPECT_EQ(mPlayer.GetState(), TVideoPlayer::kReady);
    EXPECT_EQ(mPlayer.GetWidth(), kMovieWidth);
    EXPECT_EQ(mPlayer.GetHeight(), kMovieHeight);
    ASSERT_NE(mPlayer.GetTexture(), nullptr);
    EXPECT_EQ(mPlayer.GetTexture()->GetWidth(), kMovieWidth);
    EXPECT_EQ(mPlayer.GetTexture()->GetHeight(), kMovieHeight);
    EXPECT_TRUE(mPlayer.GetTexture()->HasAlpha());

    mFolder.Write("sound.wav", SilentWav());
    // Opening over a movie that is still open gives that movie up even when the new file fails:
    // size and texture are gone too.
    EXPECT_FALSE(mPlayer.Open("sound.wav"));
    EXPECT_EQ(mPlayer.GetState(), TVideoPlayer::kClosed);
    EXPECT_EQ(mPlayer.GetPath(), TString("sound.wav"));
    EXPECT_EQ(mPlayer.GetWidth(), 0);
    EXPECT_EQ(mPlayer.GetTexture(), nullptr);
    EXPECT_FALSE(mPlayer.Update(0.1f));
}

TEST_F(VideoPlayerTest, FirstUpdateShowsFrameZeroWhateverTheTime)
{
    ASSERT_TRUE(mPlayer.Open("movie.mkv"));
    mPlayer.SetState(TVideoPlayer::kPlaying);
    // The 5 seconds would run far past the end, but the first update after starting ignores its
    // time. The next one counts from 0, so 0.15 gives frame 2.
    EXPECT_TRUE(mPlayer.Update(5.0f));
    EXPECT_EQ(Shown(), 0);
    EXPECT_EQ(mListener.mStarted, 1);
    EXPECT_TRUE(mPlayer.Update(0.15f));
    EXPECT_EQ(Shown(), 2);
    EXPECT_EQ(mListener.mStarted, 1);
}

TEST_F(VideoPlayerTest, EndWithoutLoopingKeepsTheLastFrame)
{
    Reach(TVideoPlayer::kFinished);
    EXPECT_EQ(Shown(), 9);
    EXPECT_EQ(mListener.mStarted, 1);
    // Told once, by the update that passed the last frame.
    EXPECT_EQ(mListener.mFinished, 1);
}

TEST_F(VideoPlayerTest, EndWithLoopingShowsFrameZeroAndPlaysOn)
{
    ASSERT_TRUE(mPlayer.Open("movie.mkv"));
    mPlayer.SetLoop(true); // starts playback
    EXPECT_EQ(mPlayer.GetState(), TVideoPlayer::kPlaying);
    ASSERT_TRUE(mPlayer.Update(0.0f));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(mPlayer.Update(0.85f));
        EXPECT_EQ(Shown(), 9);
        // The clock would reach 1.05, past the last frame at 0.9. With looping on, that update
        // answers true, shows frame 0 and restarts the clock, so the next round's 0.85 finds frame
        // 9 again. A loop counts neither as a finish nor as a new start.
        EXPECT_TRUE(mPlayer.Update(0.2f));
        EXPECT_EQ(mPlayer.GetState(), TVideoPlayer::kPlaying);
        EXPECT_EQ(Shown(), 0);
    }
    EXPECT_TRUE(mPlayer.Update(0.15f));
    EXPECT_EQ(Shown(), 2);
    EXPECT_EQ(mListener.mStarted, 1);
    EXPECT_EQ(mListener.mFinished, 0);

    // Looping off takes effect at the next end.
    mPlayer.SetLoop(false);
    EXPECT_EQ(mPlayer.GetState(), TVideoPlayer::kPlaying);
    // The clock stood at 0.15, so this makes 0.85 and shows the last frame; the next 0.5 passes
    // the end.
    EXPECT_TRUE(mPlayer.Update(0.7f));
    EXPECT_FALSE(mPlayer.Update(0.5f));
    EXPECT_EQ(mPlayer.GetState(), TVideoPlayer::kFinished);
    EXPECT_EQ(mListener.mFinished, 1);
}

} // namespace
