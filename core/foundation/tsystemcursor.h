// The built-in cursor image, registered as the memory file "__systemcursor__.png" unless a
// real file of that name exists.
#pragma once

namespace LF50 {

void RegisterSystemCursor();

} // namespace LF50
