// Registration of the built-in cursor image.
#include "core/foundation/tsystemcursor.h"

#include "core/foundation/tfileindex.h"
#include "core/foundation/tpath.h"

namespace LF50 {

namespace {

constexpr const char* kSystemCursorName = "__systemcursor__.png";

} // namespace

void RegisterSystemCursor()
{
    if (!FileExistsText(kSystemCursorName))
        RegisterMemoryFile(kSystemCursorName, kSystemCursorPng, kSystemCursorPngSize);
}

} // namespace LF50
