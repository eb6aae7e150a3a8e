// The movie decoder on generated lossless movies: the first frame, the clock and the frames it
// copies (the pixels tell which), seeks, a movie inside a pack, and files that must not open.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/foundation/tpackfile.h"
#include "core/media/tffmpegvideodecoderdata.h"
#include "core/render/ttexture.h"
#include "tests/support/filesupport.h"
#include "tests/support/rendersupport.h"
#include "tests/support/videosupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

constexpr int kWidth = kTestMovieWidth;
constexpr int kHeight = kTestMovieHeight;

class VideoDecoderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(TestMovie().empty());
        mTexture = TTexture::CreateBlank(kWidth, kHeight, true, TTexture::kBlankDynamic);
        ASSERT_NE(mTexture, nullptr);
        mBlank = TexturePixels(mTexture);
        ASSERT_EQ(mBlank.size(), static_cast<size_t>(kWidth * kHeight));
    }

    int Shown() const { return ShownMovieFrame(mTexture); }

    TRenderHarness mHarness{16, 16};
    TMovieFolder mFolder;
    std::shared_ptr<TTexture> mTexture;
    std::vector<uint32_t> mBlank;
    TFFMpegVideoDecoderData mDecoder;
};

TEST_F(VideoDecoderTest, OpenDecodesTheFirstFrameWithoutCopyingIt)
{
    ASSERT_TRUE(mDecoder.Open("movie.mkv"));
    EXPECT_EQ(mDecoder.GetFrame(), 0);
    EXPECT_EQ(mDecoder.GetWidth(), kWidth);
    EXPECT_EQ(mDecoder.GetHeight(), kHeight);
    EXPECT_FLOAT_EQ(mDecoder.GetFrameRate(), 10.0f);
    EXPECT_FLOAT_EQ(mDecoder.GetTime(), 0.0f);
    EXPECT_EQ(TexturePixels(mTexture), mBlank);

    EXPECT_TRUE(mDecoder.Advance(0.0f, mTexture));
    EXPECT_EQ(TexturePixels(mTexture), mBlank);

    ASSERT_TRUE(mDecoder.CopyFrame(mTexture));
    EXPECT_EQ(Shown(), 0);
}

// Each step moves the clock on; the texture then holds the first frame at or after the clock,
// or stays as it was while the current frame is still due.
TEST_F(VideoDecoderTest, AdvanceCopiesTheFirstFrameAtOrAfterTheClock)
{
    struct TStep {
        float mSeconds;
        bool mResult;
        int mFrame; // decoded afterwards
        int mShown; // in the texture afterwards
    };
    const std::vector<TStep> steps = {
        {0.05f, true, 1, 1}, // frame 0 is passed: frame 1 (0.1 s) is the first not before 0.05
        {0.02f, true, 1, 1}, // 0.07: frame 1 still due, nothing copied
        {0.28f, true, 4, 4}, // 0.35: frames 2 and 3 skipped
        {0.4f, true, 8, 8},  // 0.75
        {0.1f, true, 9, 9},  // 0.85
        {1.0f, false, 9, 9}, // past the end: false, the last frame stays
        {0.1f, false, 9, 9}, // and stays false
    };
    ASSERT_TRUE(mDecoder.Open("movie.mkv"));
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(mDecoder.Advance(steps[i].mSeconds, mTexture), steps[i].mResult);
        EXPECT_EQ(mDecoder.GetFrame(), steps[i].mFrame);
        EXPECT_EQ(Shown(), steps[i].mShown);
    }
    EXPECT_NEAR(mDecoder.GetTime(), 0.9f, 1e-4f);
}

TEST_F(VideoDecoderTest, SeekToFrameMovesBothWaysAndPastTheEnd)
{
    struct TSeek {
        int mTarget;
        int mFrame; // decoded afterwards
        float mTime;
    };
    const std::vector<TSeek> seeks = {
        {6, 6, 0.6f}, {2, 2, 0.2f}, // backward: reopened and decoded forward
        {0, 0, 0.0f}, {4, 4, 0.4f}, {8, 8, 0.8f},
    };
    ASSERT_TRUE(mDecoder.Open("movie.mkv"));
    for (const TSeek& seek : seeks) {
        SCOPED_TRACE(seek.mTarget);
        mDecoder.SeekToFrame(seek.mTarget);
        EXPECT_EQ(mDecoder.GetFrame(), seek.mFrame);
        EXPECT_NEAR(mDecoder.GetTime(), seek.mTime, 1e-4f);
        ASSERT_TRUE(mDecoder.CopyFrame(mTexture));
        EXPECT_EQ(Shown(), seek.mFrame);
        // The clock stands at the frame's time: half a frame later the next one is due.
        EXPECT_TRUE(mDecoder.Advance(0.05f, mTexture));
        EXPECT_EQ(Shown(), seek.mFrame + 1);
    }
    // Past the end the last frame stays decoded and the clock goes to 0, so the current frame
    // (time 0.9) is due for a while.
    mDecoder.SeekToFrame(40);
    EXPECT_EQ(mDecoder.GetFrame(), 9);
    EXPECT_TRUE(mDecoder.Advance(0.5f, mTexture));
    EXPECT_EQ(mDecoder.GetFrame(), 9);
    EXPECT_FALSE(mDecoder.Advance(0.5f, mTexture));
}

TEST_F(VideoDecoderTest, SeekAfterPlayingRestartsTheClockAtTheFrame)
{
    ASSERT_TRUE(mDecoder.Open("movie.mkv"));
    ASSERT_TRUE(mDecoder.Advance(0.55f, mTexture));
    ASSERT_EQ(mDecoder.GetFrame(), 6);
    mDecoder.SeekToFrame(0);
    ASSERT_EQ(mDecoder.GetFrame(), 0);
    ASSERT_TRUE(mDecoder.Advance(0.15f, mTexture));
    EXPECT_EQ(mDecoder.GetFrame(), 2);
    EXPECT_EQ(Shown(), 2);
}

TEST_F(VideoDecoderTest, MovieInsideAPackPlays)
{
    mFolder.Write("movies.cvp", BuildPack({{"packed.mkv", TestMovie()}}));
    ASSERT_TRUE(LoadPackIndex("::assets/movies.cvp"));
    ASSERT_TRUE(mDecoder.Open("packed.mkv"));
    ASSERT_TRUE(mDecoder.Advance(0.25f, mTexture));
    EXPECT_EQ(Shown(), 3);
    mDecoder.SeekToFrame(1);
    ASSERT_TRUE(mDecoder.CopyFrame(mTexture));
    EXPECT_EQ(Shown(), 1);
}

TEST_F(VideoDecoderTest, CopyFrameRefusesWhatItCannotFill)
{
    EXPECT_FALSE(mDecoder.CopyFrame(mTexture)); // nothing decoded
    ASSERT_TRUE(mDecoder.Open("movie.mkv"));
    EXPECT_FALSE(mDecoder.CopyFrame(nullptr));
    std::shared_ptr<TTexture> other = TTexture::CreateBlank(kWidth / 2, kHeight, true, TTexture::kBlankDynamic);
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(mDecoder.CopyFrame(other));
    EXPECT_TRUE(mDecoder.CopyFrame(mTexture));
}

TEST_F(VideoDecoderTest, BadFilesDoNotOpen)
{
    const std::string& movie = TestMovie();
    std::string noise(4096, '\0');
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>((i * 2654435761u) >> 13);
    const std::vector<std::pair<std::string, std::string>> files = {
        {"sound.wav", SilentWav()},
        {"truncated.mkv", movie.substr(0, movie.size() / 8)},
        {"noise.mkv", noise},
        {"empty.mkv", ""},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        mFolder.Write(name, bytes);
        EXPECT_FALSE(mDecoder.Open(name.c_str()));
        EXPECT_EQ(mDecoder.GetFrame(), -1);
        EXPECT_EQ(mDecoder.GetWidth(), 0);
        EXPECT_FALSE(mDecoder.CopyFrame(mTexture));
    }
    EXPECT_FALSE(mDecoder.Open("missing.mkv"));
    // A failed open leaves the decoder usable.
    EXPECT_TRUE(mDecoder.Open("movie.mkv"));
    mDecoder.Close();
    mDecoder.Close();
    EXPECT_EQ(mDecoder.GetFrame(), -1);
    EXPECT_FLOAT_EQ(mDecoder.GetFrameRate(), 0.0f);
}

} // namespace
