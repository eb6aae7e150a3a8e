// TFolderEnumerator over the platform's folder search.
#include "core/foundation/tfolderenumerator.h"

#include <cstring>

namespace LF50 {

// The search opens lazily: the first Next starts it, later calls continue on the same handle, and
// the destructor passes on whatever handle is held, null if no search ever started.
TFolderEnumerator::~TFolderEnumerator()
{
    CloseFolderSearch(mSearch);
}

std::unique_ptr<TFolderEnumerator> TFolderEnumerator::Open(const TString& folder)
{
    return std::unique_ptr<TFolderEnumerator>(new TFolderEnumerator(folder));
}

bool TFolderEnumerator::Next(TString& name, bool& isFolder)
{
    FOLDER_ENTRY entry;
    for (;;) {
        bool found;
        if (!mStarted) {
            // Set even when the search fails to start, so a later call never opens the folder
            // again.
            mStarted = true;
            mSearch = FindFirstFolderEntry(mFolder.CStr(), &entry);
            found = mSearch != nullptr;
        } else {
            found = FindNextFolderEntry(mSearch, &entry);
        }
        // On false, name and isFolder keep the caller's values.
        if (!found)
            return false;
        if (entry.name != "." && entry.name != "..")
            break;
    }
    name = TString(entry.name.c_str(), entry.name.size());
    isFolder = entry.isFolder;
    return true;
}

} // namespace LF50
