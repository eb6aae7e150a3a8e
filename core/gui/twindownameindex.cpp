// The window name index.
#include "core/gui/twindownameindex.h"

namespace LF50 {

TWindowNameIndex& TWindowNameIndex::Get()
{
    static TWindowNameIndex index;
    return index;
}

} // namespace LF50
