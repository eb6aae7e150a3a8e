// The movie window on a generated movie, drawn through the software device: centred, from the
// left edge of a narrower window, stretched; its steps on the hand-moved clock, the notifications
// with and without looping, one movie at a time, suspension, and the sound track.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/gui/tvideowindow.h"
#include "core/media/tsoundinstance.h"
#include "core/render/tdx9view.h"
#include "core/render/ttexture.h"
#include "tests/support/guisupport.h"
#include "tests/support/rendersupport.h"
#include "tests/support/soundsupport.h"
#include "tests/support/videosupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

constexpr int kScreenWidth = 96;
constexpr int kScreenHeight = 64;

// Counts the notifications a movie window sends to its subclass.
class TCountingVideoWindow : public TVideoWindow {
public:
    int mStarted = 0;
    int mFinished = 0;
    std::vector<bool> mSuspended;

protected:
    void OnMovieStarted() override { ++mStarted; }
    void OnMovieFinished() override { ++mFinished; }
    void OnMovieSuspended(bool suspended) override { mSuspended.push_back(suspended); }
};

bool Near(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

// The sound world gives the tree (the movie is written into it), the sound manager and the
// hand-moved engine clock that the screen's animations run on.
class VideoWindowTest : public TGuiTest {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(TestMovie().empty());
        mWorld.Write("movie.mkv", TestMovie());
        TGuiTest::SetUp();
        mScreen->SetSize(kScreenWidth, kScreenHeight);
    }

    // A movie window made from the description (Lua table text).
    TCountingVideoWindow* Make(const std::string& description)
    {
        auto* window = new TCountingVideoWindow();
        CreateWindowFrom(window, mScreen, mLua.Table(description).get());
        return window;
    }

    // One frame of the given length: the window's animation runs in the manager's update.
    void Step(float seconds)
    {
        mFrameDelta = seconds;
        mWorld.Advance(std::max(1, static_cast<int>(seconds * 1000.0f)));
        mManager->Update();
    }

    void Frame()
    {
        TDx9View::Instance()->BeginFrame();
        mManager->Draw();
    }

    TRenderHarness mHarness{kScreenWidth, kScreenHeight};
    TSoundWorld mWorld{true};
    TDescriptionState mLua;
};

} // namespace

// The window's drawing is clipped to its rectangle: a movie larger than the window shows its
// top-left part.
TEST_F(VideoWindowTest, DrawsCentredFromTheLeftEdgeOrStretched)
{
    struct TCase {
        const char* mDescription; // every window at (8, 4)
        int mWindowWidth, mWindowHeight;
        int mLeft, mTop;     // where the movie's top-left pixel lands on the screen
        int mWidth, mHeight; // the drawn size
    };
    const TCase cases[] = {
        {"{x=8, y=4, w=64, h=48, moviename='movie.mkv'}", 64, 48, 8 + 16, 4 + 12, 32, 24},
        {"{x=8, y=4, w=20, h=48, moviename='movie.mkv'}", 20, 48, 8, 4 + 12, 32, 24},
        {"{x=8, y=4, w=20, h=10, moviename='movie.mkv'}", 20, 10, 8, 4, 32, 24},
        {"{x=8, y=4, w=64, h=48, moviename='movie.mkv', size=160000}", 64, 48, 8, 4, 64, 48},
    };
    Frame();
    const std::vector<uint32_t> background = mHarness.ReadTarget();
    const auto backgroundAt = [&](int x, int y) { return background[static_cast<size_t>(y) * kScreenWidth + x]; };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.mDescription);
        TCountingVideoWindow* window = Make(c.mDescription);
        ASSERT_TRUE(window->IsPlaying());
        Frame();
        EXPECT_EQ(mHarness.ReadTarget(), background) << "nothing before the first step";
        Step(0.0f);
        Frame();
        // The movie pixel under a screen pixel; exact at the corners also when stretched, since
        // clamped addressing keeps the edges from blending with the opposite ones.
        const auto expected = [&](int x, int y) {
            return MoviePixel((x - c.mLeft) * kTestMovieWidth / c.mWidth, (y - c.mTop) * kTestMovieHeight / c.mHeight,
                              0);
        };
        const int right = std::min(c.mLeft + c.mWidth, 8 + c.mWindowWidth) - 1;
        const int bottom = std::min(c.mTop + c.mHeight, 4 + c.mWindowHeight) - 1;
        for (const auto& [x, y] : {std::pair{c.mLeft, c.mTop}, std::pair{right, c.mTop}, std::pair{c.mLeft, bottom},
                                   std::pair{right, bottom}})
            EXPECT_EQ(mHarness.Pixel(x, y), expected(x, y)) << x << "," << y;
        const int midX = (c.mLeft + right) / 2;
        const int midY = (c.mTop + bottom) / 2;
        EXPECT_TRUE(Near(mHarness.Pixel(midX, midY), expected(midX, midY), 8))
            << std::hex << mHarness.Pixel(midX, midY);
        for (const auto& [x, y] : {std::pair{c.mLeft - 1, c.mTop}, std::pair{right + 1, bottom},
                                   std::pair{c.mLeft, c.mTop - 1}, std::pair{right, bottom + 1}})
            EXPECT_EQ(mHarness.Pixel(x, y), backgroundAt(x, y)) << x << "," << y;
        mScreen->RemoveChild(window);
        mManager->SafeDestroyWindow(window);
        mManager->DestroyPendingWindows();
    }
}

TEST_F(VideoWindowTest, LoopingPlaysOnUntilLoopingIsTurnedOff)
{
    TCountingVideoWindow* window = Make("{w=64, h=48, moviename='movie.mkv', loop=true}");
    ASSERT_TRUE(window->IsPlaying());
    EXPECT_TRUE(window->IsLooping());
    Step(0.5f); // the first step shows frame 0 whatever its length
    EXPECT_EQ(ShownMovieFrame(window->GetTexture()), 0);
    EXPECT_EQ(window->mStarted, 1);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Step(0.85f);
        EXPECT_EQ(ShownMovieFrame(window->GetTexture()), 9);
        Step(0.2f); // past the end: frame 0 again, on a clock back at 0
        EXPECT_EQ(ShownMovieFrame(window->GetTexture()), 0);
    }
    Step(0.1f);
    EXPECT_EQ(ShownMovieFrame(window->GetTexture()), 1);
    EXPECT_EQ(window->mStarted, 1);
    EXPECT_EQ(window->mFinished, 0);

    window->SetLoop(false);
    Step(0.75f);
    EXPECT_EQ(ShownMovieFrame(window->GetTexture()), 9);
    EXPECT_TRUE(window->IsPlaying());
    Step(0.2f);
    EXPECT_FALSE(window->IsPlaying());
    EXPECT_EQ(window->GetTexture(), nullptr);
    EXPECT_EQ(window->mFinished, 1);
    for (int i = 0; i < 3; ++i)
        Step(0.1f);
    EXPECT_EQ(window->mFinished, 1);
    EXPECT_EQ(window->mStarted, 1);

    // The next movie in the same window starts and notifies again.
    ASSERT_TRUE(window->OpenMovie("movie.mkv", false));
    Step(0.0f);
    EXPECT_EQ(window->mStarted, 2);
    EXPECT_EQ(ShownMovieFrame(window->GetTexture()), 0);
}

TEST_F(VideoWindowTest, OneMovieAtATimeAndBadMoviesLeaveTheWindowEmpty)
{
    mWorld.Write("sound.wav", SilentWav());
    TCountingVideoWindow* window = Make("{w=64, h=48, moviename='movie.mkv'}");
    Step(0.0f);
    Step(0.25f);
    ASSERT_EQ(ShownMovieFrame(window->GetTexture()), 3);
    EXPECT_FALSE(window->OpenMovie("movie.mkv", true));
    EXPECT_FALSE(window->OpenMovie("sound.wav", false));
    EXPECT_EQ(window->GetMovieName(), TString("movie.mkv"));
    Step(0.1f);
    EXPECT_EQ(ShownMovieFrame(window->GetTexture()), 4) << "the current movie plays on";

    for (const char* description :
         {"{w=64, h=48, moviename='sound.wav'}", "{w=64, h=48, moviename='missing.mkv'}", "{w=64, h=48}"}) {
        SCOPED_TRACE(description);
        TCountingVideoWindow* empty = Make(description);
        EXPECT_FALSE(empty->IsPlaying());
        EXPECT_EQ(empty->GetTexture(), nullptr);
        EXPECT_FALSE(empty->Animate());
        Frame(); // draws nothing, and does not crash
        EXPECT_EQ(empty->mStarted + empty->mFinished, 0);
    }
}

TEST_F(VideoWindowTest, SuspensionStopsTheClockAndPausesTheSoundTrack)
{
    TCountingVideoWindow* window = Make("{w=64, h=48, moviename='movie.mkv', soundname='sounds/second', loop=true}");
    Step(0.0f);
    const std::shared_ptr<TSoundInstance> track = window->GetSoundTrack();
    ASSERT_NE(track, nullptr);
    EXPECT_TRUE(track->IsLooping());
    EXPECT_FALSE(track->IsUserPaused());
    Step(0.3f);
    ASSERT_EQ(ShownMovieFrame(window->GetTexture()), 3);

    window->SetAnimationSuspended(true);
    EXPECT_TRUE(track->IsUserPaused());
    for (int i = 0; i < 4; ++i)
        Step(0.5f);
    EXPECT_EQ(ShownMovieFrame(window->GetTexture()), 3);
    window->SetAnimationSuspended(false);
    EXPECT_FALSE(track->IsUserPaused());
    Step(0.1f);
    EXPECT_EQ(ShownMovieFrame(window->GetTexture()), 4);
    EXPECT_EQ(window->mSuspended, (std::vector<bool>{true, false}));

    // A modal over the screen suspends the windows below it in the same way.
    Push("dialog", {0, 0, 10, 10});
    EXPECT_EQ(window->mSuspended.back(), true);
    EXPECT_TRUE(track->IsUserPaused());
}

TEST_F(VideoWindowTest, TheSoundTrackStartsWithTheFirstFrameAndStopsWithTheMovie)
{
    TCountingVideoWindow* window = Make("{w=64, h=48, moviename='movie.mkv', soundname='sounds/second'}");
    EXPECT_EQ(window->GetSoundTrack(), nullptr);
    Step(0.0f);
    const std::shared_ptr<TSoundInstance> track = window->GetSoundTrack();
    ASSERT_NE(track, nullptr);
    EXPECT_FALSE(track->IsLooping());
    window->SetLoop(true);
    EXPECT_TRUE(track->IsLooping());
    window->SetLoop(false);
    EXPECT_FALSE(track->IsLooping());
    Step(0.95f);
    Step(0.1f);
    EXPECT_FALSE(window->IsPlaying());
    EXPECT_EQ(window->GetSoundTrack(), nullptr);
    EXPECT_TRUE(track->IsStopping());

    // The track stays with the window and plays again with its next movie.
    ASSERT_TRUE(window->OpenMovie("movie.mkv", false));
    Step(0.0f);
    const std::shared_ptr<TSoundInstance> again = window->GetSoundTrack();
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, track);
    mScreen->RemoveChild(window);
    mManager->SafeDestroyWindow(window);
    mManager->DestroyPendingWindows();
    EXPECT_TRUE(again->IsStopping()) << "a window going away stops its track at once";

    // A sound track that names no sound leaves the movie silent.
    TCountingVideoWindow* silent = Make("{w=64, h=48, moviename='movie.mkv', soundname='sounds/missing'}");
    Step(0.0f);
    EXPECT_EQ(silent->mStarted, 1);
    EXPECT_EQ(silent->GetSoundTrack(), nullptr);
}
