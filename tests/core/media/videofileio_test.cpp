// The demuxer's I/O over an engine file: reads end with an error instead of 0, and seeks outside
// the file or with an unknown whence fail instead of pretending to move.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/error.h>
}

#include "core/media/tvideofileio.h"
#include "tests/support/filesupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Wraps a ten-byte file in an AVIOContext and calls the context's seek and read_packet callbacks
// directly, so no FFmpeg buffering stands between a call and the file. SetUp opens the file and
// builds the context over it. The tests compare each callback's answer with the position or bytes
// of the same file.
class VideoFileIoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetFileLayer();
        mTree.Write("assets/ten.bin", "0123456789");
        mFile = OpenFileNew("ten.bin", kFileRead);
        ASSERT_NE(mFile, nullptr);
        mIo = CreateVideoFileIo(mFile.get());
        ASSERT_NE(mIo, nullptr);
    }
    void TearDown() override
    {
        // The context was built on the raw file pointer, so it goes before the file is closed.
        FreeVideoFileIo(mIo);
        EXPECT_EQ(mIo, nullptr);
        mFile.reset();
        ResetFileLayer();
    }

    TTempTree mTree;
    TCurrentFolder mHere{mTree.Root()};
    std::unique_ptr<TFile> mFile;
    AVIOContext* mIo = nullptr;
};

TEST_F(VideoFileIoTest, SeeksLandInsideTheFileOrFail)
{
    struct TCase {
        int64_t mOffset;
        int mWhence;
        int64_t mResult;   // negative: any error
        int32_t mPosition; // of the file afterwards
    };
    // Each row starts where the previous one left the file: 4, then 4 + 2 = 6, then 10 - 1 = 9.
    // The size query answers 10 but leaves the position at 9. Offset 10, the end itself, is
    // allowed, while 11 is not. The low 32 bits of 1LL << 33 are 0, so a narrowed offset would
    // wrongly succeed.
    const std::vector<TCase> cases = {
        {4, SEEK_SET, 4, 4},
        {2, SEEK_CUR, 6, 6},
        {-1, SEEK_END, 9, 9},
        {0, AVSEEK_SIZE, 10, 9},
        {10, SEEK_SET, 10, 10},
        {11, SEEK_SET, -1, 10},
        {-11, SEEK_CUR, -1, 10},
        {1, SEEK_END, -1, 10},
        {1LL << 33, SEEK_SET, -1, 10},
        {3, 7, -1, 10},
        {3, SEEK_SET | AVSEEK_FORCE, 3, 3},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(testing::Message() << test.mOffset << " whence " << test.mWhence);
        const int64_t result = mIo->seek(mIo->opaque, test.mOffset, test.mWhence);
        if (test.mResult < 0)
            EXPECT_LT(result, 0);
        else
            EXPECT_EQ(result, test.mResult);
        EXPECT_EQ(FileDataTell(mFile.get()), test.mPosition);
    }
}

TEST_F(VideoFileIoTest, ReadsEndWithEndOfFile)
{
    uint8_t buffer[8] = {};
    EXPECT_EQ(mIo->read_packet(mIo->opaque, buffer, 8), 8);
    // Only '8' and '9' are left, so the read is short; the error comes with the next one.
    EXPECT_EQ(mIo->read_packet(mIo->opaque, buffer, 8), 2);
    EXPECT_EQ(buffer[1], '9');
    EXPECT_EQ(mIo->read_packet(mIo->opaque, buffer, 8), AVERROR_EOF);
}

} // namespace
