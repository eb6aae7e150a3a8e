// The file index map, the start-up scan and the walk over index names.
#include "core/foundation/tfileindex.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "core/foundation/texclusionlist.h"
#include "core/foundation/tfilelocks.h"
#include "core/foundation/tfolderenumerator.h"
#include "core/foundation/tlog.h"
#include "core/foundation/tmemoryfile.h"
#include "core/foundation/tpackfile.h"
#include "core/foundation/tpath.h"
#include "core/foundation/tsettings.h"
#include "core/foundation/tsystemcursor.h"
#include "platform/win32/win32_file.h"

namespace LF50 {

namespace {

// Exclusion lists of this size or more are ignored.
constexpr long kExclusionListLimit = 100000;

// Built on first use, so it doesn't depend on the start-up order of other statics. It takes no
// lock itself: a caller must hold the index lock for as long as it uses the reference or an
// iterator from it.
std::map<TString, TString>& Index()
{
    static std::map<TString, TString> index;
    return index;
}

// The memory-block locations the index holds, each with the number of names that hold it: a
// block is open to reads only while a name of the index leads to it.
std::map<TString, int>& MemoryBlocks()
{
    static std::map<TString, int> blocks;
    return blocks;
}

// Guarded by the index lock, like the index.
size_t gLongestName = 0;

// The leading '&' is what tells a memory block from a disk path or a pack entry ("@..."). An empty
// location gives the terminating zero here and so counts as no block.
bool IsMemoryLocation(const TString& location)
{
    return location.CStr()[0] == '&';
}

// One name less holds the location.
void ReleaseLocation(const TString& location)
{
    if (!IsMemoryLocation(location))
        return;
    // Erasing at zero matters, because IsRegisteredMemoryBlock tests only whether the key is
    // present. With two names on one block the count goes 2, 1, and only the second release closes
    // the block.
    const auto it = MemoryBlocks().find(location);
    if (it != MemoryBlocks().end() && --it->second == 0)
        MemoryBlocks().erase(it);
}

// The single place where names enter the map, so the block counts and the longest name stay in
// step with it. The caller holds the index lock and passes the name in its final lower-cased form.
void Store(const TString& name, const TString& location)
{
    // When the name exists, try_emplace leaves the old location in place, so its block can be
    // released before being overwritten. Storing the same block again drops its count and then
    // raises it back.
    const auto [it, added] = Index().try_emplace(name, location);
    if (!added) {
        ReleaseLocation(it->second);
        it->second = location;
    }
    if (IsMemoryLocation(location))
        ++MemoryBlocks()[location];
    gLongestName = std::max(gLongestName, static_cast<size_t>(name.ByteLength()));
}

// Reads the exclusion list with one direct read from the current folder.
void ReadExclusionList(const char* fileName)
{
    FILE* file = OpenFileStream(fileName, "rb");
    if (file == nullptr)
        return;
    // Stays -1 when the seek fails, and ftell also answers -1 on failure, so one range test below
    // covers both cases.
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0)
        size = std::ftell(file);
    std::rewind(file);
    if (size >= 0 && size < kExclusionListLimit) {
        std::vector<char> text(static_cast<size_t>(size));
        // The text is built from the bytes really read, so a short read passes on no unread tail.
        const size_t read = std::fread(text.data(), 1, text.size(), file);
        ParseExclusionList(TString(text.data(), read));
    }
    std::fclose(file);
}

// Compares bytes, case included. An empty prefix matches every text.
bool StartsWithText(const TString& text, const TString& prefix)
{
    return std::strncmp(text.CStr(), prefix.CStr(), static_cast<size_t>(prefix.ByteLength())) == 0;
}

} // namespace

void BuildFileIndex()
{
    // The call is made for its side effect: it creates the locks before the scan needs them.
    FileSystemLock();
    RegisterSystemCursor();
    ReadExclusionList(GetConfigBool(SettingKeys::kGlimmerLog) ? "glimmerlog.txt" : "final.txt");
    ScanFolder("assets", "");
    if (GetConfigValue(SettingKeys::kActiveX, "") == TString("1"))
        return;
    const TFileFolders folders = GetFileFolders();
    if (folders.mUser.IsSet())
        ScanFolder(folders.mUser, "user:");
    if (folders.mCommon.IsSet())
        ScanFolder(folders.mCommon, "common:");
}

void ScanFolder(const TString& folder, const TString& prefix)
{
    // Held through the whole walk and taken again by the recursive call below, so this mutex must
    // allow re-entry by its owner.
    TMutexLock lock(FileSystemLock().mIndex);
    LoadPackFolder(folder);

    // Taken before "." is turned into empty text: "." still counts as a given prefix, so the
    // folder's own path stays out of the names and the asset-name test is skipped.
    const bool prefixGiven = prefix.IsSet();
    const TString namePrefix = prefix == TString(".") ? TString() : prefix;
    TString pathPrefix;
    if (!prefixGiven) {
        // The 7 is the length of "assets/". Folder "assets/gfx" gives "gfx/", so entry "A.png" is
        // indexed as "gfx/a.png" with location "assets/gfx/A.png". "assets" itself adds nothing,
        // and another folder adds its full path.
        if (StartsWithText(folder, "assets/"))
            pathPrefix = TString(folder.CStr() + 7);
        else if (!(folder == TString("assets")))
            pathPrefix = folder;
        if (pathPrefix.IsSet())
            pathPrefix += "/";
    }

    auto enumerator = TFolderEnumerator::Open(folder);
    TString entry;
    bool isFolder = false;
    while (enumerator->Next(entry, isFolder)) {
        const TString diskName = namePrefix + pathPrefix + entry;
        const TString indexName = diskName.Lowered();
        // The list is matched in the case found on disk and in the case names are looked up in.
        if (!FileNotExcluded(diskName) || !FileNotExcluded(indexName))
            continue;
        // Runs before the folder test, so a folder refused here or by the exclusion list drops its
        // whole subtree.
        if (!prefixGiven && !IsAssetName(indexName)) {
            LogLine(TString::Format("[ScanFolder] Skipped \"%s\": not a name below the assets folder", diskName));
            continue;
        }
        const TString path = folder + "/" + entry;
        if (isFolder) {
            if (entry == TString(".svn") || entry == TString(".cvs"))
                continue;
            // With a prefix the path travels in the prefix: "user:" and folder "Saves" give
            // "user:Saves/". Without one the empty prefix is passed on, and the next level derives
            // the names from its path again.
            ScanFolder(path, prefixGiven ? namePrefix + entry + "/" : TString());
        } else {
            Store(indexName, path);
        }
    }
}

void RegisterMemoryFile(const TString& name, const void* address, size_t size)
{
    TMutexLock lock(FileSystemLock().mIndex);
    const TString key = NormalizeLogicalName(name);
    if (size == 0) {
        const auto it = Index().find(key);
        if (it != Index().end()) {
            // Must come before the erase, which destroys the location text being passed.
            ReleaseLocation(it->second);
            Index().erase(it);
        }
    } else {
        Store(key, TMemoryFile::Location(address, size));
    }
}

bool IsRegisteredMemoryBlock(const TString& location)
{
    TMutexLock lock(FileSystemLock().mIndex);
    return MemoryBlocks().count(location) != 0;
}

void ClearFileIndex()
{
    // The map, the block counts and the longest name are emptied under one lock, since each
    // describes the same set of names.
    TMutexLock lock(FileSystemLock().mIndex);
    Index().clear();
    MemoryBlocks().clear();
    gLongestName = 0;
}

bool FileIndexNext(const TString& folder, TString& name, bool includeSubfolders)
{
    TMutexLock lock(FileSystemLock().mIndex);
    const auto& index = Index();
    // The walk keeps no iterator between calls, only the last name. If that name has been removed
    // meanwhile, lower_bound already lands on its successor, and the equality test below then
    // skips nothing.
    auto it = index.lower_bound(name.IsSet() ? name : folder);
    if (it == index.end())
        return false;
    if (it->first == name && ++it == index.end())
        return false;
    if (!includeSubfolders) {
        // Steps over the folder and its slash. For folder "a/b" skip is 4: "a/b/c.png" has no
        // further slash and is kept, while "a/b/d/e.png" has one and is passed over. The length
        // test keeps the search inside the string.
        const size_t skip = static_cast<size_t>(folder.ByteLength()) + 1;
        for (;;) {
            const TString& candidate = it->first;
            const bool deeper = static_cast<size_t>(candidate.ByteLength()) > skip &&
                                std::strchr(candidate.CStr() + skip, '/') != nullptr;
            if (!deeper)
                break;
            if (++it == index.end())
                return false;
        }
    }
    // Checked after the skipping, which may have run out of the folder. Names sharing a prefix lie
    // together in the ordered map, so the first mismatch ends the walk; name is then left
    // unchanged.
    if (!StartsWithText(it->first, folder))
        return false;
    name = it->first;
    return true;
}

// Looks the name up as given, without normalising it, so the caller passes the lower-cased form.
// On false, location is untouched.
bool FileIndexLookup(const TString& name, TString& location)
{
    TMutexLock lock(FileSystemLock().mIndex);
    const auto it = Index().find(name);
    if (it == Index().end())
        return false;
    location = it->second;
    return true;
}

void FileIndexStore(const TString& name, const TString& location)
{
    TMutexLock lock(FileSystemLock().mIndex);
    Store(name, location);
}

size_t FileIndexLongestName()
{
    TMutexLock lock(FileSystemLock().mIndex);
    return gLongestName;
}

} // namespace LF50
