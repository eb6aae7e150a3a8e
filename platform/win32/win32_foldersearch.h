// Folder searches: the entries of one folder, in ascending byte order of their names so that
// every scan of the same tree sees the same order.
#pragma once

#include <string>

struct FOLDER_SEARCH;
// An open search; null when none.
using HFOLDERSEARCH = FOLDER_SEARCH*;

struct FOLDER_ENTRY {
    std::string name;  // the entry's own name (UTF-8), without its folder
    bool isFolder;     // a folder, or a link to one
};

// Starts a search of the entries of folder and hands out the first one. The entries "." and
// ".." are not reported. Null when the folder cannot be read or holds nothing; a non-null
// search is closed with CloseFolderSearch.
HFOLDERSEARCH FindFirstFolderEntry(const char* folder, FOLDER_ENTRY* entry);
// The next entry of the search; false when there is none.
bool FindNextFolderEntry(HFOLDERSEARCH search, FOLDER_ENTRY* entry);
// Ends a search; null is ignored.
void CloseFolderSearch(HFOLDERSEARCH search);
