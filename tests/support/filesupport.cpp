// Helpers of the file-layer tests.
#include "tests/support/filesupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <unistd.h>

#include "core/foundation/texclusionlist.h"
#include "core/foundation/tfile.h"
#include "core/foundation/tfileindex.h"
#include "core/foundation/tpath.h"

namespace fs = std::filesystem;
using namespace LF50;

namespace WispTest {

// The process id keeps parallel test processes apart and the counter keeps trees of one process
// apart.
TTempTree::TTempTree()
{
    // Lower-case names only: "::" names are lower-cased before they reach the disk.
    static std::atomic<int> counter{0};
    for (;;) {
        mRoot = fs::temp_directory_path() /
                ("wisp_files_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::error_code error;
        // False without an error means that the folder exists already, perhaps left by an earlier
        // run, so the loop tries the next number.
        if (fs::create_directory(mRoot, error))
            break;
        if (error) {
            ADD_FAILURE() << "cannot make a temporary folder: " << error.message();
            break;
        }
    }
}

TTempTree::~TTempTree()
{
    std::error_code error;
    // The error_code form does not throw on a file system error, which would end the program from
    // a destructor.
    fs::remove_all(mRoot, error);
}

void TTempTree::Write(const std::string& relative, const std::string& bytes) const
{
    const fs::path path = mRoot / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

void TTempTree::MakeFolder(const std::string& relative) const
{
    fs::create_directories(mRoot / relative);
}

std::string Int32Bytes(int32_t value)
{
    const auto bits = static_cast<uint32_t>(value);
    // Lowest byte first: 0x01020304 becomes 04 03 02 01. The brace list makes a string of exactly
    // four characters, zero bytes included.
    return std::string{static_cast<char>(bits & 0xFF), static_cast<char>((bits >> 8) & 0xFF),
                       static_cast<char>((bits >> 16) & 0xFF), static_cast<char>((bits >> 24) & 0xFF)};
}

std::string BuildPack(const std::vector<TPackSource>& entries)
{
    // The table's size must be known first, because each entry stores its data's offset from the
    // start of the pack. The 8 is the magic and the count; an entry takes a length byte, its name,
    // and two int32s. Entries "a" with 3 bytes and "b" give 8 + 10 + 10 = 28, so their data starts
    // at 28 and 31.
    size_t tableSize = 8;
    for (const TPackSource& entry : entries)
        tableSize += 1 + entry.mName.size() + 8;
    std::string pack = "CVPK" + Int32Bytes(static_cast<int32_t>(entries.size()));
    std::string data;
    for (const TPackSource& entry : entries) {
        // The length is one byte, so a name may have at most 255 characters.
        pack += static_cast<char>(entry.mName.size());
        pack += entry.mName;
        pack += Int32Bytes(static_cast<int32_t>(tableSize + data.size()));
        pack += Int32Bytes(static_cast<int32_t>(entry.mData.size()));
        data += entry.mData;
    }
    return pack + data;
}

// Saves the old folder in the initialiser, before the change. Declare it after the TTempTree it
// enters, so that the folder is left before it is removed.
TCurrentFolder::TCurrentFolder(const fs::path& folder) : mPrevious(fs::current_path())
{
    fs::current_path(folder);
}

TCurrentFolder::~TCurrentFolder()
{
    std::error_code error;
    fs::current_path(mPrevious, error);
}

void ResetFileLayer()
{
    ClearFileIndex();
    ParseExclusionList("-*");
    SetFileFolders("", "", "", "", "");
    SetPlatformStateExists(false);
}

std::string ReadLogical(const std::string& name)
{
    TFile file;
    if (!file.OpenFile(name.c_str(), kFileRead))
        return "<none>";
    std::string content;
    char buffer[256];
    for (int32_t n; (n = FileDataRead(&file, buffer, sizeof buffer)) > 0;)
        content.append(buffer, static_cast<size_t>(n));
    return content;
}

} // namespace WispTest
