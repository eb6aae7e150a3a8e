// ResolvePath and the root folders: logical names to disk paths, pack entries and memory blocks.
#include "core/foundation/tpath.h"

#include <atomic>
#include <cstring>
#include <string>

#include "core/foundation/texclusionlist.h"
#include "core/foundation/tfileindex.h"
#include "core/foundation/tfilelocks.h"
#include "platform/win32/win32_file.h"
#include "platform/win32/win32_module.h"

namespace LF50 {

namespace {

// Guarded by the index lock.
TFileFolders& Folders()
{
    static TFileFolders folders;
    return folders;
}

std::atomic<bool> gPlatformStateExists{false};

bool StartsWith(const TString& text, const char* prefix)
{
    return std::strncmp(text.CStr(), prefix, std::strlen(prefix)) == 0;
}

// The root folder named by the prefix at the start of name, in the order the prefixes are
// tested; null when name starts with none of them.
const TString* RootOf(const TString& name, const char*& prefix)
{
    TFileFolders& folders = Folders();
    const struct {
        const char* prefix;
        const TString* folder;
    } roots[] = {
        {"user:", &folders.mUser},         {"common:", &folders.mCommon}, {"desktop:", &folders.mDesktop},
        {"documents:", &folders.mDocuments}, {"temp:", &folders.mTemp},
    };
    for (const auto& root : roots) {
        if (StartsWith(name, root.prefix)) {
            prefix = root.prefix;
            return root.folder;
        }
    }
    return nullptr;
}

bool IsDiskLocation(const TString& location)
{
    const char first = location.CStr()[0];
    return first != '@' && first != '&';
}

} // namespace

TString NormalizeLogicalName(const TString& name)
{
    TString normalized = name.Lowered();
    normalized.Replace("\\", "/", TString::kAll);
    return normalized;
}

TString ResolvePath(const TString& rawName, bool mustExist)
{
    TMutexLock lock(FileSystemLock().mIndex);
    const TString name = NormalizeLogicalName(rawName);

    TString location;
    if (FileIndexLookup(name, location) && location.IsSet()) {
        // Files in the root folders come and go while the program runs, and a write open
        // caches a name before its file exists: an existence question looks at the disk again.
        const char* prefix = nullptr;
        if (mustExist && RootOf(name, prefix) != nullptr && IsDiskLocation(location) && !PathReadable(location))
            return TString();
        const TString variant = ResolvePlatformVariant(location);
        return variant.IsSet() ? variant : location;
    }

    if (StartsWith(name, "::")) {
        const TString path(name.CStr() + 2);
        if (!mustExist || PathReadable(path))
            return path;
        // The disk tells letter case apart: an existing file whose path has capitals is read
        // under the name as written.
        TString written = rawName;
        written.Replace("\\", "/", TString::kAll);
        const TString writtenPath(written.CStr() + 2);
        return PathReadable(writtenPath) ? writtenPath : TString();
    }

    if (mustExist && !FileNotExcluded(name))
        return TString();

    const char* prefix = nullptr;
    if (const TString* root = RootOf(name, prefix)) {
        // An unset root would put the file at the top of the file system.
        if (root->IsEmpty())
            return TString();
        location = *root + "/" + TString(name.CStr() + std::strlen(prefix));
        if (mustExist && !CanAccessPath(location, 6))
            return TString();
        FileIndexStore(name, location);
        return location;
    }

    if (StartsWith(name, "assets/"))
        return ResolvePath(TString(name.CStr() + 7), false);

    location = ResolvePlatformVariant("assets/" + name);
    if (location.IsSet())
        FileIndexStore(name, location);
    return location;
}

bool FileExists(const TString& name)
{
    return ResolvePath(name, true).IsSet();
}

bool FileExistsText(const char* name)
{
    return FileExists(TString(name));
}

void SetFileFolders(const TString& user, const TString& common, const TString& desktop, const TString& temp,
                    const TString& documents)
{
    TMutexLock lock(FileSystemLock().mIndex);
    Folders() = TFileFolders{user, common, desktop, temp, documents};
}

TFileFolders GetFileFolders()
{
    TMutexLock lock(FileSystemLock().mIndex);
    return Folders();
}

TString ResolvePlatformVariant(const TString& location)
{
    if (gPlatformStateExists.load(std::memory_order_acquire) && !StartsWith(location, "assets/") &&
        !StartsWith(location, "assets\\"))
        return TString();
    return PathReadable(location) ? location : TString();
}

void SetPlatformStateExists(bool exists)
{
    gPlatformStateExists.store(exists, std::memory_order_release);
}

bool PathReadable(const TString& path)
{
    return PathAccess(path.CStr(), kAccessRead);
}

bool CanAccessPath(const TString& path, int32_t mode)
{
    return PathAccess(path.CStr(), mode);
}

TString GetCurrentFolder()
{
    return TString(GetCurrentFolderPath().c_str());
}

TString GetComputerId()
{
    return TString();
}

float SnapToPixel(float value)
{
    return value;
}

void SetCurrentFolderToProgram()
{
    WCHAR program[1024] = {};
    GetModuleFileNameW(nullptr, program, 1024);
    program[1023] = 0;
    std::u16string folder(program);
    const size_t separator = folder.find_last_of(u"/\\");
    if (separator == std::u16string::npos)
        return;
    folder.resize(separator == 0 ? 1 : separator);
    SetCurrentDirectoryW(folder.c_str());
}

} // namespace LF50
