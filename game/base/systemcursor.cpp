// The standard system cursors by the game's cursor types.
#include "game/base/systemcursor.h"

#include <iterator>

namespace {

// LoadSystemCursor picks a standard cursor by table index and stores its handle, which
// GetLoadedSystemCursor hands out.
HCURSOR gLoadedSystemCursor = nullptr;

} // namespace

bool LoadSystemCursor(int type)
{
    static const LPCWSTR kCursorOfType[] = {IDC_ARROW, IDC_SIZENS, IDC_HAND, IDC_HELP, IDC_NO, IDC_HELP, IDC_SIZEWE};
    if (type >= 0 && type < static_cast<int>(std::size(kCursorOfType)))
        gLoadedSystemCursor = LoadCursorW(nullptr, kCursorOfType[type]);
    // An unknown type still answers true once an earlier load has succeeded.
    return gLoadedSystemCursor != nullptr;
}

HCURSOR GetLoadedSystemCursor()
{
    return gLoadedSystemCursor;
}
