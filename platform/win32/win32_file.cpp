// Files and folders of the machine over stdio and POSIX calls.
#include "platform/win32/win32_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int ToPosixAccess(int mode)
{
    int bits = 0;
    if (mode & kAccessRead)
        bits |= R_OK;
    if (mode & kAccessWrite)
        bits |= W_OK;
    return bits == 0 ? F_OK : bits;
}

} // namespace

FILE* OpenFileStream(const char* path, const char* mode)
{
    if (path == nullptr || path[0] == '\0' || mode == nullptr)
        return nullptr;
    if (mode[0] != 'r' || std::strchr(mode, '+') != nullptr)
        return std::fopen(path, mode);
    // A read that updates the access time writes the file's inode, which waits for the file
    // system's journal while another program syncs: reads leave the time alone where the system
    // lets them (files the user owns).
    int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOATIME);
    if (fd < 0 && errno == EPERM)
        fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    FILE* stream = ::fdopen(fd, "rb");
    if (stream == nullptr) {
        const int cause = errno;
        ::close(fd);
        errno = cause;
    }
    return stream;
}

bool PathAccess(const char* path, int mode)
{
    if (path == nullptr || path[0] == '\0')
        return false;
    return ::access(path, ToPosixAccess(mode)) == 0;
}

bool CreateOneFolder(const char* path)
{
    if (path == nullptr || path[0] == '\0')
        return false;
    return ::mkdir(path, 0777) == 0;
}

bool CreateFolderTree(const char* path)
{
    if (path == nullptr || path[0] == '\0')
        return false;
    std::error_code error;
    std::filesystem::create_directories(path, error);
    return std::filesystem::is_directory(path, error);
}

std::string GetCurrentFolderPath()
{
    std::vector<char> buffer(1200);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE)
            return {};
        buffer.resize(buffer.size() * 2);
    }
    return std::string(buffer.data());
}

bool SetCurrentFolderPath(const char* path)
{
    return path != nullptr && path[0] != '\0' && ::chdir(path) == 0;
}

std::string GetProgramFilePath()
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : program.string();
}

