// The content generators' folder scan: the files of a folder tree whose names end in an
// extension, each handed to a callback with its path.
#pragma once

#include <functional>
#include <string>

// One scan's record, owned by the caller.
struct TFolderScanner {
    // Called with the path of every match ("folder/name"); may be empty.
    std::function<void(const std::string& path)> mCallback;
    // True while the callback runs.
    bool mInCallback = false;
    // Descend into subfolders.
    bool mRecurse = false;
};

// Scans folder ("\" and "/" both read as separators, "/" written) in byte order of the names.
// A name matches when extension is empty, or when it is longer than extension and ends with it
// (case-sensitive; without the dot, so "xlua" matches "lua"). With mRecurse subfolders are
// scanned with the same record, otherwise a folder is matched by its name like a file. Hidden
// folders (a leading ".") are not scanned; hidden files are matched. Answers the matches found
// directly in folder (not those of subfolders); 0 for a folder that does not list. A real folder
// is scanned once per call, so a link back up the tree does not loop.
int ScanFolderForExtension(TFolderScanner& scanner, const std::string& folder, const std::string& extension);
