// The file layer's locks: created once, never destroyed, so that threads still running at exit
// never meet a destroyed lock.
#include "core/foundation/tfilelocks.h"

namespace LF50 {

TFileSystemLocks& FileSystemLock()
{
    static TFileSystemLocks* locks = new TFileSystemLocks;
    return *locks;
}

TMutex& PackLock()
{
    static TMutex* lock = new TMutex;
    return *lock;
}

} // namespace LF50
