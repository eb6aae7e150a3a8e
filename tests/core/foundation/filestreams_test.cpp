// File streams: the same operations on every stream kind (disk file, pack entry, memory block,
// "buffer:"), each kind's own end-of-stream rules, the scratch buffer's growth, the empty
// handle and line reading.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "core/foundation/tfile.h"
#include "core/foundation/tfileindex.h"
#include "core/foundation/tflatfile.h"
#include "core/foundation/tmemoryfile.h"
#include "core/foundation/tpackfile.h"
#include "core/foundation/tpath.h"
#include "core/foundation/tstringfiledata.h"
#include "tests/support/filesupport.h"
#include "tests/support/logsupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Runs one set of stream checks over four backing stores by parameterising a fixture on TKindCase,
// whose two flags hold places where the kinds differ. Open puts the same bytes behind mFile
// whichever store is chosen, and the free FileData functions then work on that handle. The later
// tests look at one kind, or at the handle alone, and need no parameter. Names of pack entries and
// memory blocks live in an index shared by the process, so a test that registers names resets the
// file layer before and after its work.
enum class TKind { kDisk, kPack, kMemory, kBuffer };

// One row of the suite's table. A further kind needs an enum value, a branch in
// StreamKindTest::Open and a row in INSTANTIATE_TEST_SUITE_P.
struct TKindCase {
    // Ends up in the generated test name, so it must be unique among the rows and hold only ASCII
    // letters and digits.
    const char* mLabel;
    TKind mKind;
    // Reading the last byte already reports the end (memory blocks); otherwise only a read
    // that finds nothing left does.
    bool mEofAtLastByte;
    // Where a seek past the end leaves the position (disk files may stand beyond their end).
    bool mSeekClampsToSize;
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// TKindCase; without it a failure prints the struct's raw bytes.
void PrintTo(const TKindCase& kind, std::ostream* out)
{
    *out << kind.mLabel;
}

// Gives names ending in /Disk or /PackEntry where GoogleTest would otherwise append the row's
// index.
std::string KindName(const ::testing::TestParamInfo<TKindCase>& info)
{
    return info.param.mLabel;
}

// Opens content as a stream of the case's kind in a fresh temporary tree.
class StreamKindTest : public ::testing::TestWithParam<TKindCase> {
protected:
    // The pack and memory cases both use the name stream.bin, so an index entry left by one could
    // answer for the next.
    void SetUp() override { ResetFileLayer(); }
    // GoogleTest runs this before it destroys the fixture's members, so the reset happens while
    // the bytes of a registered memory block still exist.
    void TearDown() override { ResetFileLayer(); }

    // A failed ASSERT in here leaves only this helper; the calling test carries on with a handle
    // that did not open.
    void Open(const std::string& content)
    {
        // The memory case registers the address of this copy, because the argument is a temporary
        // that is gone once the caller's statement ends.
        mContent = content;
        switch (GetParam().mKind) {
        case TKind::kDisk:
            mTree.Write("stream.bin", content);
            ASSERT_TRUE(mFile.OpenFile("::stream.bin", kFileRead));
            break;
        case TKind::kPack:
            // The neighbouring entries expose a wrong offset or length: a read that strays out of
            // stream.bin would bring back A or Z bytes.
            mTree.Write("assets/stream.cvp",
                        BuildPack({{"before.bin", "AAAA"}, {"stream.bin", content}, {"after.bin", "ZZZZ"}}));
            ASSERT_TRUE(LoadPackIndex("::assets/stream.cvp"));
            ASSERT_TRUE(mFile.OpenFile("stream.bin", kFileRead));
            break;
        case TKind::kMemory:
            RegisterMemoryFile("stream.bin", mContent.data(), mContent.size());
            ASSERT_TRUE(mFile.OpenFile("stream.bin", kFileRead));
            break;
        case TKind::kBuffer:
            // A scratch buffer has no content to open, so this case opens for writing and fills it
            // first.
            ASSERT_TRUE(mFile.OpenFile("buffer:", kFileWrite));
            ASSERT_EQ(FileDataWrite(&mFile, content.data(), static_cast<int32_t>(content.size())),
                      static_cast<int32_t>(content.size()));
            // Writing left the position at the end; the tests expect to start at 0 as with the
            // other kinds.
            FileDataRewind(&mFile);
            break;
        }
    }

    // Cuts the string to the count that FileDataRead reports, so a short read shows as a shorter
    // string: Read(20) at offset 7 of ten bytes gives "789". The reported count must not be
    // negative, since it is cast to size_t.
    std::string Read(int32_t count)
    {
        std::string bytes(static_cast<size_t>(count), '\0');
        bytes.resize(static_cast<size_t>(FileDataRead(&mFile, bytes.data(), count)));
        return bytes;
    }

    TTempTree mTree;
    // Must follow mTree, whose root it needs when it is built. Members are destroyed in reverse,
    // so this goes before the tree does.
    TCurrentFolder mHere{mTree.Root()};
    std::string mContent;
    // Declared last and so destroyed first, while the folder and the bytes in mContent are still
    // there.
    TFile mFile;
};

// Each byte's digit equals its offset, so the bytes read prove the position: after Read(4) a
// relative seek of 2 must land on "6".
TEST_P(StreamKindTest, SeekTellSizeAndReadsAtAndPastTheEnd)
{
    Open("0123456789");
    EXPECT_EQ(FileDataSize(&mFile), 10);
    EXPECT_EQ(FileDataTell(&mFile), 0);
    EXPECT_EQ(Read(4), "0123");
    EXPECT_EQ(FileDataTell(&mFile), 4);
    FileDataSeek(&mFile, 2, kSeekCurrent);
    EXPECT_EQ(Read(1), "6");
    FileDataSeek(&mFile, -3, kSeekEnd);
    EXPECT_EQ(FileDataTell(&mFile), 7);
    FileDataSeek(&mFile, 1, kSeekStart);
    EXPECT_EQ(FileDataGetChar(&mFile), '1');
    // The position is 2 here. A size found by moving to the end and back would fail the next check
    // if it did not restore that.
    EXPECT_EQ(FileDataSize(&mFile), 10) << "Size keeps the position";
    EXPECT_EQ(FileDataTell(&mFile), 2);

    // Up to the last byte.
    FileDataSeek(&mFile, 8, kSeekStart);
    EXPECT_EQ(Read(2), "89");
    EXPECT_EQ(FileDataEof(&mFile), GetParam().mEofAtLastByte);
    // At the end: nothing, and the end is reported.
    EXPECT_EQ(Read(5), "");
    EXPECT_TRUE(FileDataEof(&mFile));
    EXPECT_EQ(FileDataGetChar(&mFile), -1);

    // Past the end: what is left, then the end.
    FileDataRewind(&mFile);
    // The end found by the reads above must not outlive the rewind.
    EXPECT_FALSE(FileDataEof(&mFile));
    FileDataSeek(&mFile, 7, kSeekStart);
    EXPECT_EQ(Read(20), "789");
    EXPECT_TRUE(FileDataEof(&mFile));
    // The position moves by the three bytes delivered, 7 + 3 = 10, not by the twenty requested.
    EXPECT_EQ(FileDataTell(&mFile), 10);
}

TEST_P(StreamKindTest, SeeksOutsideTheStream)
{
    Open("0123456789");
    FileDataSeek(&mFile, 25, kSeekStart);
    if (GetParam().mSeekClampsToSize) {
        EXPECT_EQ(FileDataTell(&mFile), 10);
        // From 10 this asks for -20, which the clamping kinds turn into 0.
        FileDataSeek(&mFile, -30, kSeekCurrent);
        EXPECT_EQ(FileDataTell(&mFile), 0) << "a seek below the start stops at 0";
    } else {
        EXPECT_EQ(FileDataTell(&mFile), 25);
        // From 25 this asks for -15. The disk stream neither clamps nor moves.
        FileDataSeek(&mFile, -40, kSeekCurrent);
        EXPECT_EQ(FileDataTell(&mFile), 25) << "the system refuses a seek before the start";
    }
    EXPECT_EQ(Read(0), "");
}

TEST_P(StreamKindTest, UngetLastStepsBackOverTheLastByteRead)
{
    Open("0123456789");
    EXPECT_EQ(Read(3), "012");
    FileDataUngetLast(&mFile);
    EXPECT_EQ(Read(1), "2");

    // After the last byte has been read and the end found, stepping back reads it again.
    FileDataSeek(&mFile, 9, kSeekStart);
    // Asks for more than the one byte left, so the stream has both delivered "9" and met its end
    // before the step back.
    EXPECT_EQ(Read(5), "9");
    FileDataUngetLast(&mFile);
    EXPECT_FALSE(FileDataEof(&mFile));
    EXPECT_EQ(Read(5), "9");
}

TEST_P(StreamKindTest, UngetLastAtTheStartOrAfterASeekNeverInventsBytes)
{
    Open("0123456789");
    // Nothing has been read yet, so there is no byte to return to and the position must not drop
    // to -1.
    FileDataUngetLast(&mFile);
    EXPECT_EQ(FileDataTell(&mFile), 0);
    EXPECT_EQ(Read(1), "0");

    // A byte read before a seek is not pushed in front of the new position's bytes.
    EXPECT_EQ(Read(4), "1234");
    FileDataSeek(&mFile, 7, kSeekStart);
    FileDataUngetLast(&mFile);
    const std::string next = Read(1);
    // The disk stream ignores the step back after a seek and delivers "7"; the other kinds move
    // from 7 to 6. In neither case does "4", the last byte read before the seek, come back.
    EXPECT_EQ(next, GetParam().mKind == TKind::kDisk ? "7" : "6");
}

TEST_P(StreamKindTest, ReadLineJoinsCrLfAndKeepsALoneCr)
{
    // The last line has no newline and is returned without one. Null comes only from the call
    // after it, so a caller must still handle the text of that final line.
    Open("x\r\ny\rz\nlast");
    char buffer[kFileLineBuffer];
    ASSERT_NE(FileReadLine(&mFile, buffer), nullptr);
    EXPECT_STREQ(buffer, "x\n");
    ASSERT_NE(FileReadLine(&mFile, buffer), nullptr);
    EXPECT_STREQ(buffer, "y\rz\n");
    ASSERT_NE(FileReadLine(&mFile, buffer), nullptr);
    EXPECT_STREQ(buffer, "last");
    EXPECT_EQ(FileReadLine(&mFile, buffer), nullptr);
}

TEST_P(StreamKindTest, LongLinesComeBackInPiecesOf1023Bytes)
{
    // The first call takes 1023 bytes and leaves 1500 - 1023 = 477 with the newline. A piece
    // without a newline therefore need not be the last line of the stream.
    Open(std::string(1500, 'a') + "\n");
    char buffer[kFileLineBuffer];
    ASSERT_NE(FileReadLine(&mFile, buffer), nullptr);
    EXPECT_EQ(std::strlen(buffer), 1023u);
    ASSERT_NE(FileReadLine(&mFile, buffer), nullptr);
    EXPECT_EQ(std::string(buffer), std::string(477, 'a') + "\n");
    EXPECT_EQ(FileReadLine(&mFile, buffer), nullptr);
}

// The flags stand in the order mEofAtLastByte, mSeekClampsToSize.
INSTANTIATE_TEST_SUITE_P(EveryKind, StreamKindTest,
                         ::testing::Values(TKindCase{"Disk", TKind::kDisk, false, false},
                                           TKindCase{"PackEntry", TKind::kPack, false, true},
                                           TKindCase{"MemoryBlock", TKind::kMemory, true, true},
                                           TKindCase{"Buffer", TKind::kBuffer, false, true}),
                         KindName);

TEST(FileHandleTest, AnEmptyHandleAnswersAsClosed)
{
    TFile empty;
    // An unopened handle and a null pointer must answer alike. The cast gives both list elements
    // the same type, which the braced list needs.
    for (TFile* file : {&empty, static_cast<TFile*>(nullptr)}) {
        EXPECT_FALSE(FileDataIsOpen(file));
        EXPECT_EQ(FileDataTell(file), -1);
        EXPECT_EQ(FileDataSize(file), 0);
        EXPECT_TRUE(FileDataEof(file));
        EXPECT_EQ(FileDataGetChar(file), -1);
        EXPECT_EQ(FileDataGetBuffer(file), nullptr);
        char byte = 0;
        EXPECT_EQ(FileDataRead(file, &byte, 1), 0);
        EXPECT_EQ(FileDataWrite(file, "x", 1), 0);
        char line[kFileLineBuffer];
        EXPECT_EQ(FileReadLine(file, line), nullptr);
        // These calls return nothing to compare; the test is that they come back without touching
        // a stream.
        FileDataSeek(file, 1, kSeekStart);
        FileDataUngetLast(file);
        FileDataClose(file);
    }
    std::unique_ptr<TFile> none;
    FileDataDelete(none);
    EXPECT_EQ(none, nullptr);
}

TEST(FileHandleTest, ReadOnlyKindsTakeNoWrites)
{
    ResetFileLayer();
    TTempTree tree;
    TCurrentFolder here(tree.Root());
    tree.Write("assets/w.cvp", BuildPack({{"entry.bin", "abc"}}));
    ASSERT_TRUE(LoadPackIndex("::assets/w.cvp"));
    const char block[] = "memory";
    // The size of 6 leaves out the terminating zero of the array.
    RegisterMemoryFile("block.bin", block, 6);
    for (const char* name : {"entry.bin", "block.bin"}) {
        TFile file;
        ASSERT_TRUE(file.OpenFile(name, kFileRead)) << name;
        EXPECT_EQ(FileDataWrite(&file, "xyz", 3), 0) << name;
        // The first letter picks the expected size, 3 for entry.bin and 6 for block.bin; the
        // refused write must not have changed it.
        EXPECT_EQ(FileDataSize(&file), name[0] == 'e' ? 3 : 6) << name;
    }
    ResetFileLayer();
}

TEST(ScratchBufferTest, GrowsByDoublingOrByTwiceTheWrite)
{
    TStringFileData buffer;
    ASSERT_TRUE(buffer.Open("ignored", kFileWrite));
    // Opening clears the end state that a new buffer starts with, though there are no bytes yet.
    EXPECT_FALSE(buffer.Eof());
    EXPECT_EQ(buffer.Write("a", 1), 1);
    EXPECT_EQ(buffer.Capacity(), 2);
    const std::string hundred(100, 'b');
    EXPECT_EQ(buffer.Write(hundred.data(), 100), 100);
    // Doubling 2 to 4 cannot hold 101 bytes, so twice the write comes on top: 4 + 200 = 204.
    EXPECT_EQ(buffer.Capacity(), 204);
    EXPECT_EQ(buffer.Size(), 101);
    EXPECT_EQ(buffer.Write(hundred.data(), 100), 100);
    // 201 bytes still fit in 204. The next write needs 301, which doubling to 408 covers.
    EXPECT_EQ(buffer.Capacity(), 204) << "room left: no growth";
    EXPECT_EQ(buffer.Write(hundred.data(), 100), 100);
    EXPECT_EQ(buffer.Capacity(), 408) << "twice the old capacity is enough";
    // Bytes written before both growths must have been carried over. The length is given because
    // the buffer is not treated as a terminated string.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.GetBuffer()), 2), "ab");
}

TEST(ScratchBufferTest, ReadBackPastTheEndKeepsTheSizeAndTheBytes)
{
    TFile file;
    ASSERT_TRUE(file.OpenFile("buffer:", kFileWrite));
    // An open buffer has no storage until its first write.
    EXPECT_EQ(FileDataGetBuffer(&file), nullptr);
    ASSERT_EQ(FileDataWrite(&file, "0123456789", 10), 10);
    FileDataRewind(&file);
    char bytes[20];
    // By the growth rule ten bytes get a capacity of 20, so this request fits the storage; the
    // read must stop at the size, not at the capacity.
    EXPECT_EQ(FileDataRead(&file, bytes, 20), 10);
    EXPECT_TRUE(FileDataEof(&file));
    EXPECT_EQ(FileDataSize(&file), 10);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(FileDataGetBuffer(&file)), 10), "0123456789");

    // Overwriting inside keeps the size; writing on past the end extends it.
    FileDataSeek(&file, 8, kSeekStart);
    // Bytes 8 and 9 are replaced and one is added, 8 + 3 = 11, even though the stream had met its
    // end before the seek.
    EXPECT_EQ(FileDataWrite(&file, "XYZ", 3), 3);
    EXPECT_EQ(FileDataSize(&file), 11);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(FileDataGetBuffer(&file)), 11), "01234567XYZ");
}

TEST(ScratchBufferTest, ClosingReleasesEverything)
{
    TStringFileData buffer;
    EXPECT_TRUE(buffer.Eof()) << "a new buffer stands at its end";
    buffer.Open("", kFileWrite);
    buffer.Write("abc", 3);
    // Brings the buffer back to its state before Open, including the end being reported.
    buffer.Close();
    EXPECT_EQ(buffer.Size(), 0);
    EXPECT_EQ(buffer.Capacity(), 0);
    EXPECT_EQ(buffer.Tell(), 0);
    EXPECT_EQ(buffer.GetBuffer(), nullptr);
    EXPECT_TRUE(buffer.Eof());
}

TEST(MemoryBlockTest, OpenAcceptsOnlyReadsOfAWellFormedLocation)
{
    ResetFileLayer();
    static const char block[] = "0123456789";
    // Registered first, so that the write, append and update rows are refused for their mode and
    // not for an unknown block.
    RegisterMemoryFile("block.bin", block, 10);
    const TString good = TMemoryFile::Location(block, 10);
    // A good location is an ampersand, the address in decimal, a comma and the size. Mode -1 opens
    // like a read. The malformed rows have a zero address, no size, and a size of 0x80000000,
    // which is one more than an int32_t can hold.
    struct {
        TString mLocation;
        int32_t mMode;
        bool mOpens;
    } cases[] = {
        {good, kFileRead, true},
        {good, -1, true},
        {good, kFileWrite, false},
        {good, kFileAppend, false},
        {good, kFileUpdate, false},
        {"&0,10", kFileRead, false},
        {TString::Printf("&%lu", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(block))), kFileRead, false},
        {TString::Printf("&%lu,%lu", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(block)), 0x80000000ul),
         kFileRead, false},
    };
    for (const auto& c : cases) {
        TMemoryFile file;
        EXPECT_EQ(file.Open(c.mLocation, c.mMode), c.mOpens) << c.mLocation.CStr() << " mode " << c.mMode;
        char first = 0;
        EXPECT_EQ(file.Read(&first, 1), c.mOpens ? 1 : 0);
    }
    ResetFileLayer();
}

// The address of a memory location is text: only a block that a name of the index leads to is
// read, so no location made up elsewhere reaches arbitrary memory.
TEST(MemoryBlockTest, OnlyABlockThatANameLeadsToOpens)
{
    ResetFileLayer();
    static const char block[] = "0123456789";
    static const char unregistered[] = "secret";
    const TString location = TMemoryFile::Location(block, 10);
    // Uses a new TMemoryFile per call, so an earlier successful open cannot affect the answer.
    auto opens = [](const TString& where) {
        TMemoryFile file;
        return file.Open(where, kFileRead);
    };

    RegisterMemoryFile("a.bin", block, 10);
    RegisterMemoryFile("b.bin", block, 10);
    EXPECT_TRUE(opens(location));
    // Registering null with size 0 withdraws the name, not the block itself.
    RegisterMemoryFile("a.bin", nullptr, 0);
    EXPECT_TRUE(opens(location)) << "b.bin still leads to the block";
    // Nine bytes would lie inside the registered ten, yet address and size must both match. The
    // appended "0" below likewise turns the size 10 into 100.
    EXPECT_FALSE(opens(TMemoryFile::Location(block, 9))) << "a size of its own";
    EXPECT_FALSE(opens(location + "0"));
    {
        TLogCapture log;
        RegisterMemoryFile("b.bin", nullptr, 0);
        EXPECT_FALSE(opens(location));
        EXPECT_TRUE(log.Contains("[TMemoryFile::Open] Refused " + std::string(location.CStr())));
    }

    RegisterMemoryFile("c.bin", block, 10);
    FileIndexStore("c.bin", "assets/c.bin");
    EXPECT_FALSE(opens(location)) << "the name now leads elsewhere";
    // Makes the location valid again, so that the refusal below comes from clearing the index and
    // not from the earlier overwrite.
    RegisterMemoryFile("c.bin", block, 10);
    ClearFileIndex();
    EXPECT_FALSE(opens(location));

    EXPECT_FALSE(opens(TMemoryFile::Location(unregistered, 6)));
    // Well formed, but no registered block starts at address 1.
    EXPECT_FALSE(opens("&1,8"));
    ResetFileLayer();
}

TEST(MemoryBlockTest, TheLocationCarriesTheFullAddress)
{
    // The address needs more than 32 bits; cut to 32 it would print as 305419896. It is only
    // formatted, never read through.
    const auto address = reinterpret_cast<const void*>(uintptr_t{0x7ffe12345678});
    EXPECT_STREQ(TMemoryFile::Location(address, 597).CStr(), "&140729203840632,597");
}

TEST(PackEntryTest, AnUnknownPackNumberFailsAndLeavesAClosedStream)
{
    ResetFileLayer();
    FileIndexStore("nopack.bin", TFlatFile::Location(1000000, 0, 4));
    TFile file;
    EXPECT_FALSE(file.OpenFile("nopack.bin", kFileRead));
    // The failed open still leaves the handle open, unlike the failed disk update in DiskFileTest,
    // so a caller has to go by the result of OpenFile.
    EXPECT_TRUE(FileDataIsOpen(&file));
    EXPECT_TRUE(FileDataEof(&file));
    EXPECT_EQ(FileDataSize(&file), 0);
    char byte;
    EXPECT_EQ(FileDataRead(&file, &byte, 1), 0);
    ResetFileLayer();
}

TEST(DiskFileTest, ModesCreateTruncateAppendAndUpdate)
{
    ResetFileLayer();
    TTempTree tree;
    TCurrentFolder here(tree.Root());
    const std::string name = "::modes.txt";
    // The handle is local to the call, so it is gone before ReadLogical looks at the file.
    auto write = [&](int32_t mode, const char* text) {
        TFile file;
        ASSERT_TRUE(file.OpenFile(name.c_str(), mode)) << mode;
        EXPECT_EQ(FileDataWrite(&file, text, static_cast<int32_t>(std::strlen(text))),
                  static_cast<int32_t>(std::strlen(text)));
    };
    TFile missing;
    EXPECT_FALSE(missing.OpenFile(name.c_str(), kFileUpdate)) << "an update needs an existing file";
    EXPECT_FALSE(FileDataIsOpen(&missing));

    write(kFileWrite, "first");
    // Shorter than "first" on purpose: without truncation the file would read "newst".
    write(kFileWrite, "new");
    EXPECT_EQ(ReadLogical(name), "new");
    write(kFileAppend, "+tail");
    EXPECT_EQ(ReadLogical(name), "new+tail");
    // An update starts at offset 0 and keeps the rest, so two bytes change out of eight.
    write(kFileUpdate, "NE");
    EXPECT_EQ(ReadLogical(name), "NEw+tail");
    EXPECT_EQ(ReadLogical("::absent.txt"), "<none>");

    // A file open to write measures itself as it grows.
    for (const int32_t mode : {kFileAppend, kFileUpdate}) {
        TFile file;
        ASSERT_TRUE(file.OpenFile(name.c_str(), mode)) << mode;
        const int32_t size = FileDataSize(&file);
        // An update starts at 0, where the two bytes would replace old ones and leave the size
        // alone. The file goes from 8 to 10 in the append pass and to 12 in the update pass.
        FileDataSeek(&file, 0, kSeekEnd);
        EXPECT_EQ(FileDataWrite(&file, "!!", 2), 2);
        EXPECT_EQ(FileDataSize(&file), size + 2) << mode;
    }
}

} // namespace
