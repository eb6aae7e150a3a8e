// Folder searches over std::filesystem: the folder is read once, sorted, and handed out entry
// by entry.
#include "platform/win32/win32_foldersearch.h"

#include <algorithm>
#include <filesystem>
#include <new>
#include <system_error>
#include <vector>

// Reads a whole folder into memory once, so changes on disk after the first call do not show in a
// running search. FindFirstFolderEntry fills and sorts the entries; it and FindNextFolderEntry
// then draw from them through HandOut, which moves the shared position on by one. The caller owns
// a non-null search until CloseFolderSearch.
struct FOLDER_SEARCH {
    std::vector<FOLDER_ENTRY> entries;
    size_t next = 0;
};

namespace {

bool HandOut(HFOLDERSEARCH search, FOLDER_ENTRY* entry)
{
    if (search == nullptr || entry == nullptr || search->next >= search->entries.size())
        return false;
    *entry = search->entries[search->next++];
    return true;
}

} // namespace

HFOLDERSEARCH FindFirstFolderEntry(const char* folder, FOLDER_ENTRY* entry)
{
    if (folder == nullptr || folder[0] == '\0' || entry == nullptr)
        return nullptr;
    namespace fs = std::filesystem;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error)
        return nullptr;
    auto* search = new (std::nothrow) FOLDER_SEARCH;
    if (search == nullptr)
        return nullptr;
    try {
        for (const fs::directory_iterator end; it != end; it.increment(error)) {
            if (error)
                break;
            // The type test has its own error code: an entry whose type cannot be told is listed
            // as no folder, and the scan goes on.
            std::error_code typeError;
            // is_directory follows links, as the system's own search reports a linked folder.
            search->entries.push_back({it->path().filename().string(), it->is_directory(typeError)});
        }
    } catch (const std::bad_alloc&) {
        delete search;
        return nullptr;
    }
    std::sort(search->entries.begin(), search->entries.end(),
              [](const FOLDER_ENTRY& a, const FOLDER_ENTRY& b) { return a.name < b.name; });
    // With no entries HandOut fails at once (0 >= 0), so the caller gets null and has nothing to
    // close.
    if (!HandOut(search, entry)) {
        delete search;
        return nullptr;
    }
    return search;
}

bool FindNextFolderEntry(HFOLDERSEARCH search, FOLDER_ENTRY* entry)
{
    return HandOut(search, entry);
}

void CloseFolderSearch(HFOLDERSEARCH search)
{
    delete search;
}
