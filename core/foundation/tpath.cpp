// ResolvePath and the root folders: logical names to disk paths, pack entries and memory blocks.
#include "core/foundation/tpath.h"

#include <atomic>
#include <cstring>
#include <iterator>
#include <string>

#include "core/foundation/texclusionlist.h"
#include "core/foundation/tflavour.h"
#include "core/foundation/tfileindex.h"
#include "core/foundation/tfilelocks.h"
#include "core/foundation/tlog.h"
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

constexpr const char* kDocumentsPrefix = "documents:";
constexpr const char* kRootPrefixes[] = {"user:", "common:", "desktop:", kDocumentsPrefix, "temp:"};

bool StartsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool StartsWith(const TString& text, const char* prefix)
{
    return StartsWith(text.CStr(), prefix);
}

// The root folder named by the prefix at the start of name, in the order the prefixes are
// tested; null when name starts with none of them.
const TString* RootOf(const char* name, const char*& prefix)
{
    TFileFolders& folders = Folders();
    const TString* roots[] = {&folders.mUser, &folders.mCommon, &folders.mDesktop, &folders.mDocuments,
                              &folders.mTemp};
    for (size_t i = 0; i < std::size(kRootPrefixes); ++i) {
        if (roots[i] == &folders.mDocuments && !TFlavour::Current().HasDocumentsRoot())
            continue;
        if (StartsWith(name, kRootPrefixes[i])) {
            prefix = kRootPrefixes[i];
            return roots[i];
        }
    }
    return nullptr;
}

bool IsDiskLocation(const TString& location)
{
    const char first = location.CStr()[0];
    return first != '@' && first != '&';
}

// A disk path as a location. A path that begins like a pack entry or a memory block ("::&1,8")
// names a file on disk all the same: it stays a disk location, so a name from content or a
// setting never opens memory or a pack at offsets of its choosing.
TString AsDiskLocation(const char* path)
{
    return path[0] == '@' || path[0] == '&' ? "./" + TString(path) : TString(path);
}

// True when no ".." of the "/"-separated path climbs above where the path starts.
bool StaysInside(const char* path)
{
    int64_t depth = 0;
    while (*path != '\0') {
        const char* end = std::strchr(path, '/');
        const size_t length = end != nullptr ? static_cast<size_t>(end - path) : std::strlen(path);
        if (length == 2 && path[0] == '.' && path[1] == '.') {
            if (--depth < 0)
                return false;
        } else if (length > 0 && !(length == 1 && path[0] == '.')) {
            ++depth;
        }
        path += length;
        if (*path == '/')
            ++path;
    }
    return true;
}

// The index entry of the name's bytes from offset on. A rest longer than every indexed name
// cannot be there, so it is not copied for the lookup.
bool IndexLookup(const TString& name, size_t offset, size_t length, TString& location)
{
    if (length > FileIndexLongestName())
        return false;
    return FileIndexLookup(offset == 0 ? name : TString(name.CStr() + offset, length), location) &&
           location.IsSet();
}

} // namespace

bool HasRootPrefix(const TString& name)
{
    for (const char* prefix : kRootPrefixes) {
        if (prefix == kDocumentsPrefix && !TFlavour::Current().HasDocumentsRoot())
            continue;
        if (StartsWith(name, prefix))
            return true;
    }
    return false;
}

bool IsAssetName(const TString& name)
{
    return !HasRootPrefix(name) && !StartsWith(name, "buffer:") && std::strstr(name.CStr(), "::") == nullptr;
}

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

    // Leading "assets/" prefixes are dropped one at a time, each rest resolved again without
    // mustExist. A loop over an offset, so that a script naming thousands of them costs one pass.
    size_t skipped = 0;
    for (;;) {
        const char* rest = name.CStr() + skipped;
        const size_t restLength = static_cast<size_t>(name.ByteLength()) - skipped;

        TString location;
        if (IndexLookup(name, skipped, restLength, location)) {
            // Files in the root folders come and go while the program runs, and a write open
            // caches a name before its file exists: an existence question looks at the disk again.
            const char* prefix = nullptr;
            if (mustExist && RootOf(rest, prefix) != nullptr && IsDiskLocation(location) && !PathReadable(location))
                return TString();
            const TString variant = ResolvePlatformVariant(location);
            return variant.IsSet() ? variant : location;
        }

        if (StartsWith(rest, "::")) {
            // The saver makes no files beside the program: its "::" names are existing files only.
            const bool mustBeReadable = mustExist || TFlavour::Current().ProgramNamesMustBeReadable();
            const TString path = AsDiskLocation(rest + 2);
            if (!mustBeReadable || PathReadable(path))
                return path;
            // The disk tells letter case apart: an existing file whose path has capitals is read
            // under the name as written.
            TString written = rawName;
            written.Replace("\\", "/", TString::kAll);
            const TString writtenPath = AsDiskLocation(written.CStr() + 2);
            return PathReadable(writtenPath) ? writtenPath : TString();
        }

        if (mustExist && !FileNotExcluded(name))
            return TString();

        const char* prefix = nullptr;
        if (const TString* root = RootOf(rest, prefix)) {
            // An unset root would put the file at the top of the file system.
            if (root->IsEmpty())
                return TString();
            const char* below = rest + std::strlen(prefix);
            if (!StaysInside(below)) {
                LogLine(TString::Format("[ResolvePath] Refused %s: it climbs above its root folder", name));
                return TString();
            }
            location = AsDiskLocation((*root + "/" + TString(below)).CStr());
            if (mustExist && !CanAccessPath(location, 6))
                return TString();
            FileIndexStore(TString(rest), location);
            return location;
        }

        if (StartsWith(rest, "assets/")) {
            skipped += 7;
            mustExist = false;
            continue;
        }

        const TString plain(rest);
        location = ResolvePlatformVariant("assets/" + plain);
        if (location.IsSet())
            FileIndexStore(plain, location);
        return location;
    }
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
