// Sound data sources on generated Ogg Vorbis files: name resolution, the same samples from a
// disk file, a pack entry and memory, independent reads of one source, the end, damaged files,
// the decoder's seek callbacks and the in-memory copy.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/foundation/tpackfile.h"
#include "core/media/tmemdatasource.h"
#include "core/media/toggcallbacks.h"
#include "core/media/toggdatasource.h"
#include "tests/support/filesupport.h"
#include "tests/support/logsupport.h"
#include "tests/support/oggencode.h"
#include "tests/support/soundsupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Frames per channel. With two-byte samples a stereo tone decodes to 80000 bytes and a mono tone
// to 40000.
constexpr int64_t kFrames = 20000;

// Every byte of the source, read in chunks of the given size.
std::string ReadAll(TSoundDataSource& source, uint32_t chunk = 4096)
{
    // The bytes collected so far serve as the next read offset, so short reads leave no gaps. A
    // result of zero or below ends the loop.
    std::string bytes;
    std::vector<char> buffer(chunk);
    for (int32_t got; (got = source.Read(buffer.data(), static_cast<uint32_t>(bytes.size()), chunk)) > 0;)
        bytes.append(buffer.data(), static_cast<size_t>(got));
    return bytes;
}

std::string ReadAt(TSoundDataSource& source, uint32_t offset, uint32_t count)
{
    std::string bytes(count, '\0');
    // A negative result is raised to 0 before it becomes a size, so a failed read gives an empty
    // string instead of a huge length.
    bytes.resize(static_cast<size_t>(std::max(source.Read(bytes.data(), offset, count), 0)));
    return bytes;
}

// The tones are encoded once for the whole suite and kept in function-local statics, while each
// test writes them into a folder tree of its own. Tests name sounds without the assets folder they
// are stored in.
class OggDataSourceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The builder for the ogg extension has to be registered before a source can be created by
        // name.
        RegisterOggDataSource();
        Stereo() = EncodeOggTone(2, 22050, kFrames);
        Mono() = EncodeOggTone(1, 22050, kFrames);
    }
    void SetUp() override
    {
        ResetFileLayer();
        // If encoding failed, the tests stop here with a clear cause instead of failing later on
        // an empty file.
        ASSERT_FALSE(Stereo().empty());
        Write("tone.ogg", Stereo());
    }
    void TearDown() override { ResetFileLayer(); }

    static std::string& Stereo()
    {
        static std::string bytes;
        return bytes;
    }
    static std::string& Mono()
    {
        static std::string bytes;
        return bytes;
    }
    void Write(const std::string& name, const std::string& bytes) { mTree.Write("assets/" + name, bytes); }

    TTempTree mTree;
    // Built from the root of mTree, so it must be declared after it. It is also destroyed before
    // the tree.
    TCurrentFolder mHere{mTree.Root()};
};

TEST_F(OggDataSourceTest, NamesResolveThroughTheRegisteredExtensions)
{
    // This file does exist, so the refusal below shows that being on disk is not enough without a
    // builder for the extension.
    Write("clip.wav", "RIFF not ogg");
    Write("only.wav.ogg", Stereo());
    struct TCase {
        const char* name;
        bool opens;
    };
    const TCase cases[] = {
        {"tone.ogg", true},  // its own extension goes to its builder
        {"tone", true},      // "tone.ogg" exists: the builder gets "tone" and appends ".ogg"
        {"clip.wav", false}, // no builder for "wav" and no "clip.wav.ogg"
        {"only.wav", true},  // "only.wav.ogg" exists
        {"missing", false},  {"missing.ogg", false},
    };
    for (const TCase& c : cases) {
        TLogCapture log;
        // Streaming and in-memory sources must resolve names in the same way and report the same
        // size.
        for (bool streaming : {true, false}) {
            std::shared_ptr<TSoundDataSource> source = CreateSoundDataSource(c.name, streaming);
            EXPECT_EQ(source != nullptr, c.opens) << c.name << (streaming ? " streaming" : " in memory");
            if (source) {
                EXPECT_EQ(source->GetSize(), static_cast<uint64_t>(kFrames) * 4) << c.name;
            }
        }
        EXPECT_TRUE(log.Lines().empty()) << c.name << ": a missing file is not logged here";
    }
}

TEST_F(OggDataSourceTest, SizeRateChannelsAndDuration)
{
    Write("mono.ogg", Mono());
    struct TCase {
        const char* name;
        int32_t channels;
        uint64_t size;
    };
    // The size is frames times channels times two bytes, so 20000 frames give 80000 bytes in
    // stereo and 40000 in mono, both lasting about 0.907 seconds.
    for (const TCase& c : {TCase{"tone.ogg", 2, kFrames * 4}, TCase{"mono.ogg", 1, kFrames * 2}}) {
        std::shared_ptr<TSoundDataSource> source = CreateSoundDataSource(c.name, true);
        ASSERT_NE(source, nullptr) << c.name;
        EXPECT_EQ(source->GetChannels(), c.channels) << c.name;
        EXPECT_EQ(source->GetRate(), 22050) << c.name;
        EXPECT_EQ(source->GetSize(), c.size) << c.name;
        EXPECT_NEAR(source->GetDuration(), static_cast<double>(kFrames) / 22050.0, 1e-6) << c.name;
        // The announced size must equal what can really be read, not just what the header
        // arithmetic gives.
        EXPECT_EQ(ReadAll(*source).size(), c.size) << c.name;
    }
}

TEST_F(OggDataSourceTest, ExactlyOneMebibyteForTheLongestStaticSound)
{
    // 262144 stereo frames of 4 bytes are exactly 1048576 bytes, so a size off by a single frame
    // would show here.
    Write("long.ogg", EncodeOggTone(2, 44100, 262144));
    std::shared_ptr<TSoundDataSource> source = CreateSoundDataSource("long.ogg", true);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->GetSize(), 1048576u);
}

TEST_F(OggDataSourceTest, DiskPackAndMemoryGiveTheSameSamples)
{
    // The sound is packed under a name that has no file on disk, so opening it can succeed only
    // through the pack index.
    mTree.Write("assets/sounds.cvp", BuildPack({{"packed.ogg", Stereo()}}));
    ASSERT_TRUE(LoadPackIndex("::assets/sounds.cvp"));
    std::shared_ptr<TSoundDataSource> disk = CreateSoundDataSource("tone.ogg", true);
    std::shared_ptr<TSoundDataSource> packed = CreateSoundDataSource("packed.ogg", true);
    std::shared_ptr<TSoundDataSource> memory = CreateSoundDataSource("tone.ogg", false);
    ASSERT_NE(disk, nullptr);
    ASSERT_NE(packed, nullptr);
    ASSERT_NE(memory, nullptr);
    const std::string expected = ReadAll(*disk);
    ASSERT_EQ(expected.size(), static_cast<size_t>(kFrames) * 4);
    EXPECT_EQ(ReadAll(*packed), expected);
    // The chunk is larger than the whole 80000 bytes, so the samples must not depend on how the
    // reads are divided.
    EXPECT_EQ(ReadAll(*memory, 131072), expected);
}

TEST_F(OggDataSourceTest, AlternatingReadsMatchSeparateSources)
{
    for (bool streaming : {true, false}) {
        std::shared_ptr<TSoundDataSource> shared = CreateSoundDataSource("tone.ogg", streaming);
        std::shared_ptr<TSoundDataSource> first = CreateSoundDataSource("tone.ogg", streaming);
        std::shared_ptr<TSoundDataSource> second = CreateSoundDataSource("tone.ogg", streaming);
        ASSERT_NE(shared, nullptr);
        // The shared source is read at 0, 4096, 1024, 5120, 2048 and 6144, jumping back and forth,
        // while the other two only move forward. Equal bytes show that each read honours its own
        // offset and not where the last one stopped.
        for (uint32_t round = 0; round < 3; ++round) {
            const uint32_t step = round * 1024;
            EXPECT_EQ(ReadAt(*shared, step, 1024), ReadAt(*first, step, 1024)) << round;
            EXPECT_EQ(ReadAt(*shared, 4096 + step, 1024), ReadAt(*second, 4096 + step, 1024)) << round;
        }
    }
}

TEST_F(OggDataSourceTest, ReadsAtAndPastTheEndAndBelowAFrame)
{
    std::shared_ptr<TSoundDataSource> source = CreateSoundDataSource("tone.ogg", true);
    ASSERT_NE(source, nullptr);
    // A stereo frame is 4 bytes and reads deliver whole frames only. Asking for 16 bytes with 8
    // left gives 8, and asking for 3 gives none.
    const auto size = static_cast<uint32_t>(source->GetSize());
    char buffer[16];
    EXPECT_EQ(source->Read(buffer, size, sizeof buffer), 0);
    EXPECT_EQ(source->Read(buffer, size - 8, sizeof buffer), 8) << "the last two frames";
    EXPECT_EQ(source->Read(buffer, 0, 3), 0) << "less than one stereo frame";
    EXPECT_EQ(source->Read(buffer, 0, 4), 4);
}

TEST_F(OggDataSourceTest, DamagedFilesAreRefusedOrReadShort)
{
    Write("text.ogg", "this is not an ogg stream at all");
    Write("empty.ogg", "");
    // The first 100 bytes cut the stream off within its headers, so it starts like a real file but
    // cannot be opened.
    Write("headers.ogg", Stereo().substr(0, 100));
    // The caller says the file and why in one line; the source says nothing itself.
    const struct {
        const char* name;
        const char* why;
    } refused[] = {
        {"text.ogg", "OGG file could not be opened: not an Ogg Vorbis stream"},
        {"empty.ogg", "OGG file could not be opened: not an Ogg Vorbis stream"},
        {"headers.ogg", "OGG file could not be opened: not an Ogg Vorbis stream"},
        {"absent.ogg", "no such file"},
        {"absent", "no such file"},
    };
    for (const auto& c : refused) {
        for (bool streaming : {true, false}) {
            TLogCapture log;
            TString why;
            // The reason comes back through the optional last argument, and the log has to stay
            // empty in both modes.
            EXPECT_EQ(CreateSoundDataSource(c.name, streaming, &why), nullptr) << c.name;
            EXPECT_STREQ(why.CStr(), c.why) << c.name;
            EXPECT_TRUE(log.Lines().empty()) << c.name;
        }
    }
    // Cut in the middle: what remains decodes, and never more than the size announced.
    const std::string longer = EncodeOggTone(2, 22050, 200000);
    // Multiplying before dividing keeps the integer result at 60 percent; 6 / 10 on its own would
    // be 0.
    Write("cut.ogg", longer.substr(0, longer.size() * 6 / 10));
    for (bool streaming : {true, false}) {
        std::shared_ptr<TSoundDataSource> source = CreateSoundDataSource("cut.ogg", streaming);
        ASSERT_NE(source, nullptr) << (streaming ? "streaming" : "in memory");
        const std::string bytes = ReadAll(*source);
        EXPECT_GT(bytes.size(), 0u);
        EXPECT_LE(bytes.size(), source->GetSize());
        // The full sound would be 800000 bytes. A smaller size shows that it is measured from the
        // data that remains.
        EXPECT_LT(source->GetSize(), 200000u * 4);
    }
}

// The decoder's seek answers: -1 for an unknown origin or a target outside the data, with the
// position left where it was.
TEST_F(OggDataSourceTest, SeekCallbacksRefuseTargetsOutsideTheData)
{
    Write("ten.bin", "0123456789");
    struct TCase {
        ogg_int64_t offset;
        int whence;
        int result;
        long position;
    };
    // Each case starts at position 3 of 10 bytes. Moving by -3 reaches 0 and is allowed, by -4 is
    // refused, and by 8 would reach 11, one past the end. Position 10 itself is valid. The low 32
    // bits of 1 << 33 are all zero, so an offset cut to 32 bits would wrongly succeed as a seek to
    // 0.
    const TCase cases[] = {
        {4, SEEK_SET, 0, 4},  {10, SEEK_SET, 0, 10}, {11, SEEK_SET, -1, 3}, {-1, SEEK_SET, -1, 3},
        {2, SEEK_CUR, 0, 5},  {-3, SEEK_CUR, 0, 0},  {-4, SEEK_CUR, -1, 3}, {8, SEEK_CUR, -1, 3},
        {-2, SEEK_END, 0, 8}, {1, SEEK_END, -1, 3},  {0, 7, -1, 3},         {ogg_int64_t{1} << 33, SEEK_SET, -1, 3},
    };
    for (bool file : {true, false}) {
        const ov_callbacks callbacks = file ? OggFileCallbacks() : OggMemoryCallbacks();
        for (const TCase& c : cases) {
            // A new source for each case, because close_func takes ownership and frees it. The two
            // kinds have different types, so each must go with its own set of callbacks.
            void* source = nullptr;
            if (file) {
                source = new TOggFileSource{OpenFileNew("ten.bin", kFileRead)};
            } else {
                auto* memory = new TOggMemorySource();
                memory->bytes = std::make_unique<uint8_t[]>(10);
                memory->length = 10;
                source = memory;
            }
            ASSERT_EQ(callbacks.seek_func(source, 3, SEEK_SET), 0);
            EXPECT_EQ(callbacks.seek_func(source, c.offset, c.whence), c.result)
                << (file ? "file " : "memory ") << c.offset << " from " << c.whence;
            // A refused seek must leave the position at 3, and this is checked apart from the
            // return value.
            EXPECT_EQ(callbacks.tell_func(source), c.position) << (file ? "file " : "memory ") << c.offset;
            callbacks.close_func(source);
        }
    }
}

TEST_F(OggDataSourceTest, FileReadsWholeElementsAndStepsBackOverTheRest)
{
    Write("ten.bin", "0123456789");
    const ov_callbacks callbacks = OggFileCallbacks();
    auto* source = new TOggFileSource{OpenFileNew("ten.bin", kFileRead)};
    char buffer[16] = {};
    // The arguments are buffer, element size, element count and source, and the result counts
    // elements, not bytes.
    EXPECT_EQ(callbacks.read_func(buffer, 4, 3, source), 2u) << "10 bytes hold two 4-byte elements";
    EXPECT_EQ(callbacks.tell_func(source), 8) << "the partial element is left for the next read";
    // Single-byte elements can take the two bytes left over, and they land at the start of the
    // buffer, over the earlier data.
    EXPECT_EQ(callbacks.read_func(buffer, 1, 16, source), 2u);
    EXPECT_EQ(std::string(buffer, 2), "89");
    callbacks.close_func(source);
}

TEST_F(OggDataSourceTest, MemoryCopyHoldsTheDecodedSamples)
{
    std::shared_ptr<TSoundDataSource> ogg = CreateSoundDataSource("tone.ogg", false);
    ASSERT_NE(ogg, nullptr);
    // The copy takes its format from the source, and its bytes are compared with that source
    // below, using different chunk sizes for the two.
    TMemDataSource copy(ogg);
    EXPECT_EQ(copy.GetSize(), ogg->GetSize());
    EXPECT_EQ(copy.GetChannels(), 2);
    EXPECT_EQ(copy.GetRate(), 22050);
    EXPECT_DOUBLE_EQ(copy.GetDuration(), ogg->GetDuration());
    EXPECT_EQ(ReadAll(copy, 1000), ReadAll(*ogg));
    const auto size = static_cast<uint32_t>(copy.GetSize());
    char buffer[8];
    EXPECT_EQ(copy.Read(buffer, size, 8), 0);
    // Unlike the Ogg source, the copy works in bytes and not frames, so the 3 bytes left at the
    // end are delivered.
    EXPECT_EQ(copy.Read(buffer, size - 3, 8), 3);
    // In 32 bits this offset plus 8 would wrap round to 7 and look as if it lay inside the data,
    // so the end check must not rely on that sum.
    EXPECT_EQ(copy.Read(buffer, 0xFFFFFFFFu, 8), 0);
}

} // namespace
