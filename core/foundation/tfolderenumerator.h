// TFolderEnumerator: the entries of one disk folder, one at a time, in ascending name order.
#pragma once

#include <memory>

#include "core/foundation/tstring.h"
#include "platform/win32/win32_foldersearch.h"

namespace LF50 {

class TFolderEnumerator {
public:
    ~TFolderEnumerator();
    TFolderEnumerator(const TFolderEnumerator&) = delete;
    TFolderEnumerator& operator=(const TFolderEnumerator&) = delete;

    // A new enumerator of folder; the system search starts with the first Next.
    static std::unique_ptr<TFolderEnumerator> Open(const TString& folder);

    // The next entry's name (without the folder) and whether it is a folder; "." and ".." are
    // skipped. False when the search cannot start or has no more entries.
    bool Next(TString& name, bool& isFolder);

private:
    explicit TFolderEnumerator(const TString& folder) : mFolder(folder) {}

    TString mFolder;
    HFOLDERSEARCH mSearch = nullptr;
    bool mStarted = false;
};

} // namespace LF50
