// The window name index.
#include "core/gui/twindownameindex.h"

namespace LF50 {

TWindowNameIndex& TWindowNameIndex::Get()
{
    static TWindowNameIndex index;
    return index;
}

void TWindowNameIndex::Remove(const TString& name, const TWindow* window)
{
    auto [first, last] = mMap.equal_range(name);
    for (auto it = first; it != last; ++it) {
        if (it->second == window) {
            mMap.erase(it);
            return;
        }
    }
}

} // namespace LF50
