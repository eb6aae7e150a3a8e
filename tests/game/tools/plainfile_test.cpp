// The generators' plain files and folder scan on a temporary tree, and the system cursors by
// type.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "game/base/systemcursor.h"
#include "game/tools/file.h"
#include "game/tools/folderscan.h"
#include "platform/win32/win32_file.h"
#include "tests/support/filesupport.h"

using namespace WispTest;

namespace {

// The bytes of the file at path.
std::string FileBytes(const std::string& path)
{
    std::string bytes;
    // A file that can't be opened gives an empty string, the same as an empty file. Binary mode
    // and appending by count keep NUL bytes and line ends as they are on disk.
    if (FILE* stream = std::fopen(path.c_str(), "rb")) {
        char block[256];
        size_t got = 0;
        while ((got = std::fread(block, 1, sizeof block, stream)) > 0)
            bytes.append(block, got);
        std::fclose(stream);
    }
    return bytes;
}

TEST(PlainFileTest, WriteStringCountsTheNulAndReadStringReadsItBack)
{
    TTempTree tree;
    const std::string path = tree.Path("strings.bin");
    FILE* out = OpenFileStream(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    File writer(out);
    // Each count is four length bytes plus the characters and their NUL: "" gives 4 + 1 = 5,
    // "lantern" gives 4 + 8 = 12. Write adds no length, so "xyz" counts 3.
    EXPECT_EQ(writer.WriteString(""), 5u);
    EXPECT_EQ(writer.WriteString("lantern"), 12u);
    EXPECT_EQ(writer.WriteString("moth"), 9u);
    EXPECT_EQ(writer.Write("xyz", 3), 3u);
    // The stream must be closed before the checks below, which open the file by its path: bytes
    // still buffered would be missing from them.
    std::fclose(out);
    // The explicit 29 (5 + 12 + 9 + 3) is needed because the text holds NULs; without it the
    // string would end after its first byte.
    EXPECT_EQ(FileBytes(path), std::string("\x01\0\0\0\0" "\x08\0\0\0lantern\0" "\x05\0\0\0moth\0" "xyz", 29));
    EXPECT_EQ(FileSize(path.c_str()), 29u);

    FILE* in = OpenFileStream(path.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    File reader(in);
    // Filled beforehand, so the empty string read next proves that a terminator was written.
    char big[16] = "untouched";
    EXPECT_EQ(reader.ReadString(big, sizeof big), 5u);
    EXPECT_STREQ(big, "");
    // "lantern" into four bytes: cut and terminated, the rest skipped so "moth" reads whole.
    char small[4] = {'?', '?', '?', '?'};
    // The count covers the whole stored string, 4 + 8 bytes, though only three characters fit
    // beside the terminator.
    EXPECT_EQ(reader.ReadString(small, sizeof small), 12u);
    EXPECT_EQ(std::string(small, 4), std::string("lan\0", 4));
    EXPECT_EQ(reader.ReadString(big, sizeof big), 9u);
    EXPECT_STREQ(big, "moth");
    // A length that runs past the end: what was there, terminated.
    char tail[8];
    // Only the three bytes of "xyz" are left, fewer than a length takes, and the count is those 3.
    EXPECT_EQ(reader.ReadString(tail, sizeof tail), 3u);
    std::fclose(in);
}

TEST(PlainFileTest, ReadWithoutBufferOrWithTheSkipFlagMovesOnAndAnswersThePosition)
{
    TTempTree tree;
    tree.Write("data.bin", "0123456789");
    const std::string path = tree.Path("data.bin");
    FILE* in = OpenFileStream(path.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    File file(in);
    char bytes[4] = {};
    // From the start of the file, bytes skipped and position are both 3. The skip-flag read below
    // tells them apart: it starts at 5, asks for 2 and answers 7, leaving the buffer alone.
    EXPECT_EQ(file.Read(nullptr, 3), 3u);
    EXPECT_EQ(file.Read(bytes, 2), 2u);
    EXPECT_EQ(std::string(bytes, 2), "34");
    file.SetFlags(File::kSkipReads);
    EXPECT_EQ(file.Read(bytes, 2), 7u);
    EXPECT_EQ(std::string(bytes, 2), "34");
    file.SetFlags(0);
    // Four bytes are asked for at position 7 of 10, so the count is the 3 that remain.
    EXPECT_EQ(file.Read(bytes, 4), 3u);
    EXPECT_EQ(std::string(bytes, 3), "789");
    std::fclose(in);
}

TEST(PlainFileTest, PathTestsTellFilesFoldersAndMissingPaths)
{
    TTempTree tree;
    tree.Write("folder/file.txt", "four");
    struct Case {
        std::string path;
        bool exists;
        bool directory;
        uint64_t size;
    };
    // A folder does not count as existing here, and both a folder and a missing path have size 0.
    const Case cases[] = {
        {tree.Path("folder/file.txt"), true, false, 4},
        {tree.Path("folder"), false, true, 0},
        {tree.Path("missing.txt"), false, false, 0},
        {"", false, false, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(File::Exists(c.path.c_str()), c.exists) << c.path;
        EXPECT_EQ(IsDirectory(c.path.c_str()), c.directory) << c.path;
        EXPECT_EQ(FileSize(c.path.c_str()), c.size) << c.path;
    }
}

class FolderScanTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Needs a case-sensitive file system, since a.lua and A.LUA must be two files. The last
        // name makes a folder that itself ends in the extension.
        for (const char* name : {"a.lua", "xlua", "lua", "A.LUA", "b.txt", ".hidden.lua", "sub/c.lua", "sub/deep/d.lua",
                                 ".secret/e.lua", "sub/.inner/f.lua", "folder.lua/g.txt"})
            mTree.Write(name, "x");
    }
    // The paths reported, below the tree's root, and the scan's count.
    std::pair<std::vector<std::string>, int> Scan(const std::string& folder, const std::string& extension, bool recurse)
    {
        std::vector<std::string> found;
        TFolderScanner scanner;
        scanner.mRecurse = recurse;
        scanner.mCallback = [&](const std::string& path) {
            EXPECT_TRUE(scanner.mInCallback);
            // The root is cut off by length, with one more character for the separator.
            found.push_back(path.substr(mTree.Root().string().size() + 1));
        };
        const int count = ScanFolderForExtension(scanner, folder, extension);
        EXPECT_FALSE(scanner.mInCallback);
        return {found, count};
    }
    TTempTree mTree;
};

TEST_F(FolderScanTest, NamesLongerThanTheExtensionThatEndWithItMatchInByteOrder)
{
    const std::string root = mTree.Root().string();
    struct Case {
        std::string folder;
        std::string extension;
        bool recurse;
        std::vector<std::string> found;
        int count;
    };
    // The name "lua" is no longer than the extension and never matches, while "xlua" does, as no
    // dot is required. An empty extension matches every entry of the folder. A hidden folder
    // yields nothing even when the scan starts in it.
    const std::vector<Case> cases = {
        // Hidden files match; hidden folders are not entered; sub-scans are not counted.
        {root, "lua", true, {".hidden.lua", "a.lua", "sub/c.lua", "sub/deep/d.lua", "xlua"}, 3},
        // Without recursion a folder is matched by its name like a file.
        {root, "lua", false, {".hidden.lua", "a.lua", "folder.lua", "xlua"}, 4},
        {root, "LUA", false, {"A.LUA"}, 1},
        {root + "/sub", "", false, {"sub/.inner", "sub/c.lua", "sub/deep"}, 3},
        // Backslashes are read as separators.
        {root + "\\sub\\deep", "lua", false, {"sub/deep/d.lua"}, 1},
        {root + "/.secret", "lua", false, {}, 0},
        {root + "/missing", "lua", true, {}, 0},
    };
    for (const Case& c : cases) {
        const auto [found, count] = Scan(c.folder, c.extension, c.recurse);
        EXPECT_EQ(found, c.found) << c.folder << " " << c.extension;
        EXPECT_EQ(count, c.count) << c.folder << " " << c.extension;
    }
}

TEST_F(FolderScanTest, ALinkBackUpTheTreeIsScannedOnce)
{
    // The link makes a cycle, sub/deep/up back to sub. A scan that followed it again would report
    // c.lua a second time under the longer path.
    std::filesystem::create_directory_symlink(mTree.Root() / "sub", mTree.Root() / "sub/deep/up");
    const auto [found, count] = Scan(mTree.Path("sub"), "lua", true);
    // Both files are reported, but the count is 1 because d.lua belongs to a sub-scan.
    EXPECT_EQ(found, (std::vector<std::string>{"sub/c.lua", "sub/deep/d.lua"}));
    EXPECT_EQ(count, 1);
}

TEST(SystemCursorTest, TypesLoadTheirShapesAndOthersKeepTheHandle)
{
    // The handle is the program's: only a run that starts here sees it unset.
    if (GetLoadedSystemCursor() == nullptr) {
        // With no cursor loaded yet, an unknown type fails. Once one is loaded, the same type
        // answers true, as the last loop shows.
        EXPECT_FALSE(LoadSystemCursor(7));
        EXPECT_EQ(GetLoadedSystemCursor(), nullptr);
    }
    // Indexed by cursor type; types 3 and 5 share the help shape.
    const LPCWSTR shapes[] = {IDC_ARROW, IDC_SIZENS, IDC_HAND, IDC_HELP, IDC_NO, IDC_HELP, IDC_SIZEWE};
    for (int type = 0; type < 7; ++type) {
        EXPECT_TRUE(LoadSystemCursor(type)) << type;
        // Handles can be compared because LoadCursorW returns the same shared handle each time for
        // a system cursor.
        EXPECT_EQ(GetLoadedSystemCursor(), LoadCursorW(nullptr, shapes[type])) << type;
    }
    // Relies on the loop above having ended with type 6, whose shape is the one that must stay.
    for (int type : {7, -1}) {
        EXPECT_TRUE(LoadSystemCursor(type)) << type;
        EXPECT_EQ(GetLoadedSystemCursor(), LoadCursorW(nullptr, IDC_SIZEWE)) << type;
    }
}

} // namespace
