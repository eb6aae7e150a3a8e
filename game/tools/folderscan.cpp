// The content generators' folder scan.
#include "game/tools/folderscan.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

#include "platform/win32/win32_foldersearch.h"

namespace {

// Walks a folder tree depth first and hands every file with a matching ending to the caller's
// callback. ScanFolderForExtension starts the walk with an empty set of visited folders, and
// ScanFolderOnce calls itself for subfolders with that same set and the same scanner record. Names
// are filtered before a folder is entered, and the resolved path is recorded before its entries
// are read, so a folder linked from inside itself is already known.
bool IsHiddenName(const std::string& name)
{
    return !name.empty() && name[0] == '.' && name != "." && name != "..";
}

// The folder's own name: its last part, trailing separators left out.
std::string LastPathPart(std::string path)
{
    // The size test keeps a lone "/" from being emptied.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool EndsWithExtension(const std::string& name, const std::string& extension)
{
    return extension.empty() ||
           (name.size() > extension.size() && name.compare(name.size() - extension.size(), extension.size(), extension) == 0);
}

// Each real folder is scanned once per call, so a link back up the tree cannot loop.
int ScanFolderOnce(TFolderScanner& scanner, const std::string& folder, const std::string& extension,
                   std::set<std::filesystem::path>& scanned)
{
    std::string base = folder;
    std::replace(base.begin(), base.end(), '\\', '/');
    // Applies to the starting folder too, but "." and ".." are not hidden names, so the working
    // folder can be scanned.
    if (IsHiddenName(LastPathPart(base)))
        return 0;
    std::error_code error;
    // Resolving links gives one folder the same key by whatever path it is reached. If that fails,
    // the folder is not recorded but listing it is still tried.
    const std::filesystem::path real = std::filesystem::canonical(base.empty() ? "." : base, error);
    if (!error && !scanned.insert(real).second)
        return 0;
    FOLDER_ENTRY entry{};
    HFOLDERSEARCH search = FindFirstFolderEntry(base.c_str(), &entry);
    if (search == nullptr)
        return 0;
    // An empty folder adds no slash; otherwise its entries would turn into paths from the root.
    const std::string prefix = base.empty() || base.back() == '/' ? base : base + "/";
    int count = 0;
    // The search call has already filled in the first entry, so the body runs once before the next
    // is fetched.
    do {
        if (entry.name == "." || entry.name == "..")
            continue;
        const std::string path = prefix + entry.name;
        if (entry.isFolder && scanner.mRecurse) {
            // The subfolder's count is dropped on purpose: its matches reach the callback but not
            // this folder's answer.
            if (!IsHiddenName(entry.name))
                ScanFolderOnce(scanner, path, extension, scanned);
            continue;
        }
        if (!EndsWithExtension(entry.name, extension))
            continue;
        if (scanner.mCallback) {
            scanner.mInCallback = true;
            scanner.mCallback(path);
            scanner.mInCallback = false;
        }
        ++count;
    } while (FindNextFolderEntry(search, &entry));
    CloseFolderSearch(search);
    return count;
}

} // namespace

int ScanFolderForExtension(TFolderScanner& scanner, const std::string& folder, const std::string& extension)
{
    std::set<std::filesystem::path> scanned;
    return ScanFolderOnce(scanner, folder, extension, scanned);
}
