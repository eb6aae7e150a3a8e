// Files of the machine: how reading streams open them.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/win32/win32_file.h"

namespace {

namespace fs = std::filesystem;

// Checks that OpenFileStream reads a file without changing its access time and reports a missing
// file through errno. Each test works in a folder of its own, made before it and removed after it.
// The access time test first reads a control file with plain fopen, because its result means
// something only where ordinary reads do move that time.
class FileStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test runs that happen side by side out of each other's folder.
        mFolder = fs::temp_directory_path() / ("wisp_file_" + std::to_string(::getpid()));
        fs::create_directories(mFolder);
    }
    void TearDown() override { fs::remove_all(mFolder); }

    // A file whose access time is an hour before its change, which a read that keeps access
    // times moves to now.
    fs::path StaleFile(const char* name) const
    {
        const fs::path path = mFolder / name;
        std::ofstream(path) << "content";
        struct stat info {};
        ::stat(path.c_str(), &info);
        // The first entry is the access time and the second the change time. A file changed at
        // 12:00 ends up as last read at 11:00.
        timespec times[2] = {info.st_mtim, info.st_mtim};
        times[0].tv_sec -= 3600;
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
        return path;
    }
    // Whole seconds are enough, since a moved time differs by about 3600 of them.
    static time_t AccessTime(const fs::path& path)
    {
        struct stat info {};
        ::stat(path.c_str(), &info);
        return info.st_atim.tv_sec;
    }
    // Reads to the end, as opening alone need not touch the access time, and closes the stream. A
    // null stream fails the test here.
    static void ReadAll(FILE* stream)
    {
        ASSERT_NE(stream, nullptr);
        char buffer[64];
        while (std::fread(buffer, 1, sizeof buffer, stream) > 0) {
        }
        std::fclose(stream);
    }

    fs::path mFolder;
};

TEST_F(FileStreamTest, AReadLeavesTheAccessTimeAlone)
{
    const fs::path control = StaleFile("control");
    const time_t before = AccessTime(control);
    ReadAll(std::fopen(control.c_str(), "rb"));
    if (AccessTime(control) == before)
        GTEST_SKIP() << "this file system keeps no access times";

    // The mode also serves as the file name, so each mode gets a fresh stale file.
    for (const char* mode : {"rb", "r"}) {
        SCOPED_TRACE(mode);
        const fs::path path = StaleFile(mode);
        const time_t stale = AccessTime(path);
        ReadAll(OpenFileStream(path.c_str(), mode));
        EXPECT_EQ(AccessTime(path), stale);
    }
}

TEST_F(FileStreamTest, AMissingFileFailsWithTheSystemsReason)
{
    // Cleared so that an older error cannot pass for the one expected here.
    errno = 0;
    EXPECT_EQ(OpenFileStream((mFolder / "missing").c_str(), "rb"), nullptr);
    EXPECT_EQ(errno, ENOENT);
}

} // namespace
