// The single-instance lock: named mutexes as flock'ed files, and the front-request pipe.
#include "platform/win32/win32_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win32/win32_error.h"
#include "platform/win32/win32_handle.h"
#include "platform/win32/win32_handle_internal.h"
#include "platform/win32/win32_instance_internal.h"
#include "platform/win32/win32_text.h"

namespace {

namespace fs = std::filesystem;

// The one handle value that stands for another instance's main window.
const HWND kForeignWindow = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x7FFF0000));

class TNamedMutex;

std::mutex gInstanceLock;
std::vector<TNamedMutex*> gHeld;    // mutexes this process holds: their request pipes are read
std::vector<TNamedMutex*> gForeign; // handles of mutexes another instance holds

class TNamedMutex : public Win32Internal::TKernelObject {
public:
    int mLockFd = -1;
    int mRequestFd = -1; // read end of the request pipe, while this process holds the lock
    bool mHolder = false;
    bool mOwned = false;
    std::string mRequestPath;

    ~TNamedMutex() override
    {
        {
            std::lock_guard<std::mutex> lock(gInstanceLock);
            gHeld.erase(std::remove(gHeld.begin(), gHeld.end(), this), gHeld.end());
            gForeign.erase(std::remove(gForeign.begin(), gForeign.end(), this), gForeign.end());
        }
        if (mRequestFd >= 0) {
            ::close(mRequestFd);
            ::unlink(mRequestPath.c_str());
        }
        // The lock file itself stays: removing it while another process opens it would let two
        // processes lock two different files of the same name.
        if (mLockFd >= 0)
            ::close(mLockFd);
    }
};

// The program's own data folder, when it said it.
fs::path& OwnLockFolder()
{
    static fs::path folder;
    return folder;
}

// The folders a lock file may live in, the best first: the user's runtime folder, the
// program's (else the publisher's) data folder, then a folder of this user in the temporary
// folder, so that a home that cannot be written leaves the guard on.
std::vector<fs::path> LockFolders()
{
    std::vector<fs::path> folders;
    std::error_code error;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/' && fs::is_directory(runtime, error))
        folders.emplace_back(runtime);
    const fs::path& own = OwnLockFolder();
    std::string tempName = WISP_PUBLISHER_NAME;
    if (!own.empty()) {
        folders.push_back(own);
        tempName = own.parent_path().filename().string() + "-" + own.filename().string();
    } else if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/') {
        folders.push_back(fs::path(data) / WISP_PUBLISHER_NAME);
    } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
        folders.push_back(fs::path(home) / ".local" / "share" / WISP_PUBLISHER_NAME);
    }
    const char* temp = std::getenv("TMPDIR");
    const fs::path tempFolder = temp && temp[0] == '/' ? fs::path(temp) : fs::path("/tmp");
    folders.push_back(tempFolder / (tempName + "-" + std::to_string(::getuid())));
    return folders;
}

// Opens (creating it and its folder) the lock file of stem in the first folder that allows it;
// -1 when none does, each failure said once.
int OpenLockFile(const std::string& stem, fs::path& folder)
{
    for (const fs::path& candidate : LockFolders()) {
        std::error_code error;
        fs::create_directories(candidate, error);
        if (!error) {
            const int fd = ::open((candidate / (stem + ".lock")).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            if (fd >= 0) {
                folder = candidate;
                return fd;
            }
            error.assign(errno, std::generic_category());
        }
        SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "Single-instance lock: cannot use the folder %s (%s)", candidate.c_str(),
                    error.message().c_str());
    }
    return -1;
}

// The file name of a mutex name: characters other than letters, digits, '.', '-' and '_'
// become '_', so no name can leave the folder.
std::string FileStem(LPCWSTR name)
{
    std::string stem = Utf16ToUtf8(std::u16string_view(name, WideLength(name)));
    for (char& c : stem) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '.' || c == '-' || c == '_';
        if (!plain)
            c = '_';
    }
    if (stem.size() > 200)
        stem.resize(200);
    if (stem.empty() || stem[0] == '.')
        stem.insert(0, "mutex");
    return stem;
}

// The lock holder's request pipe: opened for reading and writing so that it never reports end
// of file while no other instance writes.
int OpenRequestPipe(const std::string& path)
{
    ::unlink(path.c_str());
    if (::mkfifo(path.c_str(), 0600) != 0)
        return -1;
    return ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
}

} // namespace

void SetInstanceLockFolder(const std::string& folder)
{
    fs::path path = fs::path(folder).lexically_normal();
    if (!path.has_filename())
        path = path.parent_path();
    // A relative folder would follow the working folder: only an absolute one is taken.
    OwnLockFolder() = path.is_absolute() ? path : fs::path();
}

HANDLE CreateMutexW(LPVOID, BOOL initialOwner, LPCWSTR name)
{
    if (!name || reinterpret_cast<std::uintptr_t>(name) < 0x10000 || name[0] == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const std::string stem = FileStem(name);
    fs::path folder;
    auto mutex = std::make_unique<TNamedMutex>();
    mutex->mLockFd = OpenLockFile(stem, folder);
    if (mutex->mLockFd < 0) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return nullptr;
    }
    mutex->mRequestPath = (folder / (stem + ".front")).string();
    if (::flock(mutex->mLockFd, LOCK_EX | LOCK_NB) == 0) {
        mutex->mHolder = true;
        mutex->mOwned = initialOwner != FALSE;
        mutex->mRequestFd = OpenRequestPipe(mutex->mRequestPath);
        if (mutex->mRequestFd < 0)
            SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "Single-instance lock: no request pipe at %s; other instances cannot bring this one to the front",
                        mutex->mRequestPath.c_str());
        TNamedMutex* raw = mutex.get();
        HANDLE handle = Win32Internal::RegisterKernelObject(std::move(mutex));
        std::lock_guard<std::mutex> lock(gInstanceLock);
        gHeld.push_back(raw);
        SetLastError(ERROR_SUCCESS);
        return handle;
    }
    if (errno != EWOULDBLOCK) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return nullptr;
    }
    TNamedMutex* raw = mutex.get();
    HANDLE handle = Win32Internal::RegisterKernelObject(std::move(mutex));
    {
        std::lock_guard<std::mutex> lock(gInstanceLock);
        gForeign.push_back(raw);
    }
    SetLastError(ERROR_ALREADY_EXISTS);
    return handle;
}

BOOL ReleaseMutex(HANDLE handle)
{
    auto* mutex = dynamic_cast<TNamedMutex*>(Win32Internal::FindKernelObject(handle));
    if (!mutex) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(gInstanceLock);
    if (!mutex->mOwned) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    mutex->mOwned = false;
    return TRUE;
}

namespace Win32Internal {

HWND ForeignInstanceWindow()
{
    std::lock_guard<std::mutex> lock(gInstanceLock);
    return gForeign.empty() ? nullptr : kForeignWindow;
}

bool IsForeignInstanceWindow(HWND window)
{
    return window == kForeignWindow && ForeignInstanceWindow() != nullptr;
}

bool RequestForeignFront()
{
    std::string path;
    {
        std::lock_guard<std::mutex> lock(gInstanceLock);
        if (gForeign.empty())
            return false;
        path = gForeign.back()->mRequestPath;
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat info {};
    bool sent = false;
    if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode))
        sent = ::write(fd, "F", 1) == 1;
    if (fd >= 0)
        ::close(fd);
    if (!sent)
        SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "Single-instance lock: the running instance could not be asked to come to the front (%s)",
                    path.c_str());
    return sent;
}

bool TakeFrontRequest()
{
    std::lock_guard<std::mutex> lock(gInstanceLock);
    bool requested = false;
    for (TNamedMutex* mutex : gHeld) {
        if (mutex->mRequestFd < 0)
            continue;
        char buffer[64];
        while (::read(mutex->mRequestFd, buffer, sizeof(buffer)) > 0)
            requested = true;
    }
    return requested;
}

} // namespace Win32Internal
