// The file layer's three locks, always taken in this order: the index lock, then the
// exclusion-list lock or the pack lock. Opening a pack entry reads the pack's disk path under
// the pack lock and opens that file directly, without the index.
#pragma once

#include "core/foundation/tmutex.h"

namespace LF50 {

struct TFileSystemLocks {
    TMutex mIndex;      // every resolution, index change and folder scan
    TMutex mExclusion;  // every exclusion-list access
};

// The file-system locks, created on first use and kept until the program ends.
TFileSystemLocks& FileSystemLock();
// The pack-list lock, created on first use and kept until the program ends.
TMutex& PackLock();

} // namespace LF50
