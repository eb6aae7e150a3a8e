// Pack files: ascending name order, pack numbers, and malformed packs refused with a log line
// while the other packs still load.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/foundation/tfile.h"
#include "core/foundation/tfileindex.h"
#include "core/foundation/tpackfile.h"
#include "core/foundation/tpath.h"
#include "tests/support/filesupport.h"
#include "tests/support/logsupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Writes pack files into a temporary tree, loads them with LoadPackIndex or LoadPackFolder, and
// checks which logical names resolve, what they read as and what was logged. Broken packs are put
// together by hand from the magic, a count and Entry records, while good ones come from BuildPack.
// The file index and the pack numbers outlast a single test, so the file layer is reset both
// before and after each one. Tests on numbering compare one pack's number with another's instead
// of expecting fixed values.
class PackFileTest : public ::testing::Test {
protected:
    void SetUp() override { ResetFileLayer(); }
    void TearDown() override { ResetFileLayer(); }

    // The pack number in an indexed pack location ("@N:offset,size"), -1 when not a pack entry.
    static int PackNumberOf(const char* name)
    {
        TString location;
        // The location is looked at only after a successful lookup.
        if (!FileIndexLookup(name, location) || location.CStr()[0] != '@')
            return -1;
        // Parsing starts behind the '@', so "@3:120,10" gives 3.
        return location.ToInt(1);
    }

    TTempTree mTree;
    // Built from mTree's root, so it must stay declared after mTree; it is also destroyed first,
    // while the tree still exists.
    TCurrentFolder mHere{mTree.Root()};
};

struct TMalformedCase {
    const char* mLabel;
    std::string mBytes;
    const char* mReason;  // part of the log line
};

// Builds one table record: a length byte, the name, then offset and size. Entry("a", 0, 0) is 1 +
// 1 + 4 + 4 = 10 bytes. The length has a single byte, so names must not exceed 255.
std::string Entry(const std::string& name, int32_t offset, int32_t size)
{
    return static_cast<char>(name.size()) + name + Int32Bytes(offset) + Int32Bytes(size);
}

TEST_F(PackFileTest, MalformedPacksAreRefusedWithALogLineAndUseNoNumber)
{
    const std::string good = BuildPack({{"good.txt", "fine"}});
    // Each case gets past the checks before the one it aims at. The smallest record has 9 bytes,
    // so a count of 2 with 12 bytes left fails on the count, while 0xff with 8 name bytes passes
    // the count and fails on the name. The sum 0x7fffffff + 0x7fffffff would wrap to -2 in 32 bits
    // and look as if it fitted. In the last case the pack has 28 bytes: 0 + 4 fits, 30 + 9 does
    // not.
    const TMalformedCase cases[] = {
        {"empty file", "", "truncated header"},
        {"three bytes", "CVP", "truncated header"},
        {"magic without count", "CVPK", "truncated header"},
        {"half a count", "CVPK\x01\x00", "truncated header"},
        {"bad magic", "XVPK" + Int32Bytes(0), "bad magic"},
        {"huge count", "CVPK" + Int32Bytes(0x7fffffff) + Entry("a", 0, 0), "entry count"},
        {"negative count", "CVPK" + Int32Bytes(-1), "entry count"},
        {"count beyond the table", "CVPK" + Int32Bytes(2) + Entry("a", 0, 0) + "xx", "entry count"},
        {"name past the end", "CVPK" + Int32Bytes(1) + std::string(1, '\xff') + std::string(8, 'n'), "entry 0"},
        {"offset past the end", "CVPK" + Int32Bytes(1) + Entry("a", 100, 1), "entry 0"},
        {"size past the end", "CVPK" + Int32Bytes(1) + Entry("a", 0, 100), "entry 0"},
        {"offset and size overflow", "CVPK" + Int32Bytes(1) + Entry("a", 0x7fffffff, 0x7fffffff), "entry 0"},
        {"negative offset", "CVPK" + Int32Bytes(1) + Entry("a", -4, 1), "entry 0"},
        {"negative size", "CVPK" + Int32Bytes(1) + Entry("a", 0, -1), "entry 0"},
        {"second entry bad", "CVPK" + Int32Bytes(2) + Entry("a", 0, 4) + Entry("b", 30, 9), "entry 1"},
    };
    mTree.Write("assets/good.cvp", good);
    ASSERT_TRUE(LoadPackIndex("::assets/good.cvp"));
    // The starting number depends on the file layer, so it is read and not assumed.
    int previous = PackNumberOf("good.txt");
    ASSERT_GE(previous, 0);
    for (const TMalformedCase& c : cases) {
        SCOPED_TRACE(c.mLabel);
        mTree.Write("assets/bad.cvp", c.mBytes);
        TLogCapture log;
        EXPECT_FALSE(LoadPackIndex("::assets/bad.cvp"));
        EXPECT_TRUE(log.Contains("[LoadPackIndex] Refused pack ::assets/bad.cvp: ")) << log.Lines().size();
        EXPECT_TRUE(log.Contains(c.mReason));
        // The last case matters most here: its first entry "a" is valid by itself, yet must not
        // remain when the second is refused.
        EXPECT_FALSE(FileExists("a")) << "nothing of a refused pack is indexed";

        // The next good pack gets the very next number.
        ASSERT_TRUE(LoadPackIndex("::assets/good.cvp"));
        // A refused pack that had used up a number would make this previous + 2. It also shows
        // that loading a pack again moves its names to the newer number.
        EXPECT_EQ(PackNumberOf("good.txt"), previous + 1);
        previous = PackNumberOf("good.txt");
        EXPECT_EQ(ReadLogical("good.txt"), "fine");
    }
}

// Absence is no error worth a log line: the call returns false and stays quiet, unlike the
// refusals above.
TEST_F(PackFileTest, AMissingPackIsSkippedSilently)
{
    TLogCapture log;
    EXPECT_FALSE(LoadPackIndex("::assets/none.cvp"));
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(PackFileTest, PacksLoadInAscendingNameOrderAndABadOneDoesNotStopTheOthers)
{
    // The packs are written out of order on purpose. Loading goes Music, a, ab, b, and same.txt is
    // in both a and b, so the later pack b wins.
    mTree.Write("assets/b.cvp", BuildPack({{"same.txt", "from-b"}, {"b.txt", "b"}}));
    mTree.Write("assets/a.cvp", BuildPack({{"same.txt", "from-a"}, {"a.txt", "a"}}));
    // Claims 1000 entries but has no table, so it is refused between a.cvp and b.cvp.
    mTree.Write("assets/ab.cvp", "CVPK" + Int32Bytes(1000));
    mTree.Write("assets/notes.txt", "not a pack");
    mTree.Write("assets/Music.cvp", BuildPack({{"music.ogg", "ogg"}}));
    TLogCapture log;
    LoadPackFolder("assets");
    EXPECT_TRUE(log.Contains("ab.cvp"));
    EXPECT_EQ(ReadLogical("same.txt"), "from-b");
    EXPECT_EQ(ReadLogical("a.txt"), "a");
    EXPECT_EQ(ReadLogical("b.txt"), "b");
    EXPECT_EQ(ReadLogical("music.ogg"), "ogg") << "a pack file name with capitals";
    EXPECT_EQ(PackNumberOf("a.txt"), PackNumberOf("music.ogg") + 1) << "\"M\" sorts before \"a\"";
    // The refused ab.cvp lies between these two in name order and takes no number.
    EXPECT_EQ(PackNumberOf("b.txt"), PackNumberOf("a.txt") + 1);
}

TEST_F(PackFileTest, EntryNamesAreLowerCasedAndEndAtANul)
{
    // The explicit length 8 keeps the NUL and the tail in the name; a plain literal would end at
    // "cut" and test nothing.
    mTree.Write("assets/names.cvp",
                BuildPack({{"Images\\A.PNG", "upper"}, {std::string("cut\0tail", 8), "cut"}, {"", "unnamed"}}));
    ASSERT_TRUE(LoadPackIndex("::assets/names.cvp"));
    EXPECT_EQ(ReadLogical("images/a.png"), "upper");
    EXPECT_EQ(ReadLogical("cut"), "cut");
    TString location;
    // An empty entry name is a valid key in the index and not an error.
    EXPECT_TRUE(FileIndexLookup("", location));
}

TEST_F(PackFileTest, EntriesNamedLikeOtherLogicalNamesAreSkippedAndTheRestOfThePackKept)
{
    // An entry named after its own pack once made every open of the pack come back to the
    // entry without end: reading runs in a child process so that such a crash fails the test
    // instead of ending the suite.
    mTree.Write("assets/evil.cvp", BuildPack({{"::assets/evil.cvp", "loop"},
                                              {"ok.txt", "fine"},
                                              {"User:Save.dat", "pack bytes"},
                                              {"temp:x.bin", "t"},
                                              {"documents:d.txt", "d"},
                                              {"buffer:", "b"},
                                              {"images/::x", "x"}}));
    // In this style the child runs the test binary anew up to the EXPECT_EXIT, instead of going on
    // from a fork of a process that may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            LoadPackFolder("assets");
            std::exit(ReadLogical("ok.txt") == "fine" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");

    const std::string user = mTree.Path("user");
    mTree.Write("user/save.dat", "player");
    SetFileFolders(user.c_str(), "", "", "", "");
    TLogCapture log;
    ASSERT_TRUE(LoadPackIndex("::assets/evil.cvp"));
    EXPECT_EQ(ReadLogical("ok.txt"), "fine");
    // These are the names as the log gives them, already in lower case: the entry packed as
    // "User:Save.dat" is reported as "user:save.dat".
    for (const char* name : {"::assets/evil.cvp", "user:save.dat", "temp:x.bin", "documents:d.txt", "buffer:",
                             "images/::x"}) {
        SCOPED_TRACE(name);
        TString location;
        EXPECT_FALSE(FileIndexLookup(name, location));
        EXPECT_TRUE(log.Contains(std::string("[LoadPackIndex] Skipped entry \"") + name + "\" of pack ::assets/evil.cvp"));
    }

    // The player's file stays readable and writable under its own name.
    EXPECT_EQ(ReadLogical("user:save.dat"), "player");
    TFile save;
    ASSERT_TRUE(save.OpenFile("user:save.dat", kFileWrite));
    EXPECT_EQ(FileDataWrite(&save, "saved", 5), 5);
    // Closed before reading back, so that the written bytes are in the file.
    FileDataClose(&save);
    // "saved" is one byte shorter than "player". Opening for writing must therefore empty the
    // file, or the text would read "savedr".
    EXPECT_EQ(ReadLogical("user:save.dat"), "saved");
}

TEST_F(PackFileTest, APackIsReadFromDiskOnlyNeverFromAnotherPackOrMemory)
{
    mTree.Write("assets/outer.cvp", BuildPack({{"inner.cvp", BuildPack({{"deep.txt", "deep"}})}}));
    ASSERT_TRUE(LoadPackIndex("::assets/outer.cvp"));
    // A well-formed pack with no entries, so only its place in memory can be the reason for the
    // refusal.
    static const char kBlock[] = "CVPK\0\0\0\0";
    // The size leaves out the literal's closing NUL: 4 bytes of magic and 4 of count. strlen would
    // stop at the count's first zero.
    RegisterMemoryFile("memory.cvp", kBlock, sizeof kBlock - 1);
    for (const char* pack : {"inner.cvp", "memory.cvp"}) {
        TLogCapture log;
        EXPECT_FALSE(LoadPackIndex(pack));
        EXPECT_TRUE(log.Contains(std::string("[LoadPackIndex] Refused pack ") + pack + ": not a file on disk"));
    }
    EXPECT_FALSE(FileExists("deep.txt"));
}

TEST_F(PackFileTest, AnEntryReadsOnlyItsOwnBytes)
{
    mTree.Write("assets/three.cvp", BuildPack({{"one", "111"}, {"two", "2222"}, {"three", "33"}}));
    ASSERT_TRUE(LoadPackIndex("::assets/three.cvp"));
    TFile two;
    ASSERT_TRUE(two.OpenFile("two", kFileRead));
    char bytes[16] = {};
    // Asks for 16 bytes from the middle entry, so running past its end would bring in more than
    // its 4.
    EXPECT_EQ(FileDataRead(&two, bytes, sizeof bytes), 4);
    EXPECT_EQ(std::string(bytes, 4), "2222");
    EXPECT_TRUE(FileDataEof(&two));
}

TEST_F(PackFileTest, AnEntryOfAPackCutShortSinceDeliversOnlyWhatIsThere)
{
    const std::string pack = BuildPack({{"tail", "0123456789"}});
    mTree.Write("assets/cut.cvp", pack);
    ASSERT_TRUE(LoadPackIndex("::assets/cut.cvp"));
    // The index still has the full size of 10. Cutting 6 bytes off the end leaves "0123" of the
    // entry.
    mTree.Write("assets/cut.cvp", pack.substr(0, pack.size() - 6));
    TFile tail;
    ASSERT_TRUE(tail.OpenFile("tail", kFileRead));
    char bytes[10];
    EXPECT_EQ(FileDataRead(&tail, bytes, 10), 4);
    // The position moves by the 4 bytes delivered, not by the 10 asked for.
    EXPECT_EQ(FileDataTell(&tail), 4);
}

} // namespace
